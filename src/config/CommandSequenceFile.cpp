/*
 * Turns the settings catalogue into the ".seq" file's line kinds once, each pairing a wire code
 * with a writer of its value fields, a reader that stores value tokens into a model, and a clearer
 * of the change flags that reader raises. Export writes each kind's fields after "CODE,W,". Import
 * splits each line on "," with ";" comments, finds the kind by its upper-cased code, and stores
 * into a copy of the model that replaces the caller's only when no known line is malformed.
 * refusals maps the catalogue's problems back to the lines that brought them, and
 * clearUnchangedFlags compares each kind's written line before and after.
 */
#include "config/CommandSequenceFile.h"

#include "app/InputFile.h"
#include "app/OutputFile.h"
#include "app/TqError.h"
#include "app/clsToken.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

using Getter = std::function<QStringList(const clsInstrument &)>;
// Reads the value tokens (those after "W") into the model; returns the reason when they do not read.
using Setter = std::function<QString(const QStringList &values, clsInstrument &)>;
using FlagClear = std::function<void(clsInstrument &)>;

// One line of the file: `fields` gives the value fields written after "W", `store` reads them into
// a model and returns a reason or "", and `clear` lowers the change flags belonging to that line's
// values.
struct LineKind
{
    const char *code;
    Getter fields;
    Setter store;
    FlagClear clear;
};

// Values past the count a kind needs are ignored by every reader below; only too few values are
// refused.
QString missing(qsizetype wanted)
{
    return QStringLiteral("%1 value(s) expected").arg(wanted);
}

using Row = SettingsCatalogue::Row;

// The line of a single setting, in the field its catalogue row gives.
LineKind single(const Row &row)
{
    // The lambdas hold `row` by reference, so the row must outlive the returned kind.
    return {row.code,
            [&row](const clsInstrument &m) { return QStringList{SettingsCatalogue::fieldText(row, m)}; },
            [&row](const QStringList &v, clsInstrument &m) {
                // An empty value list (a line of just "CODE,W") gets the missing-value reason
                // instead of reading an empty text.
                return v.isEmpty() ? missing(1) : SettingsCatalogue::readField(row, v.first(), m);
            },
            [&row](clsInstrument &m) { row.access.setChanged(m, 0, false); }};
}

// A level as the file may carry it: a number, five asterisks ("not used") or a status word.
std::optional<float> readLevelField(const QString &field)
{
    // A field the codec takes as a level is read trimmed; any other field is still handed to
    // readLevel as it stands, and only a NoValue result refuses it.
    if (FieldCodec::isLevelField(field.trimmed()))
        return FieldCodec::readLevel(field.trimmed());
    const float code = FieldCodec::readLevel(field);
    if (code == FieldCodec::NoValue)
        return std::nullopt;
    return code;
}

LineKind levels(const Row &row)
{
    return {row.code,
            [&row](const clsInstrument &m) {
                QStringList f;
                // Each channel's level goes out in five characters with that channel's own
                // decimals (GasPoint), so the same value can read differently per channel.
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    f << FieldCodec::writeNum5(row.access.get(m, i).toFloat(), m.GasPoint(i));
                return f;
            },
            [&row](const QStringList &v, clsInstrument &m) {
                if (v.size() < clsInstrument::Channels)
                    return missing(clsInstrument::Channels);
                std::array<float, clsInstrument::Channels> values{};
                // Every channel is read into the local array before any is set: a bad field on a
                // later channel leaves this line's earlier channels unchanged in the model.
                for (int i = 0; i < clsInstrument::Channels; ++i) {
                    const auto level = readLevelField(v.at(i));
                    if (!level)
                        return QStringLiteral("channel %1: \"%2\" is no level").arg(i).arg(v.at(i));
                    values[std::size_t(i)] = *level;
                }
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    row.access.set(m, i, values[std::size_t(i)]);
                return QString();
            },
            [&row](clsInstrument &m) {
                // The flags are lowered per channel, matching the per-channel set calls of the
                // reader.
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    row.access.setChanged(m, i, false);
            }};
}

