#pragma once
// What the benchmarks of an automated night share: the memory counters, the
// instrument and options of the night, its base sample with one line on each
// tunable spectrometer, and the traverse of unknowns in the position database.

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "acquisition/current_acquisition.h"
#include "acquisition_bench_fixture.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "memory_use.h"

namespace tarvelin::bench {

// Points per position sample: a run sample holds at most MAXROW lines.
constexpr int kPointsPerSample = 40;

// The rewrites of a file, checked as often as the benchmark likes: a rewrite
// replaces the file (a new inode), an append keeps it.
struct FileRewrites {
    std::string path;
    ino_t inode = 0;
    int count = 0;

    void Check() {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && st.st_ino != inode) {
            inode = st.st_ino;
            ++count;
        }
    }
};

// The simulated instrument and the options of an unattended traverse: no
// confirmation, focus, deflection or offsets between points, each point
// analysed as it is stored when `analysed`.
inline void SetUpNight(bool analysed) {
    ConfigureTunableSpectrometers(0);
    ConfigureMotorSteps();
    StartSimulatedInstrument();
    Settings.AutoAnalyzeFlag = analysed;
    Settings.IncrementXForAdditionalPoints = 0;
    Settings.IncrementYForReStandardizations = 0;
    RunOptions.UseConfirmDuringAcquisition = false;
    RunOptions.AutomateNewSampleBasisFlag = 0;
    RunOptions.UseAutoFocusFlag = false;
    RunOptions.UseBeamDeflection = false;
    ProgramData.NominalBeam = 20;
    DataRun(2);
}

// The traverse's conditions: one line on each spectrometer, short counts.
inline SampleRecord NightBaseSample() {
    SampleRecord base = TunableSample(2, "base");
    for (int c = 1; c <= base.ChannelCount; ++c) {
        SetPeakAndBackgroundCounts(base, c, 0.4f);
        base.BaseLine[c] = 0.5f;
        base.Window[c] = 4.5f;
        base.Gain[c] = 32;
        base.Bias[c] = 1320;
    }
    return base;
}

// Stores `base` as the run's current sample, which the automation's new
// samples take their elements and counts from.
inline void StoreNightBaseSample(SampleRecord& base) {
    DataMakeNewSample(2, base);
    DataReplaceAddSample(2, SampleIndex.NumberOfSamples, base);
    CurrentUpdateCurrent(base);
}

// A new position database holding `points` unknown points, kPointsPerSample
// to a position sample.
inline void AddTraverse(int points) {
    PositionOpenNewFile();
    const int samples = (points + kPointsPerSample - 1) / kPointsPerSample;
    for (int n = 1; n <= samples; ++n) {
        PositionSampleRecord s;
        s.Types = 2;
        s.Numbers = static_cast<std::int16_t>(n);
        s.Names = "traverse " + std::to_string(n);
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.TakeOffs = 40;
        PositionAddSample(static_cast<std::int16_t>(n), s);
        for (int k = 1; k <= kPointsPerSample && (n - 1) * kPointsPerSample + k <= points; ++k) {
            PositionRecord p;
            p.StageX = static_cast<float>(k);
            p.StageY = static_cast<float>(n);
            p.GrainNumber = 1;
            PositionAddPosition(static_cast<std::int16_t>(n), static_cast<std::int16_t>(k), p);
        }
    }
}

}  // namespace tarvelin::bench
