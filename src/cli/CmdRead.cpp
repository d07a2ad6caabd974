// read: every setting of the instrument and its latest calibrations, as text or as one JSON object
// whose keys are the settings-model property names.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/GasValues.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QString dateText(OleDate d)
{
    const QDateTime dt = d.toDateTime();
    return d.value() == -101.0 || !dt.isValid() ? QStringLiteral("-")
                                                : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    if (v.isNull())
        return QStringLiteral("-");
    return QString::number(v.toDouble(), 'g', 10);
}

// The scalar settings, one "Key  value" line each, in the JSON's key order.
QString scalarsText(const QJsonObject &json)
{
    static const QRegularExpression calib(QStringLiteral("^(C[0-9A-Z]|OG|VG|V2)_"));
    QString out;
    const QStringList keys = SettingsJson::keys();
    for (const QString &key : keys) {
        const QJsonValue v = json.value(key);
        if (v.isArray() || calib.match(key).hasMatch() || key == u"SysDate" || key == u"SysDateOffset")
            continue;
        out += QStringLiteral("%1 %2\n").arg(key.leftJustified(18), valueText(v));
    }
    return out;
}

QString channelsText(const clsInstrument &m)
{
    QString out = QStringLiteral("\nCh Gas        Full scale Unit  Resol. Warning  Alarm   STEL    TWA     "
                                 "Last calibration    Before  After\n");
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const qint16 p = m.GasPoint(i);
        const auto level = [p](float v) { return FormatReading(v, p, false, 1).leftJustified(7); };
        if (!m.GasEnabled(i)) {
            out += QStringLiteral("%1  (no sensor)\n").arg(i);
            continue;
        }
        out += QStringLiteral("%1  %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                   .arg(i)
                   .arg(m.GasName(i).leftJustified(10),
                        FormatReading(m.GasFullScale(i), p, false, 1).rightJustified(10),
                        m.GasUnit(i).leftJustified(5),
                        FormatReading(m.GasDesit(i), p, false, 1).rightJustified(6), level(m.Warning(i)),
                        level(m.Alarm(i)), level(m.Stel(i)), level(m.Twa(i)))
                   .arg(dateText(m.CalibDate(i)).leftJustified(19),
                        FormatReading(m.CalibBefore(i), p, false, 1).leftJustified(7),
                        FormatReading(m.CalibAfter(i), p, false, 1));
    }
    return out;
}

QString tablesText(const clsInstrument &m)
{
    QString out = QStringLiteral("\nGas list (LS)\n");
    for (int e = 0; e < clsInstrument::LSEntries; ++e)
        out += QStringLiteral("  %1 %2 %3 %4 %5 elem %6 ratio %7\n")
                   .arg(m.LS_No(e))
                   .arg(m.LS_Name(e), QString::number(m.LS_FullScale(e)), QString::number(m.LS_Digit(e)),
                        m.LS_Unit(e))
                   .arg(m.LS_elem_vol(e))
                   .arg(m.LS_Ratio(e));
    out += QStringLiteral("Gas library (LI)\n");
    for (int e = 0; e < clsInstrument::LIEntries; ++e) {
        if (m.LI_Name(e).isEmpty())
            continue;
        out += QStringLiteral("  %1 %2 %3 %4 %5 elem %6 ratio %7\n")
                   .arg(e, 2)
                   .arg(m.LI_Name(e), QString::number(m.LI_FullScale(e)), QString::number(m.LI_Digit(e)),
                        m.LI_Unit(e))
                   .arg(m.LI_elem_vol(e))
                   .arg(m.LI_Ratio(e));
    }
    return out;
}

QString restText(const clsInstrument &m)
{
    QString out = QStringLiteral("\nAnalog values     ");
    for (int i = 0; i < clsInstrument::AnalogValues; ++i)
        out += QString::number(m.AnalogValue(i)) + u' ';
    out += QStringLiteral("\nCalibration constants\n");
    for (const char *code : {"C1", "C2", "C8", "C5", "CW", "CV", "CB", "CC", "CA", "C3", "C4",
                             "CY", "CX", "CE", "CK", "CF", "CM", "CD", "CL", "OG", "VG", "V2"})
        out += QStringLiteral("  %1 %2\n")
                   .arg(QLatin1String(code), m.CalibFields(QLatin1String(code)).join(u','));
    out += QStringLiteral("Stations\n");
    for (int n = 0; n < clsInstrument::Stations; ++n)
        out += QStringLiteral("  %1 %2\n").arg(n, 3, 10, QLatin1Char('0')).arg(m.StationList(n));
    return out;
}

QString settingsText(const clsInstrument &m, const QJsonObject &json)
{
    const double offsetSeconds = m.SysDateOffset().value() * 86400.0;
    return QStringLiteral("Model              %1\n").arg(InstrumentModel) +
           QStringLiteral("SysDate            %1 (%2 s from this computer's clock)\n")
               .arg(dateText(m.SysDate()))
               .arg(qRound64(offsetSeconds)) +
           scalarsText(json) + channelsText(m) + tablesText(m) + restText(m);
}

} // namespace

int CmdRead(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("read takes no arguments"));
        return ExitUsage;
    }
    uclKdif &link = s.link();
    clsInstrument &model = s.model();
    QObject::connect(&link, &uclKdif::InstMessage, [](const QString &m) { CtlSession::progress(m); });

    CtlSession::progress(QStringLiteral("Reading the instrument ..."));
    if (!link.GetInstrument(&model)) {
        CtlSession::fail(QStringLiteral("the read failed at \"%1\"").arg(link.ReadFailCommand()));
        if (model.FailLine() == u"HC,R")
            CtlSession::fail(
                QStringLiteral("FailLine HC,R: the instrument's clock holds no valid date; set the clock "
                               "and read again"));
        else if (!model.FailLine().isEmpty())
            CtlSession::fail(QStringLiteral("FailLine %1").arg(model.FailLine()));
        return ExitFailed;
    }
    if (!link.GetLatestHistory(&model)) {
        CtlSession::fail(QStringLiteral("the read failed at \"SO,R,\" (latest calibrations)"));
        return ExitFailed;
    }

    const QJsonObject json = SettingsJson::toJson(model);
    QString text = s.options().json ? QString() : settingsText(model, json);
    text.chop(1); // CtlPrint ends the text with its own line break
    CtlPrint(s, text, json);
    return ExitDone;
}
