#include "database/run_options.h"

#include <cmath>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/quantity_ranges.h"
#include "base/sample_conditions.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/run_access.h"
#include "database/transactions.h"
#include "database/save_take_back.h"
#include "database/stored_values.h"

namespace tarvelin {

namespace {

template <class>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Owner = C;
    using Type = T;
};

template <auto Member>
RunOptionField GlobalOf(RunOptionGlobals& g) {
    using Owner = typename MemberOf<decltype(Member)>::Owner;
    if constexpr (std::is_same_v<Owner, ProgramSettings>)
        return &(g.Settings.*Member);
    else if constexpr (std::is_same_v<Owner, ProgramDataState>)
        return &(g.Data.*Member);
    else
        return &(g.Options.*Member);
}

// Each number is read through `stored`; by default any value of its type.
template <auto Member>
constexpr RunOptionColumn Col(std::string_view column, int textSize = 0, const QuantityRange* stored = nullptr) {
    using T = typename MemberOf<decltype(Member)>::Type;
    constexpr RunOptionKind kind = std::is_same_v<T, bool>           ? RunOptionKind::Flag
                                   : std::is_same_v<T, std::int16_t> ? RunOptionKind::Integer
                                   : std::is_same_v<T, float>        ? RunOptionKind::Single
                                                                     : RunOptionKind::Text;
    static_assert(kind != RunOptionKind::Text || std::is_same_v<T, std::string>);
    if (kind == RunOptionKind::Text) stored = nullptr;
    else if (!stored) stored = kind == RunOptionKind::Single ? &quantity::kStoredSingleNumber : &quantity::kStoredWholeNumber;
    return {column, kind, textSize, &GlobalOf<Member>, stored};
}

template <auto Member>
constexpr RunOptionColumn Col(std::string_view column, const QuantityRange& stored) {
    return Col<Member>(column, 0, &stored);
}

using S = ProgramSettings;
using D = ProgramDataState;
using O = RunOptionSet;

constexpr std::string_view kNominalBeam = "NominalBeam";

// The order is the order of reading and writing. The 75th column of the
// record, AcquireEDSWeightPercentsUseFlag, is neither read nor written.
constexpr RunOptionColumn kRunOptionsColumns[] = {
    Col<&D::NominalBeam>(kNominalBeam),
    Col<&O::IABS>("IABS", quantity::kAbsorptionSelection),
    Col<&O::IZED>("IZED", quantity::kStoppingPowerSelection),
    Col<&O::IBSC>("IBSC", quantity::kBackscatterCoefficientSelection),
    Col<&O::IMIP>("IMIP", quantity::kMeanIonizationSelection),
    Col<&O::IPHI>("IPHI"),
    Col<&O::IFLU>("IFLU", quantity::kFluorescenceSelection),
    Col<&S::MACTypeFlag>("MACTypeFlag", quantity::kMACTableSelection),
    Col<&O::CorrectionFlag>("CorrectionFlag", quantity::kCorrectionSelection),
    Col<&O::EmpiricalAlphaFlag>("EmpiricalAlphaFlag"),
    Col<&S::FaradayCountTime>("FaradayCountTime"),
    Col<&O::AcquisitionOrderFlag>("AcquisitionOrderFlag"),
    Col<&O::AcquisitionMotionFlag>("AcquisitionMotionFlag"),
    Col<&O::ReturnToOnPeakFlag>("ReturnToOnPeakFlag"),
    Col<&S::SpecBacklashFlag>("SpecBacklashFlag"),
    Col<&S::StageStdBacklashFlag>("StageStdBacklashFlag"),
    Col<&S::StageUnkBacklashFlag>("StageUnkBacklashFlag"),
    Col<&S::StageWavBacklashFlag>("StageWavBacklashFlag"),
    Col<&O::PeakCenterMethodFlag>("PeakCenterMethodFlag"),
    Col<&O::PeakCenterPreScanFlag>("PeakCenterPreScanFlag"),
    Col<&O::SyncSpecMotionBeamBlankFlag>("SyncSpecMotionBeamBlankFlag"),
    Col<&O::StdUnkMeasureFaradayFlag>("StdUnkMeasureFaradayFlag"),
    Col<&O::WavescanMeasureFaradayFlag>("WavescanMeasureFaradayFlag"),
    Col<&S::DefaultBlankBeamFlag>("DefaultBlankBeamFlag"),
    Col<&S::AutoAnalyzeFlag>("AutoAnalyzeFlag"),
    Col<&O::UseAutomatedPHAControlFlag>("UseAutomatedPHAControlFlag"),
    Col<&O::AcquireEDSWeightPercentsFlag>("AcquireEDSWeightPercentsFlag"),
    Col<&S::PeakOnAssignedStandardsFlag>("PeakOnAssignedStandardsFlag"),
    Col<&O::UseQuickStandardsFlag>("UseQuickStandardsFlag"),
    Col<&S::StandardPointsToAcquire>("StandardPointsToAcquire"),
    Col<&S::AutomateConfirmDelay>("AutomateConfirmDelay"),
    Col<&O::UseMACFlag>("UseMACFlag"),
    Col<&O::UseAPFFlag>("UseAPFFlag"),
    Col<&O::UseVolElFlag>("UseVolElFlag"),
    Col<&O::UseMANAbsFlag>("UseMANAbsFlag"),
    Col<&O::UseInterfFlag>("UseInterfFlag"),
    Col<&O::UseDetailedFlag>("UseDetailedFlag"),
    Col<&O::UseDriftFlag>("UseDriftFlag"),
    Col<&O::UseOffPeakElementsForMANFlag>("UseOffPeakElementsForMANFlag"),
    Col<&O::UseMANOnOffPeakElementsFlag>("UseMANOnOffPeakElementsFlag"),
    Col<&O::UseBeamDriftCorrectionFlag>("UseBeamDriftCorrectionFlag"),
    Col<&S::DefaultTakeOff>("DefaultTakeOff", quantity::kStoredSampleTakeoff),
    Col<&S::DefaultKiloVolts>("DefaultKilovolts", quantity::kStoredSampleKilovolts),
    Col<&S::DefaultBeamCurrent>("DefaultBeamCurrent"),
    Col<&S::DefaultBeamSize>("DefaultBeamSize"),
    Col<&O::UseDeadtimeCorrectionFlag>("UseDeadtimeCorrectionFlag"),
    Col<&O::AbsorbedCurrentMeasureFlag>("AbsorbedCurrentMeasureFlag"),
    Col<&S::DeadtimeCorrectionType>("DeadTimeCorrectionType"),
    Col<&O::UseAutoFocusFlag>("UseAutoFocusFlag"),
    Col<&S::AutoFocusStyle>("AutoFocusStyle"),
    Col<&S::AutoFocusInterval>("AutoFocusInterval"),
    Col<&O::AutomateNewSampleBasisFlag>("AutomateNewSampleBasisFlag"),
    Col<&O::LoadStdDataFromFileSetupFlag>("LoadStdDataFromFileSetupFlag"),
    Col<&O::UseAutomaticFormatForResultsFlag>("UseAutomaticFormatForResultsFlag"),
    Col<&S::PrintAnalyzedAndSpecifiedOnSameLineFlag>("PrintAnalyzedAndSpecifiedOnSameLineFlag"),
    Col<&S::FaradayCountsToCurrentFactor>("FaradayCountsToCurrentFactor", quantity::kStoredCountsToCurrentFactor),
    Col<&O::CalculateElectronandXrayRanges>("CalculateElectronandXrayRanges"),
    Col<&O::UseOxygenFromHalogensCorrection>("UseOxygenFromHalogensCorrection"),
    Col<&O::UseAlternatingOnAndOffPeakAcquisition>("UseAlternatingOnAndOffPeakAcquisition"),
    Col<&S::ColumnConditionMethod>("ColumnConditionMethod"),
    Col<&S::ColumnConditionString>("ColumnConditionString", 64),
    Col<&D::FaradayCurrentUnits>("FaradayCurrentUnits", 8),
    Col<&O::UseChargeBalanceCalculation>("UseChargeBalanceCalculation"),
    Col<&O::UseZeroPointCalibrationCurveFlag>("UseZeroPointCalibrationCurveFlag"),
    Col<&O::UseBeamDeflection>("UseBeamDeflection"),
    Col<&O::UseAutomaticFormatForResultsType>("UseAutomaticFormatForResultsType"),
    Col<&O::UseAPFOption>("UseAPFOption"),
    Col<&S::NumberOfFixedSpecs>("NumberofFixedSpecs", quantity::kFixedSpectrometers),
    Col<&S::NumberOfTunableSpecs>("NumberofTunableSpecs", quantity::kTunableSpectrometers),
    Col<&O::ExcelMethodOption>("ExcelMethodOption"),
    Col<&O::UseAggregateIntensitiesFlag>("UseAggregateIntensitiesFlag"),
    Col<&O::IBKS>("IBKS", quantity::kStoredBackscatterSelection),
    Col<&O::IZAF>("IZAF", quantity::kZAFSelection),
    Col<&O::IELC>("IELC", quantity::kElectronFractionSelection),
};

bool RunOptionsInFile(const RunOptionColumn& c) { return RunFileHasColumn(FileInfo.RunFileVersion, "Run", c.Column); }

// Calls f(column, global) for each column the open run's version has, in order.
template <class F>
void ForEachColumnInFile(RunOptionGlobals& g, F&& f) {
    for (const RunOptionColumn& c : kRunOptionsColumns)
        if (RunOptionsInFile(c)) std::visit([&](auto* field) { f(c, field); }, c.Global(g));
}

// A factor of 0 or 1 means the file and the program hold the same number.
// Says in the log, once for the file, column and value, that a stored value
// of table Run is not taken, why, and what the program holds instead.
void SayNotTaken(std::string_view column, const std::string& stored, const std::string& why,
                 const std::string& used) {
    static std::set<std::string> said;
    std::string text = "Table Run in " + Files.RunFileName + " has a " + std::string(column) + " of " + stored +
                       ", " + why + "; " + used;
    if (said.insert(text).second) IOWriteLog(text);
}

// Keeps `own` in place of a loaded value outside `range`, and says so.
void HoldRunValue(float& value, float own, const QuantityRange& range, std::string_view column) {
    if (range.HoldsSingle(value)) return;
    SayNotTaken(column, StrPlain(value), "out of range (must be " + range.RangeText() + ")",
                StrPlain(own) + " is used");
    value = own;
}

// The nominal beam is the reference the run's counts were normalised to,
// loaded as stored whatever was measured or typed then, so that a
// re-analysis gives the results it gave. One below 0, or past a single once
// converted, was never a beam current: it is taken as not measured (0), so
// that the next acquisition asks for it again.
float LoadNominalBeam(double stored, const std::string& storedText, float factor) {
    const double current = stored / BeamUnitFactor(factor);
    // Converted as the save converts back, so that what no edit changed
    // is written back as it was stored.
    if (quantity::kStoredNominalBeam.HoldsSingle(current))
        return BeamCurrentOfReading(static_cast<float>(stored), factor);
    SayNotTaken(kNominalBeam, storedText, "which is no beam current", "it is taken as not measured (0)");
    return 0;
}

// A spectrometer count other than the one the settings file configured
// cannot be used: the scaler tables (SCALERS.DAT) and every scaler number
// describe that many spectrometers, and no other.
void RefuseOtherSpectrometers(const Recordset& rs, const StoredPlace& at, std::string_view column, int stored,
                              int own, std::string_view kind) {
    if (stored == own) return;
    RefuseStoredValueAt(rs.Get(column), at, column,
                      "is not the " + StrNoBlank(own) + " " + std::string(kind) +
                          " spectrometers the settings file configures this program for");
}

void LoadRunOptions(Database& db, RunOptionGlobals& g) {
    const float ownCountTime = g.Settings.FaradayCountTime;
    // These have no default of their own anywhere else: a run that does not
    // store them must not keep the previous run's choice.
    g.Options.UseAlternatingOnAndOffPeakAcquisition = false;
    g.Options.UseChargeBalanceCalculation = false;
    g.Options.UseBeamDeflection = false;
    g.Options.UseAggregateIntensitiesFlag = false;

    Recordset rs = db.OpenTable("Run");
    // The run's options are one row: a second leaves no way to know which
    // options the run was measured and analysed with.
    if (rs.RecordCount() != 1)
        throw RunRefusal{"Table Run in " + Files.RunFileName + " has " + StrNoBlank(static_cast<int>(rs.RecordCount())) +
                         " rows; a run has exactly one"};
    const StoredPlace at{"Run", 0, Files.RunFileName};
    const std::int16_t ownFixed = g.Settings.NumberOfFixedSpecs, ownTunable = g.Settings.NumberOfTunableSpecs;
    std::optional<double> storedNominal;
    ForEachColumnInFile(g, [&](const RunOptionColumn& c, auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, std::string>) {
            *field = rs.Text(c.Column);
        } else {
            const StoredKind kind = std::is_same_v<T, float> ? StoredKind::Single : StoredKind::Whole;
            const double value = StoredInRange(rs.Get(c.Column), at, c.Column, *c.Stored, kind);
            if (c.Column == kNominalBeam)
                storedNominal = value;
            else if constexpr (std::is_same_v<T, bool>)
                *field = value != 0;
            else
                *field = static_cast<T>(value);
        }
    });
    // Selections that are read only with another one: the phi(pz) equation
    // with the absorption corrections past 6, the alpha factors with the
    // alpha-factor corrections.
    const auto refuseUnlisted = [&](std::string_view column, int value, const QuantityRange& list) {
        if (!list.Holds(value))
            RefuseStoredValueAt(rs.Get(column), at, column, "is not a selection " + list.RangeText());
    };
    if (g.Options.IABS > 6) refuseUnlisted("IPHI", g.Options.IPHI, quantity::kPhiRhoZSelection);
    if (g.Options.CorrectionFlag >= 1 && g.Options.CorrectionFlag <= 3)
        refuseUnlisted("EmpiricalAlphaFlag", g.Options.EmpiricalAlphaFlag, quantity::kEmpiricalAlphaSelection);
    for (const RunOptionColumn& c : kRunOptionsColumns) {
        if (!RunOptionsInFile(c)) continue;
        if (c.Column == "NumberofFixedSpecs")
            RefuseOtherSpectrometers(rs, at, c.Column, g.Settings.NumberOfFixedSpecs, ownFixed, "fixed");
        else if (c.Column == "NumberofTunableSpecs")
            RefuseOtherSpectrometers(rs, at, c.Column, g.Settings.NumberOfTunableSpecs, ownTunable, "tunable");
    }

