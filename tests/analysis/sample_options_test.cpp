/*
 * Drives the calculation options dialog without a window: OptionsLoad turns a sample into a dialog
 * state, a test edits that state, and OptionsSave checks it and writes it back, or posts a message
 * and throws Abort. Loading can post a message too, so tests that count messages clear them
 * between the load and the save. The first tests work on one sample in memory; the later ones go
 * through OptionsAll, which passes records to a callback standing in for the dialog and writes the
 * options to the selected samples of the run file when the callback returns true.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/sample_options.h"
#include "support/comma_locale.h"
#include "analyze_window_fixture.h"
#include "base/errors.h"
#include "base/text.h"
#include "database/sample_builder.h"
#include "physics/type_helpers.h"

namespace tarvelin {
namespace {

// An unknown with Si, Fe, O analysed and Ca, Mg, H specified (H at 0.1 %).
class OptionsDialogTest : public test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        // The correction flag is global, and at 4 a save with detection limits posts a note; 0
        // keeps that note out of the other tests.
        RunOptions.CorrectionFlag = 0;
        SampleRecord& s = records.OptionsSample;
        InitSample(s);
        s.Types = 2;
        // 2 is elemental and 1 is oxygen by stoichiometry, as the saves below store them for Oxide
        // off and on.
        s.OxideOrElementals = 2;
        // Channels 1 to 3 are analysed and 4 to 6 specified, so O is channel 3 and the first
        // specified element, Ca, is channel 4.
        s.AnalyzedChannelCount = 3;
        s.ChannelCount = 6;
        const char* symbols[] = {"Si", "Fe", "O", "Ca", "Mg", "H"};
        for (int c = 1; c <= 6; ++c) s.Symbol[c] = symbols[c - 1];
        s.ElmPercent[6] = 0.1f;
    }
    OptionsDialogState Load() { return OptionsLoad(records); }

    OptionsRecords records;
};

TEST_F(OptionsDialogTest, ChecksOfTheDialogStopTheSaveWithTheirWarning) {
    struct Case {
        const char* name;
        void (*edit)(OptionsDialogState&);
        std::string warning;
    };
    const Case cases[] = {
        {"difference without element", [](OptionsDialogState& s) { s.Difference = true; },
         "No difference element was specified. Either uncheck the Element By Difference checkbox or specify an "
         "element by difference."},
        {"stoichiometry without element",
         [](OptionsDialogState& s) {
             s.Stoichiometry = true;
             // The ratio is filled in and the element is not, so the missing element alone must
             // bring the warning. The formula case is built the same way.
             s.StoichiometryPosition = -1;
             s.StoichiometryText = "2";
         },
         "No element by stoichiometry to calculated oxygen was specified. Either uncheck the Element by "
         "Stoichiometry to Calculated Oxygen checkbox or specify an element by stoichiometry to calculated oxygen "
         "and/or a stoichiometric ratio."},
        {"relative without the element it is relative to",
         [](OptionsDialogState& s) {
             s.Relative = true;
             // Mg is chosen and has a ratio, but RelativeToPosition stays as loaded, with no
             // element, because the sample has no relative element stored.
             s.RelativePosition = 1;
             s.RelativeText = "2";
         },
         "No relative element or element relative to was specified. Either uncheck the Relative Element checkbox "
         "or specify a relative element and/or an element relative to and/or a relative ratio."},
        {"formula without element",
         [](OptionsDialogState& s) {
             s.Formula = true;
             s.FormulaPosition = -1;
             s.FormulaText = "4";
         },
         "No formula element was specified. Either uncheck the Formula Element checkbox or specify a formula "
         "element and/or a formula ratio."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        OptionsDialogState state = Load();
        // Each case also changes an option that is valid by itself. If a save wrote fields before
        // finishing its checks, this flag would show up in the sample.
        state.DisplayAsOxide = true;
        c.edit(state);
        EXPECT_THROW(OptionsSave(state, records), Abort);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "OptionsSave");
        EXPECT_EQ(op().boxes[0].text, c.warning);
        EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Exclamation);
        // Nothing reaches the sample the dialog was opened on.
        EXPECT_FALSE(records.OptionsSample.DisplayAsOxideFlags);
    }
}

// OK with the ratio boxes left alone keeps the ratios as stored, each a
// single its shown digits do not give back; a ratio typed is stored as typed
// and the others keep theirs.
TEST_F(OptionsDialogTest, RatioBoxesLeftAloneKeepTheStoredRatios) {
    SampleRecord& s = records.OptionsSample;
    s.StoichiometryElementFlags = s.RelativeElementFlags = s.FormulaElementFlags = true;
    s.StoichiometryElements = "Ca";
    s.RelativeElements = "Mg";
    s.RelativeToElements = "Si";
    s.FormulaElements = "O";
    s.StoichiometryRatios = 0.123456789f;
    s.RelativeRatios = 1.23456789f;
    s.FormulaRatios = 12.3456789f;
    // Reads through the reference to the record on each call, so the same lambda gives the ratios
    // before and after a save.
    const auto ratios = [&] { return std::vector<float>{s.StoichiometryRatios, s.RelativeRatios, s.FormulaRatios}; };
    const std::vector<float> stored = ratios();
    // Guards the test itself: if a ratio survived the trip to text and back, a save that simply
    // parsed the box again would pass unnoticed.
    for (const float v : stored)
        ASSERT_NE(static_cast<float>(Val(Str(v))), v) << "a ratio its text gives back tells nothing";
    OptionsDialogState alone = Load();
    OptionsSave(alone, records);
    EXPECT_EQ(ratios(), stored);
    OptionsDialogState typed = Load();
    // Changing one text must replace that ratio alone: the second value becomes 2, while the first
    // and third stay equal to the stored singles, bit for bit rather than as displayed.
    typed.RelativeText = "2";
    OptionsSave(typed, records);
    EXPECT_EQ(ratios(), (std::vector<float>{stored[0], 2, stored[2]}));
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(OptionsDialogTest, ASaveStoresTheChosenElementsAndRatios) {
    // Positions count from 0 in two different lists. Difference, stoichiometry and relative
    // elements are looked up among the specified symbols, so 2, 0 and 1 give H, Ca and Mg. The
    // element relative to and the formula element are looked up among all symbols, so 0 and 2 give
    // Si and O.
    OptionsDialogState state = Load();
    EXPECT_EQ(state.SpecifiedSymbols, (std::vector<std::string>{"Ca", "Mg", "H"}));
    EXPECT_EQ(state.AllSymbols.size(), 6u);
    state.Difference = true;
    state.DifferencePosition = 2;
    state.Stoichiometry = true;
    state.StoichiometryPosition = 0;
    // Spaces around the number are accepted, unlike the trailing word tried further down.
    state.StoichiometryText = " 0.5 ";
    state.Relative = true;
    state.RelativePosition = 1;
    state.RelativeToPosition = 0;
    state.RelativeText = "2";
    state.FormulaPosition = 2;  // a basis without the check box: stored with its mineral group
    state.FormulaText = "4";
    state.Mineral = 1;
    state.AtomicPercent = true;
    // A ratio typed with more than the number is refused, never read as its
    // leading digits.
    OptionsDialogState words = state;
    // The refused text goes into a copy, because OptionsSave may change the state it is given and
    // the original is saved afterwards.
    words.StoichiometryText = "0.5 atoms";
    EXPECT_THROW(OptionsSave(words, records), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "Stoichiometry ratio 0.5 atoms is not a number (must be greater than 0 and at most 3.4E+38)");
    op().boxes.clear();
    OptionsSave(state, records);
    const SampleRecord& s = records.OptionsSample;
    EXPECT_EQ(s.OxideOrElementals, 2);
    EXPECT_TRUE(s.AtomicPercentFlags);
    EXPECT_EQ(s.DifferenceElements, "H");
    EXPECT_EQ(s.StoichiometryElements, "Ca");
    EXPECT_EQ(s.StoichiometryRatios, 0.5f);
    EXPECT_EQ(s.RelativeElements, "Mg");
    EXPECT_EQ(s.RelativeToElements, "Si");
    EXPECT_EQ(s.RelativeRatios, 2);
    // The check box stays off while element and ratio are still stored, so these two fields can
    // hold a basis even when the flag is false.
    EXPECT_FALSE(s.FormulaElementFlags);
    EXPECT_EQ(s.FormulaElements, "O");
    EXPECT_EQ(s.FormulaRatios, 4);
    EXPECT_EQ(s.MineralFlags, 1);
    EXPECT_TRUE(op().boxes.empty());

    // Loading again shows the same choices.
    const OptionsDialogState again = Load();
    EXPECT_EQ(again.DifferencePosition, 2);
    // The text is not what was typed: a number is shown with a leading space in the place of the
    // sign and without the zero before the point, so 0.5 reads back as " .5" and 4 as " 4".
    EXPECT_EQ(again.StoichiometryText, " .5");
    EXPECT_EQ(again.RelativePosition, 1);
    EXPECT_EQ(again.RelativeToPosition, 0);
    EXPECT_EQ(again.FormulaPosition, 2);
    EXPECT_EQ(again.FormulaText, " 4");
    EXPECT_TRUE(again.MineralsEnabled);
    // Olivine needs Mg analysed: on loading the choice returns to none.
    EXPECT_EQ(again.Mineral, 0);
    // The message comes from the load, not from a save. Mg is channel 5, past the three analysed
    // channels, so being specified does not help it in an unknown.
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "Mineral end-member cannot be calculated since Mg is not an analyzed element in this sample");
    op().boxes.clear();
    EXPECT_FALSE(again.EDSEnabled);
    EXPECT_FALSE(again.IntegratedEnabled);

    // A blank ratio with the check box off stores no element and no warning.
    OptionsDialogState zero = Load();
    // Cleared after loading, since the load may post the mineral message again and the count below
    // is meant for the save.
    op().boxes.clear();
    // The sample still holds Ca from the save above, so the empty name expected below shows that a
    // blank ratio clears a stored element rather than leaving it.
    zero.StoichiometryText = "";
    zero.Stoichiometry = false;
    OptionsSave(zero, records);
    EXPECT_EQ(records.OptionsSample.StoichiometryElements, "");
    EXPECT_TRUE(op().boxes.empty());
}

// Each ratio box, its calculation on or off, refuses what is no ratio
// naming the box, the text and the range, and stores nothing; the decimal
// comma of the operator's locale is taken.
TEST_F(OptionsDialogTest, ARatioBoxRefusesWhatIsNoRatioNamingTheTextAndRange) {
    // Pointers to members let one loop drive all three boxes: each entry names the text, the check
    // box and the element position that belong together.
    struct Box {
        std::string_view caption;
        ShownNumber OptionsDialogState::*text;
        bool OptionsDialogState::*check;
        int OptionsDialogState::*position;
    };
    const Box boxes[] = {
        {kStoichiometryRatio, &OptionsDialogState::StoichiometryText, &OptionsDialogState::Stoichiometry,
         &OptionsDialogState::StoichiometryPosition},
        {kRelativeRatio, &OptionsDialogState::RelativeText, &OptionsDialogState::Relative,
         &OptionsDialogState::RelativePosition},
        {kFormulaBasis, &OptionsDialogState::FormulaText, &OptionsDialogState::Formula,
         &OptionsDialogState::FormulaPosition},
    };
    struct Typed {
        const char* text;
        const char* refusal;  // after the caption; none where it is taken
    };
    // The range is that of a single. 4e38 would fit a double but lies above the largest single,
    // about 3.4E+38; 1e-46 is below half the smallest single above zero, about 1.4E-45, so it
    // becomes 0 and fails the lower bound. Text that is no number gets a different message from a
    // number out of range.
    const Typed typed[] = {
        {"1e39", " 1e39 is out of range (must be greater than 0 and at most 3.4E+38)"},
        {"4e38", " 4e38 is out of range (must be greater than 0 and at most 3.4E+38)"},
        {"-5", " -5 is out of range (must be greater than 0 and at most 3.4E+38)"},
        {"0", " 0 is out of range (must be greater than 0 and at most 3.4E+38)"},
        {"1e-46", " 1e-46 is out of range (must be greater than 0 and at most 3.4E+38)"},
        {"abc", " abc is not a number (must be greater than 0 and at most 3.4E+38)"},
        {"2,5", " 2,5 is not a number (must be greater than 0 and at most 3.4E+38)"},
        {"2.5", nullptr},
    };
    for (const Box& b : boxes) {
        for (const bool on : {false, true}) {
            for (const Typed& t : typed) {
                SCOPED_TRACE(std::string(b.caption) + (on ? " on " : " off ") + t.text);
                OptionsDialogState state = Load();
                state.*(b.check) = on;
                // Position 0 is a real element in either list, so a missing element cannot raise
                // its own warning in place of the one for the ratio.
                state.*(b.position) = 0;
                state.RelativeToPosition = 0;
                state.*(b.text) = t.text;
                // Taken anew each time because the accepted 2.5 at the end of a round stays in the
                // sample. From the second round on, the refusals are therefore checked against a
                // ratio that is not the initial one.
                const SampleRecord before = records.OptionsSample;
                op().boxes.clear();
                if (!t.refusal) {
                    // The accepted text is last in the table, so the refusals of a round come
                    // before its save.
                    EXPECT_NO_THROW(OptionsSave(state, records));
                    continue;
                }
                EXPECT_THROW(OptionsSave(state, records), Abort);
                ASSERT_EQ(op().boxes.size(), 1u);
                EXPECT_EQ(op().boxes[0].text, std::string(b.caption) + t.refusal);
                EXPECT_EQ(records.OptionsSample.StoichiometryRatios, before.StoichiometryRatios);
                EXPECT_EQ(records.OptionsSample.RelativeRatios, before.RelativeRatios);
                EXPECT_EQ(records.OptionsSample.FormulaRatios, before.FormulaRatios);
            }
        }
    }
    // Under a locale of the decimal comma, the comma is the operator's.
    test::CommaDecimalLocale comma;
    OptionsDialogState state = Load();
    state.Stoichiometry = true;
    state.StoichiometryPosition = 0;
    state.StoichiometryText = "2,5";
    OptionsSave(state, records);
    EXPECT_EQ(records.OptionsSample.StoichiometryRatios, 2.5f);
}

TEST_F(OptionsDialogTest, StoichiometricOxygenWithOxygenAnalysedBecomesElemental) {
    OptionsDialogState state = Load();
    // O is among the analysed channels, so oxygen cannot also be calculated. Unlike the refusals
    // above, this save does not throw: it posts a message, turns Oxide off in the caller's state
    // and goes on to store 2.
    state.Oxide = true;
    OptionsSave(state, records);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text,
              "You cannot calculate oxygen by stoichiometry because Oxygen is already an Analyzed Element. If you "
              "want to display the results as oxides, select Display As Oxides. ");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::OkOnly);
    EXPECT_FALSE(state.Oxide);
    EXPECT_EQ(records.OptionsSample.OxideOrElementals, 2);
}

TEST_F(OptionsDialogTest, DetectionLimitsUnderTheCalibrationCurveAreStoredWithANote) {
    RunOptions.CorrectionFlag = 4;
    OptionsDialogState state = Load();
    state.DetectionLimits = true;
    OptionsSave(state, records);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "OptionsSave");
    EXPECT_EQ(op().boxes[0].style, MsgBoxStyle::Information);
    // rfind from position 0 returning 0 means that the text starts with this phrase; the rest of
    // the message is not compared.
    EXPECT_EQ(op().boxes[0].text.rfind("Since homogeniety and detection limit calculations were selected", 0), 0u);
    // The note does not stop the save, so the option must still be stored.
    EXPECT_TRUE(records.OptionsSample.DetectionLimitsFlags);
}

TEST_F(OptionsDialogTest, OxidesWithoutAnyOxygenAreWarnedAbout) {
    SampleRecord& s = records.OptionsWorkSample;
    s = records.OptionsSample;
    // Lowering the analysed count to 2 turns channel 3, O, into a specified element, so its
    // percentage can be set by each case.
    s.AnalyzedChannelCount = 2;  // oxygen specified, at 0 %
    struct Case {
        const char* name;
        bool oxide;
        int type;
        float oxygenPercent;
        bool warned;
    };
    // The first case is the one that warns; each of the others changes a single condition from it,
    // which shows that every condition is needed for the warning.
    const Case cases[] = {
        {"elemental, oxygen at 0", false, 2, 0, true},
        {"stoichiometric oxygen", true, 2, 0, false},
        {"a standard", false, 1, 0, false},
        {"oxygen specified above 0", false, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op().boxes.clear();
        s.Types = static_cast<std::int16_t>(c.type);
        s.ElmPercent[3] = c.oxygenPercent;
        // A default state is enough here, since the check is given the sample directly and nothing
        // is loaded or saved.
        OptionsDialogState state;
        state.Oxide = c.oxide;
        OptionsCheckForOxygen(state, s);
        ASSERT_EQ(op().boxes.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(op().boxes[0].title, "OptionsCheckForOxygen");
        }
    }
    // Oxygen by difference counts as oxygen.
    op().boxes.clear();
    s.ElmPercent[3] = 0;
    OptionsDialogState difference;
    difference.Difference = true;
    // With two analysed channels the specified elements start at channel 3, so position 0 is O.
    // Its percentage is back at 0, which leaves the difference as the sole reason for no warning.
    difference.DifferencePosition = 0;
    OptionsCheckForOxygen(difference, s);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(OptionsDialogTest, MineralGroupsNeedTheirElements) {
    SampleRecord& s = records.OptionsWorkSample;
    s = records.OptionsSample;
    // Na takes the place of Si so that feldspar fails on Ca alone.
    s.Symbol[1] = "Na";  // Na, Fe, O analysed; Ca, Mg, H specified
    // Feldspar in an unknown: Ca is only specified.
    EXPECT_THROW(OptionsCheckMineral(2, s), Abort);
    EXPECT_EQ(op().boxes.back().text,
              "Mineral end-member cannot be calculated since Ca is not an analyzed element in this sample");
    EXPECT_EQ(op().boxes.back().title, "OptionsCheckMineral");
    // In a standard every channel counts; K is optional.
    op().boxes.clear();
    // Ca now counts although it is only specified, so the same group passes. K is in no channel at
    // all, and that brings a warning without an Abort.
    s.Types = 1;
    OptionsCheckMineral(2, s);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "Warning: K is not an analyzed or specified element in this sample");
    // 0 means no mineral group, so no element is asked for.
    EXPECT_NO_THROW(OptionsCheckMineral(0, s));
    // A wavescan has no element to form end-members from.
    s.Types = 3;
    EXPECT_THROW(OptionsCheckMineral(1, s), Abort);
    EXPECT_EQ(op().boxes.back().text, "Mineral end-member cannot be calculated since Mg is not an  element in this sample");
}

// The options written into the selected samples of a run.
class OptionsAllTest : public test::AnalyzeWindowTest {
protected:
    // Three unknowns: two with Na specified, the third without; the third
    // has no EDS data.
    void SetUp() override {
        AnalyzeWindowTest::SetUp();
        for (int k = 0; k < 3; ++k) {
            // The second argument is the channel count: 6 puts Na in channel 6 of the first two
            // samples, and 5 leaves the third without it.
            SampleRecord s = test::FullSample(5, k < 2 ? 6 : 5, 3, 100 * (k + 1));
            // Sample numbers 7 to 9 differ from rows 1 to 3, so taking one for the other would
            // show.
            s.Numbers = static_cast<std::int16_t>(7 + k);
            s.MineralFlags = static_cast<std::int16_t>(k == 2 ? 3 : 0);
            // With these calculations off in all three samples, a formula element found switched
            // on later must have come from the dialog.
            s.DifferenceElementFlags = s.StoichiometryElementFlags = s.RelativeElementFlags = false;
            s.FormulaElementFlags = false;
            s.FormulaElements = "Si";
            s.FormulaRatios = 1;
            if (k == 2) {
                s.EDSWeightPercentsFlags = false;
                s.EDSWeightPercentsUseFlags = false;
                for (int c = 1; c <= MAXCHAN; ++c) s.EDSWeightPercentsElementFlag[c] = false;
            }
            // A first argument of 0 adds a new row; a later test passes 1 to rewrite rows that
            // exist.
            DataReplaceAddSample(0, static_cast<std::int16_t>(k + 1), s);
            stored.push_back(s);
        }
        // The index is read again from the file before listing, since the list is built from the
        // index and the rows were just added.
        DataGetMDBIndex(Files.RunFileName);
        ListAll();
        view.Select({1, 2, 3});
        // Read back from the file rather than kept from memory, so later comparisons set one
        // stored form against another.
        for (std::int16_t row = 1; row <= 3; ++row) before.push_back(Load(row));
    }
    static SampleRecord Load(std::int16_t row) {
        SampleRecord s;
        DataGetMDBSample(row, s);
        return s;
    }

    std::vector<SampleRecord> stored, before;
};

TEST_F(OptionsAllTest, TheOptionsReachEverySelectedSampleThatCanTakeThem) {
    std::vector<std::string> labels;
    // The callback plays the operator: it gets the working records and the labels of the selected
    // samples, saves the edited state into the records, and returns true for OK.
    OptionsAll(view.list, [&](OptionsRecords& r, const std::vector<std::string>& shown) {
        labels = shown;
        OptionsDialogState state = OptionsLoad(r);
        state.Oxide = true;
        state.DisplayAsOxide = true;
        state.DetectionLimits = true;
        state.EDSUse = true;
        state.Formula = true;
        // Position 5 counts from 0, so it is channel 6, which the third sample does not have.
        state.FormulaPosition = 5;  // Na
        state.FormulaText = "8";
        state.Mineral = 2;
        OptionsSave(state, r);
        return true;
    });
    EXPECT_EQ(labels.size(), 3u);
    for (std::int16_t row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        const SampleRecord s = Load(row);
        EXPECT_EQ(s.OxideOrElementals, 1);
        EXPECT_TRUE(s.DisplayAsOxideFlags);
        EXPECT_TRUE(s.DetectionLimitsFlags);
        // Counts, lines, EDS and integrated data are stored as they were.
        SampleRecord expected = before[static_cast<std::size_t>(row - 1)];
        for (SampleRecord* r : {&expected}) {
            // The fields an option may change are copied from the result, so the comparison below
            // covers everything else. Their values are checked by the separate expectations before
            // and after this block.
            r->OxideOrElementals = s.OxideOrElementals;
            r->DisplayAsOxideFlags = s.DisplayAsOxideFlags;
            r->AtomicPercentFlags = s.AtomicPercentFlags;
            r->DetectionLimitsFlags = s.DetectionLimitsFlags;
            r->FormulaElementFlags = s.FormulaElementFlags;
            r->FormulaElements = s.FormulaElements;
            r->FormulaRatios = s.FormulaRatios;
            r->MineralFlags = s.MineralFlags;
            r->EDSWeightPercentsUseFlags = s.EDSWeightPercentsUseFlags;
            r->IntegratedIntensitiesUseFlags = s.IntegratedIntensitiesUseFlags;
        }
        test::ExpectSameStored(expected, s);
    }
    const SampleRecord withNa = Load(2), withoutNa = Load(3);
    EXPECT_TRUE(withNa.FormulaElementFlags);
    EXPECT_EQ(withNa.FormulaElements, "Na");
    EXPECT_EQ(withNa.FormulaRatios, 8);
    EXPECT_EQ(withNa.MineralFlags, 2);
    EXPECT_TRUE(withNa.EDSWeightPercentsUseFlags);
    // The sample without Na keeps its own formula basis and end-members,
    // and the operator is told which sample that is.
    EXPECT_FALSE(withoutNa.FormulaElementFlags);
    EXPECT_EQ(withoutNa.FormulaElements, "Si");
    EXPECT_EQ(withoutNa.MineralFlags, 3);
    // The third sample has no EDS data, so switching its use on must not reach it, though oxide,
    // display and detection limits do.
    EXPECT_FALSE(withoutNa.EDSWeightPercentsUseFlags);
    const std::string label = TypeLoadString(withoutNa);
    EXPECT_NE(Logged().find(label + " has no Na channel"), std::string::npos);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().title, "OptionsAll");
    EXPECT_NE(op().boxes.back().text.find(label), std::string::npos);
    // The message must name the sample that was passed over and not one that took the formula,
    // here the second.
    EXPECT_EQ(op().boxes.back().text.find(TypeLoadString(withNa)), std::string::npos);
}

TEST_F(OptionsAllTest, ACancelledDialogWritesNothing) {
    OptionsAll(view.list, [](OptionsRecords& r, const std::vector<std::string>&) {
        // The record is changed before the cancel, so the test fails if that working copy reaches
        // the file in spite of the false returned.
        r.OptionsSample.DisplayAsOxideFlags = !r.OptionsSample.DisplayAsOxideFlags;
        return false;
    });
    for (std::int16_t row = 1; row <= 3; ++row)
        test::ExpectSameStored(before[static_cast<std::size_t>(row - 1)], Load(row));
}

// Five unknowns, each with options of its own; each option changed alone in
// the dialog reaches every selected sample (the first, a middle and the last
// of the selection), which takes the dialog's options, and nothing else of
// them; the samples not selected keep everything.
TEST_F(OptionsAllTest, EachOptionReachesItsOwnFieldOfEverySelectedSampleOnly) {
    constexpr int kSamples = 5;
    // Builds sample k with options that differ between neighbours: the oxide setting alternates 1,
    // 2, 1, 2, 1, and one of the three flags is on in turn. A value written to the wrong row or
    // field therefore tends to show.
    const auto own = [](int k) {
        SampleRecord s = test::FullSample(5, 6, 3, 1000 * (k + 1));  // its own line numbers
        s.Numbers = static_cast<std::int16_t>(20 + k);
        s.MineralFlags = 0;
        s.DifferenceElementFlags = s.StoichiometryElementFlags = s.RelativeElementFlags = false;
        s.FormulaElementFlags = false;
        s.FormulaElements = "Si";
        s.FormulaRatios = 1;
        s.OxideOrElementals = static_cast<std::int16_t>(k % 2 == 0 ? 1 : 2);
        s.DisplayAsOxideFlags = k % 3 == 0;
        s.AtomicPercentFlags = k % 3 == 1;
        s.DetectionLimitsFlags = k % 3 == 2;
        return s;
    };
    for (int k = 0; k < kSamples; ++k) {
        SampleRecord s = own(k);
        // Rows 1 to 3 come from SetUp, so k of 0 to 4 lands in rows 4 to 8.
        DataReplaceAddSample(0, static_cast<std::int16_t>(4 + k), s);
    }
    DataGetMDBIndex(Files.RunFileName);
    ListAll();
    // Must name the same rows as the selection made in the loop below; rows 4 and 7 stay out of
    // it.
    const std::vector<int> selected = {5, 6, 8};  // of rows 4 to 8
    struct Option {
        const char* name;
        std::function<void(OptionsDialogState&)> toggle;
        std::function<void(SampleRecord&)> apply;  // the same change in the record
    };
    // Each option is described twice, once as a click in the dialog and once as the change
    // expected in a record, so the expected result does not depend on OptionsSave.
    const Option options[] = {
        {"oxide", [](auto& d) { d.Oxide = !d.Oxide; },
         [](auto& r) { r.OxideOrElementals = static_cast<std::int16_t>(r.OxideOrElementals == 1 ? 2 : 1); }},
        {"display as oxide", [](auto& d) { d.DisplayAsOxide = !d.DisplayAsOxide; },
         [](auto& r) { r.DisplayAsOxideFlags = !r.DisplayAsOxideFlags; }},
        {"atomic percent", [](auto& d) { d.AtomicPercent = !d.AtomicPercent; },
         [](auto& r) { r.AtomicPercentFlags = !r.AtomicPercentFlags; }},
        {"detection limits", [](auto& d) { d.DetectionLimits = !d.DetectionLimits; },
         [](auto& r) { r.DetectionLimitsFlags = !r.DetectionLimitsFlags; }},
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.name);
        std::vector<SampleRecord> stored;
        for (int k = 0; k < kSamples; ++k) {
            SampleRecord s = own(k);
            // The rows are rewritten for each option, since the one before left its changes in the
            // file and would otherwise shift the starting point.
            DataReplaceAddSample(1, static_cast<std::int16_t>(4 + k), s);
            stored.push_back(Load(static_cast<std::int16_t>(4 + k)));
        }
        view.Select({5, 6, 8});
        OptionsAll(view.list, [&](OptionsRecords& r, const std::vector<std::string>&) {
            OptionsDialogState state = OptionsLoad(r);
            o.toggle(state);
            OptionsSave(state, r);
            return true;
        });
        // Row 5 is k = 1: elemental (2), atomic percent on, the other two flags off. For the oxide
        // option the expected set is then 1 with atomic percent on. Row 6, which had detection
        // limits on instead, must take that whole set and not just the changed option.
        SampleRecord dialog = own(1);  // the first selected sample's options, one changed
        o.apply(dialog);
        for (int k = 0; k < kSamples; ++k) {
            const auto row = static_cast<std::int16_t>(4 + k);
            SCOPED_TRACE("row " + std::to_string(row));
            SampleRecord expected = stored[static_cast<std::size_t>(k)];
            // Rows outside the selection keep the expectation as stored, so any write to them
            // fails the comparison.
            if (std::find(selected.begin(), selected.end(), row) != selected.end()) {
                expected.OxideOrElementals = dialog.OxideOrElementals;
                expected.DisplayAsOxideFlags = dialog.DisplayAsOxideFlags;
                expected.AtomicPercentFlags = dialog.AtomicPercentFlags;
                expected.DetectionLimitsFlags = dialog.DetectionLimitsFlags;
            }
            test::ExpectSameStored(expected, Load(row));
        }
    }
}

}  // namespace
}  // namespace tarvelin
