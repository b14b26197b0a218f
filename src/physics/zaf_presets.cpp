/*
 * Moves the matrix-correction choices between the run options, the MAC setting and a working
 * ZAFSelections, and fills six of them from a table of presets. ZAFCurrentSelections takes the
 * working copy, GetZAFAllSaveMAC can change its MAC type, and ZAFStoreSelections writes it back;
 * reading and storing walk the same table of member pairs, so a pair added there is carried both
 * ways. ZAFApplyPreset needs no working copy and writes to RunOptions directly.
 */
#include "physics/zaf_presets.h"

#include <filesystem>
#include <string>
#include <utility>

#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "physics/mac_tables.h"

namespace tarvelin {

// Each row is filled by position, so its values must keep the member order of ZAFPresetSelections.
// Numbers count from 1: izaf 3 reads presets[2], which is {1, 1, 5, 1, 1, 2}.
ZAFPresetSelections ZAFPreset(int izaf) {
    //                                         IBSC IMIP IPHI IABS IZED IBKS
    static const ZAFPresetSelections presets[kZAFPresetCount] = {
        {2, 1, 2, 9, 4, 4},    // 1 Armstrong/Love Scott (default)
        {1, 2, 5, 1, 1, 1},    // 2 Conventional Philibert/Duncumb-Reed
        {1, 1, 5, 1, 1, 2},    // 3 Heinrich/Duncumb-Reed
        {2, 1, 2, 4, 4, 4},    // 4 Love-Scott I
        {2, 1, 2, 6, 4, 4},    // 5 Love-Scott II
        {1, 5, 7, 14, 6, 0},   // 6 Packwood Phi(pz) (EPQ-91)
        {2, 3, 2, 10, 6, 0},   // 7 Bastin (original) Phi(pz)
        {3, 3, 4, 15, 5, 7},   // 8 Bastin PROZA Phi(pz) (EPQ-91)
        {3, 3, 4, 12, 5, 7},   // 9 Pouchou and Pichoir - Full
        {3, 3, 4, 13, 5, 7},   // 10 Pouchou and Pichoir - Simplified
    };
    if (izaf < 1 || izaf > kZAFPresetCount) ThrowRunTimeError(kSubscriptOutOfRange);
    return presets[izaf - 1];
}

namespace {

using SelectionField = std::int16_t ZAFSelections::*;
using OptionField = std::int16_t RunOptionSet::*;

// The selections the run options hold, each beside its run option.
constexpr std::pair<SelectionField, OptionField> kRunSelections[] = {
    {&ZAFSelections::CorrectionFlag, &RunOptionSet::CorrectionFlag},
    {&ZAFSelections::EmpiricalAlphaFlag, &RunOptionSet::EmpiricalAlphaFlag},
    {&ZAFSelections::IZAF, &RunOptionSet::IZAF},
    {&ZAFSelections::IMIP, &RunOptionSet::IMIP},
    {&ZAFSelections::IBSC, &RunOptionSet::IBSC},
    {&ZAFSelections::IPHI, &RunOptionSet::IPHI},
    {&ZAFSelections::IZED, &RunOptionSet::IZED},
    {&ZAFSelections::IBKS, &RunOptionSet::IBKS},
    {&ZAFSelections::IABS, &RunOptionSet::IABS},
    {&ZAFSelections::IFLU, &RunOptionSet::IFLU},
    {&ZAFSelections::IELC, &RunOptionSet::IELC},
};

}  // namespace

ZAFSelections ZAFCurrentSelections() {
    ZAFSelections s;
    for (const auto& [selection, option] : kRunSelections) s.*selection = RunOptions.*option;
    s.MACTypeFlag = Settings.MACTypeFlag;
    return s;
}

void ZAFStoreSelections(const ZAFSelections& s) {
    // Every store raises UpdateAlphaFactorsFlag, even when the selections are the same as before.
    for (const auto& [selection, option] : kRunSelections) RunOptions.*option = s.*selection;
    Settings.MACTypeFlag = s.MACTypeFlag;
    ZAFSetMACFile();
    RunOptions.UpdateAlphaFactorsFlag = true;
}

void GetZAFAllSaveMAC(int type, ZAFSelections& work) {
    const std::string name = MACTableFileName(type);
    if (name.empty()) ThrowRunTimeError(kSubscriptOutOfRange);
    const std::string file = Files.ProgramPath + name;
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as not found instead of
    // raising a filesystem exception. The type goes into `work` only after both checks.
    if (!std::filesystem::is_regular_file(file, ec)) {
        Fail("GetZAFAllSaveMAC", "File " + file + " was not found, please choose another MAC file",
             MsgBoxStyle::Exclamation);
    }
    work.MACTypeFlag = static_cast<std::int16_t>(type);
}

void ZAFApplyPreset(int izaf) {
    RunOptionSet& o = RunOptions;
    if (izaf != 0) {
        // The preset is looked up before the first assignment, so a number outside 0..10 raises
        // its error while the options are still unchanged.
        const ZAFPresetSelections p = ZAFPreset(izaf);
        o.IBSC = p.IBSC;
        o.IMIP = p.IMIP;
        o.IPHI = p.IPHI;
        o.IABS = p.IABS;
        o.IZED = p.IZED;
        o.IBKS = p.IBKS;
    }
    o.IZAF = static_cast<std::int16_t>(izaf);
}

}  // namespace tarvelin
