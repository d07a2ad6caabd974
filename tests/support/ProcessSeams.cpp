// Linked only into the test hosts (TQ5000AlarmOnOff-testhost, tq5000ctl-testhost): the programs'
// own main() plus this file, so tests, benchmarks and scripts that start whole processes can reach
// the seams the programs keep in code. The released programs read none of these variables.
//
//   TQ_TIME_SCALE=F     every timer interval and clock wait at scale F (0 < F <= 100; 0.05 runs
//                       twenty times faster), see TimeSource
//   TQ_INSTANCE_LOCK=P  the single-instance lock file at P, so copies run in parallel each hold
//                       their own
#include "app/SingleInstanceGuard.h"
#include "app/TimeSource.h"

#include <QString>

namespace {

// Runs before main(): the seams are in place before the program looks at them.
struct ProcessSeams
{
    ProcessSeams()
    {
        bool ok = false;
        const double scale = qEnvironmentVariable("TQ_TIME_SCALE").toDouble(&ok);
        if (ok && scale > 0.0 && scale <= 100.0)
            TimeSource::setScale(scale);
        SingleInstanceGuard::setDefaultLockPath(qEnvironmentVariable("TQ_INSTANCE_LOCK"));
    }
};

[[maybe_unused]] const ProcessSeams installed;

} // namespace
