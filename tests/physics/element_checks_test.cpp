// The element and x-ray line checks of a sample and the element data they
// derive, on the shipped element table and small line and edge files.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "base/errors.h"
#include "base/repeated_work.h"
#include "base/sample_record.h"
#include "physics/element_checks.h"
#include "physics/physics_fixture.h"

namespace tarvelin {
namespace {

// Runs the element checks on a small sample and compares the derived arrays, boxes, log text and
// exceptions with known values. Set-up writes line and edge files for H, Si and Fe only and gives
// the sample the name that the messages quote. Tests then fill channels one at a time, but must
// set the channel counts themselves, with analysed channels before specified ones. The checks
// write their results back into the sample, so a test that calls one again must restore whatever
// the call changed.
class ElementTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Energies are in eV, in line order from ka. The zeros stand for lines that do not exist:
        // hydrogen has none here, and iron's fifth entry, ma, is 0.
        WriteFile("XLINE.DAT", test::ElementRecords({{1, {0}}, {14, {1740}}, {26, {6400, 7058, 705, 718, 0, 0}}}));
        WriteFile("XEDGE.DAT", test::ElementRecords({{1, {13.6f}}, {14, {1839}}, {26, {7112, 846, 721, 708}}}));
        sample.Numbers = 3;
        sample.Types = 2;
        sample.Sets = 1;
        sample.Names = "basalt";
        sample.KiloVolts = 15;
    }
    void Channel(int chan, const char* symbol, const char* xray, float kiloVolts = 0) {
        sample.Symbol[chan] = symbol;
        sample.Xray[chan] = xray;
        sample.KiloVoltsArray[chan] = kiloVolts;
        // One cation and one oxygen is the default, so silicon is labelled SiO, not SiO2, unless a
        // test changes the counts.
        sample.NumCat[chan] = 1;
        sample.NumOxd[chan] = 1;
    }
    SampleRecord sample;
};

TEST_F(ElementTest, FormulaLabels) {
    struct Case {
        const char* symbol;
        int cations, oxygens;
        const char* formula;
        const char* display;
        int z;
    } cases[] = {
        {"al", 2, 3, "Al2O3", "Al", 13}, {"SI", 1, 2, "SiO2", "Si", 14}, {" fe ", 1, 1, "FeO", "Fe", 26},
        {"mg", 1, 1, "MgO", "Mg", 12},   {"na", 2, 1, "Na2O", "Na", 11}, {"cu", 1, 0, "Cu", "Cu", 29},
        {"k", 2, 0, "K2", "K", 19},
    };
    for (const auto& c : cases) {
        std::int16_t z = 0;
        // The old text shows that both labels are overwritten. A count of 1 is left out of a
        // formula and an oxygen count of 0 drops the oxygen: cu with 1 and 0 gives Cu, k with 2
        // and 0 gives K2.
        std::string formula = "old", display = "old";
        ElementGetSymbols(c.symbol, c.cations, c.oxygens, z, formula, display);
        EXPECT_EQ(formula, c.formula);
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(z, c.z);
    }
    std::int16_t z = 5;
    std::string formula = "old", display = "old";
    EXPECT_THROW(ElementGetSymbols("xx", 1, 1, z, formula, display), Abort);
    EXPECT_EQ(op().boxes.back().title, "ElementGetSymbols");
    EXPECT_EQ(op().boxes.back().text, "Element xx is not a legal element symbol");
    // Number and formula are cleared even though the call fails, so a caller that catches the
    // exception does not find the values of an earlier element.
    EXPECT_EQ(z, 0);
    EXPECT_EQ(formula, "");
}

