#pragma once

// Faults the simulated instrument can be told to commit on the line. Each is armed for a command
// code (or any command) and for a number of answers or for good (see SimInstrument::injectFault).
enum class SimFault {
    Silence,     // the command goes unheard: no answer at all, nothing done
    BadChecksum, // the answer's checksum digits are wrong (the command is carried out)
    LoneCr,      // a single CR instead of the answer (nothing done)
    Nak,         // a frame whose status character is NAK instead of the answer (nothing done)
    Garbage,     // noise bytes in front of the answer (the command is carried out)
    NoStore,     // the answer is the usual one (a write is echoed) but nothing is stored
    WrongEcho,   // the command echoed with its last character changed (nothing done)
    Garbled,     // a well-framed answer whose fields are all '?' (the command is carried out)
};
