// Unattended runs on the simulated instrument: started as "Run Selected
// Samples" starts them, then served by the acquisition tick with the clock
// advanced one tick interval a tick, until the run ends.

#include "positions/automate_engine.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "acquisition/count_starts.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/position_count_tick.h"
#include "acquisition/sample_acquisition_fixture.h"
#include "analysis/analysis_driver.h"
#include "base/current_crystals.h"
#include "base/excel_link.h"
#include "base/files.h"
#include "base/main_form.h"
#include "base/message_boxes.h"
#include "base/random.h"
#include "base/sample_conditions.h"
#include "base/smtp_mail.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/current_parameters.h"
#include "database/digitized_points.h"
#include "database/file_setups.h"
#include "database/position_database.h"
#include "database/position_fixture.h"
#include "database/position_samples.h"
#include "database/sample_setups.h"
#include "instrument/imaging.h"
#include "instrument/process_flags.h"
#include "positions/automate_lists.h"
#include "positions/confirm_box.h"
#include "positions/fake_position_view.h"
#include "positions/position_lists.h"
#include "setup/conditions.h"
#include "support/fake_program.h"
#include "support/smtp_peer.h"

namespace tarvelin::test {
namespace {

// The kilovolts and beam current a channel is counted at.
struct At {
    float kiloVolts, beam;
};

class AutomateEngineTest : public SampleAcquisitionTest {
protected:
    void SetUp() override {
        SampleAcquisitionTest::SetUp();
        Files.PositionDatabaseFile = folder() + "POSITION.MDB";
        PositionOpenNewFile();
        PositionLists = {};
        Automation = {};
        AutomationSetups = {};
        Settings.StandardPointsToAcquire = 5;
        Settings.IncrementXForAdditionalPoints = 0;
        Settings.IncrementYForReStandardizations = 0;
        RunOptions.UseConfirmDuringAcquisition = false;
        RunOptions.AutomateNewSampleBasisFlag = 0;
        RunOptions.UseAutoFocusFlag = false;
        RunOptions.UseBeamDeflection = false;
        // Room for a peak calibration to converge; the run keeps the attempts
        // of the first sample that counts an element.
        Tables.ScalerMaximumPeakAttempts[2] = Tables.ScalerMaximumPeakAttempts[3] = 30;
        // The new samples take their elements from the last of their type.
        Add(Sample(1, "Quartz", 101));
        Add(Sample(2, "base"));
        for (int i = 1; i <= 5; ++i) Tick();
        ConfirmBoxSlot() = {};
        op().boxes.clear();
    }
    void TearDown() override {
        ConfirmBoxSlot() = {};
        SetAutomationEnded({});
        Automation = {};
        SampleAcquisitionTest::TearDown();
    }

    static PositionRecord P(float x, float y) {
        PositionRecord p;
        p.StageX = x;
        p.StageY = y;
        p.GrainNumber = 1;
        return p;
    }
    // A position sample at 15 kV, 20 nA, 1 um and 40 degrees.
    static PositionSampleRecord PositionSample(std::int16_t type, std::int16_t number, const std::string& name) {
        PositionSampleRecord s;
        s.Types = type;
        s.Numbers = number;
        s.Names = name;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        s.TakeOffs = 40;
        return s;
    }
    static void AddPositionSample(std::int16_t row, std::int16_t type, std::int16_t number, const std::string& name,
                                  const std::vector<PositionRecord>& points) {
        PositionAddSample(row, PositionSample(type, number, name));
        std::int16_t n = 0;
        for (const PositionRecord& p : points) PositionAddPosition(row, ++n, p);
    }
    // An empty position file and a view that has shown nothing, for the next case.
    void NewPositionFile() {
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        view = FakePositionView{};
    }
    // Lists every sample and selects them all.
    void ListAll() {
        PositionLoadList(0, view);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, true);
    }
    // Starts as the window does and ticks until the run has ended.
    void Run(const std::array<bool, 8>& actions) {
        AcquireStartAutomate(view, actions);
        for (int i = 0; Flags.AutomateInProgress && i < 400000; ++i) Tick();
        ASSERT_FALSE(Flags.AutomateInProgress) << "the run did not end";
    }
    static std::array<bool, 8> Acts(std::initializer_list<int> ticked) {
        std::array<bool, 8> a{};
        for (int t : ticked) a[static_cast<std::size_t>(t - 1)] = true;
        return a;
    }
    bool Completed() {
        for (const ShownBox& b : op().boxes)
            if (b.text.find("Automation Completed") != std::string::npos) return true;
        return false;
    }
    // The run's samples made after the fixture's two.
    std::vector<SampleRecord> NewSamples() {
        std::vector<SampleRecord> out;
        for (std::int16_t r = 3; r <= SampleIndex.NumberOfSamples; ++r) out.push_back(Row(r));
        return out;
    }
    // An unknown of Fe on spectrometer 1 at `fe` and Mn on spectrometer 2 at
    // `mn` (those of `symbols`, all on LIF), combined when they differ.
    static SampleRecord FeMnUnknown(const std::string& name, At fe, At mn,
                                    const std::vector<std::string>& symbols = {"Fe", "Mn"}) {
        SampleRecord s;
        InitSample(s);
        s.Types = 2;
        s.Names = name;
        s.TakeOffs = 40;
        s.BeamSizes = 1;
        s.KiloVolts = symbols.front() == "Fe" ? fe.kiloVolts : mn.kiloVolts;
        s.BeamCurrents = symbols.front() == "Fe" ? fe.beam : mn.beam;
        for (const std::string& symbol : symbols)
            AddChannel(s, symbol, symbol == "Fe" ? 1 : 2, 1, "LIF");
        SampleConditionsToChannels(s);
        if (symbols.size() == 2 && (fe.kiloVolts != mn.kiloVolts || fe.beam != mn.beam)) {
            s.CombinedConditionsFlag = true;
            s.KiloVoltsArray[2] = mn.kiloVolts;
            s.BeamCurrentArray[2] = mn.beam;
        }
        return s;
    }
    // Stores `s` as the run's next sample and keeps it as a sample setup;
    // the setup's number.
    std::int16_t KeepAsSetup(SampleRecord s) {
        SampleRecord stored = Row(Add(std::move(s)));
        std::int16_t number = 0;
        std::string description = stored.Names;
        DataSampleSetup(2, number, description, stored);
        return number;
    }
    static std::vector<PositionRecord> Points(int n, float x0 = 100, float dx = 5) {
        std::vector<PositionRecord> v;
        for (int i = 0; i < n; ++i) v.push_back(P(x0 + dx * static_cast<float>(i), 200));
        return v;
    }

