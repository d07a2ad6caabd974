/*
 * Stateless gas-value helpers. Special codes are found by exact comparison in one table before any
 * formatting or scaling, so a code never shows as a number. Labels and the warning test read gas
 * data from the model passed in. Storing a gas record goes through FieldCodec's parser and then
 * the model's ApplyGasRecord.
 */
#include "model/GasValues.h"

#include "app/NumberText.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

namespace {

// One special reading code and the text shown for it.
struct SpecialCode
{
    float code;
    const char *text;
};

// Several codes map to the same text. Each is compared exactly as a float, and a value not listed
// counts as a measurement.
constexpr SpecialCode kSpecialCodes[] = {
    {56797, "*****"},     {-121, "*****"},      {65287, "?????"},     {-118, "?????"},
    {65535, "-----"},     {-101, "-----"},      {-102, "NORMAL"},     {-103, "WARNING"},
    {-104, "ALARM"},      {-105, "STEL"},       {-106, "TWA"},        {-107, "OVER"},
    {-130, "Fail(Air)"},  {-131, "Fail(Span)"}, {-132, "Fail(Sen.)"}, {-133, "Fail(Com.)"},
    {-134, "Fail(Ram)"},  {-135, "Fail(Rom)"},  {-136, "Fail(Ext.)"}, {-150, "Fail(ALK.)"},
    {-151, "Fail(NIMH)"}, {-152, "Fail(FLOW)"}, {-153, "Fail(RAM)"},  {-154, "Fail(ROM)"},
    {-155, "Fail(FRAM)"}, {-156, "Fail(FLA.)"}, {-157, "Fail(CLO.)"}, {-170, "CAL ON"},
    {-171, "CAL OFF"},    {-172, "CLEAR"},      {-173, "LEL"},        {-174, "ppm"},
    {-175, "vol"},        {-176, "ELE ON"},     {-177, "ELE OFF"},    {-178, "CAT ON"},
    {-179, "CAT OFF"},    {-180, "AIR"},
};

// Decimal places of a reading: 1, 2 or 3, any other count none.
int readingPlaces(int points)
{
    // A count of 4, or a negative one, gives no decimals.
    return (points >= 1 && points <= 3) ? points : 0;
}

// Levels used when the channel's own Warning is negative; channel 4 and any other index get 0.
float builtInWarningLevel(int channel)
{
    switch (channel) {
    case 0: return 10.0f;
    case 1: return 19.5f;
    case 2: return 10.0f;
    case 3: return 25.0f;
    default: return 0.0f;
    }
}

} // namespace

std::optional<QString> SpecialReadingText(float value)
{
    for (const SpecialCode &s : kSpecialCodes) {
        if (value == s.code)
            return QString::fromLatin1(s.text);
    }
    return std::nullopt;
}

QString FormatReading(float value, qint16 points, bool convert, float convParam)
{
    // Special codes are checked before scaling, so -101 stays "-----" even with conversion on.
    if (const auto special = SpecialReadingText(value))
        return *special;
    // With `convert` set, 12.0 and a Conv Param of 0.5 give 6.0, which is then rounded to the
    // channel's places.
    const float shown = convert ? value * convParam : value;
    return FormatDecimals(shown, readingPlaces(points));
}

float ReadingFromText(const QString &text)
{
    return FieldCodec::readLevel(text);
}

QString GasLabel(const QString &name, const QString &unit, float fullScale, qint16 points)
{
    if (FieldCodec::readText(name).isEmpty())
        return QStringLiteral("----(---)");
    // An exact -1 drops the full scale: GasLabel("O2", "%", -1, 1) gives "O2(%)".
    if (fullScale == -1.0f)
        return name + QLatin1Char('(') + unit + QLatin1Char(')');
    return name + QLatin1Char('(') + FormatDecimals(fullScale, points) + unit + QLatin1Char(')');
}

QString GasLabel(const clsInstrument &model, int channel, bool withFullScale)
{
    const QString name = model.GasName(channel);
    if (FieldCodec::readText(name).isEmpty())
        return QStringLiteral("----(---)");
    // Channel 4 never shows its full scale, whatever `withFullScale` says.
    if (channel == 4 || !withFullScale)
        return name + QLatin1Char('(') + model.GasUnit(channel) + QLatin1Char(')');
    return name + QLatin1Char('(') + FormatDecimals(model.GasFullScale(channel), model.GasPoint(channel)) +
           model.GasUnit(channel) + QLatin1Char(')');
}

bool ApplyGasInfoField(const QString &field, clsInstrument &model, int channel)
{
    const auto record = FieldCodec::readGasRecord(field);
    // A field the parser refuses leaves the model as it was.
    if (!record)
        return false;
    model.ApplyGasRecord(channel, *record);
    return true;
}

bool IsWarningLevel(const clsInstrument &model, int channel, float reading)
{
    const float warning = model.Warning(channel); // checks the index first
    // Warning is read before this early return, so a bad index still throws even for a negative
    // reading.
    if (reading < 0)
        return true;
    const float builtIn = builtInWarningLevel(channel);
    const QString name = model.GasName(channel);
    // Oxygen is recognised only by these exact names; "o2" or " O2" is judged like any other gas,
    // at or above the level.
    const bool oxygen = name == QLatin1String("O2") || name == QLatin1String("OXY");
    if (!oxygen)
        return reading >= (warning < 0 ? builtIn : warning);
    // AlarmO2 2 ignores the channel's Warning. An oxygen channel 1 then warns at 19.5 or below, so
    // 19.0 is true and 20.9 false.
    if (model.AlarmO2() == 2)
        return reading <= builtIn;
    // Otherwise a negative Warning falls back to the built-in level. Channel 1 with Warning -1
    // warns at 19.5 or below; with Warning 18, at 18 or below.
    return reading <= (warning < 0 ? builtIn : warning);
}
