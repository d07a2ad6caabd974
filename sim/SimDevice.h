#pragma once

#include "SimReply.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The instrument's memory and command handling, without any line: one command text in, one reply
// out. Values are kept in wire form, as the field texts the instrument sends, so nothing here
// shares the product's encoders or decoders. A write stores what it carries (after checking its
// form, as the instrument would) and later reads answer with it.
//
// Channels 0 to 4 hold CH4 in %LEL, O2 in vol%, H2S in ppm, CO in ppm and CH4 in vol%; a channel
// can be left without sensor (its gas record is 25 asterisks, its levels "*****").
class SimDevice
{
public:
    static constexpr int Channels = 5;
    static constexpr int Stations = 128;
    static constexpr int FlashBlocks = 1024;
    static constexpr int FlashBlockSize = 512;

    SimDevice();

    // Answers one command text ("AF,R," …). Unknown or malformed commands get a NAK answer.
    SimReply handle(const QByteArray &text);

    // Restores every stored value to the factory state (what "UX" also does when it finishes).
    void factoryReset();

    // The stored values (answer fields, station names, zero calibration results) as bytes, so a
    // demo can go on where the last run left it. restoreState() takes such bytes back; bytes it
    // cannot read (another version, cut short) leave the device as it was and give false.
    QByteArray saveState() const;
    bool restoreState(const QByteArray &bytes);

    // The model text answered to "RC,R," (the supported model is "TQ-5000").
    void setModel(const QByteArray &model) { m_model = model; }
    QByteArray model() const { return m_model; }

    QByteArray field(const QByteArray &code) const { return m_fields.value(code); }
    // Sets the stored answer fields of a code, as they are sent ("AF" → "1").
    void setField(const QByteArray &code, const QByteArray &fields) { m_fields.insert(code, fields); }
    QByteArray station(int n) const { return m_stations.value(n); }

    void setNoSensor(int channel, bool none = true);
    bool hasSensor(int channel) const;

    // Seconds the instrument's clock runs ahead of the host's clock (negative: behind).
    void setClockOffset(qint64 seconds) { m_clockOffset = seconds; }
    qint64 clockOffset() const { return m_clockOffset; }
    // Answers "HC,R," with a twelve-digit text that is no date (month 13).
    void setInvalidClock(bool on) { m_invalidClock = on; }

    // Polls of "XC,C", "XY,C", "UX,C" and "SZ,C" answered busy (SUB) before the action finishes.
    void setBusyPolls(int polls) { m_busyPolls = qMax(0, polls); }
    int busyPolls() const { return m_busyPolls; }

    // Length in bytes of the "EF,R," memory listing (128 bytes per frame).
    void setListingBytes(int bytes) { m_listingBytes = qBound(1, bytes, FlashBlocks * FlashBlockSize); }

    const QByteArray &flashImage() const { return m_flash; }

private:
    SimReply answerRead(const QByteArray &code, const QByteArray &request);
    SimReply answerWrite(const QByteArray &code, const QByteArray &request, const QByteArray &text);
    SimReply answerCheck(const QByteArray &code);
    SimReply answerExecute(const QByteArray &code);

    QByteArray clockText() const;
    QByteArray readings();
    int decimals(int channel) const;
    void finishZeroCalibration();
    void recordSpanCalibration(const QByteArray &result, const QByteArray &request);
    void finishAction(const QByteArray &code);
    QList<QByteArray> listing() const;
    void buildFlash();
    void applyNoSensor();

    QHash<QByteArray, QByteArray> m_fields;
    QList<QByteArray> m_stations;
    QByteArray m_model = "TQ-5000";
    QByteArray m_stationId;
    QByteArray m_flash;
    QHash<QByteArray, int> m_busyLeft; // running actions and the busy polls left
    QByteArray m_zeroFlags;
    QByteArray m_zeroResult;
    double m_zeroError[Channels] = {};
    unsigned m_noSensor = 0;
    qint64 m_clockOffset = -95;
    bool m_invalidClock = false;
    int m_busyPolls = 2;
    int m_listingBytes = 1000;
    int m_readingCount = 0;
};
