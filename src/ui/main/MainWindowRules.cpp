/*
 * Rules of the main window that need no widgets, kept as plain functions: date and elapsed-time
 * texts, the instrument clock from a stored day offset, which panels take input, the identifier
 * fields' character check, the pump code, the A/D converter limit table with its range check and
 * log line, and the options grid's cell texts and availability. Each function depends only on its
 * arguments, apart from the A/D table, a static built on first use and shared by AdInRange and
 * AdLine.
 */
#include "ui/main/MainWindowRules.h"

#include "app/TextFilters.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"

#include <QLocale>

#include <algorithm>
#include <array>

QString GeneralDateText(const QDateTime &when)
{
    return QLocale().toString(when.date(), QLocale::ShortFormat) + u' ' +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}

QString ElapsedText(qint64 ms)
{
    // Negative input clamps to zero. For example, 3725000 ms gives 3725 s, which shows as
    // "01:02:05". The hours field is only a minimum width, so 100 hours or more shows in three
    // digits.
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> InstrumentClock(const QDateTime &now, OleDate offset)
{
    // An offset that is not a valid date value (NaN, out of range) gives nothing before any
    // arithmetic. A result that falls outside QDateTime's range also gives nothing.
    if (!offset.toDateTime().isValid())
        return std::nullopt;
    // The day offset is added in OLE day units, so a fraction moves the clock by part of a day:
    // 0.5 puts it twelve hours ahead of `now`.
    const QDateTime clock = OleDate::fromDateTime(now).addDays(offset.value()).toDateTime();
    if (!clock.isValid())
        return std::nullopt;
    return clock;
}

PanelEnable PanelEnableRule(bool connected, bool hasData)
{
    PanelEnable e{};
    e.dataInputs = hasData;
    e.readCommands = connected;
    e.linkCommands = connected;
    e.writeCommands = connected && hasData;
    e.suffix = connected;
    e.grid = hasData;
    return e;
}

bool IdentifierTextAllowed(const QString &text, int index)
{
    static constexpr std::array<QStringView, 3> Keys = {u"SerialNo", u"StationID", u"UserID"};
    // An index outside 0..2 names no field and is refused.
    if (index < 0 || index >= int(Keys.size()))
        return false;
    // The fields take typed identifiers only; a station name with other characters is chosen from
    // the station list instead.
    const bool typable = std::all_of(text.begin(), text.end(), [](QChar c) {
        // Code 8 is excluded along with every character DataKeyAllowed rejects.
        return c.unicode() != 8 && DataKeyAllowed(static_cast<qint16>(c.unicode()));
    });
    // An empty text passes the character test, so only the catalogue's length and content rule
    // decides it.
    return typable && SettingsCatalogue::textProblem(Keys[std::size_t(index)], text).isEmpty();
}

QString PumpCode(bool on, bool levelHi)
{
    if (!on)
        return QStringLiteral("00");
    return levelHi ? QStringLiteral("01") : QStringLiteral("10");
}

const std::array<AdLimit, AdChannels> &AdLimitTable()
{
    // Built once on first call and returned by reference; a lower bound of -1 marks a channel that
    // is not checked.
    static const std::array<AdLimit, AdChannels> table{{
        {"ch0 PHOT.     ", -1, -1},
        {"ch1 PRES.     ", 100, 3200},
        {"ch2 O2 AMP    ", 1140, 1220},
        {"ch3 H2S(Hi)AMP", 450, 550},
        {"ch4 QS LEL    ", -1, -1},
        {"ch5 H2S/CO AMP", 450, 550},
        {"ch6 BATT.     ", 1100, 1150},
        {"ch7 QS VOL    ", -1, -1},
        {"ext QS Hi TEMP", 1400, 2300},
        {"ext QS Lo TEMP", 1400, 2300},
    }};
    return table;
}

bool AdInRange(int channel, qint16 millivolts)
{
    // at() throws for a channel outside 0..9.
    const AdLimit &limit = AdLimitTable().at(channel);
    if (limit.lower == -1)
        return true;
    const auto v = static_cast<float>(millivolts);
    // Both bounds are inclusive. For example, ch6 at 1180 mV lies above 1150 and is out of range.
    return static_cast<float>(limit.lower) <= v && v <= static_cast<float>(limit.upper);
}

QString AdLine(int channel, qint16 millivolts)
{
    return QString::fromLatin1(AdLimitTable().at(channel).label) + QStringLiteral("\t: ") +
           QString::number(millivolts) + QStringLiteral("mV");
}

QString GridValueText(float value, qint16 points)
{
    // The comparison is exact, so only a stored -101 shows the dashes.
    if (value == -101.0f)
        return QStringLiteral("-----");
    return FormatReading(value, points, false, 1.0f);
}

bool GridCellUnavailable(bool hasData, int channel, int column, bool locked)
{
    // Without data every cell is unavailable, whatever the column.
    if (!hasData)
        return true;
    switch (column) {
    case 1: return locked;
    case 2:
    case 3: return channel == 4;
    case 4:
    case 5: return channel == 0 || channel == 1 || channel == 4;
    // Column 6 (auto calibration) and any other column stay available once data is loaded.
    default: return false;
    }
}
