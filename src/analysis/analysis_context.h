#pragma once
// Everything one calculation works on, owned by whoever runs it (the Analyze
// window, the automatic analysis after an acquisition, a menu command), so
// that two calculations never share their results or standard arrays.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "analysis/calibration_curve_arrays.h"
#include "analysis/standard_drift.h"
#include "base/analysis_record.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "physics/line_results.h"

namespace tarvelin {

// What standard arrays were built from besides the sample's set-up: the run
// file and the standards database as they stood (the run file's change
// count, which every write moves, of this program or another; the standards
// database's state), and the options and
// program values the build reads. Arrays built from equal inputs are equal,
// so no writer of any of them has to tell the arrays.
struct StandardArrayInputs {
    std::uint64_t RunFile = 0;
    std::string Standards;  // StandardsState
    RunOptionSet Options;
    ProgramDataState Program;
    ProgramSettings Setting;

    // The inputs now, from the files' change counts as the caller read them.
    static StandardArrayInputs Now(std::uint64_t runFile, std::string standards) {
        return {runFile, std::move(standards), RunOptions, ProgramData, Settings};
    }
    // Whether arrays built from these are the arrays the inputs now build.
    bool AreNow(std::uint64_t runFile, const std::string& standards) const {
        return RunFile == runFile && Standards == standards && Options == RunOptions && Program == ProgramData &&
               Setting == Settings;
    }
};

// The analysis set-up of the last sample whose standard arrays were built:
// a sample with the same set-up reuses them. It holds everything of the
// sample the arrays are built from: each channel's conditions whether the
// sample combines conditions or not (a plain sample's channels match a
// standard's by other rules than a combined one's), its standards and what
// is measured. Starts empty (all zero).
struct AnalysisSetupCache {
    struct Channel {
        float TakeOff = 0;
        float KiloVolts = 0;
        float BeamCurrent = 0;
        float BeamSize = 0;
        std::string Symbol, Xray, Crystal;
        std::int16_t Motor = 0;
        bool IntegratedIntensitiesUseIntegratedFlag = false;
        std::int16_t StdAssign = 0;
        std::int16_t StdAssignsFlag = 0;
        std::int16_t DisableQuantFlag = 0;
        std::int16_t DisableAcqFlag = 0;
        std::array<std::string, MAXINTF> IntfElement{};
        std::array<std::int16_t, MAXINTF> IntfStd{};
        std::int16_t BackgroundType = 0;
        std::array<std::int16_t, MAXMAN> MANStdAssign{};
        std::int16_t MANLinearFitOrder = 0;
        std::int16_t MANAbsCorFlag = 0;
        bool operator==(const Channel&) const = default;
    };
    int NumberOfSamples = 0;
    int LastLineNumber = 0;
    bool IntegratedIntensitiesUseFlags = false;
    bool CombinedConditionsFlag = false;
    float TakeOffs = 0;
    float KiloVolts = 0;
    int AnalyzedChannelCount = 0;
    int ChannelCount = 0;
    Array1<Channel, MAXCHAN> Channels{};
    // The inputs the arrays held now were built from; none before the first
    // complete build.
    std::optional<StandardArrayInputs> BuiltFrom;
};

struct AnalysisContext {
    AnalysisContext() { InitStandards(Analysis); }

    AnalysisRecord Analysis;
    AnalysisLineResults LineResults;
    StandardDriftArrays Drift;  // assigned, interference and MAN standard sets
    AnalysisSetupCache Setup;
    CurveStandardArrays Curve;  // every run standard's sets, for the calibration curve

    // The outer iteration's "Invalid unknown correction factors" question:
    // Ignore silences it for the rest of the sample. The sample driver clears
    // it before the first line.
    bool IgnoreInvalidFactorsFlag = false;
};

}  // namespace tarvelin
