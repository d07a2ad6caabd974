#pragma once

#include "fleet/FleetEvent.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

// The calibration and settings-record CSV files of earlier versions, read as fleet events for
// "fleet import". The kind of file is told by its header (a settings record also by "_Setting" in
// its name). Every event's id comes from the file name and its row, so importing the same file
// again adds nothing.
//
// - Calibration record: the rows of one run (same time, serial number and kind) make one zero or
//   span event, one channel per row; a failed row fails the event. A reading that is no finite
//   number is "not known".
// - Settings record: each row with a valid time and at least eight fields is a full read or a
//   write; a read keeps its whole row (header names as keys) as the settings snapshot.
class FleetImport
{
public:
    struct Result
    {
        QList<FleetEvent> events;
        QString error; // why the file was refused, with its name; empty when read
        bool ok() const { return error.isEmpty(); }
    };

    // Reads the file at `path` (through InputFile: regular files only, size limit, encoding).
    static Result read(const QString &path);
    // The events of `text`, the file's contents as InputFile hands them over (Latin-1); `path`
    // names the file in ids, details and messages.
    static Result parse(const QString &path, QByteArrayView text);
};
