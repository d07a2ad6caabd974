#include "config/ConfigFile.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Conversions.h"
#include "app/InputFile.h"
#include "app/NumberText.h"
#include "app/OutputFile.h"
#include "app/TqError.h"
#include "app/clsToken.h"
#include "config/DefaultSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QStringList>

#include <charconv>
#include <limits>

namespace {

const QString kFileName = QStringLiteral("TQ5000Config.ini");

// ---- Value forms of the writer -------------------------------------------------------------------

// The shortest text that reads back as the same single, with "." as the decimal point whatever the
// system's locale: a comma would make the reader see a non-numeric field and take its fallback.
QString singleText(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString intText(qint64 value)
{
    return QString::number(value);
}

// "True"/"False", the form of most truth values in the file.
QString truthText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// "TRUE"/"FALSE", the form of the enabled field of "Gas Inst" and "ChgGas".
QString upperTruthText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A text in single quotes. The file has no escape for a quote inside a quoted field, and a line
// break would split the entry: they are written as "`" and a blank, so the other fields of the line
// still read back in their places.
QString quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1Char('`'));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString entry(const QString &key, const QStringList &fields)
{
    return key + QLatin1Char('\t') + fields.join(QLatin1Char('\t'));
}

QString nonZeroOr(qint16 value, qint16 whenZero)
{
    return intText(value != 0 ? value : whenZero);
}

QStringList gasInstLines()
{
    QStringList lines;
    const clsInstrument &d = DefaultSettings;
    for (int i = 0; i < AppConfig::GasChannels; ++i) {
        lines << entry(QStringLiteral("Gas Inst"),
                       {intText(i + 1), quoted(d.GasName(i)), upperTruthText(d.GasEnabled(i)),
                        truthText(Config.GasLocked[i]), intText(d.GasPoint(i)), quoted(d.GasUnit(i)),
                        singleText(d.Warning(i)), singleText(d.Alarm(i)), singleText(d.Stel(i)),
                        singleText(d.Twa(i)), singleText(d.GasDesit(i)), singleText(d.GasFullScale(i)),
                        singleText(d.AutoCalib(i)), singleText(Config.FactAutoCal[i]),
                        intText(Config.GraphColor[i])});
    }
    return lines;
}

// Every kind and entry of the table, so that no entry the reader accepts is lost when the file is
// written again.
QStringList chgGasLines()
{
    QStringList lines;
    for (int kind = 0; kind < CombustibleKinds; ++kind) {
        lines << QStringLiteral("; GasNo %1").arg(kind + 1);
        for (int e = 0; e < CombustibleEntries; ++e) {
            const CombustibleGas &g = Config.CombustibleGases[kind][e];
            lines << entry(QStringLiteral("ChgGas"),
                           {intText(kind + 1), intText(e + 1), quoted(g.name), upperTruthText(g.enabled),
                            truthText(g.locked), intText(g.points), quoted(g.unit), singleText(g.warning),
                            singleText(g.alarm), singleText(g.stel), singleText(g.twa), singleText(g.digit),
                            singleText(g.fullScale), singleText(g.autoCalib)});
        }
    }
    return lines;
}

QStringList channelValueLines()
{
    QStringList lines;
    for (int ch = 0; ch < AppConfig::ChannelPairs; ++ch) {
        const auto &pair = Config.ChannelValues[ch];
        lines << entry(QStringLiteral("ch%1").arg(ch), {singleText(pair[0]), singleText(pair[1])});
    }
    return lines;
}

QStringList fileLines(const QDateTime &now)
{
    const AppConfig &c = Config;
    const clsInstrument &d = DefaultSettings;
    const QFont &font = AppFont();
    const qint64 executeCount = qMin<qint64>(qint64(c.ExecuteCount) + 1, std::numeric_limits<qint32>::max());
    const QString empty;
    const QString semi = QStringLiteral(";");

    QStringList l;
    l << semi << QStringLiteral(";            TQ-5000 Data logger program")
      << QStringLiteral(";      Last update = ") + QLocale::system().toString(now, QLocale::ShortFormat)
      << QStringLiteral(";         Delimiter is tab,comma(,) character")
      << QStringLiteral(";           This file is changed set menu") << semi
      << QStringLiteral(
             ";      Written by the program when it closes: edit it only while the program is not running.")
      << semi << empty;
    l << entry(QStringLiteral("Execute Count"), {intText(executeCount)})
      << entry(QStringLiteral("Serial Log File"),
               {c.SerialLogFile ? QStringLiteral("ON") : QStringLiteral("OFF")})
      << entry(QStringLiteral("Factory Record Suffix"), {quoted(c.FactoryRecordSuffix)})
      << entry(QStringLiteral("IrCOMM Num"), {intText(IrCommNum)})
      << entry(QStringLiteral("COMM Settings"), {CommSettings})
      << entry(QStringLiteral("Timeout"), {nonZeroOr(c.Timeout, 3)})
      << entry(QStringLiteral("Delay"), {nonZeroOr(c.Delay, 300)})
      << entry(QStringLiteral("Retry"), {nonZeroOr(c.Retry, 3)})
      << entry(QStringLiteral("Link Port"), {quoted(c.LinkPort)});
    l << empty << semi << QStringLiteral("; Formats = Autoload enable, Auto remove data enable") << semi
      << entry(QStringLiteral("Auto Load Mode"),
               {truthText(c.AutoLoadEnabled), truthText(c.AutoRemoveEnabled)});
    l << empty << semi << QStringLiteral("; Formats = Name , Size , Bold , Italic , Underline (Font setting)")
      << semi
      << entry(QStringLiteral("Font"),
               {quoted(font.family()), FormatMask(font.pointSizeF(), QStringLiteral("#0.####")),
                truthText(font.bold()), truthText(font.italic()), truthText(font.underline())});
    l << empty << semi
      << QStringLiteral("; Formats = Scale , Back , Cursor (RGB) (Color datas), Gas1, Gas2, Gas3, Gas4")
      << semi
      << entry(QStringLiteral("Graph Color"),
               {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")});
    l << empty << semi
      << QStringLiteral("; Formats = Gas1...Gas4 (Calibration Range ... Serial Value Format)") << semi
      << entry(QStringLiteral("Calib. Range"), {singleText(c.CalibRange[0]), singleText(c.CalibRange[1]),
                                                singleText(c.CalibRange[2]), singleText(c.CalibRange[3])});
    l << empty << semi << QStringLiteral("; Gas Instrument Information.") << semi
      << QStringLiteral("; CalibLimit, BackLightTime, AlarmPattern, IntervalCycle, Cal Disp,  Cal Proc")
      << entry(QStringLiteral("DefaultValue1"),
               {intText(d.CalLimit()), intText(d.LcdBackLight()), intText(d.AlarmMode()),
                intText(d.Intervals()), intText(d.DispCalLimit()), intText(d.CalCheck())})
      << QStringLiteral("; Overwrite, FlowDA, Oxy alarm type, Auto Zero, Demand Zero, Enabled UserPassword")
      << entry(QStringLiteral("DefaultValue2"),
               {intText(d.LogOverWrite()), intText(d.FlowValue()), intText(d.AlarmO2()),
                intText(d.AutoZero()), intText(d.DemandZero()), intText(d.UseUserPassword())});
    l << semi << QStringLiteral("; Gas Instrument Information.")
      << QStringLiteral(
             "; Format = No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , TWA , "
             "Digit , FullSacle , AutoCal ,  Fact AutoCal. , GraphColor")
      << semi << gasInstLines();
    l << empty << entry(QStringLiteral("Conv Param"), {singleText(c.ConvParam), truthText(c.ConvSwitch)});
    l << empty << semi << QStringLiteral(";Changed Gas Lists")
      << QStringLiteral(
             "; Format = GasNo , No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , "
             "TWA , Digit , FullSacle , AutoCal")
      << semi << chgGasLines();
    l << semi << QStringLiteral("; Calibration Timer 1 : Cal.Unit On After Zero Calib, Bitween wait time.")
      << entry(QStringLiteral("CalUnitOnWait"), {intText(c.CalUnitOnWait)})
      << QStringLiteral("; Calibration Timer 2 : Span Gas valve On To Span Calib, Bitween wait time.")
      << entry(QStringLiteral("CalSpanOnWait"), {intText(c.CalSpanOnWait)})
      << QStringLiteral("; Calibration Timer 3 : Span valve Off After Cal.Unit Off, Bitween wait time.")
      << entry(QStringLiteral("CalSpanOffWait"), {intText(c.CalSpanOffWait)});
    l << empty << QStringLiteral("; ") << QStringLiteral("; Format = SerialNo,StationID,UserID")
      << entry(QStringLiteral("Data Select"), {truthText(false), truthText(false), truthText(false)});
    l << empty << semi
      << QStringLiteral(
             "; Formats = Form status , Form Width , Form Height , Form Left , Form Top (Twips value)"
             " , Service panels")
      << semi
      << entry(QStringLiteral("Size Values"),
               {intText(c.WindowState), singleText(c.WindowWidth), singleText(c.WindowHeight),
                singleText(c.WindowLeft), singleText(c.WindowTop), truthText(c.ServicePanels)});
    l << empty << semi << QStringLiteral("; Formats = Printing Data Line Width, Printing Scale Line Width")
      << semi << entry(QStringLiteral("Prt Width"), {singleText(c.PrtWidth[0]), singleText(c.PrtWidth[1])});
    l << empty << semi << QStringLiteral("; Format = True or False") << semi
      << entry(QStringLiteral("Completely View"), {truthText(c.CompletelyView)});
    l << empty << semi << QStringLiteral("; ; Format = Before Event , After Event") << semi
      << entry(QStringLiteral("Trend Search"), {intText(c.TrendSearch[0]), intText(c.TrendSearch[1])});
    l << empty << semi << QStringLiteral("; Format = Days before a due date from which the date is marked")
      << semi << entry(QStringLiteral("LimitDays"), {intText(c.LimitDays)});
    l << empty << semi << channelValueLines();
    l << semi << entry(QStringLiteral("TQ-5567"), {Scramble(Scramble(AppPassword))});
    return l;
}

// ---- Reader --------------------------------------------------------------------------------------

// One configuration line, tokenized. Field 0 is the key; a field past the end reads as "".
class Entry
{
public:
    explicit Entry(const clsToken &tokens) : m_tokens(tokens) { }

    QString text(int i) const { return i < m_tokens.TokenCount() ? m_tokens.Tokens(i) : QString(); }
    bool isNumber(int i) const { return IsNumeric(text(i)); }
    // True exactly when the field is "TRUE" in any letter case.
    bool flag(int i) const { return text(i).toUpper() == QLatin1String("TRUE"); }
    // Numbers with a fallback for a non-numeric field. A number beyond the type's range throws.
    qint16 int16(int i, qint16 fallback) const { return isNumber(i) ? ToInt16(ToNumber(text(i))) : fallback; }
    qint32 int32(int i, qint32 fallback) const { return isNumber(i) ? ToInt32(ToNumber(text(i))) : fallback; }
    float single(int i, float fallback) const { return isNumber(i) ? ToSingle(ToNumber(text(i))) : fallback; }
    // A single without a fallback: a non-numeric field throws.
    float strictSingle(int i) const { return ToSingle(ToNumber(text(i))); }

private:
    const clsToken &m_tokens;
};

// -1 in a STEL or TWA field means "not used", which the program stores as -101.
float notUsedAsNoValue(float value)
{
    return value == -1.0f ? -101.0f : value;
}

// Index of a 1-based number field inside 0..count-1; outside the table is an error that stops the
// reading.
int tableIndex(const Entry &e, int field, int count, const char *what)
{
    const int index = e.int16(field, 0) - 1;
    if (index < 0 || index >= count)
        throw TqError(
            TqError::SubscriptOutOfRange,
            QStringLiteral("%1 number %2 outside 1..%3").arg(QLatin1String(what), e.text(field)).arg(count));
    return index;
}

void readFont(const Entry &e)
{
    QFont &font = AppFont();
    font.setFamily(e.text(1));
    const float size = e.single(2, 9.0f);
    font.setPointSizeF(size > 0 ? size : 9.0); // a size of 0 or below is no font size
    font.setBold(e.flag(3));
    font.setItalic(e.flag(4));
    font.setUnderline(e.flag(5));
}

void readGasInst(const Entry &e)
{
    if (!e.isNumber(1))
        return;
    const int i = tableIndex(e, 1, AppConfig::GasChannels, "Gas Inst");
    clsInstrument &d = DefaultSettings;
    d.setGasName(i, e.text(2));
    d.setGasEnabled(i, e.flag(3));
    Config.GasLocked[i] = e.flag(4);
    d.setGasPoint(i, e.int16(5, 0));
    d.setGasUnit(i, e.text(6));
    d.setWarning(i, e.single(7, 0));
    d.setAlarm(i, e.single(8, 0));
    d.setStel(i, e.single(9, 0));
    d.setStel(i, notUsedAsNoValue(d.Stel(i)));
    d.setTwa(i, e.single(10, 0));
    d.setTwa(i, notUsedAsNoValue(d.Twa(i)));
    d.setGasDesit(i, e.single(11, 0));
    d.setGasFullScale(i, e.single(12, 0));
    d.setAutoCalib(i, e.single(13, 0));
    Config.FactAutoCal[i] = e.single(14, 0);
    Config.GraphColor[i] = e.int32(15, 0);
}

void readChgGas(const Entry &e)
{
    if (!e.isNumber(1) || !e.isNumber(2))
        return;
    const int kind = tableIndex(e, 1, CombustibleKinds, "ChgGas gas");
    const int number = tableIndex(e, 2, CombustibleEntries, "ChgGas entry");
    CombustibleGas &g = Config.CombustibleGases[kind][number];
    g.name = e.text(3);
    g.enabled = e.flag(4);
    g.locked = e.flag(5);
    g.points = e.int16(6, 0);
    g.unit = e.text(7);
    g.warning = e.single(8, 0);
    g.alarm = e.single(9, 0);
    g.stel = notUsedAsNoValue(e.single(10, 0));
    g.twa = notUsedAsNoValue(e.single(11, 0));
    g.digit = e.single(12, 0);
    g.fullScale = e.single(13, 0);
    g.autoCalib = e.single(14, 0);
}

// "CH0".."CH9" gives 0..9, anything else -1.
int channelPairIndex(const QString &key)
{
    if (key.size() != 3 || !key.startsWith(QLatin1String("CH")))
        return -1;
    const QChar digit = key.at(2);
    return (digit >= QLatin1Char('0') && digit <= QLatin1Char('9')) ? digit.unicode() - u'0' : -1;
}

void readEntry(const QString &key, const Entry &e)
{
    AppConfig &c = Config;
    clsInstrument &d = DefaultSettings;
    if (key == QLatin1String("EXECUTE COUNT")) {
        c.ExecuteCount = e.int32(1, 0);
    } else if (key == QLatin1String("SERIAL LOG FILE")) {
        c.SerialLogFile = e.text(1).toUpper() == QLatin1String("ON");
    } else if (key == QLatin1String("FACTORY RECORD SUFFIX")) {
        c.FactoryRecordSuffix = e.text(1);
    } else if (key == QLatin1String("TIMEOUT")) {
        c.Timeout = e.int16(1, 3);
    } else if (key == QLatin1String("DELAY")) {
        c.Delay = e.int16(1, 100);
    } else if (key == QLatin1String("RETRY")) {
        c.Retry = e.int16(1, 3);
    } else if (key == QLatin1String("LINK PORT")) {
        c.LinkPort = e.text(1).trimmed();
    } else if (key == QLatin1String("AUTO LOAD MODE")) {
        c.AutoLoadEnabled = e.flag(1);
        c.AutoRemoveEnabled = e.flag(2);
    } else if (key == QLatin1String("FONT")) {
        readFont(e);
    } else if (key == QLatin1String("CALIB. RANGE")) {
        for (int i = 0; i < AppConfig::CalibRanges; ++i)
            c.CalibRange[i] = static_cast<float>(e.int32(1 + i, 0));
    } else if (key == QLatin1String("DEFAULTVALUE1")) {
        d.setCalLimit(e.int16(1, 90));
        d.setLcdBackLight(e.int16(2, 30));
        d.setAlarmMode(e.int16(3, 1));
        d.setIntervals(e.int16(4, 5));
        d.setDispCalLimit(e.int16(5, 0));
        d.setCalCheck(e.int16(6, 0));
    } else if (key == QLatin1String("DEFAULTVALUE2")) {
        d.setLogOverWrite(e.int16(1, 1));
        d.setFlowValue(e.int16(2, 128));
        d.setAlarmO2(e.int16(3, 1));
        d.setAutoZero(e.int16(4, 0));
        d.setDemandZero(e.int16(5, 1));
        d.setUseUserPassword(e.int16(6, 0));
    } else if (key == QLatin1String("GAS INST")) {
        readGasInst(e);
    } else if (key == QLatin1String("CONV PARAM")) {
        // The switch always starts off, with the unit texts of the unconverted display.
        c.ConvParam = e.single(1, 0.2f);
        c.ConvSwitch = false;
        c.ConvUnit = {QStringLiteral("%LEL"), QStringLiteral("VOL%")};
    } else if (key == QLatin1String("CHGGAS")) {
        readChgGas(e);
    } else if (key == QLatin1String("CALUNITONWAIT")) {
        c.CalUnitOnWait = e.int16(1, 120);
    } else if (key == QLatin1String("CALSPANONWAIT")) {
        c.CalSpanOnWait = e.int16(1, 120);
    } else if (key == QLatin1String("CALSPANOFFWAIT")) {
        c.CalSpanOffWait = e.int16(1, 30);
    } else if (key == QLatin1String("SIZE VALUES")) {
        c.WindowState = e.int16(1, 0);
        c.WindowWidth = e.single(2, 7680.0f);
        c.WindowHeight = e.single(3, 5760.0f);
        // Files of earlier releases end here: no place, the alarm panel alone.
        c.WindowLeft = e.single(4, -1.0f);
        c.WindowTop = e.single(5, -1.0f);
        c.ServicePanels = e.flag(6);
    } else if (key == QLatin1String("PRT WIDTH")) {
        c.PrtWidth[0] = e.single(1, 1.0f);
        c.PrtWidth[1] = e.single(2, 1.0f);
    } else if (key == QLatin1String("COMPLETELY VIEW")) {
        c.CompletelyView = e.flag(1);
    } else if (key == QLatin1String("TREND SEARCH")) {
        c.TrendSearch[0] = e.int16(1, 0);
        c.TrendSearch[1] = e.int16(2, 0);
    } else if (key == QLatin1String("LIMITDAYS")) {
        c.LimitDays = e.int16(1, 0);
    } else if (key == QLatin1String("TQ-5567")) {
        AppPassword = Unscramble(Unscramble(e.text(1)));
    } else if (const int ch = channelPairIndex(key); ch >= 0) {
        // No fallback here: a non-numeric value stops the reading (the first value stays stored).
        c.ChannelValues[ch][0] = e.strictSingle(1);
        c.ChannelValues[ch][1] = e.strictSingle(2);
    }
}

// The file's lines, Latin-1: CR LF, LF and a lone CR each end a line. A last line without a line
// end is still a line.
QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    for (const QByteArray &line : InputFile::lines(bytes))
        lines << QString::fromLatin1(line);
    return lines;
}

// The file the program writes is about 10 KB.
constexpr InputFile::Kind FileKind{"the configuration file", qint64(1) << 20, InputFile::Encoding::Latin1};

} // namespace

QString ConfigFile::path()
{
    return StartDirectoryFile(kFileName);
}

QByteArray ConfigFile::contents(const QDateTime &now)
{
    const QStringList lines = fileLines(now);
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text.toLatin1();
}

bool ConfigFile::write(QString *errorText)
{
    return OutputFile::replace(path(), contents(QDateTime::currentDateTime()), errorText);
}

ConfigFile::ReadResult ConfigFile::read()
{
    ReadResult result;
    if (!QFileInfo::exists(path()))
        return result;
    // Read whole and checked before any line applies: a file that is no text, too large or not a
    // regular file changes nothing.
    const InputFile::Result file = InputFile::read(path(), FileKind);
    if (!file.ok()) {
        result.outcome = ReadResult::Unreadable;
        result.reason = file.error;
        return result;
    }
    return readLines(file.bytes);
}

ConfigFile::ReadResult ConfigFile::parse(const QByteArray &raw)
{
    const InputFile::Result file = InputFile::decode(raw, FileKind);
    if (!file.ok()) {
        ReadResult result;
        result.outcome = ReadResult::Unreadable;
        result.reason = file.error;
        return result;
    }
    return readLines(file.bytes);
}

ConfigFile::ReadResult ConfigFile::readLines(const QByteArray &text)
{
    ReadResult result;
    const QStringList lines = splitLines(text);

    clsToken tokens;
    tokens.ClearDelimiters();
    tokens.ClearStrings();
    tokens.ClearComments();
    tokens.AddComments(QStringLiteral(";"));
    tokens.AddDelimiters(QStringLiteral("\t"));
    tokens.AddStrings(QStringLiteral("'"));
    const Entry entry(tokens);

    result.outcome = ReadResult::Complete;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        try {
            tokens.setSource(lines.at(n));
            if (tokens.TokenCount() < 2)
                continue;
            readEntry(tokens.Tokens(0).toUpper(), entry);
        } catch (const TqError &error) {
            result.outcome = ReadResult::Stopped;
            result.line = static_cast<int>(n + 1);
            result.reason = QString::fromStdString(error.what());
            break;
        }
    }
    return result;
}
