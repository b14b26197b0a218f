/*
 * Drives the fiducial set commands against a position database and a simulated stage, with the
 * operator's part scripted. A test stores sets and samples, queues its answers in `edits` and the
 * places where marks are found in `marks`, and then calls a command. The fixture's window handler
 * and message box hook use up those queues while the command runs, and log what they saw in
 * `shown` and `arrivals`. The queues must therefore be filled before the call, and emptied after a
 * refusal that left them unused. Tests of refusals compare a Dump() of the database from before
 * and after, which shows that nothing was written.
 */
#include "positions/fiducial_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>

#include "acquisition/position_count_tick.h"
#include "base/activity_start.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/window_registry.h"
#include "database/file_info.h"
#include "database/run_schema.h"
#include "instrument/demo/demo.h"
#include "positions/automate_lists.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

// The texts a row of the edit window shows.
std::array<std::string, 4> FiducialSetsTestTexts(const std::array<ShownNumber, 4>& row) {
    std::array<std::string, 4> texts;
    for (std::size_t a = 0; a < row.size(); ++a) texts[a] = row[a].Text();
    return texts;
}

// The set window's list without a display.
class FakeSetView : public FiducialSetView {
public:
    // `selected` is an index into `items`, not a set number; -1 means no row is selected.
    std::vector<PositionListEntry> items;
    int selected = -1;
    void SetSets(const std::vector<PositionListEntry>& i, int s) override {
        items = i;
        selected = s;
    }
    // With no selection this gives 0, the number that stands for no fiducial set. An index past
    // the end of the list throws from at() instead of reading beyond it.
    std::int16_t SelectedSet() const override { return selected >= 0 ? items.at(static_cast<std::size_t>(selected)).Data : 0; }
    void Select(std::int16_t set) {
        // Clearing the index first means that a set number the list lacks leaves nothing selected,
        // rather than the row chosen before.
        selected = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Data == set) selected = static_cast<int>(i);
    }
};

using Points = FiducialPoints;

// Checks a "row|x|y" result of the points' query against where the point
// should be.
void ExpectPoint(const std::string& row, int sample, float x, float y) {
    // For "1|500|2500" the bars are at 1 and 5, so the sample is "1", x is the three characters
    // from 2, "500", and y is the rest from 6, "2500".
    const auto first = row.find('|'), second = row.find('|', first + 1);
    EXPECT_EQ(std::stoi(row.substr(0, first)), sample) << row;
    // The stored coordinates have been through a single-precision transform, so they are compared
    // within 0.01 and not for equality.
    EXPECT_NEAR(std::stof(row.substr(first + 1, second - first - 1)), x, 0.01) << row;
    EXPECT_NEAR(std::stof(row.substr(second + 1)), y, 0.01) << row;
}

// A right-angled triangle with legs of 1000 and its right angle at point 2: Triangle(100, 0) gives
// (100, 0), (1100, 0) and (1100, 1000).
Points Triangle(float x0, float y0) {
    // Points and axes count from 1, so row 0 and column 0 go unused. The braces zero the lot,
    // which leaves axes 3 and 4, Z and W, at 0.
    Points p{};
    p[1][1] = x0, p[1][2] = y0;
    p[2][1] = x0 + 1000, p[2][2] = y0;
    p[3][1] = x0 + 1000, p[3][2] = y0 + 1000;
    return p;
}