LineKind gasRecords()
{
    return {"GJ",
            [](const clsInstrument &m) {
                QStringList f;
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    f << FieldCodec::writeGasRecord(m.GasRecordOf(i));
                return f;
            },
            [](const QStringList &v, clsInstrument &m) {
                if (v.size() < clsInstrument::Channels)
                    return missing(clsInstrument::Channels);
                std::array<GasRecord, clsInstrument::Channels> records;
                // As with levels, all records are read first, so one bad record stores none of
                // them.
                for (int i = 0; i < clsInstrument::Channels; ++i) {
                    const auto r = FieldCodec::readGasRecord(v.at(i));
                    if (!r)
                        return QStringLiteral(
                                   "channel %1: no gas record (25 characters, numbers not negative)")
                            .arg(i);
                    records[std::size_t(i)] = *r;
                }
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    m.ApplyGasRecord(i, records[std::size_t(i)]);
                return QString();
            },
            [](clsInstrument &m) {
                // The gas-enable and gas-point flags of every channel are lowered, the groups a
                // gas record carries.
                for (int i = 0; i < clsInstrument::Channels; ++i) {
                    m.setChange_GasEnable(i, false);
                    m.setChange_GasPoint(i, false);
                }
            }};
}

// Why a gas-list entry's full scale and resolution cannot be taken, or "". The resolution's
// decimals are the entry's decimals, and both values go out in five characters with them: a value
// that does not fit would come back changed (a negative one as asterisks, the decimals with it).
QString scaleProblem(float fullScale, float digit, qint16 point)
{
    // The resolution is checked first: the entry's decimals come from it, and the full scale is
    // then judged with those same decimals.
    if (const QString why = SettingsCatalogue::fiveCharacterProblem(digit, point); !why.isEmpty())
        return QStringLiteral("resolution: %1").arg(why);
    if (const QString why = SettingsCatalogue::fiveCharacterProblem(fullScale, point); !why.isEmpty())
        return QStringLiteral("full scale: %1").arg(why);
    return {};
}

// One gas-list entry from its seven tokens. The entry number is not read; a full scale or
// resolution of asterisks (a negative value on export) reads back as "not used".
std::optional<GasTableEntry> readLsEntry(const QStringList &t, QString *reason)
{
    // The caller hands exactly seven tokens; token 0 (the entry number) is ignored and the name
    // and unit tokens are taken as text without checks.
    GasTableEntry e;
    const auto fullScale = FieldCodec::readNum5(t.at(2));
    const auto digit = FieldCodec::readNum5(t.at(3));
    const auto elem = FieldCodec::readHex32(t.at(5));
    const auto ratio = FieldCodec::readHexSingle(t.at(6));
    // The decimals are not a field of their own: they are read from how the resolution is written.
    const qint16 point = FieldCodec::decimalsOf(t.at(3));
    // Checks run in this order and only the first failure is reported; `reason` is set only when
    // nullopt is returned.
    if (!fullScale || !digit)
        *reason = QStringLiteral("full scale or resolution is no number");
    else if (const QString why = scaleProblem(*fullScale, *digit, point); !why.isEmpty())
        *reason = why;
    else if (!elem)
        *reason = QStringLiteral("element value is no hexadecimal number");
    else if (!ratio)
        *reason = QStringLiteral("ratio is not 8 hexadecimal digits");
    else {
        e.name = t.at(1);
        e.fullScale = *fullScale;
        e.digit = *digit;
        e.point = point;
        e.unit = t.at(4);
        e.elemVol = *elem;
        e.ratio = *ratio;
        return e;
    }
    return std::nullopt;
}