TEST_F(ElementTest, LoadArraysFillsLabelsAndConditionDefaults) {
    Channel(1, "si", "ka", 20);
    Channel(2, "o", "");
    sample.NumOxd[2] = 0;
    sample.ChannelCount = 2;
    sample.AnalyzedChannelCount = 1;
    // A voltage of 0 counts as not set: the sample takes the default, and so does channel 2, while
    // channel 1 keeps its 20.
    sample.KiloVolts = 0;
    sample.TakeOffArray[1] = 52.5f;
    // Channel 3 lies past the channel count, so what an earlier element left there has to be
    // cleared.
    sample.OxideLabel[3] = "stale";
    sample.AtomicWeight[3] = 9;
    ElementLoadArrays(sample);
    EXPECT_EQ(sample.OxideLabel[1], "SiO");
    EXPECT_EQ(sample.ElementLabel[2], "O");
    EXPECT_EQ(sample.OxideLabel[3], "");
    EXPECT_EQ(sample.AtomicNumber[1], 14);
    EXPECT_FLOAT_EQ(sample.AtomicWeight[2], 15.999f);
    EXPECT_EQ(sample.AtomicWeight[3], 0);
    EXPECT_EQ(sample.KiloVolts, Settings.DefaultKiloVolts);
    EXPECT_EQ(sample.TakeOffs, Settings.DefaultTakeOff);
    EXPECT_EQ(sample.KiloVoltsArray[1], 20) << "a channel's own voltage stays";
    EXPECT_EQ(sample.KiloVoltsArray[2], Settings.DefaultKiloVolts);
    EXPECT_EQ(sample.TakeOffArray[1], 52.5f);

    // A blank symbol within the channel count is no element.
    sample.Symbol[2] = " ";
    EXPECT_THROW(ElementLoadArrays(sample), Abort);
    EXPECT_EQ(op().boxes.back().text, "Element  is not a legal element symbol");
}

TEST_F(ElementTest, CheckElementMessages) {
    struct Case {
        std::function<void()> set;
        const char* text;
    } cases[] = {
        {[&] { Channel(5, "qq", ""); },
         "Element qq is not a legal element on channel  5 for sample Un    3 basalt"},
        {[&] { sample.AnalyzedChannelCount = 0; },
         "No analyzed elements have been entered for sample Un    3 basalt"},
        {[&] { Channel(2, "fe", "kc"); },
         "X-ray kc is not a legal xray line on channel  2 for sample Un    3 basalt"},
    };
    for (const auto& c : cases) {
        // Each case starts from a reset sample and then breaks one thing. Without the reset the qq
        // on channel 5 would still be there for the later cases. That first case also shows that
        // symbols are checked past the channel count, which is 2.
        InitSample(sample);
        sample.Numbers = 3;
        sample.Types = 2;
        sample.Sets = 1;
        sample.Names = "basalt";
        Channel(1, "si", "ka");
        Channel(2, "fe", "ka");
        sample.AnalyzedChannelCount = 2;
        sample.ChannelCount = 2;
        c.set();
        EXPECT_THROW(ElementCheckElement(sample), Abort) << c.text;
        EXPECT_EQ(op().boxes.back().title, "ElementCheckElement");
        EXPECT_EQ(op().boxes.back().text, c.text);
    }
}

