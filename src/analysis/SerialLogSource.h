#pragma once

#include "analysis/LogExchange.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

// Where serial logs are read from, and reading one as a stream of exchanges.
class SerialLogSource
{
public:
    // Bytes read at a time: a log of any size is never held whole.
    static constexpr qint64 ChunkSize = qint64{1} << 20;

    // The log files of `directory` in time order: the oldest generation (SerialLog9.log) first,
    // the current SerialLog.log last; only those that exist.
    static QStringList generations(const QString &directory);

    // The files to read for the tool's arguments: a folder stands for its generations, a file for
    // itself, "-" for standard input. Without arguments, the generations of `defaultDirectory`.
    static QStringList expand(const QStringList &arguments, const QString &defaultDirectory);

    // Reads `device` to its end and hands over every exchange and unreadable line, in order;
    // `source` names them. False when reading failed midway (what was read is handed over).
    static bool decode(QIODevice &device, const QString &source,
                       const std::function<void(const LogExchange &)> &take);
};