LineKind gasList()
{
    return {"LS",
            [](const clsInstrument &m) {
                // Each entry's writer already ends every field with ",".
                QString entries;
                for (int e = 0; e < clsInstrument::LSEntries; ++e)
                    entries += FieldCodec::writeLsEntry(m.LSEntry(e));
                // Each entry's writer already ends every field with "," and lineOf adds one after
                // this single field too, so the last comma is chopped to keep the line from ending
                // in ",,".
                entries.chop(1);
                return QStringList{entries};
            },
            [](const QStringList &v, clsInstrument &m) {
                // The entries are written as one field, but their commas split it back into
                // separate tokens on reading: seven values per entry, hence the count check
                // against PerEntry times LSEntries.
                constexpr qsizetype PerEntry = 7;
                if (v.size() < PerEntry * clsInstrument::LSEntries)
                    return missing(PerEntry * clsInstrument::LSEntries);
                std::array<GasTableEntry, clsInstrument::LSEntries> entries;
                for (int e = 0; e < clsInstrument::LSEntries; ++e) {
                    QString reason;
                    const auto entry = readLsEntry(v.mid(e * PerEntry, PerEntry), &reason);
                    if (!entry)
                        return QStringLiteral("entry %1: %2").arg(e).arg(reason);
                    entries[std::size_t(e)] = *entry;
                }
                // Setters run only after every entry has read, so a refused entry changes no entry
                // of the model.
                for (int e = 0; e < clsInstrument::LSEntries; ++e) {
                    const GasTableEntry &x = entries[std::size_t(e)];
                    m.setLS_Name(e, x.name);
                    m.setLS_FullScale(e, x.fullScale);
                    m.setLS_Digit(e, x.digit);
                    m.setLS_Point(e, x.point);
                    m.setLS_Unit(e, x.unit);
                    m.setLS_elem_vol(e, x.elemVol);
                    m.setLS_Ratio(e, x.ratio);
                }
                return QString();
            },
            [](clsInstrument &m) {
                for (int e = 0; e < clsInstrument::LSEntries; ++e)
                    m.setChange_LSData(e, false);
            }};
}

using M = clsInstrument;

// The file's lines in the catalogue's order: one per wire code that has a line; records of several
// values (gas records, levels, gas list) with writers of their own.
const QList<LineKind> &lineKinds()
{
    // Built once on first use and kept for the program's life; its order is the catalogue's row
    // order, which is the file's line order.
    static const QList<LineKind> kinds = [] {
        QList<LineKind> list;
        QStringList seen;
        for (const Row &row : SettingsCatalogue::rows()) {
            const QString code = QLatin1String(row.code);
            // Rows without a file field have no line, and later rows sharing a code already seen
            // add nothing: the first row of a code defines its line.
            if (row.seq == SettingsCatalogue::Field::None || seen.contains(code))
                continue;
            seen << code;
            // Composite codes other than GJ and LS are read and written as one level per channel.
            if (row.seq != SettingsCatalogue::Field::Composite)
                list << single(row);
            else if (code == u"GJ")
                list << gasRecords();
            else if (code == u"LS")
                list << gasList();
            else
                list << levels(row);
        }
        return list;
    }();
    return kinds;
}

const LineKind *findKind(const QString &code)
{
    // Pointers into the static list stay valid because the list never changes after it is built;
    // an unknown code gives nullptr from value().
    static const QHash<QString, const LineKind *> byCode = [] {
        QHash<QString, const LineKind *> h;
        for (const LineKind &k : lineKinds())
            h.insert(QLatin1String(k.code), &k);
        return h;
    }();
    return byCode.value(code);
}

QString lineOf(const LineKind &kind, const clsInstrument &model)
{
    // A single setting "AP" with field "1" gives "AP,W,1,": every field, the last included, is
    // followed by ",".
    QString line = QLatin1String(kind.code) + QStringLiteral(",W,");
    for (const QString &field : kind.fields(model))
        line += field + u',';
    return line;
}