    // Background choices above 9 come from a version that numbered them
    // differently: they fall back to the default with the electron option on.
    if (g.Options.IBKS > 9) {
        g.Options.IBKS = 4;
        g.Options.IELC = 1;
    }

    if (RunOptionsInFile(kRunOptionsColumns[0])) {
        g.Data.NominalBeam = LoadNominalBeam(*storedNominal, StoredValueText(rs, kNominalBeam),
                                             g.Settings.FaradayCountsToCurrentFactor);
        g.Data.StoredNominalBeam = static_cast<float>(*storedNominal);
    }
    // A beam count time is sent: one the Count Times boxes could not hold (a
    // damaged run, or one written for another counter) keeps the program's
    // own.
    HoldRunValue(g.Settings.FaradayCountTime, ownCountTime, FaradayCountRange(g.Settings), "FaradayCountTime");
}

// Writes the record inside the caller's transaction.
void WriteRunOptions(Database& db, RunOptionGlobals& g) {
    Recordset rs = db.OpenTable("Run");
    rs.MoveFirst();
    rs.Edit();
    ForEachColumnInFile(g, [&](const RunOptionColumn& c, auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_same_v<T, bool>)
            rs.Set(c.Column, FlagValue(*field));
        else if constexpr (std::is_same_v<T, std::int16_t>)
            rs.Set(c.Column, static_cast<int>(*field));
        else if constexpr (std::is_same_v<T, float>)
            rs.Set(c.Column, *field);
        else
            rs.Set(c.Column, CutText(*field, c.TextSize));
    });
    const float setting = g.Settings.FaradayCountsToCurrentFactor;
    if (BeamUnitFactor(setting) != 1)
        rs.Set(kNominalBeam, BeamReadingToStore(g.Data.NominalBeam, g.Data.StoredNominalBeam, setting));
    rs.Update();
}

