#pragma once

#include "link/LinkAnswer.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class LinkEngine;
class QSaveFile;

// Memory dumps: the raw flash image ("EP,R," blocks) and the memory listing ("EF,R,"). Each
// blocks its caller in event loops until its exchanges are over and returns true on success.
class LinkDumps : public QObject
{
    Q_OBJECT

public:
    explicit LinkDumps(LinkEngine &link, QObject *parent = nullptr);

    // Reads flash blocks sb..eb (0..1023, 512 bytes each, raw) into the image at `FilePath`, at
    // offset block × 512. A missing image is created filled with 0xFF; a full dump (0..1023)
    // builds a fresh image beside `FilePath` ("….part") and puts it there only when every block
    // arrived, so a failed or cancelled one leaves no file it did not have before; a
    // partial dump updates the existing image in place. The image stays open for the whole dump.
    // A block that times out or arrives garbled (more bytes than a block) is asked for again, up
    // to Retry times; when it still fails the dump stops, and BinaryRetry tells that a time-out
    // ended it. A target that is no regular file is refused (DumpError). On failure emits Beep().
    bool GetBinDump(const QString &FilePath, int sb, int eb);
    // Reads the "EF,R," memory listing into the text listing `FileNames`. The file is replaced only
    // by a listing the instrument ended itself; a failed, refused or cancelled listing (or a lost
    // line) leaves an earlier file as it was.
    bool GetRomDump2(const QString &FileNames);
    // Why the last dump could not use its file ("" when the file was not the problem): a target
    // that is no regular file, a missing or read-only folder, a write error.
    QString DumpError() const { return m_dumpError; }
    QString BinDumpPath() const { return m_binDumpPath; }
    void setBinDumpPath(const QString &path) { m_binDumpPath = path; }

Q_SIGNALS:
    void DumpMessage(const QString &MessageString);
    // A memory dump failed; a host with widgets sounds the system beep (QApplication::beep()).
    void Beep();

private:
    bool interceptBytes(const QByteArray &bytes);
    void storeDumpBytes(const QByteArray &bytes);
    bool writePendingBlock();
    bool dumpBlocks(int sb, int eb);
    bool dumpBlock(int block, int next);
    void drainLine();
    bool answerListing_R(const LinkAnswer &a);
    void addListingLine(qint32 address, const QString &hex);
    void printListingBlock();
    void writeListing(const QString &line);

    LinkEngine &m_link;
    QString m_binDumpPath;
    QString m_dumpError;

    // Binary dump block being received.
    qint32 m_dumpPosition = 0;
    qint32 m_dumpExpected = 512;
    qint32 m_dumpReceived = 0;
    bool m_dumpGarbled = false;        // the block brought more bytes than a block holds
    bool m_dumpDraining = false;       // bytes are dropped while a bad block's rest passes
    std::unique_ptr<QFile> m_dumpFile; // the image, open while GetBinDump runs
    QByteArray m_dumpBlock;            // the block being received, kept whole when complete
    QByteArray m_dumpEarly;            // bytes of the block sent ahead that came before the dump took it over
    // The last complete block: written to the image once the next block's command went out, so
    // the file never delays the instrument.
    QByteArray m_dumpPending;
    qint32 m_dumpPendingPosition = -1; // -1: nothing pending

    // Memory listing.
    std::array<qint32, 16> m_listAddress{};
    std::array<QString, 16> m_listText;
    int m_listCount = 0;
    QSaveFile *m_listingFile = nullptr; // open only during GetRomDump2
    bool m_listingEnded = false;        // the instrument sent the listing's last frame
};