    FakePositionView view;

private:
    Restore<ProgramFiles> files_{Files};
    Restore<AutomationSetupOptions> setups_{AutomationSetups};
    Restore<ProgramSettings> settings_{Settings};
    Restore<RunOptionSet> options_{RunOptions};
};

struct SampleExpect {
    std::int16_t type;
    std::string name;
    std::vector<float> x;  // the stage X of each data line
};

struct RunCase {
    const char* what;
    std::function<void()> prepare;
    std::array<bool, 8> actions;
    std::vector<SampleExpect> samples;
    std::vector<int> storedPoints;  // per position row 1.. after the run
};

std::vector<float> Xs(int n, float x0, float dx) {
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(x0 + dx * static_cast<float>(i));
    return v;
}

TEST_F(AutomateEngineTest, RunsAcquireTheSelectedPointsAndKeepTheStoredOnes) {
    const std::vector<RunCase> cases = {
        {"a standard of 2 points topped up to 5 along X, 10 microns at 2 microns per X unit",
         [] {
             Settings.IncrementXForAdditionalPoints = 10;
             Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 2;
             Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 0.5f;
             AddPositionSample(1, 1, 101, "Quartz", {P(100, 200), P(110, 200)});
         },
         Acts({5}),
         {{1, "Quartz", {100, 110, 115, 120, 125}}},
         {2}},
        {"a standard of 8 points gives its first 5",
         [] { AddPositionSample(1, 1, 101, "Quartz", Points(8)); },
         Acts({5}),
         {{1, "Quartz", Xs(5, 100, 5)}},
         {8}},
        {"an unknown of 60 points continues after 50 lines",
         [] { AddPositionSample(1, 2, 1, "basalt", Points(60, 100, 1)); },
         Acts({6}),
         {{2, "basalt", Xs(50, 100, 1)}, {2, "continued", Xs(10, 150, 1)}},
         {60}},
        {"standards confirmed and unknowns acquired",
         [] {
             AddPositionSample(1, 1, 101, "Quartz", Points(3));
             AddPositionSample(2, 2, 1, "basalt", Points(3, 300, 2));
         },
         Acts({1, 6}),
         {{2, "basalt", Xs(3, 300, 2)}},
         {3, 3}},
        {"two identical points give two lines of one sample",
         [] { AddPositionSample(1, 2, 1, "basalt", {P(50, 60), P(50, 60)}); },
         Acts({6}),
         {{2, "basalt", {50, 50}}},
         {2}},
        {"initial and final standards, each a new sample; no X increment repeats the last point",
         [] { AddPositionSample(1, 1, 101, "Quartz", Points(2)); },
         Acts({5, 8}),
         {{1, "Quartz", {100, 105, 105, 105, 105}}, {1, "Quartz", {100, 105, 105, 105, 105}}},
         {2}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        c.prepare();
        ListAll();
        ASSERT_NO_FATAL_FAILURE(Run(c.actions));
        EXPECT_TRUE(Completed());
        std::vector<SampleRecord> made;
        for (std::int16_t r = before + 1; r <= SampleIndex.NumberOfSamples; ++r) made.push_back(Row(r));
        ASSERT_EQ(made.size(), c.samples.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(made[i].Types, c.samples[i].type);
            EXPECT_EQ(made[i].Names, c.samples[i].name);
            ASSERT_EQ(made[i].DataRows, static_cast<int>(c.samples[i].x.size()));
            for (int l = 1; l <= made[i].DataRows; ++l)
                EXPECT_NEAR(made[i].StagePositions[l][1], c.samples[i].x[static_cast<std::size_t>(l - 1)], 0.01f)
                    << "line " << l;
        }
        for (std::size_t r = 0; r < c.storedPoints.size(); ++r)
            EXPECT_EQ(PositionGetSamplePoints(static_cast<std::int16_t>(r + 1)).size(), c.storedPoints[r]);
        op().boxes.clear();
        Settings.IncrementXForAdditionalPoints = 0;
        Tables.MotUnitsToAngstromMicron[Settings.XMotor] = Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 1;
    }
}

TEST_F(AutomateEngineTest, IntervalAutofocusRunsAtTheFirstAndEveryThirdPoint) {
    RunOptions.UseAutoFocusFlag = true;
    Settings.AutoFocusStyle = 4;
    Settings.AutoFocusInterval = 3;
    AutomationSetups.AutoFocusCounter = 2;
    DataRun(2);  // the focus options travel with the run
    AddPositionSample(1, 2, 1, "basalt", Points(7));
    ListAll();
    op().logWindow.clear();
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    IODumpLog();
    std::vector<int> focused;
    for (int p = 1; p <= 7; ++p)
        if (op().logWindow.find("autofocus at basalt point " + std::to_string(p)) != std::string::npos)
            focused.push_back(p);
    EXPECT_EQ(focused, (std::vector<int>{1, 4, 7})) << op().logWindow;
    // The simulated focus moves nothing: the stored points stay.
    EXPECT_FLOAT_EQ(PositionGetSamplePoints(1)[0].second.StageX, 100);
}

TEST_F(AutomateEngineTest, AWavescanGetsANewSampleAtEveryPoint) {
    Add(Sample(3, "scan base"));
    AddPositionSample(1, 3, 1, "olivine scan", {P(100, 200), P(120, 200)});
    ListAll();
    const std::int16_t before = SampleIndex.NumberOfSamples;
    ASSERT_NO_FATAL_FAILURE(Run(Acts({7})));
    EXPECT_TRUE(Completed());
    // A long scan continues into samples of its own; each point starts a scan.
    int scans = 0;
    for (std::int16_t r = before + 1; r <= SampleIndex.NumberOfSamples; ++r) {
        EXPECT_EQ(Row(r).Types, 3);
        scans += Row(r).Names == "olivine scan" ? 1 : 0;
    }
    EXPECT_EQ(scans, 2);
}

TEST_F(AutomateEngineTest, EveryUnknownIsAnalysedTheLastOneWhenTheRunEnds) {
    Settings.AutoAnalyzeFlag = true;
    Settings.StandardPointsToAcquire = 1;
    // Fe alone, off-peak backgrounds: the analysis needs only the iron standard.
    for (std::int16_t type : {1, 2}) {
        SampleRecord s = Sample(type, type == 1 ? "Iron" : "fe base", type == 1 ? 102 : 0);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        Add(s);
    }
    DataRun(2);
    AddPositionSample(2, 1, 102, "Iron", Points(1, 400));
    AddPositionSample(3, 2, 1, "basalt", Points(2));
    AddPositionSample(4, 2, 2, "gabbro", Points(1));
    ListAll();
    op().logWindow.clear();
    // The open spreadsheet link gets the last line of each analysed unknown.
    ExcelLink = {};
    ExcelCreateSpreadsheet();
    ASSERT_NO_FATAL_FAILURE(Run(Acts({5, 6})));
    IODumpLog();
    EXPECT_TRUE(Completed());
    for (const char* name : {"basalt", "gabbro"})
        EXPECT_NE(op().logWindow.find(std::string("Automation analyzed sample ") + name), std::string::npos) << name;
    std::vector<std::string> labels;
    std::vector<double> iron;  // the Fe weight percent under each label
    const auto cell = [](int r, int c) { return ExcelLink.ExcelSheet->Cell(r, c); };
    for (int r = 1; r < ExcelLink.ExcelRowNumber; ++r) {
        const SpreadsheetValue* v = cell(r, 1);
        if (!v || !std::holds_alternative<std::string>(*v) || std::get<std::string>(*v) == "Line") continue;
        labels.push_back(std::get<std::string>(*v));
        // The column labels are written only when they change.
        int data = r + 1;
        while (data < ExcelLink.ExcelRowNumber && !(cell(data, 1) && std::holds_alternative<double>(*cell(data, 1))))
            ++data;
        const SpreadsheetValue* fe = cell(data, 2);
        iron.push_back(fe && std::holds_alternative<double>(*fe) ? std::get<double>(*fe) : -1);
    }
    ExcelLink = {};
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_NE(labels[0].find("basalt"), std::string::npos) << labels[0];
    EXPECT_NE(labels[1].find("gabbro"), std::string::npos) << labels[1];
    for (double fe : iron) EXPECT_GT(fe, 50) << "the unknowns are counted as iron";
}

// An unknown in the middle of a run whose analysis is refused (its sample
// setup assigns its iron a standard the run does not hold): every point is
// still acquired, the unknowns before and after it analysed and sent to the
// spreadsheet, and it is named once in the log and once in the box at the
// run's end, however the run ends. A spreadsheet that refuses the results
// of the others names them too.
TEST_F(AutomateEngineTest, AnUnknownWhoseAnalysisIsRefusedIsNamedAndTheRunGoesOn) {
    const struct Case {
        const char* what;
        bool stop;       // the operator stops the run once the unknown was left out
        bool fullSheet;  // the spreadsheet has no row left
        bool mail;       // the start and the end are e-mailed
    } cases[] = {{"the run completes", false, false, false},
                 {"the run completes and is e-mailed", false, false, true},
                 {"the operator stops the run", true, false, false},
                 {"the spreadsheet is full", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restore<EMailOptions> mail{EMail};
        Restore<SmtpTimeouts> limits{SmtpLimits};
        SmtpLimits = {600000, 600000};
        std::optional<SmtpPeer> peer;
        if (c.mail) {
            peer.emplace();
            EMail.EMailNotificationFlag = true;
            Settings.SMTPServerAddress = peer->Address();
            Settings.SMTPAddressFrom = "probe@lab.example";
            Settings.SMTPAddressTo = "operator@lab.example";
            peer->Start(2);
        }
        NewPositionFile();
        Settings.AutoAnalyzeFlag = true;
        Settings.StandardPointsToAcquire = 1;
        RunOptions.AutomateNewSampleBasisFlag = 2;  // each position sample's own sample setup
        SampleRecord iron = Sample(1, "Iron", 102);
        iron.AnalyzedChannelCount = iron.ChannelCount = 1;
        Add(iron);
        SampleRecord fe = Sample(2, "fe setup");
        fe.AnalyzedChannelCount = fe.ChannelCount = 1;
        const std::int16_t good = KeepAsSetup(fe);
        fe.Names = "fe on a missing standard";
        fe.StdAssign[1] = 24;
        const std::int16_t bad = KeepAsSetup(fe);
        DataRun(2);
        AddPositionSample(1, 1, 102, "Iron", Points(1, 400));
        const auto unknown = [](std::int16_t row, std::int16_t number, const std::string& name, std::int16_t setup,
                                const std::vector<PositionRecord>& points) {
            PositionSampleRecord s = PositionSample(2, number, name);
            s.SetupNumbers = setup;
            PositionAddSample(row, s);
            std::int16_t n = 0;
            for (const PositionRecord& p : points) PositionAddPosition(row, ++n, p);
        };
        unknown(2, 1, "basalt", good, Points(2));
        unknown(3, 2, "gabbro", bad, Points(2, 300, 10));
        unknown(4, 3, "diorite", good, Points(3, 500, 7));
        ListAll();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().logWindow.clear();
        op().boxes.clear();
        ExcelLink = {};
        ExcelCreateSpreadsheet();
        if (c.fullSheet) ExcelLink.ExcelRowNumber = SpreadsheetWorksheet::MaxRows;
        AcquireStartAutomate(view, Acts({5, 6}));
        for (int i = 0; Flags.AutomateInProgress && i < 400000; ++i) {
            if (c.stop && !Automation.LeftOut.Empty()) Flags.AbortFlag = true;
            Tick();
        }
        ASSERT_FALSE(Flags.AutomateInProgress) << "the run did not end";
        IODumpLog();
        EXPECT_EQ(Completed(), !c.stop);

        // Every point up to the end of the run is stored.
        std::vector<std::pair<std::string, int>> lines;
        for (std::int16_t r = before + 1; r <= SampleIndex.NumberOfSamples; ++r)
            lines.emplace_back(Trim(Row(r).Names), Row(r).DataRows);
        std::vector<std::pair<std::string, int>> expected = {{"Iron", 1}, {"basalt", 2}, {"gabbro", 2}};
        if (!c.stop) expected.emplace_back("diorite", 3);
        if (c.stop) {
            // Stopped while the next unknown was under way: what it took is kept.
            ASSERT_GE(lines.size(), expected.size());
            lines.resize(expected.size());
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(Row(static_cast<std::int16_t>(before + 3)).StdAssign[1], 24);

        const std::string& log = op().logWindow;
        const auto count = [&log](const std::string& what) {
            int n = 0;
            for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("Automation analyzed sample basalt"), 1) << log;
        EXPECT_EQ(count("Automation analyzed sample gabbro"), 0);
        EXPECT_EQ(count("Automation analyzed sample diorite"), c.stop ? 0 : 1);
        EXPECT_EQ(count("gabbro is left out"), 1) << log;

        // The one box of the run's end names the refused unknown, and no
        // other box waited for an operator meanwhile.
        std::vector<ShownBox> named;
        for (const ShownBox& b : op().boxes) {
            if (b.title == "AutomateConfirmSelected" || b.text.find("Automation Completed") != std::string::npos)
                continue;
            named.push_back(b);
        }
        ASSERT_EQ(named.size(), 1u) << named.front().title << ": " << named.front().text;
        EXPECT_EQ(named[0].title, "AcquireDoAutomate");
        const std::string& told = named[0].text;
        // Each under its reason: the sample's label, then why.
        const auto under = [&told](const std::string& reason, const std::string& sample) {
            const std::size_t at = told.find(reason + ":\r\n");
            const std::size_t next = told.find("\r\n\r\n", at);
            const std::size_t named = told.find(sample, at);
            return at != std::string::npos && named != std::string::npos && named < next;
        };
        EXPECT_TRUE(under("Left out, the analysis refused it", " gabbro: Standard number  24")) << told;
        if (c.fullSheet) {
            for (const char* name : {" basalt: Spreadsheet row", " diorite: Spreadsheet row"})
                EXPECT_TRUE(under("Left out, its results could not be sent to the spreadsheet", name)) << told;
        } else {
            EXPECT_EQ(told.find("basalt"), std::string::npos) << told;
        }
        EXPECT_TRUE(Automation.LeftOut.Empty());
        if (peer) {
            // The operator away from the instrument reads the same list
            // under the completion notice.
            peer->Join();
            ASSERT_EQ(peer->messages.size(), 2u);
            EXPECT_NE(peer->messages[0].find("Message : Automation initiated\r\n"), std::string::npos);
            const std::string& ended = peer->messages[1];
            const std::string notice = "Message : Automation Completed\r\n\r\n";
            ASSERT_NE(ended.find(notice), std::string::npos) << ended;
            EXPECT_EQ(ended.substr(ended.find(notice) + notice.size()), told + "\r\n") << ended;
        }
        if (c.fullSheet) {
            ExcelLink = {};
            op().boxes.clear();
            continue;
        }

        // The spreadsheet holds the unknowns analysed, and only them.
        std::vector<std::string> labels;
        for (int r = 1; r < ExcelLink.ExcelRowNumber; ++r) {
            const SpreadsheetValue* v = ExcelLink.ExcelSheet->Cell(r, 1);
            if (v && std::holds_alternative<std::string>(*v) && std::get<std::string>(*v) != "Line")
                labels.push_back(std::get<std::string>(*v));
        }
        ExcelLink = {};
        ASSERT_EQ(labels.size(), c.stop ? 1u : 2u);
        EXPECT_NE(labels[0].find("basalt"), std::string::npos) << labels[0];
        if (!c.stop) {
            EXPECT_NE(labels[1].find("diorite"), std::string::npos) << labels[1];
        }
        op().boxes.clear();
    }
}

// Automated standards and unknowns, on the last unknown's elements, on a
// sample setup and on two multiple setups one pass each: every count starts
// with the time of the side its spectrometer stands on, from the count times
// the sample was made with, and each line stores each side's own time. The
// last unknown's times differ from every setup's, so a sample counted with
// the times of another source cannot pass.
TEST_F(AutomateEngineTest, EveryAutomatedCountStartsWithTheTimeOfItsOwnSide) {
    Spectrometers.CurrentCrystals[2] = "LIF";
    auto& recorder = InstallDriver<test::CountStartRecorder>();
    const auto scaled = [](std::vector<test::SideChannel> channels, float f) {
        for (test::SideChannel& ch : channels) {
            ch.on *= f;
            ch.hi *= f;
            ch.lo *= f;
        }
        return channels;
    };
    const std::vector<test::SideChannel> last = {test::kFe, test::kSi, test::kMn, test::kNi};
    const auto make = [](std::int16_t type, const std::string& name, const std::vector<test::SideChannel>& channels,
                         float factor) {
        SampleRecord s;
        InitSample(s);
        s.Types = type;
        s.Names = name;
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        for (const test::SideChannel& ch : channels)
            test::SetSideChannel(
                s, AddChannel(s, ch.symbol, ch.spectrometer, ch.order, ch.spectrometer == 0 ? "TAP" : "LIF"), ch,
                factor);
        return s;
    };
    struct Pass {
        std::vector<test::SideChannel> channels;
        float factor;
    };
    struct Case {
        const char* what;
        std::int16_t type;
        int basis;
        std::vector<Pass> setups;  // the setups the basis applies, one pass each
        std::vector<Pass> passes;  // the samples made, in order
    };
    const Pass lastPass{last, 2.5f}, setupA{scaled(last, 1.5f), 1.5f}, setupB{scaled(last, 0.5f), 3};
    const Case cases[] = {
        {"an unknown on the last unknown's elements", 2, 0, {}, {lastPass}},
        {"a standard on the last unknown's elements", 1, 0, {}, {lastPass}},
        {"an unknown on a sample setup", 2, 2, {setupA}, {setupA}},
        {"an unknown on two multiple setups", 2, 4, {setupA, setupB}, {setupA, setupB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        RunOptions.AutomateNewSampleBasisFlag = 0;
        AutomationSetups.CombineMultipleSampleSetups = false;
        DataRun(2);
        std::vector<std::int16_t> setups;
        for (const Pass& p : c.setups) setups.push_back(KeepAsSetup(make(2, "setup", p.channels, p.factor)));
        Add(make(2, "last", last, lastPass.factor));
        PositionSampleRecord p = c.type == 1 ? PositionSample(1, 101, "Quartz") : PositionSample(2, 1, "basalt");
        if (c.basis == 2) p.SetupNumbers = setups[0];
        if (c.basis == 4) {
            p.MultipleSetupCount = static_cast<std::int16_t>(setups.size());
            p.MultipleSetupNumbers = setups;
        }
        RunOptions.AutomateNewSampleBasisFlag = c.basis;
        DataRun(2);
        PositionAddSample(1, p);
        PositionAddPosition(1, 1, P(100, 200));
        ListAll();
        recorder.starts.clear();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        ASSERT_NO_FATAL_FAILURE(Run(Acts({c.type == 1 ? 5 : 6})));
        EXPECT_TRUE(Completed());
        ASSERT_EQ(SampleIndex.NumberOfSamples, before + static_cast<int>(c.passes.size()));
        std::map<int, std::vector<std::string>> expected;
        for (std::size_t k = 0; k < c.passes.size(); ++k) {
            const Pass& pass = c.passes[k];
            // A standard counts the unknowns' factor in force on its fixed counter.
            const test::ExpectedCounts e =
                test::ExpectCounts(pass.channels, {c.type, pass.factor, false, 0, {{"Si", lastPass.factor}}});
            const SampleRecord made = Row(static_cast<std::int16_t>(before + 1 + static_cast<int>(k)));
            // A standard is topped up to the points a standard takes.
            ASSERT_EQ(made.DataRows, c.type == 1 ? Settings.StandardPointsToAcquire : 1);
            for (int line = 1; line <= made.DataRows; ++line) {
                for (const auto& [counter, starts] : e.starts)
                    expected[counter].insert(expected[counter].end(), starts.begin(), starts.end());
                test::ExpectStoredTimes(made, line, e);
            }
        }
        // Each pass's sample has the same positions: the starts are named by the first.
        const std::vector<test::CountStartRecorder::Start> starts = recorder.starts;
        EXPECT_EQ(test::RecordedStarts(starts, Row(static_cast<std::int16_t>(before + 1))), expected);
        op().boxes.clear();
    }
}

TEST_F(AutomateEngineTest, UncombinedMultipleSetupsGiveOnePassEachAndOneConfirmation) {
    RunOptions.AutomateNewSampleBasisFlag = 4;
    RunOptions.UseConfirmDuringAcquisition = true;
    AutomationSetups.CombineMultipleSampleSetups = false;
    DataRun(2);
    std::int16_t setup = 0;
    std::string description = "basalt setup";
    SampleRecord base = Row(2);
    DataSampleSetup(2, setup, description, base);
    PositionSampleRecord s = PositionSample(2, 1, "basalt");
    s.MultipleSetupCount = 3;
    s.MultipleSetupNumbers = {setup, setup, setup};
    PositionAddSample(1, s);
    PositionAddPosition(1, 1, P(100, 200));
    PositionAddPosition(1, 2, P(110, 200));
    ListAll();
    int shown = 0;
    ConfirmBoxSlot() = [&](const std::string&) {
        ++shown;
        return ConfirmAnswer::Ok;
    };
    const std::int16_t before = SampleIndex.NumberOfSamples;
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    EXPECT_TRUE(Completed());
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(SampleIndex.NumberOfSamples, before + 3);
    for (std::int16_t r = before + 1; r <= SampleIndex.NumberOfSamples; ++r) {
        EXPECT_EQ(Row(r).Names, "basalt");
        EXPECT_EQ(Row(r).DataRows, 2);
    }
}

// A sample combining three setups (A: Fe on spectrometer 1 at 15 kV and
// 100 nA; B: Ni on 1 and Cr on 2 at 20 kV and 10 nA; C: Mn on 2 at A's
// conditions, or at B's) runs unattended over three points to its end, in
// whichever order its spectrometers meet the conditions, asynchronous and
// synchronous: every line is stored with every channel counted at the beam
// of its own conditions.
TEST_F(AutomateEngineTest, CombinedSetupsRunToTheEndInAnyOrderOfTheirConditions) {
    struct Case {
        const char* what;
        bool mnAtA;  // Mn at A's conditions: spectrometer 2 meets B before A
        bool synchronous;
    };
    const Case cases[] = {{"opposite orders", true, false},
                          {"opposite orders, synchronous", true, true},
                          {"the same order", false, false}};
    Settings.BeamCurrentPresent = true;
    Settings.BeamCurrentChangeDelay = 0;
    Spectrometers.CurrentCrystals[2] = "LIF";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        RunOptions.AutomateNewSampleBasisFlag = 4;
        RunOptions.AcquisitionMotionFlag = c.synchronous ? 1 : 0;
        AutomationSetups.CombineMultipleSampleSetups = true;
        DataRun(2);
        const auto setup = [&](const std::string& name, float kilovolts, float beam,
                               const std::vector<std::pair<const char*, std::int16_t>>& channels) {
            SampleRecord s;
            InitSample(s);
            s.Types = 2;
            s.Names = name;
            s.TakeOffs = 40;
            s.KiloVolts = kilovolts;
            s.BeamCurrents = beam;
            s.BeamSizes = 1;
            std::map<int, std::int16_t> orders;
            for (const auto& [symbol, spectrometer] : channels)
                AddChannel(s, symbol, spectrometer, ++orders[spectrometer], "LIF");
            SampleConditionsToChannels(s);
            SampleRecord stored = Row(Add(s));
            std::int16_t number = 0;
            std::string description = name;
            DataSampleSetup(2, number, description, stored);
            return number;
        };
        const std::int16_t a = setup("A", 15, 100, {{"Fe", 1}});
        const std::int16_t b = setup("B", 20, 10, {{"Ni", 1}, {"Cr", 2}});
        const std::int16_t m = c.mnAtA ? setup("C", 15, 100, {{"Mn", 2}}) : setup("C", 20, 10, {{"Mn", 2}});
        PositionSampleRecord p = PositionSample(2, 1, "combined");
        p.MultipleSetupCount = 3;
        p.MultipleSetupNumbers = {a, b, m};
        PositionAddSample(1, p);
        for (std::int16_t n = 1; n <= 3; ++n) PositionAddPosition(1, n, P(100 + 5.0f * n, 200));
        ListAll();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
        EXPECT_TRUE(Completed());
        ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
        const SampleRecord stored = Row(SampleIndex.NumberOfSamples);
        EXPECT_TRUE(stored.CombinedConditionsFlag);
        ASSERT_EQ(stored.AnalyzedChannelCount, 4);
        ASSERT_EQ(stored.DataRows, 3);
        for (int l = 1; l <= 3; ++l)
            for (int ch = 1; ch <= 4; ++ch) {
                EXPECT_GT(stored.OnCount[ch][l], 0) << stored.Symbol[ch] << " line " << l;
                EXPECT_NEAR(stored.OnBeamCountsArray[l][ch], stored.BeamCurrentArray[ch], 0.01f)
                    << stored.Symbol[ch] << " line " << l;
            }
        op().boxes.clear();
    }
}

// What the end of a run did, in order: the usage log's records (through the
// shell's slot) and the boxes.
std::vector<std::string> endEvents;
void RecordUserStartStop(std::int16_t mode) { endEvents.push_back(mode == 1 ? "usage stop" : "usage start"); }

TEST_F(AutomateEngineTest, TheEndPlaysTheSoundAndHoldsTheFilamentOnStandbyUntilClosed) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    WriteFile("done.wav", "RIFF");
    Settings.UseWavFileAfterAutomationString = folder() + "done.wav";
    AutomationSetups.UseFilamentStandbyAfterwardsFlag = true;
    WriteArgumentRecorder(folder(), "aplay");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(folder()));
    endEvents.clear();
    const UserStartStopProcedure shell = SetUserStartStopProcedure(&RecordUserStartStop);
    op().onBox = [](const ShownBox& b) { endEvents.push_back(b.text); };
    Run(Acts({6}));
    op().onBox = {};
    SetUserStartStopProcedure(shell);
    qputenv("PATH", savedPath);
    EXPECT_EQ(RecordedArguments(folder(), "aplay"), std::vector<std::string>{folder() + "done.wav"});
    std::vector<std::string> texts;
    for (const ShownBox& b : op().boxes) texts.push_back(b.text);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Filament standby mode is on");
    EXPECT_NE(texts.back().find("Automation Completed"), std::string::npos);
    EXPECT_GE(op().beeps, 1);
    // The use of the run file ends while the filament stands by and a new
    // one starts once the operator has closed the box.
    ASSERT_GE(endEvents.size(), 4u);
    const std::vector<std::string> last(endEvents.end() - 4, endEvents.end() - 1);
    EXPECT_EQ(last, (std::vector<std::string>{"usage stop", "Filament standby mode is on", "usage start"}));
    EXPECT_NE(endEvents.back().find("Automation Completed"), std::string::npos);
    op().boxes.clear();
}

// Without standby the usage log is left to the closing of the run.
TEST_F(AutomateEngineTest, WithoutFilamentStandbyTheEndWritesNoUsageRecord) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    AutomationSetups.UseFilamentStandbyAfterwardsFlag = false;
    endEvents.clear();
    const UserStartStopProcedure shell = SetUserStartStopProcedure(&RecordUserStartStop);
    Run(Acts({6}));
    SetUserStartStopProcedure(shell);
    EXPECT_TRUE(Completed());
    EXPECT_TRUE(endEvents.empty());
    op().boxes.clear();
}

// The Automate and main windows as the engine reaches them: whether a run
// was in progress at each refresh.
struct RecordingAutomateWindow : AutomateWindowInterface {
    std::vector<bool> running;
    void UpdateForm() override { running.push_back(Flags.AutomateInProgress); }
};
struct RecordingMainWindow : MainWindowInterface {
    std::vector<bool> running;
    void Refresh() override { running.push_back(Flags.AutomateInProgress); }
};

TEST_F(AutomateEngineTest, TheStartAndTheEndRefreshTheAutomateAndMainWindowsAtOnce) {
    AddPositionSample(1, 2, 1, "basalt", Points(2));
    ListAll();
    RecordingAutomateWindow automate;
    RecordingMainWindow main;
    AutomateWindowInterface* savedAutomate = SetAutomateWindow(&automate);
    MainWindowInterface* savedMain = SetMainWindow(&main);
    AcquireStartAutomate(view, Acts({6}));
    // Before any tick: the commands that change the run's list are off.
    ASSERT_FALSE(automate.running.empty());
    EXPECT_TRUE(automate.running.back());
    ASSERT_FALSE(main.running.empty());
    EXPECT_TRUE(main.running.back());
    for (int i = 0; Flags.AutomateInProgress && i < 400000; ++i) Tick();
    SetAutomateWindow(savedAutomate);
    SetMainWindow(savedMain);
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_TRUE(Completed());
    // The end gives the commands back.
    EXPECT_FALSE(automate.running.back());
    EXPECT_FALSE(main.running.back());
    op().boxes.clear();
}

// "Conditions": the dialog (here its stand-in) edits the run defaults, the
// run keeps them, and Yes writes them into the selected position samples.
TEST_F(AutomateEngineTest, ConditionsAreKeptWithTheRunAndWrittenIntoTheSelectedSamplesOnYes) {
    struct Case {
        const char* what;
        std::int16_t method;
        MsgBoxAnswer answer;
        std::string text;
    };
    const std::string ask = "Do you want to apply these conditions to the currently selected position "
                            "sample(s)?\r\n\r\nClick No to only apply these conditions to the next position sample "
                            "that is created.";
    const std::string tkcs = "Conditions (TKCS)  52.5,  20,  30.5,  2.5, loaded.\r\n";
    const std::vector<Case> cases = {
        {"analytical conditions, Yes", 0, MsgBoxAnswer::Yes, tkcs + ask},
        {"a column condition, Yes", 1, MsgBoxAnswer::Yes,
         tkcs + "Column Condition Method Specified (1), Column Condition String = WDS high, loaded.\r\n\r\n" + ask},
        {"analytical conditions, No", 0, MsgBoxAnswer::No, tkcs + ask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        for (std::int16_t row = 1; row <= 3; ++row)
            AddPositionSample(row, 2, row, "basalt " + std::to_string(row), Points(1));
        PositionLoadList(0, view);
        view.ListSetSelected(0, true);
        view.ListSetSelected(2, true);
        Settings.DefaultTakeOff = 40;
        Settings.DefaultKiloVolts = 15;
        Settings.ColumnConditionMethod = 0;
        Settings.ColumnConditionString = "";
        DataRun(2);
        const std::int16_t method = c.method;
        RegisterWindow("FormCOND", [method] {
            Settings.DefaultTakeOff = 52.5f;
            Settings.DefaultKiloVolts = 20;
            Settings.DefaultBeamCurrent = 30.5f;
            Settings.DefaultBeamSize = 2.5f;
            Settings.ColumnConditionMethod = method;
            Settings.ColumnConditionString = method == 1 ? "WDS high" : "";
        });
        op().boxes.clear();
        op().answers.push_back(c.answer);
        AutomateGetConditions(view);
        RegisterWindow("FormCOND", {});
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.text);
        EXPECT_EQ(op().boxes[0].title, "AutomateGetConditions");
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
        // Stored with the run options, whatever the answer.
        Settings.DefaultKiloVolts = 1;
        Settings.ColumnConditionString = "";
        DataRun(1);
        EXPECT_FLOAT_EQ(Settings.DefaultKiloVolts, 20);
        EXPECT_EQ(Settings.ColumnConditionString, c.method == 1 ? "WDS high" : "");
        const bool yes = c.answer == MsgBoxAnswer::Yes;
        for (std::int16_t row = 1; row <= 3; ++row) {
            SCOPED_TRACE(row);
            PositionSampleRecord s;
            PositionGetSample(row, s);
            const bool written = yes && row != 2;
            EXPECT_FLOAT_EQ(s.TakeOffs, written ? 52.5f : 40);
            EXPECT_FLOAT_EQ(s.KiloVolts, written ? 20 : 15);
            EXPECT_FLOAT_EQ(s.BeamCurrents, written ? 30.5f : 20);
            EXPECT_FLOAT_EQ(s.BeamSizes, written ? 2.5f : 1);
            EXPECT_EQ(s.ColumnConditionMethods, written ? c.method : 0);
            EXPECT_EQ(s.ColumnConditionStrings, written && c.method == 1 ? "WDS high" : "");
        }
    }
}

// The conditions a sample is measured at: take-off, kilovolts, beam current
// and size, and the column condition.
struct ColumnSetting {
    float takeOff = 40, kiloVolts = 15, beam = 30, size = 1;
    std::int16_t method = 0;
    std::string column;
};

// Into a run sample's or a position sample's own fields.
template <class Record>
void SetHeaderConditions(Record& s, const ColumnSetting& c) {
    s.TakeOffs = c.takeOff;
    s.KiloVolts = c.kiloVolts;
    s.BeamCurrents = c.beam;
    s.BeamSizes = c.size;
    s.ColumnConditionMethods = c.method;
    s.ColumnConditionStrings = c.column;
}

// Into the sample's header and every analysed channel.
void SetConditions(SampleRecord& s, const ColumnSetting& c) {
    SetHeaderConditions(s, c);
    SampleConditionsToChannels(s);
}

void SetDefaultConditions(const ColumnSetting& c) {
    Settings.DefaultTakeOff = c.takeOff;
    Settings.DefaultKiloVolts = c.kiloVolts;
    Settings.DefaultBeamCurrent = c.beam;
    Settings.DefaultBeamSize = c.size;
    Settings.ColumnConditionMethod = c.method;
    Settings.ColumnConditionString = c.column;
}

// The sample's header holds `want`, and so does every analysed channel.
void ExpectConditions(const SampleRecord& s, const ColumnSetting& want) {
    EXPECT_FLOAT_EQ(s.TakeOffs, want.takeOff);
    EXPECT_FLOAT_EQ(s.KiloVolts, want.kiloVolts);
    EXPECT_FLOAT_EQ(s.BeamCurrents, want.beam);
    EXPECT_FLOAT_EQ(s.BeamSizes, want.size);
    EXPECT_EQ(s.ColumnConditionMethods, want.method);
    EXPECT_EQ(s.ColumnConditionStrings, want.column);
    ASSERT_GE(s.AnalyzedChannelCount, 2);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        SCOPED_TRACE("channel " + std::to_string(i));
        EXPECT_FLOAT_EQ(s.TakeOffArray[i], want.takeOff);
        EXPECT_FLOAT_EQ(s.KiloVoltsArray[i], want.kiloVolts);
        EXPECT_FLOAT_EQ(s.BeamCurrentArray[i], want.beam);
        EXPECT_FLOAT_EQ(s.BeamSizeArray[i], want.size);
        EXPECT_EQ(s.ColumnConditionMethodArray[i], want.method);
        EXPECT_EQ(s.ColumnConditionStringArray[i], want.column);
    }
}

// Standards and an unknown acquired by hand at 30 nA; then Automate's
// Conditions take the digitized unknowns to 25 nA. Counted at 25 and read at
// 25, every automated line totals what the hand-made unknown totals.
TEST_F(AutomateEngineTest, UnknownsAutomatedAtAnotherBeamTotalAsTheOneAcquiredByHand) {
    Settings.BeamCurrentPresent = true;
    Settings.BeamCurrentChangeDelay = 0;
    Settings.StandardPointsToAcquire = 1;
    RunOptions.AutomateNewSampleBasisFlag = 1;  // "Use Digitized Conditions"
    const ColumnSetting at30;
    SetDefaultConditions(at30);
    ProgramData.NominalBeam = 20;
    DataRun(2);
    // Fe alone: the simulator's unknown of one channel is all iron.
    const auto ironOnly = [&](std::int16_t type, const std::string& name, std::int16_t number) {
        SampleRecord s = Sample(type, name, number);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        SetConditions(s, at30);
        return s;
    };
    Add(ironOnly(1, "Iron", 102));
    Start();
    RunToEnd();
    Settle();
    const std::int16_t byHand = Add(ironOnly(2, "by hand", 0));
    for (int line = 1; line <= 2; ++line) {
        Start();
        RunToEnd();
        Settle();
    }

    // A 2 x 2 grid and a pair of points, both taken to 25 nA by Conditions.
    AddPositionSample(1, 2, 1, "basalt", {P(100, 200), P(110, 200), P(100, 210), P(110, 210)});
    AddPositionSample(2, 2, 2, "gabbro", Points(2, 300));
    ListAll();
    RegisterWindow("FormCOND", [] { Settings.DefaultBeamCurrent = 25; });
    op().answers.push_back(MsgBoxAnswer::Yes);
    AutomateGetConditions(view);
    RegisterWindow("FormCOND", {});
    op().boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    EXPECT_TRUE(Completed());

    const auto totals = [&](std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        AnalyzeSingle(records.Context, s, records.StandardSample);
        std::vector<float> t;
        for (int l = 1; l <= s.DataRows; ++l) t.push_back(records.Context.LineResults.AnalysisLineTotals[l]);
        return t;
    };
    const std::vector<float> hand = totals(byHand);
    ASSERT_EQ(hand.size(), 2u);
    EXPECT_NEAR(hand[0], 100, 3) << "pure iron against the iron standard";
    EXPECT_NEAR(hand[1], hand[0], 0.02 * hand[0]);
    const std::vector<std::size_t> lines = {4, 2};
    ASSERT_EQ(SampleIndex.NumberOfSamples, byHand + 2);
    for (std::int16_t row = byHand + 1; row <= SampleIndex.NumberOfSamples; ++row) {
        const SampleRecord stored = Row(row);
        SCOPED_TRACE(stored.Names);
        EXPECT_FLOAT_EQ(stored.BeamCurrents, 25);
        EXPECT_FLOAT_EQ(stored.BeamCurrentArray[1], 25);
        const std::vector<float> automated = totals(row);
        ASSERT_EQ(automated.size(), lines[static_cast<std::size_t>(row - byHand - 1)]);
        for (std::size_t l = 0; l < automated.size(); ++l) {
            EXPECT_NEAR(stored.OnBeamCount[static_cast<int>(l) + 1], 25, 0.25f) << "line " << l + 1;
            EXPECT_NEAR(automated[l], hand[0], 0.02 * hand[0]) << "line " << l + 1;
        }
    }
    op().boxes.clear();
}

// Every source of a sample's conditions (the acquisition's Conditions
// window, a position sample, a sample setup, a file setup) puts each of them
// into the sample's header and every analysed channel alike, though the last
// unknown the new sample is made from is at other conditions.
TEST_F(AutomateEngineTest, EverySourceOfConditionsReachesTheHeaderAndEveryChannel) {
    Settings.KilovoltChangeDelay = Settings.BeamCurrentChangeDelay = Settings.BeamSizeChangeDelay = 0;
    RunOptions.LoadStdDataFromFileSetupFlag = false;
    struct Item {
        const char* name;
        std::function<void(ColumnSetting&)> change;
    };
    const std::vector<Item> items = {
        {"kilovolts", [](ColumnSetting& c) { c.kiloVolts = 20; }},
        {"beam current", [](ColumnSetting& c) { c.beam = 25; }},
        {"take-off", [](ColumnSetting& c) { c.takeOff = 52.5f; }},
        {"beam size", [](ColumnSetting& c) { c.size = 2.5f; }},
        {"column condition",
         [](ColumnSetting& c) {
             c.method = 1;
             c.column = "WDS high";
         }},
    };
    const ColumnSetting base;
    const auto changed = [&](const Item& item) {
        ColumnSetting c = base;
        item.change(c);
        return c;
    };
    // The file setups: for each item another run, on a microprobe of the
    // item's take-off, whose sample holds the item's conditions.
    const std::string openRun = Files.RunFileName;
    const float takeOff = Settings.DefaultTakeOff;
    std::vector<std::string> otherRuns;
    for (const Item& item : items) {
        OpenRun(ProgramData.ProgramVersion, "OTHER" + std::to_string(otherRuns.size() + 1) + ".MDB");
        SampleIndex = {};
        Settings.DefaultTakeOff = changed(item).takeOff;
        DataRun(2);
        SampleRecord s = Sample(2, item.name);
        SetConditions(s, changed(item));
        Add(s);
        otherRuns.push_back(Files.RunFileName);
    }
    Settings.DefaultTakeOff = takeOff;
    Files.RunFileName = openRun;
    DataGetMDBIndex(openRun);
    DataRun(1);

    enum class Source { ConditionsWindow, PositionSample, SampleSetup, FileSetup };
    const std::pair<Source, const char*> sources[] = {{Source::ConditionsWindow, "the Conditions window"},
                                                      {Source::PositionSample, "a position sample"},
                                                      {Source::SampleSetup, "a sample setup"},
                                                      {Source::FileSetup, "a file setup"}};
    for (const auto& [source, from] : sources) {
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Item& item = items[k];
            SCOPED_TRACE(std::string(item.name) + " from " + from);
            const ColumnSetting want = changed(item);
            NewPositionFile();
            SetDefaultConditions(base);
            // The microprobe has one take-off angle: the wanted one, though the
            // last unknown says otherwise.
            Settings.DefaultTakeOff = want.takeOff;
            RunOptions.AutomateNewSampleBasisFlag = 0;
            DataRun(2);
            std::int16_t setup = 0;
            if (source == Source::SampleSetup) {
                SampleRecord s = Sample(2, "setup");
                SetConditions(s, want);
                SampleRecord stored = Row(Add(s));
                std::string description = "setup";
                DataSampleSetup(2, setup, description, stored);
            }
            // The sample the next one is made from, at the base conditions.
            SampleRecord last = Sample(2, "last");
            SetConditions(last, base);
            Add(last);
            if (source == Source::ConditionsWindow) {
                RegisterWindow("FormGETCOND", [&] {
                    SampleConditions.TextTakeOff = StrNoBlank(want.takeOff);
                    SampleConditions.TextKiloVolts = StrNoBlank(want.kiloVolts);
                    SampleConditions.TextBeamCurrent = StrNoBlank(want.beam);
                    SampleConditions.TextBeamSize = StrNoBlank(want.size);
                    SampleConditions.OptionColumnConditionMethod = want.method;
                    SampleConditions.TextColumnConditionString = want.column;
                    GetCondSave();
                });
                AcquireChangeConditions(records.WorkingSample);
                RegisterWindow("FormGETCOND", {});
                Start();
                RunToEnd();
                Settle();
            } else {
                PositionSampleRecord p = PositionSample(2, 1, "basalt");
                SetHeaderConditions(p, base);
                switch (source) {
                    case Source::PositionSample:
                        SetHeaderConditions(p, want);
                        RunOptions.AutomateNewSampleBasisFlag = 1;
                        break;
                    case Source::SampleSetup:
                        p.SetupNumbers = setup;
                        RunOptions.AutomateNewSampleBasisFlag = 2;
                        break;
                    default:
                        p.FileSetupNames = otherRuns[k];
                        p.FileSetupNumbers = 1;
                        RunOptions.AutomateNewSampleBasisFlag = 3;
                        break;
                }
                DataRun(2);
                PositionAddSample(1, p);
                PositionAddPosition(1, 1, P(100, 200));
                ListAll();
                ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
                EXPECT_TRUE(Completed());
            }
            const SampleRecord made = Row(SampleIndex.NumberOfSamples);
            EXPECT_EQ(made.DataRows, 1) << "measured";
            ExpectConditions(made, want);
            op().boxes.clear();
        }
    }
}

