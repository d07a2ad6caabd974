/*
 * Builds the rows of the settings record and appends them to its CSV file. header() and row() must
 * yield the same columns in the same order. Both walk the same key lists, a six-field block per
 * channel, the stations, seven fields per gas-library entry and twenty-two calibration fields. A
 * column added to one therefore needs its match in the other. append formats a row with csvLine
 * and hands it to OutputFile, creating the file with the header first when it does not exist.
 */
#include "model/SettingsRecord.h"

#include "app/Messages.h"
#include "app/NumberText.h"
#include "app/OleDate.h"
#include "app/OutputFile.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Placeholder for a value that is not available, also written into each field of a disabled
// channel.
const QString NoValue = QStringLiteral("-----");

QString timeText(const QDateTime &when)
{
    // Fixed width, with every part zero-padded and a 24-hour clock.
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString kindText(SettingsRecord::Kind kind)
{
    switch (kind) {
    case SettingsRecord::Kind::Read: return QStringLiteral("Read");
    case SettingsRecord::Kind::Write: return QStringLiteral("Write");
    case SettingsRecord::Kind::WriteID: return QStringLiteral("WriteID");
    }
    // Reached only for a value outside the enum; the Action column is then empty.
    return {};
}

// The instrument's clock as the window shows it: the PC's clock plus the offset read from the
// instrument; the PC's clock when the offset is no usable date value.
QDateTime instrumentTime(const QDateTime &now, OleDate offset)
{
    // An offset that gives no valid date-time is treated as no offset.
    if (!offset.toDateTime().isValid())
        return now;
    // Adds the offset in days to the PC time taken as a date value: an offset of 0.5 shows the
    // clock twelve hours ahead. A result outside the date range falls back to the PC time.
    const QDateTime clock = OleDate::fromDateTime(now).addDays(offset.value()).toDateTime();
    return clock.isValid() ? clock : now;
}

// A calibration date that was never read (-101 or no date at all) shows as missing.
QString calibDateText(OleDate date)
{
    const QDateTime when = date.toDateTime();
    // -101 is tested explicitly because it can still convert to a valid date-time.
    if (date.value() == -101.0 || !when.isValid())
        return NoValue;
    return timeText(when);
}

// Columns of single settings, caption and value as the settings catalogue shows them.
const QStringList &identityColumns()
{
    // Captions in header() and texts in row() both come from these lists, which keeps the two rows
    // aligned.
    static const QStringList keys = {QStringLiteral("StationID"), QStringLiteral("UserID")};
    return keys;
}

const QStringList &configurationColumns()
{
    static const QStringList keys = {
        QStringLiteral("AlarmMode"),     QStringLiteral("CalLimit"),     QStringLiteral("DispCalLimit"),
        QStringLiteral("CalCheck"),      QStringLiteral("Intervals"),    QStringLiteral("LogOverWrite"),
        QStringLiteral("AlarmO2"),       QStringLiteral("LcdBackLight"), QStringLiteral("DemandZero"),
        QStringLiteral("autoBackLight"), QStringLiteral("FlowLevel"),    QStringLiteral("pressOffset"),
        QStringLiteral("AlarmOnOff")};
    return keys;
}

const QStringList &afterStationsColumns()
{
    static const QStringList keys = {QStringLiteral("Confirmation"), QStringLiteral("SpecNo")};
    return keys;
}

void addCaptions(QStringList &r, const QStringList &keys)
{
    for (const QString &key : keys)
        r << SettingsCatalogue::caption(key);
}

void addValues(QStringList &r, const clsInstrument &m, const QStringList &keys)
{
    for (const QString &key : keys)
        r << SettingsCatalogue::shownText(key, m);
}

void addChannels(QStringList &r, const clsInstrument &m)
{
    for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
        // A disabled channel still fills its six columns with placeholders, so later columns stay
        // under their captions.
        if (!m.GasEnabled(ch)) {
            for (int i = 0; i < 6; ++i)
                r << NoValue;
            continue;
        }
        // Warning, alarm and both calibration values are shown with the channel's own number of
        // decimals.
        const int points = m.GasPoint(ch);
        r << m.GasName(ch) << ShortValue(m.Warning(ch), points) << ShortValue(m.Alarm(ch), points)
          << calibDateText(m.CalibDate(ch)) << ShortValue(m.CalibBefore(ch), points)
          << ShortValue(m.CalibAfter(ch), points);
    }
}

void addGasLibrary(QStringList &r, const clsInstrument &m)
{
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        const int points = m.LS_Point(e);
        // Full scale and digit use the entry's decimal count, and the ratio prints with seven
        // significant digits, so 0.1f comes out as 0.1.
        r << QString::number(m.LS_No(e)) << m.LS_Name(e) << FormatDecimals(m.LS_FullScale(e), points)
          << FormatDecimals(m.LS_Digit(e), points) << m.LS_Unit(e) << QString::number(m.LS_elem_vol(e))
          << QString::number(double(m.LS_Ratio(e)), 'g', 7);
    }
}

