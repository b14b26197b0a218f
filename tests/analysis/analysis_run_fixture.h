#pragma once
// Analyses on a run built by the test: standard samples stored at chosen
// times (StdDriftRunTest), and with the shipped element and X-ray data and a
// standards database for the whole standard side (AnalyzeRunTest).

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/standard_drift.h"
#include "analysis/standard_preparation.h"
#include "analysis_fixture.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "database/run_fixture.h"
#include "database/samples.h"
#include "physics/zaf_record.h"

namespace tarvelin {
namespace {

using test::Hours;
using test::SmallSample;

// Standard sets read from a run built by the test.
class StdDriftRunTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        test::NoCorrections();
        unknown->StdAssign[1] = 101;  // Si ka
        unknown->StdAssign[2] = 102;  // Fe ka
    }

    struct Standard {
        int number;
        std::vector<double> hours;  // one good line at each
        float si = 1000;            // Si ka rate of the first line; each later line 1 higher
        float kiloVolts = 15;
        bool deleted = false;       // every line deleted
        float takeOff = 40;
        bool peakOnly = false;      // measured without off-peak counts
    };

    // Adds the standard sample at the next run row; channels Si ka and Fe ka
    // as the unknown's, Fe at twice the Si rate.
    void Add(const Standard& st) {
        auto s = SmallSample(2, static_cast<int>(st.hours.size()));
        s->Types = 1;
        s->Numbers = static_cast<std::int16_t>(st.number);
        s->Sets = static_cast<std::int16_t>(++rows);
        s->Names = "Std" + std::to_string(st.number);
        s->KiloVolts = st.kiloVolts;
        s->TakeOffs = st.takeOff;
        for (int i = 1; i <= 2; ++i) {
            s->KiloVoltsArray[i] = st.kiloVolts;
            s->TakeOffArray[i] = st.takeOff;
            if (st.peakOnly) s->BackgroundType[i] = 1;
        }
        for (int j = 1; j <= s->DataRows; ++j) {
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            s->DateTime[j] = Hours(st.hours[static_cast<std::size_t>(j - 1)]);
            s->Status[j] = st.deleted ? 0 : -1;
            s->OnCount[1][j] = st.si + static_cast<float>(j - 1);
            s->OnCount[2][j] = 2 * s->OnCount[1][j];
            for (int i = 1; i <= 2; ++i) s->HiCount[i][j] = s->LoCount[i][j] = 0;
        }
        s->GoodDataRows = st.deleted ? 0 : s->DataRows;
        DataReplaceAddSample(0, static_cast<std::int16_t>(rows), *s);
    }
    void AddAll(const std::vector<Standard>& standards) {
        for (const Standard& st : standards) Add(st);
        DataGetMDBIndex(Files.RunFileName);
    }

    void ExpectWarning(const std::string& text) {
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "UpdateGetStandards");
        EXPECT_EQ(op().boxes[0].text, text);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
    }
    std::string Logged() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

    int rows = 0, lineNumbers = 0;
    std::unique_ptr<SampleRecord> unknown = SmallSample(2, 1);
    std::unique_ptr<StandardDriftArrays> drift = std::make_unique<StandardDriftArrays>();

private:
    test::AnalysisGlobalsGuard globals_;
};

// The whole standard side of an analysis on a run: Si ka on standard 101
// (quartz), Fe ka on 102 (pure iron), with the shipped element and X-ray data.
class AnalyzeRunTest : public StdDriftRunTest {
protected:
    void SetUp() override {
        StdDriftRunTest::SetUp();
        // The element table of these runs: oxygen, silicon and iron only.
        Tables = ConfigTables{};
        InitVocabularies();
        const struct {
            int z;
            const char* symbol;
            float weight;
            int cations, oxygens;
        } elements[] = {{8, "o", 15.9994f, 0, 0}, {14, "si", 28.086f, 1, 2}, {26, "fe", 55.847f, 1, 1}};
        for (const auto& e : elements) {
            Tables.ElementSymbols[e.z] = e.symbol;
            Tables.ElementAtomicNumbers[e.z] = static_cast<std::int16_t>(e.z);
            Tables.ElementAtomicWeights[e.z] = e.weight;
            Tables.ElementCations[e.z] = static_cast<std::int16_t>(e.cations);
            Tables.ElementOxygens[e.z] = static_cast<std::int16_t>(e.oxygens);
        }
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        test::MakeStandardDatabase(folder() + "STANDARD.MDB",
                                   {{101, "Quartz", {{"si", 46.74f}, {"o", 53.26f}}}, {102, "Iron", {{"fe", 100}}}});
        AddAll({{101, {1}, 1000}, {102, {1}, 1500}});
        Flags.DebugMode = true;
    }
    int Count(const std::string& what) {
        const std::string log = Logged();
        int n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }
    int Loads() {
        int n = 0;
        for (const std::string& c : op().analysisStatus.labels) n += c.rfind("Loading Count Data for ", 0) == 0;
        return n;
    }
    void Analyze() { UpdateAnalyze(*context, *unknown, *standard); }

    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();

private:
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<ProgramFlags> flags_{Flags};
    test::Restore<ZAFRecord> zaf_{ZAF};
};

}  // namespace
}  // namespace tarvelin
