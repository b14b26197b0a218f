// The element editor's core: the channel-list normalisation, the grid rows,
// the default standard assignments and the check of the assignments.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "analysis_fixture.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/table_reader.h"
#include "database/database_fixture.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/sample_builder.h"

namespace tarvelin {
namespace {

// The shipped element table and line names; samples built by the tests.
class ElementEditorTest : public test::DatabaseTest {
protected:
    // Loads the real tables before each test, because later expectations are read back from them,
    // such as the default cations and oxygens at index 14 for Si and 8 for O.
    void SetUp() override {
        DatabaseTest::SetUp();
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
    }

    // An empty xray makes the channel a specified one, which is not analysed. Whatever a test
    // leaves out takes spectrometer 1, crystal TAP and zero cations and oxygens, and a zero count
    // is what the save treats as unset.
    struct Channel {
        const char* symbol;
        const char* xray;
        int motor = 1;
        const char* crystal = "TAP";
        int cations = 0, oxygens = 0;
    };
    // Fills channels from index 1 in the order given, without sorting or checking them, so a test
    // can hand the save a list that is out of order or holds duplicates and blanks.
    static std::unique_ptr<SampleRecord> Make(const std::vector<Channel>& channels) {
        auto s = std::make_unique<SampleRecord>();
        InitSample(*s);
        s->Types = 2;
        s->TakeOffs = 40;
        s->BeamCurrents = 20;
        s->KiloVolts = 15;
        int i = 0;
        for (const Channel& c : channels) {
            ++i;
            s->Symbol[i] = c.symbol;
            s->Xray[i] = c.xray;
            s->Motor[i] = static_cast<std::int16_t>(c.motor);
            s->Crystal[i] = c.crystal;
            s->NumCat[i] = static_cast<std::int16_t>(c.cations);
            s->NumOxd[i] = static_cast<std::int16_t>(c.oxygens);
            s->OnPeak[i] = 1000.0f * static_cast<float>(i);  // identifies the channel
        }
        // Both counts take the full number of channels, even where some are only specified. The
        // save has to work out the analysed count itself: Si, specified O and Fe go in as 3
        // analysed and come out as 2.
        s->ChannelCount = static_cast<std::int16_t>(i);
        s->AnalyzedChannelCount = static_cast<std::int16_t>(i);
        return s;
    }
    // The blank between symbol and line is added even when there is no line, so a specified oxygen
    // reads "O " with a trailing space in the expected lists.
    static std::vector<std::string> Listed(const SampleRecord& s) {
        std::vector<std::string> out;
        for (int i = 1; i <= s.ChannelCount; ++i) out.push_back(s.Symbol[i] + " " + s.Xray[i]);
        return out;
    }

private:
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<RunStandardTable> list_{RunStandardList};
};

// An analysed channel is a duplicate only when element, line, spectrometer and crystal agree, the
// crystal without regard to case. Of the four Fe ka channels, "lif" on spectrometer 2 repeats the
// first and goes, while spectrometer 3 and crystal PET each make a channel of their own, which
// leaves three. Only this case expects a box; unknown lines, blank elements and a second specified
// oxygen go silently.
TEST_F(ElementEditorTest, TheListComesOutAnalysedFirstWithoutDuplicatesOrUnknownChannels) {
    const struct Case {
        const char* name;
        std::vector<Channel> channels;
        std::vector<std::string> expected;
        int analysed;
        bool warned;
    } cases[] = {
        {"specified oxygen moves last",
         {{"Si", "ka", 1, "TAP"}, {"O", ""}, {"Fe", "ka", 2, "LIF"}},
         {"Si ka", "Fe ka", "O "},
         2,
         false},
        {"the same crystal in another case is a duplicate",
         {{"Fe", "ka", 2, "LIF"}, {"Fe", "ka", 2, "lif"}, {"Fe", "ka", 3, "LIF"}, {"Fe", "ka", 2, "PET"}},
         {"Fe ka", "Fe ka", "Fe ka"},
         3,
         true},
        {"an unknown line or a blank element is dropped",
         {{"Si", "kc"}, {"", "ka"}, {"Mg", "ka"}, {"Xx", "ka"}},
         {"Mg ka"},
         1,
         false},
        {"of two specified oxygens the first stays; specified Fe beside Fe ka stays",
         {{"O", ""}, {"Fe", "ka"}, {"O", ""}, {"Fe", ""}},
         {"Fe ka", "O ", "Fe "},
         1,
         false},
        {"letter case of the line and the element is ignored",
         {{"si", "KA"}},
         {"si KA"},
         1,
         false},
    };
    for (const Case& c : cases) {
        auto s = Make(c.channels);
        // Boxes pile up from case to case, so without this a warning from one case would count as
        // a warning in the next.
        op().boxes.clear();
        GetElmSaveSampleOnly(*s);
        EXPECT_EQ(Listed(*s), c.expected) << c.name;
        EXPECT_EQ(s->AnalyzedChannelCount, c.analysed) << c.name;
        EXPECT_EQ(!op().boxes.empty(), c.warned) << c.name;
    }
}

// The text quotes the crystal as the dropped channel spells it, "lif", while the peak position of
// 1000 shows that the first channel is the one kept; the second would have brought 2000.
TEST_F(ElementEditorTest, ADuplicateIsNamedWithItsSpectrometerAndCrystal) {
    auto s = Make({{"Fe", "ka", 2, "LIF"}, {"Fe", "ka", 2, "lif"}});
    GetElmSaveSampleOnly(*s);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "GetElmSave");
    EXPECT_EQ(op().boxes[0].text,
              "Error: Fe ka, Spectrometer  2 lif is already present as an analyzed element, it will be skipped");
    EXPECT_EQ(s->OnPeak[1], 1000.0f);  // the first one stays
}

// Si has neither count set and gets both defaults. Al has 2 cations, so its 0 oxygens are taken as
// meant and stay 0. O has 3 oxygens but no cations, and only the cations are filled in. The
// conditions work per channel: a zero take-off angle takes the sample's 40, while a beam current
// of 30 stands against the sample's 20.
TEST_F(ElementEditorTest, CationsAndConditionsTakeTheirDefaultsOnlyWhereUnset) {
    auto s = Make({{"Si", "ka", 1, "TAP", 0, 0}, {"Al", "ka", 1, "TAP2", 2, 0}, {"O", "", 1, "", 0, 3}});
    s->TakeOffArray[1] = 0;
    s->BeamCurrentArray[1] = 30;
    s->ColumnConditionStrings = "15 kV";
    GetElmSaveSampleOnly(*s);
    EXPECT_EQ(s->NumCat[1], Tables.ElementCations[14]);
    EXPECT_EQ(s->NumOxd[1], Tables.ElementOxygens[14]);
    EXPECT_EQ(s->NumCat[2], 2);  // its own cations, and its oxygens stay 0
    EXPECT_EQ(s->NumOxd[2], 0);
    EXPECT_EQ(s->NumCat[3], Tables.ElementCations[8]);  // each count only where 0
    EXPECT_EQ(s->NumOxd[3], 3);
    EXPECT_EQ(s->TakeOffArray[1], 40.0f);
    EXPECT_EQ(s->BeamCurrentArray[1], 30.0f);
    EXPECT_EQ(s->KiloVoltsArray[1], 15.0f);
    EXPECT_EQ(s->ColumnConditionStringArray[1], "15 kV");
}

// The interference arrays are indexed by slot first and channel second, so both references here
// belong to channel 1, Si. The first save must keep them all, since H, Fe and Mg are still in the
// list; H counts although it is only specified.
TEST_F(ElementEditorTest, ReferencesToDeletedElementsAreCleared) {
    auto s = Make({{"Si", "ka"}, {"Fe", "ka", 2, "LIF"}, {"H", ""}, {"Mg", "ka", 3, "TAP"}});
    s->DifferenceElementFlags = true;
    s->DifferenceElements = "H";
    s->IntfElement[1][1] = "Fe";
    s->IntfStd[1][1] = 160;
    s->IntfElement[2][1] = "Mg";
    s->IntfStd[2][1] = 30;
    GetElmSaveSampleOnly(*s);
    EXPECT_TRUE(s->DifferenceElementFlags);
    EXPECT_EQ(s->IntfElement[2][1], "Mg");

    // The first save moved the specified H behind Mg, so the indices are those of the new order
    // and not of the list passed to Make. Clearing a symbol is the deletion: the next save drops
    // blank channels and then clears what referred to them, the interference standard along with
    // the element.
    s->Symbol[4].clear();  // H deleted (it is channel 4 after the save)
    s->Symbol[3].clear();  // Mg deleted
    ASSERT_EQ(s->Symbol[4], "");
    GetElmSaveSampleOnly(*s);
    EXPECT_FALSE(s->DifferenceElementFlags);
    EXPECT_EQ(s->DifferenceElements, "");
    EXPECT_EQ(s->IntfElement[1][1], "Fe");
    EXPECT_EQ(s->IntfStd[1][1], 160);
    EXPECT_EQ(s->IntfElement[2][1], "");
    EXPECT_EQ(s->IntfStd[2][1], 0);
}

// With the channels already in the order the save produces, nothing should move, so a difference
// between the two records means that the save lost or altered a field.
TEST_F(ElementEditorTest, AFullSampleSavedInItsOwnOrderKeepsEveryField) {
    SampleRecord expected = test::FullSample(36, 40, 50);
    // The remainder keeps the symbol index between 0 and 35, within the symbols of the 36 analysed
    // channels: channel 36 with slot 1 wraps round to index 1.
    for (int c = 1; c <= 40; ++c) {
        // Interferences only by analysed elements, which the save keeps.
        for (int slot = 1; slot <= MAXINTF; ++slot) expected.IntfElement[slot][c] = test::kSymbols[(c + slot) % 36];
        // Channels 37 to 40 are specified only, so they carry no interferences.
        if (c > 36)
            for (int slot = 1; slot <= MAXINTF; ++slot) expected.IntfElement[slot][c] = "";
        expected.ColumnConditionMethodArray[c] = 1;
        expected.ColumnConditionStringArray[c] = "own";
        expected.ElementLabel[c] = "label " + std::to_string(c);
        expected.VolatileFitSlope[c] = -0.25f * static_cast<float>(c);
        expected.AtomicCharge[c] = 2;
        expected.NumOxd[c] = static_cast<std::int16_t>(1 + c % 3);  // set, so no default replaces it
    }
    auto actual = std::make_unique<SampleRecord>(expected);
    GetElmSaveSampleOnly(*actual);
    EXPECT_TRUE(op().boxes.empty());
    test::ExpectSameStored(expected, *actual);
    // These fields are compared here one by one, in addition to the comparison of stored fields
    // above.
    for (int c = 1; c <= 40; ++c) {
        EXPECT_EQ(actual->ElementLabel[c], expected.ElementLabel[c]) << c;
        EXPECT_EQ(actual->VolatileFitSlope[c], expected.VolatileFitSlope[c]) << c;
        for (int l = 1; l <= 50; ++l) {
            ASSERT_EQ(actual->WeightPercent(c, l), expected.WeightPercent(c, l)) << c << " " << l;
            ASSERT_EQ(actual->InteIncrements(c, l), expected.InteIncrements(c, l)) << c << " " << l;
            for (int p = 1; p <= 7; ++p)
                ASSERT_EQ(actual->InteIntensities(p, c, l), expected.InteIntensities(p, c, l)) << c << " " << l;
        }
    }
}

// Channel 1 loses its line and goes to the end, so old 2 becomes 1, old 3 becomes 2 and old 1
// becomes 3. Watch the index order in the checks: OnCount and WeightPercent take channel then
// line, the beam count arrays take line then channel.
TEST_F(ElementEditorTest, AMovedChannelTakesItsDataAndLeavesNoneBehind) {
    SampleRecord s = test::FullSample(3, 3, 2);
    s.Xray[1] = "";  // channel 1 becomes specified: the others move up
    s.EDSWeightPercentsElementFlag[1] = true;
    // The readings the beam currents were loaded from, each its own.
    for (int l = 1; l <= 2; ++l)
        for (int c = 1; c <= 3; ++c) {
            s.StoredBeam.OnBeamCountsArray[l][c] = 4000.0f + static_cast<float>(10 * l + c);
            s.StoredBeam.HiBeamCountsArray[l][c] = 600.0f + static_cast<float>(10 * l + c);
        }
    // The save rearranges the record in place, so the old positions have to be copied first.
    const SampleRecord before = s;
    GetElmSaveSampleOnly(s);
    ASSERT_EQ(s.Symbol[1], before.Symbol[2]);
    EXPECT_EQ(s.OnCount[1][2], before.OnCount[2][2]);
    EXPECT_EQ(s.OnBeamCountsArray[2][1], before.OnBeamCountsArray[2][2]);
    EXPECT_EQ(s.StoredBeam.OnBeamCountsArray[2][1], before.StoredBeam.OnBeamCountsArray[2][2]);
    EXPECT_EQ(s.StoredBeam.HiBeamCountsArray[1][2], before.StoredBeam.HiBeamCountsArray[1][3]);
    EXPECT_EQ(s.StoredBeam.OnBeamCountsArray[2][3], before.StoredBeam.OnBeamCountsArray[2][1]);
    EXPECT_EQ(s.WeightPercent(1, 2), before.WeightPercent(2, 2));
    EXPECT_EQ(s.WeightPercent(3, 2), before.WeightPercent(1, 2));
    EXPECT_EQ(s.InteIncrements(1, 1), before.InteIncrements(2, 1));
    EXPECT_EQ(s.ElementLabel[3], before.ElementLabel[1]);
}

// The last argument of GetElmUpdate is the editor mode, and the same column changes meaning with
// it. Column 4 shows the spectrometer in mode 0 and the assigned standard in mode 2; column 6
// shows the background model in mode 1 and the interference standards in mode 2. Cells that do not
// apply to a specified element, such as its spectrometer, stay empty.
TEST_F(ElementEditorTest, GridRowsPerMode) {
    auto s = Make({{"Si", "ka", 1, "TAP"}, {"Fe", "ka", 2, "LIF"}, {"O", ""}});
    GetElmSaveSampleOnly(*s);
    s->DisableAcqFlag[1] = 1;
    s->DisableQuantFlag[1] = 1;
    s->DisableQuantFlag[2] = 1;
    s->IntfElement[1][1] = "Si";
    s->BackgroundType[2] = 1;
    s->ElmOffPeakCorrectionType[1] = 4;
    s->StdAssign[1] = 12;
    using Row = std::array<std::string, 7>;
    // Both disable flags are appended to the channel number, acquisition before quantification.
    // The four interference slots are listed even when unused, as empty names and zero standards.
    EXPECT_EQ(GetElmUpdate(1, *s, 2), (Row{"1-DA-DQ", "Si", "ka", "Yes", "12", "Si,,,", "0,0,0,0"}));
    EXPECT_EQ(GetElmUpdate(2, *s, 1)[0], "2-DQ");
    EXPECT_EQ(GetElmUpdate(2, *s, 1)[6], "MAN");
    EXPECT_EQ(GetElmUpdate(1, *s, 1)[6], "Exponential");
    EXPECT_EQ(GetElmUpdate(3, *s, 1)[6], "");
    EXPECT_EQ(GetElmUpdate(3, *s, 0)[3], "No");
    EXPECT_EQ(GetElmUpdate(3, *s, 0)[4], "");
    EXPECT_EQ(GetElmUpdate(2, *s, 0)[4], "2");
    s->EDSWeightPercentsElementFlag[3] = true;
    EXPECT_EQ(GetElmUpdate(3, *s, 0)[3], "EDS");

    ElementEditor.GetElmMode = 2;
    GetElmLoadList(*s);
    // Row 0 holds the headings. In mode 2 the three channels follow it, which makes 4 rows; in
    // mode 0 the grid has 40 rows below the headings, however few channels are filled.
    EXPECT_EQ(ElementEditor.GridRows.size(), 4u);
    EXPECT_EQ(ElementEditor.GridRows[0][6], "Interf-Std");
    ElementEditor.GetElmMode = 0;
    GetElmLoadList(*s);
    EXPECT_EQ(ElementEditor.GridRows.size(), 41u);
    EXPECT_EQ(ElementEditor.GridRows[0][3], "Acquired");
}

// Two channels on spectrometer 1 with biases of 1700 and 1750 raise the note. The same difference
// across spectrometers 1 and 2 does not, nor do equal biases on one spectrometer.
TEST_F(ElementEditorTest, ABiasChangeOnOneSpectrometerIsNoted) {
    const struct Case {
        int motor2;
        float bias2;
        bool noted;
    } cases[] = {{1, 1700, false}, {1, 1750, true}, {2, 1750, false}};
    for (const Case& c : cases) {
        auto s = Make({{"Si", "ka", 1, "TAP"}, {"Al", "ka", c.motor2, "TAP"}});
        s->Bias[1] = 1700;
        s->Bias[2] = c.bias2;
        op().boxes.clear();
        GetPHACheckPHA(*s);
        ASSERT_EQ(op().boxes.size(), c.noted ? 1u : 0u) << c.motor2 << " " << c.bias2;
        if (c.noted) {
            EXPECT_EQ(op().boxes[0].title, "GetPHACheckPHA");
        }
    }
}

// Run standards 12 (SiO2) and 160 (Fe2SiO4) in a standards database.
class DefaultStandardsTest : public ElementEditorTest {
protected:
    // All four standards are in the database, but only 12 and 160 are in the run. Tests add 13 or
    // 50 to the run when they need a tie or a trace amount.
    void SetUp() override {
        ElementEditorTest::SetUp();
        test::MakeStandardDatabase(folder() + "STANDARD.MDB",
                                   {{12, "SiO2", {{"Si", 46.7f}, {"O", 53.3f}}},
                                    {160, "Fe2SiO4", {{"Si", 13.8f}, {"Fe", 54.8f}, {"O", 31.4f}}},
                                    {13, "Quartz", {{"Si", 46.7f}, {"O", 53.3f}}},
                                    {50, "Trace", {{"Mg", 0.05f}, {"O", 99.95f}}}});
        Add(12, "SiO2");
        Add(160, "Fe2SiO4");
    }
    // The list counts from 1, so the count is raised before it is used as the index of the new
    // entry.
    static void Add(int number, const char* name) {
        auto& l = RunStandardList;
        ++l.NumberOfStandards;
        l.StandardNumbers[l.NumberOfStandards] = static_cast<std::int16_t>(number);
        l.StandardNames[l.NumberOfStandards] = name;
    }
};

// Si is 46.7 % in both 12 and 13 and 13.8 % in 160; the tie goes to 12, which is listed first. Mg
// occurs only in standard 50, at 0.05 %, so its channel stays unassigned. One box covers the whole
// call.
TEST_F(DefaultStandardsTest, EachChannelGetsTheRichestStandardAndTheOperatorIsToldOnce) {
    auto s = Make({{"Si", "ka"}, {"Fe", "ka", 2, "LIF"}, {"Mg", "ka"}});
    SampleRecord scratch;
    Add(13, "Quartz");  // ties with 12, listed later
    Add(50, "Trace");
    GetElmLoadDefaultStds(*s, scratch);
    EXPECT_EQ(s->StdAssign[1], 12);
    EXPECT_EQ(s->StdAssign[2], 160);
    EXPECT_EQ(s->StdAssign[3], 0);  // 0.05 % is too little
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "GetElmLoadDefaultStds");

