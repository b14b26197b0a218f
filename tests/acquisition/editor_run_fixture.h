#pragma once
// The run of the acquisition set-up editors' tests: an open run file, two
// tunable spectrometers (counters 1 and 2, travel 20000 to 90000), no fixed
// one, and a helper that stores a sample of a few channels, with or without
// data lines, as the run's next row.

#include <memory>
#include <string>

#include "base/config_tables.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/current_parameters.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "setup/new_sample.h"

namespace tarvelin::test {

class EditorRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        CurrentParameters = {};
        // The editors mark the current parameters changed for the next
        // sample: each test starts with them unchanged, whatever ran before.
        NewSample = {};
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 2;
        Settings.InterfaceType = 0;
        Settings.ColumnConditionPresent = false;
        Settings.OperatingVoltagePresent = false;
        RunOptions.UseDeadtimeCorrectionFlag = false;
        RunOptions.UseBeamDriftCorrectionFlag = false;
        for (int m = 1; m <= 2; ++m) {
            Tables.ScalerLabels[m] = "Sp" + std::to_string(m);
            Tables.MotLoLimit[m] = 20000;
            Tables.MotHiLimit[m] = 90000;
            Tables.NumberOfCrystals[m] = 2;
            Tables.CrystalNames[m][1] = "PET";
            Tables.CrystalNames[m][2] = "LIF";
        }
        // The editors load the run options from the run: it holds these.
        DataRun(2);
    }

    // A sample of `type` with `channels` analysed channels on spectrometer 1
    // (PET, on-peak 30000 + 1000 i, 10 s on, 5 s off) and `lines` data lines.
    static std::unique_ptr<SampleRecord> Sample(std::int16_t type, int channels, int lines) {
        static const char* const symbols[] = {"Si", "Fe", "Mg", "Al", "Ca", "Ti"};
        auto s = std::make_unique<SampleRecord>();
        InitSample(*s);
        s->Numbers = 1;
        s->Sets = 1;
        s->Types = type;
        s->Names = "glass";
        s->TakeOffs = 40;
        s->KiloVolts = 15;
        s->BeamCurrents = 20;
        s->BeamSizes = 1;
        s->AnalyzedChannelCount = s->ChannelCount = static_cast<std::int16_t>(channels);
        s->DataRows = s->GoodDataRows = static_cast<std::int16_t>(lines);
        for (int i = 1; i <= channels; ++i) {
            s->Symbol[i] = symbols[(i - 1) % 6];
            s->Xray[i] = "ka";
            s->Motor[i] = 1;
            s->Order[i] = static_cast<std::int16_t>(i);
            s->Crystal[i] = "PET";
            s->OnPeak[i] = 30000.0f + 1000.0f * static_cast<float>(i);
            s->HiPeak[i] = s->OnPeak[i] + 500;
            s->LoPeak[i] = s->OnPeak[i] - 500;
            s->TakeOffArray[i] = 40;
            s->KiloVoltsArray[i] = 15;
            s->BeamCurrentArray[i] = 20;
            s->BeamSizeArray[i] = 1;
            s->LastOnCountTime[i] = 10;
            s->LastHiCountTime[i] = 5;
            s->LastLoCountTime[i] = 5;
            s->LastCountFactor[i] = 1;
            s->LastMaxCount[i] = 100000000;
            s->LastWaveCountTime[i] = 1;
            s->LastPeakCountTime[i] = 1;
            s->LastQuickCountTime[i] = 1;
        }
        for (int j = 1; j <= lines; ++j) {
            s->Number[j] = static_cast<std::int16_t>(j);
            s->Status[j] = -1;
            s->OnBeamCount[j] = 20;
            s->HiBeamCount[j] = 20;
            s->DateTime[j] = 46000 + j / 24.0;
            for (int i = 1; i <= channels; ++i) {
                s->OnCount[i][j] = static_cast<float>(1000 + 100 * i + j);
                s->HiCount[i][j] = 60;
                s->LoCount[i][j] = 40;
                s->OnCountTime[i][j] = 10;
                s->HiCountTime[i][j] = 5;
                s->LoCountTime[i][j] = 5;
                s->OnBeamCountsArray[j][i] = 20;
            }
        }
        return s;
    }

    // Stores `s` as the run's next row and returns the row.
    std::int16_t Store(SampleRecord& s) {
        for (int j = 1; j <= s.DataRows; ++j) s.Number[j] = static_cast<std::int16_t>(++lines_);
        DataReplaceAddSample(0, ++rows_, s);
        DataGetMDBIndex(Files.RunFileName);
        return rows_;
    }

    // The sample stored at `row`.
    static std::unique_ptr<SampleRecord> Load(std::int16_t row) {
        auto s = std::make_unique<SampleRecord>();
        InitSample(*s);
        DataGetMDBSample(row, *s);
        return s;
    }

private:
    std::int16_t rows_ = 0;
    int lines_ = 0;
    Restore<NewSampleState> newSample_{NewSample};
};

}  // namespace tarvelin::test
