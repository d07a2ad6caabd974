#pragma once

#include "analysis/LogExchange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// What every command of the instrument means, in the technician's words, and how its fields read:
// the command catalogue of the protocol as the log reader needs it. Field values are decoded with
// the encodings the program talks with (FieldCodec), so a value reads here as the program read or
// wrote it.
class CommandCatalogue
{
public:
    // What the channels' values are counted in, learnt from the gas records of the log ("GJ").
    struct Units
    {
        std::array<QString, 5> channel;
    };

    // "Read warning levels" for "A1,R"; "Command ZZ,R" for a code it does not know.
    static QString meaning(QStringView code);
    // The operation a command belongs to when nothing around it says otherwise: "read", "Update",
    // "flash dump" ... ("other" for a code it does not know).
    static QString operation(QStringView code);
    // True for a code the catalogue knows ("A1" with any access letter).
    static bool knows(QStringView code);
    // True when the instrument answers the write ("A1,W") with an echo of what was written, which
    // the program checks; false for writes answered by an acknowledgement or a result, or taken
    // with any answer (gas records, gas list, station names).
    static bool echoes(QStringView code);

    // The fields of a request ("A1,W", {"   10", ...}) and of an answer, named and decoded.
    static QList<LogExchange::Field> requestFields(QStringView code, const QStringList &fields,
                                                   const Units &units);
    static QList<LogExchange::Field> answerFields(QStringView code, const QStringList &fields,
                                                  const Units &units);

    // The units of the channels from the five gas records of a "GJ" request or answer.
    static void learnUnits(const QStringList &records, Units &units);

private:
    static QString meaningOf(QStringView code);
};
