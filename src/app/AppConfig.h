#pragma once

#include "app/CombustibleGas.h"

#include <QString>
#include <QtGlobal>

#include <array>

// The application-wide values that the configuration file carries, named after their keys in the
// file. Start-up values are below; the main window then applies its own defaults (several only
// "where still 0", which is why those start at 0), and the configuration file changes the values
// only when it is read. Everything runs on the user-interface thread: plain data, no locking.
struct AppConfig
{
    static constexpr int CalibRanges = 4;   // gases 1..4
    static constexpr int LockedSlots = 6;   // channels 0..5
    static constexpr int GasChannels = 5;   // channels 0..4 (factory auto-calibration, colours)
    static constexpr int ChannelPairs = 10; // "ch0".."ch9"

    qint32 ExecuteCount = 0;        // "Execute Count": times the file was written
    bool SerialLogFile = false;     // "Serial Log File": rotate the serial log at start
    QString FactoryRecordSuffix;    // "Factory Record Suffix": suffix of the settings record file
    qint16 Timeout = 3;             // "Timeout": seconds an answer may take
    qint16 Delay = 0;               // "Delay": carried through the file only (0 is written as 300)
    qint16 Retry = 3;               // "Retry": repeats of one exchange
    bool AutoLoadEnabled = false;   // "Auto Load Mode", first flag; carried only
    bool AutoRemoveEnabled = false; // "Auto Load Mode", second flag; carried only
    std::array<float, CalibRanges> CalibRange{}; // "Calib. Range": span range of gases 1..4

    float ConvParam = 0.0f;  // "Conv Param": conversion parameter
    bool ConvSwitch = false; // "Conv Param": conversion switch (reading always clears it)
    std::array<QString, 2> ConvUnit{QStringLiteral("%LEL"), QStringLiteral("VOL%")};

    qint16 CalUnitOnWait = 0;  // "CalUnitOnWait": seconds after zero calibration, calibration unit on
    qint16 CalSpanOnWait = 0;  // "CalSpanOnWait": seconds from span-gas valve on to span calibration
    qint16 CalSpanOffWait = 0; // "CalSpanOffWait": seconds from span valve off to calibration unit off

    // "Size Values": the main window's state, the outer size of its full window (service panels
    // shown) and its place, in twips, and whether the service panels were shown. The window copies
    // its own values in before the file is written and applies them when it opens. A place of -1
    // leaves it to the desktop.
    qint16 WindowState = 0;
    float WindowWidth = 7680.0f;
    float WindowHeight = 5760.0f;
    float WindowLeft = -1.0f;
    float WindowTop = -1.0f;
    bool ServicePanels = false;

    // "Link Port": the port last chosen in the window, a serial device or HOST:PORT; opened at the
    // next start that names no port. Empty: the USB IrDA converter is looked for.
    QString LinkPort;

    std::array<float, 2> PrtWidth{};     // "Prt Width": print line widths (data line, scale line)
    bool CompletelyView = false;         // "Completely View"
    std::array<qint16, 2> TrendSearch{}; // "Trend Search": events searched before, after
    std::array<std::array<float, 2>, ChannelPairs> ChannelValues{}; // "ch0".."ch9": value pairs
    qint16 LimitDays = 0; // "LimitDays": days before a due date from which the date is marked

    // Per-channel application tables of the "Gas Inst" lines.
    std::array<bool, LockedSlots> GasLocked{};    // locked flag
    std::array<float, GasChannels> FactAutoCal{}; // factory auto-calibration value (-101 not set)
    std::array<qint32, GasChannels> GraphColor{}; // graph colour, 0x00BBGGRR

    CombustibleGasTable CombustibleGases{}; // "ChgGas" lines

    friend bool operator==(const AppConfig &, const AppConfig &) = default;
};

// The program's configuration values.
extern AppConfig Config;

// Puts Config back to its start-up values (config/DefaultSettings.h resets the default settings
// too). Tests call it between cases.
void ResetConfig();
