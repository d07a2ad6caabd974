/*
 * Maps the settings model to one flat JSON object and back through a single property table built
 * once. The table holds the catalogue's rows first, then hand-listed accessors, then one text key
 * per calibration-constant field. Each Property carries a name, an array length (0 for a scalar)
 * and an indexed getter. A writable one also carries a check and a setter, typed through JsonCodec
 * for the accessor's value type. toJson walks the table in order. fromJson looks each incoming key
 * up by name and rejects unknown, read-only or ill-typed values before any setter runs, so a
 * setter never sees a value its check refused.
 */
#include "model/SettingsJson.h"

#include "model/JsonCodec.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"

#include <QJsonArray>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

using M = clsInstrument;

// --- Property table -------------------------------------------------------------------------------

struct Property
{
    QString name;
    int count = 0; // 0: a scalar; else the length of the array
    // Called with index 0 for a scalar and with 0..count-1 for an array.
    std::function<QJsonValue(const M &, int)> get;
    std::function<bool(const QJsonValue &)> check; // null: read-only
    // Only called after check accepted the same value; the setters built below dereference the
    // parsed value without testing it again.
    std::function<void(M &, int, const QJsonValue &)> set;
};

// The decayed return type of an index-free getter: a getter returning const QString & gives
// QString. That type picks the JsonCodec specialisation used in both directions.
template <typename G> using ScalarType = std::decay_t<std::invoke_result_t<G, const M &>>;
// The same for getters that take a channel or table index.
template <typename G> using IndexedType = std::decay_t<std::invoke_result_t<G, const M &, int>>;

// A scalar with neither check nor setter, so fromJson lists it as read-only; the index passed to
// get is ignored.
template <typename G> Property readOnly(const char *name, G get)
{
    using T = ScalarType<G>;
    return {QString::fromLatin1(name),
            0,
            [get](const M &m, int) { return JsonCodec<T>::out((m.*get)()); },
            {},
            {}};
}

template <typename G, typename S> Property scalar(const char *name, G get, S set)
{
    using T = ScalarType<G>;
    // Reuses the getter lambda, so reading and writing go through the same codec type T.
    Property p = readOnly(name, get);
    p.check = [](const QJsonValue &v) { return JsonCodec<T>::in(v).has_value(); };
    // Dereferences the parsed optional untested; callers must have run check on the same value, as
    // fromJson does through problemOf.
    p.set = [set](M &m, int, const QJsonValue &v) { (m.*set)(*JsonCodec<T>::in(v)); };
    return p;
}

// An array of `count` entries whose getter receives the entry index; without a setter it is
// read-only.
template <typename G> Property readOnlyArray(const char *name, int count, G get)
{
    using T = IndexedType<G>;
    return {QString::fromLatin1(name),
            count,
            [get](const M &m, int i) { return JsonCodec<T>::out((m.*get)(i)); },
            {},
            {}};
}

template <typename G, typename S> Property array(const char *name, int count, G get, S set)
{
    using T = IndexedType<G>;
    Property p = readOnlyArray(name, count, get);
    p.check = [](const QJsonValue &v) { return JsonCodec<T>::in(v).has_value(); };
    // Entry i of the JSON array goes to setter index i, so a shorter array leaves the higher
    // indexes as they were.
    p.set = [set](M &m, int i, const QJsonValue &v) { (m.*set)(i, *JsonCodec<T>::in(v)); };
    return p;
}

// A setting of the catalogue, through its accessors.
Property fromCatalogue(const SettingsCatalogue::Row &row)
{
    const SettingsCatalogue::Access &a = row.access;
    // A catalogue row of count 1 becomes a scalar key (count 0); any other count becomes an array
    // key of that length. The row's own accessors supply get, check and set, so an empty jsonFits
    // makes the key read-only.
    return {QString::fromLatin1(row.key), row.count == 1 ? 0 : row.count, a.toJson, a.jsonFits, a.fromJson};
}