// A coordinate as typed to the last digit a single holds, so that the set
// saved is the set given.
std::string FiducialTypedCoordinate(float v) {
    char text[32];
    // Nine significant digits are enough to bring a single back unchanged: 1000.0001f is held as
    // 1000.00012207 and typed as "1000.00012", which reads back as the same single.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// Three points in millimetres, (x, y) each, as the stage holds them.
Points FiducialMillimetreSet(std::initializer_list<std::pair<float, float>> xy) {
    Points p{};
    // The first pair becomes point 1. Callers give three pairs, one for each point of a set.
    int i = 1;
    for (const auto& [x, y] : xy) {
        p[i][1] = x;
        p[i][2] = y;
        ++i;
    }
    return p;
}

// The same mount turned by 90 degrees and shifted: (x, y) -> (s - y, t + x).
Points Turned(const Points& p, float s, float t) {
    // Starting from a copy keeps Z and W. The loop reads from `p` and writes to `q`, because the
    // new y needs the old x, which would be gone if the points were turned in place.
    Points q = p;
    for (int i = 1; i <= 3; ++i) {
        // With s = 1000 and t = 2000 the point (1000, 0) goes to (1000, 3000), and (1000, 1000)
        // goes to (0, 3000).
        q[i][1] = s - p[i][2];
        q[i][2] = t + p[i][1];
    }
    return q;
}

// Plays the operator and the stage for the commands under test. `edits` and `marks` are used up
// from the front, while `shown` and `arrivals` grow at the back, so their order is the order in
// which things happened.
class FiducialSetsTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        UseSimulator();
        onPump = [] { AcquirePositionCountTick(); };
        // These globals outlive a single test, so the working set, the current set and the run
        // file name are cleared here. OpenRunHolding sets a run file for the tests that need one.
        FiducialWork = {};
        RunOptions.FiducialSetNumber = 0;
        Files.RunFileName.clear();
        // The edit window as the operator answers it: each answer edits the
        // fields and presses OK (true) or Cancel (false); a refused OK
        // leaves the window open for the next answer, none left cancels.
        RegisterWindow("FormFIDUCONF", [this] {
            FiducialConfirmFields f = FiducialConfirmLoad(FiducialWork.ConfirmMode);
            // The copy is taken before an answer edits the fields, so `shown` holds the window as
            // it opened. It gains one entry per opening, however many answers the window then
            // takes.
            shown.push_back(f);
            // Cancel is assumed from the start, so an empty queue or an answer that returns false
            // leaves the flag set. Just an accepted OK clears it.
            Flags.CancelFlag = true;
            while (!edits.empty()) {
                // The answer leaves the queue before it runs, so a refused one is not tried again.
                // The next answer works on the same `f` and finds the texts the refused one typed.
                const auto edit = edits.front();
                edits.pop_front();
                if (!edit(f)) return;
                try {
                    // FiducialSaveConfirm refuses by throwing Abort, which is caught below to keep
                    // the window open. A view-only window skips the save, so its OK simply closes
                    // it.
                    if (!f.ViewOnly) FiducialSaveConfirm(f);
                    Flags.CancelFlag = false;
                    return;
                } catch (const Abort&) {
                }
            }
        });
        // The operator centres the stage on each mark where `marks` says.
        op().onBox = [this](const test::ShownBox& b) {
            // This title belongs to the prompt at a single mark. Other boxes, such as those titled
            // "FiducialVerifyFiducials", must not use up a mark.
            if (b.title != "FiducialVerifyFiducial") return;
            // Recorded before Place moves the stage, so `arrivals` holds where the command drove
            // it and not where the operator then centred it.
            arrivals.push_back({Instrument.MotorPositions[3], Instrument.MotorPositions[4]});
            // With no mark queued the stage stays where it was sent, as if the mark had been found
            // exactly there.
            if (marks.empty()) return;
            Place(marks.front().first, marks.front().second);
            marks.pop_front();
        };
    }
    void TearDown() override {
        // The handler and the box hook both capture `this`, so they are dropped before the fixture
        // goes away; a later call would otherwise reach a destroyed object.
        RegisterWindow("FormFIDUCONF", {});
        op().onBox = nullptr;
        PositionsTest::TearDown();
    }

    static void Place(float x, float y) {
        // Motors 3 and 4 carry the stage's X and Y here. Position and target are set together so
        // that they agree, and a test can check both to show that no move was begun.
        for (auto [motor, v] : {std::pair{3, x}, std::pair{4, y}}) {
            Instrument.MotorPositions[motor] = v;
            Demo.DemoTargetPositions[motor] = v;
        }
    }
    static bool Ok(FiducialConfirmFields&) { return true; }
    void ExpectOk() { edits.push_back(Ok); }
    // OK with the second and third points moved off the first, as an
    // operator places a new set's marks.
    void ExpectSpreadOk() {
        // Rows count from 0, so these are points 2 and 3. The window for a new set opens with its
        // three points at the stage position, and saving them like that would be refused because
        // they coincide.
        edits.push_back([](FiducialConfirmFields& f) {
            f.Coordinates[1] = {"1000", "0", "0", "0"};
            f.Coordinates[2] = {"1000", "1000", "0", "0"};
            return true;
        });
    }

    static void StoreSet(std::int16_t set, const Points& p, std::string description = "Mount") {
        // PositionFiducial both reads and writes through the same parameters, 1 as its first
        // argument to read and 2 to write, so it is given a copy and the caller's constant points
        // stay untouched.
        Points copy = p;
        PositionFiducial(2, set, description, copy);
    }
    static Points ReadSet(std::int16_t set, std::string* description = nullptr) {
        Points p{};
        std::string d;
        PositionFiducial(1, set, d, p);
        // The description is read in either case and handed on just when the caller gave somewhere
        // to put it.
        if (description) *description = d;
        return p;
    }

    // A run file of today's layout, open, with a sample of `set` and the
    // run's copy of the set's points.
    void OpenRunHolding(std::int16_t set, const Points& p, const std::vector<std::int16_t>& alsoReferenced = {}) {
        const std::string path = folder() + "RUN.MDB";
        {
            // The inner block ends the life of the database and its recordsets before the run
            // file's name is set, so the commands under test do not meet the test's own open
            // handles.
            Database db = Database::Create(path);
            Workspace::BeginTransaction();
            for (const TableDef& def : RunTableDefs()) db.CreateTable(def);
            FileInfoAddTable(db, DatabaseKind::Run, ProgramData.ProgramVersion);
            Recordset s = db.OpenTable("Sample");
            s.AddNew();
            s.Set("RowOrder", 1);
            s.Set("Numbers", 1);
            s.Set("Types", 2);
            s.Set("FiducialSetNumbers", set);
            s.Update();
            std::int16_t row = 1;
            // These further sets are named by samples alone and get no points in the Fiducial
            // table. That lets a test show that a number counts as taken once a sample of the run
            // refers to it.
            for (const std::int16_t other : alsoReferenced) {
                // Row 1 is the sample of `set` added above, so the others start at 2: with {3, 5},
                // set 3 goes to row 2 and set 5 to row 3.
                ++row;
                s.AddNew();
                s.Set("RowOrder", row);
                s.Set("Numbers", row);
                s.Set("Types", 2);
                s.Set("FiducialSetNumbers", other);
                s.Update();
            }
            Recordset f = db.OpenTable("Fiducial");
            for (int i = 1; i <= 3; ++i) {
                f.AddNew();
                f.Set("FidSetNumber", set);
                f.Set("FidPointNumber", i);
                f.Set("FidXPosition", p[i][1]);
                f.Set("FidYPosition", p[i][2]);
                f.Set("FidZPosition", p[i][3]);
                f.Set("FidWPosition", p[i][4]);
                f.Update();
            }
            Workspace::CommitTransaction();
        }
        // Set last, when the file is complete and committed. From here on the commands see a run
        // that refers to these sets.
        Files.RunFileName = path;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& e : view.items) t.push_back(e.Text);
        return t;
    }

    FakeSetView view;
    // The list of samples that Confirm is given beside the set list. It stays empty unless a
    // command fills it, which tells a test whether the samples were listed anew.
    test::FakePositionView automate;
    // The operator's answers to the edit window, next one first. Each may change the fields and
    // returns true for OK or false for Cancel.
    std::deque<std::function<bool(FiducialConfirmFields&)>> edits;
    std::vector<FiducialConfirmFields> shown;
    // Where the operator finds the marks, as (x, y) in the order of the points.
    std::deque<std::pair<float, float>> marks;
    std::vector<std::pair<float, float>> arrivals;
    // Built with the fixture and so before SetUp clears FiducialWork, which means it sees the
    // working set as it was before the test touched it.
    test::Restore<FiducialWorkingSet> work_{FiducialWork};
};

TEST_F(FiducialSetsTest, TheListSelectsTheCurrentSetAndOkMakesTheSelectionCurrent) {
    StoreSet(1, Triangle(0, 0), "Mount A");
    StoreSet(2, Triangle(100, 0), "Mount B");
    RunOptions.FiducialSetNumber = 2;
    FiducialUpdateSets(view);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Fid  0 No Fiducial Set", "Fid  1 Mount A", "Fid  2 Mount B"}));
    // The list opens with the row for set 0 and the stored numbers have no gap, so index and set
    // number happen to be the same here.
    EXPECT_EQ(view.selected, 2);

    struct Case {
        std::int16_t select;
        std::string message;
    };
    const Case cases[] = {
        {1, "Subsequent manual and digitized sample positions will be referenced to fiducial set number  1"},
        {0, "Subsequent manual and digitized sample positions will not be referenced to a fiducial set"},
    };
    for (const Case& c : cases) {
        view.Select(c.select);
        FiducialSaveSelect(1, view);
        EXPECT_EQ(RunOptions.FiducialSetNumber, c.select);
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, "FiducialSaveSelect");
    }
    // With no current set the list shows no selection at all, rather than selecting the "No
    // Fiducial Set" row.
    RunOptions.FiducialSetNumber = 0;
    FiducialUpdateSets(view);
    EXPECT_EQ(view.selected, -1);
}

