// The Plot! window's items, gathering and files on a run analysed by the
// real analysis; the graph window is replaced by a recorder of what it was
// handed.

#include "reports/plot_data.h"

#include "base/progress.h"
#include "base/run_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>

#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/number_format.h"
#include "database/samples.h"
#include "base/plot_globals.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/current_parameters.h"
#include "database/digitized_points.h"
#include "database/plain_sqlite.h"
#include "database/transactions.h"
#include "export_fixture.h"
#include "reports/plot_files.h"
#include "support/comma_locale.h"
#include "support/csv_reader.h"

namespace tarvelin {
namespace {

using test::ExportSample;
using test::Unknown;

// A test builds a run, calls Load, picks axes and samples, then calls Output and reads `drawn` and
// the operator's boxes. Load has to come before ChooseX, ChooseY and SelectSamples, because these
// address items by their position in lists that the window fills while loading. BuildRun comes
// before Load for the same reason. Globals such as PlotSetup carry over between windows, so the
// fixture resets them on both sides of a test.
class PlotTest : public test::ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        // PlotSetup remembers choices from one window to the next, such as the graph type and the
        // minimum total. A value left by an earlier test would change the defaults that Load
        // shows.
        PlotSetup = {};
        // The recorder captures `this`, so it may be called only while the fixture lives; TearDown
        // takes it out again.
        SetPlotGraphProcedure([this](bool& changed, int code, bool labels, bool, int channel, int, bool errorBars,
                                     const PlotGraphData& data, const SampleRecord&, PlotOffPeaks& offPeaks) {
            // Without an onGraph handler the graph reports no moved off-peaks and returns false,
            // which stands for OK. A plain test therefore never stores anything in the run.
            changed = false;
            drawn.push_back({code, labels, errorBars, data});
            graphChannel = channel;
            // Copied before onGraph runs, so this keeps the off-peaks as they were handed to the
            // graph even when the handler then moves them.
            shownOffPeaks = offPeaks;
            return onGraph ? onGraph(changed, offPeaks) : false;
        });
    }
    void TearDown() override {
        // The boxes are printed before the base class tears down, while the operator's record can
        // still be read. A refused output then shows its reason in the test log.
        if (HasFailure())
            for (const auto& b : op().boxes) std::cerr << "box " << b.title << ": " << b.text << "\n";
        // Clears the recorder before the fixture goes, as it holds a pointer to it.
        SetPlotGraphProcedure({});
        PlotSetup = {};
        ExportRunTest::TearDown();
    }

    // The window loaded on the run, unknowns chosen.
    void Load(int type = 2) {
        // The type can be clicked only once the window is loaded. The tests use 2 for unknowns, 3
        // for wavescans and 4 for digitized samples, and the click decides which samples and axis
        // items the lists offer.
        PlotLoad(*session);
        PlotTypeClick(*session, type);
    }
    PlotControls& c() { return session->Controls; }
    // Searches the X list, but the position found is also used for the Y and Z lists, so this
    // relies on the axis lists holding the same items in the same order. A text that is not there
    // marks the test as failed and yields 0, so the test runs on with the first item and later
    // failures may only follow from this one.
    int Find(const std::string& text) const {
        const auto& items = session->Controls.ListXAxis.Items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Text == text) return static_cast<int>(i);
        ADD_FAILURE() << "no item " << text;
        return 0;
    }
    void ChooseX(const std::string& text) { c().ListXAxis.SelectOnly(Find(text)); }
    // Replaces the whole Y selection rather than adding to it. The order of `texts` has no effect:
    // the values come out in list order, so a test that names two items must look up which column
    // is which.
    void ChooseY(const std::vector<std::string>& texts) {
        c().ListYAxis.Selected.assign(c().ListYAxis.Items.size(), false);
        for (const auto& t : texts) c().ListYAxis.Selected[static_cast<std::size_t>(Find(t))] = true;
    }
    // Positions count from 0 within the samples now listed for the chosen type. They are not row
    // numbers of the sample index, where the standards also take rows, and they are not checked
    // against the list's length.
    void SelectSamples(const std::vector<std::size_t>& positions) {
        auto& l = c().ListPlot;
        l.Selected.assign(l.ListCount(), false);
        for (auto p : positions) l.Selected[p] = true;
    }
    // Runs the output; false when it was refused or failed.
    bool Output() {
        // Abort is how a refused or cancelled output ends, and it alone becomes false. Another
        // exception passes through and fails the test instead of looking like a refusal.
        try {
            PlotOutput(*session);
            return true;
        } catch (const Abort&) {
            return false;
        }
    }
    // Gives an empty text when no box was shown, so a comparison with an expected message fails
    // cleanly instead of reading past an empty list. The cast lets this const method reach op().
    std::string LastBox() const {
        auto& b = const_cast<PlotTest*>(this)->op().boxes;
        return b.empty() ? std::string() : b.back().text;
    }

    // One call of the graph. The data is held by value, so it stays readable after the output has
    // returned, but a reference into `drawn` may dangle once a further output adds an entry.
    struct Drawn {
        int code;
        bool labels, errorBars;
        PlotGraphData data;
    };
    std::vector<Drawn> drawn;
    // What the operator does on the graph: returns true for Cancel.
    std::function<bool(bool& changed, PlotOffPeaks&)> onGraph;
    // The channel handed over with the latest graph; unlike `drawn` it keeps no history.
    int graphChannel = 0;
    PlotOffPeaks shownOffPeaks;
    std::shared_ptr<PlotSession> session = std::make_shared<PlotSession>();
};

// ---------------------------------------------------------------- codes and items

TEST(PlotCodes, CompositeCodesSplitBackIntoLineSpectrometerAndCrystal) {
    const struct {
        int code, line, spectrometer, crystal;
    } cases[] = {
        {7, 0, 0, 0},      // a channel number
        {40, 0, 0, 0},     // the last channel number
        {1 + 16 * 2 + 256 * 1, 1, 2, 1},
        {6 + 16 * 6 + 256 * 4, 6, 6, 4},
        {3 + 16 * 0 + 256 * 2, 3, 0, 2},
    };
    for (const auto& k : cases) {
        // Starting from -1 shows up an output that was never written, even in the cases where 0 is
        // expected.
        int line = -1, spec = -1, crystal = -1;
        PlotCompositeGet(k.code, line, spec, crystal);
        EXPECT_EQ(line, k.line) << k.code;
        EXPECT_EQ(spec, k.spectrometer) << k.code;
        EXPECT_EQ(crystal, k.crystal) << k.code;
    }
}

// Checks what a freshly loaded window offers before anything is clicked: the first item, the
// default X and Y choices, the codes behind the items and the type number of some of them.
TEST_F(PlotTest, ItemsOfUnknownsCarryTheirChannelAndDefaultSelections) {
    BuildRun({Unknown(1, "Steel")});
    Load();
    ASSERT_EQ(c().ListPlot.ListCount(), 1u);
    const auto& items = c().ListXAxis.Items;
    EXPECT_EQ(items[0].Text, "Fe Elemental Percents");
    // The default X is found through the selection and not at a fixed position, because the line
    // number item stands after the channel items, whose number depends on the run.
    EXPECT_EQ(items[static_cast<std::size_t>(c().ListXAxis.FirstSelected())].Text, "Line Numbers");
    EXPECT_EQ(c().ListYAxis.SelectedIndexes(), std::vector<int>{0});
    // The codes round-trip to the channel's spectrometer and line.
    int line = 0, spec = 0, crystal = 0;
    PlotCompositeGet(items[1].Code, line, spec, crystal);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(spec, 3);
    // A crystal above 0 puts the code at 256 or more, well clear of the plain channel numbers that
    // end at 40.
    EXPECT_GT(crystal, 0);
    // The position of the X stage item is remembered in PlotSetup while the lists are filled, so
    // it must point into the list just loaded.
    EXPECT_EQ(items[static_cast<std::size_t>(PlotSetup.PlotXStageIndex)].Text, "X Stage Coordinates");
    std::string text;
    // Channel items and totals have type numbers by family: a formula item gives 4, the oxide
    // total 2 and a percent error 7. Relative Microns belongs to none of these families and gives
    // 0.
    EXPECT_EQ(PlotGetSelectedType(c(), Find("Cr Formula Atoms"), text), 4);
    EXPECT_EQ(PlotGetSelectedType(c(), Find("Oxide Totals"), text), 2);
    EXPECT_EQ(PlotGetSelectedType(c(), Find("Ni Percent Errors"), text), 7);
    EXPECT_EQ(PlotGetSelectedType(c(), Find("Relative Microns"), text), 0);
}

