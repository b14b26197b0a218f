// Every walk over the run's samples (the exports, Plot! to the graph and to a
// data file with its Surfer script and its axis lists, the Analyze window's
// batch, its standard intensities listing, its data display and its combined
// analysis) over a run holding, between a first and a last unknown, one
// unknown for each way the analysis can refuse a sample and one the file
// cannot load: the first and the last are written, each refused one is named
// once, and only a Cancel ends the walk.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "analysis/analyze_window_fixture.h"
#include "analysis/combined_samples.h"
#include "analysis/sample_data.h"
#include "analysis/sample_lists.h"
#include "analysis/standard_intensities.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/settings.h"
#include "export_fixture.h"
#include "reports/custom_exports.h"
#include "reports/export_common.h"
#include "reports/mervix_export.h"
#include "reports/plot_data.h"
#include "reports/stratagem_export.h"

namespace tarvelin {
namespace {

using test::RefusedSample;

class RefusedWalkTest : public test::ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        Custom4 = {};
        StrataGem = {};
        PlotSetup = {};
        BuildRefusedRun();
        WriteFile("GRIDBB.BAS", "Sub GridAll\r\nEnd Sub\r\n");
        SetPlotGraphProcedure([this](bool& changed, int, bool, bool, int, int, bool, const PlotGraphData& data,
                                     const SampleRecord&, PlotOffPeaks&) {
            changed = false;
            drawn.push_back(data);
            return false;
        });
        window.ShowResults = [this](const AnalysisContext&, const SampleRecord& s) { analysed.insert(s.Numbers); };
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& b : op().boxes) std::cerr << "box " << b.title << ": " << b.text << "\n";
        SetPlotGraphProcedure({});
        PlotSetup = {};
        Custom4 = {};
        StrataGem = {};
        StatusFlags.AnalysisCancelFlag = false;
        ExportRunTest::TearDown();
    }

    // A walk as its command starts it, and how many of First and Last it
    // wrote.
    struct Walk {
        const char* name;
        const char* closingTitle;
        std::function<void(RefusedWalkTest&)> run;
        std::function<int(RefusedWalkTest&)> written;
        // The samples it names.
        std::function<std::vector<RefusedSample>()> named;
        // A Cancel is pressed at the second status caption that begins so;
        // none: at the caption naming LowKv or at the fourth line
        // calculated.
        const char* cancelAt = nullptr;
    };

    // Every output of an earlier walk removed, the boxes and the log cleared.
    void Fresh() {
        std::filesystem::remove_all(folder() + "UserData");
        std::filesystem::create_directories(folder() + "UserData");
        for (const char* f : {"F3.DAT", "F4.DAT", "M.DAT", "S.txt", "map.dat", "map.BAS"})
            std::filesystem::remove(folder() + f);
        op().boxes.clear();
        op().answers.clear();
        op().fileAnswers.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        drawn.clear();
        view.tables.clear();
        analysed.clear();
        StatusFlags.AnalysisCancelFlag = false;
    }

    // Whether `text` holds "First" and "Last": 0, 1 or 2.
    static int FirstAndLast(const std::string& text) {
        return (text.find("First") != std::string::npos ? 1 : 0) + (text.find("Last") != std::string::npos ? 1 : 0);
    }
    int InUserData() const {
        std::string names;
        for (const auto& f : std::filesystem::directory_iterator(folder() + "UserData"))
            names += f.path().filename().string() + "\n" + Read(f.path().string());
        return FirstAndLast(names);
    }

    // Plot!: the unknowns all selected, Line Numbers against `y`.
    void PlotAll(const std::string& y) {
        PlotLoad(*session);
        PlotTypeClick(*session, 2);
        PlotControls& c = session->Controls;
        c.ListPlot.Selected.assign(c.ListPlot.ListCount(), true);
        const auto find = [&](const std::string& text) {
            for (std::size_t i = 0; i < c.ListXAxis.Items.size(); ++i)
                if (c.ListXAxis.Items[i].Text == text) return static_cast<int>(i);
            ADD_FAILURE() << "no item " << text;
            return 0;
        };
        c.ListXAxis.SelectOnly(find("Line Numbers"));
        c.ListYAxis.Selected.assign(c.ListYAxis.Items.size(), false);
        c.ListYAxis.Selected[static_cast<std::size_t>(find(y))] = true;
    }

    // The walks, as their commands start them.
    static std::vector<Walk> Walks() {
        const auto all = [] { return test::RefusedSamples(); };
        // StrataGem refuses a selection holding a sample without an
        // undeleted line before it writes (see custom_exports_test).
        const auto withoutAllDeleted = [] {
            std::vector<RefusedSample> r = test::RefusedSamples();
            r.pop_back();
            return r;
        };
        return {
            {"custom format #1", "OutputSaveCustom1",
             [](RefusedWalkTest& t) { OutputSaveCustom1(*t.context, *t.sample, *t.standard); },
             [](RefusedWalkTest& t) { return t.InUserData(); }, all},
            {"custom format #2", "OutputSaveCustom2",
             [](RefusedWalkTest& t) {
                 t.op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::No};
                 OutputSaveCustom2(*t.context, *t.sample, *t.standard);
             },
             [](RefusedWalkTest& t) { return t.InUserData(); }, all},
            {"custom format #3", "OutputSaveCustom3",
             [](RefusedWalkTest& t) {
                 t.op().answers = {MsgBoxAnswer::Yes};
                 t.op().fileAnswers = {t.folder() + "F3.DAT"};
                 OutputSaveCustom3(*t.context, *t.sample, *t.standard);
             },
             [](RefusedWalkTest& t) { return FirstAndLast(Read(t.folder() + "F3.DAT")); }, all},
            {"custom format #4", "OutputSaveCustom4",
             [](RefusedWalkTest& t) {
                 t.op().fileAnswers = {t.folder() + "F4.DAT"};
                 OutputSaveCustom4(1, 2, false, 0, *t.context, *t.sample, *t.standard);
             },
             [](RefusedWalkTest& t) { return FirstAndLast(Read(t.folder() + "F4.DAT")); }, all},
            // Its records carry no names: five lines for each of the three
            // lines of a sample.
            {"Mervix", "TarvFormOutputSaveMervixFormat",
             [](RefusedWalkTest& t) {
                 t.op().fileAnswers = {t.folder() + "M.DAT"};
                 TarvFormOutputSaveMervixFormat();
             },
             [](RefusedWalkTest& t) { return static_cast<int>(Lines(Read(t.folder() + "M.DAT")).size() / 15); },
             [] {
                 // The sample the count corrections leave nothing of is
                 // counted at combined conditions, which Mervix names first.
                 std::vector<RefusedSample> r = test::RefusedSamples();
                 r.front().reason = "Not written, counted at combined conditions (a Mervix record holds one voltage)";
                 return r;
             }},
            // Three k-ratio blocks for each sample written.
            {"StrataGem", "OutputStrataGemSave",
             [](RefusedWalkTest& t) {
                 StrataGemView view;
                 OutputStrataGemLoad(view);
                 for (std::size_t k = 0; k < view.ListSelected.ListCount(); ++k)
                     view.ListSelected.Selected[k] =
                         !test::NoUndeletedLine(SampleIndex.SampleNames[view.ListSelected.ItemData[k]]);
                 t.op().fileAnswers = {t.folder() + "S.txt"};
                 OutputStrataGemSave(view);
             },
             [](RefusedWalkTest& t) {
                 int blocks = 0;
                 for (const std::string& l : Lines(Read(t.folder() + "S.txt"))) blocks += l.rfind("$K ", 0) == 0;
                 return blocks / 3;
             },
             withoutAllDeleted},
            {"Plot! to the graph", "PlotGetData",
             [](RefusedWalkTest& t) {
                 t.PlotAll("Fe Elemental Percents");
                 PlotOutput(*t.session);
             },
             [](RefusedWalkTest& t) { return t.drawn.empty() ? 0 : t.drawn[0].m / 3; }, all},
            // Counts need no analysis: only what the count corrections and
            // the check of the x-ray lines refuse is left out.
            {"Plot! to a data file with its Surfer script", "PlotGetData",
             [](RefusedWalkTest& t) {
                 t.PlotAll("Fe On Peak Counts");
                 PlotTargetClick(*t.session, PlotTarget::File);
                 t.session->Controls.CheckSurferBASFile = true;
                 SetXYStageIndex(*t.session);
                 Settings.SurferOutputVersionNumber = 6;
                 t.op().fileAnswers = {t.folder() + "map.dat"};
                 PlotOutput(*t.session);
             },
             [](RefusedWalkTest& t) {
                 return std::filesystem::exists(t.folder() + "map.dat") && std::filesystem::exists(t.folder() + "map.BAS")
                            ? 2
                            : 0;
             },
             [] {
                 std::vector<RefusedSample> r;
                 for (const RefusedSample& s : test::RefusedSamples())
                     for (const char* name : {"Broken", "LowKv", "No emission", "No edge", test::kUnreadable, "All deleted"})
                         if (s.sample.name == name) r.push_back(s);
                 return r;
             }},
            {"Analyze, several samples", "AnalyzeAll",
             [](RefusedWalkTest& t) {
                 AnalyzeUpdateList(0, {}, t.window.ListAnalyze);
                 auto& list = t.window.ListAnalyze;
                 for (std::size_t k = 0; k < list.ListCount(); ++k)
                     list.Selected[k] = SampleIndex.SampleTypes[list.ItemData[k]] == 2;
                 StatusFormShown shown(ProgressWindow::AnalysisStatus);
                 AnalyzeAll(0, *t.context, *t.sample, *t.standard, t.window);
             },
             [](RefusedWalkTest& t) { return static_cast<int>(t.analysed.count(1) + t.analysed.count(3)); }, all},
            // "List Report": each sample's label is logged as it is reached,
            // its standard intensities when its setup differs from the one
            // before.
            {"the standard intensities of several samples", "SampleTypeIntensities",
             [](RefusedWalkTest& t) {
                 t.SelectUnknowns(t.window.ListAnalyze);
                 SampleTypeIntensities(t.window);
             },
             [](RefusedWalkTest& t) {
                 const std::string log = t.op().logWindow + Log.WindowPending + Log.LogBuffer;
                 const auto from = log.find("Selected Samples...");
                 return from == std::string::npos ? 0 : FirstAndLast(log.substr(from));
             },
             // The listing needs the standards and the x-ray data, not the
             // counts of the sample itself.
             [] {
                 return Only({"Unassigned", "Missing std", "Missing intf", "Wrong std", "LowKv", "No emission",
                              "No edge", test::kUnreadable});
             },
             "Loading Standard, Interference"},
            // "Data": the counts of each sample shown in turn, every line
            // deleted or not; only what the file cannot load is left out.
            {"the data of several samples", "SampleGetData",
             [](RefusedWalkTest& t) {
                 t.SelectUnknowns(t.view.list);
                 SampleGetData(t.view, *t.records);
             },
             [](RefusedWalkTest& t) {
                 std::string shown;
                 for (const SampleGridTable& table : t.view.tables) shown += table.Description + "\n";
                 return FirstAndLast(shown);
             },
             [] { return Only({test::kUnreadable}); }},
        };
    }

    // The unknowns of the run selected in `list`.
    static void SelectUnknowns(SampleListBox& list) {
        AnalyzeUpdateList(0, {}, list);
        for (std::size_t k = 0; k < list.ListCount(); ++k)
            list.Selected[k] = SampleIndex.SampleTypes[list.ItemData[k]] == 2;
    }
    // The refused samples of these names.
    static std::vector<RefusedSample> Only(std::initializer_list<const char*> names) {
        std::vector<RefusedSample> r;
        for (const RefusedSample& s : test::RefusedSamples())
            for (const char* name : names)
                if (s.sample.name == name) r.push_back(s);
        return r;
    }

    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();
    std::shared_ptr<PlotSession> session = std::make_shared<PlotSession>();
    AnalyzeWindowControls window;
    test::FakeAnalyzeView view;
    std::unique_ptr<AnalyzeRecords> records = std::make_unique<AnalyzeRecords>();
    std::vector<PlotGraphData> drawn;
    std::set<int> analysed;  // the numbers of the unknowns the window was shown

