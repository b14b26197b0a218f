// The Element Properties form: its save with every check, its reactions and
// enables, and the empirical PHA defaults of EMPPHA.DAT.

#include <gtest/gtest.h>

#include <cctype>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "acquisition/element_properties.h"
#include "acquisition_fixture.h"
#include "analysis/element_editor.h"
#include "base/config_readers.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/file_info_globals.h"
#include "base/quantity_ranges.h"
#include "base/text.h"
#include "base/table_reader.h"

namespace tarvelin {
namespace {

// A box of the form, typed into as the operator types.
template <class Field>
std::function<void(const std::string&)> FormField(Field ElementPropertiesForm::*field) {
    // The box is captured as a pointer to member and the global form is reached when the function
    // runs, so one table built before any Load can type into the form as it stands for each case.
    // The box type is deduced because the boxes are not of one type: Cations is a std::string,
    // OnPeak a ShownNumber.
    return [field](const std::string& text) { ElementForm.*field = text; };
}

// Fe ka on spectrometer 1 (label "Sp1"), LIF, of a sample without data.
class ElementPropertiesTest : public test::AcquisitionTest {
protected:
    // The channel built here is the baseline the tests' expected numbers rest on: off-peaks 500
    // either side of 50000, 2 cations, 3 oxygens, gain 32, bias 1700. A change to one of these
    // moves the expectations of several tests, such as the step ranges worked out from the span of
    // 1000.
    void SetUp() override {
        AcquisitionTest::SetUp();
        LoadShippedTables();
        for (int m = 1; m <= 2; ++m) Tables.MotUnitsToAngstromMicron[m] = 0.00025757f;
        // A tunable spectrometer's scaler index is the number of fixed spectrometers plus its
        // motor number. With the one fixed spectrometer here, motors 1 and 2 are scalers 2 and 3.
        for (int s = 2; s <= 3; ++s) Tables.ScalerOffPeakDivisors[s] = 100;
        FileInfo.RunFileVersion = 12;
        // The last test writes its records under this same name, so the PHA defaults are read from
        // what that test wrote.
        Files.EmpPHAFile = folder() + "EMPPHA.DAT";
        InitSample(sample);
        sample.Types = 2;
        // The sample is empty before this call, so the channel added is channel 1, the one Load
        // opens.
        const int c = AddChannel(sample, "Fe", 1, 1, "LIF");
        sample.OnPeak[c] = 50000;
        sample.HiPeak[c] = 50500;
        sample.LoPeak[c] = 49500;
        sample.NumCat[c] = 2;
        sample.NumOxd[c] = 3;
        // The record holds dead time in seconds while the box shows microseconds: 3e-6 here
        // appears as 3.00 in the form.
        sample.DeadTime[c] = 3e-6f;
        sample.BaseLine[c] = 1;
        sample.Window[c] = 4;
        sample.Gain[c] = 32;
        sample.Bias[c] = 1700;
        // Both steps lie inside the range an integrated scan allows for off-peaks 1000 apart,
        // 1000/600 to 1000/3 for the initial step and 1000/6000 to 1000/3 for the minimum one, so
        // a test that turns integration on is refused for what it typed and not for these.
        sample.IntegratedIntensitiesInitialStepSize[c] = 100;
        sample.IntegratedIntensitiesMinimumStepSize[c] = 5;
        Load();
    }
    // Starts a test step afresh: the editor's work sample is filled from the fixture's sample,
    // then the boxes from the editor. Whatever an earlier step typed or saved is discarded, since
    // saves go to the work sample and leave the fixture's own alone. A change to the sample or to
    // the relative entry setting shows in the boxes after the next call.
    void Load() {
        GetElmSetElmLoad(1, sample);
        GetElmSetElmLoadForm();
    }

