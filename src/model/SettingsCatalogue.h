#pragma once

#include "messages/MessageId.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

class clsInstrument;

// Every writable setting of the instrument with the rules its values keep. One row per setting
// (its model and settings-file key, the wire code it travels in, how many values it has); a rule
// is written here once and every way a value comes in asks it: the options grid, the full settings
// dialog, the ".seq" import, "tq5000ctl write" and "stations import", and the span concentration.
//
// A value is judged as it would be written: in the model it lands in (a level against the full
// scale and alarm type of that model). A value equal to what the instrument holds is not written,
// so it is not judged either: an instrument's own export always imports back.
class SettingsCatalogue
{
public:
    enum class Rule {
        Text,     // at most `high` characters of `chars`
        Range,    // a whole number from `low` to `high`
        List,     // one of `list`
        Level,    // an alarm point: the level rules of the channel, in its decimals, or not used
        GasValue, // a full scale or resolution in the channel's (or entry's) decimals
        Finite,   // any finite number
    };
    // The characters a text may hold.
    enum class Chars {
        Identifier,        // letters, digits, blank, "*" and "-" (serial, user, station identifiers)
        Station,           // letters, digits, blank, "-", "_", "/", "<" and ">" (station names)
        StationIdentifier, // either of the two: typed like an identifier, or a station name chosen
        Answer,            // printable ASCII without "," (gas names and units, which come back in a record)
    };

    // How a single value travels in its field: on the wire and in its line of a ".seq" file.
    enum class Field {
        None,      // no line of its own in a settings file
        Composite, // part of a record with a writer of its own (gas records, levels, gas list)
        Dec,       // a decimal number
        Flag,      // "1" or "0" out, a decimal number in
        Hex2,      // two hexadecimal digits
        Hex4,      // four hexadecimal digits
        Text,      // `high` characters, padded with blanks
    };

    // Where a setting's write stands in the write order: phase by phase, in row order within one.
    // Gas records and the gas list are written by their own steps between the phases.
    enum class WritePhase {
        None,          // not written with the settings (or by a group of its own)
        Identity,      // before the gas records
        Configuration, // after the gas records
        FileOnly,      // changed only by a settings file or "tq5000ctl write"
        Levels,        // alarm points, each a write that carries every channel
        Limits,        // after the alarm points
        Stations,      // last: the station names
    };

    // How a setting travels on the wire.
    struct Wire
    {
        int slot = -1; // its place in the read list; a value per station fills one slot per value
        WritePhase phase = WritePhase::None;
        // How the value is written, read back and echoed where it differs from its ".seq" field
        // (None: as in the ".seq" line; `in` and `echo` None: as written). On the wire Flag reads
        // "1" as on and anything else as off; Hex reads 32 bits where the range needs them.
        Field out = Field::None;
        Field in = Field::None;
        Field echo = Field::None;
        // The field before the value in a read and a write ("****": the station identifier, which
        // shares its code with the station names); a value per station is addressed by its number.
        const char *tag = nullptr;
        bool byIndex = false;
        bool optional = false;    // an instrument without the feature does not answer its read
        bool sharedRules = false; // its answers are judged by rules its code shares (XS, AF)
        bool keepsFlag = false;   // its change flag stays set after a write (the window's choice)
        // Whether value `index` was read from the instrument or set; null: always. A value that is
        // neither is never written.
        bool (*known)(const clsInstrument &, int) = nullptr;
    };

    // The model accessors of one setting, by value index (0 for a single value).
    struct Access
    {
        QVariant (*get)(const clsInstrument &, int) = nullptr;
        void (*set)(clsInstrument &, int, const QVariant &) = nullptr;
        // The value's own change flag; null when the setting travels with its group's flag only.
        bool (*changed)(const clsInstrument &, int) = nullptr;
        void (*setChanged)(clsInstrument &, int, bool) = nullptr;
        // The value in a settings JSON document; `jsonFits` tells whether a JSON value can be stored.
        QJsonValue (*toJson)(const clsInstrument &, int) = nullptr;
        bool (*jsonFits)(const QJsonValue &) = nullptr;
        void (*fromJson)(clsInstrument &, int, const QJsonValue &) = nullptr;
    };