// Each new-sample basis, after a combined and after a single unknown of Fe
// and Mn on two spectrometers (the run's last, the one a new unknown is based
// on), with the multiple setups of the combined one still pending: the new
// sample's header and channels hold the conditions of its basis, and the
// beam measured on each channel is the one the column was given for it.
TEST_F(AutomateEngineTest, EachBasisGivesTheNewSampleItsConditionsAfterACombinedOrASingleSample) {
    Settings.OperatingVoltagePresent = Settings.BeamCurrentPresent = true;
    Settings.KilovoltChangeDelay = Settings.BeamCurrentChangeDelay = 0;
    Spectrometers.CurrentCrystals[2] = "LIF";
    RunOptions.LoadStdDataFromFileSetupFlag = false;
    const auto setup = [&](SampleRecord s) { return KeepAsSetup(std::move(s)); };
    // A file setup: the sample of another run at 10 kV and 30 nA.
    const std::string openRun = Files.RunFileName;
    OpenRun(ProgramData.ProgramVersion, "OTHER.MDB");
    SampleIndex = {};
    DataRun(2);
    Add(FeMnUnknown("other run", {10, 30}, {10, 30}));
    const std::string otherRun = Files.RunFileName;
    Files.RunFileName = openRun;
    DataGetMDBIndex(openRun);
    DataRun(1);

    const At digitized{25, 35}, previousFe{15, 100}, previousMn{20, 10};
    struct Case {
        const char* what;
        bool previousCombined;
        std::int16_t basis;
        bool combined;
        At fe, mn;
    };
    std::vector<Case> cases;
    for (const bool combinedBefore : {true, false}) {
        const At mn = combinedBefore ? previousMn : previousFe;
        cases.push_back({"the last unknown", combinedBefore, 0, combinedBefore, previousFe, mn});
        cases.push_back({"digitized conditions", combinedBefore, 1, false, digitized, digitized});
        cases.push_back({"a sample setup", combinedBefore, 2, false, {20, 40}, {20, 40}});
        cases.push_back({"a file setup", combinedBefore, 3, false, {10, 30}, {10, 30}});
        cases.push_back({"multiple setups combined", combinedBefore, 4, true, {12, 50}, {22, 5}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.previousCombined ? " after a combined unknown" : " after a single one"));
        NewPositionFile();
        RunOptions.AutomateNewSampleBasisFlag = 0;
        AutomationSetups.CombineMultipleSampleSetups = c.basis == 4;
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
        const std::int16_t sampleSetup = setup(FeMnUnknown("setup", {20, 40}, {20, 40}));
        const std::int16_t feSetup = setup(FeMnUnknown("Fe setup", {12, 50}, {12, 50}, {"Fe"}));
        const std::int16_t mnSetup = setup(FeMnUnknown("Mn setup", {22, 5}, {22, 5}, {"Mn"}));
        // The unknown before, and the setups it was combined from left
        // pending.
        RunOptions.MultipleSetupCount = c.previousCombined ? 2 : 0;
        RunOptions.MultipleSetupNumbers = c.previousCombined ? std::vector<std::int16_t>{feSetup, mnSetup}
                                                             : std::vector<std::int16_t>{};
        Add(FeMnUnknown("before", previousFe, c.previousCombined ? previousMn : previousFe));
        Settings.DefaultKiloVolts = previousFe.kiloVolts;
        Settings.DefaultBeamCurrent = previousFe.beam;

        PositionSampleRecord p = PositionSample(2, 1, "digitized");
        p.KiloVolts = digitized.kiloVolts;
        p.BeamCurrents = digitized.beam;
        p.SetupNumbers = sampleSetup;
        p.FileSetupNames = otherRun;
        p.FileSetupNumbers = 1;
        p.MultipleSetupCount = 2;
        p.MultipleSetupNumbers = {feSetup, mnSetup};
        RunOptions.AutomateNewSampleBasisFlag = c.basis;
        DataRun(2);
        PositionAddSample(1, p);
        PositionAddPosition(1, 1, P(100, 200));
        ListAll();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
        EXPECT_TRUE(Completed());
        ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
        const SampleRecord made = Row(SampleIndex.NumberOfSamples);
        ASSERT_EQ(made.DataRows, 1) << "measured";
        EXPECT_EQ(made.CombinedConditionsFlag, c.combined);
        if (!c.combined) {
            EXPECT_EQ(SampleConditionsDisagreement(made), "");
            EXPECT_FLOAT_EQ(made.KiloVolts, c.fe.kiloVolts);
            EXPECT_FLOAT_EQ(made.BeamCurrents, c.fe.beam);
        }
        for (int ch = 1; ch <= made.AnalyzedChannelCount; ++ch) {
            const At want = made.Symbol[ch] == "Mn" ? c.mn : c.fe;
            SCOPED_TRACE(made.Symbol[ch]);
            EXPECT_FLOAT_EQ(made.KiloVoltsArray[ch], want.kiloVolts);
            EXPECT_FLOAT_EQ(made.BeamCurrentArray[ch], want.beam);
            const float measured = made.CombinedConditionsFlag ? made.OnBeamCountsArray[1][ch] : made.OnBeamCount[1];
            EXPECT_NEAR(measured, want.beam, 0.01f * want.beam) << "the beam the channel was counted at";
        }
        op().boxes.clear();
    }
}

