/*
 * Builds the text that tq5000ctl read prints from a settings model. CtlSettingsText joins six
 * sections in a fixed order: identity, the captioned single settings, the remaining scalar
 * settings under their property names, the per-channel grid, the LS and LI gas tables, and finally
 * analog values, calibration constants and the station list. Captioned rows all go through line(),
 * so their values start in one column. parametersText prints the keys from parameterKeys, and
 * otherText skips those same keys, the identity keys, arrays and calibration-prefixed keys, so
 * those settings are not printed a second time under their property names.
 */
#include "cli/CtlSettingsText.h"

#include "app/Messages.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int CaptionWidth = 30;

QString line(const QString &caption, const QString &value)
{
    // The trimmed caption is padded to 29 characters plus one space, so the value starts at column
    // 30. For example, "ROM" gets 26 pad spaces and then the separator. A longer caption is not
    // cut, so its value just starts further right.
    return caption.trimmed().leftJustified(CaptionWidth - 1) + u' ' + value + u'\n';
}

QString onOff(qint16 v)
{
    return v ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString dateText(OleDate d)
{
    const QDateTime dt = d.toDateTime();
    // -101.0 marks a date that is not used. Both it and a value that converts to an invalid date
    // time print as "-----" instead of a timestamp.
    return d.value() == -101.0 || !dt.isValid() ? QStringLiteral("-----")
                                                : dt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString identityText(const clsInstrument &m, const QString &model)
{
    // The offset is held in days, and multiplying by 86400 turns it into rounded seconds. For
    // example, an offset of 0.5 day prints as 43200 s.
    const qint64 offset = qRound64(m.SysDateOffset().value() * 86400.0);
    // The ROM number is zero-padded to five digits, so 42 prints as "00042".
    return line(LoadMessage(Msg::TYPE), model) + line(LoadMessage(Msg::SerialNo), m.SerialNo()) +
           line(LoadMessage(Msg::ManufactureNumber), m.DummySerial()) +
           line(QStringLiteral("ROM"), QStringLiteral("%1").arg(m.RomNumber(), 5, 10, QLatin1Char('0'))) +
           line(QStringLiteral("SUM"), m.SUM()) + line(LoadMessage(Msg::StationID), m.StationID()) +
           line(LoadMessage(Msg::UserID), m.UserID()) +
           line(LoadMessage(Msg::InstrumentDateTime),
                QStringLiteral("%1 (instrument minus this computer: %2 s)")
                    .arg(dateText(m.SysDate()))
                    .arg(offset));
}

// The single settings, captioned and shown as in the settings record.
const QStringList &parameterKeys()
{
    // Built once on first use. The list order is the print order of parametersText, and otherText
    // checks the same list to leave these keys out.
    static const QStringList keys = {
        QStringLiteral("AlarmOnOff"),   QStringLiteral("AlarmMode"),     QStringLiteral("CalLimit"),
        QStringLiteral("DispCalLimit"), QStringLiteral("CalCheck"),      QStringLiteral("Intervals"),
        QStringLiteral("LogOverWrite"), QStringLiteral("AlarmO2"),       QStringLiteral("LcdBackLight"),
        QStringLiteral("DemandZero"),   QStringLiteral("autoBackLight"), QStringLiteral("FlowLevel"),
        QStringLiteral("pressOffset"),  QStringLiteral("Confirmation"),  QStringLiteral("SpecNo")};
    return keys;
}

QString parametersText(const clsInstrument &m)
{
    QString out;
    for (const QString &key : parameterKeys())
        out += line(SettingsCatalogue::caption(key), SettingsCatalogue::shownText(key, m));
    return out;
}

// Scalar settings without a caption in the window, under their property names.
QString otherText(const clsInstrument &m)
{
    static const QStringList identity = {QStringLiteral("SerialNo"),  QStringLiteral("DummySerial"),
                                         QStringLiteral("RomNumber"), QStringLiteral("SUM"),
                                         QStringLiteral("StationID"), QStringLiteral("UserID"),
                                         QStringLiteral("SysDate"),   QStringLiteral("SysDateOffset")};
    // Matches keys such as "C1_…", "OG_…", "VG_…" or "V2_…", which otherText leaves out. restText
    // lists the calibration constants by their codes instead.
    static const QRegularExpression calibration(QStringLiteral("^(C[0-9A-Z]|OG|VG|V2)_"));
    const QJsonObject json = SettingsJson::toJson(m);
    QString out;
    for (const QString &key : SettingsJson::keys()) {
        const QJsonValue v = json.value(key);
        // Array values are skipped here, as are keys already printed by identityText or
        // parametersText.
        if (v.isArray() || identity.contains(key) || parameterKeys().contains(key) ||
            calibration.match(key).hasMatch())
            continue;
        // A string prints as it is, JSON null prints as "-----", and any other value prints
        // through QString::number of its double. For example, 3.0 prints as "3".
        out += line(key, v.isString() ? v.toString()
                         : v.isNull() ? QStringLiteral("-----")
                                      : QString::number(v.toDouble()));
    }
    return out;
}

// One row per channel, as the window's warning/alarm grid and the settings record show them.
QString channelsText(const clsInstrument &m)
{
    // In the header, each negative field width left-justifies its heading to the column width the
    // data rows use below. The before and after calibration headings keep only the first word of
    // their messages.
    QString out = QStringLiteral("\n%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                      .arg(QStringLiteral("CH"), -3)
                      .arg(LoadMessage(Msg::Gas), -16)
                      .arg(LoadMessage(Msg::Enable), -6)
                      .arg(LoadMessage(Msg::Warning), -7)
                      .arg(LoadMessage(Msg::Alarm), -7)
                      .arg(LoadMessage(Msg::STEL), -7)
                      .arg(LoadMessage(Msg::TWA), -7)
                      .arg(LoadMessage(Msg::AutoCal), -9)
                      .arg(LoadMessage(Msg::LastCalibrationDate), -21)
                      .arg(LoadMessage(Msg::BeforeLastCalibration).section(u' ', 0, 0), -7)
                      .arg(LoadMessage(Msg::AfterLastCalibration).section(u' ', 0, 0));
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const qint16 p = m.GasPoint(i);
        // Each reading uses the channel's GasPoint and is padded to its column. CalibAfter is the
        // last column and is formatted without padding.
        const auto value = [p](float v, int width) {
            return FormatReading(v, p, false, 1).leftJustified(width);
        };
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11\n")
                   .arg(QStringLiteral("CH%1").arg(i + 1), -3)
                   .arg(GasLabel(m, i, true), -16)
                   .arg(onOff(m.GasEnabled(i)), -6)
                   .arg(value(m.Warning(i), 7), value(m.Alarm(i), 7), value(m.Stel(i), 7), value(m.Twa(i), 7),
                        value(m.AutoCalib(i), 9), dateText(m.CalibDate(i)).leftJustified(21),
                        value(m.CalibBefore(i), 7), FormatReading(m.CalibAfter(i), p, false, 1));
    }
    return out;
}

QString tableEntry(qint16 no, const QString &name, float fullScale, float digit, qint16 point,
                   const QString &unit, qint32 elemVol, float ratio)
{
    // The entry number is right-aligned in two characters, so 7 prints as " 7". The name is padded
    // to ten characters.
    return QStringLiteral("  %1 %2 %3 %4 %5 ElemVolt %6 Ratio %7\n")
        .arg(no, 2)
        .arg(name.leftJustified(10), FormatReading(fullScale, point, false, 1),
             FormatReading(digit, point, false, 1), unit)
        .arg(elemVol)
        .arg(static_cast<double>(ratio));
}

QString tablesText(const clsInstrument &m)
{
    QString out = QStringLiteral("\nGas list (LS): No Name FullScale Digit Unit\n");
    // Every LS entry is printed, including empty ones.
    for (int e = 0; e < clsInstrument::LSEntries; ++e)
        out += tableEntry(m.LS_No(e), m.LS_Name(e), m.LS_FullScale(e), m.LS_Digit(e), m.LS_Point(e),
                          m.LS_Unit(e), m.LS_elem_vol(e), m.LS_Ratio(e));
    out += QStringLiteral("Gas library (LI)\n");
    for (int e = 0; e < clsInstrument::LIEntries; ++e) {
        // LI entries with an empty name are skipped. The rest are numbered by their index e rather
        // than by a stored number.
        if (!m.LI_Name(e).isEmpty())
            out += tableEntry(static_cast<qint16>(e), m.LI_Name(e), m.LI_FullScale(e), m.LI_Digit(e),
                              m.LI_Point(e), m.LI_Unit(e), m.LI_elem_vol(e), m.LI_Ratio(e));
    }
    return out;
}

QString restText(const clsInstrument &m)
{
    QString out = QStringLiteral("\nAnalog values  ");
    for (int i = 0; i < clsInstrument::AnalogValues; ++i)
        out += QString::number(m.AnalogValue(i)) + u' ';
    out += QStringLiteral("\nCalibration constants\n");
    // The calibration codes print in this fixed order, each followed by its fields joined with
    // commas.
    for (const char *code : {"C1", "C2", "C8", "C5", "CW", "CV", "CB", "CC", "CA", "C3", "C4",
                             "CY", "CX", "CE", "CK", "CF", "CM", "CD", "CL", "OG", "VG", "V2"})
        out += QStringLiteral("  %1 %2\n")
                   .arg(QLatin1String(code), m.CalibFields(QLatin1String(code)).join(u','));
    out += LoadMessage(Msg::StationList) + u'\n';
    for (int n = 0; n < clsInstrument::Stations; ++n)
        out += QStringLiteral("  Station %1 %2\n").arg(n + 1, 3).arg(m.StationList(n));
    return out;
}

} // namespace

QString CtlSettingsText(const clsInstrument &instrument, const QString &model)
{
    return identityText(instrument, model) + parametersText(instrument) + otherText(instrument) +
           channelsText(instrument) + tablesText(instrument) + restText(instrument);
}