private:
    test::Restore<ProgramSettings> settings_{Settings};
};

TEST_F(RefusedWalkTest, EveryWalkWritesTheOthersWholeAndNamesEachRefusedSampleOnce) {
    for (const Walk& w : Walks()) {
        SCOPED_TRACE(w.name);
        Fresh();
        try {
            w.run(*this);
        } catch (const Abort&) {
            ADD_FAILURE() << "the walk ended";
            continue;
        }
        EXPECT_EQ(w.written(*this), 2) << "the first and the last written";
        ExpectEachNamedOnce(w.closingTitle, w.named());
    }
}

// A Cancel of the analysis status window after the first sample ends the
// walk: the last sample is not written and no box names the samples left
// out so far. It is the operator's stop, no refusal.
TEST_F(RefusedWalkTest, ACancelStillEndsEveryWalk) {
    for (const Walk& w : Walks()) {
        SCOPED_TRACE(w.name);
        Fresh();
        int calculating = 0, atCaption = 0;
        op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
            const bool cancel = w.cancelAt ? text.rfind(w.cancelAt, 0) == 0 && ++atCaption == 2
                                           : text.find("LowKv") != std::string::npos ||
                                                 (text.rfind("Calculating Line", 0) == 0 && ++calculating == 4);
            if (cancel) StatusFormCancel(ProgressWindow::AnalysisStatus);
        };
        bool stopped = false;
        try {
            w.run(*this);
        } catch (const Refusal& r) {
            ADD_FAILURE() << "ended as a refusal: " << r.Title << ": " << r.Text;
        } catch (const Abort&) {
            stopped = true;
        }
        op().onProgressLabel = nullptr;
        // The Mervix command is an entry point of its own: it stops quietly.
        EXPECT_TRUE(stopped || std::string(w.closingTitle) == "TarvFormOutputSaveMervixFormat");
        EXPECT_LT(w.written(*this), 2) << "the last is not written";
        for (const auto& b : op().boxes)
            for (const RefusedSample& r : test::RefusedSamples())
                EXPECT_EQ(b.text.find(r.sample.name), std::string::npos) << b.title << ": " << b.text;
    }
}

