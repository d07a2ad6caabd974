// The station list file reader over any file.
// Invariants: at most 128 names; every bad line is named once, in order, and every name not named
// is a valid station name; a file that reads without fault is written again and reads back to the
// same names.

#include "FuzzSupport.h"
#include "config/StationCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const StationCsv::ReadResult r = StationCsv::parse(Fuzz::bytes(data, size));
    FUZZ_CHECK(r.names.size() <= StationCsv::MaxLines);
    FUZZ_CHECK(r.error.isEmpty() == !r.names.isEmpty());
    int previous = 0;
    for (int line : r.badLines) {
        FUZZ_CHECK(line > previous && line <= r.names.size());
        previous = line;
    }
    for (qsizetype i = 0; i < r.names.size(); ++i)
        FUZZ_CHECK(StationCsv::isValidName(r.names.at(i)) != r.badLines.contains(int(i) + 1));
    if (!r.ok())
        return 0;
    const StationCsv::ReadResult back = StationCsv::parse(StationCsv::format(r.names));
    FUZZ_CHECK(back.ok());
    FUZZ_CHECK(back.names == r.names);
    return 0;
}
