#pragma once

#include <QJsonObject>
#include <QStringList>

class clsInstrument;

// What "tq5000ctl write" accepts from a settings file (keys as in "read --json"), checked before
// anything is written, and how a written value is confirmed afterwards.
//
// A key is writable when the instrument's write sequence (SetInstrument) sends it and a read
// command gives it back. Every other key is refused: nothing the file names may be dropped
// silently. Each problem is one text "Key[i]: reason" (the index only for arrays).
//
// Two stages of checks:
//   checkFile    the file alone: unknown and not writable keys, types, text lengths and characters,
//                the ranges a field's encoding carries (no wrap, no cut, no "*****" for a level).
//   checkMerged  the file applied onto the instrument's settings: every value that changes judged
//                by the settings catalogue (the same rules as the window's grids and the ".seq"
//                import), STEL and TWA known on every channel, gas values of a channel without sensor.
class WriteCheck
{
public:
    static bool isWritable(const QString &key);
    static QStringList checkFile(const QJsonObject &json);
    // `merged` is `instrument` with the file applied; `changed` the keys whose values differ.
    static QStringList checkMerged(const QStringList &changed, const clsInstrument &merged,
                                   const clsInstrument &instrument);
    // Raises the write flags of groups whose setters raise none (the gas records), and marks the
    // STEL/TWA levels the file names as known.
    static void markGroups(const QJsonObject &json, const QStringList &changed, clsInstrument &merged);

    // The read commands that give back the keys in `changed` (stations: only the indices the file
    // names), in the order of the instrument's read list.
    static QStringList readBackCommands(const QJsonObject &json, const QStringList &changed);
    // "Key[i] (sent X, reads Y)" for every value of `changed` the file names that `readBack` does
    // not hold as `intended` does.
    static QStringList notTaken(const QJsonObject &json, const QStringList &changed,
                                const clsInstrument &intended, const clsInstrument &readBack);
};
