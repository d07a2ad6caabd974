#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a batch does to every instrument: the alarm function switched ON or OFF, the clock set, a
// settings file (".seq") and a station list applied, in that order. The files are read whole and
// checked by load(), before any port is opened, and then kept in memory: a file changed during the
// batch does not change what it writes.
struct BatchPlan
{
    std::optional<bool> alarmOn; // switch the alarm function (ON true, OFF false)
    bool setClock = false;
    QString settingsFile; // ".seq"; "" none
    QString stationFile;  // ".csv"; "" none
    // An instrument already done in this batch is processed again when it is laid on again.
    bool repeatDone = false;
    // Instruments to finish before the batch ends (0: until stopped).
    int count = 0;

    // Filled by load().
    QByteArray settingsBytes;
    QStringList stationNames;

    // True when the plan does something.
    bool hasSteps() const
    {
        return alarmOn.has_value() || setClock || !settingsFile.isEmpty() || !stationFile.isEmpty();
    }
    // Reads and checks the files; one line per problem (naming the file and line), empty when the
    // plan can run.
    QStringList load();
};
