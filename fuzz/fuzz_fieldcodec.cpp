// The FieldCodec readers over any field. Input: one byte choosing the reader, then the field.
// Invariants: no reader throws; what a reader accepts, the matching writer writes in its field's
// width and reads back to the same value.

#include "FuzzSupport.h"
#include "protocol/FieldCodec.h"

#include <QStringList>

#include <bit>
#include <cmath>

namespace {

// Compares the bit patterns, so a NaN read back equals itself and +0 and -0 count as different,
// which == on floats would not do.
bool sameBits(float a, float b)
{
    return std::bit_cast<quint32>(a) == std::bit_cast<quint32>(b);
}

void decimal(const QString &field)
{
    // Each value a reader accepts, written with writeDec, must read back through the same reader
    // to the same value.
    if (const auto v = FieldCodec::readDec(field))
        FUZZ_CHECK(FieldCodec::readDec(FieldCodec::writeDec(*v)) == v);
    if (const auto v = FieldCodec::readDec32(field))
        FUZZ_CHECK(FieldCodec::readDec32(FieldCodec::writeDec(*v)) == v);
}

void hex(const QString &field)
{
    if (const auto v = FieldCodec::readHex16(field))
        FUZZ_CHECK(FieldCodec::readHex16(FieldCodec::writeHex4(*v)) == v);
    if (const auto v = FieldCodec::readHex32(field))
        FUZZ_CHECK(FieldCodec::readHex32(FieldCodec::writeHex(*v, 8)) == v);
}

void real(const QString &field)
{
    // Only the width of writeNum5 is checked here, not a read-back, for every count of points from
    // -1 to 4.
    if (const auto v = FieldCodec::readReal(field)) {
        FUZZ_CHECK(std::isfinite(*v));
        for (int points = -1; points <= 4; ++points)
            FUZZ_CHECK(FieldCodec::writeNum5(*v, points).size() == 5);
    }
    if (const auto v = FieldCodec::readNum5(field))
        FUZZ_CHECK(FieldCodec::writeNum5(*v, 2).size() == 5);
    // These readers' results are dropped: for them the only check is that no field makes them
    // crash or throw.
    FieldCodec::readLevel(field);
    FieldCodec::isLevelField(field);
    FieldCodec::readFlag(field);
    FieldCodec::decimalsOf(field);
}

void hexSingle(const QString &field)
{
    if (const auto v = FieldCodec::readHexSingle(field)) {
        const QString text = FieldCodec::writeHexSingle(*v);
        // The writer must give back the field itself, up to case: lower-case hex digits come back
        // upper-case.
        FUZZ_CHECK(text == field.toUpper());
        const auto back = FieldCodec::readHexSingle(text);
        FUZZ_CHECK(back && sameBits(*back, *v));
    }
}

void date(const QString &field)
{
    // A date that reads must write back to exactly the field it came from.
    if (const auto v = FieldCodec::readDate12(field))
        FUZZ_CHECK(FieldCodec::writeDate12(v->toDateTime()) == field);
}

void gasRecord(const QString &field)
{
    const auto record = FieldCodec::readGasRecord(field);
    if (!record)
        return;
    const QString text = FieldCodec::writeGasRecord(*record);
    // Only the written length and that it reads again are checked, not that the record is equal.
    FUZZ_CHECK(text.size() == FieldCodec::GasRecordLength);
    FUZZ_CHECK(FieldCodec::readGasRecord(text).has_value());
}

void gasTable(const QString &field)
{
    // Each table's entry, if one is read, only has to be written without failing.
    const QStringList fields = field.split(u',');
    for (const auto table : {FieldCodec::GasTable::LS, FieldCodec::GasTable::LI}) {
        const auto entry = FieldCodec::readGasTableEntry(fields, table);
        if (entry)
            FieldCodec::writeLsEntry(*entry);
    }
}

void text(const QString &field)
{
    const QString trimmed = FieldCodec::readText(field);
    FUZZ_CHECK(trimmed.size() <= field.size());
    // writeText must give exactly the asked width for any field, even zero.
    for (const int width : {0, 4, 11})
        FUZZ_CHECK(FieldCodec::writeText(field, width).size() == width);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    // An input without the selector byte is skipped.
    if (size < 1)
        return 0;
    using Reader = void (*)(const QString &);
    static const Reader readers[] = {decimal, hex, real, hexSingle, date, gasRecord, gasTable, text};
    const QString field = Fuzz::latin1(data + 1, size - 1);
    // The first byte modulo the 8 readers picks one: 10 % 8 = 2 picks real.
    readers[data[0] % (sizeof readers / sizeof readers[0])](field);
    return 0;
}
