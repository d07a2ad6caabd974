/*
 * Copies settings between two instrument models and keeps their change flags in step. CopySettings
 * runs three passes in a fixed order: catalogue rows value by value, the groups outside the
 * catalogue, then the "LS"/"LI" gas lists. With `all` set every value goes; otherwise only what
 * the source flags as changed. ClearAllChangeFlags lowers flags across the same kinds of settings
 * plus the calibration groups, and UnwrittenSettings reports the catalogue keys that still carry a
 * raised flag. All three reach catalogue flags through the rows' accessors, so a row without a
 * flag accessor never counts as changed.
 */
#include "model/CopySettings.h"

#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"

#include <QString>

#include <array>

namespace {

// One scalar group: copied when `all` is set or its flag is raised in the source.
template <typename Get, typename Set, typename Flag>
void copyGroup(clsInstrument &d, const clsInstrument &s, bool all, Get get, Set set, Flag flag)
{
    // These are member-function pointers: the flag and the getter are called on the source, the
    // setter on the destination. With `all` set the flag is not read at all.
    if (all || (s.*flag)())
        (d.*set)((s.*get)());
}

// Every setting of the catalogue, value by value; the gas list travels whole (below).
void copyCatalogue(clsInstrument &d, const clsInstrument &s, bool all)
{
    // Walks every catalogue row in table order; rows that share a code, such as the "GJ" rows, are
    // each copied separately.
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        // The "LS" rows are skipped because copyGasLists copies each entry whole, record first and
        // coefficients after, and brings the "LI" list with it.
        if (QLatin1String(row.code) == u"LS")
            continue;
        const SettingsCatalogue::Access &a = row.access;
        // A row built without a flag accessor has an empty `changed`, so an only-changed copy
        // never takes it; with `all` set every index goes.
        for (int i = 0; i < row.count; ++i)
            if (all || (a.changed && a.changed(s, i)))
                a.set(d, i, a.get(s, i));
    }
}

// Settings the window edits that no rule judges and no Update writes.
void copyOthers(clsInstrument &d, const clsInstrument &s, bool all)
{
    using C = clsInstrument;
    copyGroup(d, s, all, &C::HcMode, &C::setHcMode, &C::Change_HCMode);
    copyGroup(d, s, all, &C::StelTwaOnOff, &C::setStelTwaOnOff, &C::Change_StelTwaOnOff);
    copyGroup(d, s, all, &C::BumpTime, &C::setBumpTime, &C::Change_BumpTime);
    copyGroup(d, s, all, &C::BumpThreshold, &C::setBumpThreshold, &C::Change_BumpThreshold);
    copyGroup(d, s, all, &C::BumpFailAfter, &C::setBumpFailAfter, &C::Change_BumpFailAfter);
    copyGroup(d, s, all, &C::BumpFailCalTime, &C::setBumpFailCalTime, &C::Change_BumpFailCalTime);
    copyGroup(d, s, all, &C::LcBhMode, &C::setLcBhMode, &C::Change_LcBhMode);
    copyGroup(d, s, all, &C::BhTime, &C::setBhTime, &C::Change_BhTime);
    copyGroup(d, s, all, &C::LcBuzzer, &C::setLcBuzzer, &C::Change_LcBuzzer);
    copyGroup(d, s, all, &C::SpecType, &C::setSpecType, &C::Change_SpecType);
    // Each channel's three groups are judged by their own flags, so channel 2 can carry its zero
    // while channel 3 carries only its over-scale.
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        if (all || s.Change_AutoCal(i))
            d.setAutoCalib(i, s.AutoCalib(i));
        if (all || s.Change_Zero(i))
            d.setZero(i, s.Zero(i));
        if (all || s.Change_OverScale(i))
            d.setOverScale(i, s.OverScale(i));
    }
}

using LinearGet = double (clsInstrument::*)(int) const;
using LinearSet = void (clsInstrument::*)(int, double);
// A getter and setter pair for one coefficient, both taking the entry index.
struct Linear
{
    LinearGet get;
    LinearSet set;
};

// The eight linear coefficients of one "LS" or "LI" entry.
template <size_t N>
void copyLinear(clsInstrument &d, const clsInstrument &s, int e, const std::array<Linear, N> &fields)
{
    // Copies each coefficient of entry `e` in the order of `fields`.
    for (const Linear &f : fields)
        (d.*f.set)(e, (s.*f.get)(e));
}