// An unknown of 51 points goes on in a continuation after its 50th line:
// the continuation has the elements, channels and conditions of the sample
// it continues, and every line of both holds every channel counted at its
// own conditions. Fe on spectrometer 1 and Mn on 2, from two setups at
// other conditions or on digitized conditions after a combined unknown.
TEST_F(AutomateEngineTest, AnAcquisitionPastItsRowsGoesOnAtTheConditionsItWasMadeWith) {
    Settings.BeamCurrentPresent = true;
    Settings.BeamCurrentChangeDelay = 0;
    Spectrometers.CurrentCrystals[2] = "LIF";
    struct Case {
        const char* what;
        std::int16_t basis;
        float feBeam, mnBeam;
    };
    const Case cases[] = {{"multiple setups combined", 4, 100, 10}, {"digitized conditions", 1, 35, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        RunOptions.AutomateNewSampleBasisFlag = 0;
        RunOptions.MultipleSetupCount = 0;
        RunOptions.MultipleSetupNumbers.clear();
        AutomationSetups.CombineMultipleSampleSetups = c.basis == 4;
        const auto setup = [&](SampleRecord s) { return KeepAsSetup(std::move(s)); };
        const std::int16_t fe = setup(FeMnUnknown("Fe", {15, 100}, {15, 100}, {"Fe"}));
        const std::int16_t mn = setup(FeMnUnknown("Mn", {15, 10}, {15, 10}, {"Mn"}));
        // The last unknown: Fe and Mn combined at 100 and 10 nA.
        RunOptions.MultipleSetupCount = 2;
        RunOptions.MultipleSetupNumbers = {fe, mn};
        Add(FeMnUnknown("before", {15, 100}, {15, 10}));
        PositionSampleRecord p = PositionSample(2, 1, "long");
        p.BeamCurrents = 35;
        p.MultipleSetupCount = 2;
        p.MultipleSetupNumbers = {fe, mn};
        RunOptions.AutomateNewSampleBasisFlag = c.basis;
        DataRun(2);
        PositionAddSample(1, p);
        std::int16_t n = 0;
        for (const PositionRecord& point : Points(51, 100, 1)) PositionAddPosition(1, ++n, point);
        ListAll();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
        EXPECT_TRUE(Completed());
        // No box but the start's question and the end's notice.
        for (const auto& b : op().boxes)
            EXPECT_TRUE(b.title == "AutomateConfirmSelected" || b.text.find("Automation Completed") != std::string::npos)
                << b.title << ": " << b.text;
        ASSERT_EQ(SampleIndex.NumberOfSamples, before + 2);
        const int lines[] = {50, 1};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "the first sample" : "the continuation");
            const SampleRecord s = Row(static_cast<std::int16_t>(before + 1 + k));
            EXPECT_EQ(s.Names, k == 0 ? "long" : "continued");
            EXPECT_EQ(s.CombinedConditionsFlag, c.basis == 4);
            ASSERT_EQ(s.AnalyzedChannelCount, 2);
            ASSERT_EQ(s.DataRows, lines[k]);
            for (int ch = 1; ch <= 2; ++ch) {
                const float beam = s.Symbol[ch] == "Fe" ? c.feBeam : c.mnBeam;
                EXPECT_FLOAT_EQ(s.BeamCurrentArray[ch], beam) << s.Symbol[ch];
                for (int l = 1; l <= s.DataRows; ++l) {
                    EXPECT_GT(s.OnCount[ch][l], 0) << s.Symbol[ch] << " line " << l;
                    const float measured = s.CombinedConditionsFlag ? s.OnBeamCountsArray[l][ch] : s.OnBeamCount[l];
                    EXPECT_NEAR(measured, beam, 0.01f * beam) << s.Symbol[ch] << " line " << l;
                }
            }
        }
        op().boxes.clear();
    }
}

