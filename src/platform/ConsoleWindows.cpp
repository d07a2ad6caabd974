#include "platform/Console.h"

#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace {

// The console control handler runs on a thread of its own: it only posts the call to the context's
// event loop (a queued call is safe from any thread).
QObject *g_context = nullptr;
std::function<void()> g_handler;
InterruptMode g_mode = InterruptMode::SecondEndsProcess;
std::atomic<bool> g_seen{false};

BOOL WINAPI onConsoleEvent(DWORD type)
{
    const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    const bool endRequest =
        type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
    if (!interrupt && !(endRequest && g_mode == InterruptMode::EndRequests))
        return FALSE;
    if (g_mode == InterruptMode::SecondEndsProcess && g_seen.exchange(true))
        return FALSE; // the default handler ends the process
    QMetaObject::invokeMethod(g_context, g_handler, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

bool CatchConsoleInterrupt(QObject *context, std::function<void()> handler, InterruptMode mode)
{
    g_context = context;
    g_handler = std::move(handler);
    g_mode = mode;
    g_seen = false;
    return SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
