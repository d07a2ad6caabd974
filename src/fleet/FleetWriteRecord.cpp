/*
 * Turns a settings write into a fleet event: changedKeys compares the settings JSON of two
 * instrument models over the writable keys, sentKeys and confirmedKeys narrow that list by the
 * settings catalogue's change flags, and event records before and after values only for confirmed
 * keys, naming the rest in its detail. Catalogue rows are found by a linear search on the key.
 */
#include "fleet/FleetWriteRecord.h"

#include "model/SettingsCatalogue.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // Numbers in QString::number's default 'g' form with six significant digits; arrays become
    // compact JSON text; null and missing values give an empty string.
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

const SettingsCatalogue::Row *rowOf(const QString &key)
{
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

bool anyFlag(const SettingsCatalogue::Row &row, const clsInstrument &model)
{
    for (int i = 0; i < row.count; ++i) {
        if (row.access.changed(model, i))
            return true;
    }
    return false;
}

// True when the write cleared every flag of the setting; false when it has no flag of its own.
bool flagsCleared(const QString &key, const clsInstrument &written)
{
    const SettingsCatalogue::Row *row = rowOf(key);
    // A row without a changed accessor, or whose wire keeps its flag after a write, cannot show
    // confirmation and so counts as not cleared.
    return row && row->access.changed && !row->wire.keepsFlag && !anyFlag(*row, written);
}

} // namespace

QStringList FleetWriteRecord::changedKeys(const clsInstrument &before, const clsInstrument &after)
{
    const QJsonObject was = SettingsJson::toJson(before);
    const QJsonObject now = SettingsJson::toJson(after);
    QStringList changed;
    for (const QString &key : SettingsJson::keys()) {
        // Read-only keys are skipped, so a difference in a value the instrument only reports never
        // counts as a change.
        if (!SettingsJson::isReadOnly(key) && was.value(key) != now.value(key))
            changed << key;
    }
    return changed;
}

QStringList FleetWriteRecord::sentKeys(const QStringList &changed, const clsInstrument &flagged)
{
    QStringList sent;
    for (const QString &key : changed) {
        const SettingsCatalogue::Row *row = rowOf(key);
        // A key not in the catalogue is sent as well, treated like a setting without a flag of its
        // own.
        if (!row || !row->access.changed || anyFlag(*row, flagged))
            sent << key;
    }
    return sent;
}

QStringList FleetWriteRecord::confirmedKeys(const QStringList &changed, const clsInstrument &written,
                                            bool succeeded)
{
    if (succeeded)
        return changed;
    QStringList confirmed;
    for (const QString &key : changed) {
        if (flagsCleared(key, written))
            confirmed << key;
    }
    return confirmed;
}

FleetEvent FleetWriteRecord::event(const FleetInstrument &who, const QStringList &changed,
                                   const QStringList &confirmed, const clsInstrument &before,
                                   const clsInstrument &after)
{
    QStringList unconfirmed;
    for (const QString &key : changed) {
        if (!confirmed.contains(key))
            unconfirmed << key;
    }
    FleetEvent e =
        FleetEvent::create(FleetEventKind::Write, who,
                           unconfirmed.isEmpty() ? FleetOutcome::Confirmed : FleetOutcome::Unconfirmed);
    const QJsonObject was = SettingsJson::toJson(before);
    const QJsonObject now = SettingsJson::toJson(after);
    for (const QString &key : changed) {
        if (confirmed.contains(key))
            e.changes.append({key, valueText(was.value(key)), valueText(now.value(key))});
    }
    if (!unconfirmed.isEmpty())
        e.detail = QStringLiteral("not confirmed: %1").arg(unconfirmed.join(QStringLiteral(", ")));
    return e;
}