// A channel's key is its element, line, spectrometer and crystal together. Samples are merged one
// after another into `combined`, which grows only by keys it does not hold yet.
TEST_F(PlotTest, CombiningKeepsOneChannelPerKeyAndWarnsPastForty) {
    SampleRecord a, combined;
    a.AnalyzedChannelCount = a.ChannelCount = 2;
    a.Symbol[1] = "Si", a.Xray[1] = "ka", a.Motor[1] = 1, a.Crystal[1] = "TAP";
    a.Symbol[2] = "O", a.Xray[2] = "", a.Motor[2] = 0;
    a.ChannelCount = 2;
    // Of the two channels only the silicon counts as analysed. The oxygen, with no line and
    // spectrometer 0, lies behind the analysed ones as a specified element.
    a.AnalyzedChannelCount = 1;
    SampleRecord b = a;
    b.Motor[1] = 2;  // the same element on another spectrometer
    PlotControls controls;
    controls.CheckAnalyzedOnly = true;
    PlotCombineSamples(controls, a, combined);
    PlotCombineSamples(controls, a, combined);
    PlotCombineSamples(controls, b, combined);
    // Sample `a` brings Si on spectrometer 1, its repeat adds nothing, and `b` brings Si on
    // spectrometer 2. The oxygen is held back by CheckAnalyzedOnly, which leaves 2.
    EXPECT_EQ(combined.ChannelCount, 2);
    controls.CheckAnalyzedOnly = false;  // the specified oxygen joins
    PlotCombineSamples(controls, a, combined);
    EXPECT_EQ(combined.ChannelCount, 3);
    EXPECT_EQ(combined.Symbol[3], "O");

    SampleRecord many;
    many.ChannelCount = many.AnalyzedChannelCount = MAXCHAN;
    // The channels differ in nothing but the spectrometer number, which is enough to make MAXCHAN
    // separate keys and fill the combined sample exactly.
    for (int i = 1; i <= MAXCHAN; ++i) many.Symbol[i] = "Fe", many.Xray[i] = "ka", many.Motor[i] = i;
    SampleRecord full;
    PlotCombineSamples(controls, many, full);
    EXPECT_EQ(full.ChannelCount, MAXCHAN);
    SampleRecord one;
    one.ChannelCount = one.AnalyzedChannelCount = 1;
    one.Symbol[1] = "Cu", one.Xray[1] = "ka", one.Motor[1] = 1;
    // A full sample is still accepted; it is the next new key that aborts. A channel beyond
    // MAXCHAN must never be written, since the channel arrays are indexed by it.
    EXPECT_THROW(PlotCombineSamples(controls, one, full), Abort);
    EXPECT_EQ(LastBox(), "Too many elements to combine into a single sample");
}

// Samples of a run that hold one element on different channels (Ni on two
// spectrometers): every item of the lists is named once, the shared
// element's by its line, spectrometer and crystal.
TEST_F(PlotTest, OneElementOnTwoChannelsIsNamedByItsChannel) {
    SampleRecord p;
    p.ChannelCount = p.AnalyzedChannelCount = 3;
    const struct {
        const char *symbol, *oxide;
        std::int16_t motor;
    } channels[] = {{"Ni", "NiO", 2}, {"Fe", "FeO", 2}, {"Ni", "Ni", 3}};  // the last from a sample without oxygen
    for (int k = 1; k <= 3; ++k) {
        // Channels count from 1 and the table from 0, hence k - 1.
        const auto& ch = channels[k - 1];
        p.Symbol[k] = p.ElementLabel[k] = ch.symbol;
        p.OxideLabel[k] = ch.oxide;
        p.Xray[k] = "ka";
        p.Motor[k] = ch.motor;
        p.Crystal[k] = "LIF";
    }
    // No run is built here. The sample type is set by hand and the lists are filled straight from
    // the made-up sample, which keeps the naming apart from loading and analysis.
    c().SampleType = 2;
    PlotLoadLists(*session, p.ChannelCount, p);
    std::set<std::string> texts;
    // insert reports false in `second` when the text is already in the set, so a doubled name is
    // caught and printed at the item that repeats it.
    for (const PlotItem& item : c().ListYAxis.Items)
        EXPECT_TRUE(texts.insert(item.Text).second) << item.Text << " twice";
    // Fe is on one channel and keeps its short names, with the oxide label FeO for the oxide
    // percents. Ni is on two, so its oxide items too are named by the channel and not as NiO or
    // Ni, the two different oxide labels it has here.
    for (const char* text : {"Ni ka (spec 2 LIF) Elemental Percents", "Ni ka (spec 3 LIF) Elemental Percents",
                             "Fe Elemental Percents", "FeO Oxide Percents", "Ni ka (spec 3 LIF) Oxide Percents",
                             "Ni ka (spec 2 LIF) Oxide Percents", "Ni ka (spec 2 LIF) Raw K-Ratios"})
        EXPECT_EQ(texts.count(text), 1u) << text;
    // The shared element's items read in one form in every family.
    for (const PlotItem& item : c().ListYAxis.Items) {
        // Totals, line numbers and other items without a channel have no spectrometer to name, so
        // they are passed over, as are those of Fe.
        if (!item.ChannelItem || item.Symbol != "Ni") continue;
        EXPECT_TRUE(item.Text.starts_with("Ni ka (spec " + std::to_string(item.Motor) + " LIF) ")) << item.Text;
    }
}