// A thin set an earlier version stored (40 x 0.05 mm, in micrometres) is
// read, listed and shown as it was; the operator's OK does not make it the
// set new positions refer to, and says why.
TEST_F(FiducialSetsTest, AThinStoredSetLoadsButIsNotMadeCurrent) {
    // The triangle is 50 um high over a span of 40000 um, so an error of 1 um at a mark grows to
    // 40000 / 50 = 800 um one span away. That is the figure in the refusal, against a limit of 25
    // um.
    Points thin{};
    thin[1][1] = 0, thin[1][2] = 0;
    thin[2][1] = 40000, thin[2][2] = 0;
    thin[3][1] = 20000, thin[3][2] = 50;
    StoreSet(1, Triangle(0, 0), "Mount A");
    StoreSet(2, thin, "Old thin mount");
    RunOptions.FiducialSetNumber = 1;
    FiducialUpdateSets(view);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Fid  0 No Fiducial Set", "Fid  1 Mount A", "Fid  2 Old thin mount"}));
    std::string description;
    FiducialPoints read{};
    // Reading a set does not judge its shape. The check comes when the set is to be made current,
    // so sets already in a database can still be looked at.
    EXPECT_NO_THROW(PositionFiducial(1, 2, description, read));
    EXPECT_EQ(read, thin);

    view.Select(2);
    EXPECT_THROW(FiducialSaveSelect(1, view), Abort);
    EXPECT_EQ(LastBox().title, "FiducialSaveSelect");
    EXPECT_NE(LastBox().text.find("fiducial set 2 make too thin a triangle"), std::string::npos) << LastBox().text;
    EXPECT_NE(LastBox().text.find(" by 800 um, where at most 25 um is trusted"), std::string::npos)
        << LastBox().text;
    // The refusal comes before the current set changes, so set 1 stays in use.
    EXPECT_EQ(RunOptions.FiducialSetNumber, 1);
    RunOptions.FiducialSetNumber = 0;
}