// One field of a calibration-constant group, kept as text.
Property calibField(const QString &code, int field, const QString &suffix)
{
    Property p;
    // The key joins code and suffix with an underscore: group "C8" with suffix "span_f" gives
    // "C8_span_f".
    p.name = code + u'_' + suffix;
    // QStringList::value yields an empty string when the group has no entry at `field`, so reading
    // never fails.
    p.get = [code, field](const M &m, int) { return QJsonValue(m.CalibFields(code).value(field)); };
    // Only groups for which HasCalibFlag holds get a check and setter; the others stay read-only
    // keys.
    if (M::HasCalibFlag(code)) {
        p.check = [](const QJsonValue &v) { return v.isString(); };
        // Reads the whole group, replaces one field and writes the group back, so the group's
        // other fields keep their current text.
        p.set = [code, field](M &m, int, const QJsonValue &v) {
            QStringList fields = m.CalibFields(code);
            fields[field] = v.toString();
            m.setCalibFields(code, fields);
        };
    }
    return p;
}

void addCalibration(std::vector<Property> &list)
{
    const QStringList lelVol8 = {QStringLiteral("lel_zero_f"), QStringLiteral("lel_zero"),
                                 QStringLiteral("lel_span_f"), QStringLiteral("lel_span"),
                                 QStringLiteral("vol_zero_f"), QStringLiteral("vol_zero"),
                                 QStringLiteral("vol_span_f"), QStringLiteral("vol_span")};
    const QStringList sqTh4 = {QStringLiteral("lel_sq"), QStringLiteral("lel_th"), QStringLiteral("vol_sq"),
                               QStringLiteral("vol_th")};
    const QList<QPair<QString, QStringList>> groups = {
        {QStringLiteral("C1"), lelVol8},
        {QStringLiteral("C2"), lelVol8},
        {QStringLiteral("C8"),
         {QStringLiteral("zero_f"), QStringLiteral("zero"), QStringLiteral("span_f"),
          QStringLiteral("span")}},
        {QStringLiteral("C5"),
         {QStringLiteral("lel_zero_f"), QStringLiteral("lel_zero"), QStringLiteral("vol_zero_f"),
          QStringLiteral("vol_zero")}},
        {QStringLiteral("CW"), {QStringLiteral("sq"), QStringLiteral("th")}},
        {QStringLiteral("CV"), {QStringLiteral("sq"), QStringLiteral("th")}},
        {QStringLiteral("CB"), sqTh4},
        {QStringLiteral("CC"), sqTh4},
        {QStringLiteral("CA"), sqTh4},
        {QStringLiteral("C3"), sqTh4},
        {QStringLiteral("C4"), sqTh4},
        {QStringLiteral("CY"), {QStringLiteral("span")}},
        {QStringLiteral("CX"), {QStringLiteral("span")}},
        {QStringLiteral("CE"), {QStringLiteral("span")}},
        {QStringLiteral("CK"), {QStringLiteral("span")}},
        {QStringLiteral("CF"), {QStringLiteral("span")}},
        {QStringLiteral("CM"), {QStringLiteral("span")}},
        {QStringLiteral("CD"), {QStringLiteral("span")}},
        {QStringLiteral("CL"), {QStringLiteral("span")}},
        {QStringLiteral("CN"), {QStringLiteral("ir"), QStringLiteral("o2")}},
        {QStringLiteral("OG"), {QStringLiteral("lo"), QStringLiteral("hi")}},
        {QStringLiteral("VG"), {QStringLiteral("lo"), QStringLiteral("hi")}},
        {QStringLiteral("V2"),
         {QStringLiteral("lo_sq"), QStringLiteral("lo_th"), QStringLiteral("lo_cn"), QStringLiteral("hi_sq"),
          QStringLiteral("hi_th"), QStringLiteral("hi_cn"), QStringLiteral("co2_cn")}},
    };
    // The order of groups and suffixes fixes both the key order and the field index: the k-th
    // suffix of a group names field k of its text list.
    for (const auto &[code, suffixes] : groups) {
        for (int k = 0; k < suffixes.size(); ++k)
            list.push_back(calibField(code, k, suffixes.at(k)));
    }
}