// The crystal's part of a composite code must come from the crystals listed for the spectrometer,
// so a name not among them leaves nothing to encode. The refusal has to let the operator find the
// channel: number, element and line, and the crystal name itself.
TEST_F(PlotTest, ACrystalTheSpectrometerDoesNotListIsRefusedNamingTheChannel) {
    SampleRecord s;
    s.Types = 2;
    s.ChannelCount = s.AnalyzedChannelCount = 1;
    s.Symbol[1] = "Fe", s.Xray[1] = "ka", s.Motor[1] = 2, s.Crystal[1] = "NOSUCH";
    EXPECT_THROW(PlotCompositeSet(1, s), Abort);
    // The two blanks belong to the message, which pads the channel number.
    EXPECT_NE(LastBox().find("Channel  1 (Fe ka"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("NOSUCH"), std::string::npos);
}

TEST(PlotChannels, AnItemFindsItsChannelByTheWholeKeyInEverySample) {
    // Fe on two spectrometers, and a specified oxygen; the samples list
    // their channels in different orders.
    const auto item = [](const char* symbol, const char* xray, int motor, const char* crystal) {
        PlotItem i;
        i.ChannelItem = true;
        i.Symbol = symbol, i.Xray = xray, i.Motor = motor, i.Crystal = crystal;
        return i;
    };
    // Both samples hold the same three keys, but Fe on spectrometer 2 is channel 1 in `a` and
    // channel 3 in `b`. An item that remembered a channel number instead of its key would read the
    // wrong element in one of them.
    SampleRecord a, b;
    a.ChannelCount = b.ChannelCount = 3;
    const auto set = [](SampleRecord& s, int k, const char* symbol, const char* xray, int motor, const char* crystal) {
        s.Symbol[k] = symbol, s.Xray[k] = xray, s.Motor[k] = static_cast<std::int16_t>(motor), s.Crystal[k] = crystal;
    };
    set(a, 1, "Fe", "ka", 2, "LIF"), set(a, 2, "Fe", "ka", 3, "LIF"), set(a, 3, "O", "", 0, "");
    set(b, 1, "O", "", 0, ""), set(b, 2, "Fe", "ka", 3, "LIF"), set(b, 3, "Fe", "ka", 2, "LIF");
    // Channels count from 1, so 0 means the sample has no such channel. The last two cases differ
    // from a present channel in the line alone and in the crystal alone, and neither may match.
    const struct {
        PlotItem item;
        int inA, inB;
    } cases[] = {
        {item("Fe", "ka", 2, "LIF"), 1, 3},
        {item("Fe", "ka", 3, "LIF"), 2, 2},
        {item("O", "", 0, ""), 3, 1},
        {item("Fe", "kb", 2, "LIF"), 0, 0},
        {item("Fe", "ka", 2, "PET"), 0, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(PlotItemChannel(k.item, a), k.inA) << k.item.Motor << k.item.Xray << k.item.Crystal;
        EXPECT_EQ(PlotItemChannel(k.item, b), k.inB) << k.item.Motor << k.item.Xray << k.item.Crystal;
    }
    // The values follow the channel: an element percent of sample b's Fe on spectrometer 2.
    AnalysisRecord analysis;
    InitStandards(analysis);
    analysis.LineWtPercents(3, 1) = 42;
    PlotItem fe = item("Fe", "ka", 2, "LIF");
    fe.Quantity = PlotQuantity::ElementalPercents;
    EXPECT_DOUBLE_EQ(PlotGetSelectedData(fe, 1, {}, analysis, {}, b), 42);
    fe.Crystal = "PET";
    // An item whose key is not in the sample gives the not-analysed mark and not 0, which would
    // read as a measured value.
    EXPECT_EQ(PlotGetSelectedData(fe, 1, {}, analysis, {}, b), kNotAnalyzedValue);
}

// ---------------------------------------------------------------- gathering

// The minimum total box left alone keeps the minimum as held, a single its
// shown digits do not give back, with the filter on or off; typed, it is
// taken as typed.
TEST_F(PlotTest, AMinimumTotalLeftAloneKeepsTheHeldMinimum) {
    const float held = 97.2345678f;
    // Guards the test itself. If the text of `held` converted back to the same single, a window
    // that reread its own box would pass unnoticed.
    ASSERT_NE(static_cast<float>(Val(Str(held))), held) << "a minimum its text gives back tells nothing";
    BuildRun({Unknown(1, "Steel").Lines(2)});
    for (const bool filter : {true, false}) {
        SCOPED_TRACE(filter ? "filter on" : "filter off");
        // Set before Load, because the window fills the box from the held minimum. The second
        // round needs it set again, since the first ends with 90.
        PlotSetup.PlotMinimumTotal = held;
        Load();
        ChooseX("Line Numbers");
        ChooseY({"Fe On Peak Counts"});
        c().CheckMinimumTotal = filter;
        ASSERT_TRUE(Output()) << LastBox();
        // Compared exactly: the held single must survive bit for bit when the box still shows the
        // text the window put there.
        EXPECT_EQ(PlotSetup.PlotMinimumTotal, held);
        // A changed text replaces the held minimum, also in the round where the filter is off.
        c().TextMinimumTotal = "90";
        ASSERT_TRUE(Output()) << LastBox();
        EXPECT_EQ(PlotSetup.PlotMinimumTotal, 90);
    }
}

TEST_F(PlotTest, MinimumTotalFiltersOnTheSamplesOwnTotalsEvenForRawItems) {
    // Line 2's iron reads a tenth low: its total is near 93 %.
    const std::vector<double> k = TrueKRatios(Unknown(1, "Steel"));
    // The tenth is taken from the net intensity alone and the background is added back whole. With
    // about 70 % iron the line loses about 7 %, which brings its total from near 100 to near 93.
    const float low = static_cast<float>(0.9 * k[0] * test::kExportPure + test::kExportBackground);
    BuildRun({Unknown(1, "Steel").Lines(2).On(1, 2, low)});
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts"});
    c().CheckMinimumTotal = true;
    // The totals are about 100 and 93, so 98 keeps the first line and 90 keeps both. The leading
    // blank must be accepted as part of a number text. The plotted item is a raw count, so the
    // totals have to be worked out for the filter alone.
    c().TextMinimumTotal = " 98";
    ASSERT_TRUE(Output());
    ASSERT_EQ(drawn.back().data.m, 1);
    EXPECT_FLOAT_EQ(drawn.back().data.X[0], 7);
    c().TextMinimumTotal = " 90";
    ASSERT_TRUE(Output());
    EXPECT_EQ(drawn.back().data.m, 2);
    // What the filter cannot take is refused naming the text and the range,
    // and nothing is gathered; the operator's decimal comma is taken.
    const std::size_t graphs = drawn.size();
    // "12abc" must not be taken as 12, and "98,5" is no number while the decimal sign is a point.
    // 1e39 is a well-formed number but beyond the largest single, so it counts as out of range
    // like -5.
    for (const char* typed : {"abc", "12abc", "1e39", "-5", "98,5"}) {
        SCOPED_TRACE(typed);
        c().TextMinimumTotal = typed;
        EXPECT_FALSE(Output());
        EXPECT_EQ(drawn.size(), graphs);
        const bool number = std::string(typed) == "1e39" || std::string(typed) == "-5";
        EXPECT_EQ(LastBox(), std::string("Minimum Total ") + typed + (number ? " is out of range" : " is not a number") +
                                 " (must be between 0 and 1000)");
        // A refused text must not replace the last accepted minimum.
        EXPECT_EQ(PlotSetup.PlotMinimumTotal, 90);
    }
    // From here to the end of the test the decimal sign is a comma, so the text refused above is
    // now read as 98.5, which again keeps one line.
    test::CommaDecimalLocale comma;
    c().TextMinimumTotal = "98,5";
    ASSERT_TRUE(Output());
    EXPECT_EQ(drawn.back().data.m, 1);
    EXPECT_EQ(PlotSetup.PlotMinimumTotal, 98.5f);
}

TEST_F(PlotTest, LineNumbersAgainstElementalPercentsWithAndWithoutAverage) {
    BuildRun({Unknown(1, "Steel").Lines(4)});
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe Elemental Percents"});
    c().CheckDataPointLabels = true;
    ASSERT_TRUE(Output());
    ASSERT_EQ(drawn.size(), 1u);
    const PlotGraphData& d = drawn[0].data;
    ASSERT_EQ(d.m, 4);
    EXPECT_EQ(d.Title, "Steel");
    for (int p = 0; p < 4; ++p) {
        EXPECT_NEAR(d.Y[0][static_cast<std::size_t>(p)], 70, 0.5) << p;
        // The labels carry the line number without the leading blank that a plain number text
        // would have.
        EXPECT_EQ(d.PointLabels[static_cast<std::size_t>(p)], StrNoBlank(static_cast<int>(d.X[static_cast<std::size_t>(p)])));
    }
    // Taken as a copy, because the next output adds to `drawn` and may move its entries, after
    // which `d` must not be used.
    const float first = d.Y[0][0];

    c().CheckAverageOnly = true;
    ASSERT_TRUE(Output());
    const PlotGraphData& a = drawn[1].data;
    ASSERT_EQ(a.m, 1);
    // The four lines are built alike, so their average has to agree with the first of them. The
    // averaged point is labelled 1 and not with a line number.
    EXPECT_NEAR(a.Y[0][0], first, 0.01);
    EXPECT_EQ(a.PointLabels[0], "1");
}

// Of three samples the middle one has no line that can be analysed: the
// graph holds the first and the last whole, and the middle one is named in
// the log and in one box, whether the items need the analysis or only the
// corrected counts.
TEST_F(PlotTest, ASampleWithNoAnalysableLineIsLeftOutByName) {
    BuildRun({Unknown(1, "First"), test::NoAnalysableLine(2, "Broken"), Unknown(3, "Last")});
    CorrectBeamDrift();
    std::string label;
    // The row is looked up by name, since the standards stand before the unknowns and the list
    // position of "Broken" is not its row.
    for (std::int16_t r = 1; r <= SampleIndex.NumberOfSamples; ++r)
        if (SampleIndex.SampleNames[r] == "Broken") label = LabelOfRow(r);
    // A value of 0 means the item's values are not checked, only the number of points. The
    // percents need the full analysis and the counts only the corrections, so both ways of
    // gathering have to leave the sample out.
    const struct {
        const char* item;
        float value;
    } cases[] = {{"Fe Elemental Percents", 70}, {"Fe On Counts", 0}};
    Load();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.item);
        // Boxes and log pile up over the rounds. Without clearing them the second item would pass
        // on the warning left by the first.
        drawn.clear();
        op().boxes.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        op().logWindow.clear();
        SelectSamples({0, 1, 2});
        ChooseX("Line Numbers");
        ChooseY({k.item});
        ASSERT_TRUE(Output()) << LastBox();
        ASSERT_EQ(drawn.size(), 1u);
        const PlotGraphData& d = drawn[0].data;
        ASSERT_EQ(d.m, 6);  // three lines of the first and three of the last
        if (k.value > 0) {
            for (float y : d.Y[0]) EXPECT_NEAR(y, k.value, 0.5);
        }
        // Log text may be in the window already, waiting for it, or still in the buffer, so the
        // three are joined before the search.
        const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
        EXPECT_NE(log.find("WARNING- No data line of " + label + " can be analysed"), std::string::npos) << log;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "PlotGetData");
        EXPECT_NE(op().boxes[0].text.find(label), std::string::npos) << op().boxes[0].text;
    }
}