TEST_F(ElementTest, SpecifiedElementsFlaggedForEDSCountAsSomethingToAnalyse) {
    Channel(1, "si", "");
    Channel(2, "fe", "");
    sample.ChannelCount = 2;
    EXPECT_THROW(ElementGetData(sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "ElementGetData");
    EXPECT_EQ(op().boxes.back().text, "No analyzed elements have been entered for sample Un    3 basalt");

    // Emptied so that the check for no boxes below covers only the calls after the flag is set.
    op().boxes.clear();
    sample.EDSWeightPercentsElementFlag[2] = true;
    EXPECT_EQ(ElementGetEDSElements(sample), 1);
    ElementGetData(sample);
    EXPECT_TRUE(op().boxes.empty());
    // 7 is the line number of a channel without an x-ray line; ka is 1.
    EXPECT_EQ(sample.XrayLineNumber[1], 7);
    EXPECT_EQ(sample.XrayLineNumber[2], 7);
}

// Each failing channel is blanked; the later channels are still checked,
// and the check is refused once at the end, naming every failing channel in
// one box and in the Refusal it raises.
TEST_F(ElementTest, CheckXrayGoesOverEveryChannel) {
    Channel(1, "fe", "ka", 7);      // U = 0.98: fails
    Channel(2, "fe", "ma", 15);     // Fe has no Ma: fails
    Channel(3, "si", "ka", 15);     // passes
    Channel(4, "h", "ka", 15);      // hydrogen: no line, no message
    Channel(5, "fe", "ka", 7.8f);   // U = 1.097: logged
    Channel(6, "fe", "xx", 15);     // no line, no message
    Channel(7, "si", "ka", 15);     // specified
    sample.AnalyzedChannelCount = 6;
    sample.ChannelCount = 7;
    const std::string told =
        "Error: Overvoltage of fe ka, edge energy  7.112 KeV, is  .984252. Please increase the operating voltage "
        "and try again.\r\nNo x-ray emission data for fe ma";
    // Caught by hand rather than with EXPECT_THROW, because the title and text of the exception
    // are compared too.
    try {
        ElementCheckXray(1, sample);
        ADD_FAILURE() << "not refused";
    } catch (const Refusal& r) {
        EXPECT_EQ(r.Title, "ElementCheckXray");
        EXPECT_EQ(r.Text, told);
    }
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "ElementCheckXray");
    EXPECT_EQ(op().boxes[0].text, told);
    EXPECT_NE(Logged().find("Warning: Overvoltage of fe ka, edge energy  7.112 KeV, is  1.096738"), std::string::npos)
        << Logged();

    // Channel 5 keeps its line although it was warned about: 7.8 / 7.112 is above 1. Channels 4
    // and 6 lose theirs without a message, just like the failing 1 and 2.
    const int lines[] = {7, 7, 1, 7, 1, 7, 7};
    const char* xrays[] = {"", "", "ka", "", "ka", "", ""};
    for (int chan = 1; chan <= 7; ++chan) {
        EXPECT_EQ(sample.XrayLineNumber[chan], lines[chan - 1]) << chan;
        EXPECT_EQ(sample.Xray[chan], xrays[chan - 1]) << chan;
    }
    EXPECT_FLOAT_EQ(sample.EmissionEnergy[3], 1740);

    // In any other mode failures go to the log only.
    op().boxes.clear();
    // The check above blanked this channel's line, so it has to be entered again to fail a second
    // time.
    Channel(1, "fe", "ka", 7);
    EXPECT_THROW(ElementCheckXray(0, sample), Refusal);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_NE(Logged().find("Error: Overvoltage of fe ka"), std::string::npos);
}

TEST_F(ElementTest, MissingEdgeFails) {
    // Replaces the edge file from set-up with one that lacks iron. Its line is still in XLINE.DAT,
    // so only the edge is missing.
    WriteFile("XEDGE.DAT", test::ElementRecords({{14, {1839}}}));
    Channel(1, "fe", "ka", 15);
    Channel(2, "si", "ka", 15);
    sample.AnalyzedChannelCount = 2;
    sample.ChannelCount = 2;
    EXPECT_THROW(ElementCheckXray(1, sample), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].text, "No x-ray absorption edge data for fe ka");
    // Silicon still gets its line number, so the failure on channel 1 did not end the loop.
    EXPECT_EQ(sample.XrayLineNumber[2], 1);

    // The calls before have already read this file; the next one must still notice that it is
    // gone.
    std::remove((folder() + "XLINE.DAT").c_str());
    EXPECT_THROW(ElementCheckXray(1, sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "ElementCheckXray");
    EXPECT_EQ(op().boxes.back().text, "File not found: " + folder() + "XLINE.DAT");
}