TEST_F(AutomateEngineTest, ASecondPointAtTheSameCoordinatesStartsNoStageMove) {
    // The moves a run starts, spectrometer moves included; the two runs
    // differ only in their second point.
    const auto moves = [&](PositionRecord second) {
        NewPositionFile();
        AddPositionSample(1, 2, 1, "basalt", {P(50, 60), second});
        ListAll();
        AcquireStartAutomate(view, Acts({6}));
        int started = 0;
        bool moving = false;
        for (int i = 0; Flags.AutomateInProgress && i < 100000; ++i) {
            Tick();
            if (Flags.MoveInProgress && !moving) ++started;
            moving = Flags.MoveInProgress;
        }
        op().boxes.clear();
        return started;
    };
    const int apart = moves(P(70, 60));
    const int same = moves(P(50, 60));
    EXPECT_EQ(apart - same, 1);
}

TEST_F(AutomateEngineTest, WithBeamDeflectionStandardsKeepTheirPointsAsTheReference) {
    RunOptions.UseBeamDeflection = true;
    RunOptions.UseConfirmDuringAcquisition = true;
    Settings.StandardPointsToAcquire = 1;
    DataRun(2);
    PositionSampleRecord s = PositionSample(1, 101, "Quartz");
    s.BeamCenter[1] = 20;
    s.BeamCenter[2] = 7;
    PositionAddSample(1, s);
    PositionAddPosition(1, 1, P(100, 200));
    ListAll();
    const std::int16_t before = SampleIndex.NumberOfSamples;
    ASSERT_NO_FATAL_FAILURE(Run(Acts({5})));
    ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
    EXPECT_NEAR(Row(before + 1).StagePositions[1][1], 100, 0.01f);
    const auto stored = PositionGetSamplePoints(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FLOAT_EQ(stored[0].second.StageX, 100);
    EXPECT_FLOAT_EQ(stored[0].second.StageY, 200);
}

TEST_F(AutomateEngineTest, CalibratePeakPositionsNeedsChannelsSelectedForPeaking) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    PeakSelections = {};
    EXPECT_THROW(AcquireStartAutomate(view, Acts({4, 6})), Abort);
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_EQ(op().boxes.back().text, "No elements were selected for peak center automation action");
    op().boxes.clear();
}

TEST_F(AutomateEngineTest, TheYIncrementComesOncePerRunAndIsNeverStored) {
    Settings.IncrementYForReStandardizations = 7;
    Settings.StandardPointsToAcquire = 1;
    // The axes differ: the 7 microns are 3.5 Y units, and would be 14 X units.
    Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 0.5f;
    Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 2;
    AddPositionSample(1, 1, 101, "Quartz", {P(100, 200)});
    ListAll();
    const std::int16_t before = SampleIndex.NumberOfSamples;
    ASSERT_NO_FATAL_FAILURE(Run(Acts({5, 8})));
    ASSERT_EQ(SampleIndex.NumberOfSamples, before + 2);
    EXPECT_NEAR(Row(before + 1).StagePositions[1][1], 100, 0.01f) << "X stays";
    EXPECT_NEAR(Row(before + 1).StagePositions[1][2], 203.5, 0.01f);
    EXPECT_NEAR(Row(before + 2).StagePositions[1][2], 200, 0.01f);
    const auto stored = PositionGetSamplePoints(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FLOAT_EQ(stored[0].second.StageY, 200);
}

TEST_F(AutomateEngineTest, AStagePositionCorrectedInTheBoxShiftsTheStoredPoints) {
    RunOptions.UseConfirmDuringAcquisition = true;
    AddPositionSample(1, 2, 1, "basalt", {P(100, 200), P(110, 200)});
    ListAll();
    int shown = 0;
    ConfirmBoxSlot() = [&](const std::string&) {
        ++shown;
        // The operator nudges the stage 3 microns along X before OK.
        Instrument.MotorPositions[Settings.XMotor] = 103;
        Demo.DemoTargetPositions[Settings.XMotor] = 103;
        return ConfirmAnswer::Ok;
    };
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    EXPECT_EQ(shown, 1);
    const auto stored = PositionGetSamplePoints(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NEAR(stored[0].second.StageX, 103, 0.01f);
    EXPECT_NEAR(stored[1].second.StageX, 113, 0.01f);
}

TEST_F(AutomateEngineTest, RunsWithoutAnOperatorMoveLeaveTheStoredPointsToTheLastDigit) {
    // The stage as shipped (millimetres, +-25, a position tolerance of 2
    // microns), and a simulated stage that lands a little off every target.
    for (const std::int16_t m : {Settings.XMotor, Settings.YMotor}) {
        Tables.MotLoLimit[m] = -25;
        Tables.MotHiLimit[m] = 25;
        Tables.MotUnitsToAngstromMicron[m] = 1000;
        Tables.MotorTolerances[m] = 0.002f;
    }
    Demo.DemoNoiseFlag = true;
    Randomize(68);
    RunOptions.UseConfirmDuringAcquisition = true;
    struct Case {
        const char* what;
        bool confirmAll;
        float markX;  // where the operator centres X at each confirmation (0: no move)
    };
    const Case cases[] = {
        {"confirmed at the first point only", false, 0},
        {"confirmed at every point", true, 0},
        {"the operator centres X 5 microns on at the first point", false, 12.4056f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        AddPositionSample(1, 2, 1, "traverse", {P(12.4006f, 12.4999f), P(12.4106f, 12.4999f), P(12.4206f, 12.4999f)});
        AddPositionSample(2, 2, 2, "not selected", {P(-3.5f, 7.25f)});
        PositionLoadList(0, view);
        for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, view.ListItem(i).Data == 1);
        AutomationSetups.ConfirmAllPositionsInSample = c.confirmAll;
        ConfirmBoxSlot() = [&](const std::string&) {
            if (c.markX != 0)
                Instrument.MotorPositions[Settings.XMotor] = Demo.DemoTargetPositions[Settings.XMotor] = c.markX;
            return ConfirmAnswer::Ok;
        };
        const std::string points = "SELECT PosToRow, PosOrder, StageX, StageY, StageZ FROM Position ORDER BY PosToRow, "
                                   "PosOrder";
        const std::vector<std::string> before = PlainSqlite(Files.PositionDatabaseFile).Rows(points);
        for (int run = 1; run <= 2; ++run) {
            ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
            EXPECT_TRUE(Completed());
            op().boxes.clear();
            const std::vector<std::string> after = PlainSqlite(Files.PositionDatabaseFile).Rows(points);
            if (c.markX == 0) {
                EXPECT_EQ(after, before) << "run " << run;
                continue;
            }
            // The move is kept, on every point of the sample and only there,
            // and the landing error of Y is not.
            const auto stored = PositionGetSamplePoints(1);
            ASSERT_EQ(stored.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(stored[k].second.StageX, c.markX + 0.01f * static_cast<float>(k), 2e-5f)
                    << "run " << run << " point " << k + 1;
                EXPECT_EQ(stored[k].second.StageY, 12.4999f) << "run " << run << " point " << k + 1;
            }
            EXPECT_EQ(after.back(), before.back());
        }
    }
}

TEST_F(AutomateEngineTest, CancelInTheConfirmationBoxEndsTheRunCleanly) {
    RunOptions.UseConfirmDuringAcquisition = true;
    AddPositionSample(1, 2, 1, "basalt", Points(3));
    ListAll();
    ConfirmBoxSlot() = [](const std::string&) { return ConfirmAnswer::Cancel; };
    const std::int16_t before = SampleIndex.NumberOfSamples;
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Completed());
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_EQ(SampleIndex.NumberOfSamples, before);
    EXPECT_EQ(PositionGetSamplePoints(1).size(), 3u);
}

TEST_F(AutomateEngineTest, ThePointsOfTheStartAreCheckedBeforeAnyRun) {
    struct Refusal {
        const char* what;
        std::array<bool, 8> actions;
        bool list;
        std::string text;
    };
    const std::vector<Refusal> cases = {
        {"no action", Acts({}), true, "No Automation Actions were selected"},
        {"empty list", Acts({6}), false, "No position samples are listed"},
        {"no matching sample", Acts({7}), true, "No position samples in the Digitize List have been selected"},
    };
    AddPositionSample(1, 2, 1, "basalt", Points(2));
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        view.ListClear();
        if (c.list) ListAll();
        op().boxes.clear();
        EXPECT_THROW(AcquireStartAutomate(view, c.actions), Abort);
        EXPECT_FALSE(Flags.AutomateInProgress);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_NE(op().boxes.back().text.find(c.text), std::string::npos) << op().boxes.back().text;
    }
    op().boxes.clear();
}

// A point at an end of the travel is run to; one past it, as a file of an
// earlier version may hold, refuses the start before anything moves, naming
// the point, the motor, the value and the travel.
TEST_F(AutomateEngineTest, AStoredPointPastTheTravelRefusesTheStart) {
    const struct Case {
        float x;
        bool runs;
    } cases[] = {{10000, true}, {-10000, true}, {10000.5f, false}, {-10000.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        NewPositionFile();
        AddPositionSample(1, 2, 1, "basalt", {P(0, 0), P(1, 0)});
        ASSERT_TRUE(PlainSqlite(Files.PositionDatabaseFile)
                        .Exec("UPDATE Position SET StageX = " + StrPlain(c.x) + " WHERE PosOrder = 2"));
        ListAll();
        op().boxes.clear();
        op().answers.clear();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        if (c.runs) {
            ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
            EXPECT_TRUE(Completed());
            EXPECT_NEAR(Row(SampleIndex.NumberOfSamples).StagePositions[2][1], c.x, 0.01f);
            continue;
        }
        EXPECT_THROW(AcquireStartAutomate(view, Acts({6})), Abort);
        EXPECT_FALSE(Flags.AutomateInProgress);
        EXPECT_EQ(SampleIndex.NumberOfSamples, before);
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(op().boxes.front().text, "Position " + Str(c.x) +
                                               " is out of bounds for motor  3 X (must be between -10000 and 10000)"
                                               " (point 2 of position sample basalt)");
    }
    op().boxes.clear();
}

// The points the run works out for itself, a standard topped up along X and
// its first point moved along Y for a re-standardization, each way to each end
// of the travel: one reaching the end is run to; one past it refuses the start
// before anything moves or any sample is made, naming it.
TEST_F(AutomateEngineTest, APointTheRunWorksOutPastTheTravelRefusesTheStart) {
    struct Case {
        const char* what;
        std::int16_t incrementX, incrementY;  // microns
        float x, y;                           // the standard's one stored point
        std::string past;                     // the refusal; empty: the run reaches `at`
        int line, axis;
        float at;
    };
    const std::string x = " (point 3 of position sample Quartz, added by Increment X For Additional Points)";
    const std::string y = " (point 1 of position sample Quartz, moved by Increment Y For Re-Standardizations)";
    // 2 microns an X unit, 4 a Y unit: 10 microns are 5 X units a point, 6
    // microns 1.5 Y units.
    const std::vector<Case> cases = {
        {"X up to the high end", 10, 0, 9990, 0, {}, 3, 1, 10000},
        {"X up past the high end", 10, 0, 9990.5f, 0,
         "Position  10000.5 is out of bounds for motor  3 X (must be between -10000 and 10000)" + x, 0, 0, 0},
        {"X down to the low end", -10, 0, -9990, 0, {}, 3, 1, -10000},
        {"X down past the low end", -10, 0, -9990.5f, 0,
         "Position -10000.5 is out of bounds for motor  3 X (must be between -10000 and 10000)" + x, 0, 0, 0},
        {"Y up to the high end", 0, 6, 0, 9998.5f, {}, 1, 2, 10000},
        {"Y up past the high end", 0, 6, 0, 9999,
         "Position  10000.5 is out of bounds for motor  4 Y (must be between -10000 and 10000)" + y, 0, 0, 0},
        {"Y down to the low end", 0, -6, 0, -9998.5f, {}, 1, 2, -10000},
        {"Y down past the low end", 0, -6, 0, -9999,
         "Position -10000.5 is out of bounds for motor  4 Y (must be between -10000 and 10000)" + y, 0, 0, 0},
    };
    // Kept with the run, as the Automate window keeps it: each new sample
    // reads the run's options again.
    Settings.StandardPointsToAcquire = 3;
    DataRun(2);
    Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 2;
    Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings.IncrementXForAdditionalPoints = c.incrementX;
        Settings.IncrementYForReStandardizations = c.incrementY;
        NewPositionFile();
        AddPositionSample(1, 1, 101, "Quartz", {P(c.x, c.y)});
        ListAll();
        op().boxes.clear();
        op().answers.clear();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        if (c.past.empty()) {
            ASSERT_NO_FATAL_FAILURE(Run(Acts({5})));
            EXPECT_TRUE(Completed());
            ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
            EXPECT_NEAR(Row(before + 1).StagePositions[c.line][c.axis], c.at, 0.01f);
            continue;
        }
        const float atX = Instrument.MotorPositions[Settings.XMotor], atY = Instrument.MotorPositions[Settings.YMotor];
        EXPECT_THROW(AcquireStartAutomate(view, Acts({5})), Abort);
        EXPECT_FALSE(Flags.AutomateInProgress);
        EXPECT_EQ(SampleIndex.NumberOfSamples, before);
        EXPECT_EQ(Instrument.MotorPositions[Settings.XMotor], atX);
        EXPECT_EQ(Instrument.MotorPositions[Settings.YMotor], atY);
        ASSERT_EQ(op().boxes.size(), 1u) << "no summary is asked";
        EXPECT_EQ(op().boxes.front().text, c.past);
    }
    op().boxes.clear();
    Settings.IncrementXForAdditionalPoints = Settings.IncrementYForReStandardizations = 0;
    Tables.MotUnitsToAngstromMicron[Settings.XMotor] = Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 1;
}

