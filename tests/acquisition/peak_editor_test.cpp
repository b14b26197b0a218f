// The peak and scan editor: the properties dialog's twin boxes and their
// cascades, its all-or-nothing save with every boundary, the stage step of
// the list window's OK, the list window's save into the run, and the move on
// peak on the simulated instrument.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/peak_editor.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/number_format.h"
#include "base/text.h"
#include "base/log.h"
#include "database/current_parameters.h"
#include "database/sample_rows.h"
#include "setup/new_sample.h"
#include "setup/peak_save.h"
#include "editor_fixture.h"
#include "support/typed_inputs.h"

namespace tarvelin {
namespace {

// Each test starts with the dialog already open on channel 1, Fe ka, over limits chosen here.
// Values pass through three places: typing changes the texts in PeakEditor.Form,
// GetPeakSetPeakSave checks those texts and stores them in PeakEditor.Current, and GetPeakSaveAll
// takes PeakEditor.Current on into the run. A test that skips a stage sees the old values in the
// next one.
class PeakEditorTest : public test::EditorTest {
protected:
    // The order matters: GetPeakLoad comes before the limits below are written, and
    // GetPeakSetPeakLoadElement comes after them, because it fills the boxes from
    // PeakEditor.Current.
    void SetUp() override {
        EditorTest::SetUp();
        // PeakEditor is a global, so it is emptied here and again in TearDown to keep texts and
        // channels of one test out of the next.
        PeakEditor = {};
        GetPeakLoad();
        // Stored limits of Fe ka that no default gives.
        CurrentParameterArrays& c = PeakEditor.Current;
        // The limits lie at three different distances from the peak: 300 for hi and lo, 4000 for
        // the wavescan and 200 for the peak scan. A box that showed another box's limit would
        // therefore show a different number.
        c.CurOnPeak[1] = 48000;
        c.CurHiPeak[1] = 48300;
        c.CurLoPeak[1] = 47700;
        c.CurWaveScanHiPeak[1] = 52000;
        c.CurWaveScanLoPeak[1] = 44000;
        c.CurPeakScanHiPeak[1] = 48200;
        c.CurPeakScanLoPeak[1] = 47800;
        c.CurPeakingStartSize[1] = 40;
        c.CurPeakingStopSize[1] = 2;
        GetPeakLoadList(1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // empty dialog.
        ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
    }
    void TearDown() override {
        PeakEditor = {};
        EditorTest::TearDown();
    }

    // These helpers read what the boxes show, not what is stored; the stored values are read from
    // PeakEditor.Current. The index is one of the k... box constants, such as kHiPeak.
    static std::string Spec(int box) { return Trim(PeakEditor.Form.Spec[static_cast<std::size_t>(box)].Text()); }
    static float SpecValue(int box) { return static_cast<float>(Val(Spec(box))); }
    static std::string Ang(int box) { return Trim(PeakEditor.Form.Ang[static_cast<std::size_t>(box)]); }

    // Every value the dialog edits, for channel 1.
    static std::vector<float> Edited() {
        // Flattening the values into one vector lets a single comparison show whether a refused
        // save changed any of them. It reads PeakEditor.Current and not the boxes, so typing alone
        // leaves it unchanged.
        const CurrentParameterArrays& c = PeakEditor.Current;
        return {c.CurOnPeak[1],           c.CurHiPeak[1],
                c.CurLoPeak[1],           c.CurWaveScanHiPeak[1],
                c.CurWaveScanLoPeak[1],   static_cast<float>(c.CurWaveScanPoint[1]),
                c.CurPeakScanHiPeak[1],   c.CurPeakScanLoPeak[1],
                static_cast<float>(c.CurPeakScanPoint[1]), c.CurPeakingStartSize[1],
                c.CurPeakingStopSize[1],  c.CurMinimumPeakToBackground[1],
                c.CurMinimumPeakCount[1], static_cast<float>(c.CurMaximumPeakAttempt[1])};
    }

    // Tests below overwrite fields of the global RunOptions. As a member, this guard is built
    // before SetUp and destroyed after TearDown, so it spans everything a test writes.
    test::Restore<RunOptionSet> options_{RunOptions};
};

TEST_F(PeakEditorTest, TheDialogShowsTheChannelInBothUnits) {
    const SetPeakForm& f = PeakEditor.Form;
    EXPECT_EQ(f.FrameCaption, "Enter Peak and Scan Properties For: Fe ka  1 LIF ");
    EXPECT_FLOAT_EQ(SpecValue(kOnPeak), 48000);
    EXPECT_FLOAT_EQ(SpecValue(kWaveHiPeak), 52000);
    EXPECT_NEAR(Val(Ang(kOnPeak)), 1.936, 0.002) << "the line's own wavelength";
    EXPECT_GT(Val(Ang(kHiPeak)), Val(Ang(kLoPeak))) << "the twins follow their spectrometer boxes";
    // The dialog opens in spectrometer units: the hi-peak spectrometer box takes typing while its
    // angstrom twin just shows the conversion. SetPeakChooseAngstrom turns this round.
    EXPECT_FALSE(f.AngEnabled[kOnPeak]);
    EXPECT_TRUE(f.SpecEnabled[kHiPeak]);
    EXPECT_FALSE(f.AngEnabled[kHiPeak]);
}

TEST_F(PeakEditorTest, AnEditedOnPeakMovesTheLimitsWithinTheTravel) {
    struct Case {
        const char* onPeak;
        float hi, lo, waveHi, waveLo;
    };
    // The limits move by the shift from the stored peak and are then held between 20000 and 90000.
    // For 87000 the shift is 39000, so the wavescan high would be 91000 and becomes 90000, while
    // its low is 44000 + 39000 = 83000. For 20000 the shift is -28000, so the lo-peak would be
    // 19700 and becomes 20000.
    const Case cases[] = {
        {"50000", 50300, 49700, 54000, 46000},
        {"87000", 87300, 86700, 90000, 83000},  // the wavescan end past the travel takes the limit
        {"20000", 20300, 20000, 24000, 20000},
        {"48000", 48300, 47700, 52000, 44000},  // typed back: the stored limits again
    };
    // The dialog is not reloaded between rows. The last row gets 47700 and 44000 back after the
    // row before it had cut both to 20000, which holds just because the shift is taken from the
    // stored limits and not from the texts in the boxes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onPeak);
        SetPeakSpecText(kOnPeak, c.onPeak);
        EXPECT_FLOAT_EQ(Val(Spec(kHiPeak)), c.hi);
        EXPECT_FLOAT_EQ(Val(Spec(kLoPeak)), c.lo);
        EXPECT_FLOAT_EQ(Val(Spec(kWaveHiPeak)), c.waveHi);
        EXPECT_FLOAT_EQ(Val(Spec(kWaveLoPeak)), c.waveLo);
    }
    EXPECT_FLOAT_EQ(PeakEditor.Current.CurHiPeak[1], 48300) << "nothing stored before OK";
}

TEST_F(PeakEditorTest, RelativeOffsetsAndBackAndTheirTwins) {
    const std::string angHi = Ang(kHiPeak);
    SetPeakChooseRelative(true);
    // Offsets are limit minus on-peak: 48300 - 48000 = 300 and 47800 - 48000 = -200, so a low
    // limit shows as negative.
    EXPECT_FLOAT_EQ(SpecValue(kHiPeak), 300);
    EXPECT_FLOAT_EQ(SpecValue(kPeakLoPeak), -200);
    EXPECT_GT(Val(Ang(kHiPeak)), 0) << "an offset converts without the channel's offset";
    // Taking the scale as roughly 1.936 angstroms for 48000, an offset of 300 is about 0.012
    // angstroms. Converting it as if it were a position with the channel's own offset added could
    // push it past 0.05.
    EXPECT_LT(Val(Ang(kHiPeak)), 0.05);
    SetPeakChooseRelative(true);  // chosen already: nothing runs
    EXPECT_FLOAT_EQ(SpecValue(kHiPeak), 300);
    SetPeakChooseRelative(false);
    EXPECT_FLOAT_EQ(SpecValue(kHiPeak), 48300);
    // The texts are compared, not just the numbers, so switching to offsets and back must leave
    // the angstrom box exactly as it was.
    EXPECT_EQ(Ang(kHiPeak), angHi);
}

TEST_F(PeakEditorTest, AnEmptyOrZeroBoxLeavesItsTwin) {
    const std::string angHi = Ang(kHiPeak), specLo = Spec(kLoPeak);
    // No reload happens between these texts, so the angstrom box has to keep its first conversion
    // through all three of them.
    for (const char* text : {"", "0", "abc"}) {
        SCOPED_TRACE(text);
        SetPeakSpecText(kHiPeak, text);
        EXPECT_EQ(Ang(kHiPeak), angHi);
    }
    // The rest of the test uses the lo-peak pair, because the loop ends with "abc" typed into the
    // hi-peak box.
    SetPeakChooseAngstrom(true);
    EXPECT_FALSE(PeakEditor.Form.SpecEnabled[kLoPeak]);
    EXPECT_TRUE(PeakEditor.Form.AngEnabled[kLoPeak]);
    SetPeakAngText(kLoPeak, "");
    EXPECT_EQ(Spec(kLoPeak), specLo);
    // 1.95 is above the line's own 1.936, so the twin lands beyond the peak at 48000. Typing
    // converts without checking that a low limit lies below the peak.
    SetPeakAngText(kLoPeak, "1.95");
    EXPECT_GT(Val(Spec(kLoPeak)), 48000) << "a longer wavelength is further out";
}

TEST_F(PeakEditorTest, TheSaveChecksEveryBoxBeforeStoringAny) {
    // The least start size is 70000 / 6000, about 11.67, where 70000 is the width of the range
    // from 20000 to 90000. It is computed in float so that it can be matched exactly at the
    // boundary.
    const float least = 70000.0f / 6000.0f;
    // std::to_chars writes the shortest text that reads back as the same float, which the case
    // typing exactly the least size depends on; a rounded text could fall just below it. It does
    // not terminate the text, so one byte is held back for the zero.
    char leastText[32];
    *std::to_chars(leastText, leastText + sizeof leastText - 1, least).ptr = '\0';
    const std::string range =
        "Spectrometer on/hi/lo/wavescan/peakscan position is out of range for spectrometer 1 "
        "(must be between  20000 and  90000): Fe ka Hi Peak 90001";
    // Each refusal names the channel's element, the box and the text typed.
    const std::string order =
        "Spectrometer wavescan or peakscan high limit is equal to or lower than low limit: Fe ka ";
    // Three refusals share this wording: a start below the least, a stop equal to the start and a
    // stop of zero. The end of the text tells them apart by the boxes it names.
    const std::string steps = "Spectrometer peak start or stop size is out of range for spectrometer 1. Start size "
                              "must be greater than " +
                              MiscAutoFormat(least) +
                              " and stop size must be less than the start size and greater than zero: Fe ka ";
    ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
    // The refusal quotes the text in the box, so the start size is read as the dialog shows it
    // after loading instead of being written here as a plain 40.
    const std::string start = Trim(Spec(kStartSize));
    struct Case {
        const char* what;
        std::function<void(SetPeakForm&)> edit;
        std::string refusal;  // empty: accepted
    };
    // The box and the text are captured by value because the returned function is called later,
    // from the table. It ignores its form argument, since SetPeakSpecText works on PeakEditor.Form
    // itself.
    const auto box = [](int b, const char* text) { return [b, text](SetPeakForm&) { SetPeakSpecText(b, text); }; };
    // Each edit is made after 48100 was typed as on-peak, which shifts the limits by 100. That is
    // why the refusals quote 52100.0 for a stored wavescan high of 52000, and why a peak-scan low
    // of 48300 equals the high, 48200 + 100. Limits set by the shift are quoted with one decimal,
    // typed ones as they were typed.
    const Case cases[] = {
        {"as loaded", [](SetPeakForm&) {}, ""},
        {"hi-peak past the travel", box(kHiPeak, "90001"), range},
        {"wavescan low above high", box(kWaveLoPeak, "53000"), order + "Wavescan High 52100.0, Wavescan Low 53000"},
        {"peak-scan low equal to high", box(kPeakLoPeak, "48300"),
         order + "Peakscan High 48300.0, Peakscan Low 48300"},
        {"attempts 4", [](SetPeakForm& f) { f.MaxTry = "4"; },
         "Spectrometer maximum peak try is out of range for spectrometer 1 (must be between 5 and 50): Fe ka Maximum "
         "Peaking Attempts 4"},
        {"attempts 5", [](SetPeakForm& f) { f.MaxTry = "5"; }, ""},
        {"attempts 50", [](SetPeakForm& f) { f.MaxTry = "50"; }, ""},
        {"attempts 51", [](SetPeakForm& f) { f.MaxTry = "51"; },
         "Spectrometer maximum peak try is out of range for spectrometer 1 (must be between 5 and 50): Fe ka Maximum "
         "Peaking Attempts 51"},
        {"start exactly the least", [&](SetPeakForm&) { SetPeakSpecText(kStartSize, leastText); }, ""},
        {"start below the least", box(kStartSize, "11"), steps + "Peak Start Size 11"},
        // The pair out of order names both texts typed.
        {"stop equal to start", box(kStopSize, "40"), steps + "Peak Start Size " + start + ", Peak Stop Size 40"},
        {"stop 0", box(kStopSize, "0"), steps + "Peak Stop Size 0"},
        {"P/B 1.5", [](SetPeakForm& f) { f.MinPB = "1.5"; }, ""},
        {"P/B 200", [](SetPeakForm& f) { f.MinPB = "200"; }, ""},
        {"P/B 1.4", [](SetPeakForm& f) { f.MinPB = "1.4"; },
         "Spectrometer minimum P/B is out of range for spectrometer 1 (must be between 1.5 and 200): Fe ka Minimum P/B "
         "1.4"},
        {"P/B 201", [](SetPeakForm& f) { f.MinPB = "201"; },
         "Spectrometer minimum P/B is out of range for spectrometer 1 (must be between 1.5 and 200): Fe ka Minimum P/B "
         "201"},
        {"counts 10", [](SetPeakForm& f) { f.MinPeakCounts = "10"; }, ""},
        {"counts 9", [](SetPeakForm& f) { f.MinPeakCounts = "9"; },
         "Spectrometer minimum peak Counts is out of range for spectrometer 1 (must be between 10 and 3.4E+38): "
         "Fe ka Minimum Peak Counts (cps) 9"},
        {"wavescan 0 points", [](SetPeakForm& f) { f.WavePoints = "0"; },
         "Number of wavescan points must be between 2 and 32767: Fe ka Wavescan Points 0"},
        {"wavescan 1 point", [](SetPeakForm& f) { f.WavePoints = "1"; },
         "Number of wavescan points must be between 2 and 32767: Fe ka Wavescan Points 1"},
        {"peak scan 0 points", [](SetPeakForm& f) { f.PeakPoints = "0"; },
         "Number of peakscan points must be between 2 and 50: Fe ka Peakscan Points 0"},
        {"peak scan 1 point", [](SetPeakForm& f) { f.PeakPoints = "1"; },
         "Number of peakscan points must be between 2 and 50: Fe ka Peakscan Points 1"},
        {"2 points each", [](SetPeakForm& f) { f.WavePoints = f.PeakPoints = "2"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again fills the form from PeakEditor.Current, which throws away the text the
        // previous case left in it.
        ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
        // A change that passes its own test first: a refusal must not keep it.
        SetPeakSpecText(kOnPeak, "48100");
        c.edit(PeakEditor.Form);
        // Taken after the typing and directly before the save, so a difference afterwards can come
        // from the save alone.
        const std::vector<float> before = Edited();
        // Messages pile up over the cases, so the count is compared with its value just before the
        // save: the same after an accepted save, one more after a refusal.
        const std::size_t boxes = op().boxes.size();
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(GetPeakSetPeakSave());
            EXPECT_EQ(op().boxes.size(), boxes);
            EXPECT_FLOAT_EQ(PeakEditor.Current.CurOnPeak[1], 48100);
            // An accepted save leaves 48100 and the shifted limits stored. Without putting 48000
            // back, typing 48100 in the next refused case would change nothing, and a save that
            // stored the peak before refusing would go unnoticed. The start size matters too: the
            // case that makes stop equal to start needs 40 again. Attempts, P/B, counts and points
            // stay changed, but at accepted values that cannot cause a later refusal.
            PeakEditor.Current.CurOnPeak[1] = 48000;
            PeakEditor.Current.CurHiPeak[1] = 48300;
            PeakEditor.Current.CurLoPeak[1] = 47700;
            PeakEditor.Current.CurWaveScanHiPeak[1] = 52000;
            PeakEditor.Current.CurWaveScanLoPeak[1] = 44000;
            PeakEditor.Current.CurPeakScanHiPeak[1] = 48200;
            PeakEditor.Current.CurPeakScanLoPeak[1] = 47800;
            PeakEditor.Current.CurPeakingStartSize[1] = 40;
            PeakEditor.Current.CurPeakingStopSize[1] = 2;
        } else {
            EXPECT_THROW(GetPeakSetPeakSave(), Abort);
            ASSERT_EQ(op().boxes.size(), boxes + 1);
            EXPECT_EQ(LastBox().title, "GetPeakSetPeakSave");
            EXPECT_EQ(LastBox().text, c.refusal);
            EXPECT_EQ(Edited(), before) << "a refused save stores nothing";
        }
    }
}

// A travel that is not symmetric and ends on a fraction: the wavescan
// limits take both ends, refuse just past either and state the motor's
// travel in general format.
TEST_F(PeakEditorTest, ThePositionsAreHeldToTheMotorsTravel) {
    // A half is exact in a float, so the typed ends compare equal to the limits. Floats near 80000
    // are about 0.008 apart, which still leaves 79999.6 clearly above 79999.5, and 20000.4 is just
    // as clearly below 20000.5.
    Tables.MotLoLimit[1] = 20000.5f;
    Tables.MotHiLimit[1] = 79999.5f;
    const std::string range = "Spectrometer on/hi/lo/wavescan/peakscan position is out of range for spectrometer 1 "
                              "(must be between  20000.5 and  79999.5): Fe ka ";
    const struct Case {
        int box;
        const char* typed;
        std::string refusal;  // empty: taken
    } cases[] = {{kWaveHiPeak, "79999.5", ""},
                 {kWaveLoPeak, "20000.5", ""},
                 {kWaveHiPeak, "79999.6", range + "Wavescan High 79999.6"},
                 {kWaveLoPeak, "20000.4", range + "Wavescan Low 20000.4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The wavescan ends accepted in the first two rows stay stored for the later ones. They
        // lie at opposite ends of the range, so high stays above low and the range is what the
        // last two rows are refused for.
        ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
        SetPeakSpecText(c.box, c.typed);
        const std::size_t boxes = op().boxes.size();
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(GetPeakSetPeakSave());
            EXPECT_EQ(op().boxes.size(), boxes);
            EXPECT_FLOAT_EQ(c.box == kWaveHiPeak ? PeakEditor.Current.CurWaveScanHiPeak[1]
                                                 : PeakEditor.Current.CurWaveScanLoPeak[1],
                            std::stof(c.typed));
        } else {
            EXPECT_THROW(GetPeakSetPeakSave(), Abort);
            EXPECT_EQ(LastBox().text, c.refusal);
        }
    }
}

// Every box of the dialog and of the stage step reads the whole text: what
// it cannot take is refused naming the box and its range, and nothing of the
// channel or the run is stored.
TEST_F(PeakEditorTest, EveryBoxRefusesWhatItCannotTake) {
    const float least = 70000.0f / 6000.0f;
    // One text covers all the edited values of the channel and both stage step values, so the same
    // comparison serves the dialog's boxes and the list window's. The spaces keep neighbouring
    // numbers apart; without them 1 and 23 would look the same as 12 and 3.
    const auto stored = [] {
        std::string text;
        for (const float v : Edited()) text += StrPlain(v) + " ";
        return text + StrPlain(RunOptions.WavescanXIncrementSize) + " " +
               StrPlain(RunOptions.WavescanXIncrementInterval);
    };
    // Builds the typing step for one of the twin boxes. The dialog is loaded again before each
    // text, so a refused text cannot carry over into the next attempt.
    const auto spec = [](int b) {
        return [b](const std::string& text) {
            ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
            SetPeakSpecText(b, text);
        };
    };
    // The same step for the boxes that are plain members of the form. The type of the member is
    // left open, so one function serves whichever type a field has.
    const auto field = [](auto SetPeakForm::*member) {
        return [member](const std::string& text) {
            ASSERT_TRUE(GetPeakSetPeakLoadElement(1));
            PeakEditor.Form.*member = text;
        };
    };
    // A reference, not a copy: the value functions below read through it after each save and so
    // see what was just stored.
    const CurrentParameterArrays& c = PeakEditor.Current;
    const auto save = [] { GetPeakSetPeakSave(); };
    // Pairs what a box accepts with the way to work it: type a text, press OK, read everything
    // stored, and read the one value the box sets.
    struct Checked {
        test::TypedBoxRange box;
        test::TypedBoxDriver driver;
    };
    std::vector<Checked> boxes;
    // The names are those the refusal uses for each box, so a message that blames the wrong box
    // does not match.
    const struct {
        int box;
        const char* name;
        std::function<double()> value;
    } positions[] = {
        {kOnPeak, "On Peak", [&] { return c.CurOnPeak[1]; }},
        {kHiPeak, "Hi Peak", [&] { return c.CurHiPeak[1]; }},
        {kLoPeak, "Lo Peak", [&] { return c.CurLoPeak[1]; }},
        {kWaveHiPeak, "Wavescan High", [&] { return c.CurWaveScanHiPeak[1]; }},
        {kWaveLoPeak, "Wavescan Low", [&] { return c.CurWaveScanLoPeak[1]; }},
        {kPeakHiPeak, "Peakscan High", [&] { return c.CurPeakScanHiPeak[1]; }},
        {kPeakLoPeak, "Peakscan Low", [&] { return c.CurPeakScanLoPeak[1]; }},
    };
    for (const auto& p : positions)
        boxes.push_back({{.name = p.name, .range = "between  20000 and  90000", .low = 20000, .high = 90000},
                         {.type = spec(p.box), .ok = save, .stored = stored, .value = p.value}});
    // The wording gives a lower bound alone; 70000, the width of the travel, serves as the upper
    // end for the check. The lower bound is closed, as a start size of exactly the least is
    // accepted.
    boxes.push_back(
        {{.name = "start size", .range = "greater than " + MiscAutoFormat(least), .low = least, .high = 70000},
         {.type = spec(kStartSize), .ok = save, .stored = stored, .value = [&] { return c.CurPeakingStartSize[1]; }}});
    // Both ends are open: zero is refused, and so is 40, the start size stored in SetUp, which the
    // stop size has to stay below.
    boxes.push_back(
        {{.name = "stop size",
          .range = "less than the start size and greater than zero",
          .low = 0,
          .high = 40,
          .lowOpen = true,
          .highOpen = true},
         {.type = spec(kStopSize), .ok = save, .stored = stored, .value = [&] { return c.CurPeakingStopSize[1]; }}});
    // The bounds apply to the number as typed, before it becomes a whole one. 1.5 is taken since
    // it rounds to 2, while 32767.5 is already refused, as 32767 is the largest value a signed
    // 16-bit integer holds.
    boxes.push_back({{.name = "wavescan points",
                      .range = "between 2 and 32767",
                      .low = 1.5,
                      .high = 32767.5,
                      .highOpen = true,
                      .whole = true},
                     {.type = field(&SetPeakForm::WavePoints), .ok = save, .stored = stored, .value = [&] {
                          return c.CurWaveScanPoint[1];
                      }}});
    // The same rule with a lower ceiling: anything below 50.5 becomes at most 50, and 50.5 itself
    // is refused.
    boxes.push_back({{.name = "peakscan points",
                      .range = "between 2 and 50",
                      .low = 1.5,
                      .high = 50.5,
                      .highOpen = true,
                      .whole = true},
                     {.type = field(&SetPeakForm::PeakPoints), .ok = save, .stored = stored, .value = [&] {
                          return c.CurPeakScanPoint[1];
                      }}});
    boxes.push_back({{.name = "minimum P/B", .range = "between 1.5 and 200", .low = 1.5, .high = 200},
                     {.type = field(&SetPeakForm::MinPB), .ok = save, .stored = stored, .value = [&] {
                          return c.CurMinimumPeakToBackground[1];
                      }}});
    // 3.4E+38 lies just under the largest float, about 3.4028E+38, so a count at the upper end can
    // still be stored.
    boxes.push_back({{.name = "minimum peak counts",
                      .range = "between 10 and 3.4E+38",
                      .low = 10,
                      .high = 3.4e38},
                     {.type = field(&SetPeakForm::MinPeakCounts), .ok = save, .stored = stored, .value = [&] {
                          return c.CurMinimumPeakCount[1];
                      }}});
    // Unlike the point counts, the bounds here are the whole numbers themselves, so 4.5 and 50.5
    // both lie outside.
    boxes.push_back({{.name = "maximum peak", .range = "between 5 and 50", .low = 5, .high = 50, .whole = true},
                     {.type = field(&SetPeakForm::MaxTry), .ok = save, .stored = stored, .value = [&] {
                          return c.CurMaximumPeakAttempt[1];
                      }}});
    // Both stage texts are first set to acceptable ones, 5 and 10, and then the one under test is
    // replaced. A refusal can then come from that box alone and not from a text left by an earlier
    // attempt.
    const auto stage = [](ShownNumber PeakEditorState::*member) {
        return [member](const std::string& text) {
            PeakEditor.TextWavescanXIncrement = "5";
            PeakEditor.TextWavescanXIncrementInterval = "10";
            PeakEditor.*member = text;
        };
    };
    // The stage step belongs to the list window, so its OK is GetPeakSaveAll and not the dialog's
    // save.
    boxes.push_back({{.name = "increment", .range = "between -1000 and 1000", .low = -1000, .high = 1000},
                     {.type = stage(&PeakEditorState::TextWavescanXIncrement),
                      .ok = [] { GetPeakSaveAll(); },
                      .stored = stored,
                      .value = [] { return RunOptions.WavescanXIncrementSize; }}});
    boxes.push_back({{.name = "increment interval", .range = "between 0 and 60", .low = 0, .high = 60},
                     {.type = stage(&PeakEditorState::TextWavescanXIncrementInterval),
                      .ok = [] { GetPeakSaveAll(); },
                      .stored = stored,
                      .value = [] { return RunOptions.WavescanXIncrementInterval; }}});
    for (const Checked& check : boxes) test::ExpectTypedInputs(op(), check.box, check.driver);
}

// With angstroms chosen, an angstrom box that holds no number converts
// nothing into its twin; the save refuses it rather than keep the twin's
// old value.
TEST_F(PeakEditorTest, AnAngstromBoxThatIsNoNumberIsRefused) {
    SetPeakChooseAngstrom(true);
    // The text begins like a number but is not one as a whole. Reading just its start would give
    // 1.9 and hide the mistake.
    SetPeakAngText(kHiPeak, "1.9x");
    const std::vector<float> before = Edited();
    EXPECT_THROW(GetPeakSetPeakSave(), Abort);
    EXPECT_EQ(LastBox().text, "Fe ka Hi Peak (angstroms) 1.9x is not a number (must be a number of angstroms)");
    EXPECT_EQ(Edited(), before);
}

// A peak scan keeps at most 50 points: more are refused, never cut; a
// wavescan takes more.
TEST_F(PeakEditorTest, PeakScanPointsBeyondFiftyAreRefusedAndWavescanPointsAreNot) {
    // Both boxes get the same 80, so the refusal shows that the two limits differ: the message is
    // about the peak-scan points, and the wavescan's 80 is stored further down.
    PeakEditor.Form.WavePoints = "80";
    PeakEditor.Form.PeakPoints = "80";
    op().boxes.clear();
    EXPECT_THROW(GetPeakSetPeakSave(), Abort);
    ASSERT_FALSE(op().boxes.empty());
    // Searching with rfind from position 0 tests that the text starts this way; what follows, the
    // element and the typed value, is left to the boundary test above.
    EXPECT_EQ(op().boxes.back().text.rfind("Number of peakscan points must be between 2 and 50", 0), 0u)
        << op().boxes.back().text;
    // A refusal leaves the form as typed, so correcting this one box is enough and the 80 wavescan
    // points are saved with it.
    PeakEditor.Form.PeakPoints = "50";
    GetPeakSetPeakSave();
    GetPeakLoadList(3);
    EXPECT_EQ(PeakEditor.Current.CurWaveScanPoint[1], 80);
    EXPECT_EQ(PeakEditor.Current.CurPeakScanPoint[1], 50);
    // View 3 puts Peak-Hi, Peak-Lo and Peak-Pts in columns 4 to 6, so column 6 of row 1 holds the
    // peak-scan points of Fe.
    EXPECT_FLOAT_EQ(static_cast<float>(Val(PeakEditor.Grid[1][6])), 50) << "the grid is filled again";
}

TEST_F(PeakEditorTest, FixedChannelsAndOtherRowsOpenNoDialog) {
    // Row 0 is the grid's heading, row 3 the fixed channel Si, and row 4 lies past the last of the
    // three channels.
    for (int row : {0, 3, 4}) EXPECT_FALSE(GetPeakSetPeakLoadElement(row)) << row;
}

TEST_F(PeakEditorTest, TheStageStepIsCheckedBeforeTheRunIsWritten) {
    struct Case {
        const char* size;
        const char* interval;
        std::string refusal;
    };
    const Case cases[] = {
        {"-1000", "0", ""},
        {"1000", "60", ""},
        {"1000.5", "10", "Increment of 1000.5 microns is out of range! (must be between -1000 and 1000)"},
        {"-1001", "10", "Increment of -1001 microns is out of range! (must be between -1000 and 1000)"},
        {"5", "60.5", "Increment Interval of 60.5 seconds is out of range! (must be between 0 and 60)"},
        {"5", "-1", "Increment Interval of -1 seconds is out of range! (must be between 0 and 60)"},
    };
    ASSERT_TRUE(PeakEditor.StageEnabled);
    // The position the run's sample should hold. It goes up by 10 with each accepted row, to 48010
    // and 48020, and stays at 48020 through the refusals, although the editor then offers 48030.
    float onPeak = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.interval);
        // Starting values that no row types, so a refusal that had already stored the step or
        // switched it on would show.
        RunOptions.WavescanXIncrementSize = 7;
        RunOptions.WavescanXIncrementInterval = 3;
        RunOptions.UseWavescanXIncrement = false;
        PeakEditor.CheckWavescanXIncrement = true;
        PeakEditor.TextWavescanXIncrement = c.size;
        PeakEditor.TextWavescanXIncrementInterval = c.interval;
        PeakEditor.Current.CurOnPeak[1] = onPeak + 10;
        SampleRecord stored;
        if (c.refusal.empty()) {
            GetPeakSaveAll();
            onPeak += 10;
            EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementSize, static_cast<float>(Val(c.size)));
            EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementInterval, static_cast<float>(Val(c.interval)));
            EXPECT_TRUE(RunOptions.UseWavescanXIncrement);
        } else {
            EXPECT_THROW(GetPeakSaveAll(), Abort);
            EXPECT_EQ(LastBox().title, "GetPeakSave");
            EXPECT_EQ(LastBox().text, c.refusal);
            EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementSize, 7);
            EXPECT_FALSE(RunOptions.UseWavescanXIncrement);
        }
        // Read back from the database, since a refusal after the write would leave the sample
        // changed there even though GetPeakSaveAll had thrown.
        DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
        EXPECT_FLOAT_EQ(stored.OnPeak[1], onPeak) << "the sample is written only with an accepted stage step";
    }
}