// "Analyze Selected Samples (Combined)" over First, the sample the file
// cannot load, the one whose every line is deleted, the one nothing was
// acquired for and Last: First and Last are combined and analysed, the two
// left out are named once; a selection of none but those is refused, naming
// them.
TEST_F(RefusedWalkTest, TheCombinedAnalysisNamesTheSamplesItIsBuiltWithout) {
    const auto select = [&](std::initializer_list<const char*> names) {
        AnalyzeUpdateList(0, {}, window.ListAnalyze);
        auto& list = window.ListAnalyze;
        for (std::size_t k = 0; k < list.ListCount(); ++k) {
            list.Selected[k] = false;
            for (const char* name : names)
                list.Selected[k] = list.Selected[k] || SampleIndex.SampleNames[list.ItemData[k]] == name;
        }
    };
    Fresh();
    select({"First", test::kUnreadable, "All deleted", "Empty", "Last"});
    {
        StatusFormShown shown(ProgressWindow::AnalysisStatus);
        ASSERT_NO_THROW(AnalyzeCombined(*context, *sample, *standard, window));
    }
    EXPECT_EQ(sample->Names.substr(sample->Names.find(")")), "), (First, Last)");
    EXPECT_EQ(analysed.size(), 1u);
    ExpectEachNamedOnce("AnalyzeCombined", Only({test::kUnreadable, "All deleted"}));

    Fresh();
    select({test::kUnreadable, "All deleted", "Empty"});
    EXPECT_THROW(AnalyzeCombined(*context, *sample, *standard, window), Refusal);
    EXPECT_TRUE(analysed.empty());
    ExpectEachNamedOnce("AnalyzeCombined", Only({test::kUnreadable, "All deleted"}));
}

