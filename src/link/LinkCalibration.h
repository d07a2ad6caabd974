#pragma once

#include "link/LinkAnswer.h"
#include "link/LinkEngine.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>

class LinkEngine;
class clsInstrument;

// Calibration: zero and span calibration, the concentration setting, the hydrocarbon mode, the
// auto-calibration concentrations and the live-reading poll that feeds the calibration window.
// Each operation blocks its caller in event loops until its exchanges are over and returns true on
// success.
class LinkCalibration : public QObject
{
    Q_OBJECT

public:
    explicit LinkCalibration(LinkEngine &link, QObject *parent = nullptr);
    ~LinkCalibration() override;

    // "SZ,W,"+GasFlag (five "0"/"1"), then "SZ,C," once a second until the five status characters
    // arrive. No count limit: a failed exchange or Cancel ends it with false. When "SZ,W" got no
    // sound answer the status is asked all the same (the instrument may have started): the five
    // characters may then arrive although ZeroCal returns false.
    bool ZeroCal(const QString &GasFlag);
    // True when the last zero (span) status has five characters and that of channel Index is "0".
    bool ZeroStatus(int Index) const;
    QString ZeroStatusText() const { return m_zeroStatus; }
    // "S2,W,"+GasFlag; the five status characters arrive with the answer.
    bool SpanCal(const QString &GasFlag);
    bool SpanStatus(int Index) const;
    // Why the last ZeroCal or SpanCal failed: the command whose exchange failed first, how, whether
    // Cancel was set, and (when "SZ,W" failed and the status was asked anyway) how that ended.
    struct CalibrationFailure
    {
        QString command;
        LinkEngine::Failure failure = LinkEngine::Failure::None;
        LinkEngine::Failure statusFailure = LinkEngine::Failure::None;
        bool cancelled = false;
    };
    CalibrationFailure LastCalibrationFailure() const { return m_failure; }
    QString SpanStatusText() const { return m_spanStatus; }
    // "SN,W,"+O2denst; true when Done and the instrument took the value.
    bool zCal(const QString &O2denst);
    // "DW,W,".
    bool Dw();
    // "LP,W,"+HcMode of `iObj` (checked against that model).
    bool Lp(clsInstrument *iObj);
    // "LP,R," into `iObj`, which stays the engine's model.
    bool LpR(clsInstrument *iObj);
    // "SA,R," into AutoCalib(0..4) of `iObj`; the engine's own model is put back afterwards. On
    // failure the five values become -101 and Status Idle.
    bool GetAutoCalDensty(clsInstrument *iObj);
    // Live readings: "DN,R," once a second while true; each answer raises Densty. A reading that
    // is refused (NAK) or not answered within the second raises DenstyMissing and then Densty with
    // every channel at -101; a channel missing from an answer is -101 as well. Switching off waits
    // for a reading still in flight.
    bool RunDensty() const { return m_densTimer.isActive(); }
    void setRunDensty(bool on);

    // Factory calibration values, index 0..4; other indexes: TqError(SubscriptOutOfRange).
    qint32 FactCal(qint16 index) const;
    void setFactCal(qint16 index, qint32 value);

Q_SIGNALS:
    void Densty(float Value1, float Value2, float Value3, float Value4, float Value5);
    // A live reading did not arrive; `reason` says why in a few words.
    void DenstyMissing(const QString &reason);
    void InstMessage(const QString &MessageString);

private:
    clsInstrument &model() const;
    void addRules();
    void densityTick();
    void readingMissing(const QString &reason);
    bool formatError();
    void noteFailure(const QString &command);
    bool answerSZ_C(const LinkAnswer &a);
    bool answerSpan_W(const LinkAnswer &a);
    bool answerSN_W(const LinkAnswer &a);
    bool answerSA_R(const LinkAnswer &a);
    bool answerDN_R(const LinkAnswer &a);
    bool answerFourFields_R(const LinkAnswer &a);

    LinkEngine &m_link;
    QString m_zeroStatus; // "SZ,C" result: five characters, "0" = channel calibrated
    QString m_spanStatus; // "S1,W"/"S2,W" result, the same form
    CalibrationFailure m_failure;
    QString m_zResult; // "SN,W" result: empty when the instrument refused the value
    std::array<qint32, 5> m_factCal{};
    QTimer m_densTimer;
};
