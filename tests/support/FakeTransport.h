#pragma once

#include "link/Transport.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// A scripted transport for link tests: records every write and delivers injected bytes and events
// later from the event loop, as a real port would. A responder can answer each write.
class FakeTransport : public Transport
{
    Q_OBJECT

public:
    // Called for every write, after it was recorded; answer with reply()/event().
    using Responder = std::function<void(FakeTransport &self, const QString &written)>;

    explicit FakeTransport(Kind kind = Simulated, QObject *parent = nullptr) : Transport(parent), m_kind(kind)
    { }

    Kind kind() const override { return m_kind; }

    // Opening raises a CTS event when the lines are on, so the link starts probing.
    bool open() override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override;

    bool cts() const override { return m_open && m_lines; }
    bool dsr() const override { return m_open && m_lines; }
    int lastError() const override { return m_lastError; }

    // --- Test side ---
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void setLinesOnAtOpen(bool on) { m_lines = on; }
    void setLastError(int number) { m_lastError = number; }

    // Delivers `bytes` as `pieces` separate data events (1 = all at once, -1 = byte by byte).
    void reply(const QByteArray &bytes, int pieces = 1);
    // Raises an event from the event loop (any number, through static_cast, for one the link does
    // not know).
    void event(CommEvent code);
    // Changes the modem lines and raises the CTS event.
    void setLines(bool on);

    // Everything written, one entry per write, as Latin-1 text.
    QStringList written() const { return m_written; }
    void clearWritten() { m_written.clear(); }

private:
    Kind m_kind;
    bool m_open = false;
    bool m_lines = true;
    int m_lastError = 0;
    QByteArray m_pending;
    QStringList m_written;
    Responder m_responder;
};
