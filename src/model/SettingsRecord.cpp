#include "model/SettingsRecord.h"

#include "app/Messages.h"
#include "app/NumberText.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {

const QString Missing = QStringLiteral("-----");

QString dateText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString onOff(qint32 value)
{
    return value != 0 ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString level(float value, qint16 points)
{
    return FieldCodec::writeNum5(value, points);
}

// The instrument's clock as the window shows it: the PC's clock plus the offset read.
QString instrumentTime(const clsInstrument &m, const QDateTime &now)
{
    const double days = m.SysDateOffset().value();
    if (!std::isfinite(days) || std::fabs(days) > 36500.0)
        return dateText(now);
    return dateText(now.addMSecs(qint64(std::llround(days * 86400000.0))));
}

QString calibDate(const clsInstrument &m, int ch)
{
    const OleDate d = m.CalibDate(ch);
    const QDateTime dt = d.toDateTime();
    return d.value() == FieldCodec::NoValue || !dt.isValid() ? Missing : dateText(dt);
}

QString calibJoined(const clsInstrument &m, const char *code, int count = -1)
{
    QStringList f = m.CalibFields(QLatin1String(code));
    if (count >= 0)
        f = f.mid(0, count);
    return f.join(u'/');
}

QString kindText(SettingsRecord::Kind kind)
{
    switch (kind) {
    case SettingsRecord::Kind::Read: return QStringLiteral("Read");
    case SettingsRecord::Kind::Write: return QStringLiteral("Write");
    case SettingsRecord::Kind::WriteID: return QStringLiteral("WriteID");
    }
    return {};
}

bool appendBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    if (error)
        *error = file.errorString();
    file.resize(before); // a row written in part is cut off again
    return false;
}

} // namespace

QString SettingsRecord::fileName(const QString &dir, const QString &suffix)
{
    return QDir(dir).filePath(QStringLiteral("TQ5500_5600_5700_Setting") + suffix + QStringLiteral(".csv"));
}

QStringList SettingsRecord::header()
{
    QStringList h{LoadMessage(9004), LoadMessage(5212), LoadMessage(5213),     LoadMessage(20016),
                  LoadMessage(5608), LoadMessage(8003), QStringLiteral("ROM"), QStringLiteral("SUM"),
                  LoadMessage(5609), LoadMessage(5610), LoadMessage(8004),     LoadMessage(5655),
                  LoadMessage(8010), LoadMessage(8011), LoadMessage(5223),     LoadMessage(8009),
                  LoadMessage(8022), LoadMessage(8023), LoadMessage(8020),     LoadMessage(8027),
                  LoadMessage(8026), LoadMessage(8043), LoadMessage(8037)};
    for (int ch = 0; ch < clsInstrument::Channels; ++ch)
        for (int n : {5648, 5650, 5651, 9001, 9002, 9003})
            h << LoadMessage(n);
    for (int s = 1; s <= clsInstrument::Stations; ++s)
        h << QStringLiteral("Station%1").arg(s);
    h << LoadMessage(8044) << LoadMessage(8042);
    for (int e = 0; e < clsInstrument::LSEntries; ++e)
        h << QStringLiteral("No") << QStringLiteral("Name") << QStringLiteral("FullScale")
          << QStringLiteral("Digit") << QStringLiteral("Unit") << QStringLiteral("ElemVolt")
          << QStringLiteral("Ratio");
    for (int n : {9303, 9304, 9305, 9340, 9341, 9331, 9332, 9333, 9313, 9314, 9315,
                  9316, 9317, 9318, 9319, 9320, 9321, 9342, 9343, 9344, 9345, 9346})
        h << LoadMessage(n);
    return h;
}

QStringList SettingsRecord::row(const clsInstrument &m, Kind kind, const QString &instrumentModel,
                                const QDateTime &now)
{
    static const int calCheckTexts[] = {8012, 8013, 8014};
    static const char *const o2Types[] = {"H-L", "L-LL", "H-HH"};
    QStringList r{kindText(kind),
                  dateText(now),
                  instrumentTime(m, now),
                  instrumentModel,
                  m.SerialNo(),
                  m.DummySerial(),
                  QStringLiteral("%1").arg(m.RomNumber(), 5, 10, QLatin1Char('0')),
                  m.SUM(),
                  m.StationID(),
                  m.UserID(),
                  LoadMessage(m.AlarmMode() != 0 ? 8006 : 8005),
                  QString::number(m.CalLimit()),
                  onOff(m.DispCalLimit()),
                  LoadMessage(calCheckTexts[qBound(0, int(m.CalCheck()), 2)]),
                  QString::number(m.Intervals()),
                  onOff(m.LogOverWrite()),
                  QString::fromLatin1(o2Types[qBound(0, int(m.AlarmO2()), 2)]),
                  QString::number(m.LcdBackLight()),
                  onOff(m.DemandZero()),
                  onOff(m.autoBackLight()),
                  QString::number(m.FlowLevel()),
                  QString::number(m.pressOffset()),
                  onOff(m.AlarmOnOff())};
    for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
        if (!m.GasEnabled(ch)) {
            for (int i = 0; i < 6; ++i)
                r << Missing;
            continue;
        }
        const qint16 p = m.GasPoint(ch);
        r << m.GasName(ch) << level(m.Warning(ch), p) << level(m.Alarm(ch), p) << calibDate(m, ch)
          << level(m.CalibBefore(ch), p) << level(m.CalibAfter(ch), p);
    }
    for (int s = 0; s < clsInstrument::Stations; ++s)
        r << m.StationList(s);
    r << onOff(m.Confirmation()) << m.SpecNo();
    for (int e = 0; e < clsInstrument::LSEntries; ++e)
        r << QString::number(m.LS_No(e)) << m.LS_Name(e) << FormatDecimals(m.LS_FullScale(e), m.LS_Point(e))
          << FormatDecimals(m.LS_Digit(e), m.LS_Point(e)) << m.LS_Unit(e) << QString::number(m.LS_elem_vol(e))
          << QString::number(double(m.LS_Ratio(e)));
    r << calibJoined(m, "OG") << calibJoined(m, "VG") << calibJoined(m, "V2", 6) << calibJoined(m, "C2")
      << calibJoined(m, "C1") << calibJoined(m, "CB") << calibJoined(m, "CE") << calibJoined(m, "CK")
      << calibJoined(m, "CC") << calibJoined(m, "CF") << calibJoined(m, "CM") << calibJoined(m, "CA")
      << calibJoined(m, "CD") << calibJoined(m, "CL") << calibJoined(m, "C3") << calibJoined(m, "C4")
      << calibJoined(m, "C5") << calibJoined(m, "C8") << calibJoined(m, "CW") << calibJoined(m, "CY")
      << calibJoined(m, "CV") << calibJoined(m, "CX");
    return r;
}

bool SettingsRecord::append(const QString &dir, const QString &suffix, const clsInstrument &model, Kind kind,
                            const QString &instrumentModel, const QDateTime &now, QString *error)
{
    const QString path = fileName(dir, suffix);
    const QByteArray line =
        (row(model, kind, instrumentModel, now).join(u',') + QStringLiteral("\r\n")).toLatin1();
    if (QFile::exists(path))
        return appendBytes(path, line, error);
    // A new file appears whole, header and first row, or not at all.
    QSaveFile file(path);
    const QByteArray bytes = (header().join(u',') + QStringLiteral("\r\n")).toLatin1() + line;
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