TEST_F(PeakEditorTest, PeakCenteringSavesWithoutTouchingTheStageStep) {
    // The run option is on while the window's check box, set below, is off. If this save took the
    // step from the window's controls, the option would be switched off and the empty texts would
    // replace 25 and 4.
    RunOptions.UsePeakingXIncrement = true;
    RunOptions.WavescanXIncrementSize = 25;
    RunOptions.WavescanXIncrementInterval = 4;
    PeakEditor.TextWavescanXIncrement.clear();  // no window: empty controls
    PeakEditor.TextWavescanXIncrementInterval.clear();
    PeakEditor.CheckPeakingXIncrement = false;
    // GetPeakSave, called directly, takes its positions from the global CurrentParameters, where
    // peak centering leaves them, and not from PeakEditor.Current.
    CurrentParameters.CurOnPeak[1] = 48050;
    SampleRecord s = PeakEditor.Sample;
    GetPeakSave(s);
    EXPECT_TRUE(RunOptions.UsePeakingXIncrement);
    EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementSize, 25);
    EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementInterval, 4);
    SampleRecord stored;
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    EXPECT_FLOAT_EQ(stored.OnPeak[1], 48050);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(PeakEditorTest, PositionsPeakedOnAnotherChannelOrderGoToTheirOwnElements) {
    // The peaked sample holds Cr before Fe; the run's last sample holds Fe
    // (channel 1) before Cr (channel 2), so each element must be found by
    // its line, spectrometer and crystal and not by its channel number.
    SampleRecord peaked;
    peaked.Types = 2;
    AddChannel(peaked, "Cr", 2, 1, "PET");
    AddChannel(peaked, "Fe", 1, 1, "LIF");
    // Emptied first, so that the two channels filled below are the only ones with positions and
    // anything written to Si would have to come from a wrong match.
    CurrentParameters = {};
    CurrentParameterArrays& c = CurrentParameters;
    // The distances differ on each side and in each channel: 410 up and 480 down for Cr, 430 up
    // and 450 down for Fe. A swap of channels or of high and low therefore gives a wrong number.
    c.CurOnPeak[1] = 73110, c.CurHiPeak[1] = 73520, c.CurLoPeak[1] = 72630;  // Cr
    c.CurOnPeak[2] = 48040, c.CurHiPeak[2] = 48470, c.CurLoPeak[2] = 47590;  // Fe
    GetPeakSave(peaked);
    SampleRecord stored;
    DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
    // The test proves nothing unless the run's sample holds the two elements in the opposite order
    // to the peaked one, so that is settled before any position is compared.
    ASSERT_EQ(stored.Symbol[1], "Fe");
    ASSERT_EQ(stored.Symbol[2], "Cr");
    EXPECT_FLOAT_EQ(stored.OnPeak[1], 48040);
    EXPECT_FLOAT_EQ(stored.HiPeak[1], 48470);
    EXPECT_FLOAT_EQ(stored.LoPeak[1], 47590);
    EXPECT_FLOAT_EQ(stored.OnPeak[2], 73110);
    EXPECT_FLOAT_EQ(stored.HiPeak[2], 73520);
    EXPECT_FLOAT_EQ(stored.LoPeak[2], 72630);
    EXPECT_FLOAT_EQ(stored.OnPeak[3], 0) << "Si was not peaked and keeps its position";
}