TEST_F(FiducialSetsTest, CommandsOnNoSetAreRefusedByName) {
    StoreSet(1, Triangle(0, 0));
    FiducialUpdateSets(view);
    const std::pair<std::string, std::function<void()>> commands[] = {
        {"FiducialView", [&] { FiducialView(view); }},
        {"FiducialConfirm", [&] { FiducialConfirm(view, nullptr); }},
        {"FiducialVerify", [&] { FiducialVerify(view, nullptr); }},
        {"FiducialDelete", [&] { FiducialDelete(view); }},
    };
    // -1 is an empty selection and 0 is the index of the "No Fiducial Set" row. Both must be
    // refused alike, under the title of the command that was called.
    for (int select : {-1, 0}) {
        for (const auto& [title, command] : commands) {
            SCOPED_TRACE(title);
            view.selected = select;
            const std::string before = Dump();
            EXPECT_THROW(command(), Abort);
            EXPECT_EQ(LastBox().text, "No fiducial set is selected");
            EXPECT_EQ(LastBox().title, title);
            EXPECT_EQ(Dump(), before);
            // The refusal comes before the edit window opens, so the operator is not asked to edit
            // a set that does not exist.
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST_F(FiducialSetsTest, NewTakesANumberPastTheRunsSetsAndStartsAtTheStage) {
    StoreSet(1, Triangle(0, 0));
    StoreSet(2, Triangle(100, 0));
    // The database holds sets 1 and 2 and the run holds 3, so the next free number is 4. Looking
    // at the database alone would give 3 and clash with the run's set.
    OpenRunHolding(3, Triangle(500, 500));
    Place(1234.5f, -250);
    FiducialUpdateSets(view);

    // Cancel writes nothing.
    const std::string before = Dump();
    // No answer is queued, so the window handler cancels and the command ends in Abort.
    EXPECT_THROW(FiducialMakeNewSet(view), Abort);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(RunOptions.FiducialSetNumber, 0);

    // Point 1 keeps the stage position. With it the typed points make a right-angled triangle with
    // legs of 1000, which the check on saving accepts.
    edits.push_back([](FiducialConfirmFields& f) {
        f.Description = "Thin sections";
        f.Coordinates[1] = {"2234.5", "-250", "0", "0"};
        f.Coordinates[2] = {"2234.5", "750", "0", "0"};
        return true;
    });
    FiducialMakeNewSet(view);
    // The last entry belongs to the second opening, as the cancelled one logged the first. It was
    // copied before the answer ran, so it still shows the default description and three equal
    // rows.
    const FiducialConfirmFields& f = shown.back();
    EXPECT_EQ(f.Caption, "Enter Approximate Fiducial Positions For Fiducial Set  4");
    EXPECT_EQ(f.Description, "New Fiducial Coordinate Set");
    for (const auto& row : f.Coordinates)
        EXPECT_EQ(FiducialSetsTestTexts(row), (std::array<std::string, 4>{"1234.5", "-250", "0", "0"}));
    EXPECT_FALSE(f.ViewOnly);
    EXPECT_FALSE(f.ZEnabled);  // two stage axes
    EXPECT_FALSE(f.WEnabled);

    std::string description;
    const Points stored = ReadSet(4, &description);
    EXPECT_EQ(description, "Thin sections");
    EXPECT_EQ(stored[1][1], 1234.5f);
    EXPECT_EQ(stored[3][2], 750);
    EXPECT_EQ(RunOptions.FiducialSetNumber, 4);
    EXPECT_EQ(view.SelectedSet(), 4);
    EXPECT_EQ(view.items.back().Text, "Fid  4 Thin sections");
}

TEST_F(FiducialSetsTest, NewSkipsEveryNumberTheRunUses) {
    StoreSet(1, Triangle(0, 0));
    OpenRunHolding(2, Triangle(500, 500), {3, 5});
    FiducialUpdateSets(view);
    ExpectSpreadOk();
    FiducialMakeNewSet(view);
    // Set 1 is in the database and 2, 3 and 5 are in the run, which leaves 4 as the lowest free
    // number.
    EXPECT_EQ(RunOptions.FiducialSetNumber, 4);
    ExpectSpreadOk();
    FiducialMakeNewSet(view);
    // Set 4 is now stored and the run refers to 5, so the search goes on to 6.
    EXPECT_EQ(RunOptions.FiducialSetNumber, 6);
}

TEST_F(FiducialSetsTest, ViewShowsTheSetWithNothingEditableAndMakesItCurrent) {
    StoreSet(2, Triangle(100, 50), "Mount B");
    FiducialUpdateSets(view);
    view.Select(2);
    // The handler saves nothing for a view-only window, so this answer merely keeps the command
    // from being cancelled.
    ExpectOk();
    FiducialView(view);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Caption, "Fiducial Positions For Fiducial Set  2");
    EXPECT_EQ(shown[0].Description, "Mount B");
    EXPECT_EQ(FiducialSetsTestTexts(shown[0].Coordinates[2]), (std::array<std::string, 4>{"1100", "1050", "0", "0"}));
    EXPECT_TRUE(shown[0].ViewOnly);
    EXPECT_FALSE(shown[0].ZEnabled);
    EXPECT_EQ(RunOptions.FiducialSetNumber, 2);
}

TEST_F(FiducialSetsTest, TheEditWindowRefusesBadPointsAndStaysOpen) {
    // With four stage motors the Z and W columns can be edited, so their limits and the rule of
    // equal W come into play.
    Settings.NumberOfStageMotors = 4;
    Settings.ZMotor = 5;
    Settings.WMotor = 6;
    for (int m = 5; m <= 6; ++m) {
        Tables.MotorLabels[m] = m == 5 ? "Z" : "W";
        Tables.MotLoLimit[m] = -500;
        Tables.MotHiLimit[m] = 500;
    }
    // `point` counts from 1 as in the messages, `axis` from 0 for X, Y, Z and W. An empty message
    // marks a text that must be accepted.
    struct Case {
        const char* what;
        int point, axis;
        const char* text;
        std::string message, title;
    };
    // The allowance works out as 0.00005 x 10000 = 0.5 for X and Y, and 0.00005 x 500 = 0.025 for
    // Z, hence the ranges to 10000.5 and 500.025 in the messages.
    const Case cases[] = {
        {"unequal W", 2, 3, "1", "All W motor positions must be the same for a fiducial set", "FiducialSaveConfirm"},
        // Each refusal names the point's box, the text typed and where the
        // axis may read: its travel, and its landing error of 0.005 % of its
        // larger end past each end.
        {"X past the limit", 1, 0, "10020.5",
         "The X position of fiducial point 1 10020.5 is out of range (must be between -10000.5 and 10000.5)",
         "FiducialSaveConfirm"},
        {"Z past the limit", 3, 2, "-501",
         "The Z position of fiducial point 3 -501 is out of range (must be between -500.025 and 500.025)",
         "FiducialSaveConfirm"},
        {"a text", 2, 1, "12abc",
         "The Y position of fiducial point 2 12abc is not a number (must be between -10000.5 and 10000.5)",
         "FiducialSaveConfirm"},
        {"X at the limit", 1, 0, "10000", "", ""},
        {"X read a little past the limit", 1, 0, "10000.5", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted case changes the working set, so each case begins with a fresh one.
        FiducialWork = {};
        FiducialWork.FiducialNewPoints = Triangle(0, 0);
        FiducialConfirmFields f = FiducialConfirmLoad(1);
        EXPECT_TRUE(f.ZEnabled);
        EXPECT_TRUE(f.WEnabled);
        f.Coordinates[static_cast<std::size_t>(c.point - 1)][static_cast<std::size_t>(c.axis)] = c.text;
        op().boxes.clear();
        if (c.message.empty()) {
            EXPECT_NO_THROW(FiducialSaveConfirm(f));
            // An accepted value is kept as typed: 10000.5 is not pulled back to the end of the
            // travel at 10000.
            EXPECT_EQ(FiducialWork.FiducialNewPoints[1][1], std::stof(c.text));
            continue;
        }
        const FiducialPoints before = FiducialWork.FiducialNewPoints;
        EXPECT_THROW(FiducialSaveConfirm(f), Abort);
        EXPECT_EQ(FiducialWork.FiducialNewPoints, before) << "a refusal keeps nothing";
        ASSERT_FALSE(op().boxes.empty());
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_EQ(LastBox().title, c.title);
    }
    // A refused OK leaves the window open: the operator corrects and saves.
    edits.push_back([](FiducialConfirmFields& f) {
        f.Coordinates[0][0] = "20000";
        return true;
    });
    edits.push_back([](FiducialConfirmFields& f) {
        f.Coordinates[0][0] = "20";
        return true;
    });
    FiducialWork.FiducialNewPoints = Triangle(0, 0);
    FiducialConfirmFiducials(1);
    // One opening took both answers: 20000 was refused as out of range, and 20 was then saved from
    // the same window.
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(FiducialWork.FiducialNewPoints[1][1], 20);
}

TEST_F(FiducialSetsTest, UpdateTakesTheStagePositionIntoItsRow) {
    Place(-42.25f, 17);
    FiducialWork.FiducialNewPoints = Triangle(0, 0);
    FiducialConfirmFields f = FiducialConfirmLoad(1);
    // The index counts from 0, so 1 is the row of point 2. The row of point 1 must keep its "0".
    FiducialUpdate(1, f);
    EXPECT_EQ(FiducialSetsTestTexts(f.Coordinates[1]), (std::array<std::string, 4>{"-42.25", "17", "0", "0"}));
    EXPECT_EQ(f.Coordinates[0][0], "0");
}

TEST_F(FiducialSetsTest, ModifyRewritesTheSetButNotItsPositions) {
    StoreSet(2, Triangle(0, 0), "Mount B");
    AddSample(1, 2, 1, "Basalt", {Point(100, 200), Point(300, 400)}, 2);
    FiducialUpdateSets(view);
    view.Select(2);
    edits.push_back([](FiducialConfirmFields& f) {
        f.Description = "Mount B, re-measured";
        f.Coordinates[0][0] = "5";
        return true;
    });
    // FiducialConfirm corrects the stored points alone. Carrying the samples' positions along with
    // the mount is the work of FiducialVerify.
    FiducialConfirm(view, &automate);
    std::string description;
    const Points p = ReadSet(2, &description);
    EXPECT_EQ(description, "Mount B, re-measured");
    EXPECT_EQ(p[1][1], 5);
    // Still three rows, so the old points were replaced and not added to.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Fiducial WHERE FidSetNumber = 2"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Rows("SELECT StageX, StageY FROM Position ORDER BY PosOrder"),
              (std::vector<std::string>{"100|200", "300|400"}));
    EXPECT_EQ(view.items[1].Text, "Fid  2 Mount B, re-measured");
    EXPECT_TRUE(automate.items.empty());  // the samples kept their set

    // Cancel writes nothing.
    const std::string before = Dump();
    EXPECT_THROW(FiducialConfirm(view, &automate), Abort);
    EXPECT_EQ(Dump(), before);
}

TEST_F(FiducialSetsTest, ConfirmDrivesToEachPointAndMovesTheSetsPositions) {
    const Points stored = Triangle(0, 0);
    StoreSet(2, stored, "Mount B");
    // The last argument is the set a sample refers to. Sample 1 belongs to set 2 and should move
    // with it; sample 2 belongs to none and must stay.
    AddSample(1, 2, 1, "Basalt", {Point(500, 500), Point(1000, 0)}, 2);
    AddSample(2, 2, 2, "Other mount", {Point(500, 500)}, 0);
    FiducialUpdateSets(view);
    view.Select(2);
    // The operator edits the approximate position of point 3, then centres
    // each mark where the mount now sits: turned by 90 degrees and shifted.
    edits.push_back([](FiducialConfirmFields& f) {
        f.Coordinates[2] = {"-900", "2050", "0", "0"};
        return true;
    });
    // The marks are found at (1000, 2000), (1000, 3000) and (0, 3000), in the order of the points.
    const Points now = Turned(stored, 1000, 2000);
    for (int i = 1; i <= 3; ++i) marks.push_back({now[i][1], now[i][2]});
    FiducialVerify(view, &automate);

    // The stage went to the stored points, the third as edited.
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[0], (std::pair<float, float>{0, 0}));
    EXPECT_EQ(arrivals[1], (std::pair<float, float>{1000, 0}));
    EXPECT_EQ(arrivals[2], (std::pair<float, float>{-900, 2050}));
    const auto verify = std::count_if(op().boxes.begin(), op().boxes.end(), [](const test::ShownBox& b) {
        return b.title == "FiducialVerifyFiducial" &&
               b.text.starts_with("Please adjust the stage position for fiducial # ") &&
               b.text.ends_with(" to the exact center of the alignment mark. Click OK or <enter> when ready or click "
                                "Cancel or <esc> to quit.");
    });
    EXPECT_EQ(verify, 3);
    EXPECT_TRUE(std::any_of(op().boxes.begin(), op().boxes.end(),
                            [](const test::ShownBox& b) { return b.title == "FiducialVerifyFiducials"; }));

    // The set takes the marks as they were found. The edited (-900, 2050) served just to tell the
    // stage where to look for point 3.
    EXPECT_EQ(ReadSet(2), now);
    // (x, y) -> (1000 - y, 2000 + x); the other mount's sample stays.
    const auto rows = Rows("SELECT PosToRow, StageX, StageY FROM Position ORDER BY PosToRow, PosOrder");
    ASSERT_EQ(rows.size(), 3u);
    ExpectPoint(rows[0], 1, 500, 2500);
    ExpectPoint(rows[1], 1, 1000, 3000);
    ExpectPoint(rows[2], 2, 500, 500);
    EXPECT_EQ(LastBox().text, " 2 position(s) found and updated based on new fiducial coordinates");
    EXPECT_EQ(RunOptions.FiducialSetNumber, 2);
}

// The moves to the marks are starts like any other move: while another
// activity starts or runs, Confirm and an import's transform are refused
// with the warning before the stage is sent anywhere; when nothing runs the
// stage goes to each mark.
TEST_F(FiducialSetsTest, TheMovesToTheMarksWaitForTheRunningActivity) {
    const Points stored = Triangle(200, 100);
    StoreSet(2, stored, "Mount B");
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
    FiducialUpdateSets(view);
    // Both ways to the marks are tried: Confirm on a stored set, and the transform offered during
    // an import. The import gets fresh points and a fresh sample on every run, since FiducialLoad
    // writes to them.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Confirm", [&] { FiducialVerify(view, &automate); }},
        {"import",
         [&] {
             op().answers = {MsgBoxAnswer::Yes};
             PositionSampleRecord sample;
             sample.FidDescription = "/data/MOUNT7.POS";
             Points points = stored;
             Trans3dVector t{};
             Trans3dMatrix r{};
             FiducialLoad(sample, points, t, r);
         }},
    };
    // `flag` is the global that signals the other activity. A null one stands for the idle case,
    // in which the command must go through.
    const struct Blocker {
        const char* what;
        bool* flag;
    } blockers[] = {{"an acquisition runs", &Flags.SampleInProgress},
                    {"another start is under way", &ActivityStart.ActivityStarting},
                    {"nothing runs", nullptr}};
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        for (const Blocker& b : blockers) {
            SCOPED_TRACE(b.what);
            view.Select(2);
            op().boxes.clear();
            arrivals.clear();
            // A place away from the three marks, so that a move begun by mistake would show in the
            // positions or the targets.
            Place(-300, 700);
            ExpectOk();
            const std::string before = Dump();
            if (b.flag) {
                *b.flag = true;
                EXPECT_THROW(command(), Abort);
                *b.flag = false;
                EXPECT_EQ(LastBox().title, "FiducialVerifyFiducials");
                EXPECT_EQ(LastBox().text,
                          "An acquisition, scan, move or automation is already starting or in progress. Please wait "
                          "until it has ended, or cancel it, before starting another.");
                EXPECT_TRUE(arrivals.empty());
                EXPECT_FALSE(Flags.MoveInProgress);
                for (const auto& [motor, at] : {std::pair{3, -300.f}, std::pair{4, 700.f}}) {
                    EXPECT_EQ(Instrument.MotorPositions[motor], at) << motor;
                    EXPECT_EQ(Demo.DemoTargetPositions[motor], at) << motor;
                }
                EXPECT_EQ(Dump(), before);
            } else {
                // The marks are found where they were stored, so the arrivals are simply the three
                // stored points.
                for (int i = 1; i <= 3; ++i) marks.push_back({stored[i][1], stored[i][2]});
                command();
                EXPECT_EQ(arrivals, (std::vector<std::pair<float, float>>{{200, 100}, {1200, 100}, {1200, 1100}}));
            }
            // Whether the command was refused or ran to its end, no start may stay marked as under
            // way, or later starts would be refused too.
            EXPECT_FALSE(ActivityStart.ActivityStarting);
            // A refusal may leave the queued OK unused; it must not answer the window of the next
            // case.
            edits.clear();
        }
    }
}

