#pragma once

#include <QtGlobal>

// The exchange state of the link (its Status): what the running exchange waits for, or how the
// last one ended. The numbers are the link's own from the start; 1 is not used.
enum class ExchangeState : qint32 {
    Reset = 0,
    Idle = 2,
    Listing = 3,   // a multi-frame listing is arriving
    WaitRead = 4,  // a read waits for its answer
    WaitWrite = 5, // a write waits for its echo or acknowledgement
    Done = 6,
    Failed = 7,
    Canceled = 8,
    Binary = 9, // a raw dump block is arriving
};

// The link status: the line closed, open, or an instrument of the supported model answering.
enum class LinkState : qint32 {
    Down = 0,
    Up = 2,
    Connected = 3,
};