// Samples the analysis refuses, for a standard missing from the run or none
// assigned, between two it analyses: the graph holds the two whole and one
// box names each refused sample with its refusal. Chosen alone, a refused
// sample draws nothing and the one box says why.
TEST_F(PlotTest, ASampleTheAnalysisRefusesIsLeftOutByName) {
    ExportSample missing = Unknown(5, "Missing std"), unassigned = Unknown(4, "Unassigned");
    // Channel 3 is Cr, and standard 24 is not in this run. The other sample has 0 for Fe on
    // channel 1, which means no standard is assigned. These are two different refusals of the
    // analysis, and each must come with its own reason.
    missing.adjust = [](SampleRecord& s) { s.StdAssign[3] = 24; };
    unassigned.adjust = [](SampleRecord& s) { s.StdAssign[1] = 0; };
    BuildRun({Unknown(1, "First"), missing, unassigned, Unknown(3, "Last")});
    // Labels are kept by sample name, since the checks below need those of the refused and of the
    // plotted samples alike.
    std::map<std::string, std::string> labels;
    for (std::int16_t r = 1; r <= SampleIndex.NumberOfSamples; ++r)
        labels[SampleIndex.SampleNames[r]] = LabelOfRow(r);
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe Elemental Percents"});
    SelectSamples({0, 1, 2, 3});
    // Leaving samples out is not a failure of the output as long as some points remain.
    ASSERT_TRUE(Output()) << LastBox();
    ASSERT_EQ(drawn.size(), 1u);
    const PlotGraphData& d = drawn[0].data;
    ASSERT_EQ(d.m, 6);  // three lines of the first and three of the last
    for (float y : d.Y[0]) EXPECT_NEAR(y, 70, 0.5);
    const std::string log = op().logWindow + Log.WindowPending + Log.LogBuffer;
    ASSERT_EQ(op().boxes.size(), 1u) << LastBox();
    const std::string& box = op().boxes[0].text;
    EXPECT_EQ(op().boxes[0].title, "PlotGetData");
    for (const auto& [name, detail] : {std::pair<std::string, std::string>{"Missing std", "24, the assigned standard for Cr"},
                                       {"Unassigned", "No standard assigned for Fe"}}) {
        SCOPED_TRACE(name);
        // Each refusal stands on its own line of the box, opened by the sample's label. The search
        // for the reason starts from that place, so a reason that appears only before the label
        // does not count.
        const auto line = box.find("\r\n" + labels[name] + ": ");
        ASSERT_NE(line, std::string::npos) << box;
        EXPECT_NE(box.find(detail, line), std::string::npos) << box;
        EXPECT_NE(log.find("WARNING- " + labels[name] + " is left out, the analysis refused it"), std::string::npos)
            << log;
    }
    EXPECT_EQ(box.find(labels["First"]), std::string::npos);
    EXPECT_EQ(box.find(labels["Last"]), std::string::npos);

    drawn.clear();
    op().boxes.clear();
    SelectSamples({1});
    // With the one chosen sample refused nothing is left to draw. The output now fails, and the
    // reason has to be in the same box as the refusal, not in a second one.
    EXPECT_FALSE(Output());
    EXPECT_TRUE(drawn.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PlotGetData");
    // rfind with position 0 looks at the start of the text alone, so it returns 0 only when the
    // box begins with these words.
    EXPECT_EQ(op().boxes[0].text.rfind("No data points to plot or output", 0), 0u) << op().boxes[0].text;
    EXPECT_NE(op().boxes[0].text.find(labels["Missing std"] + ": "), std::string::npos) << op().boxes[0].text;
}

TEST_F(PlotTest, AverageCountsOnlyTheValuesPresent) {
    // Six standard lines come first: the unknown's lines are 7, 8 and 9.
    BuildRun({Unknown(1, "Steel").Lines(3).Deleted({2})});
    Load();
    ChooseX("Line Numbers");
    // Without a formula basis the formula item has no value on any line.
    ChooseY({"Fe On Peak Counts", "Fe Formula Atoms"});
    // The middle line is deleted, so the line number is averaged over 7 and 9, which gives 8.
    c().CheckAverageOnly = true;
    ASSERT_TRUE(Output());
    const PlotGraphData& d = drawn.back().data;
    ASSERT_EQ(d.m, 1);
    EXPECT_FLOAT_EQ(d.X[0], 8);
    // The Y items come in list order: the formula family before the counts.
    EXPECT_EQ(d.YTexts[0], "Fe Formula Atoms");
    // An average over no values must stay the not-analysed mark. Taking the mark itself into the
    // mean, or dividing by zero values, would put a false number on the graph.
    EXPECT_EQ(d.Y[0][0], kNotAnalyzedValue);
    // The missing formula values must not drag the counts of the same lines out of the average.
    EXPECT_GT(d.Y[1][0], 1000);
}

TEST_F(PlotTest, DeletedLinesAreSkippedUnlessIncluded) {
    BuildRun({Unknown(1, "Steel").Lines(3).Deleted({2})});
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts"});
    ASSERT_TRUE(Output());
    EXPECT_EQ(drawn.back().data.m, 2);
    c().CheckIncludeDeletedPoints = true;
    ASSERT_TRUE(Output());
    EXPECT_EQ(drawn.back().data.m, 3);
}

// The limit is judged on the most values a selection could hold, 50 lines for each sample, and not
// on the lines it really has. Here 41 samples of one line would give 123 values with three items,
// yet they count as 6150.
TEST_F(PlotTest, ThePlotWindowTakesAtMostSixThousandValues) {
    std::vector<ExportSample> unknowns;
    for (int n = 1; n <= 41; ++n) unknowns.push_back(Unknown(n, "U" + std::to_string(n)).Lines(1));
    BuildRun(unknowns);
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts", "Ni On Peak Counts", "Cr On Peak Counts"});
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < c().ListPlot.ListCount(); ++i) all.push_back(i);
    SelectSamples(all);  // 41 x 50 x 3 = 6150
    // Emptied first so that a label found later can only come from this output. None may appear,
    // because the limit has to be applied before the slow loading starts.
    op().analysisStatus.labels.clear();
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(), "Too many data points in selected samples to plot: 41 samples of up to 50 lines times 3 Y "
                         "items make 6150 values, and the plot window takes at most 6000. Select fewer samples or Y "
                         "items, or send the data to a file.");
    EXPECT_TRUE(op().analysisStatus.labels.empty()) << "refused before any sample is loaded";
    // 3 x 50 x 3 = 450 is well within the limit, and the graph then holds the three lines there
    // really are.
    SelectSamples({0, 1, 2});  // 450
    ASSERT_TRUE(Output());
    EXPECT_EQ(drawn.back().data.m, 3);
}

// Select All loads every selected sample for the axis lists: it shows its
// progress, holds the run while it reads, and a Cancel ends it, the lists
// then offering what the samples loaded so far hold.
TEST_F(PlotTest, SelectAllShowsItsProgressAndACancelEndsIt) {
    BuildRun({Unknown(1, "A").Lines(1), Unknown(2, "B").Lines(1), Unknown(3, "C").Lines(1).Oxygen(),
              Unknown(4, "D").Lines(1)});
    Load();
    c().CheckAnalyzedOnly = false;  // the third sample's specified oxygen is offered too
    // The blank after the label matters: without it "O" would also match items such as "Oxide
    // Totals".
    const auto offers = [&](const std::string& label) {
        for (const PlotItem& item : c().ListXAxis.Items)
            if (item.Text.rfind(label + " ", 0) == 0 && item.Text.find("Elemental Percents") != std::string::npos)
                return true;
        return false;
    };
    std::vector<std::string> loading;
    // Runs once for each sample while the run is being read, so it can look at the state in the
    // middle of the walk. The run and the session must both be marked as walking then, which keeps
    // other work off the run.
    op().onProgressLabel = [&](ProgressWindow window, const std::string& text) {
        EXPECT_EQ(window, ProgressWindow::AnalysisStatus);
        EXPECT_TRUE(RunWalkRunning());
        EXPECT_TRUE(session->Walking());
        loading.push_back(text);
    };
    PlotSelectAll(*session);
    EXPECT_EQ(loading.size(), 4u);
    EXPECT_EQ(loading.back().rfind("Loading data for", 0), 0u);
    EXPECT_FALSE(op().analysisStatus.visible);
    EXPECT_TRUE(offers("O")) << "the third sample's oxygen is offered";

    // Cancelled at the second sample: the first sample's elements only.
    loading.clear();
    // The cancel is given from within the progress display, as an operator would while the second
    // sample loads. The walk has to notice it before a third label is shown.
    op().onProgressLabel = [&](ProgressWindow, const std::string& text) {
        loading.push_back(text);
        if (loading.size() == 2) StatusFormCancel(ProgressWindow::AnalysisStatus);
    };
    EXPECT_THROW(PlotSelectAll(*session), Abort);
    // The handler refers to variables of this test and must not stay behind when they go.
    op().onProgressLabel = nullptr;
    EXPECT_EQ(loading.size(), 2u);
    // The Abort leaves the walk early, so the marks and the status window must be cleared on that
    // way out as well. A mark left standing would make the run look busy from then on.
    EXPECT_FALSE(session->Walking());
    EXPECT_FALSE(RunWalkRunning());
    EXPECT_FALSE(op().analysisStatus.visible);
    // The lists are still rebuilt after a cancel, from what was read before it. The oxygen is in
    // the third sample, which was never reached.
    EXPECT_TRUE(offers("Fe"));
    EXPECT_FALSE(offers("O"));
}

TEST_F(PlotTest, RelativeLineNumbersCountFromOneWhereverTheSampleStarts) {
    // Six standard lines and the first unknown's two come first: the second
    // unknown's lines are 9, 10 and 11.
    BuildRun({Unknown(1, "First").Lines(2), Unknown(2, "Second").Lines(3)});
    Load();
    // Position 1 is the second unknown in the list.
    SelectSamples({1});
    ChooseY({"Fe On Peak Counts"});
    const struct {
        const char* x;
        std::vector<float> expected;
    } cases[] = {
        {"Line Numbers", {9, 10, 11}},
        {"Line Numbers (relative)", {1, 2, 3}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.x);
        ChooseX(k.x);
        ASSERT_TRUE(Output());
        const PlotGraphData& d = drawn.back().data;
        EXPECT_EQ(d.Title, "Second");
        ASSERT_EQ(d.m, 3);
        for (int p = 0; p < 3; ++p)
            EXPECT_FLOAT_EQ(d.X[static_cast<std::size_t>(p)], k.expected[static_cast<std::size_t>(p)]) << p;
    }
}

TEST_F(PlotTest, RelativeMicronsRunOnAcrossAContinuedSampleAndHoursStartAtZero) {
    // The distance is in X's microns; a Y unit of another size must not enter.
    Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 1;
    BuildRun({Unknown(1, "Trav").Lines(2).Stage({{1, 1}, {1, 2}}),
              Unknown(1, "continued").Lines(2).Stage({{1, 3}, {1, 4}}),
              Unknown(2, "Other").Lines(2).Stage({{5, 5}, {5, 6}})});
    Load();
    SelectSamples({0, 1, 2});
    ChooseX("Relative Microns");
    ChooseY({"Elapsed Hours"});
    ASSERT_TRUE(Output());
    const PlotGraphData& d = drawn.back().data;
    ASSERT_EQ(d.m, 6);
    // One stage unit is 1000 microns here. The continued sample goes on from the last point of the
    // sample before it, so its first point is 2000 and not 0. "Other" is a new sample and starts
    // again at 0; adding the step from (1, 4) to (5, 5) would have given about 7123 instead.
    const float expected[] = {0, 1000, 2000, 3000, 0, 1000};
    for (int p = 0; p < 6; ++p) EXPECT_NEAR(d.X[static_cast<std::size_t>(p)], expected[p], 0.5) << p;
    // The hours count from the first plotted line and, unlike the microns, are not set back to 0
    // by the end of the selection.
    EXPECT_FLOAT_EQ(d.Y[0][0], 0);
    EXPECT_GT(d.Y[0][5], 0);
}

TEST_F(PlotTest, ErrorBarsRefuseItemsWithoutErrors) {
    BuildRun({Unknown(1, "Steel").Lines(2)});
    Load();
    ChooseX("Line Numbers");
    c().CheckErrorBars = true;
    // Atomic percents have no error to draw, so the output is refused rather than drawn with bars
    // of zero length. Elemental percents have one, and the second part checks that it reaches the
    // graph.
    ChooseY({"Fe Atomic Percents"});
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(),
              "Error bar data is not available for this data type. Please uncheck the Error Bars check box and try "
              "again.");
    ChooseY({"Ni Elemental Percents"});
    ASSERT_TRUE(Output());
    EXPECT_TRUE(drawn.back().errorBars);
    EXPECT_GT(drawn.back().data.Errors[0][0], 0);
}

