// Memory dumps: the raw flash image ("EP,R," blocks) and the memory listing ("EF,R,").

#include "link/LinkDumps.h"

#include "link/ElapsedText.h"
#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "link/Transport.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {

constexpr int BlockBytes = 512;
constexpr int FlashBlocks = 1024;
constexpr qint64 ImageBytes = qint64(BlockBytes) * FlashBlocks; // 0x80000

// Fills `path` with erased flash (0xFF) up to the image size, from `from` on. The bytes before
// `from` are left as they are.
bool padImage(const QString &path, qint64 from, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(from)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray erased(static_cast<qsizetype>(ImageBytes - from), '\xFF');
    if (file.write(erased) != erased.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// A fresh image of erased flash, written whole.
bool createImage(const QString &path, QString *error)
{
    QSaveFile file(path);
    const QByteArray erased(static_cast<qsizetype>(ImageBytes), '\xFF');
    if (!file.open(QIODevice::WriteOnly) || file.write(erased) != erased.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Puts the finished work image in the place of the old one, whole or not at all.
bool replaceImage(const QString &work, const QString &path, QString *error)
{
    QFile in(work);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    QFile::remove(work);
    return true;
}

// Why `path` cannot take a dump, or "" when it can. Only a regular file or a new name in an
// existing, writable folder will do: a dump written onto a device node, a pipe or a folder would
// replace it or hang on it.
QString targetProblem(const QString &path, bool replacedWhole)
{
    if (path.isEmpty())
        return QStringLiteral("no file name given");
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(shown);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    if (info.exists() && !info.isWritable())
        return QStringLiteral("%1 is read-only").arg(shown);
    // A file replaced as a whole is written beside it first.
    if ((replacedWhole || !info.exists()) && !folder.isWritable())
        return QStringLiteral("the folder %1 is not writable")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    return {};
}

QString hex6(qint32 value)
{
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

// One data line: address, sixteen bytes in hex (an extra blank after the eighth), then the bytes
// as characters with "." for anything outside 32..126. A pair that is no hex number is shown as
// received, with "." in the character column.
QString dataLine(qint32 address, const QString &hex)
{
    QString line = hex6(address) + u' ';
    QString ascii;
    for (int i = 0; i < 16; ++i) {
        const QString pair = hex.mid(qsizetype(i) * 2, 2).toUpper();
        bool ok = false;
        const uint byte = pair.toUInt(&ok, 16);
        line += pair + u' ';
        if (i == 7)
            line += u' ';
        ascii += ok && byte >= 32 && byte <= 126 ? QChar(byte) : QChar(u'.');
    }
    return line + QStringLiteral("  ") + ascii;
}

} // namespace

LinkDumps::LinkDumps(LinkEngine &link, QObject *parent) : QObject(parent), m_link(link)
{
    m_link.setBinaryHooks({[this](const QByteArray &bytes) { return interceptBytes(bytes); },
                           [this](const QByteArray &bytes) { storeDumpBytes(bytes); }});
    m_link.addRules<LinkDumps>(
        this, {{"EF,R", &LinkDumps::answerListing_R}, {"ES,R", &LinkDumps::answerListing_R}});
    m_link.addAcceptRules({"EP,R"});
}

// --- Flash image ---------------------------------------------------------------------------------

// Bytes that are no answer: the rest of a garbled block, and the block sent ahead arriving before
// the dump took it over (a nested loop ran).
bool LinkDumps::interceptBytes(const QByteArray &bytes)
{
    if (m_dumpDraining)
        return true;
    if (m_link.aheadSent() && m_dumpFile && m_link.Status() != ExchangeState::Binary) {
        m_dumpEarly += bytes;
        return true;
    }
    return false;
}

void LinkDumps::storeDumpBytes(const QByteArray &bytes)
{
    // A raw block carries no checksum: it is gathered whole and goes into the image only when
    // exactly one block arrived. Bytes beyond a block mean noise on the line (in front of the block
    // or behind it); the block is then asked for again and nothing of it reaches the image.
    const qint32 room = qMax(0, m_dumpExpected - m_dumpReceived);
    if (bytes.size() > room)
        m_dumpGarbled = true;
    m_dumpBlock.append(bytes.constData(), qMin<qsizetype>(room, bytes.size()));
    m_dumpReceived = static_cast<qint32>(m_dumpBlock.size());
    if (m_dumpReceived < m_dumpExpected)
        return;
    if (!m_dumpGarbled) { // a garbled block is asked for again by the dump
        // The next block's command goes out first: the instrument sends while this one is stored.
        // Not after a failed write, which ends the dump.
        if (m_dumpError.isEmpty())
            m_link.sendAheadNow();
        writePendingBlock(); // (already written unless a nested loop let two blocks in)
        m_dumpPending.swap(m_dumpBlock);
        m_dumpPendingPosition = m_dumpPosition;
    }
    m_link.setStatus(ExchangeState::Done);
}

// Writes the last complete block into the image; false (with the error logged) when it cannot be
// stored, which ends the dump: nothing is gained by asking again for a block that cannot be kept.
bool LinkDumps::writePendingBlock()
{
    if (m_dumpPendingPosition < 0)
        return true;
    const qint32 position = std::exchange(m_dumpPendingPosition, -1);
    QFile *file = m_dumpFile.get();
    if (file && (file->pos() == position || file->seek(position)) &&
        file->write(m_dumpPending) == m_dumpPending.size())
        return true;
    if (m_dumpError.isEmpty()) {
        m_dumpError = file ? file->errorString() : QStringLiteral("no image open");
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
    }
    return false;
}

bool LinkDumps::GetBinDump(const QString &FilePath, int sb, int eb)
{
    m_link.setCancel(false);
    m_dumpError.clear();
    emit DumpMessage(QStringLiteral("Initialize Local Image"));
    m_dumpExpected = BlockBytes;
    if (sb < 0 || eb >= FlashBlocks || sb > eb || FilePath.isEmpty()) {
        m_link.AddLog(QStringLiteral("<<< Invalid dump range %1-%2 >>>").arg(sb).arg(eb));
        emit Beep();
        return false;
    }

    // A full dump is built beside its file and put in place only when complete, so a broken or
    // cancelled run never costs the old image nor leaves a half-made one under the final name.
    // Otherwise blocks go straight to their places.
    const QFileInfo info(FilePath);
    const bool full = sb == 0 && eb == FlashBlocks - 1;
    m_dumpError = targetProblem(FilePath, full);
    if (!m_dumpError.isEmpty()) {
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
        emit Beep();
        return false;
    }
    const QString work = full ? FilePath + QStringLiteral(".part") : FilePath;
    QString error;
    bool prepared = true;
    if (!info.exists() || full)
        prepared = createImage(work, &error);
    else if (info.size() < ImageBytes)
        prepared = padImage(work, info.size(), &error); // a short image would fill with zeros
    if (prepared) {
        m_dumpFile = std::make_unique<QFile>(work);
        if (!m_dumpFile->open(QIODevice::ReadWrite)) {
            error = m_dumpFile->errorString();
            prepared = false;
        }
    }
    if (!prepared) {
        m_dumpFile.reset();
        m_dumpError = error;
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(error));
        emit Beep();
        return false;
    }

    emit DumpMessage(QStringLiteral("Get FLASH Image"));
    m_link.AddLog(LoadMessage(Msg::DumpListDownloadStarted, {LinkEngine::generalDate()}));
    setBinDumpPath(work);
    m_link.setBinaryRetry(false);
    m_dumpPendingPosition = -1;
    bool ok = dumpBlocks(sb, eb);
    ok = writePendingBlock() && ok; // the last block received
    setBinDumpPath(FilePath);
    // Buffered writes meet the disk here; an error on the way fails the dump.
    if (!m_dumpFile->flush() && ok) {
        m_dumpError = m_dumpFile->errorString();
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
        ok = false;
    }
    m_dumpFile.reset();

    if (full) {
        if (ok && !replaceImage(work, FilePath, &error)) {
            m_dumpError = error;
            m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(error));
            ok = false;
        }
        if (!ok) {
            QFile::remove(work);
            m_link.AddLog(info.exists()
                              ? QStringLiteral("<<< Dump incomplete: the previous image is kept >>>")
                              : QStringLiteral("<<< Dump incomplete: no image written >>>"));
        }
    }
    if (!ok) {
        m_link.setStatus(ExchangeState::Idle);
        emit Beep();
    }
    return ok;
}

bool LinkDumps::dumpBlocks(int sb, int eb)
{
    bool done = true;
    for (int i = sb; i <= eb && done; ++i)
        done = dumpBlock(i, i < eb ? i + 1 : -1);
    if (m_link.aheadSent())
        drainLine(); // a block asked for ahead of a stop: its bytes must not meet the next command
    m_link.disarmAhead();
    m_dumpEarly.clear();
    return done;
}

// One block, asked for again while it times out or arrives garbled, up to Retry more times.
// BinaryRetry is left set when a time-out ended the last try.
bool LinkDumps::dumpBlock(int block, int next)
{
    const QString text = FieldCodec::writeHex4(block);
    const QString nextCommand = next < 0 ? QString() : QStringLiteral("EP,R,") + FieldCodec::writeHex4(next);
    for (int attempt = 0;; ++attempt) {
        m_dumpPosition = block * BlockBytes;
        m_dumpReceived = 0;
        m_dumpBlock.clear();
        m_dumpGarbled = false;
        m_link.setBinaryRetry(false);
        // The state is set before sending: a frame that cannot leave fails the block at once.
        m_link.setStatus(ExchangeState::Binary);
        m_link.DataSend(Frame::build(QStringLiteral("EP,R,") + text), true);
        m_link.armAhead(nextCommand);
        // The block before goes into the image while this one is on its way; a failure ends the
        // dump after this exchange, so no answer is left on the line.
        writePendingBlock();
        if (!m_dumpEarly.isEmpty())
            storeDumpBytes(std::exchange(m_dumpEarly, {}));
        m_link.waitWhileNotCanceled(ExchangeState::Binary);
        emit DumpMessage(QStringLiteral("Get FLASH Image ") + text);
        // The block's log line changes once a second with the date: formatted only then.
        thread_local QString date;
        thread_local QString line;
        if (const QString now = LinkEngine::generalDate(); now != date) {
            date = now;
            line = LoadMessage(Msg::DumpListDownloadFinishedTime, {date});
        }
        m_link.AddLog(line);
        if (m_link.Cancel() || !m_dumpError.isEmpty())
            return false;
        const bool lineFault = m_link.BinaryRetry() || m_dumpGarbled;
        if (m_link.Status() == ExchangeState::Done && !m_dumpGarbled)
            return true;
        if (!lineFault || !m_dumpError.isEmpty() || attempt >= m_link.Retry())
            return false;
        m_link.AddLog(
            QStringLiteral("<<< Block %1 %2: asked for again >>>")
                .arg(text, m_dumpGarbled ? QStringLiteral("garbled") : QStringLiteral("not answered")));
        drainLine(); // the rest of a garbled answer is not taken for data
    }
}

// Lets what is still on its way pass and drops it, so it is not taken for the next answer.
void LinkDumps::drainLine()
{
    m_dumpDraining = true;
    m_link.pause(100, true);
    m_link.activeTransport()->readAll();
    m_dumpDraining = false;
    m_link.clearReader();
}

// --- Memory listing -----------------------------------------------------------------------------

bool LinkDumps::GetRomDump2(const QString &FileNames)
{
    m_link.AddLog(LoadMessage(Msg::DumpListDownloadStarted, {LinkEngine::generalDate()}));
    QElapsedTimer clock;
    clock.start();

    m_dumpError = targetProblem(FileNames, true);
    if (!m_dumpError.isEmpty()) {
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
        return false;
    }
    QSaveFile file(FileNames);
    if (!file.open(QIODevice::WriteOnly)) {
        m_dumpError = file.errorString();
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
        return false;
    }
    m_listingFile = &file;
    writeListing(QStringLiteral(";\tTQ-5000  Data Logger Program"));
    writeListing(QStringLiteral(";\tFlush ROM Dump (EF) List ") + LinkEngine::generalDate());
    writeListing(QStringLiteral(";\tTovel Varda Co.,Ltd."));
    writeListing(QString());
    m_listCount = 0;
    m_listAddress.fill(0);
    m_listText.fill(QString());

    m_listingEnded = false;
    m_link.setCancel(false);
    // Cancel ends the wait for the next frame at once; a frame still on its way is dropped.
    m_link.cancellableExchange(QStringLiteral("EF,R,"), ExchangeState::Listing);
    // Done alone is not enough: a lost line also ends the wait with Done. Only the instrument's
    // own last frame makes the listing whole.
    const bool done = m_link.Status() == ExchangeState::Done && m_listingEnded && !m_link.Cancel();

    // Lines of an unfinished block are padded with erased bytes so the block prints whole.
    if (m_listCount > 0) {
        while (m_listCount < 16) {
            m_listAddress[static_cast<size_t>(m_listCount)] =
                m_listAddress[static_cast<size_t>(m_listCount - 1)] + 16;
            m_listText[static_cast<size_t>(m_listCount)] = QString(32, u'F');
            ++m_listCount;
        }
        printListingBlock();
    }
    writeListing(QString());
    writeListing(QStringLiteral(";\tTotal Download Time = ") + elapsedText(clock));
    m_listingFile = nullptr;

    if (!done) {
        // A cut listing would pass for the memory's content: the earlier file stays instead.
        file.cancelWriting();
        m_link.AddLog(QStringLiteral("<<< Dump list incomplete: %1 is not replaced >>>").arg(FileNames));
        m_link.setStatus(ExchangeState::Idle);
        return false;
    }
    if (!file.commit()) {
        m_dumpError = file.errorString();
        m_link.AddLog(QStringLiteral("<<< Dump file error >>> %1").arg(m_dumpError));
        m_link.setStatus(ExchangeState::Idle);
        return false;
    }
    return true;
}

void LinkDumps::addListingLine(qint32 address, const QString &hex)
{
    m_listAddress[static_cast<size_t>(m_listCount)] = address;
    m_listText[static_cast<size_t>(m_listCount)] = hex;
    if (++m_listCount == 16) {
        printListingBlock();
        m_listCount = 0;
    }
}

void LinkDumps::printListingBlock()
{
    writeListing(
        QStringLiteral("Adrs   +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F   List Of ASCII   "));
    writeListing(QString(74, u'-'));
    for (size_t i = 0; i < 16; ++i)
        writeListing(dataLine(m_listAddress[i], m_listText[i]));
    writeListing(QString());
    emit DumpMessage(QStringLiteral("Get Dump ") + hex6(m_listAddress[0]) + u'-' +
                     hex6(m_listAddress[15] + 15));
}

// One CR LF line into the open listing; nothing when no listing is open. Write errors are kept by
// the file and reported when it is committed.
void LinkDumps::writeListing(const QString &line)
{
    if (m_listingFile)
        m_listingFile->write((line + QStringLiteral("\r\n")).toLatin1());
}

// One frame of the memory listing: field 1 is the frame number b (from 1), field 3 the bytes as
// hex digits. Each 32 digits make a line at (b - 1) × 128 + 16 × k; a short last piece is padded
// with "F" and ends the frame. Every listing answer is accepted.
bool LinkDumps::answerListing_R(const LinkAnswer &a)
{
    // A refusal is no part of the listing; it is repeated and, if it persists, fails the listing.
    if (a.status == QChar(Frame::NAK))
        return false;
    if (!a.frame.endsWith(QChar(Frame::ETB)))
        m_listingEnded = true;
    bool ok = false;
    const qint32 number = a.field(1).trimmed().toInt(&ok);
    const QString hex = a.field(3);
    // Six hex digits of address hold 131072 frames of 128 bytes.
    if (!ok || number < 1 || number > 131072 || hex.isEmpty())
        return true;
    constexpr int LineDigits = 32;
    for (qsizetype k = 0; k * LineDigits < hex.size(); ++k) {
        QString piece = hex.mid(k * LineDigits, LineDigits);
        const bool shortPiece = piece.size() < LineDigits;
        if (shortPiece)
            piece = piece.leftJustified(LineDigits, u'F');
        addListingLine((number - 1) * 128 + 16 * static_cast<qint32>(k), piece);
        if (shortPiece)
            break;
    }
    return true;
}