    // During an automation the box closes itself after 10 seconds.
    Flags.AutomateInProgress = true;
    // Unassigning Si gives the second call something to do again; a channel that already has a
    // standard would not need one.
    s->StdAssign[1] = 0;
    GetElmLoadDefaultStds(*s, scratch);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would
    // otherwise leave the flag on.
    Flags.AutomateInProgress = false;
    ASSERT_EQ(op().timedBoxes.size(), 1u);
    EXPECT_EQ(op().timedBoxes[0].seconds, 10.0f);
    EXPECT_EQ(op().boxes.size(), 1u);

    // Everything assigned and no standards in the run: nothing, no box.
    s->StdAssign[3] = 50;
    // With the list emptied, standard 50 is no longer in the run, yet the call passes: it looks
    // for standards only for unassigned channels and does not check existing assignments. Setting
    // channel 3 back to 0 is what makes the empty list an error.
    RunStandardList = {};
    op().boxes.clear();
    GetElmLoadDefaultStds(*s, scratch);
    EXPECT_TRUE(op().boxes.empty());
    s->StdAssign[3] = 0;
    EXPECT_THROW(GetElmLoadDefaultStds(*s, scratch), Abort);
    // A backward search from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with this phrase.
    EXPECT_EQ(op().boxes.back().text.rfind("No standards in this run.", 0), 0u);
}