TEST_F(PlotTest, RefusalsNameWhatIsMissing) {
    BuildRun({Unknown(1, "Steel").Lines(2)});
    Load();
    // The checks run in the order X, then Y, and the first missing axis is the one named. Each
    // step below supplies what the step before lacked.
    c().ListXAxis.Selected.assign(c().ListXAxis.Items.size(), false);
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(), "No X Axis Data Selected");
    ChooseX("Line Numbers");
    c().ListYAxis.Selected.assign(c().ListYAxis.Items.size(), false);
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(), "No Y-Axis (multi-select) Data Selected");
    // With graph type 3 the list called ListZAxis supplies the middle axis, and ListYAxis supplies
    // the plotted third values. So the Y axis is reported as missing although an item of ListYAxis
    // is selected, until ListZAxis has a choice too.
    PlotGraphTypeClick(*session, 3);
    ChooseY({"Fe On Peak Counts"});
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(), "No Y-Axis Data Selected");
    // With the filter off its box is not in the way.
    c().TextMinimumTotal = "abc";
    c().ListZAxis.SelectOnly(Find("X Stage Coordinates"));
    ASSERT_TRUE(Output());
    // The text is neither read nor tidied while the filter is off.
    EXPECT_EQ(c().TextMinimumTotal, "abc");
}

TEST_F(PlotTest, PrinterTargetGathersOneGraphPerSampleGroup) {
    BuildRun({Unknown(3, "Un 3").Lines(2), Unknown(3, "continued").Lines(2), Unknown(4, "Un 4").Lines(2)});
    Load();
    SelectSamples({0, 1, 2});
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts"});
    PlotTargetClick(*session, PlotTarget::Printer);
    ASSERT_TRUE(Output());
    // A sample and its continuation make one group, so "Un 3" gives a graph of 2 + 2 = 4 points
    // under its first part's name, and "Un 4" a second one of 2. The plot window would have put
    // all six on one graph.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].data.m, 4);
    EXPECT_EQ(drawn[0].data.Title, "Un 3");
    EXPECT_EQ(drawn[1].data.m, 2);
    // The print mode is switched on for the output alone. If it stayed on, later graphs would be
    // treated as printed ones.
    EXPECT_FALSE(PlotGlobals.PlotPrintMode);
}

TEST_F(PlotTest, OffPeaksMovedOnAWavescanGraphAreStoredAfterOkOnly) {
    ExportSample scan = Unknown(1, "Scan").Lines(5);
    scan.type = 3;
    BuildRun({Unknown(1, "Steel"), scan});
    Load(3);
    // Wavescan items are named by element and spectrometer, and the default X is a spectrometer
    // position instead of the line number.
    EXPECT_EQ(c().ListXAxis.Items[static_cast<std::size_t>(c().ListXAxis.FirstSelected())].Text, "Fe (2) Spectrometer");
    ChooseX("Ni (3) Spectrometer");
    ChooseY({"Ni (3) Wavescan Counts"});
    // Reads the scan, the last row of the run, afresh and lets DataCurrent load its parameters
    // from the file. The result is therefore what was stored and not what the program still held.
    // Index 2 is the channel of Ni.
    const auto stored = [&] {
        SampleRecord s;
        DataGetMDBSample(rows, s);
        DataCurrent(1, s);
        return std::pair{CurrentParameters.CurHiPeak[2], CurrentParameters.CurWaveScanHiPeak[2]};
    };
    const auto before = stored();
    // Cancel comes first, while the file still holds the old values; after an OK there would be
    // nothing unchanged left to compare with.
    const struct {
        bool cancel;
    } cases[] = {{true}, {false}};
    for (const auto& k : cases) {
        onGraph = [&](bool& changed, PlotOffPeaks& offPeaks) {
            // A click past the wavescan's high limit.
            offPeaks.HiPeak = offPeaks.WaveScanHiPeak + 100;
            offPeaks.WaveScanHiPeak = offPeaks.HiPeak + 70;
            // On Cancel the peaks have been moved all the same, but neither as changed nor with an
            // OK, and the output itself still counts as done.
            changed = !k.cancel;
            return k.cancel;
        };
        ASSERT_TRUE(Output());
        EXPECT_EQ(graphChannel, 2);
        const auto after = stored();
        if (k.cancel) {
            EXPECT_EQ(after, before);
        } else {
            // shownOffPeaks was copied before the move. With an old high limit L the peak is
            // stored at L + 100, and the limit follows it to L + 170, so it stays outside the
            // peak.
            EXPECT_FLOAT_EQ(after.first, shownOffPeaks.WaveScanHiPeak + 100);
            EXPECT_FLOAT_EQ(after.second, after.first + 70);
        }
    }
}

// Off-peaks moved on the graph whose save the run refuses: the file and the
// program's current parameters stay as the file holds them, and one box
// names the refusal once the write has rolled back.
TEST_F(PlotTest, OffPeaksWhoseSaveIsRefusedLeaveTheProgramAsTheFileHoldsThem) {
    ExportSample scan = Unknown(1, "Scan").Lines(5);
    scan.type = 3;
    BuildRun({Unknown(1, "Steel"), scan});
    Load(3);
    ChooseX("Ni (3) Spectrometer");
    ChooseY({"Ni (3) Wavescan Counts"});
    // Reads the table through a separate connection straight from the file, so the comparison does
    // not depend on the program's own access.
    const auto current = [] {
        test::PlainSqlite file(Files.RunFileName);
        return file.Rows("SELECT * FROM \"Current\" ORDER BY rowid");
    };
    onGraph = [&](bool& changed, PlotOffPeaks& offPeaks) {
        offPeaks.HiPeak = offPeaks.WaveScanHiPeak + 100;
        offPeaks.WaveScanHiPeak = offPeaks.HiPeak + 70;
        changed = true;
        return false;
    };
    // Insert, update and delete on the table are each refused, so the save fails whichever way it
    // writes. The text given to RAISE is what the box has to show.
    ASSERT_TRUE(test::PlainSqlite(Files.RunFileName)
                    .Exec("CREATE TRIGGER refuseAdd BEFORE INSERT ON \"Current\" BEGIN SELECT RAISE(ABORT, 'locked'); "
                          "END; CREATE TRIGGER refuseEdit BEFORE UPDATE ON \"Current\" BEGIN SELECT RAISE(ABORT, "
                          "'locked'); END; CREATE TRIGGER refuseDrop BEFORE DELETE ON \"Current\" BEGIN SELECT "
                          "RAISE(ABORT, 'locked'); END"));
    const std::vector<std::string> before = current();
    op().boxes.clear();
    bool pendingUnderBox = false;
    // Looks at the transaction at the moment a box opens. A box waits for the operator, and a
    // transaction still open behind it would keep the run locked for that time. The flag gathers
    // over all boxes, so one bad moment is enough to fail.
    op().onBox = [&](const test::ShownBox&) { pendingUnderBox |= Transactions.TransactionPendingFlag != 0; };
    EXPECT_FALSE(Output());
    op().onBox = nullptr;
    EXPECT_FALSE(pendingUnderBox) << "the box waits for the rollback";
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "locked in " + Files.RunFileName);
    EXPECT_EQ(current(), before);
    // Copied before DataCurrent overwrites the program's parameters with those of the file. If the
    // two agree, the refused off-peaks were not left behind in memory.
    const auto held = std::make_unique<CurrentParameterArrays>(CurrentParameters);
    SampleRecord s;
    DataGetMDBSample(rows, s);
    DataCurrent(1, s);
    EXPECT_TRUE(*held == CurrentParameters) << "the program's current parameters are the file's";
    EXPECT_EQ(Transactions.TransactionPendingFlag, 0);

    // Without the refusal the same OK stores them.
    ASSERT_TRUE(
        test::PlainSqlite(Files.RunFileName).Exec("DROP TRIGGER refuseAdd; DROP TRIGGER refuseEdit; DROP TRIGGER refuseDrop"));
    // onGraph is still set, so the same move is made again, and this shows that the triggers and
    // nothing else held the save back.
    ASSERT_TRUE(Output());
    EXPECT_NE(current(), before);
}

// ---------------------------------------------------------------- window state

TEST_F(PlotTest, EnablesFollowTheSampleTypeAndTarget) {
    BuildRun({Unknown(1, "Steel")});
    Load();
    // The Surfer script needs the file target and is not offered for wavescans. Error bars need
    // the plot window, averaging is for unknowns alone, and a digitized sample can not be printed.
    const struct {
        int type;
        PlotTarget target;
        bool printer, surfer, errorBars, average, offPeakLabels;
    } cases[] = {
        {2, PlotTarget::Plot, true, false, true, true, false},
        {2, PlotTarget::File, true, true, false, true, false},
        {3, PlotTarget::Plot, true, false, true, false, true},
        {3, PlotTarget::File, true, false, false, false, false},
        {4, PlotTarget::Plot, false, false, false, false, false},
        {4, PlotTarget::File, false, true, false, false, false},
    };
    for (const auto& k : cases) {
        PlotTypeClick(*session, k.type);
        PlotTargetClick(*session, k.target);
        // The controls depend on type and target together, so the type is clicked once more after
        // the target has changed, and the enables are judged for the pair.
        PlotTypeClick(*session, k.type);
        EXPECT_EQ(c().IsEnabled("OptionSendDataToPrinter"), k.printer) << k.type;
        EXPECT_EQ(c().IsEnabled("CheckSurferBASFile"), k.surfer) << k.type;
        EXPECT_EQ(c().IsEnabled("CheckErrorBars"), k.errorBars) << k.type << " " << int(k.target);
        EXPECT_EQ(c().IsEnabled("CheckAverageOnly"), k.average) << k.type;
        EXPECT_EQ(c().IsEnabled("CheckOffPeakMarkerLabel"), k.offPeakLabels) << k.type;
    }
    // "Digitized" with the printer chosen sends the output to a file.
    PlotTypeClick(*session, 2);
    PlotTargetClick(*session, PlotTarget::Printer);
    PlotTypeClick(*session, 4);
    // The printer is not open to digitized samples, so a printer target chosen earlier has to give
    // way; otherwise the window would keep a target whose option is disabled.
    EXPECT_EQ(c().Target, PlotTarget::File);
}

