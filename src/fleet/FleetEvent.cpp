#include "fleet/FleetEvent.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

namespace {

QDateTime nowUtc()
{
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
}

QJsonValue timeJson(const QDateTime &t)
{
    return t.isValid() ? QJsonValue(t.toMSecsSinceEpoch()) : QJsonValue();
}

QDateTime timeFromJson(const QJsonValue &v)
{
    return v.isDouble() ? QDateTime::fromMSecsSinceEpoch(qint64(v.toDouble()), Qt::UTC) : QDateTime();
}

QJsonValue numberJson(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue();
}

std::optional<double> numberFromJson(const QJsonValue &v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

QJsonObject instrumentJson(const FleetInstrument &i)
{
    return {{"serial", i.serial},
            {"model", i.model},
            {"manufactureNo", i.manufactureNo},
            {"station", i.station},
            {"user", i.user},
            {"rom", i.rom},
            {"interval", i.calibrationIntervalDays}};
}

FleetInstrument instrumentFromJson(const QJsonObject &o)
{
    FleetInstrument i;
    i.serial = o.value("serial").toString();
    i.model = o.value("model").toString();
    i.manufactureNo = o.value("manufactureNo").toString();
    i.station = o.value("station").toString();
    i.user = o.value("user").toString();
    i.rom = o.value("rom").toInt();
    i.calibrationIntervalDays = o.value("interval").toInt();
    return i;
}

QJsonArray changesJson(const QList<FleetEvent::Change> &changes)
{
    QJsonArray a;
    for (const FleetEvent::Change &c : changes)
        a.append(QJsonObject{{"key", c.key}, {"before", c.before}, {"after", c.after}});
    return a;
}

QJsonArray channelsJson(const QList<FleetEvent::Channel> &channels)
{
    QJsonArray a;
    for (const FleetEvent::Channel &c : channels)
        a.append(QJsonObject{{"channel", c.channel},
                             {"gas", c.gas},
                             {"unit", c.unit},
                             {"span", numberJson(c.spanConcentration)},
                             {"asFound", numberJson(c.asFound)},
                             {"asLeft", numberJson(c.asLeft)},
                             {"result", FleetKinds::name(c.result)},
                             {"time", timeJson(c.time)}});
    return a;
}

bool channelsFromJson(const QJsonArray &a, QList<FleetEvent::Channel> &out)
{
    for (const auto &v : a) {
        const QJsonObject o = v.toObject();
        const auto result = FleetKinds::outcome(o.value("result").toString());
        if (!result)
            return false;
        out.append({o.value("channel").toInt(), o.value("gas").toString(), o.value("unit").toString(),
                    numberFromJson(o.value("span")), numberFromJson(o.value("asFound")),
                    numberFromJson(o.value("asLeft")), *result, timeFromJson(o.value("time"))});
    }
    return true;
}

} // namespace

FleetEvent FleetEvent::create(FleetEventKind kind, const FleetInstrument &instrument, FleetOutcome outcome)
{
    FleetEvent e;
    e.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    e.kind = kind;
    e.time = nowUtc();
    e.outcome = outcome;
    e.instrument = instrument;
    return e;
}

QJsonObject FleetEvent::toJson() const
{
    return {{"uid", uid},
            {"kind", FleetKinds::name(kind)},
            {"time", timeJson(time)},
            {"outcome", FleetKinds::name(outcome)},
            {"instrument", instrumentJson(instrument)},
            {"technician", technician},
            {"bench", bench},
            {"session", session},
            {"detail", detail},
            {"settings", settings},
            {"changes", changesJson(changes)},
            {"channels", channelsJson(channels)}};
}

std::optional<FleetEvent> FleetEvent::fromJson(const QJsonObject &json)
{
    FleetEvent e;
    e.uid = json.value("uid").toString();
    const auto kind = FleetKinds::eventKind(json.value("kind").toString());
    const auto outcome = FleetKinds::outcome(json.value("outcome").toString());
    e.time = timeFromJson(json.value("time"));
    if (e.uid.isEmpty() || !kind || !outcome || !e.time.isValid())
        return std::nullopt;
    e.kind = *kind;
    e.outcome = *outcome;
    e.instrument = instrumentFromJson(json.value("instrument").toObject());
    e.technician = json.value("technician").toString();
    e.bench = json.value("bench").toString();
    e.session = json.value("session").toString();
    e.detail = json.value("detail").toString();
    e.settings = json.value("settings").toString();
    for (const auto &v : json.value("changes").toArray()) {
        const QJsonObject o = v.toObject();
        e.changes.append(
            {o.value("key").toString(), o.value("before").toString(), o.value("after").toString()});
    }
    if (!channelsFromJson(json.value("channels").toArray(), e.channels))
        return std::nullopt;
    return e;
}