// Why `text` would not read back from a line of the file; empty when it would.
QString textProblem(const QString &text)
{
    // The three separators match the reader in parse: "," is its delimiter, ";" its comment start,
    // and line breaks split the file into lines; above 0xFF the text cannot survive contents()'s
    // toLatin1.
    for (const QChar c : text) {
        if (c == u',')
            return QStringLiteral("\",\" ends a field in the file");
        if (c == u';')
            return QStringLiteral("\";\" starts a comment in the file");
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("a line break ends the line in the file");
        if (c.unicode() > 0xFF)
            return QStringLiteral("\"%1\" is no Latin-1 character").arg(c);
    }
    return {};
}

// The texts the file holds, each with the name of its field.
QList<QPair<QString, QString>> fileTexts(const clsInstrument &m)
{
    QList<QPair<QString, QString>> texts{{QStringLiteral("SpecNo"), m.SpecNo()}};
    for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
        // Texts of channels without a sensor are not checked, since they are never written.
        if (!m.GasEnabled(ch))
            continue; // a channel without sensor is written as asterisks
        texts.append({QStringLiteral("GasName[%1]").arg(ch), m.GasName(ch)});
        texts.append({QStringLiteral("GasUnit[%1]").arg(ch), m.GasUnit(ch)});
    }
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        texts.append({QStringLiteral("LS_Name[%1]").arg(e), m.LS_Name(e)});
        texts.append({QStringLiteral("LS_Unit[%1]").arg(e), m.LS_Unit(e)});
    }
    return texts;
}

// Why value `number` (1-based, after the "W") cannot be taken for a control character in it, or "".
QString controlCharacterIn(const QString &field, int number)
{
    for (const QChar c : field) {
        // Control characters and DEL are named by two upper-case hex digits: a tab (code 9)
        // reports as "[09]".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("value %1 holds the control character [%2]")
                .arg(number)
                .arg(QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper());
    }
    return {};
}

// Twenty lines of a few hundred characters; room enough for comments.
constexpr InputFile::Kind FileKind{"a settings file", qint64(1) << 20, InputFile::Encoding::Latin1};

} // namespace

const QStringList &CommandSequenceFile::codes()
{
    // Built once from lineKinds(), so the codes follow the same catalogue order as the file.
    static const QStringList list = [] {
        QStringList l;
        for (const LineKind &k : lineKinds())
            l << QLatin1String(k.code);
        return l;
    }();
    return list;
}

QStringList CommandSequenceFile::lines(const clsInstrument &model)
{
    QStringList out;
    for (const LineKind &k : lineKinds())
        out << lineOf(k, model);
    return out;
}