TEST_F(AutomateEngineTest, TheSummaryCountsAndAddsMissingStandardsOnlyAfterYes) {
    AddPositionSample(1, 1, 103, "Corundum", Points(1));
    AddPositionSample(2, 2, 1, "basalt", Points(1));
    ListAll();
    const std::int16_t standards = RunStandardList.NumberOfStandards;
    op().answers.push_back(MsgBoxAnswer::No);
    EXPECT_THROW(AcquireStartAutomate(view, Acts({1, 6})), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text,
              "Number of Standard Position Samples:  1\r\nNumber of Unknown Position Samples:  1\r\n"
              "Number of Wavescan Position Samples:  0\r\n\r\nAre you sure you want to run these automated samples?");
    EXPECT_EQ(RunStandardList.NumberOfStandards, standards);
    EXPECT_FALSE(Flags.AutomateInProgress);
    op().boxes.clear();
}

TEST_F(AutomateEngineTest, CancelOnTheNoteAboutSetupBasesStartsNothing) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    // With setups as the basis the note comes instead of the check of the
    // channels selected for peaking.
    PeakSelections = {};
    for (std::int16_t basis : {2, 3, 4}) {
        SCOPED_TRACE(basis);
        RunOptions.AutomateNewSampleBasisFlag = basis;
        op().boxes.clear();
        op().statusAuto = {};
        op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Cancel};
        EXPECT_THROW(AcquireStartAutomate(view, Acts({4, 6})), Abort);
        ASSERT_EQ(op().boxes.size(), 2u);
        EXPECT_EQ(op().boxes[1].title, "AcquireStartAutomate");
        EXPECT_EQ(op().boxes[1].text,
                  "Note that Calibrate Peak Positions will have no effect on samples loaded from sample or file setups");
        EXPECT_EQ(op().boxes[1].style,
                  MsgBoxStyle::OkCancel + MsgBoxStyle::Information + MsgBoxStyle::DefaultButton2);
        EXPECT_FALSE(Flags.AutomateInProgress);
        EXPECT_EQ(op().statusAuto.shown, 0);
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    }
    // OK starts the run.
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::Ok};
    AcquireStartAutomate(view, Acts({4, 6}));
    EXPECT_TRUE(Flags.AutomateInProgress);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    Flags.AbortFlag = true;
    Tick();
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Completed());
    op().boxes.clear();
}

TEST_F(AutomateEngineTest, ConfirmAllPositionsComesBackAfterAFailedUpdate) {
    RunOptions.UseConfirmDuringAcquisition = true;
    AutomationSetups.ConfirmAllPositionsInSample = true;
    AddPositionSample(1, 2, 1, "basalt", Points(2));
    ListAll();
    ConfirmBoxSlot() = [&](const std::string&) {
        // The grid no longer tells which sample it shows: the update of the
        // whole sample after this box must fail.
        view.SetSampleRowText("");
        return ConfirmAnswer::Ok;
    };
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    EXPECT_FALSE(Completed());
    EXPECT_TRUE(AutomationSetups.ConfirmAllPositionsInSample);
    bool told = false;
    for (const ShownBox& b : op().boxes) told = told || b.text == "No position sample is shown";
    EXPECT_TRUE(told);
    const auto stored = PositionGetSamplePoints(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FLOAT_EQ(stored[0].second.StageX, 100);
    op().boxes.clear();
}

// Records the beam deflections asked of the image interface.
class DeflectionRecorder : public ImageDriver {
public:
    struct Call {
        std::int16_t mode;
        float stageX, stageY, beamX, beamY;
        float atX, atY;  // where the stage stood
    };
    explicit DeflectionRecorder(std::vector<Call>& calls) : calls_(calls) {}
    void Init() override {}
    void Start(std::int16_t) override {}
    bool Get(ImageRequest&, ImageResult&, const ImageProgressLabel&) override { return true; }
    void Stop() override {}
    void Close() override {}
    void BeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY) override {
        calls_.push_back({mode, stageX, stageY, beamX, beamY, Instrument.MotorPositions[Settings.XMotor],
                          Instrument.MotorPositions[Settings.YMotor]});
    }

private:
    std::vector<Call>& calls_;
};

// An imaging interface that records the deflections into `calls`; the
// driver it replaced is returned.
std::unique_ptr<ImageDriver> RecordDeflections(std::vector<DeflectionRecorder::Call>& calls) {
    Settings.ImageInterfacePresent = true;
    Settings.ImageInterfaceType = 1;
    ImageState.ImageInterfaceInitialized = true;
    return SetImageDriver(1, std::make_unique<DeflectionRecorder>(calls));
}

// An unknown under beam deflection: the stage goes to its beam centre once,
// the beam to each point; a correction in the box moves the stored points
// and the centre by how far the stage left the centre.
TEST_F(AutomateEngineTest, WithBeamDeflectionUnknownsAreTakenFromTheirBeamCentre) {
    RunOptions.UseBeamDeflection = true;
    RunOptions.UseConfirmDuringAcquisition = true;
    DataRun(2);
    std::vector<DeflectionRecorder::Call> calls;
    std::unique_ptr<ImageDriver> saved = RecordDeflections(calls);
    PositionSampleRecord s = PositionSample(2, 1, "basalt");
    s.Magnification = 400;
    s.BeamCenter[1] = 20;
    s.BeamCenter[2] = 7;
    PositionAddSample(1, s);
    PositionAddPosition(1, 1, P(100, 200));
    PositionAddPosition(1, 2, P(110, 200));
    ListAll();
    StageArray atBox{};
    ConfirmBoxSlot() = [&](const std::string&) {
        atBox[1] = Instrument.MotorPositions[Settings.XMotor];
        atBox[2] = Instrument.MotorPositions[Settings.YMotor];
        // The operator nudges the stage 3 microns along X before OK.
        Instrument.MotorPositions[Settings.XMotor] = 23;
        Demo.DemoTargetPositions[Settings.XMotor] = 23;
        return ConfirmAnswer::Ok;
    };
    const std::int16_t before = SampleIndex.NumberOfSamples;
    Run(Acts({6}));
    SetImageDriver(1, std::move(saved));
    ImageState = {};
    EXPECT_TRUE(Completed());
    EXPECT_FLOAT_EQ(atBox[1], 20);
    EXPECT_FLOAT_EQ(atBox[2], 7);
    // The stage stayed at the (corrected) centre.
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[Settings.XMotor], 23);
    EXPECT_FLOAT_EQ(Instrument.MotorPositions[Settings.YMotor], 7);
    ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
    const SampleRecord made = Row(before + 1);
    ASSERT_EQ(made.DataRows, 2);
    EXPECT_NEAR(made.StagePositions[1][1], 100, 0.01f);
    EXPECT_NEAR(made.StagePositions[2][1], 113, 0.01f);
    EXPECT_NEAR(made.StagePositions[2][2], 200, 0.01f);
    std::vector<DeflectionRecorder::Call> deflected;
    for (const auto& c : calls)
        if (c.mode == 1) deflected.push_back(c);
    ASSERT_FALSE(deflected.empty());
    EXPECT_FLOAT_EQ(deflected.front().stageX, 20);
    EXPECT_FLOAT_EQ(deflected.front().beamX, 100);
    EXPECT_FLOAT_EQ(deflected.back().stageX, 23);
    EXPECT_FLOAT_EQ(deflected.back().beamX, 113);
    EXPECT_FLOAT_EQ(deflected.back().beamY, 200);
    const auto stored = PositionGetSamplePoints(1);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_NEAR(stored[0].second.StageX, 103, 0.01f);
    EXPECT_NEAR(stored[1].second.StageX, 113, 0.01f);
    PositionSampleRecord after;
    PositionGetSample(1, after);
    EXPECT_NEAR(after.BeamCenter[1], 23, 0.01f);
    EXPECT_NEAR(after.BeamCenter[2], 7, 0.01f);
    op().boxes.clear();
}

// The beam lands on every point of a deflected unknown, whether the stage
// stays at the beam centre or, with every point confirmed on its own, goes to
// each point: the deflection is taken from where the stage stands.
TEST_F(AutomateEngineTest, WithBeamDeflectionTheBeamLandsOnEveryPoint) {
    RunOptions.UseBeamDeflection = true;
    RunOptions.UseConfirmDuringAcquisition = false;
    DataRun(2);
    std::vector<DeflectionRecorder::Call> calls;
    std::unique_ptr<ImageDriver> saved = RecordDeflections(calls);
    const std::vector<PositionRecord> points = {P(100, 200), P(110, 200), P(125, 190)};
    for (const bool everyPoint : {false, true}) {
        SCOPED_TRACE(everyPoint ? "every point confirmed" : "the first point confirmed");
        AutomationSetups.ConfirmAllPositionsInSample = everyPoint;
        NewPositionFile();
        PositionSampleRecord s = PositionSample(2, 1, "basalt");
        s.Magnification = 400;
        s.BeamCenter[1] = 20;
        s.BeamCenter[2] = 7;
        PositionAddSample(1, s);
        std::int16_t n = 0;
        for (const PositionRecord& p : points) PositionAddPosition(1, ++n, p);
        ListAll();
        calls.clear();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
        EXPECT_TRUE(Completed());
        // Each acquisition deflects once, last before its line.
        std::vector<DeflectionRecorder::Call> deflected;
        for (const auto& c : calls)
            if (c.mode == 1) deflected.push_back(c);
        ASSERT_GE(deflected.size(), points.size());
        deflected.erase(deflected.begin(), deflected.end() - static_cast<std::ptrdiff_t>(points.size()));
        const SampleRecord made = Row(before + 1);
        ASSERT_EQ(made.DataRows, 3);
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i + 1));
            const auto& c = deflected[i];
            EXPECT_NEAR(c.atX + (c.beamX - c.stageX), points[i].StageX, 0.01f);
            EXPECT_NEAR(c.atY + (c.beamY - c.stageY), points[i].StageY, 0.01f);
            EXPECT_NEAR(made.StagePositions[static_cast<int>(i) + 1][1], points[i].StageX, 0.01f);
            EXPECT_NEAR(made.StagePositions[static_cast<int>(i) + 1][2], points[i].StageY, 0.01f);
        }
        // Nothing was corrected: the stored points and centre stay.
        const auto stored = PositionGetSamplePoints(1);
        ASSERT_EQ(stored.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) EXPECT_FLOAT_EQ(stored[i].second.StageX, points[i].StageX);
        PositionSampleRecord after;
        PositionGetSample(1, after);
        EXPECT_FLOAT_EQ(after.BeamCenter[1], 20);
        op().boxes.clear();
    }
    AutomationSetups.ConfirmAllPositionsInSample = false;
    SetImageDriver(1, std::move(saved));
    ImageState = {};
}

// Under beam deflection the stage goes to an unknown's beam centre, and with
// every point confirmed on its own to each later point: one past the travel
// refuses the start before anything moves or any sample is made.
TEST_F(AutomateEngineTest, ADeflectedSampleWhoseStageTargetIsPastTheTravelRefusesTheStart) {
    struct Case {
        const char* what;
        float centreX;
        bool everyPoint;
        float secondX;      // the second point, as a file of an earlier version may hold it
        std::string where;  // the refusal's end; empty: the run goes to the centre
    };
    const std::vector<Case> cases = {
        {"the centre at the end", 10000, false, 110, {}},
        {"the centre past the end", -10000.5f, false, 110, " (beam centre of position sample basalt)"},
        {"a point past the end, the stage at the centre", 20, false, 10000.5f, {}},
        {"a point past the end, the stage at each point", 20, true, 10000.5f, " (point 2 of position sample basalt)"},
    };
    RunOptions.UseBeamDeflection = true;
    DataRun(2);
    std::vector<DeflectionRecorder::Call> calls;
    std::unique_ptr<ImageDriver> saved = RecordDeflections(calls);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AutomationSetups.ConfirmAllPositionsInSample = c.everyPoint;
        NewPositionFile();
        PositionSampleRecord s = PositionSample(2, 1, "basalt");
        s.Magnification = 400;
        s.BeamCenter[1] = c.centreX;
        s.BeamCenter[2] = 7;
        PositionAddSample(1, s);
        PositionAddPosition(1, 1, P(100, 200));
        PositionAddPosition(1, 2, P(110, 200));
        ASSERT_TRUE(PlainSqlite(Files.PositionDatabaseFile)
                        .Exec("UPDATE Position SET StageX = " + StrPlain(c.secondX) + " WHERE PosOrder = 2"));
        ListAll();
        op().boxes.clear();
        calls.clear();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        if (c.where.empty()) {
            ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
            EXPECT_TRUE(Completed());
            EXPECT_FLOAT_EQ(Instrument.MotorPositions[Settings.XMotor], c.centreX) << "the stage stays at the centre";
            ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
            EXPECT_NEAR(Row(before + 1).StagePositions[2][1], c.secondX, 0.01f);
            continue;
        }
        const float atX = Instrument.MotorPositions[Settings.XMotor];
        EXPECT_THROW(AcquireStartAutomate(view, Acts({6})), Abort);
        EXPECT_FALSE(Flags.AutomateInProgress);
        EXPECT_EQ(SampleIndex.NumberOfSamples, before);
        EXPECT_EQ(Instrument.MotorPositions[Settings.XMotor], atX);
        EXPECT_TRUE(calls.empty());
        ASSERT_EQ(op().boxes.size(), 1u);
        const float past = c.everyPoint ? c.secondX : c.centreX;
        EXPECT_EQ(op().boxes.front().text, "Position " + Str(past) +
                                               " is out of bounds for motor  3 X (must be between -10000 and 10000)" +
                                               c.where);
    }
    op().boxes.clear();
    AutomationSetups.ConfirmAllPositionsInSample = false;
    SetImageDriver(1, std::move(saved));
    ImageState = {};
}