const std::vector<Property> &properties()
{
    // A function-local static, built on first use and never changed afterwards, so pointers handed
    // out by find remain valid for the rest of the program.
    static const std::vector<Property> list = [] {
        constexpr int Ch = M::Channels;
        std::vector<Property> l;
        // Catalogue rows come first, then the listed properties, then the calibration fields; this
        // is the key order of toJson and keys().
        for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows())
            l.push_back(fromCatalogue(row));
        const std::vector<Property> others = {
            // Identity and instrument state.
            readOnly("RomNumber", &M::RomNumber),
            readOnly("SUM", &M::SUM),
            readOnly("SysDate", &M::SysDate),
            Property{QStringLiteral("SysDateOffset"),
                     0,
                     [](const M &m, int) { return QJsonValue(m.SysDateOffset().value()); },
                     {},
                     {}},
            // Configuration.
            scalar("SpecType", &M::SpecType, &M::setSpecType),
            scalar("HcMode", &M::HcMode, &M::setHcMode),
            scalar("StelTwaOnOff", &M::StelTwaOnOff, &M::setStelTwaOnOff),
            scalar("BumpTime", &M::BumpTime, &M::setBumpTime),
            scalar("BumpThreshold", &M::BumpThreshold, &M::setBumpThreshold),
            scalar("BumpFailCalTime", &M::BumpFailCalTime, &M::setBumpFailCalTime),
            scalar("BumpFailAfter", &M::BumpFailAfter, &M::setBumpFailAfter),
            scalar("LcBhMode", &M::LcBhMode, &M::setLcBhMode),
            scalar("BhTime", &M::BhTime, &M::setBhTime),
            scalar("LcBuzzer", &M::LcBuzzer, &M::setLcBuzzer),
            scalar("UseUserPassword", &M::UseUserPassword, &M::setUseUserPassword),
            // Gas channels and levels.
            array("AutoCalib", Ch, &M::AutoCalib, &M::setAutoCalib),
            array("Zero", Ch, &M::Zero, &M::setZero),
            array("OverScale", Ch, &M::OverScale, &M::setOverScale),
            readOnlyArray("CalibDate", Ch, &M::CalibDate),
            readOnlyArray("CalibBefore", Ch, &M::CalibBefore),
            readOnlyArray("CalibAfter", Ch, &M::CalibAfter),
            readOnlyArray("AnalogValue", M::AnalogValues, &M::AnalogValue),
            // Gas tables.
            array("LS_No", M::LSEntries, &M::LS_No, &M::setLS_No),
            array("LS_Linear1_a", M::LSEntries, &M::LS_Linear1_a, &M::setLS_Linear1_a),
            array("LS_Linear1_b", M::LSEntries, &M::LS_Linear1_b, &M::setLS_Linear1_b),
            array("LS_Linear1_c", M::LSEntries, &M::LS_Linear1_c, &M::setLS_Linear1_c),
            array("LS_Linear1_d", M::LSEntries, &M::LS_Linear1_d, &M::setLS_Linear1_d),
            array("LS_Linear2_a", M::LSEntries, &M::LS_Linear2_a, &M::setLS_Linear2_a),
            array("LS_Linear2_b", M::LSEntries, &M::LS_Linear2_b, &M::setLS_Linear2_b),
            array("LS_Linear2_c", M::LSEntries, &M::LS_Linear2_c, &M::setLS_Linear2_c),
            array("LS_Linear2_d", M::LSEntries, &M::LS_Linear2_d, &M::setLS_Linear2_d),
            array("LI_Name", M::LIEntries, &M::LI_Name, &M::setLI_Name),
            array("LI_FullScale", M::LIEntries, &M::LI_FullScale, &M::setLI_FullScale),
            array("LI_Digit", M::LIEntries, &M::LI_Digit, &M::setLI_Digit),
            array("LI_Point", M::LIEntries, &M::LI_Point, &M::setLI_Point),
            array("LI_Unit", M::LIEntries, &M::LI_Unit, &M::setLI_Unit),
            array("LI_elem_vol", M::LIEntries, &M::LI_elem_vol, &M::setLI_elem_vol),
            array("LI_Ratio", M::LIEntries, &M::LI_Ratio, &M::setLI_Ratio),
            array("LI_Linear1_a", M::LIEntries, &M::LI_Linear1_a, &M::setLI_Linear1_a),
            array("LI_Linear1_b", M::LIEntries, &M::LI_Linear1_b, &M::setLI_Linear1_b),
            array("LI_Linear1_c", M::LIEntries, &M::LI_Linear1_c, &M::setLI_Linear1_c),
            array("LI_Linear1_d", M::LIEntries, &M::LI_Linear1_d, &M::setLI_Linear1_d),
            array("LI_Linear2_a", M::LIEntries, &M::LI_Linear2_a, &M::setLI_Linear2_a),
            array("LI_Linear2_b", M::LIEntries, &M::LI_Linear2_b, &M::setLI_Linear2_b),
            array("LI_Linear2_c", M::LIEntries, &M::LI_Linear2_c, &M::setLI_Linear2_c),
            array("LI_Linear2_d", M::LIEntries, &M::LI_Linear2_d, &M::setLI_Linear2_d),
        };
        l.insert(l.end(), others.begin(), others.end());
        addCalibration(l);
        return l;
    }();
    return list;
}

