#pragma once
// The analysis tests: small samples built in memory, the run options and
// settings the corrections read put back after each test, and the log read
// whether it has been flushed or not.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "physics/background_models.h"
#include "support/fixtures.h"

namespace tarvelin::test {

// Keeps the globals the analysis reads from reaching the next test.
struct AnalysisGlobalsGuard {
    Restore<RunOptionSet> options{RunOptions};
    Restore<ProgramSettings> settings{Settings};
    Restore<ProgramDataState> data{ProgramData};
    Restore<BackgroundModelGlobals> model{BackgroundModel};
    Restore<LogWindowState> log{Log};
    Restore<ProgressFlags> status{StatusFlags};
};

// A date-time `h` hours into the test day.
inline double Hours(double h) { return 46000 + h / 24; }

// Every correction off, so that a test switches on only what it checks.
inline void NoCorrections() {
    RunOptions.UseDeadtimeCorrectionFlag = false;
    RunOptions.UseBeamDriftCorrectionFlag = false;
    RunOptions.UseAggregateIntensitiesFlag = false;
    RunOptions.UseDriftFlag = true;
    Settings.DeadtimeCorrectionType = 1;
    ProgramData.NominalBeam = 20;
    Log.LogBuffer.clear();
    Log.WindowPending.clear();
    StatusFlags = {};
}

class AnalysisTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        NoCorrections();
    }
    std::string Logged() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

private:
    AnalysisGlobalsGuard globals_;
};

// An unknown with `channels` analysed channels of Si ka, Fe ka, Mg ka ... on
// spectrometer 1 and `lines` good data lines: on-peak 100, high off-peak 110,
// low off-peak 90, beam 20 nA; on-peak rate 1000 + 100 x channel + line,
// high off-peak 60, low off-peak 40 counts per second.
inline std::unique_ptr<SampleRecord> SmallSample(int channels = 2, int lines = 2) {
    static const char* const symbols[] = {"Si", "Fe", "Mg", "Al", "Ca", "Ti"};
    auto s = std::make_unique<SampleRecord>();
    InitSample(*s);
    s->Numbers = 1;
    s->Sets = 1;
    s->Types = 2;
    s->Names = "glass";
    s->TakeOffs = 40;
    s->KiloVolts = 15;
    s->AnalyzedChannelCount = static_cast<std::int16_t>(channels);
    s->ChannelCount = static_cast<std::int16_t>(channels);
    s->DataRows = static_cast<std::int16_t>(lines);
    s->GoodDataRows = static_cast<std::int16_t>(lines);
    for (int i = 1; i <= channels; ++i) {
        s->Symbol[i] = symbols[(i - 1) % 6];
        s->Xray[i] = "ka";
        s->Motor[i] = 1;
        s->Order[i] = static_cast<std::int16_t>(i);
        s->Crystal[i] = "TAP";
        s->OnPeak[i] = 100;
        s->HiPeak[i] = 110;
        s->LoPeak[i] = 90;
        s->TakeOffArray[i] = 40;
        s->KiloVoltsArray[i] = 15;
        s->DeadTime[i] = 3e-6f;
        s->LastOnCountTime[i] = 10;
    }
    for (int j = 1; j <= lines; ++j) {
        s->Number[j] = static_cast<std::int16_t>(j);
        s->Status[j] = -1;
        s->OnBeamCount[j] = 20;
        s->HiBeamCount[j] = 5;
        s->DateTime[j] = 46000 + j / 24.0;
        for (int i = 1; i <= channels; ++i) {
            s->OnCount[i][j] = static_cast<float>(1000 + 100 * i + j);
            s->HiCount[i][j] = 60;
            s->LoCount[i][j] = 40;
            s->OnBeamCountsArray[j][i] = 20;
        }
    }
    return s;
}

// The standards database `file` with the given standards (number, name,
// element symbols and weight percents), as the standards editor writes it.
struct TestStandard {
    int number;
    std::string name;
    std::vector<std::pair<std::string, float>> elements;
};
inline void MakeStandardDatabase(const std::string& file, const std::vector<TestStandard>& standards) {
    auto db = std::make_unique<Database>(Database::Create(file));
    db->CreateTable({"Standard",
                     {IntegerField("Numbers"), TextField("Names", 64), TextField("Descriptions", 255),
                      IntegerField("DisplayAsOxideFlags")},
                     {{"Standard Numbers", "Numbers", true, false}}});
    db->CreateTable({"Element",
                     {IntegerField("Number"), TextField("Symbol", 2), SingleField("Percent"), IntegerField("NumCat"),
                      IntegerField("NumOxd")},
                     {}});
    FileInfoAddTable(*db, DatabaseKind::Standard, 6.09f);
    for (const TestStandard& st : standards) {
        Recordset rs = db->OpenTable("Standard");
        rs.AddNew();
        rs.Set("Numbers", st.number);
        rs.Set("Names", st.name);
        rs.Set("Descriptions", st.name);
        rs.Set("DisplayAsOxideFlags", 0);
        rs.Update();
        Recordset el = db->OpenTable("Element");
        for (const auto& [symbol, percent] : st.elements) {
            el.AddNew();
            el.Set("Number", st.number);
            el.Set("Symbol", symbol);
            el.Set("Percent", percent);
            el.Set("NumCat", 1);
            el.Set("NumOxd", 2);
            el.Update();
        }
    }
}

}  // namespace tarvelin::test
