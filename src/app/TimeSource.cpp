#include "app/TimeSource.h"

#include <QString>
#include <cmath>

namespace {

double initialScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("TQ_TIME_SCALE").toDouble(&ok);
    return ok && s > 0.0 && s <= 100.0 ? s : 1.0;
}

double g_scale = initialScale();

} // namespace

double TimeSource::scale()
{
    return g_scale;
}

void TimeSource::setScale(double factor)
{
    if (factor > 0.0)
        g_scale = factor;
}

int TimeSource::interval(int ms)
{
    const double v = std::round(ms * g_scale);
    return v < 1.0 ? 1 : static_cast<int>(v);
}