    // The source each Load copies from and the reference for what a save should have kept. Saved
    // values are read from ElementEditor.ElementWorkSample instead.
    SampleRecord sample;

private:
    // These members are built with the fixture object, before SetUp runs, so they take the globals
    // as they were before this class changes them.
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<ElementPropertiesForm> form_{ElementForm};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<FileInfoGlobals> info_{FileInfo};
    test::Restore<ProgramFiles> files_{Files};
};

// Pins how a loaded channel looks in the boxes. Where the number of decimals is part of the
// dialog, as for dead time and bias, the text itself is compared; the high off-peak is compared as
// a number, so its format is left open.
TEST_F(ElementPropertiesTest, TheFormShowsTheChannel) {
    const auto& f = ElementForm;
    EXPECT_EQ(f.FrameCaption, "Enter Element Properties For: Fe ka");
    EXPECT_EQ(f.Motor, "Sp1");
    EXPECT_EQ(f.Crystal, "LIF");
    EXPECT_EQ(std::stof(f.HiPeak), 50500.0f);
    EXPECT_EQ(f.DeadTime, "3.00");
    // The bias is shown without decimals but with its point. A bias that rounds to zero is the
    // exception, tested further down.
    EXPECT_EQ(f.Bias, "1700.");
    // The list holds the crystals of the channel's spectrometer in their configured order, so the
    // channel's own LIF comes second.
    EXPECT_EQ(f.Crystals, (std::vector<std::string>{"PET", "LIF"}));
}

// OK with every box left alone keeps each value the channel holds, though
// each box shows fewer decimals, with positions entered absolute or
// relative; a box typed into stores what was typed.
TEST_F(ElementPropertiesTest, OkWithBoxesLeftAloneKeepsTheChannelsValues) {
    // The values below carry more digits than their boxes show. A save that read the shown text
    // back would therefore store a different number, which the exact comparisons further down
    // would catch.
    const int c = 1;
    sample.OnPeak[c] = 50000.123f;
    sample.HiPeak[c] = 50500.37f;
    sample.LoPeak[c] = 48709.87f;  // an offset shown with fewer decimals than the position
    sample.AtomicCharge[c] = 2.12345f;
    sample.BackgroundExponentialBase[c] = 1.23456f;
    sample.BackgroundSlopeCoefficients[1][c] = 0.123456f;
    sample.BackgroundSlopeCoefficients[2][c] = -0.654321f;
    for (int k = 1; k <= 3; ++k) sample.BackgroundPolynomialCoefficients[k][c] = 1.2345678f * static_cast<float>(k);
    sample.DeadTime[c] = 3.1234e-6f;
    sample.BaseLine[c] = 1.23456f;
    sample.Window[c] = 4.56789f;
    sample.Gain[c] = 32.1234f;
    sample.Bias[c] = 1700.4f;
    sample.IntegratedIntensitiesInitialStepSize[c] = 100.12345f;
    sample.IntegratedIntensitiesMinimumStepSize[c] = 5.012345f;
    sample.SpecifiedAreaPeakFactor[c] = 1.0012345f;
    using Field = PerChannel<float> SampleRecord::*;
    // The fields with one value per channel, compared in one loop. The slope and polynomial
    // coefficients have a further index in front of the channel and get loops of their own.
    const std::pair<const char*, Field> fields[] = {
        {"on peak", &SampleRecord::OnPeak},
        {"hi peak", &SampleRecord::HiPeak},
        {"lo peak", &SampleRecord::LoPeak},
        {"charge", &SampleRecord::AtomicCharge},
        {"exponent", &SampleRecord::BackgroundExponentialBase},
        {"dead time", &SampleRecord::DeadTime},
        {"baseline", &SampleRecord::BaseLine},
        {"window", &SampleRecord::Window},
        {"gain", &SampleRecord::Gain},
        {"bias", &SampleRecord::Bias},
        {"initial step", &SampleRecord::IntegratedIntensitiesInitialStepSize},
        {"minimum step", &SampleRecord::IntegratedIntensitiesMinimumStepSize},
        {"APF", &SampleRecord::SpecifiedAreaPeakFactor},
    };
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        // Set before Load, because the off-peak boxes are filled then, with positions or with
        // offsets from the on-peak. For the low off-peak the offset is about -1290.25, which has
        // to come back as exactly 48709.87f.
        Settings.EnterPositionsRelative = relative;
        Load();
        // Proof that digits are lost on the screen: 50000.123 shows as 50000.1 and 3.1234
        // microseconds as 3.12. Without these two checks the test could pass merely because the
        // boxes showed everything.
        EXPECT_EQ(ElementForm.OnPeak, "50000.1");
        EXPECT_EQ(ElementForm.DeadTime, "3.12");
        ASSERT_NO_THROW(GetElmSetElmSave());
        const SampleRecord& saved = ElementEditor.ElementWorkSample;
        // Equality is exact on purpose. A tolerance would hide a value rebuilt from its rounded
        // text or from on-peak plus offset.
        for (const auto& [name, field] : fields) EXPECT_EQ((saved.*field)[c], (sample.*field)[c]) << name;
        for (int k = 1; k <= 2; ++k)
            EXPECT_EQ(saved.BackgroundSlopeCoefficients[k][c], sample.BackgroundSlopeCoefficients[k][c]) << k;
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(saved.BackgroundPolynomialCoefficients[k][c], sample.BackgroundPolynomialCoefficients[k][c]) << k;
    }
    // Back to absolute entry, so that the 50600 typed below is a position and not an offset.
    Settings.EnterPositionsRelative = false;
    Load();
    ElementForm.BaseLine = "0.75";
    ElementForm.HiPeak = "50600";
    ASSERT_NO_THROW(GetElmSetElmSave());
    const SampleRecord& saved = ElementEditor.ElementWorkSample;
    EXPECT_EQ(saved.BaseLine[c], 0.75f);
    EXPECT_EQ(saved.HiPeak[c], 50600.0f);
    // The untouched boxes keep their hidden digits even when other boxes of the same save were
    // typed into, so the choice between shown text and held value is made box by box.
    EXPECT_EQ(saved.OnPeak[c], 50000.123f);
    EXPECT_EQ(saved.Window[c], 4.56789f);
}

// The boxes refresh themselves (a text change on losing focus, a list
// entry in its own case): the channel keeps its symbol and its positions.
// Only the operator's change of the element proposes positions.
TEST_F(ElementPropertiesTest, TheBoxesOwnRefreshChangesNothingOfTheChannel) {
    // The line the form shows is turned to upper case, ka to KA, to stand for a list entry in
    // another case. The cast to unsigned char is needed because toupper is undefined for negative
    // character values.
    std::string line = ElementForm.XRay;
    for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    GetElmSetElmChangeElement("fe");
    GetElmSetElmChangeXRay(line);
    GetElmSetElmChangeMotor(" sp1 ");
    GetElmSetElmChangeCrystal("lif");
    ASSERT_NO_THROW(GetElmSetElmSave());
    const SampleRecord& saved = ElementEditor.ElementWorkSample;
    EXPECT_EQ(saved.Symbol[1], "Fe");
    EXPECT_EQ(saved.Xray[1], sample.Xray[1]);
    EXPECT_EQ(saved.Crystal[1], "LIF");
    EXPECT_EQ(saved.OnPeak[1], 50000.0f);
    EXPECT_EQ(saved.HiPeak[1], 50500.0f);
    EXPECT_EQ(saved.LoPeak[1], 49500.0f);
    // The counterpart of the checks above: a real change of element does propose a new on-peak.
    // Without it, handlers that did nothing at all would pass this test.
    GetElmSetElmChangeElement("Mn");
    EXPECT_NE(std::stof(ElementForm.OnPeak), 50000.0f);
}

// Types one value at a time into an otherwise valid form and saves. A refusal must throw Abort,
// show a box that names the field, the typed text and usually the limits, and leave the work
// sample and the element tables as they were. Rows with an empty message are values that must be
// taken, among them the ends of a range such as -10 for the charge.
TEST_F(ElementPropertiesTest, EachRefusedFieldNamesItsLimitsAndChangesNothing) {
    // The detector's limits as their one table holds them.
    const auto beyond = [](const QuantityRange& q, const char* caption) {
        // The refused value is derived from the range itself, one above its upper end, and so are
        // the limits quoted. The expectation follows the table when a limit is changed there.
        return std::string(caption) + " " + StrPlain(q.High + 1) + " is out of range (must be " + q.RangeText() + ")";
    };
    const std::string gain = beyond(quantity::kPHAGain, "PHA gain");
    const std::string bias = beyond(quantity::kPHABias, "Detector bias");
    const std::string gainText = StrPlain(quantity::kPHAGain.High + 1);
    const std::string biasText = StrPlain(quantity::kPHABias.High + 1);
    const std::string deadTimeText = StrPlain(quantity::kDeadTime.High + 0.5);
    const std::string deadTime = "Deadtime micro-seconds " + deadTimeText + " is out of range (must be " +
                                 quantity::kDeadTime.RangeText() + ")";
    const std::string baselineText = StrPlain(quantity::kPHABaseline.High + 0.5);
    const std::string baseline = "PHA baseline " + baselineText + " is out of range (must be " +
                                 quantity::kPHABaseline.RangeText() + ")";
    // Each row names a box, the text typed and the expected start of the refusal. The rows
    // separate text that is no number (2abc, 0x10, NaN, inf), a number too large for the range
    // (1e39) and a blank box, since each kind has its own wording.
    const struct Case {
        std::function<void(const std::string&)> field;
        std::string value;
        std::string message;  // the start of the refusal; empty when stored
    } cases[] = {
        {FormField(&ElementPropertiesForm::Element), "Xx", "Element Xx is an invalid element symbol"},
        {FormField(&ElementPropertiesForm::XRay), "kc", "Xray kc is an invalid xray symbol"},
        {FormField(&ElementPropertiesForm::Cations), "0", "Cations 0 is out of range (must be between 1 and 9)"},
        {FormField(&ElementPropertiesForm::Cations), "2abc", "Cations 2abc is not a number (must be between 1 and 9)"},
        {FormField(&ElementPropertiesForm::Oxygens), "10", "Oxygens 10 is out of range (must be between 0 and 9)"},
        {FormField(&ElementPropertiesForm::Oxygens), "abc", "Oxygens abc is not a number (must be between 0 and 9)"},
        {FormField(&ElementPropertiesForm::Oxygens), "", "Oxygens is blank (must be between 0 and 9)"},
        {FormField(&ElementPropertiesForm::Charge), "10.5", "Atomic charge 10.5 is out of range (must be between -10 and 10)"},
        {FormField(&ElementPropertiesForm::Charge), "NaN", "Atomic charge NaN is not a number (must be between -10 and 10)"},
        {FormField(&ElementPropertiesForm::Charge), "-10", ""},
        {FormField(&ElementPropertiesForm::ExponentialBase), "-6", ""},
        {FormField(&ElementPropertiesForm::ExponentialBase), "6.5", "Exponent 6.5 is out of range (must be between -6 and 6)"},
        {FormField(&ElementPropertiesForm::SlopeHigh), "abc", "Slope (Hi) coefficient abc is not a number (must be between -6 and 6)"},
        {FormField(&ElementPropertiesForm::SlopeLow), "12abc", "Slope (Lo) coefficient 12abc is not a number (must be between -6 and 6)"},
        {FormField(&ElementPropertiesForm::SlopeLow), "1e39", "Slope (Lo) coefficient 1e39 is out of range (must be between -6 and 6)"},
        {FormField(&ElementPropertiesForm::SlopeHigh), "-6", ""},
        {FormField(&ElementPropertiesForm::SpecifiedAPF), "-5", "Specified APF -5 is out of range (must be between 0.001 and 1000)"},
        {FormField(&ElementPropertiesForm::SpecifiedAPF), "0x10", "Specified APF 0x10 is not a number (must be between 0.001 and 1000)"},
        {FormField(&ElementPropertiesForm::SpecifiedAPF), "1.05", ""},
        {FormField(&ElementPropertiesForm::Motor), "Sp9",
         "Invalid spectrometer number or fixed element symbol Sp9, try again (Si, Sp1, Sp2)"},
        {FormField(&ElementPropertiesForm::Motor), "3", "Invalid spectrometer number or fixed element symbol 3, try again"},
        {FormField(&ElementPropertiesForm::Motor), " ",
         "No spectrometer is chosen for Fe ka: choose a spectrometer number or fixed element symbol (Si, Sp1, Sp2)"},
        {FormField(&ElementPropertiesForm::Crystal), "TAP",
         "Crystal name TAP is not valid for spectrometer Sp1 (PET, LIF), try a different spectrometer number or "
         "crystal name"},
        {FormField(&ElementPropertiesForm::OnPeak), "95000",
         "On peak spectrometer position 95000 is out of range for LIF crystal (must be between  20000 and  90000)"},
        {FormField(&ElementPropertiesForm::OnPeak), "5e4x", "On peak spectrometer position 5e4x is not a number"},
        {FormField(&ElementPropertiesForm::LoPeak), "10000", "Low off peak spectrometer position 10000 is out of range for LIF"},
        {FormField(&ElementPropertiesForm::HiPeak), "1 2", "Hi off peak spectrometer position 1 2 is not a number"},
        {FormField(&ElementPropertiesForm::BaseLine), baselineText, baseline},
        {FormField(&ElementPropertiesForm::BaseLine), "", "PHA baseline is blank"},
        {FormField(&ElementPropertiesForm::Window), "inf", "PHA window inf is not a number"},
        {FormField(&ElementPropertiesForm::Gain), gainText, gain},
        {FormField(&ElementPropertiesForm::Bias), biasText, bias},
        {FormField(&ElementPropertiesForm::DeadTime), deadTimeText, deadTime},
        {FormField(&ElementPropertiesForm::DeadTime), "abc", "Deadtime micro-seconds abc is not a number"},
        {FormField(&ElementPropertiesForm::DeadTime), "20", ""},
        {FormField(&ElementPropertiesForm::InitialStep), "12abc", "Integrated intensity initial step size 12abc is not a number"},
        {FormField(&ElementPropertiesForm::MinimumStep), "334", ""},  // no integrated scan steps with it
    };
    for (const Case& c : cases) {
        // Reloading undoes the previous row's typing and any value it stored, so a row fails or
        // passes on its own box alone.
        Load();
        // A copy and not a reference: the save writes to this same global, and a reference would
        // compare the record with itself.
        const SampleRecord before = ElementEditor.ElementWorkSample;
        const auto cations = Tables.ElementCations;
        c.field(c.value);
        // Cleared after the typing, so any box found later was raised by the save.
        op().boxes.clear();
        if (!c.message.empty()) {
            EXPECT_THROW(GetElmSetElmSave(), Abort) << c.value;
            ASSERT_FALSE(op().boxes.empty()) << c.value;
            EXPECT_EQ(op().boxes.back().title, "GetElmSetElmSave");
            // Searching backwards from position 0 can match at the start alone, which makes this a
            // starts-with test. Several rows give just the beginning of a longer message.
            EXPECT_EQ(op().boxes.back().text.rfind(c.message, 0), 0u) << op().boxes.back().text;
            const SampleRecord& after = ElementEditor.ElementWorkSample;
            EXPECT_EQ(after.OnPeak[1], before.OnPeak[1]) << c.value;
            EXPECT_EQ(after.Symbol[1], before.Symbol[1]) << c.value;
            EXPECT_EQ(after.AtomicCharge[1], before.AtomicCharge[1]) << c.value;
            EXPECT_EQ(after.DeadTime[1], before.DeadTime[1]) << c.value;
            // A successful save also writes the element's cations into the shared tables, so a
            // refused one has to stop before that step as well.
            EXPECT_EQ(Tables.ElementCations, cations) << c.value;
        } else {
            EXPECT_NO_THROW(GetElmSetElmSave()) << c.value;
            EXPECT_TRUE(op().boxes.empty()) << c.value;
        }
    }
    Load();
    ElementForm.DeadTime = "20";
    GetElmSetElmSave();
    // 20 microseconds are stored as 2e-5 seconds, in the channel and also as the dead time of its
    // scaler. That is scaler 2: one fixed spectrometer plus motor 1. The comparison allows a few
    // units in the last place because the unit conversion may round.
    EXPECT_FLOAT_EQ(ElementEditor.ElementWorkSample.DeadTime[1], 2e-5f);
    EXPECT_FLOAT_EQ(Tables.ScalerDeadTimes[2], 2e-5f);
}

// A travel that is not symmetric and ends on a fraction: each position box
// takes both ends, refuses just past either and states the motor's travel
// with its ends joined as numbers are into a message.
TEST_F(ElementPropertiesTest, SpectrometerPositionsAreHeldToTheMotorsTravel) {
    // Both ends can be held exactly in a float, so typing an end compares equal to it. The refused
    // texts stay outside after rounding too: at this size floats are 1/512 apart near 20000 and
    // 1/128 apart near 80000, finer than the 0.01 and 0.02 by which they miss.
    Tables.MotLoLimit[1] = 20000.5f;
    Tables.MotHiLimit[1] = 79999.75f;
    const std::string range = " is out of range for LIF crystal (must be between  20000.5 and  79999.75)";
    const struct Box {
        ShownNumber ElementPropertiesForm::*field;
        const char* caption;
    } boxes[] = {{&ElementPropertiesForm::OnPeak, "On peak spectrometer position"},
                 {&ElementPropertiesForm::HiPeak, "Hi off peak spectrometer position"},
                 {&ElementPropertiesForm::LoPeak, "Low off peak spectrometer position"}};
    // Some accepted rows put both off-peaks on one side of the on-peak, for example a high
    // off-peak of 20000.5 with the low one at 49500. They are taken because the channel is not
    // integrated; the rule against same-side off-peaks belongs to integrated scans.
    const struct Case {
        const char* typed;
        bool taken;
    } cases[] = {{"20000.5", true}, {"79999.75", true}, {"20000.49", false}, {"79999.77", false}};
    for (const Box& b : boxes)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(b.caption) + " " + c.typed);
            Load();
            // The dot binds tighter than the pointer-to-member operator, so this reads b.field
            // first and then applies it to the form.
            ElementForm.*b.field = c.typed;
            op().boxes.clear();
            if (c.taken) {
                EXPECT_NO_THROW(GetElmSetElmSave());
                EXPECT_TRUE(op().boxes.empty());
                continue;
            }
            EXPECT_THROW(GetElmSetElmSave(), Abort);
            ASSERT_FALSE(op().boxes.empty());
            // The whole message is compared here, which pins the typed text as it was entered and
            // the extra blank before each end of the travel.
            EXPECT_EQ(op().boxes.back().text, std::string(b.caption) + " " + c.typed + range);
        }
}