void copyLsEntry(clsInstrument &d, const clsInstrument &s, int e)
{
    using C = clsInstrument;
    static const std::array<Linear, 8> fields{{{&C::LS_Linear1_a, &C::setLS_Linear1_a},
                                               {&C::LS_Linear1_b, &C::setLS_Linear1_b},
                                               {&C::LS_Linear1_c, &C::setLS_Linear1_c},
                                               {&C::LS_Linear1_d, &C::setLS_Linear1_d},
                                               {&C::LS_Linear2_a, &C::setLS_Linear2_a},
                                               {&C::LS_Linear2_b, &C::setLS_Linear2_b},
                                               {&C::LS_Linear2_c, &C::setLS_Linear2_c},
                                               {&C::LS_Linear2_d, &C::setLS_Linear2_d}}};
    // The entry record goes first, so the coefficients copied after it end up as the source's,
    // whatever applying the record left in them.
    d.ApplyLSEntry(e, s.LSEntry(e));
    copyLinear(d, s, e, fields);
}

void copyLiEntry(clsInstrument &d, const clsInstrument &s, int e)
{
    using C = clsInstrument;
    static const std::array<Linear, 8> fields{{{&C::LI_Linear1_a, &C::setLI_Linear1_a},
                                               {&C::LI_Linear1_b, &C::setLI_Linear1_b},
                                               {&C::LI_Linear1_c, &C::setLI_Linear1_c},
                                               {&C::LI_Linear1_d, &C::setLI_Linear1_d},
                                               {&C::LI_Linear2_a, &C::setLI_Linear2_a},
                                               {&C::LI_Linear2_b, &C::setLI_Linear2_b},
                                               {&C::LI_Linear2_c, &C::setLI_Linear2_c},
                                               {&C::LI_Linear2_d, &C::setLI_Linear2_d}}};
    d.ApplyLIEntry(e, s.LIEntry(e));
    copyLinear(d, s, e, fields);
}

// The "LI" list has no flag of its own: it travels with the "LS" data it belongs to.
void copyGasLists(clsInstrument &d, const clsInstrument &s, bool all)
{
    // Records whether any LS entry was copied, because the LI list follows only then.
    bool anyLs = false;
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        // An only-changed copy takes just the flagged entries: with only entry 3 flagged, that one
        // LS entry is copied, and then every LI entry.
        if (!all && !s.Change_LSData(e))
            continue;
        anyLs = true;
        copyLsEntry(d, s, e);
    }
    // With `all` off and no LS entry flagged, the LI list is left untouched.
    if (!all && !anyLs)
        return;
    for (int e = 0; e < clsInstrument::LIEntries; ++e)
        copyLiEntry(d, s, e);
}

} // namespace

void CopySettings(clsInstrument &destination, const clsInstrument &source, bool onlyChanged)
{
    const bool all = !onlyChanged;
    copyCatalogue(destination, source, all);
    copyOthers(destination, source, all);
    copyGasLists(destination, source, all);
    // The ROM number and clock values have no change flag, so only a full copy carries them.
    if (all) {
        destination.setRomNumber(source.RomNumber());
        destination.setSysDate(source.SysDate());
        destination.setSysDateOffset(source.SysDateOffset());
    }
}

void ClearAllChangeFlags(clsInstrument &model)
{
    // Lowers flags in the order CopySettings reads them: first those SetChangeFlags covers, then
    // each catalogue row's flag index by index, then the groups outside the catalogue.
    model.SetChangeFlags(false, false);
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        // Rows without a flag setter have no flag to lower and are skipped.
        if (row.access.setChanged)
            for (int i = 0; i < row.count; ++i)
                row.access.setChanged(model, i, false);
    }
    model.setChange_HCMode(false);
    model.setChange_StelTwaOnOff(false);
    model.setChange_BumpTime(false);
    model.setChange_BumpThreshold(false);
    model.setChange_BumpFailAfter(false);
    model.setChange_BumpFailCalTime(false);
    model.setChange_LcBhMode(false);
    model.setChange_BhTime(false);
    model.setChange_LcBuzzer(false);
    // The calibration groups are flagged by command code, and every code in this list is lowered
    // by name.
    for (const char *code : {"C1", "C2", "C8", "CW", "CY", "CV", "CX", "CB", "CE", "CK", "CC", "CF", "CM",
                             "CA", "CD", "CL", "C3", "C4", "C5"})
        model.setChange_Calib(QString::fromLatin1(code), false);
}

QStringList UnwrittenSettings(const clsInstrument &model)
{
    QStringList keys;
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        // A row without a flag accessor can never be unwritten, so it is never listed.
        if (!row.access.changed)
            continue;
        for (int i = 0; i < row.count; ++i) {
            if (row.access.changed(model, i)) {
                keys << QString::fromLatin1(row.key);
                // One raised index is enough: the key is added once and the rest of the row is not
                // checked.
                break;
            }
        }
    }
    // If two rows share a key, it still appears only once, at its first position.
    keys.removeDuplicates();
    return keys;
}
