#pragma once

#include "link/Transport.h"

#include <QByteArray>
#include <QPointer>

class SimInstrument;

// The in-process line to a simulated instrument (tests and demo mode). Bytes written reach the
// instrument through a queued call; its answers are buffered here and announced with
// commEvent(CommEvent::Data) from the event loop. While open both modem lines are on; opening
// reports a line change (Cts) so the link starts probing. When the instrument is unplugged the
// transport closes itself and reports both lines off (Cts, Dsr); it opens again once the instrument
// is plugged back in.
class SimTransport : public Transport
{
    Q_OBJECT

public:
    // Uses `instrument` (not owned), or makes one of its own when it is null.
    explicit SimTransport(SimInstrument *instrument = nullptr, QObject *parent = nullptr);

    SimInstrument *instrument() const { return m_instrument; }

    Kind kind() const override { return Simulated; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;
    bool cts() const override { return linesOn(); }
    bool dsr() const override { return linesOn(); }

private:
    void fromInstrument(const QByteArray &bytes);
    void onUnplugged();
    bool linesOn() const;
    void postEvent(CommEvent code);

    QPointer<SimInstrument> m_instrument;
    QByteArray m_rx;
    bool m_open = false;
};