// Cations and oxygens are whole numbers: the typed number is rounded, halves
// away from zero, and the rounded number is what the range must hold.
TEST_F(ElementPropertiesTest, AWholeNumberIsCheckedAsItIsRounded) {
    // The rows sit on both sides of each rounding step. -0.5 becomes -1 and is refused, -0.49
    // becomes 0 and is taken; 9.49 becomes 9, while 9.5 becomes 10 and is refused. 2.5 giving 3
    // rules out rounding halves to the even number, which would give 2. A refusal quotes what was
    // typed, not the rounded number.
    const struct Case {
        std::string ElementPropertiesForm::*field;
        const char* typed;
        int stored;            // what the channel keeps when taken
        const char* refusal;   // empty when taken
    } cases[] = {
        {&ElementPropertiesForm::Oxygens, "-0.5", 0, "Oxygens -0.5 is out of range (must be between 0 and 9)"},
        {&ElementPropertiesForm::Oxygens, "-0.49", 0, ""},
        {&ElementPropertiesForm::Oxygens, "-0", 0, ""},
        {&ElementPropertiesForm::Oxygens, "0.4", 0, ""},
        {&ElementPropertiesForm::Oxygens, "0.5", 1, ""},
        {&ElementPropertiesForm::Oxygens, "9.49", 9, ""},
        {&ElementPropertiesForm::Oxygens, "9.5", 0, "Oxygens 9.5 is out of range (must be between 0 and 9)"},
        {&ElementPropertiesForm::Oxygens, "1e39", 0, "Oxygens 1e39 is out of range (must be between 0 and 9)"},
        {&ElementPropertiesForm::Cations, "0.49", 0, "Cations 0.49 is out of range (must be between 1 and 9)"},
        {&ElementPropertiesForm::Cations, "0.5", 1, ""},
        {&ElementPropertiesForm::Cations, "2.5", 3, ""},
        {&ElementPropertiesForm::Cations, "9.5", 0, "Cations 9.5 is out of range (must be between 1 and 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Load();
        const auto oxygens = Tables.ElementOxygens, cations = Tables.ElementCations;
        ElementForm.*c.field = c.typed;
        op().boxes.clear();
        // A reference to the live work sample, bound before the save, so the checks below see what
        // the save left there.
        const SampleRecord& after = ElementEditor.ElementWorkSample;
        // The two boxes share one type, so comparing the member pointers tells which of the stored
        // numbers and tables the row is about.
        const bool isOxygens = c.field == &ElementPropertiesForm::Oxygens;
        // An empty refusal has the terminating zero as its first character, which reads as false
        // and selects the branch for accepted values.
        if (*c.refusal) {
            EXPECT_THROW(GetElmSetElmSave(), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes.back().text, c.refusal);
            // 3 oxygens and 2 cations are what SetUp gave the channel, so a refusal has left both
            // numbers alone.
            EXPECT_EQ(after.NumOxd[1], 3);
            EXPECT_EQ(after.NumCat[1], 2);
            EXPECT_EQ(Tables.ElementOxygens, oxygens);
            EXPECT_EQ(Tables.ElementCations, cations);
        } else {
            ASSERT_NO_THROW(GetElmSetElmSave()) << (op().boxes.empty() ? "" : op().boxes.back().text);
            EXPECT_EQ(isOxygens ? after.NumOxd[1] : after.NumCat[1], c.stored);
            // 26 is the atomic number of Fe, the channel's element. An accepted number becomes the
            // table's value for the element as well as the channel's. Later rows are not affected,
            // because Load takes the channel's numbers from the fixture's sample.
            EXPECT_EQ(isOxygens ? Tables.ElementOxygens[26] : Tables.ElementCations[26], c.stored);
        }
    }
}

// A box shows a text its own save reads back: a bias of 0, which the
// dialog's pattern writes as its point alone, shows as 0; left alone, the
// box keeps the bias the channel holds.
TEST_F(ElementPropertiesTest, ABiasOfZeroShowsATextTheSaveTakes) {
    // 0.4 is the harder of the two: it rounds to the same shown text as a true zero, so the text
    // alone cannot tell which value the channel holds.
    for (const float bias : {0.0f, 0.4f}) {
        SCOPED_TRACE(bias);
        sample.Bias[1] = bias;
        Load();
        EXPECT_EQ(ElementForm.Bias, "0");
        op().boxes.clear();
        ASSERT_NO_THROW(GetElmSetElmSave()) << (op().boxes.empty() ? "" : op().boxes.back().text);
        // For 0.4 this shows that the save went by the box being unchanged; reading the shown 0
        // would have stored zero.
        EXPECT_EQ(ElementEditor.ElementWorkSample.Bias[1], bias);
        Load();
        // Typing exactly the text that was shown counts as leaving the box alone, so a bias of 0.4
        // survives it. What decides is whether the text differs from the one shown, not whether a
        // key was pressed.
        ElementForm.Bias = "0";
        ASSERT_NO_THROW(GetElmSetElmSave());
        EXPECT_EQ(ElementEditor.ElementWorkSample.Bias[1], bias) << "typed back as shown";
        // The same number written otherwise does differ from the shown text, so it is read as
        // typed and replaces 0.4 by zero.
        ElementForm.Bias = " 0.0";
        ASSERT_NO_THROW(GetElmSetElmSave());
        EXPECT_EQ(ElementEditor.ElementWorkSample.Bias[1], 0.0f) << "typed";
    }
    sample.Bias[1] = 1699.6f;
    // Away from zero the usual pattern applies: 1699.6 rounds to 1700 and keeps its point.
    Load();
    EXPECT_EQ(ElementForm.Bias, "1700.");
}

// Two rules tied to integrated scans. With the on-peak at 50000, the first row has both off-peaks
// above it and the second both below; the third has them on opposite sides, so MAN is the sole
// reason for its refusal.
TEST_F(ElementPropertiesTest, IntegratedIntensitiesRefuseSameSideOffPeaksAndMAN) {
    const struct Case {
        const char* hi;
        const char* lo;
        bool man;
        const char* message;
    } cases[] = {
        {"50500", "50300", false, "Same side off peaks are not valid for integrated intensity scans"},
        {"49500", "49700", false, "Same side off peaks are not valid for integrated intensity scans"},
        {"50500", "49500", true, "MAN backgrounds are not valid for integrated intensity scans"},
    };
    for (const Case& c : cases) {
        Load();
        ElementForm.HiPeak = c.hi;
        ElementForm.LoPeak = c.lo;
        ElementForm.MAN = c.man;
        ElementForm.Integrated = true;
        EXPECT_THROW(GetElmSetElmSave(), Abort);
        EXPECT_EQ(op().boxes.back().text, c.message);
    }
}

// The steps' range follows the off-peak span and holds for an integrated
// scan only: a channel counted on and off peak keeps a step left from a wider
// span, and a save of its narrowed off-peaks goes through.
TEST_F(ElementPropertiesTest, TheStepRangeHoldsForAnIntegratedScanOnly) {
    // For off-peaks 100 apart the limits are 100/600 to 100/3 for the initial step. The span comes
    // from the off-peaks being typed, not from those stored: a step of 40 would fit the stored
    // span of 1000, whose limit is 333.3, but is refused for the typed span of 100.
    const struct Case {
        bool integrated;
        const char* hi;
        const char* lo;
        const char* initial;
        const char* minimum;
        const char* message;  // empty when stored
    } cases[] = {
        // Off-peaks 1000 apart: initial in [1000/600, 1000/3], minimum in [1000/6000, 1000/3].
        {true, "50500", "49500", "1", "5",
         "Integrated intensity initial step size 1 is out of range (must be between 1.666667 and 333.3333)"},
        {true, "50500", "49500", "100", "334",
         "Integrated intensity minimum step size 334 is out of range (must be between 0.1666667 and 333.3333)"},
        {true, "50500", "49500", "1.7", "0.17", ""},
        // Off-peaks 100 apart.
        {true, "50050", "49950", "40", "5",
         "Integrated intensity initial step size 40 is out of range (must be between 0.1666667 and 33.33333)"},
        {false, "50050", "49950", "100", "5", ""},
        {false, "50050", "49950", "abc", "5",
         "Integrated intensity initial step size abc is not a number (must be between 0 and 3.4E+38)"},
        // A step is never negative, integrated intensities on or off.
        {false, "50050", "49950", "-5", "5",
         "Integrated intensity initial step size -5 is out of range (must be between 0 and 3.4E+38)"},
        {false, "50050", "49950", "5", "-0.5",
         "Integrated intensity minimum step size -0.5 is out of range (must be between 0 and 3.4E+38)"},
        {false, "50050", "49950", "0", "0", ""},
        {true, "50050", "49950", "-5", "1",
         "Integrated intensity initial step size -5 is out of range (must be between 0.1666667 and 33.33333)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " " + c.minimum + (c.integrated ? " integrated" : ""));
        Load();
        ElementForm.Integrated = c.integrated;
        // The off-peaks and the steps are typed together and saved at once, as the range of the
        // steps depends on the off-peaks of the same save.
        ElementForm.HiPeak = c.hi;
        ElementForm.LoPeak = c.lo;
        ElementForm.InitialStep = c.initial;
        ElementForm.MinimumStep = c.minimum;
        op().boxes.clear();
        if (*c.message) {
            EXPECT_THROW(GetElmSetElmSave(), Abort);
            ASSERT_FALSE(op().boxes.empty());
            EXPECT_EQ(op().boxes.back().text, c.message);
            // This tells most in the rows that type 50050: that position is valid in itself, yet
            // it must not be stored when a step in the same save is refused.
            EXPECT_EQ(ElementEditor.ElementWorkSample.HiPeak[1], 50500.0f) << "a refusal stores nothing";
        } else {
            EXPECT_NO_THROW(GetElmSetElmSave());
            EXPECT_TRUE(op().boxes.empty());
            const SampleRecord& stored = ElementEditor.ElementWorkSample;
            EXPECT_EQ(stored.HiPeak[1], std::stof(c.hi));
            // The record keeps a number as its flag, so it is compared with zero before it is held
            // against the row's bool.
            EXPECT_EQ(stored.IntegratedIntensitiesUseIntegratedFlag[1] != 0, c.integrated);
            EXPECT_FLOAT_EQ(stored.IntegratedIntensitiesInitialStepSize[1], std::stof(c.initial));
            EXPECT_FLOAT_EQ(stored.IntegratedIntensitiesMinimumStepSize[1], std::stof(c.minimum));
        }
    }
}

// Two separate rules. Offsets typed with relative entry are added to the on-peak before storing,
// and a channel that already has data keeps its spectrometer, position and detector settings
// whatever the boxes say, while its charge can still be changed.
TEST_F(ElementPropertiesTest, RelativeEntryIsStoredAbsoluteAndDataKeepTheSpectrometer) {
    Settings.EnterPositionsRelative = true;
    Load();
    EXPECT_EQ(std::stof(ElementForm.HiPeak), 500.0f);
    EXPECT_EQ(std::stof(ElementForm.LoPeak), -500.0f);
    ElementForm.HiPeak = "600";
    GetElmSetElmSave();
    // 50000 plus the typed 600. The low off-peak was not typed into and stays at its position,
    // although its box showed -500.
    EXPECT_EQ(ElementEditor.ElementWorkSample.HiPeak[1], 50600.0f);
    EXPECT_EQ(ElementEditor.ElementWorkSample.LoPeak[1], 49500.0f);

    Settings.EnterPositionsRelative = false;
    // One row of data is enough to close the acquisition boxes. The flag is set on the fixture's
    // sample, so Load has to follow before the form reflects it.
    sample.DataRows = 1;
    Load();
    EXPECT_FALSE(ElementForm.IsEnabled("ComboMotor"));
    EXPECT_FALSE(ElementForm.IsEnabled("CommandDelete"));
    EXPECT_TRUE(ElementForm.IsEnabled("TextCharge"));
    // The test writes into the boxes directly, past their disabled state, to show that the save
    // itself ignores them and does not rely on the form being locked. The gain of 5000 would
    // otherwise replace 32.
    ElementForm.Motor = "Sp2";
    ElementForm.OnPeak = "60000";
    ElementForm.Gain = "5000";  // not checked: not stored
    ElementForm.Charge = "2";
    GetElmSetElmSave();
    const SampleRecord& s = ElementEditor.ElementWorkSample;
    EXPECT_EQ(s.Motor[1], 1);
    EXPECT_EQ(s.OnPeak[1], 50000.0f);
    EXPECT_EQ(s.Gain[1], 32.0f);
    EXPECT_EQ(s.AtomicCharge[1], 2.0f);
}

// With relative entry an offset that is no number stays as typed through
// the switch to positions, and the save refuses it by its box instead of
// storing the on-peak position for it.
TEST_F(ElementPropertiesTest, ARelativeOffsetThatIsNoNumberIsRefusedNotTakenAsZero) {
    Settings.EnterPositionsRelative = true;
    // Three ways of being no number: plain letters, a blank box, and digits followed by letters,
    // which a lenient conversion would read as 12.
    for (const char* typed : {"abc", "", "12abc"}) {
        SCOPED_TRACE(typed);
        Load();
        ElementForm.HiPeak = typed;
        op().boxes.clear();
        EXPECT_THROW(GetElmSetElmSave(), Abort);
        ASSERT_FALSE(op().boxes.empty());
        // The wording after the caption differs between a blank box and text that is no number, so
        // just the caption is compared.
        EXPECT_EQ(op().boxes.back().text.rfind("Hi off peak spectrometer position", 0), 0u) << op().boxes.back().text;
        // Had the text been taken as an offset of zero, the high off-peak would now equal the
        // on-peak, 50000.
        EXPECT_EQ(ElementEditor.ElementWorkSample.HiPeak[1], 50500.0f);
    }
    Settings.EnterPositionsRelative = false;
}

// Covers two saves with a wider effect than one field: a deleted element leaves the channel
// without a symbol, and analysing oxygen switches the sample's results to elemental, stored as 2.
TEST_F(ElementPropertiesTest, AnEmptyElementRemovesTheChannelAndOxygenMakesResultsElemental) {
    GetElmSetElmDelete();
    GetElmSetElmSave();
    EXPECT_EQ(ElementEditor.ElementWorkSample.Symbol[1], "");

    // Brings Fe back from the fixture's sample, as the save above emptied the channel in the work
    // sample alone.
    Load();
    // Changing the element proposes values of its own, so the line, crystal, positions and steps
    // are typed afterwards. In the other order the proposals could replace them.
    GetElmSetElmChangeElement("O");
    ElementForm.XRay = "ka";
    ElementForm.Crystal = "PET";
    ElementForm.OnPeak = "50000";
    ElementForm.HiPeak = "50500";
    ElementForm.LoPeak = "49500";
    ElementForm.InitialStep = "100";
    ElementForm.MinimumStep = "5";
    GetElmSetElmSave();
    EXPECT_EQ(ElementEditor.ElementWorkSample.OxideOrElementals, 2);
}

// In this mode the form may not turn an empty channel into an analysed one. The refusal also
// reloads the form, so the typed Mn is gone from the box and channel 2 stays without a symbol.
TEST_F(ElementPropertiesTest, TheAnalysisAddsNoAnalysedChannel) {
    ElementEditor.GetElmMode = 1;
    // The sample holds one channel, so channel 2 is an empty one. The fixture's Load is not used
    // because it opens channel 1.
    GetElmSetElmLoad(2, sample);
    GetElmSetElmLoadForm();
    EXPECT_FALSE(ElementForm.IsEnabled("CommandDelete"));
    ElementForm.Element = "Mn";
    ElementForm.XRay = "ka";
    EXPECT_THROW(GetElmSetElmSave(), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("You cannot add an analyzed elment to the sample from this window.", 0), 0u);
    EXPECT_EQ(ElementForm.Element, "");  // reloaded from the channel
    EXPECT_EQ(ElementEditor.ElementWorkSample.Symbol[2], "");
}

// Calls the handlers in turn and reads the boxes and their enabled state without saving. The steps
// share one form, so each starts from what the previous one left unless Load comes between them.
TEST_F(ElementPropertiesTest, ReactionsProposeAndEnable) {
    // Spectrometer 1 to 2, both with LIF: LIF and the offsets stay.
    GetElmSetElmChangeMotor("Sp2");
    EXPECT_EQ(ElementForm.Crystal, "LIF");
    EXPECT_EQ(std::stof(ElementForm.HiPeak), 50500.0f);
    EXPECT_EQ(std::stof(ElementForm.LoPeak), 49500.0f);

    // A fixed spectrometer: its element and line, MAN, no positions.
    GetElmSetElmChangeMotor("Si");
    // Choosing the fixed spectrometer replaces the channel's Fe by the element that spectrometer
    // measures, which is why the element, line and crystal boxes are closed afterwards.
    EXPECT_EQ(ElementForm.Element, "Si");
    EXPECT_EQ(ElementForm.XRay, "ka");
    EXPECT_TRUE(ElementForm.MAN);
    EXPECT_EQ(ElementForm.OnPeak, "");
    for (const char* c : {"ComboElement", "ComboXRay", "ComboCrystal", "TextOnPeak"})
        EXPECT_FALSE(ElementForm.IsEnabled(c)) << c;

    // MAN selects Linear and disables the model; Off Peak enables it again.
    Load();
    // A model other than Linear is set first; otherwise the check for 0 below could not tell a
    // reset from a value that was there all along.
    ElementForm.OffPeakType = 4;
    ElementForm.MAN = true;
    // Writing the MAN field does not by itself update the form. The model and the enabled state
    // follow when this handler runs, so it is called after each change of the field.
    GetElmSetElmBackgroundUpdate();
    EXPECT_EQ(ElementForm.OffPeakType, 0);
    EXPECT_FALSE(ElementForm.IsEnabled("TextHiPeak"));
    ElementForm.MAN = false;
    GetElmSetElmBackgroundUpdate();
    EXPECT_TRUE(ElementForm.IsEnabled("TextHiPeak"));

    // A typed element proposes its defaults; an unknown one changes nothing.
    GetElmSetElmChangeElement("Qq");
    EXPECT_EQ(ElementForm.XRay, "ka");
    GetElmSetElmChangeElement("mg");
    // 12 is the atomic number of Mg, found here from lower-case text. The expected values are read
    // from the tables rather than written out, since those tables are what the proposal draws on.
    EXPECT_EQ(ElementForm.Cations, std::to_string(Tables.ElementCations[12]));
    EXPECT_EQ(ElementForm.XRay, Tables.ElementDefaultXrays[12]);

    // An empty line disables the acquisition fields.
    GetElmSetElmChangeXRay("");
    EXPECT_FALSE(ElementForm.IsEnabled("ComboMotor"));
    EXPECT_FALSE(ElementForm.IsEnabled("TextDeadTime"));
}

// A spectrometer or crystal typed as one of its list's entries, in any case
// and with blanks around it, or a tunable spectrometer typed as its number,
// is that entry: the positions and lists come as for a choice from the list,
// and the save stores the entry as configured.
TEST_F(ElementPropertiesTest, AnEntryTypedIsTheEntryChosen) {
    // The positions of PET as chosen from the list, then those of LIF.
    GetElmSetElmChangeCrystal("PET");
    // Kept as a copy, because the next change of crystal overwrites the box.
    const std::string petOnPeak = ElementForm.OnPeak;
    ASSERT_GT(std::stof(petOnPeak), 0.0f);
    GetElmSetElmChangeCrystal("LIF");
    const std::string lifOnPeak = ElementForm.OnPeak;
    // If both crystals proposed the same position, the rows below could not show that a typed name
    // changed anything.
    ASSERT_NE(petOnPeak, lifOnPeak);
    const struct Case {
        bool crystal;              // typed into the crystal box, else the spectrometer box
        const char* typed;
        const std::string* onPeak;  // the on-peak proposed, for a crystal
        std::int16_t motor;         // stored
        const char* stored;         // the crystal stored
    } cases[] = {
        {true, "pet", &petOnPeak, 1, "PET"},
        {true, " Pet ", &petOnPeak, 1, "PET"},
        {true, "lif", &lifOnPeak, 1, "LIF"},
        {false, "2", nullptr, 2, "LIF"},
        {false, " sp2", nullptr, 2, "LIF"},
        {false, "1 ", nullptr, 1, "LIF"},
    };
    // Spectrometer 2's own detector defaults, which a change to it proposes.
    Tables.ScalerBiases[3] = 1700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row begins on Sp1 with LIF again; a spectrometer typed in one row would otherwise
        // still be chosen in the next.
        Load();
        if (c.crystal) {
            // The other crystal first, so that the typed one must change it.
            GetElmSetElmChangeCrystal(c.onPeak == &petOnPeak ? "LIF" : "PET");
            GetElmSetElmChangeCrystal(c.typed);
            EXPECT_EQ(ElementForm.OnPeak, *c.onPeak);
        } else {
            GetElmSetElmChangeMotor(c.typed);
            // For spectrometer 2 this is 1 + 2 = 3, the scaler whose bias was set above.
            const int scaler = Settings.NumberOfFixedSpecs + c.motor;
            EXPECT_EQ(ElementForm.Crystals.size(), static_cast<std::size_t>(Tables.NumberOfCrystals[scaler]));
            // The table counts its crystals from 1 and the form's list from 0, so the list's front
            // is the table's entry 1.
            EXPECT_EQ(ElementForm.Crystals.front(), Tables.CrystalNames[scaler][1]);
        }
        op().boxes.clear();
        EXPECT_NO_THROW(GetElmSetElmSave());
        // The streamed text is evaluated when the expectation fails, which means there is a box,
        // so front() has an element to return.
        EXPECT_TRUE(op().boxes.empty()) << op().boxes.front().text;
        EXPECT_EQ(ElementEditor.ElementWorkSample.Motor[1], c.motor);
        // The stored name is the configured spelling: typed as pet or with blanks around it, the
        // channel holds PET.
        EXPECT_EQ(ElementEditor.ElementWorkSample.Crystal[1], c.stored);
    }
    // Text that names no entry proposes nothing.
    Load();
    // LI is the beginning of LIF, so this also shows that an entry has to be typed in full. The
    // on-peak stays at the loaded 50000.
    GetElmSetElmChangeCrystal("LI");
    EXPECT_EQ(std::stof(ElementForm.OnPeak), 50000.0f);
}

// Every field of every channel holds its own value; each box changed alone
// on the first, a middle and the last channel stores into that field of
// that channel, and nothing else changes.
TEST_F(ElementPropertiesTest, EachBoxStoresIntoItsOwnFieldOfItsOwnChannel) {
    SampleRecord s;
    InitSample(s);
    s.Types = 2;
    constexpr int kChannels = 3;
    const char* symbols[kChannels] = {"Fe", "Ni", "Cu"};
    // Channels count from 1. The starting values are built from the channel number, so a value
    // read from or written to the wrong channel differs from the expected one.
    for (int i = 1; i <= kChannels; ++i) {
        const int c = AddChannel(s, symbols[i - 1], 1, static_cast<std::int16_t>(i), "LIF");
        const auto k = static_cast<float>(i);
        s.NumCat[c] = static_cast<std::int16_t>(i);
        s.NumOxd[c] = static_cast<std::int16_t>(4 + i);
        s.AtomicCharge[c] = 1.25f + k;
        s.BackgroundExponentialBase[c] = -4.5f + 0.25f * k;
        s.BackgroundSlopeCoefficients[1][c] = 0.5f + 0.125f * k;
        s.BackgroundSlopeCoefficients[2][c] = -2.5f + 0.125f * k;
        s.BackgroundPolynomialCoefficients[1][c] = 12.5f + k;
        s.BackgroundPolynomialCoefficients[2][c] = -30.75f - k;
        s.BackgroundPolynomialCoefficients[3][c] = 0.5f + 0.25f * k;
        // Channel 1 gets 51000 with off-peaks at 51601 and 50599. The distances, 601 above and 401
        // below, are unequal, so exchanging the two off-peaks or their offsets would show.
        s.OnPeak[c] = 50000 + 1000 * k;
        s.HiPeak[c] = s.OnPeak[c] + 600 + k;
        s.LoPeak[c] = s.OnPeak[c] - 400 - k;
        s.BaseLine[c] = 1.25f + 0.5f * k;
        s.Window[c] = 4.5f + 0.25f * k;
        s.Gain[c] = 32 + 8 * k;
        s.Bias[c] = 1600 + 10 * k;
        s.DeadTime[c] = (2.5f + k) / 1000000.0f;
        s.IntegratedIntensitiesInitialStepSize[c] = 100 + k;
        s.IntegratedIntensitiesMinimumStepSize[c] = 5 + k;
        s.SpecifiedAreaPeakFactor[c] = 1.05f + 0.01f * k;
    }
    // One entry describes a box from end to end: how text is typed into it, where the record keeps
    // the value, and which new value channel i receives. The stored value is given in the box's
    // unit, so dead time is multiplied by 1e6 before it is compared.
    struct Field {
        const char* name;
        std::function<void(ElementPropertiesForm&, const std::string&)> box;  // types into the box
        std::function<double(const SampleRecord&, int)> stored;
        std::function<double(int)> changed;  // the new value for channel i, typed
    };
    // New values differ from the starting ones and must stay valid. Cations become 7, 8 and 9, the
    // last being the upper limit, so a fourth channel would need another formula. The form counts
    // its polynomial boxes from 0 and the record its coefficients from 1, hence Polynomial[0]
    // beside coefficient 1.
    const Field fields[] = {
        {"cations", [](auto& f, const std::string& t) { f.Cations = t; }, [](const auto& r, int i) { return r.NumCat[i]; },
         [](int i) { return 6 + i; }},
        {"oxygens", [](auto& f, const std::string& t) { f.Oxygens = t; }, [](const auto& r, int i) { return r.NumOxd[i]; },
         [](int i) { return i - 1; }},
        {"charge", [](auto& f, const std::string& t) { f.Charge = t; },
         [](const auto& r, int i) { return r.AtomicCharge[i]; }, [](int i) { return -7.5 + i; }},
        {"exponent", [](auto& f, const std::string& t) { f.ExponentialBase = t; },
         [](const auto& r, int i) { return r.BackgroundExponentialBase[i]; }, [](int i) { return 5.5 - 0.25 * i; }},
        {"slope hi", [](auto& f, const std::string& t) { f.SlopeHigh = t; },
         [](const auto& r, int i) { return r.BackgroundSlopeCoefficients[1][i]; }, [](int i) { return 3.5 + 0.5 * i; }},
        {"slope lo", [](auto& f, const std::string& t) { f.SlopeLow = t; },
         [](const auto& r, int i) { return r.BackgroundSlopeCoefficients[2][i]; }, [](int i) { return -5 + 0.5 * i; }},
        {"polynomial 1", [](auto& f, const std::string& t) { f.Polynomial[0] = t; },
         [](const auto& r, int i) { return r.BackgroundPolynomialCoefficients[1][i]; }, [](int i) { return 250.5 + i; }},
        {"polynomial 2", [](auto& f, const std::string& t) { f.Polynomial[1] = t; },
         [](const auto& r, int i) { return r.BackgroundPolynomialCoefficients[2][i]; }, [](int i) { return -99.5 - i; }},
        {"polynomial 3", [](auto& f, const std::string& t) { f.Polynomial[2] = t; },
         [](const auto& r, int i) { return r.BackgroundPolynomialCoefficients[3][i]; }, [](int i) { return 7.25 + i; }},
        {"on-peak", [](auto& f, const std::string& t) { f.OnPeak = t; }, [](const auto& r, int i) { return r.OnPeak[i]; },
         [](int i) { return 50050 + 1000 * i; }},
        {"hi-peak", [](auto& f, const std::string& t) { f.HiPeak = t; }, [](const auto& r, int i) { return r.HiPeak[i]; },
         [](int i) { return 50800 + 1000 * i; }},
        {"lo-peak", [](auto& f, const std::string& t) { f.LoPeak = t; }, [](const auto& r, int i) { return r.LoPeak[i]; },
         [](int i) { return 49300 + 1000 * i; }},
        {"baseline", [](auto& f, const std::string& t) { f.BaseLine = t; },
         [](const auto& r, int i) { return r.BaseLine[i]; }, [](int i) { return 0.75 + 0.5 * i; }},
        {"window", [](auto& f, const std::string& t) { f.Window = t; }, [](const auto& r, int i) { return r.Window[i]; },
         [](int i) { return 8.5 + 0.25 * i; }},
        {"gain", [](auto& f, const std::string& t) { f.Gain = t; }, [](const auto& r, int i) { return r.Gain[i]; },
         [](int i) { return 96 + 8 * i; }},
        {"bias", [](auto& f, const std::string& t) { f.Bias = t; }, [](const auto& r, int i) { return r.Bias[i]; },
         [](int i) { return 1700 + 10 * i; }},
        {"dead time", [](auto& f, const std::string& t) { f.DeadTime = t; },
         [](const auto& r, int i) { return r.DeadTime[i] * 1e6; }, [](int i) { return 9.5 + i; }},
        {"initial step", [](auto& f, const std::string& t) { f.InitialStep = t; },
         [](const auto& r, int i) { return r.IntegratedIntensitiesInitialStepSize[i]; }, [](int i) { return 150 + i; }},
        {"minimum step", [](auto& f, const std::string& t) { f.MinimumStep = t; },
         [](const auto& r, int i) { return r.IntegratedIntensitiesMinimumStepSize[i]; }, [](int i) { return 12 + i; }},
        {"APF", [](auto& f, const std::string& t) { f.SpecifiedAPF = t; },
         [](const auto& r, int i) { return r.SpecifiedAreaPeakFactor[i]; }, [](int i) { return 0.75 + 0.01 * i; }},
    };
    // The result of each save is the starting point of the next, so a change made by an earlier
    // box has to survive all the later saves too.
    SampleRecord work = s;
    for (const int channel : {1, 2, kChannels}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(f.name) + " of channel " + std::to_string(channel));
            // Taken before the load and the save, this copy holds what the other fields and
            // channels must still contain afterwards.
            SampleRecord expected = work;
            GetElmSetElmLoad(channel, work);
            GetElmSetElmLoadForm();
            const double value = f.changed(channel);
            f.box(ElementForm, StrNoBlank(value));
            op().boxes.clear();
            ASSERT_NO_THROW(GetElmSetElmSave()) << (op().boxes.empty() ? "" : op().boxes.back().text);
            work = ElementEditor.ElementWorkSample;
            for (int i = 1; i <= kChannels; ++i)
                for (const Field& g : fields) {
                    // Entries are told apart by address: the typed value is expected for the one
                    // box on the one channel, and the earlier content everywhere else. With 20
                    // boxes and 3 channels, 60 values are compared after each of the 60 saves.
                    const double want = i == channel && &g == &f ? value : g.stored(expected, i);
                    // The relative part of the tolerance covers rounding to float, and the small
                    // fixed part keeps it above zero where the expected value is 0, as for the
                    // oxygens of channel 1.
                    EXPECT_NEAR(g.stored(work, i), want, std::fabs(want) * 1e-6 + 1e-9)
                        << g.name << " of channel " << i;
                }
        }
    }
}

