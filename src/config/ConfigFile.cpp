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
#include <type_traits>

namespace {

const QString kFileName = QStringLiteral("TQ5000Config.ini");
// The font size keeps 4 decimals.
const QString kFontSizeMask = QStringLiteral("#0.####");

// ---- Writer --------------------------------------------------------------------------------------

// "True"/"False", the form of most truth values in the file.
QLatin1StringView truthText(bool value)
{
    return value ? QLatin1StringView("True") : QLatin1StringView("False");
}

// "TRUE"/"FALSE", the form of the enabled field of "Gas Inst" and "ChgGas".
QLatin1StringView upperTruthText(bool value)
{
    return value ? QLatin1StringView("TRUE") : QLatin1StringView("FALSE");
}

// A text to be written in single quotes.
struct Quoted
{
    const QString &text;
};

// The file's text, built in one buffer: comment lines, and entries of a key and its fields, all
// separated by tabs, each line ended by CR LF. Fields are appended in place: the gas tables alone
// have some 1,500 of them, and the file is written again on every exit and power-off.
class ConfigText
{
public:
    ConfigText() { m_text.reserve(qsizetype(16) << 10); }

    void line(QStringView text)
    {
        m_text += text;
        m_text += QLatin1StringView("\r\n");
    }

    // A block's heading: an empty line, then the comment between two lines of ";".
    void section(QStringView comment)
    {
        line({});
        line(u";");
        line(comment);
        line(u";");
    }

    template <typename... Fields> void entry(QStringView key, const Fields &...fields)
    {
        m_text += key;
        ((m_text += QLatin1Char('\t'), add(fields)), ...);
        m_text += QLatin1StringView("\r\n");
    }

    QByteArray bytes() const { return m_text.toLatin1(); }

private:
    void add(QStringView text) { m_text += text; }
    void add(QLatin1StringView text) { m_text += text; }
    void add(const QString &text) { m_text += text; }

    // The shortest text that reads back as the same single, with "." as the decimal point whatever
    // the system's locale: a comma would make the reader see a non-numeric field and take its
    // fallback.
    void add(float value)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_text += QLatin1StringView(buffer, result.ptr);
    }

    template <typename Int>
    requires(std::is_integral_v<Int> && !std::is_same_v<Int, bool>) void add(Int value)
    {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_text += QLatin1StringView(buffer, result.ptr);
    }

    // The file has no escape for a quote inside a quoted field, and a line break would split the
    // entry: they are written as "`" and a blank, so the other fields of the line still read back
    // in their places.
    void add(Quoted quoted)
    {
        m_text += QLatin1Char('\'');
        for (const QChar c : quoted.text) {
            if (c == u'\'')
                m_text += QLatin1Char('`');
            else if (c == u'\r' || c == u'\n')
                m_text += QLatin1Char(' ');
            else
                m_text += c;
        }
        m_text += QLatin1Char('\'');
    }

    QString m_text;
};

qint16 nonZeroOr(qint16 value, qint16 whenZero)
{
    return value != 0 ? value : whenZero;
}

void writeGasInst(ConfigText &out)
{
    const clsInstrument &d = DefaultSettings;
    for (int i = 0; i < AppConfig::GasChannels; ++i) {
        out.entry(u"Gas Inst", i + 1, Quoted{d.GasName(i)}, upperTruthText(d.GasEnabled(i)),
                  truthText(Config.GasLocked[i]), d.GasPoint(i), Quoted{d.GasUnit(i)}, d.Warning(i),
                  d.Alarm(i), d.Stel(i), d.Twa(i), d.GasDesit(i), d.GasFullScale(i), d.AutoCalib(i),
                  Config.FactAutoCal[i], Config.GraphColor[i]);
    }
}