// Plot!'s axis lists over every unknown selected: the elements of the
// samples it can load and check are offered, and the samples whose load or
// x-ray lines are refused are named in one box.
TEST_F(RefusedWalkTest, PlotsAxisListsOfferTheOthersAndNameTheRefusedSamples) {
    Fresh();
    PlotLoad(*session);
    PlotTypeClick(*session, 2);
    PlotControls& c = session->Controls;
    c.ListPlot.Selected.assign(c.ListPlot.ListCount(), true);
    op().boxes.clear();
    ASSERT_NO_THROW(PlotLoadListAll(*session));
    std::string items;
    for (const PlotItem& item : c.ListYAxis.Items) items += item.Text + "\n";
    for (const char* element : {"Fe Elemental Percents", "Ni Elemental Percents", "Cr Elemental Percents"})
        EXPECT_NE(items.find(element), std::string::npos) << items;
    ExpectEachNamedOnce("PlotLoadListAll", Only({"No emission", "No edge", test::kUnreadable}));
}

// Analysed alone, each refused sample is refused with its own box, and the
// Refusal carries that box's title and text.
TEST_F(RefusedWalkTest, AloneEachRefusedSampleIsShownInItsOwnBox) {
    for (const RefusedSample& r : test::RefusedSamples()) {
        SCOPED_TRACE(r.sample.name);
        Fresh();
        AnalyzeUpdateList(0, {}, window.ListAnalyze);
        auto& list = window.ListAnalyze;
        for (std::size_t k = 0; k < list.ListCount(); ++k)
            list.Selected[k] = SampleIndex.SampleNames[list.ItemData[k]] == r.sample.name;
        StatusFormShown shown(ProgressWindow::AnalysisStatus);
        try {
            AnalyzeAll(0, *context, *sample, *standard, window);
            ADD_FAILURE() << "not refused";
        } catch (const Refusal& refusal) {
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].title, refusal.Title);
            EXPECT_EQ(op().boxes[0].text, refusal.Text);
            const std::string told = std::string(r.detail).empty() ? r.sample.name : std::string(r.detail);
            EXPECT_NE(refusal.Text.find(told), std::string::npos) << refusal.Text;
        }
        EXPECT_TRUE(analysed.empty());
    }
}

}  // namespace
}  // namespace tarvelin
