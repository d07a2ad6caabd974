#include "fleet/FleetKinds.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<FleetEventKind, const char *>, 8> kKinds{{
    {FleetEventKind::Connection, "connection"},
    {FleetEventKind::FullRead, "full-read"},
    {FleetEventKind::Write, "write"},
    {FleetEventKind::AlarmSwitch, "alarm-switch"},
    {FleetEventKind::Zero, "zero"},
    {FleetEventKind::Span, "span"},
    {FleetEventKind::MemoryCheck, "memory-check"},
    {FleetEventKind::Dump, "dump"},
}};

struct OutcomeNames
{
    FleetOutcome outcome;
    const char *name;
    const char *caption;
};

constexpr std::array<OutcomeNames, 8> kOutcomes{{
    {FleetOutcome::Pass, "Pass", "Pass"},
    {FleetOutcome::Fail, "Fail", "Fail"},
    {FleetOutcome::Refused, "Refused", "Refused"},
    {FleetOutcome::Cancelled, "Cancelled", "Cancelled"},
    {FleetOutcome::NotAnswered, "NotAnswered", "Not answered"},
    {FleetOutcome::Unknown, "Unknown", "Unknown"},
    {FleetOutcome::Confirmed, "Confirmed", "Confirmed"},
    {FleetOutcome::Unconfirmed, "Unconfirmed", "Not confirmed"},
}};

} // namespace

namespace FleetKinds {

QString name(FleetEventKind kind)
{
    for (const auto &[k, n] : kKinds)
        if (k == kind)
            return QString::fromLatin1(n);
    return {};
}

QString name(FleetOutcome outcome)
{
    for (const OutcomeNames &o : kOutcomes)
        if (o.outcome == outcome)
            return QString::fromLatin1(o.name);
    return {};
}

QString caption(FleetOutcome outcome)
{
    for (const OutcomeNames &o : kOutcomes)
        if (o.outcome == outcome)
            return QString::fromLatin1(o.caption);
    return {};
}

std::optional<FleetEventKind> eventKind(const QString &name)
{
    for (const auto &[k, n] : kKinds)
        if (name == QLatin1String(n))
            return k;
    return std::nullopt;
}

std::optional<FleetOutcome> outcome(const QString &name)
{
    for (const OutcomeNames &o : kOutcomes)
        if (name == QLatin1String(o.name))
            return o.outcome;
    return std::nullopt;
}

} // namespace FleetKinds