TEST_F(PlotTest, TheGraphTypeStartsFromTheSettingsAndKeepsTheLastChoice) {
    BuildRun({Unknown(1, "Steel")});
    // The setting is the start value, used while no choice has been made yet. PlotSetup was reset
    // in SetUp, so no earlier choice hides it here.
    Settings.GraphType = 2;
    Load();
    EXPECT_EQ(c().GraphType, 2);
    PlotGraphTypeClick(*session, 0);
    // A second window on the same program must open with the 0 just clicked and not with the 2 of
    // the settings, so the choice lives outside the session.
    auto other = std::make_shared<PlotSession>();
    PlotLoad(*other);
    EXPECT_EQ(other->Controls.GraphType, 0);
}

TEST_F(PlotTest, ARunWithoutSamplesDisablesAllButTheGraphType) {
    BuildRun({});
    // The count is set to zero by hand, so the test does not depend on what a run built without
    // unknowns still contains.
    SampleIndex.NumberOfSamples = 0;
    PlotLoad(*session);
    EXPECT_FALSE(c().IsEnabled("CommandOutput"));
    EXPECT_FALSE(c().IsEnabled("ListPlot"));
    EXPECT_TRUE(c().IsEnabled("OptionGraphType"));
}

// ---------------------------------------------------------------- files

TEST_F(PlotTest, TheDataFileHoldsQuotedLabelsAndTabbedValues) {
    BuildRun({Unknown(1, "Say \"hi\"").Lines(2), Unknown(1, "continued").Lines(1)});
    Load();
    SelectSamples({0, 1});
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts", "Ni On Peak Counts"});
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckASCIIFileColumnLabels = c().CheckSampleNames = true;
    const std::string name = folder() + "plot.dat";
    // Queues the answer to the file question, which the next output to a file takes.
    op().fileAnswers.push_back(name);
    ASSERT_TRUE(Output());
    const auto lines = Lines(Read(name));
    // One line of labels, one with the sample's name and 2 + 1 data lines. The continued part gets
    // no name line of its own.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "\"Line Numbers\"\t\"Fe On Peak Counts\"\t\"Ni On Peak Counts\"\t");
    EXPECT_EQ(lines[1].front(), '"');
    // Text is enclosed in double quotes, so those within a sample name are written as single ones
    // and can not end the text early.
    EXPECT_NE(lines[1].find("Say 'hi'"), std::string::npos) << lines[1];
    // Every value is filled up to 12 characters and followed by a tab, the last one included,
    // which makes 13 for each of the three columns.
    EXPECT_EQ(lines[2].size(), 3u * 13);
    EXPECT_EQ(lines[2].substr(0, 13), MiscAutoFormatD(7) + "\t");  // after six standard lines
    EXPECT_EQ(LastBox(), "Plot Data Saved to " + name);
    EXPECT_EQ(PlotSetup.PlotDataFileName, name);
}

// Every column of the data file and of the Surfer data, in the oxide run
// whose inputs all differ (an unknown at 20 kV and 52.5 degrees, lines days
// apart): each against its value worked out by hand, with the run
// information and the sample's name line.
class PlotColumnTest : public PlotTest, public test::OxideTruth {
protected:
    // Ties an item's text to the value expected on line j, counted from 1. The text is the key
    // under which the column is found again, so it must match the label written by the program.
    struct Column {
        std::string item;
        std::function<double(int)> value;  // of line j
        double tolerance = -1;             // absolute; -1: the eight characters' precision
    };

    void SetUp() override {
        // The base class sets up the run and the recorder first; the wider run is then built on
        // top and the window loaded last.
        PlotTest::SetUp();
        channels = test::OxideChannels();
        test::ExportSample e = test::OxideUnknown();
        e.adjust = [](SampleRecord& s) {
            // A formula basis of two aluminium atoms is given, since without one the formula items
            // would have no values to check.
            s.FormulaElementFlags = true;
            s.FormulaElements = "al";
            s.FormulaRatios = 2;
        };
        // A wavescan of the same points before it, whose counts, positions
        // and angstroms differ from channel to channel and line to line.
        test::ExportSample scan = test::OxideUnknown(5, "Scan");
        scan.type = 3;
        // Numbers unlike those of the unknown, so that a column read from the wrong sample shows
        // in its line numbers too.
        scan.lineNumbers = {11, 12, 13};
        scan.adjust = [](SampleRecord& s) {
            for (int i = 1; i <= 2; ++i)
                for (int j = 1; j <= 3; ++j) {
                    // In a wavescan the three count fields hold different things: the counts in
                    // OnCount, the spectrometer position in HiCount and the angstroms in LoCount.
                    // The test fills them that way so that a swapped field gives a wrong column.
                    s.OnCount[i][j] = static_cast<float>(ScanCounts(i, j));
                    s.HiCount[i][j] = static_cast<float>(ScanPosition(i, j));
                    s.LoCount[i][j] = static_cast<float>(ScanAngstroms(i, j));
                }
        };
        // The order matters to the checks: the unknown becomes the last row, `rows`, and the scan
        // the one before it.
        BuildRun({scan, e});
        FileInfo.FileUserName = "Ana Lyst";
        FileInfo.FileTitle = "Spinel traverse";
        FileInfo.FileDescription = "Rim to core, 3 points";
        Analyse(rows, session->PlotScratchSample);
        Load();
    }

    static double ScanCounts(int i, int j) { return 150.5 * i + 12.25 * j; }
    static double ScanPosition(int i, int j) { return 30000 + 2500 * i + 40 * j; }
    static double ScanAngstroms(int i, int j) { return 8.25 - 0.0625 * j + 1.5 * i; }

    // The items every sample type but digitized offers, of lines numbered
    // from `first`.
    std::vector<Column> LineColumns(int first) const {
        // The beam items change their names with the unit, so the text expected must follow it. In
        // the list below `first` is captured by value because the functions are called after this
        // method has returned; the others reach only the fixture.
        const bool nA = ProgramData.FaradayCurrentUnits == "nA";
        return {
            {"Line Numbers", [first](int j) { return first + j - 1; }},
            {"Line Numbers (relative)", [&](int j) { return j; }},
            {nA ? "On Beam Current" : "On Beam Counts", [&](int j) { return Beam(j); }},
            {nA ? "Ab Beam Current" : "Ab Beam Counts", [&](int j) { return Absorbed(j); }},
            // The date serial to the second.
            {"DateTime", [&](int j) { return Date(j); }, 1.0 / 86400},
            {"Elapsed Hours", [&](int j) { return ElapsedHours(j); }, 1e-3},
            {"Z Stage Coordinates", [&](int j) { return Stage(3, j); }},
            {"W Stage Coordinates", [&](int j) { return Stage(4, j); }},
            {"Relative Microns", [&](int j) { return Distance(j); }},
        };
    }

    // Every item the lists offer for an unknown but the X and middle ones.
    std::vector<Column> Columns() const {
        // The order of the list has no meaning, since the checks find each column by its label.
        std::vector<Column> columns = LineColumns(Number(1));
        columns.insert(columns.begin(), {
            {"Al Elemental Percents", [&](int j) { return Wt(1, j); }},
            {"Fe Elemental Percents", [&](int j) { return Wt(2, j); }},
            {"Al2O3 Oxide Percents", [&](int j) { return Oxide(1, j); }},
            {"Fe3O4 Oxide Percents", [&](int j) { return Oxide(2, j); }},
            {"Al Atomic Percents", [&](int j) { return Atomic(1, j); }},
            {"Fe Atomic Percents", [&](int j) { return Atomic(2, j); }},
            {"Al Formula Atoms", [&](int j) { return Formula(1, j); }},
            {"Fe Formula Atoms", [&](int j) { return Formula(2, j); }},
            {"Elemental Totals", [&](int j) { return Total(j); }},
            {"Oxide Totals", [&](int j) { return Oxide(1, j) + Oxide(2, j); }},
            {"Atomic Totals", [&](int) { return 100.0; }},
            {"Formula Totals", [&](int j) { return Formula(1, j) + Formula(2, j); }},
            {"Al Detection Limits", [&](int j) { return Limit(1, j); }},
            {"Fe Detection Limits", [&](int j) { return Limit(2, j); }},
            {"Al Percent Errors", [&](int j) { return Sensitivity(1, j); }},
            {"Fe Percent Errors", [&](int j) { return Sensitivity(2, j); }},
            {"Al Raw K-Ratios", [&](int j) { return KRaw(1, j); }},
            {"Fe Raw K-Ratios", [&](int j) { return KRaw(2, j); }},
            {"Al On Peak Counts", [&](int j) { return On(1, j); }},
            {"Fe On Peak Counts", [&](int j) { return On(2, j); }},
            {"Al Hi Peak Counts", [&](int) { return Chan(1).hiRate; }},
            {"Fe Hi Peak Counts", [&](int) { return Chan(2).hiRate; }},
            {"Al Lo Peak Counts", [&](int) { return Chan(1).loRate; }},
            {"Fe Lo Peak Counts", [&](int) { return Chan(2).loRate; }},
            {"Al On Counts", [&](int j) { return Net(1, j); }},
            {"Fe On Counts", [&](int j) { return Net(2, j); }},
            {"Al Off Counts", [&](int) { return Off(1); }},
            {"Fe Off Counts", [&](int) { return Off(2); }},
        });
        return columns;
    }

    // Writes the file with the run information, column labels and sample
    // names, and checks every line: `leading` are the X (and middle) columns.
    void CheckFile(const std::string& name, const std::vector<Column>& leading, const std::vector<Column>& columns,
                   std::int16_t labelRow) {
        std::vector<std::string> items;
        for (const Column& k : columns) items.push_back(k.item);
        // Everything but the leading columns is selected in the Y list, so the file should hold
        // these items and no others; the count of labels below checks it.
        ChooseY(items);
        c().CheckASCIIFileColumnLabels = true;
        c().CheckRunInfo = true;
        c().CheckSampleNames = true;
        op().fileAnswers.push_back(name);
        ASSERT_TRUE(Output());
        std::vector<std::vector<std::string>> lines;
        for (const std::string& line : Lines(Read(name))) {
            std::vector<std::string> cells;
            std::stringstream in(line);
            // The tab after the last value yields no extra empty cell, as getline finds nothing
            // more to read there. Trim then drops the blanks that fill up each value.
            for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(Trim(cell));
            lines.push_back(cells);
        }
        // Five lines of the run, the labels, the sample's name, three points.
        ASSERT_EQ(lines.size(), 5u + 1 + 1 + 3);
        const std::vector<std::string> run = {Files.RunFileName, "Ana Lyst", "Spinel traverse",
                                              "Rim to core, 3 points"};
        for (std::size_t k = 0; k < run.size(); ++k)
            EXPECT_EQ(lines[k], std::vector<std::string>{"\"" + run[k] + "\""}) << "run line " << k + 1;
        ASSERT_EQ(lines[4].size(), 1u);
        // The moment of output can not be known beforehand, so this line is only required to hold
        // more than its two quotes.
        EXPECT_GT(lines[4][0].size(), 2u) << "the date and time of the output";
        EXPECT_EQ(lines[6], std::vector<std::string>{"\"" + SampleGetString(labelRow) + "\""});
        std::vector<Column> all = leading;
        all.insert(all.end(), columns.begin(), columns.end());
        const auto& labels = lines[5];
        ASSERT_EQ(labels.size(), all.size());
        // The leading columns must stand first and in this order. The others come in list order,
        // which differs from that of `columns`, and are looked up by name.
        for (std::size_t k = 0; k < leading.size(); ++k) EXPECT_EQ(labels[k], "\"" + leading[k].item + "\"");
        for (int j = 1; j <= 3; ++j) {
            const auto& values = lines[static_cast<std::size_t>(6 + j)];
            ASSERT_EQ(values.size(), all.size());
            for (const Column& k : all) {
                const auto at = std::find(labels.begin(), labels.end(), "\"" + k.item + "\"");
                ASSERT_NE(at, labels.end()) << k.item;
                const double expected = k.value(j);
                // By default three parts in ten thousand of the value, and at least 1e-6 so that
                // an expected 0 does not ask for an exact match. For 70 this allows 0.021.
                const double tolerance =
                    k.tolerance >= 0 ? k.tolerance : std::max(std::abs(expected) * 3e-4, 1e-6);
                EXPECT_NEAR(std::stod(values[static_cast<std::size_t>(at - labels.begin())]), expected, tolerance)
                    << k.item << " line " << j;
            }
        }
    }

    const Column stageX{"X Stage Coordinates", [](int j) { return Stage(1, j); }};
    const Column stageY{"Y Stage Coordinates", [](int j) { return Stage(2, j); }};

private:
    // Made with the fixture, before SetUp writes the run's user, title and description into the
    // global FileInfo, so those texts do not reach later tests.
    test::Restore<FileInfoGlobals> fileInfo_{FileInfo};
};

TEST_F(PlotColumnTest, TheDataFileEveryColumn) {
    ChooseX(stageX.item);
    PlotTargetClick(*session, PlotTarget::File);
    std::vector<Column> columns = Columns();
    // Columns leaves out both stage axes. X is the leading column here, so Y has to be added to
    // have every item in the file.
    columns.insert(columns.begin(), stageY);
    CheckFile(folder() + "columns.dat", {stageX}, columns, rows);
}

// The graph is handed the same values, the date serial to the second.
TEST_F(PlotColumnTest, TheGraphGetsEveryValueOfTheFile) {
    std::vector<Column> columns = Columns();
    columns.insert(columns.begin(), stageY);
    columns.insert(columns.begin(), stageX);
    const auto date = std::find_if(columns.begin(), columns.end(), [](const Column& k) { return k.item == "DateTime"; });
    ASSERT_NE(date, columns.end());
    // Copied out before the erase, which makes the iterator `date` unusable. The date serves as X,
    // so it must not be asked for among the Y items as well.
    const Column x = *date;
    columns.erase(date);
    ChooseX(x.item);
    std::vector<std::string> items;
    for (const Column& k : columns) items.push_back(k.item);
    ChooseY(items);
    ASSERT_TRUE(Output());
    ASSERT_EQ(drawn.size(), 1u);
    const PlotGraphData& d = drawn[0].data;
    ASSERT_EQ(d.m, 3);
    ASSERT_EQ(d.YTexts.size(), items.size());
    for (int j = 1; j <= 3; ++j) {
        const auto p = static_cast<std::size_t>(j - 1);
        // The tolerance is one second, about 0.0000116 of a day. For a serial between 32768 and
        // 65536 singles lie 1/256 of a day apart, over five minutes, so X has to come through in
        // double precision.
        EXPECT_NEAR(d.X[p], x.value(j), x.tolerance) << "line " << j;
        for (const Column& k : columns) {
            // The Y items arrive in list order, so each is found by its text.
            const auto at = std::find(d.YTexts.begin(), d.YTexts.end(), k.item);
            ASSERT_NE(at, d.YTexts.end()) << k.item;
            const double expected = k.value(j);
            // The analysis works in single precision.
            const double tolerance = k.tolerance >= 0 ? k.tolerance : std::max(std::abs(expected) * 3e-4, 1e-6);
            EXPECT_NEAR(d.Y[static_cast<std::size_t>(at - d.YTexts.begin())][p], expected, tolerance)
                << k.item << " line " << j;
        }
    }
}

// The Surfer data: X and Y stage, then every other item as a Z column.
TEST_F(PlotColumnTest, TheSurferDataEveryColumn) {
    // The fixed part of the Surfer script comes from a template in the program folder, and the
    // output needs one to finish the script.
    WriteFile("GRIDBB.BAS", "Sub GridAll\r\nEnd Sub\r\n");
    Settings.SurferOutputVersionNumber = 6;
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckSurferBASFile = true;
    // Makes X and Y stage the first two axes, as the Surfer option requires. Both are then leading
    // columns, so Columns is passed without adding either.
    SetXYStageIndex(*session);
    CheckFile(folder() + "surfer.dat", {stageX, stageY}, Columns(), rows);
    EXPECT_TRUE(std::filesystem::exists(folder() + "surfer.BAS"));
}

// A wavescan's items: its counts, spectrometer positions and angstroms of
// each channel, and the items of every line.
TEST_F(PlotColumnTest, TheWavescanDataFileEveryColumn) {
    PlotTypeClick(*session, 3);
    ChooseX("Al (1) Spectrometer");
    PlotTargetClick(*session, PlotTarget::File);
    // The items that do not depend on a channel are the same as for an unknown, but the scan's
    // lines start at 11.
    std::vector<Column> columns = LineColumns(11);
    columns.insert(columns.begin(), stageY);
    columns.insert(columns.begin(), stageX);
    for (int i : {1, 2}) {
        const std::string channel = std::string(i == 1 ? "Al (1)" : "Fe (2)");
        columns.push_back({channel + " Wavescan Counts", [i](int j) { return ScanCounts(i, j); }});
        // The spectrometer position of channel 1 is the X column already, so only that of channel
        // 2 is added.
        if (i == 2) columns.push_back({channel + " Spectrometer", [i](int j) { return ScanPosition(i, j); }});
        columns.push_back({channel + " Angstroms", [i](int j) { return ScanAngstroms(i, j); }});
    }
    CheckFile(folder() + "scan.dat", {{"Al (1) Spectrometer", [](int j) { return ScanPosition(1, j); }}}, columns,
              static_cast<std::int16_t>(rows - 1));
}

TEST_F(PlotTest, TheTwoDimensionalFileByteForByteUnderADecimalCommaLocale) {
    BuildRun({Unknown(1, "Steel").Lines(2).On(1, 1, 1234.5f).On(2, 1, 250).On(1, 2, 0.125f).On(2, 2, 99999)});
    // Set before the window loads, so that reading and writing of numbers both happen with a
    // decimal comma in force. The file must still use points, as other programs read it.
    test::CommaDecimalLocale comma;
    Load();
    ChooseX("Line Numbers");
    ChooseY({"Fe On Peak Counts", "Ni On Peak Counts"});
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckASCIIFileColumnLabels = true;
    const std::string name = folder() + "steel.dat";
    op().fileAnswers.push_back(name);
    ASSERT_TRUE(Output());
    // The values cover a plain number, one below 1, written without its leading zero, and one with
    // five digits before the point. More digits before the point leave fewer behind it, and the
    // width stays 12.
    EXPECT_EQ(Read(name),
              "\"Line Numbers\"\t\"Fe On Peak Counts\"\t\"Ni On Peak Counts\"\t\r\n"
              "7.000000    \t1234.500000 \t250.000000  \t\r\n"
              "8.000000    \t.125000     \t99999.00000 \t\r\n");
}