void SaveRunOptions(Database& db, RunOptionGlobals& g) {
    TransactionGuard tx("DataRun", Files.RunFileName);
    WriteRunOptions(db, g);
    tx.Commit();
}

// Puts run options loaded into copies into the program. The nominal beam's
// stored value goes with the nominal beam: a save compares the current with
// it to write back what no edit changed as it was stored, and the stored
// value of another run, or of none, would not give that current.
void TakeLoadedRunOptions(RunOptionGlobals& loaded) {
    RunOptionGlobals live = LiveRunOptionGlobals();
    for (const RunOptionColumn& c : kRunOptionsColumns)
        std::visit([&](auto* to) { *to = *std::get<decltype(to)>(c.Global(loaded)); }, c.Global(live));
    live.Data.StoredNominalBeam = loaded.Data.StoredNominalBeam;
}

// After a refused write the program holds what the run holds: the run
// options are read again from the file the write left as it was. A read
// that fails too leaves them as they are.
void TakeBackRunOptions(Database& db) {
    try {
        ProgramSettings settings = Settings;
        ProgramDataState data = ProgramData;
        RunOptionSet options = RunOptions;
        RunOptionGlobals loaded{settings, data, options};
        LoadRunOptions(db, loaded);
        TakeLoadedRunOptions(loaded);
    } catch (...) {
    }
}

}  // namespace

