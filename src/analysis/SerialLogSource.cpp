/*
 * Finds serial log files and streams one through SerialLogReader and ExchangeDecoder: decode reads
 * a device chunk by chunk, moves the reader's finished records into the decoder, and hands each
 * finished exchange to the caller before reading on, so no log is held whole.
 */
#include "analysis/SerialLogSource.h"

#include "analysis/ExchangeDecoder.h"
#include "analysis/SerialLogReader.h"
#include "link/SerialLog.h"

#include <QFileInfo>

QStringList SerialLogSource::generations(const QString &directory)
{
    QStringList files;
    // Counting down from Generations to 0 puts the oldest file first.
    for (int n = SerialLog::Generations; n >= 0; --n) {
        const QString path = SerialLog::filePath(directory, n);
        if (QFileInfo(path).isFile())
            files << path;
    }
    return files;
}

QStringList SerialLogSource::expand(const QStringList &arguments, const QString &defaultDirectory)
{
    if (arguments.isEmpty())
        return generations(defaultDirectory);
    QStringList files;
    for (const QString &a : arguments) {
        if (a != QLatin1String("-") && QFileInfo(a).isDir())
            files << generations(a);
        else
            files << a;
    }
    return files;
}

bool SerialLogSource::decode(QIODevice &device, const QString &source,
                             const std::function<void(const LogExchange &)> &take)
{
    SerialLogReader reader;
    ExchangeDecoder decoder;
    decoder.setSource(source);
    // Drains the reader into the decoder, then the decoder into take.
    const auto pass = [&] {
        while (const auto r = reader.next())
            decoder.add(*r);
        while (const auto ex = decoder.next())
            take(*ex);
    };
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = device.read(chunk.data(), ChunkSize);
        // A read error still runs the finishing steps below, so what was read is handed over
        // before false is returned.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break; // a file (standard input too) blocks until there is more, so 0 is its end
        reader.feed(QByteArrayView(chunk.constData(), n));
        pass();
    }
    // The reader's last records must reach the decoder before decoder.finish closes the exchanges
    // still open.
    reader.finish();
    pass();
    decoder.finish();
    pass();
    return ok;
}