// A re-analysis checks the same channels for every sample: the second check
// of a batch gives what a fresh one gives, sees a changed channel, and writes
// the overvoltage warning again.
TEST_F(ElementTest, RepeatedChecksInABatchMatchFreshOnes) {
    Channel(1, "si", "ka", 15);
    Channel(2, "fe", "ka", 7.8f);  // logged: U = 1.097
    Channel(3, "h", "ka", 15);     // no line
    Channel(4, "o", "");           // specified
    sample.AnalyzedChannelCount = 3;
    sample.ChannelCount = 4;
    sample.EmissionEnergy[3] = 42;  // a channel without a line keeps its own
    // ElementGetData changes the sample it is given, so every run starts from a copy of these
    // inputs.
    const SampleRecord original = sample;
    auto same = [](const SampleRecord& a, const SampleRecord& b) {
        EXPECT_EQ(a.TakeOffs, b.TakeOffs);
        EXPECT_EQ(a.KiloVolts, b.KiloVolts);
        // Goes up to MAXCHAN, not just the four channels in use, so a difference in the unused
        // ones shows as well. Floats are compared exactly.
        for (int chan = 1; chan <= MAXCHAN; ++chan) {
            EXPECT_EQ(a.OxideLabel[chan], b.OxideLabel[chan]) << chan;
            EXPECT_EQ(a.ElementLabel[chan], b.ElementLabel[chan]) << chan;
            EXPECT_EQ(a.AtomicNumber[chan], b.AtomicNumber[chan]) << chan;
            EXPECT_EQ(a.AtomicWeight[chan], b.AtomicWeight[chan]) << chan;
            EXPECT_EQ(a.TakeOffArray[chan], b.TakeOffArray[chan]) << chan;
            EXPECT_EQ(a.KiloVoltsArray[chan], b.KiloVoltsArray[chan]) << chan;
            EXPECT_EQ(a.XrayLineNumber[chan], b.XrayLineNumber[chan]) << chan;
            EXPECT_EQ(a.Xray[chan], b.Xray[chan]) << chan;
            EXPECT_EQ(a.EmissionEnergy[chan], b.EmissionEnergy[chan]) << chan;
        }
    };
    SampleRecord fresh = original;
    ElementGetData(fresh);
    // The length of the log after one check. It serves as the measure for the count below, which
    // needs the log to have been empty before that check.
    const std::size_t warnings = Logged().size();
    ASSERT_NE(Logged().find("Warning: Overvoltage of fe ka"), std::string::npos);

    // Work is kept for reuse from here to the end of the test; the fresh result above was made
    // outside the scope.
    const RepeatedWorkScope batch;
    for (int pass = 1; pass <= 2; ++pass) {
        SampleRecord again = original;
        ElementGetData(again);
        same(again, fresh);
    }
    // One fresh check and two in the batch make three equal pieces of log. A second pass answered
    // silently from kept results would leave only two.
    EXPECT_EQ(Logged().size(), 3 * warnings) << "the warning is written on every check";

    // Without the warning the check is kept; a changed channel is not answered from it.
    Channel(2, "fe", "ka", 15);
    SampleRecord quiet = sample;
    ElementGetData(quiet);
    SampleRecord kept = sample;
    // The quiet run had 42 here. Hydrogen has no line, so the 7 must survive; copying back the
    // whole kept energy array would turn it into 42.
    kept.EmissionEnergy[3] = 7;
    ElementGetData(kept);
    EXPECT_EQ(kept.EmissionEnergy[3], 7);
    EXPECT_FLOAT_EQ(kept.EmissionEnergy[2], 6400);
    EXPECT_EQ(kept.KiloVoltsArray[2], 15);
    Channel(2, "si", "ka", 15);
    // Set after Channel, which puts the count back to 1. A result kept for iron would give 26 and
    // FeO instead of 14 and Si2O.
    sample.NumCat[2] = 2;
    ElementGetData(sample);
    EXPECT_EQ(sample.AtomicNumber[2], 14);
    EXPECT_EQ(sample.OxideLabel[2], "Si2O");
    EXPECT_FLOAT_EQ(sample.EmissionEnergy[2], 1740);
}

}  // namespace
}  // namespace tarvelin