TEST_F(AutomateEngineTest, TheStartAndTheEndAreMailedWhenNotificationIsOn) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    Restore<EMailOptions> mail{EMail};
    Restore<SmtpTimeouts> limits{SmtpLimits};
    // The relay answers from its own thread: no time limit of the mail may
    // run out while a loaded machine has not scheduled it yet.
    SmtpLimits = {600000, 600000};
    SmtpPeer peer;
    EMail.EMailNotificationFlag = true;
    Settings.SMTPServerAddress = peer.Address();
    Settings.SMTPAddressFrom = "probe@lab.example";
    Settings.SMTPAddressTo = "operator@lab.example";
    peer.Start(2);
    Run(Acts({6}));
    peer.Join();
    EXPECT_TRUE(Completed());
    ASSERT_EQ(peer.messages.size(), 2u);
    EXPECT_NE(peer.messages[0].find("Message : Automation initiated\r\n"), std::string::npos) << peer.messages[0];
    // Nothing was left out: the notice is the message's last line.
    const std::string& ended = peer.messages[1];
    const std::string notice = "Message : Automation Completed\r\n";
    EXPECT_EQ(ended.substr(ended.size() - std::min(ended.size(), notice.size())), notice) << ended;
    op().boxes.clear();
}

TEST_F(AutomateEngineTest, AStartThatCannotBeMailedStartsNothing) {
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    Restore<EMailOptions> mail{EMail};
    Restore<SmtpTimeouts> limits{SmtpLimits};
    SmtpLimits = {2000, 5000};
    EMail.EMailNotificationFlag = true;
    Settings.SMTPServerAddress = "127.0.0.1:" + std::to_string(RefusingPort());
    Settings.SMTPAddressFrom = "probe@lab.example";
    Settings.SMTPAddressTo = "operator@lab.example";
    EXPECT_THROW(AcquireStartAutomate(view, Acts({6})), Abort);
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(op().statusAuto.visible);
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "IOSendEMail");
    op().boxes.clear();
}

// What the simulated counters see on the two Fe channels during these runs:
// strong peaks drifted from the stored on-peak positions.
struct SimulatedPeaks {
    std::array<float, 2> peak{}, background{}, shift{};
};
SimulatedPeaks simulatedPeaks;

void SimulatedPeakCounts(std::int16_t, AnalysisRecord&, SampleRecord&, SampleRecord&, const DemoComposition*) {
    for (int c = 1; c <= 2; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        DemoIntensities.DemoPeakIntensities[c] = simulatedPeaks.peak[i];
        DemoIntensities.DemoBackgroundIntensities[c] = simulatedPeaks.background[i];
        DemoIntensities.DemoPeakShifts[c] = simulatedPeaks.shift[i];
    }
}

// Peak calibration before the acquisitions. The peak center works on the
// run's last unknown: Fe on both tunable spectrometers, the first assigned
// to the iron standard (102), the second to quartz (101).
class AutomatePeakTest : public AutomateEngineTest {
protected:
    void SetUp() override {
        AutomateEngineTest::SetUp();
        PeakCenter = {};
        IntervalWork = {};
        PeakSelections = {};
        RunOptions.PeakCenterMethodFlag = 0;
        RunOptions.PeakCenterPreScanFlag = false;
        Settings.PeakOnAssignedStandardsFlag = false;
        Spectrometers.CurrentCrystals[2] = "LIF";
        savedCounts_ = SetDemoCountsProcedure(&SimulatedPeakCounts);
    }
    void TearDown() override {
        SetDemoCountsProcedure(savedCounts_);
        PeakCenter = {};
        IntervalWork = {};
        PeakSelections = {};
        AutomateEngineTest::TearDown();
    }
    // A new last unknown, its channels stored at the nominal 48000, as
    // `alter` leaves it.
    void AddPeakedUnknown(const std::function<void(SampleRecord&)>& alter = {}) {
        SampleRecord s = Sample(2, "two fe");
        s.Symbol[2] = "Fe";
        s.Motor[2] = 2;
        s.Crystal[2] = "LIF";
        s.Crystal2d[2] = 4.0267f;
        s.BackgroundType[2] = 0;
        s.StdAssign[2] = 101;
        if (alter) alter(s);
        peaked_ = Add(s);
    }
    // The run's stored on-peak position of channel `c` of the peaked unknown.
    float StoredOnPeak(int c) {
        SampleRecord s = Row(peaked_);
        DataCurrent(1, s);
        return CurrentParameters.CurOnPeak[c];
    }

    // Another run, OTHER.MDB, whose first sample `name` counts Fe on
    // spectrometer 2 alone, as `alter` leaves it; the open run stays the
    // open one. The other run's file and the sample's row.
    std::pair<std::string, std::int16_t> OtherRun(const std::string& name,
                                                  const std::function<void(SampleRecord&)>& alter = {}) {
        const std::string openRun = Files.RunFileName;
        OpenRun(ProgramData.ProgramVersion, "OTHER.MDB");
        SampleIndex = {};
        DataRun(2);
        SampleRecord elsewhere = Sample(2, name);
        elsewhere.Motor[1] = 2;
        elsewhere.AnalyzedChannelCount = elsewhere.ChannelCount = 1;
        if (alter) alter(elsewhere);
        const std::int16_t row = Add(elsewhere);
        const std::string other = Files.RunFileName;
        Files.RunFileName = openRun;
        DataGetMDBIndex(openRun);
        DataRun(1);
        return {other, row};
    }

    std::int16_t peaked_ = 0;

private:
    DemoCountsProcedure savedCounts_ = nullptr;
    Restore<PeakSelection> selections_{PeakSelections};
    Restore<DemoIntensityState> intensities_{DemoIntensities};
    Restore<SimulatedPeaks> peaks_{simulatedPeaks};
};

TEST_F(AutomatePeakTest, CalibrationRunsPeakTheSelectedChannelsOrEndTheRun) {
    const std::string unpeaked = "Some elements selected for automated peaking were not peaked successfully. Any "
                                 "subsequent automation actions will be terminated.";
    struct Case {
        const char* what;
        bool assigned;                    // PeakOnAssignedStandardsFlag
        std::vector<std::int16_t> types;  // the listed samples: 1 iron, then quartz; 2 an unknown
        int weak;                         // a channel too weak to center, 0 none
        std::array<bool, 8> actions;
        bool completes;
        std::array<bool, 2> moved;  // channels 1 and 2 stored at their new peak
    };
    const std::vector<Case> cases = {
        {"an unknown peaks every selected channel", false, {2}, 0, Acts({4, 6}), true, {true, true}},
        {"each standard peaks its assigned channel", true, {1, 1}, 0, Acts({4, 5}), true, {true, true}},
        {"iron alone leaves the quartz channel unpeaked", true, {1}, 0, Acts({4, 5}), false, {true, false}},
        {"a channel too weak to center", false, {2}, 2, Acts({4, 6}), false, {true, false}},
        {"without calibration the selection is not checked", false, {1}, 0, Acts({8}), true, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        // The peak results of the case before stay: the start must clear them.
        AddPeakedUnknown();
        PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
        Settings.PeakOnAssignedStandardsFlag = c.assigned;
        simulatedPeaks = {{200000, 200000}, {200, 200}, {20, -30}};
        if (c.weak > 0) {
            simulatedPeaks.peak[static_cast<std::size_t>(c.weak - 1)] = 100;
            simulatedPeaks.background[static_cast<std::size_t>(c.weak - 1)] = 50;
        }
        std::int16_t row = 0;
        bool iron = true;
        for (std::int16_t type : c.types) {
            ++row;
            if (type == 2) {
                AddPositionSample(row, 2, 1, "basalt", Points(1));
            } else {
                AddPositionSample(row, 1, iron ? 102 : 101, iron ? "Iron" : "Quartz", Points(1, 100 * row));
                iron = false;
            }
        }
        ListAll();
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(c.actions));
        EXPECT_EQ(Completed(), c.completes);
        bool told = false;
        for (const ShownBox& b : op().boxes) told = told || (b.text == unpeaked && b.title == "AcquireDoAutomate");
        EXPECT_EQ(told, !c.completes);
        // A failed calibration acquires nothing.
        if (c.completes)
            EXPECT_EQ(SampleIndex.NumberOfSamples, before + static_cast<std::int16_t>(c.types.size()));
        else
            EXPECT_EQ(SampleIndex.NumberOfSamples, before);
        const float shifts[2] = {20, -30};
        for (int ch = 1; ch <= 2; ++ch) {
            SCOPED_TRACE(ch);
            if (c.moved[static_cast<std::size_t>(ch - 1)])
                EXPECT_NEAR(StoredOnPeak(ch), 48000 + shifts[ch - 1], 4);
            else
                EXPECT_FLOAT_EQ(StoredOnPeak(ch), 48000);
        }
        if (c.completes && c.moved[0]) {
            // The acquisition counted at the calibrated positions.
            const SampleRecord made = Row(SampleIndex.NumberOfSamples);
            EXPECT_NEAR(made.OnPeak[1], 48020, 4);
        }
    }
    op().boxes.clear();
}

// The last unknown combines conditions: Fe on spectrometer 1 at 15 kV and
// 100 nA (ranked first) with its acquisition disabled, Fe on spectrometer 2
// at 20 kV and 10 nA. An unattended calibration with the pre-scan on scans
// spectrometer 2 alone, centres both channels (the search counts a disabled
// channel), and the unknown that follows is acquired without the disabled
// one; the run completes.
TEST_F(AutomatePeakTest, ACombinedCalibrationWithPreScanPassesOverADisabledChannel) {
    NewPositionFile();
    Settings.BeamCurrentPresent = true;
    Settings.BeamCurrentChangeDelay = 0;
    AddPeakedUnknown([](SampleRecord& s) {
        s.DisableAcqFlag[1] = 1;
        SampleConditionsToChannels(s);
        s.CombinedConditionsFlag = true;
        s.KiloVoltsArray[2] = 20;
        s.BeamCurrentArray[2] = 10;
    });
    PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
    RunOptions.PeakCenterPreScanFlag = true;
    AutomationSetups.AutomatePeakPreScanFlag = true;
    simulatedPeaks = {{200000, 200000}, {200, 200}, {20, -30}};
    // The operator takes the start position offered.
    int offered = 0;
    RegisterWindow("FormSELECT", [&] {
        ++offered;
        PeakUpdatePosition(kSelectScrollStart);
        PeakSelectAccept();
        Flags.CancelFlag = false;
    });
    AddPositionSample(1, 2, 1, "basalt", Points(1));
    ListAll();
    const std::int16_t before = SampleIndex.NumberOfSamples;
    op().boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Run(Acts({4, 6})));
    EXPECT_TRUE(Completed());
    // Nothing but the confirmation of the start and the end.
    for (const ShownBox& b : op().boxes)
        if (b.title != "AutomateConfirmSelected" && b.text.find("Automation Completed") == std::string::npos)
            ADD_FAILURE() << b.title << ": " << b.text;
    op().boxes.clear();
    EXPECT_EQ(offered, 1) << "only spectrometer 2 was scanned";
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[1]);
    EXPECT_TRUE(PeakCenter.PeakCenteredFlags[2]);
    ASSERT_EQ(SampleIndex.NumberOfSamples, before + 1);
    const SampleRecord made = Row(SampleIndex.NumberOfSamples);
    ASSERT_EQ(made.DataRows, 1);
    EXPECT_EQ(made.OnCount[1][1], 0);
    EXPECT_GT(made.OnCount[2][1], 0);
    RunOptions.PeakCenterPreScanFlag = false;
    AutomationSetups.AutomatePeakPreScanFlag = false;
}

// With setups as the new-sample basis the calibration peaks the elements of
// the sample the position sample's setup makes: here Fe on spectrometer 2
// alone, while the run's last unknown has Fe on both spectrometers and the
// operator selected nothing. With assigned-standard peaking a standard peaks
// only the setup's channels assigned to it.
TEST_F(AutomatePeakTest, OnSetupsTheCalibrationPeaksTheElementsOfTheSetup) {
    struct Case {
        const char* what;
        std::int16_t basis;
        bool assigned;
        std::int16_t type;    // of the position sample: 1 a standard, 2 an unknown
        std::int16_t number;  // the standard's number
        bool peaked;          // spectrometer 2's Fe moved to its peak
    };
    const std::vector<Case> cases = {
        {"a sample setup", 2, false, 2, 1, true},
        {"a multiple setup", 4, false, 2, 1, true},
        {"a file setup", 3, false, 2, 1, true},
        {"assigned standards: the setup's channel of this standard", 2, true, 1, 102, true},
        {"assigned standards: no channel of this standard", 2, true, 1, 101, false},
    };
    // The file setup: another run whose first sample counts Fe on
    // spectrometer 2 alone.
    const auto [otherRun, otherRow] = OtherRun("spectrometer two");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        // The setup: an iron standard counted on spectrometer 2 alone, made
        // after the last unknown.
        AddPeakedUnknown();
        SampleRecord only = Sample(1, "Iron", 102);
        only.Motor[1] = 2;
        only.AnalyzedChannelCount = only.ChannelCount = 1;
        SampleRecord stored = Row(Add(only));
        std::int16_t setup = 0;
        std::string description = "Fe on 2";
        DataSampleSetup(2, setup, description, stored);
        PeakSelections = {};
        RunOptions.AutomateNewSampleBasisFlag = c.basis;
        AutomationSetups.CombineMultipleSampleSetups = false;
        Settings.PeakOnAssignedStandardsFlag = c.assigned;
        DataRun(2);
        simulatedPeaks = {{200000, 200000}, {200, 200}, {20, -30}};
        PositionSampleRecord p = PositionSample(c.type, c.number, c.type == 1 ? "Iron" : "basalt");
        if (c.basis == 2) p.SetupNumbers = setup;
        if (c.basis == 3) {
            p.FileSetupNames = otherRun;
            p.FileSetupNumbers = otherRow;
        }
        if (c.basis == 4) {
            p.MultipleSetupCount = 1;
            p.MultipleSetupNumbers = {setup};
        }
        PositionAddSample(1, p);
        PositionAddPosition(1, 1, P(100, 200));
        ListAll();
        op().boxes.clear();
        op().logWindow.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({4})));
        IODumpLog();
        EXPECT_TRUE(Completed());
        // The setup's only channel drifts by the first simulated shift.
        if (c.peaked)
            EXPECT_NEAR(StoredOnPeak(2), 48020, 4);
        else
            EXPECT_FLOAT_EQ(StoredOnPeak(2), 48000);
        EXPECT_FLOAT_EQ(StoredOnPeak(1), 48000) << "spectrometer 1 is not in the setup";
        EXPECT_EQ(op().logWindow.find("WARNING: No elements to peak on sample") != std::string::npos, !c.peaked);
    }
    op().boxes.clear();
}

