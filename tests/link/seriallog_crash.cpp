// Helper of tst_seriallog: writes one line to the serial log in DIR, holds two more, then ends the
// way HOW says, without flushing:
//   seriallog_crash DIR abort|segv|term
// A process of its own, so that no test framework's signal handlers stand in front of the log's.
#include "link/SerialLog.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    SerialLog log(QString::fromLocal8Bit(argv[1]));
    log.addLine(QStringLiteral("written"));
    log.hold();
    log.addLine(QStringLiteral("R : answer"));
    log.addLine(QStringLiteral("held too"));
    if (std::strcmp(argv[2], "abort") == 0)
        std::abort();
    if (std::strcmp(argv[2], "segv") == 0) {
        // A real fault raised by the processor: a write to a page that may only be read.
        void *page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED)
            *static_cast<volatile int *>(page) = 1;
    }
    std::raise(SIGTERM);
    return 0; // not reached: the signal ends the process
}
