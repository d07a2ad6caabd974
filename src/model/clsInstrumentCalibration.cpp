/*
 * Keeps the sensor identity and calibration constants as lists of texts, one list per group, found
 * by a two-character command code through the kGroups table. calibGroupIndex turns a code into a
 * row number that also indexes m_calib and m_calibChanged. CalibFieldCount and HasCalibFlag answer
 * 0 or false for an unknown code, while the field and change-mark accessors throw InvalidCall for
 * it. setCalibFields replaces a whole group and, in flagged groups, raises that group's change
 * mark, which Change_Calib and setChange_Calib read and clear.
 */
#include "model/clsInstrument.h"

#include "app/TqError.h"

// Sensor identity and calibration constants: texts carried as received, grouped by the command
// that reads and writes them. The field order of each group is the order on the wire.

namespace {

// One row per group: fields is how many texts the group holds, and flagged says whether writing
// the group raises a change mark.
struct CalibGroupInfo
{
    const char *code;
    int fields;
    bool flagged;
};

// In the order of clsInstrument::CalibGroup.
constexpr CalibGroupInfo kGroups[] = {
    {"C1", 8, true}, {"C2", 8, true},  {"C8", 4, true},  {"CW", 2, true},  {"CY", 1, true},  {"CV", 2, true},
    {"CX", 1, true}, {"CB", 4, true},  {"CE", 1, true},  {"CK", 1, true},  {"CC", 4, true},  {"CF", 1, true},
    {"CM", 1, true}, {"CA", 4, true},  {"CD", 1, true},  {"CL", 1, true},  {"C3", 4, true},  {"C4", 4, true},
    {"C5", 4, true}, {"CN", 2, false}, {"OG", 2, false}, {"VG", 2, false}, {"V2", 7, false},
};

} // namespace

int clsInstrument::calibGroupIndex(const QString &code)
{
    // Keeps the table and the enum the same length, so a group added to one and not the other
    // fails to compile.
    static_assert(std::size(kGroups) == CalibGroupCount);
    // A linear search over the codes, e.g. "CW" is found at row 3.
    for (int g = 0; g < CalibGroupCount; ++g) {
        if (code == QLatin1String(kGroups[g].code))
            return g;
    }
    return -1;
}

namespace {

// Turns the -1 of an unknown code into an exception, so the accessors below never index the arrays
// with it.
int requireGroup(int g, const QString &code)
{
    if (g < 0)
        throw TqError(TqError::InvalidCall, QStringLiteral("no calibration group %1").arg(code));
    return g;
}

} // namespace

int clsInstrument::CalibFieldCount(const QString &code)
{
    const int g = calibGroupIndex(code);
    // For example, "V2" gives 7 and an unknown code gives 0.
    return g < 0 ? 0 : kGroups[g].fields;
}

bool clsInstrument::HasCalibFlag(const QString &code)
{
    const int g = calibGroupIndex(code);
    return g >= 0 && kGroups[g].flagged;
}

QStringList clsInstrument::CalibFields(const QString &code) const
{
    const int g = requireGroup(calibGroupIndex(code), code);
    QStringList fields;
    for (int f = 0; f < kGroups[g].fields; ++f)
        fields << m_calib[g][f];
    return fields;
}

void clsInstrument::setCalibFields(const QString &code, const QStringList &fields)
{
    const int g = requireGroup(calibGroupIndex(code), code);
    // The count must match exactly, e.g. "CW" with 3 texts throws "CW takes 2 fields, not 3"
    // before any text is stored.
    if (fields.size() != kGroups[g].fields)
        throw TqError(
            TqError::InvalidCall,
            QStringLiteral("%1 takes %2 fields, not %3").arg(code).arg(kGroups[g].fields).arg(fields.size()));
    for (int f = 0; f < kGroups[g].fields; ++f)
        m_calib[g][f] = fields.at(f);
    // The unflagged groups CN, OG, VG and V2 store their texts without raising a mark.
    if (kGroups[g].flagged)
        m_calibChanged[g] = true;
}

bool clsInstrument::Change_Calib(const QString &code) const
{
    const int g = requireGroup(calibGroupIndex(code), code);
    // Always false for an unflagged group.
    return kGroups[g].flagged && m_calibChanged[g];
}

void clsInstrument::setChange_Calib(const QString &code, bool v)
{
    const int g = requireGroup(calibGroupIndex(code), code);
    // Setting the mark of an unflagged group is ignored, so Change_Calib keeps answering false for
    // it.
    if (kGroups[g].flagged)
        m_calibChanged[g] = v;
}
