// The settings file of "tq5000ctl write" over any bytes: parsed as JSON, then stored into a
// settings model as the command does. Invariants: nothing throws; a key reported as an error is
// stored nowhere and changes nothing; a key is either stored, read-only or an error; what the
// model holds afterwards, written as JSON and read into a fresh model, gives the same model.

#include "FuzzSupport.h"
#include "ModelOracle.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Models start from one made once: copying it is cheaper than making one.
const clsInstrument &fresh()
{
    static const clsInstrument model;
    return model;
}

// The key an error names ("Key: reason"); keys may hold ": " themselves, so the longest wins.
QString keyOf(const QJsonObject &json, const QString &error)
{
    QString best;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key().size() > best.size() && error.startsWith(it.key() + QStringLiteral(": ")))
            best = it.key();
    return best;
}

// The keys that failed, stored alone into a fresh model, leave it as it was.
void checkErrorsChangeNothing(const QJsonObject &json, const QStringList &errors)
{
    QJsonObject failed;
    for (const QString &error : errors) {
        const QString key = keyOf(json, error);
        FUZZ_CHECK(json.contains(key));
        failed.insert(key, json.value(key));
    }
    static clsInstrument model;
    ModelOracle::copy(model, fresh());
    const SettingsJson::Result r = SettingsJson::fromJson(failed, model);
    FUZZ_CHECK(r.stored.isEmpty());
    FUZZ_CHECK(ModelOracle::same(model, fresh()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const QJsonDocument doc = QJsonDocument::fromJson(Fuzz::bytes(data, size));
    if (!doc.isObject())
        return 0;
    const QJsonObject json = doc.object();

    static clsInstrument model;
    ModelOracle::copy(model, fresh());
    const SettingsJson::Result r = SettingsJson::fromJson(json, model);
    QSet<QString> seen;
    for (const QString &key : r.stored)
        seen.insert(key);
    for (const QString &key : r.readOnly)
        FUZZ_CHECK(!seen.contains(key));
    for (const QString &error : r.errors)
        FUZZ_CHECK(!seen.contains(keyOf(json, error)));
    FUZZ_CHECK(r.stored.size() + r.readOnly.size() + r.errors.size() >= json.size());
    checkErrorsChangeNothing(json, r.errors);

    const QJsonObject written = SettingsJson::toJson(model);
    static clsInstrument copy;
    ModelOracle::copy(copy, fresh());
    const SettingsJson::Result back = SettingsJson::fromJson(written, copy);
    FUZZ_CHECK(back.errors.isEmpty());
    // An equal model writes the same JSON; one that differs (in what the JSON does not carry, as
    // change flags) is compared by its JSON.
    FUZZ_CHECK(ModelOracle::equal(copy, model) || SettingsJson::toJson(copy) == written);
    return 0;
}
