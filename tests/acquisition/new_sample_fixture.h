#pragma once
// A run for the new-sample tests: standard 12 (row 1), unknowns "Basalt"
// (row 2) and "Glass" (row 3), a wavescan (row 4), and row 3 kept as sample
// setup; all channels on fixed spectrometers, so no position needs the
// instrument. Windows the routine opens are scripted by registering them
// under their names; the scripts run in place of the operator.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/new_sample.h"
#include "acquisition_fixture.h"
#include "analysis/element_editor.h"
#include "base/config_readers.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/table_reader.h"
#include "base/window_registry.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/sample_setups.h"
#include "database/samples.h"
#include "setup/new_sample.h"
#include "setup/sample_setup_window.h"
#include "setup/setup_run_window.h"

namespace tarvelin::test {

class NewSampleFixture : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Settings.NumberOfFixedSpecs = 4;
        Tables.ElementSymbols[11] = "Na";
        Tables.ElementSymbols[12] = "Mg";
        Tables.ElementSymbols[14] = "Si";
        Tables.ElementSymbols[26] = "Fe";
        InitShippedTables();
        CopyShippedFile("XLINE.DAT");
        CopyShippedFile("XEDGE.DAT");
        // Standards 12 (Mg metal) and 14 (Silicon) for default assignments.
        CopyShippedFile("STANDARD.MDB");
        ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
        NewSample = {};
        NewSampleDialog = {};
        SampleSetupWindow = {};
        SetupRunWindow = {};
        ElementEditor = {};
        Flags = {};
        DataRun(2);
        RunStandardList.NumberOfStandards = 2;
        RunStandardList.StandardNumbers[1] = 12;
        RunStandardList.StandardNames[1] = "Diopside";
        RunStandardList.StandardDescriptions[1] = "Natural diopside";
        RunStandardList.StandardNumbers[2] = 14;
        RunStandardList.StandardNames[2] = "Olivine";
        RunStandardList.StandardDescriptions[2] = "San Carlos";
        BuildRun();
        op().boxes.clear();
    }
    void TearDown() override {
        // The boxes tell why a failed test stopped.
        if (HasFailure())
            for (const ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        for (const char* name : {"FormNEW", "FormSETUPSAM", "FormSETUPRUN", "NewSetupLoad"}) RegisterWindow(name, {});
        RunTest::TearDown();
    }

    // Opens a new empty run named `name` with its run options stored.
    void OpenEmptyRun(const std::string& name) {
        OpenRun(ProgramData.ProgramVersion, name);
        SampleIndex = {};
        DataRun(2);
    }

    // A sample with analysed channels Si ka (1), Fe ka (2), Mg ka (3) on the
    // fixed spectrometers, and Na specified at 2.5 %.
    static SampleRecord Sample(std::int16_t type, const std::string& name) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Names = name;
        s.Descriptions = name + " description";
        s.KiloVolts = 15;
        s.TakeOffs = 40;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        const char* symbols[] = {"Si", "Fe", "Mg", "Na"};
        const char* crystals[] = {"TAP", "LIF", "TAP", ""};
        const std::int16_t motors[] = {0, 0, 0, 0};
        const std::int16_t orders[] = {1, 1, 2, 0};
        for (int c = 1; c <= 4; ++c) {
            s.Symbol[c] = symbols[c - 1];
            s.Xray[c] = c < 4 ? "ka" : "";
            s.Motor[c] = motors[c - 1];
            s.Crystal[c] = crystals[c - 1];
            s.Order[c] = orders[c - 1];
            s.StdAssign[c] = c < 4 ? 12 : 0;
            s.OnPeak[c] = 30000.0f + 1000.0f * static_cast<float>(c);
            s.Crystal2d[c] = crystals[c - 1][0] == 'L' ? 4.0267f : 25.745f;
            s.K[c] = 0.0002f;
        }
        s.AnalyzedChannelCount = 3;
        s.ChannelCount = 4;
        s.ElmPercent[4] = 2.5f;
        return s;
    }

    // Writes `s` as the run's next row.
    static std::int16_t Add(SampleRecord s) {
        DataMakeNewSample(s.Types, s);
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
        return SampleIndex.NumberOfSamples;
    }

    void BuildRun() {
        SampleRecord standard = Sample(1, "Diopside");
        standard.Numbers = 12;
        standard.OxideOrElementals = 1;
        Add(standard);
        SampleRecord basalt = Sample(2, "Basalt");
        basalt.OxideOrElementals = 1;
        basalt.FormulaElementFlags = true;
        basalt.FormulaElements = "O";
        basalt.FormulaRatios = 4;
        basalt.SpecifiedAreaPeakFactor[1] = 1.25f;
        Add(basalt);
        SampleRecord glass = Sample(2, "Glass");
        glass.OxideOrElementals = 1;
        glass.FormulaElementFlags = true;
        glass.FormulaElements = "O";
        glass.FormulaRatios = 6;
        glass.SpecifiedAreaPeakFactor[1] = 1.5f;
        glass.ElmPercent[4] = 3.5f;
        glass.VolatileCorrectionUnks[1] = 1;  // calibrated on Basalt
        glass.VolatileCorrectionUnks[2] = 2;  // on itself
        Add(glass);
        SampleRecord scan = Sample(3, "Scan");
        Add(scan);
        std::int16_t row = 3;
        std::string description = "Glass setup";
        SampleRecord setup;
        DataGetMDBSample(row, setup);
        DataSampleSetup(2, row, description, setup);
    }

    // Registers `script` as the window `name`; a script returning false
    // cancels the window.
    static void Script(std::string_view name, std::function<bool()> script) {
        RegisterWindow(name, [script] { Flags.CancelFlag = !script(); });
    }

    static SampleRecord Row(std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        return s;
    }

private:
    Restore<NewSampleState> newSample_{NewSample};
    Restore<ElementEditorState> editor_{ElementEditor};
    Restore<ProgramFlags> flags_{Flags};
    Restore<ProgramDataState> data_{ProgramData};
};

}  // namespace tarvelin::test