// Linear search by exact, case-sensitive name; if two entries shared a name, the first in table
// order would win.
const Property *find(const QString &key)
{
    for (const Property &p : properties()) {
        if (p.name == key)
            return &p;
    }
    return nullptr;
}

// The reason a value cannot be stored, or "" when it can.
QString problemOf(const Property &p, const QJsonValue &value)
{
    // A scalar is judged by its check alone.
    if (p.count == 0)
        return p.check(value) ? QString() : QStringLiteral("value of the wrong type or out of range");
    if (!value.isArray())
        return QStringLiteral("an array is expected");
    const QJsonArray a = value.toArray();
    // An over-long array is refused before any entry is checked: with count 2, three entries give
    // "more than 2 entries". A shorter or empty array passes this test.
    if (a.size() > p.count)
        return QStringLiteral("more than %1 entries").arg(p.count);
    // Stops at the first bad entry and reports its zero-based index; later bad entries go
    // unreported.
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!p.check(a.at(i)))
            return QStringLiteral("entry %1 of the wrong type or out of range").arg(i);
    }
    return {};
}

} // namespace

namespace SettingsJson {

QJsonObject toJson(const clsInstrument &model)
{
    QJsonObject o;
    for (const Property &p : properties()) {
        if (p.count == 0) {
            o.insert(p.name, p.get(model, 0));
            continue;
        }
        QJsonArray a;
        // Every array is written at full length, one get call per index 0..count-1.
        for (int i = 0; i < p.count; ++i)
            a.append(p.get(model, i));
        o.insert(p.name, a);
    }
    return o;
}

Result fromJson(const QJsonObject &json, clsInstrument &model, Store store)
{
    Result r;
    // With Store::ChangedOnly each value is first stored into a copy: only a value that reads back
    // differently from the model's own is stored (and raises its change flag).
    std::optional<M> probe;
    // A full copy of the model, taken once before any key is handled; it keeps every value applied
    // to it in later keys too.
    if (store == Store::ChangedOnly)
        probe.emplace(model);
    auto apply = [&](const Property &p, int i, const QJsonValue &v) {
        if (probe) {
            p.set(*probe, i, v);
            // The value is judged by what reads back after storing it, not by its JSON text. Two
            // JSON values the setter stores alike therefore count as no change, and the model is
            // left untouched.
            if (p.get(*probe, i) == p.get(model, i))
                return false;
        }
        p.set(model, i, v);
        return true;
    };
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const Property *p = find(it.key());
        if (!p) {
            r.errors << it.key() + QStringLiteral(": unknown key");
            continue;
        }
        // Tested before the value is looked at, so a read-only key is listed even when its value
        // would not parse.
        if (!p->check) {
            r.readOnly << it.key();
            continue;
        }
        // The whole value is validated first, so a single bad entry leaves every entry of that
        // array unstored.
        const QString problem = problemOf(*p, it.value());
        if (!problem.isEmpty()) {
            r.errors << it.key() + QStringLiteral(": ") + problem;
            continue;
        }
        bool changed = false;
        if (p->count == 0) {
            changed = apply(*p, 0, it.value());
        } else {
            const QJsonArray a = it.value().toArray();
            for (int i = 0; i < a.size(); ++i)
                changed = apply(*p, i, a.at(i)) || changed;
        }
        // Listed as stored once it passed validation, even when ChangedOnly stored none of its
        // values; `changed` tells whether any entry reached the model.
        r.stored << it.key();
        if (changed)
            r.changed << it.key();
    }
    return r;
}

QStringList keys()
{
    QStringList list;
    for (const Property &p : properties())
        list << p.name;
    return list;
}

bool isReadOnly(const QString &key)
{
    const Property *p = find(key);
    // False for an unknown key as well as for a writable one.
    return p && !p->check;
}

bool isPerChannel(const QString &key)
{
    const Property *p = find(key);
    // Decided by array length alone: any property of exactly Channels entries counts, and a scalar
    // never does.
    return p && p->count == M::Channels;
}

} // namespace SettingsJson