// Every kind and entry of the table, so that no entry the reader accepts is lost when the file is
// written again.
void writeChgGas(ConfigText &out)
{
    for (int kind = 0; kind < CombustibleKinds; ++kind) {
        out.line(QStringLiteral("; GasNo ") + QString::number(kind + 1));
        for (int e = 0; e < CombustibleEntries; ++e) {
            const CombustibleGas &g = Config.CombustibleGases[kind][e];
            out.entry(u"ChgGas", kind + 1, e + 1, Quoted{g.name}, upperTruthText(g.enabled),
                      truthText(g.locked), g.points, Quoted{g.unit}, g.warning, g.alarm, g.stel, g.twa,
                      g.digit, g.fullScale, g.autoCalib);
        }
    }
}

void writeChannelValues(ConfigText &out)
{
    for (int ch = 0; ch < AppConfig::ChannelPairs; ++ch) {
        const auto &pair = Config.ChannelValues[ch];
        out.entry(QStringLiteral("ch") + QString::number(ch), pair[0], pair[1]);
    }
}

QByteArray fileText(const QDateTime &now)
{
    const AppConfig &c = Config;
    const clsInstrument &d = DefaultSettings;
    const QFont &font = AppFont();
    const qint32 executeCount =
        qint32(qMin<qint64>(qint64(c.ExecuteCount) + 1, std::numeric_limits<qint32>::max()));
    const QStringView semi = u";";

    ConfigText out;
    out.line(semi);
    out.line(u";            TQ-5000 Data logger program");
    out.line(QStringLiteral(";      Last update = ") + QLocale::system().toString(now, QLocale::ShortFormat));
    out.line(u";         Delimiter is tab,comma(,) character");
    out.line(u";           This file is changed set menu");
    out.line(semi);
    out.line(u";      Written by the program when it closes: edit it only while the program is not running.");
    out.line(semi);
    out.line({});
    out.entry(u"Execute Count", executeCount);
    out.entry(u"Serial Log File", c.SerialLogFile ? QLatin1StringView("ON") : QLatin1StringView("OFF"));
    out.entry(u"Factory Record Suffix", Quoted{c.FactoryRecordSuffix});
    out.entry(u"IrCOMM Num", IrCommNum);
    out.entry(u"COMM Settings", CommSettings);
    out.entry(u"Timeout", nonZeroOr(c.Timeout, 3));
    out.entry(u"Delay", nonZeroOr(c.Delay, 300));
    out.entry(u"Retry", nonZeroOr(c.Retry, 3));
    out.entry(u"Link Port", Quoted{c.LinkPort});
    out.section(u"; Formats = Autoload enable, Auto remove data enable");
    out.entry(u"Auto Load Mode", truthText(c.AutoLoadEnabled), truthText(c.AutoRemoveEnabled));
    out.section(u"; Formats = Name , Size , Bold , Italic , Underline (Font setting)");
    const QString family = font.family();
    out.entry(u"Font", Quoted{family}, FormatMask(font.pointSizeF(), kFontSizeMask), truthText(font.bold()),
              truthText(font.italic()), truthText(font.underline()));
    out.section(u"; Formats = Scale , Back , Cursor (RGB) (Color datas), Gas1, Gas2, Gas3, Gas4");
    out.entry(u"Graph Color", 0, 0, 0, 0, 1, 0, 0);
    out.section(u"; Formats = Gas1...Gas4 (Calibration Range ... Serial Value Format)");
    out.entry(u"Calib. Range", c.CalibRange[0], c.CalibRange[1], c.CalibRange[2], c.CalibRange[3]);
    out.section(u"; Gas Instrument Information.");
    out.line(u"; CalibLimit, BackLightTime, AlarmPattern, IntervalCycle, Cal Disp,  Cal Proc");
    out.entry(u"DefaultValue1", d.CalLimit(), d.LcdBackLight(), d.AlarmMode(), d.Intervals(),
              d.DispCalLimit(), d.CalCheck());
    out.line(u"; Overwrite, FlowDA, Oxy alarm type, Auto Zero, Demand Zero, Enabled UserPassword");
    out.entry(u"DefaultValue2", d.LogOverWrite(), d.FlowValue(), d.AlarmO2(), d.AutoZero(), d.DemandZero(),
              d.UseUserPassword());
    out.line(semi);
    out.line(u"; Gas Instrument Information.");
    out.line(u"; Format = No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , TWA , "
             u"Digit , FullSacle , AutoCal ,  Fact AutoCal. , GraphColor");
    out.line(semi);
    writeGasInst(out);
    out.line({});
    out.entry(u"Conv Param", c.ConvParam, truthText(c.ConvSwitch));
    out.line({});
    out.line(semi);
    out.line(u";Changed Gas Lists");
    out.line(u"; Format = GasNo , No , Name , Enabled , Locked , Points , Unit , Warning , Alarm , STEL , "
             u"TWA , Digit , FullSacle , AutoCal");
    out.line(semi);
    writeChgGas(out);
    out.line(semi);
    out.line(u"; Calibration Timer 1 : Cal.Unit On After Zero Calib, Bitween wait time.");
    out.entry(u"CalUnitOnWait", c.CalUnitOnWait);
    out.line(u"; Calibration Timer 2 : Span Gas valve On To Span Calib, Bitween wait time.");
    out.entry(u"CalSpanOnWait", c.CalSpanOnWait);
    out.line(u"; Calibration Timer 3 : Span valve Off After Cal.Unit Off, Bitween wait time.");
    out.entry(u"CalSpanOffWait", c.CalSpanOffWait);
    out.line({});
    out.line(u"; ");
    out.line(u"; Format = SerialNo,StationID,UserID");
    out.entry(u"Data Select", truthText(false), truthText(false), truthText(false));
    out.section(u"; Formats = Form status , Form Width , Form Height , Form Left , Form Top (Twips value)"
                u" , Service panels");
    out.entry(u"Size Values", c.WindowState, c.WindowWidth, c.WindowHeight, c.WindowLeft, c.WindowTop,
              truthText(c.ServicePanels));
    out.section(u"; Formats = Printing Data Line Width, Printing Scale Line Width");
    out.entry(u"Prt Width", c.PrtWidth[0], c.PrtWidth[1]);
    out.section(u"; Format = True or False");
    out.entry(u"Completely View", truthText(c.CompletelyView));
    out.section(u"; ; Format = Before Event , After Event");
    out.entry(u"Trend Search", c.TrendSearch[0], c.TrendSearch[1]);
    out.section(u"; Format = Days before a due date from which the date is marked");
    out.entry(u"LimitDays", c.LimitDays);
    out.line({});
    out.line(semi);
    writeChannelValues(out);
    out.line(semi);
    // An empty field would be no field, and the reader would keep the password it starts with.
    const QString password = Scramble(Scramble(AppPassword));
    out.entry(u"TQ-5567", password.isEmpty() ? QStringLiteral("''") : password);
    return out.bytes();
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
    bool flag(int i) const { return text(i).compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0; }
    // Numbers with a fallback for a non-numeric field. A number beyond the type's range throws.
    qint16 int16(int i, qint16 fallback) const
    {
        const auto v = NumericValue(text(i));
        return v ? ToInt16(*v) : fallback;
    }
    qint32 int32(int i, qint32 fallback) const
    {
        const auto v = NumericValue(text(i));
        return v ? ToInt32(*v) : fallback;
    }
    float single(int i, float fallback) const
    {
        const auto v = NumericValue(text(i));
        return v ? ToSingle(*v) : fallback;
    }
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
    // A size the file would keep as 0 (or below) is no font size: it would come back as 9 after the
    // next save, while the running program used it.
    const float size = e.single(2, 9.0f);
    font.setPointSizeF(NumericValue(FormatMask(size, kFontSizeMask)).value_or(0) > 0 ? size : 9.0);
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

// The file the program writes is about 10 KB.
constexpr InputFile::Kind FileKind{"the configuration file", qint64(1) << 20, InputFile::Encoding::Latin1};

} // namespace

QString ConfigFile::path()
{
    return StartDirectoryFile(kFileName);
}

QByteArray ConfigFile::contents(const QDateTime &now)
{
    return fileText(now);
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
    // Latin-1: CR LF, LF and a lone CR each end a line; a last line without a line end is a line.
    const QList<QByteArray> lines = InputFile::lines(text);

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
            tokens.setSource(QString::fromLatin1(lines.at(n)));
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