// The calibration constants, one field per group, the group's texts joined by "/".
void addCalibration(QStringList &r, const clsInstrument &m)
{
    // Only the first six V2 fields are written, at most six after mid.
    const QStringList v2 = m.CalibFields(QStringLiteral("V2")).mid(0, 6);
    r << m.CalibFields(QStringLiteral("OG")).join(u'/') << m.CalibFields(QStringLiteral("VG")).join(u'/')
      << v2.join(u'/');
    // These nineteen groups plus the three fields above make the twenty-two calibration captions
    // of header(), and the order here must match them.
    static const char *const groups[] = {"C2", "C1", "CB", "CE", "CK", "CC", "CF", "CM", "CA", "CD",
                                         "CL", "C3", "C4", "C5", "C8", "CW", "CY", "CV", "CX"};
    for (const char *g : groups)
        r << m.CalibFields(QString::fromLatin1(g)).join(u'/');
}

// One line of the file. A field holding a field separator (or ";", which some spreadsheets take for
// one), a quote or a line break is quoted, its quotes doubled, so it reads back as one field.
QByteArray csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields) {
        // The text a"b is written as "a""b", while a plain field such as 12.5 stays unquoted.
        const bool quote = f.contains(u',') || f.contains(u';') || f.contains(u'"') || f.contains(u'\r') ||
                           f.contains(u'\n');
        out << (quote ? u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"' : f);
    }
    // Fields are joined with commas, ended with CR LF, and the whole line is converted to Latin-1.
    return (out.join(u',') + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

QString SettingsRecord::fileName(const QString &dir, const QString &suffix)
{
    // The suffix sits between the fixed base name and the extension; QDir::filePath joins the
    // result to the folder.
    return QDir(dir).filePath(QStringLiteral("TQ5500_5600_5700_Setting") + suffix + QStringLiteral(".csv"));
}

QStringList SettingsRecord::header()
{
    QStringList h;
    // These six captions match the first six values of row(): kind, PC time, instrument time,
    // model, serial and dummy serial.
    for (Msg n : {Msg::Action, Msg::PCDateTime, Msg::InstrumentDateTime, Msg::TYPE, Msg::SerialNo,
                  Msg::ManufactureNumber})
        h << LoadMessage(n);
    h << QStringLiteral("ROM") << QStringLiteral("SUM");
    addCaptions(h, identityColumns());
    addCaptions(h, configurationColumns());
    // Six captions per channel, matching the six fields addChannels writes.
    for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
        for (Msg n : {Msg::Gas, Msg::Warning, Msg::Alarm, Msg::LastCalibrationDate,
                      Msg::BeforeLastCalibration, Msg::AfterLastCalibration})
            h << LoadMessage(n);
    }
    // Stations are numbered from 1 here but read from index 0 in row().
    for (int i = 1; i <= clsInstrument::Stations; ++i)
        h << QStringLiteral("Station%1").arg(i);
    addCaptions(h, afterStationsColumns());
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        h << QStringLiteral("No") << QStringLiteral("Name") << QStringLiteral("FullScale")
          << QStringLiteral("Digit") << QStringLiteral("Unit") << QStringLiteral("ElemVolt")
          << QStringLiteral("Ratio");
    }
    for (Msg n : {Msg::IRTemperature,
                  Msg::IRSquare,
                  Msg::IRSquareTemperatureConcentration,
                  Msg::ColdThermalCompensationCoefficient,
                  Msg::HotThermalCompensationCoefficient,
                  Msg::MidZero,
                  Msg::MidLELSpan,
                  Msg::MidVolSpan,
                  Msg::HotZero,
                  Msg::HotLELSpan,
                  Msg::HotVolSpan,
                  Msg::ColdZero,
                  Msg::ColdLELSpan,
                  Msg::ColdVolSpan,
                  Msg::CircuitHotZero,
                  Msg::CircuitColdZero,
                  Msg::ThermalCompensationCoefficient,
                  Msg::CO2ThermalCompensationCoefficient,
                  Msg::CO2HotZero,
                  Msg::CO2HotSpan,
                  Msg::CO2ColdZero,
                  Msg::CO2ColdSpan})
        h << LoadMessage(n);
    return h;
}

QStringList SettingsRecord::row(const clsInstrument &m, Kind kind, const QString &instrumentModel,
                                const QDateTime &now)
{
    QStringList r;
    // RomNumber is padded to five digits, so 42 becomes 00042.
    r << kindText(kind) << timeText(now) << timeText(instrumentTime(now, m.SysDateOffset()))
      << instrumentModel << m.SerialNo() << m.DummySerial()
      << QStringLiteral("%1").arg(m.RomNumber(), 5, 10, QLatin1Char('0')) << m.SUM();
    addValues(r, m, identityColumns());
    addValues(r, m, configurationColumns());
    addChannels(r, m);
    for (int i = 0; i < clsInstrument::Stations; ++i)
        r << m.StationList(i);
    addValues(r, m, afterStationsColumns());
    addGasLibrary(r, m);
    addCalibration(r, m);
    return r;
}

bool SettingsRecord::append(const QString &dir, const QString &suffix, const clsInstrument &model, Kind kind,
                            const QString &instrumentModel, const QDateTime &now, QString *error)
{
    const QString path = fileName(dir, suffix);
    const QByteArray line = csvLine(row(model, kind, instrumentModel, now));
    // A new file is written whole (header and first row) or not at all.
    if (!QFileInfo::exists(path))
        return OutputFile::replace(path, csvLine(header()) + line, error);
    // An existing file receives the row alone; the header is written only when the file is
    // created.
    return OutputFile::append(path, line, error);
}