// Calibrating on assigned standards gives the last unknown's unassigned
// channel a default standard, and the run keeps it. A calibration the start
// refuses (conditions the column cannot be set to, a peaking count past the
// interface's limit) leaves every stored sample as it was, no spectrometer
// moved, and names the sample and the bad value.
TEST_F(AutomatePeakTest, ARefusedCalibrationOnAssignedStandardsLeavesTheStoredSamples) {
    struct Case {
        const char* what;
        float kiloVolts;
        float peakCount;      // Count Times' peaking time of Fe on spectrometer 1
        const char* refusal;  // in the box titled by the start; empty: the run completes
    };
    const Case cases[] = {
        {"nothing wrong", 15, 1, ""},
        {"150 kV", 150, 1, "150"},
        {"a peaking count of 625 s", 15, 625, "(at most 600 s)"},
    };
    ProgramData.MinimumCountTime = 0.1f;
    ProgramData.MaximumCountTime = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        AddPeakedUnknown([&](SampleRecord& s) {
            s.StdAssign[1] = 0;
            s.KiloVolts = c.kiloVolts;
            SampleConditionsToChannels(s);
            s.LastPeakCountTime[1] = c.peakCount;
        });
        PeakSelections.PeakSelectFlags[1] = PeakSelections.PeakSelectFlags[2] = true;
        Settings.PeakOnAssignedStandardsFlag = true;
        simulatedPeaks = {{200000, 200000}, {200, 200}, {20, -30}};
        AddPositionSample(1, 1, 102, "Iron", Points(1));
        ListAll();
        const auto stored = StoredSamples();
        const std::int16_t samples = SampleIndex.NumberOfSamples;
        const float spectrometer1 = Instrument.MotorPositions[1], spectrometer2 = Instrument.MotorPositions[2];
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({4})));
        EXPECT_EQ(Completed(), *c.refusal == 0);
        EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
        if (*c.refusal == 0) {
            EXPECT_EQ(Row(peaked_).StdAssign[1], 102) << "the default standard is kept";
            // Centred towards the simulated shift of 20.
            EXPECT_NEAR(StoredOnPeak(1), 48020, 10);
            continue;
        }
        bool refused = false;
        for (const ShownBox& b : op().boxes)
            refused = refused || (b.title == "AcquireStartPeak" && b.text.find("two fe") != std::string::npos &&
                                  b.text.find(c.refusal) != std::string::npos);
        EXPECT_TRUE(refused) << (op().boxes.empty() ? std::string() : op().boxes.back().text);
        EXPECT_EQ(StoredSamples(), stored);
        EXPECT_EQ(Row(peaked_).StdAssign[1], 0);
        EXPECT_EQ(Instrument.MotorPositions[1], spectrometer1);
        EXPECT_EQ(Instrument.MotorPositions[2], spectrometer2);
        EXPECT_FLOAT_EQ(StoredOnPeak(1), 48000);
    }
    op().boxes.clear();
}

// A calibration on a sample or file setup whose sample the start refuses
// (conditions the column cannot be set to) leaves the open run's tables and
// samples as they were before the setup was applied to it.
TEST_F(AutomatePeakTest, ARefusedCalibrationOnASetupTakesTheSetupBack) {
    const auto at150 = [](SampleRecord& s) {
        s.KiloVolts = 150;
        s.OnPeak[1] = 47000;
    };
    const auto [otherRun, otherRow] = OtherRun("at 150 kV", at150);
    const std::vector<std::string> tables = {"Current", "MAN", "Run", "Empirical"};
    const auto rows = [&] {
        std::vector<std::vector<std::vector<Value>>> out;
        for (const auto& t : DataSnapshotRunTables(tables).Tables) out.push_back(t.Rows);
        return out;
    };
    for (const std::int16_t basis : {2, 3}) {
        SCOPED_TRACE(basis == 2 ? "a sample setup" : "a file setup");
        NewPositionFile();
        SampleRecord setupSample = Sample(2, "at 150 kV");
        setupSample.Motor[1] = 2;
        setupSample.AnalyzedChannelCount = setupSample.ChannelCount = 1;
        at150(setupSample);
        SampleConditionsToChannels(setupSample);
        const std::int16_t setup = KeepAsSetup(setupSample);
        AddPeakedUnknown();
        RunOptions.AutomateNewSampleBasisFlag = basis;
        DataRun(2);
        PositionSampleRecord p = PositionSample(2, 1, "basalt");
        if (basis == 2) p.SetupNumbers = setup;
        if (basis == 3) {
            p.FileSetupNames = otherRun;
            p.FileSetupNumbers = otherRow;
        }
        PositionAddSample(1, p);
        PositionAddPosition(1, 1, P(100, 200));
        ListAll();
        const auto before = rows();
        const auto stored = StoredSamples();
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({4})));
        EXPECT_FALSE(Completed());
        bool refused = false;
        for (const ShownBox& b : op().boxes)
            refused = refused || (b.title == "AcquireStartPeak" && b.text.find("150") != std::string::npos);
        EXPECT_TRUE(refused) << (op().boxes.empty() ? std::string() : op().boxes.back().text);
        op().boxes.clear();
        const auto after = rows();
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t t = 0; t < before.size(); ++t) {
            SCOPED_TRACE(tables[t]);
            ASSERT_EQ(after[t].size(), before[t].size());
            for (std::size_t r = 0; r < before[t].size(); ++r)
                for (std::size_t v = 0; v < before[t][r].size(); ++v)
                    EXPECT_TRUE(after[t][r][v].raw() == before[t][r][v].raw()) << "row " << r << " column " << v;
        }
        EXPECT_EQ(StoredSamples(), stored);
        EXPECT_FLOAT_EQ(StoredOnPeak(1), 48000);
    }
}

// A point whose sample setup is a combined-conditions sample with an element
// on the fixed spectrometer is refused as its start refuses it, in the words
// the fixed counter would refuse it with, before its sample is made and
// before any line is counted.
TEST_F(AutomateEngineTest, APointOfACombinedSetupCountingOnAFixedSpectrometerMakesNoSample) {
    NewPositionFile();
    RunOptions.AutomateNewSampleBasisFlag = 2;  // each position sample's own sample setup
    SampleRecord combined = Sample(2, "combined setup");
    SampleConditionsToChannels(combined);
    combined.CombinedConditionsFlag = true;
    const std::int16_t setup = KeepAsSetup(combined);
    DataRun(2);
    PositionSampleRecord p = PositionSample(2, 1, "basalt");
    p.SetupNumbers = setup;
    PositionAddSample(1, p);
    PositionAddPosition(1, 1, P(100, 200));
    ListAll();
    const auto stored = StoredSamples();
    const std::int16_t samples = SampleIndex.NumberOfSamples;
    const long lines = Rows("Line");
    op().logWindow.clear();
    op().boxes.clear();
    ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
    IODumpLog();
    EXPECT_EQ(SampleIndex.NumberOfSamples, samples) << "the point made its sample";
    EXPECT_EQ(StoredSamples(), stored);
    EXPECT_EQ(Rows("Line"), lines);
    const std::string words = "Combined condition samples cannot include fixed spectrometer elements";
    bool named = op().logWindow.find(words) != std::string::npos;
    for (const ShownBox& b : op().boxes) {
        EXPECT_NE(b.title, "AcquireDoSampleFixed") << b.text;
        named = named || b.text.find(words) != std::string::npos;
    }
    EXPECT_TRUE(named) << (op().boxes.empty() ? op().logWindow : op().boxes.back().text);
    op().boxes.clear();
}

// A point whose first count fails ends the run without the empty sample the
// point made: the run's samples are as before it.
TEST_F(AutomateEngineTest, APointWhoseFirstCountFailsLeavesNoSampleBehind) {
    AddPositionSample(1, 2, 1, "basalt", Points(2));
    ListAll();
    const auto stored = StoredSamples();
    const std::int16_t samples = SampleIndex.NumberOfSamples, unknowns = SampleIndex.NumberOfUnknowns;
    op().boxes.clear();
    AcquireStartAutomate(view, Acts({6}));
    for (int i = 0; !Flags.SampleInProgress && Flags.AutomateInProgress && i < 400000; ++i) Tick();
    ASSERT_TRUE(Flags.SampleInProgress);
    ASSERT_EQ(SampleIndex.NumberOfSamples, samples + 1) << "the point made its sample";
    // The fixed spectrometer's counter reports its first count done with no time.
    Tick();
    Demo.DemoCountTimes[1] = 0;
    for (int i = 0; Flags.AutomateInProgress && i < 400000; ++i) Tick();
    EXPECT_FALSE(Flags.AutomateInProgress);
    EXPECT_FALSE(Flags.SampleInProgress);
    EXPECT_FALSE(Completed());
    bool shown = false;
    for (const ShownBox& b : op().boxes) shown = shown || b.title == "RealTimeGetCounts";
    EXPECT_TRUE(shown);
    op().boxes.clear();
    EXPECT_EQ(SampleIndex.NumberOfSamples, samples);
    EXPECT_EQ(SampleIndex.NumberOfUnknowns, unknowns);
    EXPECT_EQ(StoredSamples(), stored);
    EXPECT_EQ(records.WorkingSample.Names, "base");
}

// A position sample's boundary belongs to the sample the run makes of it:
// both land in one save. With the run's Digitize table refused, neither
// does; the refusal is named and the run ends; nothing is left half made.
TEST_F(AutomateEngineTest, ANewSampleAndItsBoundaryAreStoredTogetherOrNotAtAll) {
    const PositionPointArrays boundary{{10.5f, 20.25f, 30.125f}, {1.5f, 2.5f, 3.5f}, {5, 6, 7}, {0, 0, 0}};
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "Digitize refused" : "stored");
        NewPositionFile();
        AddPositionSample(1, 2, 1, "basalt", Points(1));
        int count = 3;
        PositionPointArrays stored = boundary;
        PositionDigitize(2, 1, count, stored);
        ListAll();
        const auto samples = StoredSamples();
        const std::int16_t rows = SampleIndex.NumberOfSamples, unknowns = SampleIndex.NumberOfUnknowns;
        const std::string digitized = "SELECT * FROM Digitize ORDER BY DigitizeToRow, DigitizeOrder";
        const std::vector<std::string> before = PlainSqlite(Files.RunFileName).Rows(digitized);
        if (refused) {
            ASSERT_TRUE(PlainSqlite(Files.RunFileName)
                            .Exec("CREATE TRIGGER refuseBoundary BEFORE INSERT ON Digitize BEGIN SELECT "
                                  "RAISE(ABORT, 'locked'); END"));
        }
        op().boxes.clear();
        ASSERT_NO_FATAL_FAILURE(Run(Acts({6})));
        if (!refused) {
            EXPECT_TRUE(Completed());
            ASSERT_EQ(SampleIndex.NumberOfSamples, rows + 1);
            DigitizedPoints points;
            DataDigitized(1, SampleIndex.NumberOfSamples, points);
            EXPECT_EQ(points.Count, 3);
            EXPECT_EQ(points.X, boundary.X);
            EXPECT_EQ(points.Y, boundary.Y);
            EXPECT_EQ(points.Z, boundary.Z);
            continue;
        }
        ASSERT_TRUE(PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseBoundary"));
        EXPECT_FALSE(Completed());
        EXPECT_EQ(SampleIndex.NumberOfSamples, rows);
        EXPECT_EQ(SampleIndex.NumberOfUnknowns, unknowns);
        EXPECT_EQ(StoredSamples(), samples);
        EXPECT_EQ(PlainSqlite(Files.RunFileName).Rows(digitized), before);
        bool named = false;
        for (const ShownBox& b : op().boxes) named = named || b.text.find("locked") != std::string::npos;
        EXPECT_TRUE(named) << "the refusal is shown";
        op().boxes.clear();
    }
}

// A position sample keeps conditions an earlier version stored (a beam the
// conditions dialog once took, a magnification a field-emission column
// reported): it stays listed, and acquiring it at them is refused, naming
// the sample and the value, before anything is measured or set.
TEST_F(AutomateEngineTest, APositionSampleAtConditionsNoSetterTakesIsListedAndRefusedWhenAcquired) {
    struct Case {
        const char* what;
        std::function<void(PositionSampleRecord&)> store;
        bool deflected;
        const char* refusal;
    };
    const Case cases[] = {
        {"beam 0.05 nA", [](PositionSampleRecord& s) { s.BeamCurrents = 0.05f; }, false,
         "Position sample basalt (row 1) holds beam current 0.05 nA, which the instrument cannot be set to (must be "
         "between 0.1 and 1000)"},
        {"magnification 150000", [](PositionSampleRecord& s) { s.Magnification = 150000; }, true,
         "Position sample basalt (row 1) holds magnification 150000, which the instrument cannot be set to (must be "
         "between 10 and 100000)"},
        {"magnification 5", [](PositionSampleRecord& s) { s.Magnification = 5; }, true,
         "Position sample basalt (row 1) holds magnification 5, which the instrument cannot be set to (must be "
         "between 10 and 100000)"},
    };
    Settings.MagnificationPresent = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPositionFile();
        RunOptions.AutomateNewSampleBasisFlag = 1;  // "Use Digitized Conditions"
        RunOptions.UseBeamDeflection = c.deflected;
        DataRun(2);
        PositionSampleRecord s = PositionSample(2, 1, "basalt");
        s.Magnification = 400;
        c.store(s);
        PositionAddSample(1, s);
        PositionAddPosition(1, 1, P(100, 200));
        ListAll();
        ASSERT_EQ(view.ListCount(), 1) << "the sample is listed";
        const float beam = Settings.DefaultBeamCurrent, magnification = Settings.DefaultMagnification;
        const std::int16_t before = SampleIndex.NumberOfSamples;
        op().boxes.clear();
        AcquireStartAutomate(view, Acts({6}));
        for (int i = 0; Flags.AutomateInProgress && i < 400000; ++i) Tick();
        EXPECT_FALSE(Flags.AutomateInProgress);
        EXPECT_FALSE(Completed());
        bool refused = false;
        for (const ShownBox& b : op().boxes) refused = refused || b.text == c.refusal;
        EXPECT_TRUE(refused) << (op().boxes.empty() ? std::string() : op().boxes.back().text);
        EXPECT_EQ(SampleIndex.NumberOfSamples, before) << "nothing measured";
        EXPECT_EQ(Settings.DefaultBeamCurrent, beam);
        EXPECT_EQ(Settings.DefaultMagnification, magnification);
    }
    op().boxes.clear();
}

}  // namespace
}  // namespace tarvelin::test