TEST_F(PeakEditorTest, AMeasuredSampleKeepsItsPositionsAndSaysWhenTheyApply) {
    MeasureLastSample();
    for (bool automation : {false, true}) {
        SCOPED_TRACE(automation);
        Flags.AutomateInProgress = automation;
        // Cleared on each pass, so the second one cannot succeed on the flag set by the first.
        NewSample.CurrentParametersChangedFlag = false;
        const std::size_t boxes = op().boxes.size();
        PeakEditor.Current.CurOnPeak[1] = 48070;
        Log.LogBuffer.clear();
        // The kept-positions line is searched for below. Both log buffers are emptied so that a
        // line from the first pass is not found in the second, where none is expected.
        Log.WindowPending.clear();
        GetPeakSaveAll();
        EXPECT_TRUE(NewSample.CurrentParametersChangedFlag);
        const std::string kept =
            "GetPeakSave: " + SampleGetString(SampleIndex.NumberOfSamples) + " has data; its peak positions were kept";
        // The log line and the message box follow the same rule: both appear when a person is
        // working and neither during automation, where a box would wait for an answer.
        EXPECT_EQ(Log.LogBuffer.find(kept) != std::string::npos, !automation) << Log.LogBuffer;
        if (automation) {
            EXPECT_EQ(op().boxes.size(), boxes);
        } else {
            ASSERT_EQ(op().boxes.size(), boxes + 1);
            EXPECT_EQ(LastBox().title, "GetPeakSave");
            EXPECT_EQ(LastBox().text, "New parameters will take effect on the next new sample that is started");
        }
        SampleRecord stored;
        DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
        EXPECT_FLOAT_EQ(stored.OnPeak[1], 48000) << "a measured sample keeps its positions";
        // Emptied before reading the table, so 48070 can only come from what was saved there.
        // DataCurrent writes its result into this global.
        CurrentParameters = {};
        DataCurrent(1, stored);
        EXPECT_FLOAT_EQ(CurrentParameters.CurOnPeak[1], 48070) << "the Current table takes them";
        GetPeakLoad();
        PeakEditor.Current.CurHiPeak[1] = 48300;
    }
    // The loop ends with the flag set, and as a global it would otherwise outlast this test.
    Flags.AutomateInProgress = false;
}