// Each case spoils only the Fe channel; Si keeps standard 12, which is in the run and contains it.
// The interference cases use 160 for Fe so that the assigned standard itself passes and the check
// gets as far as the interference.
TEST_F(DefaultStandardsTest, TheCheckReportsTheFirstBadAssignment) {
    Add(50, "Trace");
    const struct Case {
        const char* name;
        int std;
        const char* intf;
        int intfStd;
        const char* start;
    } cases[] = {
        {"no standard", 0, "", 0, "Standard number  0, the assigned standard for Fe ka, does not exist in this run."},
        {"standard without the element", 12, "", 0, "No Fe found in standard  12 SiO2. Try assigning"},
        {"interference by the element itself", 160, "Fe", 160, "The element Fe was assigned as an interfering"},
        {"interference standard without it", 160, "Si", 50, "No Si found in interference standard  50 Trace."},
        {"interference standard not in the run", 160, "Si", 999, "Standard number  999, the assigned interference"},
    };
    for (const Case& c : cases) {
        auto s = Make({{"Fe", "ka", 2, "LIF"}, {"Si", "ka"}});
        s->Numbers = 3;
        s->Names = "olivine";
        s->StdAssign[1] = static_cast<std::int16_t>(c.std);
        s->StdAssign[2] = 12;
        s->IntfElement[1][1] = c.intf;
        s->IntfStd[1][1] = static_cast<std::int16_t>(c.intfStd);
        // The check takes no argument and reads the editor's own sample, so the record must be
        // copied there after each change to it.
        ElementEditor.ElementEditorSample = *s;
        op().boxes.clear();
        EXPECT_THROW(GetElmCheckStdAssigns(), Abort) << c.name;
        ASSERT_FALSE(op().boxes.empty()) << c.name;
        EXPECT_EQ(op().boxes.back().title, "GetElmCheckStdAssigns");
        EXPECT_EQ(op().boxes.back().text.rfind(c.start, 0), 0u) << c.name << ": " << op().boxes.back().text;
    }
    // Standard 50 does contain Mg, but only 0.05 %, so the message says "Insufficient" and not
    // "No". The same channel turned into Fe on standard 160, with 54.8 %, then passes without a
    // box.
    auto s = Make({{"Mg", "ka"}});
    s->StdAssign[1] = 50;
    ElementEditor.ElementEditorSample = *s;
    EXPECT_THROW(GetElmCheckStdAssigns(), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("Insufficient Mg found in standard  50 Trace.", 0), 0u);
    s->StdAssign[1] = 160;
    s->Symbol[1] = "Fe";
    ElementEditor.ElementEditorSample = *s;
    op().boxes.clear();
    GetElmCheckStdAssigns();
    EXPECT_TRUE(op().boxes.empty());
}