TEST_F(FiducialSetsTest, CancelAtAMarkStopsConfirmWithNothingWritten) {
    StoreSet(2, Triangle(0, 0));
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
    FiducialUpdateSets(view);
    view.Select(2);
    ExpectOk();
    // The first mark is accepted and the second is cancelled, so the stage arrives twice and is
    // not sent to point 3.
    op().answers = {MsgBoxAnswer::Ok, MsgBoxAnswer::Cancel};
    const std::string before = Dump();
    EXPECT_THROW(FiducialVerify(view, &automate), Abort);
    EXPECT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(Dump(), before);
}

TEST_F(FiducialSetsTest, ConfirmRefusesStoredPointsThatAreAllZeroOrInLine) {
    Points inLine{};
    // Gives (100, 100), (200, 200) and (300, 300), three separate points along a diagonal.
    for (int i = 1; i <= 3; ++i) inLine[i][1] = inLine[i][2] = 100.0f * static_cast<float>(i);
    StoreSet(1, Points{}, "Zeros");
    StoreSet(2, inLine, "In line");
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
    FiducialUpdateSets(view);
    struct Case {
        std::int16_t set;
        std::string message, title;
    };
    // Two different checks refuse these sets, which is why the titles differ: one looks for
    // coordinates that are all zero, the other for points without a usable triangle.
    const Case cases[] = {
        {1, "Fiducials positions are all zero, unable to use these coordinates", "FiducialInitializeFiducials"},
        {2,
         "The three points of fiducial set 2 as stored lie in one line: a transform needs three points apart and "
         "not in one line",
         "FiducialVerify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        view.Select(c.set);
        ExpectOk();
        // The marks offered form a sound triangle and the window would get its OK, so the refusal
        // can come from nothing but the stored points.
        const Points found = Triangle(10, 10);
        for (int i = 1; i <= 3; ++i) marks.push_back({found[i][1], found[i][2]});
        const std::string before = Dump();
        EXPECT_THROW(FiducialVerify(view, &automate), Abort);
        const auto refusal = std::find_if(op().boxes.begin(), op().boxes.end(),
                                          [&](const test::ShownBox& b) { return b.text == c.message; });
        ASSERT_NE(refusal, op().boxes.end());
        EXPECT_EQ(refusal->title, c.title);
        EXPECT_EQ(Dump(), before);
        // Refused before the edit window opens or the stage is sent to a mark.
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(arrivals.empty());
        edits.clear();
        marks.clear();
    }
}

// Three points at one place or along a line (within what their
// single-precision coordinates can tell) make no transform: a new set of
// them is refused when saved, and marks found again there are refused
// before the set or its positions change; both name the set.
TEST_F(FiducialSetsTest, ASetOfCoincidingOrCollinearPointsIsRefusedSavedOrFoundAgain) {
    // A set can fail in two ways after its points are found distinct. Its triangle may be too low
    // for single precision, reported as "line", or high enough for that but too thin, reported as
    // "thin". The triangle of 0.01 mm sides passes both: its least height is about 0.0071 against
    // a need of 8.3e-4, and its span is twice that height.
    struct Case {
        const char* name;
        std::array<std::pair<float, float>, 3> points;
        const char* fault;  // "" for a triangle
        // For points a little off a line: their triangle's least height and
        // the least one coordinates of their size need (2 sqrt(3) x
        // FLT_EPSILON x the largest coordinate / 1 %).
        std::string narrowest = {};
        std::string span = {};  // for a thin set: its span
    } cases[] = {
        {"all three at one place", {{{700, 700}, {700, 700}, {700, 700}}}, "coincide"},
        {"the first and the third at one place", {{{700, 700}, {1700, 700}, {700, 700}}}, "coincide"},
        {"along a slant", {{{0, 0}, {1000, 2000}, {2000, 4000}}}, "line"},
        // The middle point off the line by the rounding of 1000.0001 to a
        // single (2 units in the last place, 1.2e-4); 3000 needs 1.2e-1.
        {"the middle one off the line by a rounding", {{{-3000, 1000}, {0.125f, 1000.0001f}, {3000, 1000}}}, "line",
         "1.2e-04 across at its narrowest, where coordinates of this size held in single precision need at least "
         "1.2e-01"},
        // A micrometre off the line over 6 mm: a 1 um error in finding a mark
        // again moves a position 6 mm away by 6 mm.
        {"off the line by a micrometre", {{{-3000, 1000}, {0, 1001}, {3000, 1000}}}, "thin", "6000", "6000"},
        {"nearly on one line over 20 mm", {{{-10000, 0}, {0, 0}, {10000, 10}}}, "thin", "4000", "20000"},
        {"the holder's corners", {{{-10000, -10000}, {10000, -10000}, {10000, 10000}}}, ""},
        // Steps of 10 um along a slant at 20 mm: what the singles tell of a
        // triangle (1.7e-7) is rounding; 20.02 needs 8.3e-4.
        {"ten micrometre steps along a slant at 20 mm", {{{20, 5}, {20.01f, 5.01f}, {20.02f, 5.02f}}}, "line",
         "1.7e-07 across at its narrowest, where coordinates of this size held in single precision need at least "
         "8.3e-04"},
        {"a triangle of ten micrometre sides at 20 mm", {{{20, 5}, {20.01f, 5}, {20, 5.01f}}}, ""},
    };
    // Builds the refusal a case should give. `found` adds the words that tell marks found again
    // from points typed for a new set.
    const auto text = [](std::int16_t set, const Case& c, bool found) {
        const std::string what = "fiducial set " + std::to_string(set) + (found ? " as found again" : "");
        const std::string need = ": a transform needs three points apart and not in one line";
        // For a thin set `narrowest` holds the error in um, which is the span divided by the least
        // height for an error of 1 um: 6000 / 1 = 6000, and 20000 / 5 = 4000.
        if (std::string(c.fault) == "thin")
            return "The three points of " + what + " make too thin a triangle: an error of 1 um in finding one of "
                   "them again would move a position one span of the set away (" + c.span +
                   " stage units) by " + c.narrowest + " um, where at most 25 um is trusted. Choose points further "
                   "apart and further from one line";
        return std::string(c.fault) == "coincide"
                   ? "Two or more of the three points of " + what + " are the same point" + need
                   : "The three points of " + what + " lie in one line" + need +
                         (c.narrowest.empty() ? "" : " (their triangle is " + c.narrowest + ")");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved: a new set whose marks the operator types.
        FiducialUpdateSets(view);
        // The answer refers to `c`, which lasts as long as this pass of the loop; the queue is
        // emptied before the pass ends.
        edits.push_back([&c](FiducialConfirmFields& f) {
            for (std::size_t i = 0; i < 3; ++i)
                f.Coordinates[i] = {FiducialTypedCoordinate(c.points[i].first),
                                    FiducialTypedCoordinate(c.points[i].second), "0", "0"};
            return true;
        });
        // Asked before the command runs, as the refusal must name the number the new set would
        // have had.
        std::int16_t next = 0;
        PositionGetNewSet(next);
        op().boxes.clear();
        std::string before = Dump();
        if (*c.fault) {
            EXPECT_THROW(FiducialMakeNewSet(view), Abort);  // the window stays open, then Cancel
            EXPECT_EQ(Dump(), before);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.front().title, "FiducialCheckFiducials");
            EXPECT_EQ(op().boxes.front().text, text(next, c, false));
        } else {
            EXPECT_NO_THROW(FiducialMakeNewSet(view));
            EXPECT_EQ(RunOptions.FiducialSetNumber, next);
        }
        edits.clear();

        // Found again: a stored set with a sample, its marks found at the points.
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        StoreSet(2, Triangle(0, 0), "Mount B");
        AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
        FiducialUpdateSets(view);
        view.Select(2);
        ExpectOk();
        // The stored triangle is sound here, so the fault can show up just after the three marks
        // have been found.
        for (const auto& [x, y] : c.points) marks.push_back({x, y});
        op().boxes.clear();
        before = Dump();
        if (*c.fault) {
            EXPECT_THROW(FiducialVerify(view, &automate), Abort);
            EXPECT_EQ(Dump(), before);
            EXPECT_EQ(LastBox().title, "FiducialVerifyFiducials");
            EXPECT_EQ(LastBox().text, text(2, c, true));
        } else {
            EXPECT_NO_THROW(FiducialVerify(view, &automate));
            EXPECT_NE(Dump(), before);
        }
        edits.clear();
        marks.clear();
        // Leaves no current set and an empty database, so the next case does not inherit the set
        // this one stored.
        RunOptions.FiducialSetNumber = 0;
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
    }
}

// A set stored before its points were checked, found again with the mount
// moved by (0.1, 0.05) mm, and the same points as a position file's
// fiducials: a set the transform cannot trust is refused naming it before
// the stage is sent to any mark, with nothing written; a triangle of 10 um
// sides carries a position 3.6 mm away by the shift.
TEST_F(FiducialSetsTest, AStoredOrImportedSetTheTransformCannotTrustIsRefusedBeforeAnyMove) {
    const struct Case {
        const char* name;
        Points points;
        bool trusted;
    } cases[] = {
        {"ten micrometre steps along a slant", FiducialMillimetreSet({{20, 5}, {20.01f, 5.01f}, {20.02f, 5.02f}}),
         false},
        {"a triangle of ten micrometre sides", FiducialMillimetreSet({{20, 5}, {20.01f, 5}, {20, 5.01f}}), true},
    };
    // The message goes on with the triangle's figures, so the tests compare its beginning and
    // leave the numbers out.
    const std::string need = ": a transform needs three points apart and not in one line (their triangle is ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Files.PositionDatabaseFile);
        PositionOpenNewFile();
        StoreSet(2, c.points, "Mount B");
        AddSample(1, 2, 1, "Basalt", {Point(23.6f, 5)}, 2);
        FiducialUpdateSets(view);

        // Confirm: the marks found again where the mount now sits.
        view.Select(2);
        ExpectOk();
        // Adding the same shift to the three points moves the mount without turning it: (20, 5) is
        // found at about (20.1, 5.05).
        for (int i = 1; i <= 3; ++i) marks.push_back({c.points[i][1] + 0.1f, c.points[i][2] + 0.05f});
        op().boxes.clear();
        arrivals.clear();
        std::string before = Dump();
        if (c.trusted) {
            FiducialVerify(view, &automate);
            const auto rows = Rows("SELECT PosToRow, StageX, StageY FROM Position");
            ASSERT_EQ(rows.size(), 1u);
            // Within 1 % of its 3.6 mm from the set: the bound the check keeps.
            ExpectPoint(rows[0], 1, 23.7f, 5.05f);
        } else {
            // The stored points are judged first, so neither the edit window nor the stage comes
            // into play, although an answer and marks are waiting.
            EXPECT_THROW(FiducialVerify(view, &automate), Abort);
            EXPECT_EQ(LastBox().title, "FiducialVerify");
            EXPECT_TRUE(LastBox().text.starts_with("The three points of fiducial set 2 as stored lie in one line" + need))
                << LastBox().text;
            EXPECT_TRUE(arrivals.empty());
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(Dump(), before);
        }
        edits.clear();
        marks.clear();
        shown.clear();

        // Import: the same points as a position file's fiducials.
        op().answers = {MsgBoxAnswer::Yes};
        ExpectOk();
        for (int i = 1; i <= 3; ++i) marks.push_back({c.points[i][1] + 0.1f, c.points[i][2] + 0.05f});
        op().boxes.clear();
        arrivals.clear();
        before = Dump();
        PositionSampleRecord sample;
        sample.FidDescription = "/data/MOUNT7.POS";
        // FiducialLoad may replace the points with those found, so it gets a copy and `c.points`
        // stays as the reference to compare with.
        Points points = c.points;
        Trans3dVector t{};
        Trans3dMatrix r{};
        if (c.trusted) {
            EXPECT_TRUE(FiducialLoad(sample, points, t, r));
            Trans3dPoint p{};
            p[1] = 23.6f;
            p[2] = 5;
            // Applies the vector and matrix that FiducialLoad filled in, changing `p` in place.
            Trans3dTransformPositionVector(t, r, p);
            // The tolerance is 1 % of the 3.6 mm between the position and the first point of the
            // set.
            EXPECT_NEAR(p[1], 23.7, 0.036);
            EXPECT_NEAR(p[2], 5.05, 0.036);
        } else {
            EXPECT_THROW(FiducialLoad(sample, points, t, r), Abort);
            EXPECT_EQ(LastBox().title, "FiducialLoad");
            EXPECT_TRUE(LastBox().text.starts_with("The three points of the fiducial set of /data/MOUNT7.POS lie in one line" +
                                                   need))
                << LastBox().text;
            EXPECT_TRUE(arrivals.empty());
            EXPECT_TRUE(shown.empty());
            // A refused import hands the points back as they were read.
            EXPECT_EQ(points, c.points);
            EXPECT_EQ(Dump(), before);
        }
        edits.clear();
        marks.clear();
        shown.clear();
        RunOptions.FiducialSetNumber = 0;
    }
}

TEST_F(FiducialSetsTest, ASetTheRunHoldsOtherwiseMovesToAModifiedSet) {
    const Points stored = Triangle(0, 0);
    StoreSet(1, Triangle(5000, 5000), "Mount A");
    StoreSet(2, stored, "Mount B");
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
    AddSample(2, 2, 2, "Gabbro", {Point(1000, 1000)}, 2);
    // The run refers to set 2 as well, so overwriting its points would falsify what the run
    // recorded. This turns Confirm from rewriting the set to making a new one.
    OpenRunHolding(2, stored);
    automate.option = 0;
    FiducialUpdateSets(view);
    view.Select(2);
    ExpectOk();
    const Points now = Turned(stored, 1000, 2000);
    for (int i = 1; i <= 3; ++i) marks.push_back({now[i][1], now[i][2]});
    FiducialVerify(view, &automate);

    // Searched for among the boxes, since later boxes may follow the notice.
    const auto notice = std::find_if(op().boxes.begin(), op().boxes.end(), [](const test::ShownBox& b) {
        return b.title == "FiducialVerify";
    });
    ASSERT_NE(notice, op().boxes.end());
    EXPECT_EQ(notice->text, "Fiducial set  2 is already referenced in Tarvelin database file " + Files.RunFileName +
                                ". Modifying this fiducial set would cause existing sample positions that reference "
                                "this fiducial set to be in error. Therefore a new fiducial set will automatically be "
                                "created and selected to reference subsequent unknown and wavescan sample positions.");
    // The old set stays as the run recorded it; the samples and their moved
    // points belong to the new set, which is now the current one.
    EXPECT_EQ(ReadSet(2), stored);
    std::string description;
    // Numbers 1 and 2 are taken, so the marks as found are stored as set 3.
    EXPECT_EQ(ReadSet(3, &description), now);
    EXPECT_EQ(description, "Mount B (Modified)");
    // Both samples of set 2 change over to set 3 along with their points. Left on set 2, their
    // moved positions would no longer match its points.
    EXPECT_EQ(Rows("SELECT RowOrder, FiducialSets FROM Sample ORDER BY RowOrder"),
              (std::vector<std::string>{"1|3", "2|3"}));
    const auto rows = Rows("SELECT PosToRow, StageX, StageY FROM Position ORDER BY PosToRow");
    ASSERT_EQ(rows.size(), 2u);
    ExpectPoint(rows[0], 1, 500, 2500);
    // (1000, 1000) goes to (1000 - 1000, 2000 + 1000) = (0, 3000).
    ExpectPoint(rows[1], 2, 0, 3000);
    EXPECT_EQ(RunOptions.FiducialSetNumber, 3);
    EXPECT_EQ(view.SelectedSet(), 3);
    EXPECT_EQ(automate.Texts(), (std::vector<std::string>{"Un    1 Fid  3 Basalt", "Un    2 Fid  3 Gabbro"}));
}