TEST_F(PeakEditorTest, ARunWithoutAnalysedChannelsOpensNoWindow) {
    // With an empty index there is no sample to take channels from. GetPeakLoad then explains
    // itself in a box and aborts instead of leaving an empty grid to work on.
    SampleIndex = {};
    EXPECT_THROW(GetPeakLoad(), Abort);
    EXPECT_EQ(LastBox().title, "GetPeakLoad");
    EXPECT_EQ(LastBox().text, "No analyzed elements in current sample");
}

TEST_F(PeakEditorTest, TheGridShowsEachView) {
    struct Case {
        int view;
        std::vector<std::string> headers;
        std::string cell4;
    };
    // Columns 4 to 7 change with the view while the ones before them identify the channel. Views 2
    // and 3 have just three values, so their last heading has to be blank and not left over from
    // view 1.
    const Case cases[] = {
        {1, {"On-Peak", "Hi-Peak", "Lo-Peak", "Offset"}, "48000"},
        {2, {"Wave-Hi", "Wave-Lo", "Wave-Pts", ""}, "52000"},
        {3, {"Peak-Hi", "Peak-Lo", "Peak-Pts", ""}, "48200"},
        {4, {"Start", "Stop", "P/B Min", "Try Max"}, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        GetPeakLoadList(c.view);
        const auto& g = PeakEditor.Grid;
        // One heading row and the three channels. A shorter grid ends the test here, before the
        // cells are indexed.
        ASSERT_EQ(g.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(g[0].begin() + 4, g[0].end()), c.headers);
        EXPECT_EQ(g[1][1], "Fe ka");
        EXPECT_EQ(g[1][2], "1");
        // Compared as numbers, so the way a cell pads or rounds its text does not matter.
        EXPECT_FLOAT_EQ(static_cast<float>(Val(g[1][4])), static_cast<float>(Val(c.cell4)));
    }
}

// ------------------------------------------------------------ the instrument

TEST_F(PeakEditorTest, MoveToOnPeakReachesThePositionAndRecordsTheElement) {
    // The simulated motor advances by ticks given while the program pumps its messages; without
    // them the move would never arrive.
    TickOnPump();
    PeakEditor.Sample.OnPeak[1] = 48500;
    bool disabledDuringMove = false;
    // Refresh runs while the move is under way. The result is collected with |=, so it is enough
    // that the button was disabled at one refresh, and a later one cannot clear it.
    PeakEditor.Refresh = [&] { disabledDuringMove |= !PeakEditor.Form.UpdateOnPeakEnabled; };
    GetPeakMoveOnPeak();
    EXPECT_TRUE(disabledDuringMove);
    EXPECT_TRUE(PeakEditor.Form.UpdateOnPeakEnabled);
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_NEAR(Instrument.MotorPositions[1], 48500, 1);
    // The tuned element is written to this file in quotes, so searching for the quoted symbol
    // avoids matching the letters inside another word.
    const std::string elm = ReadFile("TARVELIN.ELM");
    EXPECT_NE(elm.find("\"Fe\""), std::string::npos) << elm;
}

TEST_F(PeakEditorTest, AStopDuringTheMoveRecordsNothing) {
    int passes = 0;
    // The motor still ticks, so the move is really running when the stop arrives on the third
    // pass. The target of 80000 is far enough away that it has not been reached by then.
    onPump = [&] {
        AcquirePositionCountTick();
        if (++passes == 3) Flags.AbortFlag = true;
    };
    PeakEditor.Sample.OnPeak[1] = 80000;
    EXPECT_THROW(GetPeakMoveOnPeak(), Abort);
    Flags.AbortFlag = false;
    EXPECT_FALSE(Flags.MoveInProgress);
    EXPECT_TRUE(PeakEditor.Form.UpdateOnPeakEnabled);
    // A stop may leave no file at all, which is just as good; if one exists it must not name Fe.
    if (std::filesystem::exists(folder() + "TARVELIN.ELM")) {
        EXPECT_EQ(ReadFile("TARVELIN.ELM").find("\"Fe\""), std::string::npos) << "no tuned element after a stop";
    }
}

TEST_F(PeakEditorTest, UpdateOnPeakTakesThePresentPositionOnlyOnYes) {
    // Answers wait in a queue and each question takes one. The refusal goes first, so the box can
    // be seen unchanged before the same question is answered with Yes.
    op().answers.push_back(MsgBoxAnswer::No);
    GetPeakUpdateOnPeak();
    EXPECT_EQ(LastBox().title, "GetPeakUpdateOnPeak");
    EXPECT_EQ(LastBox().text, "Are you sure that you want to update the Fe ka on spectrometer 1 LIF on peak position "
                              "at " + MiscAutoFormat(48000) + " with the current spectrometer position of " +
                                  MiscAutoFormat(Instrument.MotorPositions[1]) + "?");
    EXPECT_FLOAT_EQ(SpecValue(kOnPeak), 48000);
    op().answers.push_back(MsgBoxAnswer::Yes);
    // Offsets are chosen on purpose: a position read from the motor is absolute, so taking it over
    // has to switch the dialog back.
    SetPeakChooseRelative(true);
    GetPeakUpdateOnPeak();
    const float position = PeakEditor.Sample.OnPeak[1];
    EXPECT_NE(LastBox().text.find("with the current spectrometer position of " + MiscAutoFormat(position) + "?"),
              std::string::npos);
    EXPECT_FALSE(PeakEditor.Form.Relative);
    // The box shows one decimal, so its number can differ from the position by up to half of 0.1.
    EXPECT_NEAR(SpecValue(kOnPeak), position, 0.05f);
    EXPECT_NEAR(SpecValue(kHiPeak), 48300 + (position - 48000), 0.05f) << "the limits follow";
    EXPECT_FLOAT_EQ(PeakEditor.Current.CurOnPeak[1], 48000) << "stored only by OK";
}

// Every value of every channel holds its own number; each box changed alone
// on the first, a middle and the last tunable channel, then the list
// window's OK, changes that value of that channel in the run's current
// parameters (and the sample's own positions), and nothing else: neither
// another value, nor another channel, nor the fixed channel, nor the stage
// step. A new on-peak position carries its limits along by the same shift.
TEST_F(PeakEditorTest, EachBoxStoresIntoItsOwnFieldOfItsOwnChannel) {
    // The last sample: Fe (spectrometer 1), Cr (2), Si (fixed) and Mn (1).
    SampleRecord s = LastSample();
    // Mn shares spectrometer 1 with Fe, so a value stored by spectrometer instead of by channel
    // would land on the wrong one. The editor is loaded again after the sample is written, or it
    // would still hold three channels.
    s.Names = "four channels";
    AddChannel(s, "Mn", 1, 1, "LIF");
    s.OnPeak[4] = 52000;
    DataMakeNewSample(2, s);
    DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
    GetPeakLoad();
    constexpr int kChannels = 4;
    // The order carries meaning. The first nine match the indexes of the twin boxes, so a field
    // can be passed on as a box, and On to PeakLo are consecutive because the loops below run over
    // the positions as a range. The names follow the same order.
    enum Field {
        On, Hi, Lo, WaveHi, WaveLo, PeakHi, PeakLo, Start, Stop, WavePoints, PeakPoints, MinPB, MinCounts, MaxTry,
        kFields
    };
    const char* names[kFields] = {"on-peak",     "hi-peak",        "lo-peak",    "wavescan high", "wavescan low",
                                  "peak-scan high", "peak-scan low", "start size", "stop size",  "wavescan points",
                                  "peak-scan points", "minimum P/B", "minimum counts", "maximum attempts"};
    const auto value = [](const CurrentParameterArrays& c, int f, int i) -> double {
        switch (f) {
            case On: return c.CurOnPeak[i];
            case Hi: return c.CurHiPeak[i];
            case Lo: return c.CurLoPeak[i];
            case WaveHi: return c.CurWaveScanHiPeak[i];
            case WaveLo: return c.CurWaveScanLoPeak[i];
            case PeakHi: return c.CurPeakScanHiPeak[i];
            case PeakLo: return c.CurPeakScanLoPeak[i];
            case Start: return c.CurPeakingStartSize[i];
            case Stop: return c.CurPeakingStopSize[i];
            case WavePoints: return c.CurWaveScanPoint[i];
            case PeakPoints: return c.CurPeakScanPoint[i];
            case MinPB: return c.CurMinimumPeakToBackground[i];
            case MinCounts: return c.CurMinimumPeakCount[i];
            default: return c.CurMaximumPeakAttempt[i];
        }
    };
    // The reverse of value. Whole-numbered fields get the 16-bit form and the others the float
    // form.
    const auto put = [](CurrentParameterArrays& c, int f, int i, double v) {
        const auto x = static_cast<float>(v);
        const auto n = static_cast<std::int16_t>(v);
        switch (f) {
            case On: c.CurOnPeak[i] = x; break;
            case Hi: c.CurHiPeak[i] = x; break;
            case Lo: c.CurLoPeak[i] = x; break;
            case WaveHi: c.CurWaveScanHiPeak[i] = x; break;
            case WaveLo: c.CurWaveScanLoPeak[i] = x; break;
            case PeakHi: c.CurPeakScanHiPeak[i] = x; break;
            case PeakLo: c.CurPeakScanLoPeak[i] = x; break;
            case Start: c.CurPeakingStartSize[i] = x; break;
            case Stop: c.CurPeakingStopSize[i] = x; break;
            case WavePoints: c.CurWaveScanPoint[i] = n; break;
            case PeakPoints: c.CurPeakScanPoint[i] = n; break;
            case MinPB: c.CurMinimumPeakToBackground[i] = x; break;
            case MinCounts: c.CurMinimumPeakCount[i] = x; break;
            default: c.CurMaximumPeakAttempt[i] = n; break;
        }
    };
    // Each channel far from the others on its spectrometer; each value its
    // own offset, and the one it is changed to another again.
    const double onPeaks[kChannels + 1] = {0, 40000, 60000, 0, 70000};
    // Index 0 is unused, and the fixed channel 3 has 0. For channel 2 the peak is 60000, which
    // gives 60302 for the hi-peak, 59698 for the lo-peak and 3 for the stop size. Adding the
    // channel number makes equal fields of two channels differ.
    const auto start = [&](int f, int i) -> double {
        const double p = onPeaks[i];
        switch (f) {
            case On: return p;
            case Hi: return p + 300 + i;
            case Lo: return p - 300 - i;
            case WaveHi: return p + 4000 + i;
            case WaveLo: return p - 4000 - i;
            case PeakHi: return p + 150 + i;
            case PeakLo: return p - 150 - i;
            case Start: return 40 + i;
            case Stop: return 2 + 0.5 * i;
            case WavePoints: return 100 + i;
            case PeakPoints: return 21 + i;
            case MinPB: return 3 + 0.5 * i;
            case MinCounts: return 1000 + i;
            default: return 5 + i;
        }
    };
    // Each new value has to be accepted with its neighbours either old or new, since changes add
    // up. A stop size of 5.5 stays under a start size of 41 or 61, and the widest wavescan, 70050
    // + 6000 or so, stays inside the travel.
    const auto changed = [&](int f, int i) -> double {
        const double p = onPeaks[i];
        switch (f) {
            case On: return p + 50;
            case Hi: return p + 700 + i;
            case Lo: return p - 700 - i;
            case WaveHi: return p + 6000 + i;
            case WaveLo: return p - 6000 - i;
            case PeakHi: return p + 250 + i;
            case PeakLo: return p - 250 - i;
            case Start: return 60 + i;
            case Stop: return 5 + 0.5 * i;
            case WavePoints: return 300 + i;
            case PeakPoints: return 40 + i;
            case MinPB: return 10 + 0.5 * i;
            case MinCounts: return 5000 + i;
            default: return 30 + i;
        }
    };
    const auto type = [](int f, const std::string& text) {
        SetPeakForm& form = PeakEditor.Form;
        switch (f) {
            case WavePoints: form.WavePoints = text; break;
            case PeakPoints: form.PeakPoints = text; break;
            case MinPB: form.MinPB = text; break;
            case MinCounts: form.MinPeakCounts = text; break;
            case MaxTry: form.MaxTry = text; break;
            default: SetPeakSpecText(f, text); break;  // the twin boxes are the first nine fields
        }
    };
    // What the run should hold after each step, by channel and field. Changes are entered here and
    // never taken back, so each check also covers the boxes changed earlier.
    std::array<std::array<double, kFields>, kChannels + 1> expected{};
    for (int i = 1; i <= kChannels; ++i)
        for (int f = 0; f < kFields; ++f) {
            expected[static_cast<std::size_t>(i)][static_cast<std::size_t>(f)] = start(f, i);
            put(PeakEditor.Current, f, i, start(f, i));
        }
    // The fixed channel has no positions of its own; its other values do.
    for (int f = On; f <= PeakLo; ++f) {
        expected[3][static_cast<std::size_t>(f)] = 0;
        put(PeakEditor.Current, f, 3, 0);
    }
    // The stage step, each value its own.
    PeakEditor.CheckWavescanXIncrement = true;
    PeakEditor.CheckPeakingXIncrement = false;
    PeakEditor.TextWavescanXIncrement = "15";
    PeakEditor.TextWavescanXIncrementInterval = "25";
    // Saves the starting values first, so the first check tests the setup itself and a later
    // difference is due to the one box changed.
    GetPeakSaveAll();
    const auto check = [&] {
        SampleRecord stored;
        DataGetMDBSample(SampleIndex.NumberOfSamples, stored);
        // DataCurrent loads into the global CurrentParameters, so the live values are swapped out
        // of the way first and swapped back afterwards. That leaves the live ones in the global
        // and the ones read from the database in reloaded, and both are compared below.
        CurrentParameterArrays reloaded;
        std::swap(reloaded, CurrentParameters);
        DataCurrent(1, stored);
        std::swap(reloaded, CurrentParameters);
        for (int i = 1; i <= kChannels; ++i) {
            const auto& want = expected[static_cast<std::size_t>(i)];
            for (int f = 0; f < kFields; ++f) {
                const double w = want[static_cast<std::size_t>(f)];
                // The tolerance scales with the value and leaves room for float rounding. For an
                // expected 0, as in the fixed channel, it is 0, so the match has to be exact.
                EXPECT_NEAR(value(CurrentParameters, f, i), w, std::fabs(w) * 1e-6) << names[f] << " of channel " << i;
                EXPECT_NEAR(value(reloaded, f, i), w, std::fabs(w) * 1e-6) << names[f] << " of channel " << i
                                                                              << " (the run's current parameters)";
            }
            if (i == 3) continue;  // the fixed channel: the sample keeps its own
            EXPECT_FLOAT_EQ(stored.OnPeak[i], static_cast<float>(want[On])) << "the sample's on-peak of channel " << i;
            EXPECT_FLOAT_EQ(stored.HiPeak[i], static_cast<float>(want[Hi])) << "the sample's hi-peak of channel " << i;
            EXPECT_FLOAT_EQ(stored.LoPeak[i], static_cast<float>(want[Lo])) << "the sample's lo-peak of channel " << i;
        }
        EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementSize, 15);
        EXPECT_FLOAT_EQ(RunOptions.WavescanXIncrementInterval, 25);
        EXPECT_TRUE(RunOptions.UseWavescanXIncrement);
        EXPECT_FALSE(RunOptions.UsePeakingXIncrement);
    };
    check();
    // Channel 3 is left out as it is fixed and opens no dialog; the check still looks at it after
    // each save.
    for (const int channel : {1, 2, kChannels}) {
        for (int f = 0; f < kFields; ++f) {
            SCOPED_TRACE(std::string(names[f]) + " of channel " + std::to_string(channel));
            ASSERT_TRUE(GetPeakSetPeakLoadElement(channel));
            auto& want = expected[static_cast<std::size_t>(channel)];
            const double v = changed(f, channel);
            // The on-peak is changed first, so the 50 is added to the starting limits: channel 1's
            // hi-peak goes from 40301 to 40351. When its own turn comes, that box is set to 40701
            // outright. want[On] must still hold the old position here, which is why it is
            // replaced after the loop.
            if (f == On)  // the limits move along with the peak
                for (int b = Hi; b <= PeakLo; ++b) want[static_cast<std::size_t>(b)] += v - want[On];
            want[static_cast<std::size_t>(f)] = v;
            type(f, MiscAutoFormat(static_cast<float>(v)));
            // An unexpected refusal is reported with the text of its box, which says which value
            // was refused, and the remaining boxes are still tried.
            try {
                GetPeakSetPeakSave();
                GetPeakSaveAll();
            } catch (const Abort&) {
                ADD_FAILURE() << LastBox().title << ": " << LastBox().text;
            }
            // Everything is compared after each single change, so the trace names the box whose
            // save disturbed another value.
            check();
        }
    }
}

}  // namespace
}  // namespace tarvelin