// Feeds small files to the reader of empirical defaults and checks which of the four detector
// values change. Values without a matching record must come back as they were passed in, so the
// starting set 1, 4, 32 and 1700 doubles as the expected result.
TEST_F(ElementPropertiesTest, EmpiricalPHADefaults) {
    const auto run = [&](const std::string& file, int motor, const char* crystal, float keV) {
        WriteFile("EMPPHA.DAT", file);
        // In the order of the call: baseline, window, gain and bias. Index 2 is therefore the gain
        // and index 3 the bias in the checks below.
        float values[4] = {1, 4, 32, 1700};
        GetElmSetElmGetEmpPHA(motor, crystal, keV, values[0], values[1], values[2], values[3]);
        return std::vector<float>(values, values + 4);
    };
    // The fields are the spectrometer, the crystal, the energy where the first segment ends, the
    // quantity, and a slope and an intercept for each of two segments. The second pair is zero
    // here, meaning no second segment.
    const std::string gain = "1,LIF,6,Gain,100,50,0,0\n";
    // The value is slope times the natural logarithm of the energy plus the intercept: 100 * 1.775
    // + 50, about 227.5.
    EXPECT_NEAR(run(gain, 1, "LIF", 5.9f)[2], 100 * std::log(5.9f) + 50, 1e-3);
    // The same result written as a number, so the check does not depend on the formula above
    // alone. A decimal logarithm would give about 127.
    EXPECT_NEAR(run(gain, 1, "LIF", 5.9f)[2], 227.5f, 0.1);
    EXPECT_EQ(run(gain, 1, "LIF", 6.4f)[2], 32.0f);  // above the break, no second segment
    // With two records for the same quantity the later one counts. A slope of 0 leaves the
    // intercept as the value, here 1750.
    EXPECT_EQ(run("1,lif,0,Bias,0,1650,0,0\n1,LIF,0,Bias,0,1750,0,0\n", 1, "LIF", 3)[3], 1750.0f);
    // The quantity's name is matched in its exact case: gain in lower case sets nothing, and the
    // 32 passed in remains.
    EXPECT_EQ(run("1,LIF,0,gain,0,99,0,0\n", 1, "LIF", 3)[2], 32.0f);
    // A record for spectrometer 2 has no effect on spectrometer 1.
    EXPECT_EQ(run("2,LIF,0,Gain,0,99,0,0\n", 1, "LIF", 3)[2], 32.0f);
    // A bad field after a good record changes nothing.
    EXPECT_THROW(run("1,LIF,0,Bias,0,1650,0,0\n1,LIF,x,Gain,0,99,0,0\n", 1, "LIF", 3), Abort);
    EXPECT_EQ(op().boxes.back().title, "GetElmSetElmGetEmpPHA");
    float bias = 1700, other = 0;
    // With the file gone, an attempt to read it could not supply a value, so the unchanged bias
    // goes with motor 0 not using the file.
    std::filesystem::remove(Files.EmpPHAFile);
    // The three values not under test share one variable; the bias has its own, and that is the
    // one checked.
    GetElmSetElmGetEmpPHA(0, "LIF", 3, other, other, other, bias);  // a fixed spectrometer never reads
    EXPECT_EQ(bias, 1700.0f);
}

}  // namespace
}  // namespace tarvelin