TEST_F(PlotTest, SurferScriptsOfBothVersionsAndTheBoundary) {
    BuildRun({Unknown(1, "Map \"1\"").Lines(2)});
    DigitizedPoints outline;
    // Four points that do not end where they began. The boundary file has to close the outline, so
    // it needs one point more than this.
    outline.Count = 4;
    outline.X = {1, 2, 2, 1};
    outline.Y = {1, 1, -2.5f, 2};
    outline.Z = outline.W = {0, 0, 0, 0};
    DataDigitized(2, rows, outline);
    WriteFile("GRIDBB.BAS", "Sub GridAll\r\nEnd Sub\r\n");
    WriteFile("GRIDCC.BAS", "Sub GridAll\r\n");
    // The folder's name holds a dot, so the extension must be changed in the file name alone.
    // Cutting at the first dot of the path would write the script to the wrong place.
    std::filesystem::create_directories(folder() + "a.b");
    const std::string name = folder() + "a.b/map.dat";
    Load();
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckSurferBASFile = true;
    SetXYStageIndex(*session);
    // In this mode the Y list gives the Z columns, which is why the script counts three of them
    // and labels them ZLabel$.
    ChooseY({"Fe On Peak Counts", "Ni On Peak Counts", "Cr On Peak Counts"});

    Settings.SurferOutputVersionNumber = 6;
    op().fileAnswers.push_back(name);
    ASSERT_TRUE(Output());
    auto bas = Lines(Read(folder() + "a.b/map.BAS"));
    ASSERT_GE(bas.size(), 10u);
    EXPECT_EQ(bas[1], "File$ = \"map\"");
    EXPECT_NE(bas[2].find("Map '1'"), std::string::npos) << bas[2];
    EXPECT_EQ(bas[3], "MaxCol% =  3");
    EXPECT_EQ(bas[5], "XLabel$ = \"X Stage Coordinates\"");
    // The script for version 6 numbers its Z labels from 0 and the one for version 7, checked
    // further down, from 1.
    EXPECT_EQ(bas[7], "ZLabel$( 0) = \"Fe On Peak Counts\"");
    // The last line comes from the template, which shows that GRIDBB.BAS was added behind the
    // generated part.
    EXPECT_EQ(bas.back(), "End Sub");
    const auto bln = Lines(Read(folder() + "a.b/map.BLN"));
    ASSERT_EQ(bln.size(), 6u);
    // The head gives 5 points: the four of the outline and the first one repeated. The file has
    // six lines with it, and the last equals the first point.
    EXPECT_EQ(bln[0], " 5 \t0");
    EXPECT_EQ(bln[3], " 2 \t-2.5 ");
    EXPECT_EQ(bln[5], bln[1]);
    EXPECT_NE(LastBox().find("map.BLN"), std::string::npos);

    Settings.SurferOutputVersionNumber = 7;
    // The same name is answered again, so the second script replaces the first.
    op().fileAnswers.push_back(name);
    ASSERT_TRUE(Output());
    bas = Lines(Read(folder() + "a.b/map.BAS"));
    EXPECT_EQ(bas[30], "MaxCol% =  3");
    EXPECT_EQ(bas[32], "ZLabel$(1) = \"Fe On Peak Counts\"");
    // GRIDCC.BAS was written without an End Sub, so this last line tells that version 7 took that
    // template and not the other.
    EXPECT_EQ(bas.back(), "Sub GridAll");
}

// A name typed without extension gets the one the script reads its data
// under (Directory$ + File$ + ".dat"); a label holding a line break stays
// one line of the data file and one statement of the script.
TEST_F(PlotTest, ATypedNameIsTheDataFileTheScriptReadsAndLabelsStayOneLine) {
    BuildRun({Unknown(1, "Rim\r\nCore").Lines(2)});
    WriteFile("GRIDBB.BAS", "Sub GridAll\r\nEnd Sub\r\n");
    Load();
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckSurferBASFile = true;
    SetXYStageIndex(*session);
    ChooseY({"Fe On Peak Counts"});
    c().CheckSampleNames = true;
    Settings.SurferOutputVersionNumber = 6;
    // The answer has no extension. The script puts its data name together from Directory$, File$
    // and ".dat", so the data has to be saved under exactly that name or the script would not find
    // it.
    op().fileAnswers.push_back(folder() + "walk1");
    ASSERT_TRUE(Output());
    EXPECT_EQ(PlotSetup.PlotDataFileName, folder() + "walk1.dat");
    const auto bas = Lines(Read(folder() + "walk1.BAS"));
    ASSERT_GE(bas.size(), 4u);
    ASSERT_EQ(bas[0], "Directory$ = \"" + folder() + "\"");
    ASSERT_EQ(bas[1], "File$ = \"walk1\"");
    EXPECT_TRUE(std::filesystem::exists(folder() + "walk1" + ".dat"));
    // Carriage return and line feed each become a blank, hence the two between the words. A break
    // left in would split the quoted text over two lines of the script.
    EXPECT_NE(bas[2].find("Rim  Core\""), std::string::npos) << bas[2];
    EXPECT_EQ(bas[3], "MaxCol% =  1");
    const auto data = Lines(Read(folder() + "walk1.dat"));
    ASSERT_EQ(data.size(), 3u);  // the label, two data lines
    EXPECT_EQ(data[0].front(), '"');
    EXPECT_NE(data[0].find("Rim  Core\""), std::string::npos) << data[0];
}

TEST_F(PlotTest, SurferNeedsAStageMap) {
    BuildRun({Unknown(1, "Map").Lines(2)});
    Load();
    PlotTargetClick(*session, PlotTarget::File);
    c().CheckSurferBASFile = true;
    // The axes are still those the window opened with, so there are no X and Y stage columns to
    // grid. The output is refused before a file name is asked for, as none is queued here.
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(), "3D plot must be used for output of the Surfer BAS File option");
}

// ---------------------------------------------------------------- digitized

TEST_F(PlotTest, DigitizedOutlinesArePlottedPointByPoint) {
    BuildRun({Unknown(1, "A").Lines(1), Unknown(2, "B").Lines(1)});
    // Makes n points with X running on from x0 and Z rising by a tenth, so both the outline and
    // the point can be told from a value.
    const auto outline = [](int n, float x0) {
        DigitizedPoints p;
        p.Count = static_cast<std::int16_t>(n);
        for (int i = 0; i < n; ++i) {
            p.X.push_back(x0 + i);
            p.Y.push_back(0);
            p.Z.push_back(static_cast<float>(i) / 10);
            p.W.push_back(0);
        }
        return p;
    };
    auto a = outline(5, 0), b = outline(7, 100);
    // Outlines are stored by row: "B" is the last sample and "A" the one before it.
    DataDigitized(2, static_cast<std::int16_t>(rows - 1), a);
    DataDigitized(2, rows, b);
    Load(4);
    ASSERT_EQ(c().ListPlot.ListCount(), 2u);
    SelectSamples({0, 1});
    ChooseX("Row Number");
    ChooseY({"Z Stage Coordinates"});
    ASSERT_TRUE(Output());
    const PlotGraphData& d = drawn.back().data;
    // The outlines are joined to 5 + 7 = 12 points. The row number and the labels start again at 1
    // with the second outline, so point 5, counted from 0, is labelled 1 and the last point has
    // row 7 and Z 0.6.
    ASSERT_EQ(d.m, 12);
    EXPECT_EQ(d.PointLabels[4], " 5");
    EXPECT_EQ(d.PointLabels[5], " 1");
    EXPECT_FLOAT_EQ(d.X[11], 7);
    EXPECT_FLOAT_EQ(d.Y[0][11], 0.6f);
}

TEST_F(PlotTest, DigitizedTakesAtMostSixThousandPoints) {
    BuildRun({Unknown(1, "A").Lines(1)});
    // Stands on both sides of the limit: exactly 6000 points pass and one more is refused.
    // Digitized points are counted as they are, without the 50 lines for each sample that apply to
    // unknowns.
    for (int n : {6000, 6001}) {
        DigitizedPoints p;
        p.Count = static_cast<std::int16_t>(n);
        p.X.assign(static_cast<std::size_t>(n), 1);
        p.Y = p.Z = p.W = p.X;
        ExportSample e = Unknown(n, "D" + std::to_string(n));
        e.lines = 1;
        Store(e);
        // The index is read again after each store, so that the outline is attached to the sample
        // just added.
        DataGetMDBIndex(Files.RunFileName);
        DataDigitized(2, rows, p);
    }
    Load(4);
    // Sample "A" has no outline and is therefore not offered, which makes position 0 the one with
    // 6000 points and position 1 the one with 6001.
    ASSERT_EQ(c().ListPlot.ListCount(), 2u);
    ChooseX("X Stage Coordinates");
    SelectSamples({0});
    EXPECT_TRUE(Output());
    SelectSamples({1});
    EXPECT_FALSE(Output());
    EXPECT_EQ(LastBox(),
              "Too many data points in selected samples to plot: 6001 points, and the plot window takes at most 6000");
}

}  // namespace
}  // namespace tarvelin