QByteArray CommandSequenceFile::contents(const clsInstrument &model)
{
    // contents() does not check texts itself; write() calls unwritableText before using it.
    QByteArray bytes;
    for (const QString &line : lines(model))
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

QString CommandSequenceFile::unwritableText(const clsInstrument &model)
{
    // Only the first unwritable text, in fileTexts order, is reported.
    for (const auto &[field, text] : fileTexts(model)) {
        if (const QString why = textProblem(text); !why.isEmpty())
            return QStringLiteral("%1 \"%2\" cannot be written to a settings file: %3").arg(field, text, why);
    }
    return {};
}

bool CommandSequenceFile::write(const QString &path, const clsInstrument &model, QString *error)
{
    // The check comes before OutputFile::replace, so a refused model leaves an existing file
    // untouched.
    if (const QString why = unwritableText(model); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    return OutputFile::replace(path, contents(model), error);
}

CommandSequenceFile::ReadResult CommandSequenceFile::parse(const QByteArray &bytes, clsInstrument &model)
{
    ReadResult result;
    // The bytes are already in hand, so the result starts readable; read() reports a file that
    // could not be loaded with readable still false.
    result.readable = true;
    clsToken tokens;
    tokens.AddDelimiters(QStringLiteral(","));
    tokens.AddComments(QStringLiteral(";"));

    // Every line is stored into this copy; the caller's model is replaced only at the end, and
    // only if nothing was malformed.
    clsInstrument work = model;
    // CR LF, LF or a lone CR ends a line.
    const QList<QByteArray> lines = InputFile::lines(bytes);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString text = QString::fromLatin1(lines.at(n));
        const int lineNo = int(n + 1);
        try {
            tokens.setSource(text);
        } catch (const TqError &) {
            result.malformed.append({lineNo, text, QStringLiteral("too many fields")});
            continue;
        }
        const int count = tokens.TokenCount();
        // The code is trimmed and upper-cased, so " ap" matches AP; a line with no tokens gives an
        // empty code, which findKind does not know, so it is reported as unknown.
        const QString code = count > 0 ? tokens.Tokens(0).trimmed().toUpper() : QString();
        const LineKind *kind = findKind(code);
        if (!kind) {
            result.unknown.append({lineNo, text, QString()});
            continue;
        }
        // "W" is compared case-insensitively after trimming, like the code.
        if (count < 2 || tokens.Tokens(1).trimmed().toUpper() != u"W") {
            result.malformed.append({lineNo, text, QStringLiteral("\"W\" expected after the code")});
            continue;
        }
        QStringList values;
        values.reserve(count - 2);
        QString reason;
        for (int i = 2; i < count; ++i) {
            values << tokens.Tokens(i);
            // The reader trims blanks and tabs around a field, so a tab inside a text field would
            // not come back from a file written from it; no instrument text holds a control character.
            if (reason.isEmpty())
                reason = controlCharacterIn(values.constLast(), i - 1);
        }
        // store is skipped once a control character is found, so its reason never hides that one.
        if (reason.isEmpty())
            reason = kind->store(values, work);
        if (!reason.isEmpty())
            result.malformed.append({lineNo, text, reason});
        else {
            // A code may be applied more than once; a later line overwrites the values of an
            // earlier one in `work`.
            result.applied << code;
            result.appliedLines << lineNo;
        }
    }
    if (result.malformed.isEmpty()) {
        model = std::move(work);
    } else {
        // Nothing was applied, so the applied lists are emptied to match the untouched model.
        result.applied.clear();
        result.appliedLines.clear();
    }
    return result;
}

QList<CommandSequenceFile::Problem> CommandSequenceFile::refusals(const ReadResult &result,
                                                                  const clsInstrument &before,
                                                                  const clsInstrument &after)
{
    QList<Problem> out;
    for (const SettingsCatalogue::Problem &p : SettingsCatalogue::changeProblems(before, after)) {
        // A problem whose key has no catalogue row is the warning/alarm order, attributed to the
        // A2 line.
        const SettingsCatalogue::Row *row = SettingsCatalogue::find(p.key);
        // The order of warning and alarm is judged on the alarm line.
        const QString code = row ? QString::fromLatin1(row->code) : QStringLiteral("A2");
        const qsizetype at = result.applied.lastIndexOf(code);
        const int line = at < 0 ? 0 : result.appliedLines.at(at);
        out.append({line, QString(), p.text()});
    }
    // stable_sort keeps the catalogue's order among problems of the same line; line-0 problems
    // sort first.
    std::stable_sort(out.begin(), out.end(),
                     [](const Problem &a, const Problem &b) { return a.line < b.line; });
    return out;
}

InputFile::Result CommandSequenceFile::load(const QString &path)
{
    return InputFile::read(path, FileKind);
}

CommandSequenceFile::ReadResult CommandSequenceFile::read(const QString &path, clsInstrument &model)
{
    const InputFile::Result file = load(path);
    // A file that cannot be loaded returns before parse, so the model is not touched.
    if (!file.ok()) {
        ReadResult r;
        r.error = file.error;
        return r;
    }
    return parse(file.bytes, model);
}

void CommandSequenceFile::clearUnchangedFlags(const clsInstrument &before, clsInstrument &after)
{
    // Lines are compared as written text, so a value that differs but writes the same (for example
    // beyond its decimals) counts as unchanged and its flags are lowered.
    for (const LineKind &k : lineKinds())
        if (lineOf(k, before) == lineOf(k, after))
            k.clear(after);
}