RunOptionGlobals LiveRunOptionGlobals() { return {Settings, ProgramData, RunOptions}; }

std::span<const RunOptionColumn> RunOptionColumns() { return kRunOptionsColumns; }

RunFileWrite DataRunWrite() {
    return {"DataRun", [](Database& db) {
                if (SaveTakingBack()) return TakeBackRunOptions(db);
                RunOptionGlobals live = LiveRunOptionGlobals();
                WriteRunOptions(db, live);
            }};
}

RunOptionsEdit::RunOptionsEdit() {
    DataRun(1);
    settings_ = Settings;
    data_ = ProgramData;
    options_ = RunOptions;
}

void RunOptionsEdit::Store() const {
    ProgramSettings settings = settings_;
    ProgramDataState data = data_;
    RunOptionSet options = options_;
    // The scope takes what it puts back as it opens: the file's values, with
    // the edit held aside meanwhile.
    std::swap(settings, Settings);
    std::swap(data, ProgramData);
    std::swap(options, RunOptions);
    const SaveScope scope;
    Settings = std::move(settings);
    ProgramData = std::move(data);
    RunOptions = std::move(options);
    DataRun(2);
}

void DataRun(std::int16_t mode) {
    static constexpr std::string_view title = "DataRun";
    RequireRunFile(title);
    if (mode != 1) {
        WithRunDatabase(title, [&](Database& db) {
            if (mode == 2) {
                RunOptionGlobals live = LiveRunOptionGlobals();
                try {
                    SaveRunOptions(db, live);
                } catch (...) {
                    // An open save scope has put the program's values back.
                    if (!SaveScopeOpen()) TakeBackRunOptions(db);
                    throw;
                }
            }
        });
        return;
    }

    ProgramSettings settings = Settings;
    ProgramDataState data = ProgramData;
    RunOptionSet options = RunOptions;
    RunOptionGlobals loaded{settings, data, options};
    WithRunDatabase(title, [&](Database& db) { LoadRunOptions(db, loaded); });
    TakeLoadedRunOptions(loaded);
}

}  // namespace tarvelin