    // Rows stand in the order of the lines of a ".seq" settings file.
    struct Row
    {
        const char *key;  // the model property and settings-file key ("CalLimit")
        const char *code; // the wire code it is written with ("SC")
        int count;        // values: 1, or one per channel, station or gas-list entry
        Rule rule;
        int low = 0;
        int high = 0; // Range: the bounds; Text: the width
        Chars chars = Chars::Identifier;
        QList<int> list = {};
        const char *unit = ""; // what the number counts, for the reason ("days")
        Access access = {};
        Field seq = Field::None; // its field in its ".seq" line
        // How the settings record and "tq5000ctl read" show it: caption, and the text of a value
        // (null: the number or text itself).
        Msg caption = Msg{};
        QString (*shown)(int value) = nullptr;
        Wire wire = {};
    };

    // One value refused: which setting, which channel or entry (-1 for a single value), why.
    struct Problem
    {
        QString key;
        int index = -1;
        QString reason;
        // "CalLimit: 0 is outside 1..365 days", "Warning[0]: ..."
        QString text() const;
    };

    static const QList<Row> &rows();
    static const Row *find(QStringView key);

    // Why `value` may not become `key`[index] of `model` (the rest of the model as it stands);
    // empty when it may. An unknown key or index is a problem too.
    static QString problem(const clsInstrument &model, QStringView key, int index, const QVariant &value);

    // The same for a text setting, whose rules need no model ("StationList", "SpecNo" ...).
    static QString textProblem(QStringView key, const QString &text);
    // The same for a number setting with a fixed range or list ("CalLimit", "Intervals" ...).
    static QString numberProblem(QStringView key, double value);
    // Why `value` cannot go into a 5-character field with `points` decimals and come back as it
    // was (negative, too wide, more decimals than that); empty when it can. "Not used" (-101) can.
    static QString fiveCharacterProblem(float value, int points);

    // The caption of a single setting, and its value as the settings record and "tq5000ctl read"
    // show it ("ON", "Latch", "H-L"); a value outside its choices shows as the number.
    static QString caption(QStringView key);
    static QString shownText(QStringView key, const clsInstrument &model);

    // The read command that gives value `index` of `row` back ("SC,R,"; a station name by its number).
    static QString readCommand(const Row &row, int index);
    // The write command of value `index` of `row` as `model` holds it ("SC,W,001E").
    static QString writeCommand(const Row &row, const clsInstrument &model, int index);
    // The fields on the wire where they differ from the ".seq" line (see Wire).
    static Field wireOut(const Row &row);
    static Field wireIn(const Row &row);
    static Field wireEcho(const Row &row);
    // Value `index` of `row` as `field` carries it (Dec, Flag, Hex2, Hex4 or Text).
    static QString fieldText(const Row &row, Field field, const clsInstrument &model, int index = 0);
    // Stores a read answer's field in `model` as the wire carries it and clears the value's change
    // flag (a value just read is no change); false when the field does not read.
    static bool readWire(const Row &row, const QString &field, clsInstrument &model);
    // Whether the echo's first field reads in the row's echo encoding at all (a number where a
    // number is echoed); an echo that does not is a damaged answer rather than another value.
    static bool echoReadable(const Row &row, const QString &first);
    // Whether a write echo (its first field; its whole field text for a text) confirms what
    // `model` holds.
    static bool echoConfirms(const Row &row, const QString &fields, const QString &first,
                             const clsInstrument &model);
    // Whether value `index` of `row` is known (read or set; see Wire::known).
    static bool known(const Row &row, const clsInstrument &model, int index);

    // The field a single-value row travels in (Dec, Flag, Hex2, Hex4 or Text), as `model` holds it.
    static QString fieldText(const Row &row, const clsInstrument &model);
    // Reads such a field into `model`; the reason when it does not read (nothing stored then).
    static QString readField(const Row &row, const QString &field, clsInstrument &model);

    // Every value of `after` that differs from `before` judged in `after`, and the rules across
    // values: a channel's alarm points again when its full scale, decimals or (oxygen) alarm type
    // changed, warning and alarm in order, at least one sensor fitted.
    static QList<Problem> changeProblems(const clsInstrument &before, const clsInstrument &after);
    static QStringList texts(const QList<Problem> &problems);

    // A span gas concentration for `channel` (0..4) of `model`: a fitted sensor, 0 to the full
    // scale, at or beyond the channel's warning level (below it for oxygen). Empty when it may go.
    static QString spanProblem(const clsInstrument &model, int channel, double value);
    // The same with the gas data of `gas` and the warning levels of `levels`.
    static QString spanProblem(const clsInstrument &gas, const clsInstrument &levels, int channel,
                               double value);
};