TEST_F(FiducialSetsTest, AFailedMoveOfThePositionsLeavesTheSetAndItsSamplesAsTheyWere) {
    const Points stored = Triangle(0, 0);
    StoreSet(2, stored, "Mount B");
    // A point the re-located (twice as large) mount carries past a single.
    AddSample(1, 2, 1, "Basalt", {Point(500, 500), Point(0, 0)}, 2);
    // Written straight into the file with SQL. Doubled, 3e38 becomes 6e38, past the largest single
    // of about 3.4e38.
    ASSERT_TRUE(test::PlainSqlite(Files.PositionDatabaseFile).Exec("UPDATE Position SET StageX = 3e38 WHERE PosOrder = 2"));
    OpenRunHolding(2, stored);
    FiducialUpdateSets(view);
    view.Select(2);
    ExpectOk();
    for (int i = 1; i <= 3; ++i) marks.push_back({stored[i][1] * 2, stored[i][2] * 2});
    const std::string before = Dump();
    EXPECT_THROW(FiducialVerify(view, &automate), Abort);
    EXPECT_EQ(LastBox().text, "Bad coordinate transformation, the positions will not be transformed");
    // The first position, (500, 500), could be moved without trouble. The equal dumps show that no
    // part of the work is kept when a later position fails.
    EXPECT_EQ(Dump(), before);
    // The run holds the set otherwise, so the points were to go to a new
    // set: refused, the current set and the working set's are still set 2.
    EXPECT_EQ(RunOptions.FiducialSetNumber, 2);
    EXPECT_EQ(FiducialWork.FiducialEditSetNumber, 2);
    EXPECT_EQ(FiducialWork.FiducialEditDescription, "Mount B");
}

TEST_F(FiducialSetsTest, DeleteRefusesASetInUse) {
    StoreSet(1, Triangle(0, 0), "Used");
    StoreSet(2, Triangle(100, 0), "Spare");
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 1);
    FiducialUpdateSets(view);
    view.Select(1);
    EXPECT_THROW(FiducialDelete(view), Abort);
    EXPECT_EQ(LastBox().text, "Fiducial set  1 is referenced by position samples in the position database. Delete "
                              "all samples referenced by this fiducial set before trying to delete this fiducial set.");
    EXPECT_EQ(LastBox().title, "FiducialDelete");
    // The row for set 0 and the two stored sets are still listed.
    EXPECT_EQ(view.items.size(), 3u);

    view.Select(2);
    FiducialDelete(view);
    // Set 2 has no samples, so it goes, and the list is filled anew without it.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Fid  0 No Fiducial Set", "Fid  1 Used"}));
}

TEST_F(FiducialSetsTest, UnreferencedSetsAreDeletedOnlyOnYes) {
    // Four sets are stored and the sample below refers to set 2, which is therefore not asked
    // about.
    for (std::int16_t set = 1; set <= 4; ++set) StoreSet(set, Triangle(set, 0), "Set");
    AddSample(1, 2, 1, "Basalt", {Point(500, 500)}, 2);
    // Sets 1, 3 and 4 are asked about in turn; Cancel at 4 keeps it.
    op().answers = {MsgBoxAnswer::Yes, MsgBoxAnswer::No, MsgBoxAnswer::Cancel};
    EXPECT_THROW(FiducialDeleteUnreferenced(), Abort);
    ASSERT_EQ(op().boxes.size(), 3u);
    EXPECT_EQ(op().boxes[0].text, "Fiducial set  1 is not referenced by any position samples in the position "
                                  "database. Do you want to delete this fiducial set?");
    // The second button of Yes, No and Cancel is No, so pressing Enter without reading keeps the
    // set.
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2);
    EXPECT_EQ(op().boxes[2].title, "FiducialDeleteUnreferenced");
    // Set 1 is gone although Cancel ended the command later: a deletion already agreed to is not
    // taken back.
    EXPECT_EQ(Rows("SELECT DISTINCT FidSetNumber FROM Fiducial ORDER BY FidSetNumber"),
              (std::vector<std::string>{"2", "3", "4"}));
}

TEST_F(FiducialSetsTest, AnImportTransformsOnlyWhenTheOperatorSaysSo) {
    StoreSet(1, Triangle(0, 0));
    const Points file = Triangle(100, 100);
    struct Case {
        MsgBoxAnswer answer;
        bool thrown, transformed;
    };
    const Case cases[] = {{MsgBoxAnswer::Cancel, true, false},
                          {MsgBoxAnswer::No, false, false},
                          {MsgBoxAnswer::Yes, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        PositionSampleRecord sample;
        sample.FidDescription = "/data/MOUNT7.POS";
        Points points = file;
        Trans3dVector t{};
        Trans3dMatrix r{};
        op().answers = {c.answer};
        if (c.transformed) {
            ExpectOk();
            // A turn without a shift takes (x, y) to (-y, x), so the marks are found at (-100,
            // 100), (-100, 1100) and (-1100, 1100).
            const Points now = Turned(file, 0, 0);
            for (int i = 1; i <= 3; ++i) marks.push_back({now[i][1], now[i][2]});
        }
        const std::string before = Dump();
        if (c.thrown) {
            EXPECT_THROW(FiducialLoad(sample, points, t, r), Abort);
        } else {
            EXPECT_EQ(FiducialLoad(sample, points, t, r), c.transformed);
        }
        EXPECT_EQ(op().boxes.front().text, "Do you want to transform the sample positions using sample fiducials for "
                                           "position matrix transformation?");
        EXPECT_EQ(Dump(), before);  // the import writes the set
        if (!c.transformed) {
            EXPECT_EQ(points, file);
            EXPECT_EQ(sample.FiducialSets, 0);
        } else {
            EXPECT_EQ(shown.back().Caption, "Enter Approximate Fiducial Positions For Fiducial Set  2");
            // Set 1 is stored, so the import is given number 2. It comes back in the sample while
            // the database stays as it was.
            EXPECT_EQ(sample.FiducialSets, 2);
            EXPECT_EQ(sample.FidDescription, "/data/MOUNT7.POS");
            EXPECT_EQ(points, Turned(file, 0, 0));
            Trans3dPoint p{};
            // This is point 2 of the file's set, which the transform should bring to the place
            // where its mark was found, (-100, 1100).
            p[1] = 1100, p[2] = 100;
            Trans3dTransformPositionVector(t, r, p);
            EXPECT_NEAR(p[1], -100, 0.01);
            EXPECT_NEAR(p[2], 1100, 0.01);
        }
        // Each case reads its question from the front of the list, so the boxes of the last one
        // have to go.
        op().boxes.clear();
    }
}

}  // namespace
}  // namespace tarvelin