// The save of the editor on an open run: which saves take the sample's
// settings into the current parameters.
class EditorSaveTest : public test::RunTest {
protected:
    // The sample index is filled by hand with two samples of type 2 in set 1, the type and set the
    // test gives its own samples, so that number 2 counts as the last of the run.
    void SetUp() override {
        RunTest::SetUp();
        DataRun(2);
        InitVocabularies();
        TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
        InitElements(elements);
        // Installing returns the pair that was in place, which is kept for TearDown. The first
        // replacement does nothing and the second only counts its calls.
        saved_ = SetElementEditorProcedures([](int, SampleRecord&) {}, [](SampleRecord&) { ++updates; });
        updates = 0;
        // Two unknowns in the run: numbers 1 and 2.
        auto& ix = SampleIndex;
        ix.NumberOfSamples = 2;
        for (int r = 1; r <= 2; ++r) {
            ix.SampleNumbers[r] = static_cast<std::int16_t>(r);
            ix.SampleTypes[r] = 2;
            ix.SampleSets[r] = 1;
        }
    }
    // The procedures belong to the whole program, so the counting ones must not outlive the test.
    void TearDown() override {
        SetElementEditorProcedures(saved_.first, saved_.second);
        RunTest::TearDown();
    }
    // Static so that the lambda, which captures nothing, can reach it. It therefore keeps its
    // value from test to test and has to be zeroed in SetUp.
    static inline int updates = 0;

private:
    // The acquisition's procedures as installed, put back afterwards.
    std::pair<ElementOrderProcedure, ElementCurrentProcedure> saved_;
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

// In acquisition the number of data rows decides: none updates, three do not. In analysis the
// position in the run decides: with no data in either, sample 2 updates and sample 1 does not. In
// assignment mode nothing is updated, even for a new sample without data.
TEST_F(EditorSaveTest, OnlyASampleAboutToBeAcquiredUpdatesTheCurrentParameters) {
    const struct Case {
        const char* name;
        int mode, number, dataRows;
        bool expected;
    } cases[] = {
        {"acquisition, no data", 0, 1, 0, true},
        {"acquisition, with data", 0, 2, 3, false},
        {"analysis, the run's last sample", 1, 2, 0, true},
        {"analysis, an earlier sample", 1, 1, 0, false},
        {"assignments, a new sample", 2, 9, 0, false},
    };
    for (const Case& c : cases) {
        SampleRecord s;
        InitSample(s);
        s.Types = 2;
        s.Sets = 1;
        s.Numbers = static_cast<std::int16_t>(c.number);
        s.DataRows = static_cast<std::int16_t>(c.dataRows);
        s.Symbol[1] = "Si";
        s.Xray[1] = "ka";
        s.ChannelCount = s.AnalyzedChannelCount = 1;
        ElementEditor.GetElmMode = c.mode;
        updates = 0;
        // The save only puts the sample into the editor's state. The procedure for the current
        // parameters runs later, from GetElmCurrentWrites, which is why the counter is checked
        // both before and after that call.
        GetElmSaveSample(s);
        EXPECT_EQ(updates, 0) << c.name << ": the editor's save leaves the current parameters to the store";
        EXPECT_EQ(ElementEditor.ElementEditorSample.Symbol[1], "Si") << c.name;
        // The call does two things at once: it returns the writes to be stored, one or none, and
        // runs the counting procedure in the same cases.
        EXPECT_EQ(GetElmCurrentWrites(s).size(), c.expected ? 1u : 0u) << c.name;
        EXPECT_EQ(updates == 1, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarvelin
