/*
 * Keeps one process-wide scale factor and scales intervals with it.
 */
#include "app/TimeSource.h"

#include <cmath>

namespace {

double g_scale = 1.0;

} // namespace

double TimeSource::scale()
{
    return g_scale;
}

void TimeSource::setScale(double factor)
{
    // Non-positive factors, and NaN, are ignored.
    if (factor > 0.0)
        g_scale = factor;
}

int TimeSource::interval(int ms)
{
    // Example: scale 0.001 turns 100 ms into round(0.1) = 0, which is raised to 1.
    const double v = std::round(ms * g_scale);
    return v < 1.0 ? 1 : static_cast<int>(v);
}
