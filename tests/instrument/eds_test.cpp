/*
 * Exercises the real-time EDS calls at two depths. The dispatch tests replace the driver of an
 * interface type with a recording one and compare the sequence of calls that reaches it. The
 * simulated, Kevex, EDAX and Oxford tests run the program's own drivers, the last two on scripted
 * vendor libraries whose return codes and results each test sets. An acquisition goes through
 * start, repeated polls and stop, and its weight percents land in the line after those the sample
 * already holds. All of it works on the global Settings and EDSState, so the fixtures must set the
 * interface type before the first call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/clock.h"
#include "base/files.h"
#include "base/program_data.h"
#include "eds_fixture.h"
#include "instrument/eds_vendor.h"
#include "scoped_layer.h"

namespace tarvelin::test {
namespace {

// An EDS driver that records its calls and answers the polls from a list.
class RecordingEDS final : public EDSDriver {
public:
    std::vector<std::string> calls;
    bool doneAnswer = false;
    bool failInit = false;
    void Open() override { calls.push_back("Open"); }
    void Init() override {
        // Recorded before the throw, so a failed initialisation leaves an "Init" entry of its own.
        calls.push_back("Init");
        if (failInit) throw Abort{};
    }
    void Start(SampleRecord&) override { calls.push_back("Start"); }
    bool Get(SampleRecord&) override {
        calls.push_back("Get");
        return doneAnswer;
    }
    void Stop() override { calls.push_back("Stop"); }
    void Close() override { calls.push_back("Close"); }
};

class EDSDispatchTest : public EDSTest {
protected:
    // Installs a recording driver for the type, selects that type, and returns a reference for the
    // test to inspect. SetEDSDriver hands back the driver it replaced, which is kept in saved_
    // until TearDown.
    RecordingEDS& UseRecordingEDS(std::int16_t type) {
        auto driver = std::make_unique<RecordingEDS>();
        // Taken before the move: ownership passes to the driver table but the object stays where
        // it is, so the reference holds as long as the driver is installed.
        RecordingEDS& ref = *driver;
        saved_.emplace_back(type, SetEDSDriver(type, std::move(driver)));
        Settings.EDSInterfaceType = type;
        return ref;
    }
    void TearDown() override {
        // Newest first, so that a type replaced twice ends with its first driver. With type 1
        // replaced twice, saved_ holds the program's driver and then the first recorder; going
        // backwards puts the recorder back and then the program's driver over it.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetEDSDriver(it->first, std::move(it->second));
        EDSTest::TearDown();
    }

private:
    // The interface type and the driver it had before, in the order of replacement.
    std::vector<std::pair<std::int16_t, std::unique_ptr<EDSDriver>>> saved_;
};

TEST_F(EDSDispatchTest, WithoutAnInterfaceOnlyTheStartFails) {
    // Type 2 is the one whose open and close reach the driver, so the empty call list below is due
    // to the missing interface and not to the type.
    RecordingEDS& driver = UseRecordingEDS(2);
    Settings.EDSInterfacePresent = false;
    SampleRecord s = Sample({{"Fe", true}});
    bool done = false;
    RealTimeEDSOpen();
    RealTimeEDSInit();
    RealTimeEDSGet(done, s);
    RealTimeEDSStop();
    RealTimeEDSClose();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_THROW(RealTimeEDSStart(s), Abort);
    // Covers the refused start as well: the check for an interface comes before any driver call.
    EXPECT_TRUE(driver.calls.empty());
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(LastBox().title, "RealTimeEDSStart");
    EXPECT_EQ(LastBox().text, "EDS interface was called but EDS interface is not specified in " + Files.ProgramIniFile);
}

// Opening and closing are passed on for type 2 alone; for types 0, 1, 3 and 4 the calls return
// without reaching the driver.
TEST_F(EDSDispatchTest, OnlyTheLinkedTypeOpensAndClosesALink) {
    for (std::int16_t type : {0, 1, 2, 3, 4}) {
        // Each pass installs a fresh recorder with an empty call list, and TearDown restores all
        // five types.
        RecordingEDS& driver = UseRecordingEDS(type);
        RealTimeEDSOpen();
        RealTimeEDSClose();
        const std::vector<std::string> expected =
            type == 2 ? std::vector<std::string>{"Open", "Close"} : std::vector<std::string>{};
        EXPECT_EQ(driver.calls, expected) << type;
    }
}

// The first start runs Init before Start, and the stop leaves the driver initialised. Once a poll
// has answered true, the state remembers that the results are in, until the next start.
TEST_F(EDSDispatchTest, TheDriverIsInitialisedOnceAndTheDoneAnswerSticks) {
    RecordingEDS& driver = UseRecordingEDS(1);
    SampleRecord s = Sample({{"Fe", true}});
    RealTimeEDSStart(s);
    bool done = false;
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    driver.doneAnswer = true;
    RealTimeEDSGet(done, s);
    EXPECT_TRUE(done);
    // Polls after the results arrived neither reach the driver nor touch the caller's flag.
    done = false;
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    RealTimeEDSStop();
    // The second sample starts without a second initialisation.
    RealTimeEDSStart(s);
    // Three polls but two "Get" entries, as the third came after the done answer; one "Init" for
    // two starts.
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Init", "Start", "Get", "Get", "Stop", "Start"}));
}

// Initialisation is remembered only if it succeeds, and closing the link forgets it, so the next
// start has to run Init again in both cases.
TEST_F(EDSDispatchTest, AFailedCallOrAClosedLinkInitialisesTheDriverAgain) {
    RecordingEDS& driver = UseRecordingEDS(0);
    SampleRecord s = Sample({{"Fe", true}});
    driver.failInit = true;
    EXPECT_THROW(RealTimeEDSStart(s), Abort);
    EXPECT_FALSE(EDSState.EDSInitialized);
    driver.failInit = false;
    RealTimeEDSStart(s);
    EXPECT_TRUE(EDSState.EDSInitialized);
    // Type 0 passes neither close nor open to the driver, yet the close still clears the
    // initialised state; that is why the list below has a third "Init" but no "Close" or "Open".
    RealTimeEDSClose();
    RealTimeEDSOpen();
    RealTimeEDSStart(s);
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"Init", "Init", "Start", "Init", "Start"}));
}

TEST_F(EDSTest, TheSimulatedAcquisitionDeliversAfterThirtySeconds) {
    SampleRecord s = Sample({{"Fe", true}, {"O", false}, {"Mg", true}}, 2);
    s.EDSWeightPercentsElementFlag[1] = true;  // analysed channels take the value too
    RealTimeEDSStart(s);
    bool done = false;
    // At 29 seconds nothing is delivered and the array is not even dimensioned; the one second
    // more makes exactly 30, which is already enough.
    clock().AdvanceSeconds(29);
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    EXPECT_TRUE(s.WeightPercent.Empty());
    clock().AdvanceSeconds(1);
    RealTimeEDSGet(done, s);
    ASSERT_TRUE(done);
    for (int chan : {1, 2, 4}) EXPECT_FLOAT_EQ(s.WeightPercent(chan, 3), 0.123456f) << chan;
    EXPECT_EQ(s.WeightPercent(3, 3), 0.0f);
    EXPECT_EQ(s.WeightPercent(2, 2), 0.0f);
}

// The line for the results would be 51, past the end of the array. The start is still accepted;
// the refusal comes from the poll that would store the values.
TEST_F(EDSTest, ASampleWithItsLastLineTakesNoResults) {
    SampleRecord s = Sample({{"Fe", true}}, MAXROW);
    RealTimeEDSStart(s);
    clock().AdvanceSeconds(30);
    bool done = false;
    EXPECT_THROW(RealTimeEDSGet(done, s), Abort);
    EXPECT_FALSE(done);
    EXPECT_EQ(LastBox().title, "DemoEDSGet");
    EXPECT_EQ(LastBox().text, "Sample Olivine 1 already holds 50 data lines, the most a sample can hold: its EDS "
                              "results cannot be stored. Start a new sample.");
    // A failed poll drops the initialised state too, so the next start sets the driver up afresh.
    EXPECT_FALSE(EDSState.EDSInitialized);
}

TEST_F(EDSTest, ReturnedElementsGoToTheirChannelsAndMissingOnesAreNotAnalysed) {
    SampleRecord s = Sample({{"Fe", true}, {"Mg", true}, {"O", false}, {"fe ", true}}, 1);
    // The array must have its size before the old values can be placed in it.
    s.WeightPercent.Redim(MAXCHAN, MAXROW);
    s.WeightPercent(3, 2) = 7.5f;  // what a previous attempt left in the line
    s.WeightPercent(4, 2) = 3.0f;
    // Fe comes twice, O is returned though its channel is not flagged, and Mg is not returned at
    // all. The string is the start of the warning written to the log for a missing element.
    EDSLoadWeightPercents("TestGet", s, {{26, 10.0f}, {8, 40.0f}, {26, 12.5f}}, {"WARNING in TestGet- element ", false});
    EXPECT_FLOAT_EQ(s.WeightPercent(2, 2), 12.5f);  // the later match wins
    EXPECT_FLOAT_EQ(s.WeightPercent(5, 2), 12.5f);  // symbols match trimmed, whatever the case
    // The stale 7.5 is overwritten: left in place, it would pass for a result of this acquisition.
    EXPECT_EQ(s.WeightPercent(3, 2), ProgramData.NotAnalyzedValue);
    EXPECT_EQ(s.WeightPercent(4, 2), 3.0f);  // not flagged for EDS
    EXPECT_NE(LogText().find("WARNING in TestGet- element Mg was not analyzed using EDS"), std::string::npos);
    // An element that was not asked for by EDS gives no warning.
    EXPECT_EQ(LogText().find("element O "), std::string::npos);
}

TEST_F(EDSTest, AnAtomicNumberOutsideTheTableWritesNothing) {
    SampleRecord s = Sample({{"Fe", true}}, 0);
    // The valid Fe result stands before the bad entry, so an array that is still empty shows that
    // the whole list is checked before the first value is stored.
    EXPECT_THROW(EDSLoadWeightPercents("TestGet", s, {{26, 10.0f}, {0, 1.0f}}, {"W ", false}), Abort);
    EXPECT_EQ(LastBox().text, "The EDS system returned atomic number 0, which is not an element from 1 to 100");
    EXPECT_TRUE(s.WeightPercent.Empty());
}

TEST_F(EDSTest, KevexSaysItHasNoResultsInsteadOfReportingDone) {
    Settings.EDSInterfaceType = 4;
    SampleRecord s = Sample({{"Fe", true}});
    EXPECT_THROW(RealTimeEDSStart(s), Abort);
    EXPECT_EQ(LastBox().title, "KevexEDSInit");
    // rfind with position 0 matches only at the start of the text, so this tests the opening words
    // and leaves the rest of the message free.
    EXPECT_EQ(LastBox().text.rfind("The Kevex EDS interface returns no results", 0), 0u);
    bool done = false;
    // Called directly, because a start that fails in the initialisation never gets as far as a
    // poll.
    EXPECT_THROW(KevexEDSGet(done, s), Abort);
    EXPECT_FALSE(done);
}

// --- EDAX, on a scripted library.

class ScriptedEdax final : public EdaxLibrary {
public:
    // Return codes of the library routines, where 0 is success. For status, 0 means the
    // acquisition has finished and 1 that it is still running, so by default the first poll goes
    // on to the results.
    std::int16_t setup = 0, start = 0, status = 0, stop = 0, mema = 0, conc = 0;
    // Element count, atomic numbers, X-ray line indexes, intensities and concentrations.
    // ExpectEachFailure assigns a newly made layer for each case, so its cases run on this single
    // Fe result and not on the pair set in EdaxTest::SetUp.
    EdaxQuantResults results{1, {26}, {1}, {10}, {30.5f}};
    std::vector<std::string> calls;
    bool Available() override { return true; }
    std::int16_t EdsSetup(EdaxSetupValues& v) override {
        // Filled in whatever code is returned, so the set-up listing has values to show even when
        // the set-up fails.
        v = {3.2f, 15, 0, 40, 12};
        return setup;
    }
    std::int16_t EdsStart(std::int16_t mode, std::int16_t, std::int16_t option, float time) override {
        // Keeps mode, option and time, the time cut to a whole number; the unnamed second argument
        // is not recorded.
        calls.push_back("EdsStart " + std::to_string(mode) + " " + std::to_string(option) + " " +
                        std::to_string(static_cast<int>(time)));
        return start;
    }
    std::int16_t EdsStatus() override { return status; }
    std::int16_t EdsStop() override { return stop; }
    std::int16_t EdsMema(EdaxAcquisitionValues&, std::vector<std::int32_t>&) override { return mema; }
    std::int16_t EdsConc(const EdaxAcquisitionValues&, const std::vector<std::int32_t>&,
                         const std::vector<std::int32_t>&, EdaxQuantResults& r) override {
        r = results;
        return conc;
    }
};

class EdaxTest : public EDSTest {
protected:
    void SetUp() override {
        EDSTest::SetUp();
        Settings.EDSInterfaceType = 1;
        // Fe at 30.5 and O at 44.0, both with X-ray line index 1. Tests that also ask for Mg rely
        // on its absence here.
        edax->results = {2, {26, 8}, {1, 1}, {1000, 2000}, {30.5f, 44.0f}};
    }
    ScopedLayer<ScriptedEdax, EdaxLibrary> edax{SetEdaxLibrary};
};

// The expected title tells which step must fail, so the steps before it have to succeed on the
// default codes. Codes with a text of their own are mixed with codes outside the range, such as
// set-up 2 against 5, which are reported by number. The stop case fails after the poll has
// reported done, which shows that the stop reaches the library even then.
TEST_F(EdaxTest, EachLibraryCodeIsReportedWithItsText) {
    ExpectEachFailure<ScriptedEdax>(*edax, {
        {[](ScriptedEdax& e) { e.setup = 2; }, "EdaxEDSInit", "Edax EDS setup failed: Need c:\\edax32\\sys\\dxedax.oxi"},
        {[](ScriptedEdax& e) { e.setup = 5; }, "EdaxEDSInit", "EDS Init error is out of range = 5"},
        {[](ScriptedEdax& e) { e.start = 3; }, "EdaxEDSStart", "Error number 3 returned from Edax"},
        {[](ScriptedEdax& e) { e.mema = 3; }, "EdaxEDSGet", "EDS Mema Error = Error in read live time"},
        {[](ScriptedEdax& e) { e.mema = 4; }, "EdaxEDSGet", "EDS Mema error number is out of range = 4"},
        {[](ScriptedEdax& e) { e.conc = 1; }, "EdaxEDSGet", "EDS Conc error = Kv can not be zero"},
        {[](ScriptedEdax& e) { e.conc = 11; }, "EdaxEDSGet", "EDS Conc error = No intensity data"},
        {[](ScriptedEdax& e) { e.conc = -1; }, "EdaxEDSGet", "EDS Conc error is out of range = -1"},
        {[](ScriptedEdax& e) { e.results.elementCount = 25; }, "EdaxEDSGet",
         "Number of elements returned from Edax is out of range: nElem = 25"},
        {[](ScriptedEdax& e) { e.stop = 2; }, "EdaxEDSStop", "Error number 2 returned from Edax"},
    }, MsgBoxStyle::Exclamation);
}

TEST_F(EdaxTest, TheMissingLibraryAndAFailedSetUpAreShown) {
    SetEdaxLibrary(nullptr);  // the program's own layer: no EDAX library here
    EXPECT_THROW(EdaxEDSInit(), Abort);
    EXPECT_EQ(LastBox().text, "Edax DLL is missing");
    SetEdaxLibrary(std::make_unique<ScriptedEdax>());
    // Goes through Edax(), the layer now in use, because the fixture's edax was set up for the
    // earlier one.
    static_cast<ScriptedEdax&>(Edax()).setup = 1;
    EXPECT_THROW(EdaxEDSInit(), Abort);
    EXPECT_EQ(LastBox().text, "Edax EDS setup failed: Need c:\\edax32\\sys\\dxedax.cfg");
    // The listing reaches the log although the set-up failed, with the values from EdsSetup:
    // version 3.2 appears as 3 and 15 as 15.00.
    EXPECT_NE(LogText().find("Setup : Error = Need c:\\edax32\\sys\\dxedax.cfg\r\nVersion # = 3\r\nKeV = 15.00"),
              std::string::npos);
    EXPECT_FALSE(EDSState.EdaxSetupDone);
}

// Two different refusals: a sample with no specified channels at all, and one whose specified
// channel lacks the EDS flag.
TEST_F(EdaxTest, SpecifiedChannelsAreNeededToStart) {
    SampleRecord none = Sample({});
    EXPECT_THROW(EdaxEDSStart(none), Abort);
    EXPECT_EQ(LastBox().text, "No EDS elements were specified");
    SampleRecord unflagged = Sample({{"Fe", false}});
    EXPECT_THROW(EdaxEDSStart(unflagged), Abort);
    EXPECT_EQ(LastBox().text, "No elements were specified as EDS");
}

TEST_F(EdaxTest, TheStartModeFollowsTheSetUp) {
    SampleRecord s = Sample({{"Fe", true}});
    Settings.DefaultOnPeakCountTime = 10;
    // Comes before EdaxEDSInit on purpose: the fixture has cleared EDSState, so the start finds no
    // set-up done and passes mode 1 with an option and a time. After the set-up it passes mode 2
    // with both zero.
    EdaxEDSStart(s);
    EdaxEDSInit();
    EdaxEDSStart(s);
    EXPECT_EQ(edax->calls, (std::vector<std::string>{"EdsStart 1 4 40", "EdsStart 2 0 0"}));
}

TEST_F(EdaxTest, AFinishedAcquisitionFillsTheLineBeingAcquired) {
    SampleRecord s = Sample({{"Fe", true}, {"O", true}, {"Mg", true}}, 4);
    RealTimeEDSStart(s);
    bool done = false;
    edax->status = 1;  // still acquiring
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    EXPECT_TRUE(s.WeightPercent.Empty());
    edax->status = 0;
    RealTimeEDSGet(done, s);
    ASSERT_TRUE(done);
    EXPECT_FLOAT_EQ(s.WeightPercent(2, 5), 30.5f);
    EXPECT_FLOAT_EQ(s.WeightPercent(3, 5), 44.0f);
    EXPECT_EQ(s.WeightPercent(4, 5), ProgramData.NotAnalyzedValue);
    EXPECT_NE(LogText().find("WARNING in EdaxEDSGet- element Mg was not analyzed using EDS"), std::string::npos);
}

// A concentration the library returns that is no number is refused before
// any channel of the line is written.
TEST_F(EdaxTest, AConcentrationThatIsNoNumberWritesNothing) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(),
         "The EDS system returned a concentration of NaN for atomic number 8 (must be a finite number)"},
        {std::numeric_limits<float>::infinity(),
         "The EDS system returned a concentration of Infinity for atomic number 8 (must be a finite number)"},
        {-std::numeric_limits<float>::infinity(),
         "The EDS system returned a concentration of -Infinity for atomic number 8 (must be a finite number)"},
    };
    // No stop is called between the rounds, so each start also has to work after the failed poll
    // of the round before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleRecord s = Sample({{"Fe", true}, {"O", true}}, 4);
        // The good Fe value comes first, so a loader that stored values while checking them would
        // leave the array dimensioned.
        edax->results.concentrations = {30.5f, c.value};
        RealTimeEDSStart(s);
        bool done = false;
        EXPECT_THROW(RealTimeEDSGet(done, s), Abort);
        EXPECT_FALSE(done);
        EXPECT_TRUE(s.WeightPercent.Empty());
        EXPECT_EQ(LastBox().title, "EdaxEDSGet");
        EXPECT_EQ(LastBox().text, c.text);
    }
}

TEST_F(EdaxTest, TheDebugListingNamesEachElementAndItsChannel) {
    Flags.DebugMode = true;
    // The fixture's results carry X-ray line index 1, which the listing turns into this name.
    Vocabularies.XrayNames[1] = "Ka";
    SampleRecord s = Sample({{"Fe", true}});
    bool done = false;
    EdaxEDSGet(done, s);
    const std::string log = LogText();
    EXPECT_NE(log.find("Fe Ka I=1000.00 C=30.50"), std::string::npos) << log;
    // WDS 2 is the sample's channel for Fe, EDS 1 its place in the returned list.
    EXPECT_NE(log.find("WDS 2, EDS 1, Fe, at 30.5"), std::string::npos) << log;
}

// --- Oxford, on a scripted library.

class ScriptedOxford final : public OxfordLibrary {
public:
    // Return codes again, 0 for success, except status: that is the state the status routine
    // reports, 1 for finished and 0 for running, the reverse of the EDAX script. The code returned
    // by that routine is statusCode.
    std::int32_t revision = 0, init = 0, start = 0, statusCode = 0, status = 1, stop = 0, end = 0, quantInit = 0,
                 read = 0, quantEnd = 0;
    OxfordQuantResults results{2, {26, 12}, {20.0f, 5.0f}, {}};
    std::vector<std::string> calls;
    bool Available() override { return true; }
    std::int32_t ISIS_Ext_Revision(std::int32_t, std::int32_t& returned) override {
        // The same number is reported on success and failure; the driver judges by the returned
        // code, so revision 3 passes in the other tests while revision is 0.
        returned = 3;
        return revision;
    }
    std::int32_t ISIS_Xray_An_Init_Automation() override { return Call("Init", init); }
    std::int32_t ISIS_Xray_Acquisition_Start() override { return Call("Start", start); }
    // Like the revision check, not entered in calls, so the expected lists do not depend on the
    // number of polls.
    std::int32_t ISIS_Xray_Acquisition_Status(std::int32_t& s) override {
        s = status;
        return statusCode;
    }
    std::int32_t ISIS_Xray_Acquisition_Stop() override { return Call("Stop", stop); }
    std::int32_t ISIS_Xray_An_End_Automation() override { return Call("End", end); }
    std::int32_t ISIS_Quant_Initialise(std::int32_t) override { return Call("QuantInit", quantInit); }
    std::int32_t ISIS_Read_Quant_Results(OxfordQuantResults& r, std::int32_t) override {
        r = results;
        return Call("Read", read);
    }
    std::int32_t ISIS_Quant_End_Automation() override { return Call("QuantEnd", quantEnd); }

private:
    // Records the routine before its code is returned, so a failing routine is listed too.
    std::int32_t Call(const char* name, std::int32_t code) {
        calls.push_back(name);
        return code;
    }
};

class OxfordTest : public EDSTest {
protected:
    void SetUp() override {
        EDSTest::SetUp();
        Settings.EDSInterfaceType = 3;
    }
    ScopedLayer<ScriptedOxford, OxfordLibrary> oxford{SetOxfordLibrary};
};

// The cases follow the order in which the driver uses the routines. A failure to close the
// quantitative interface, after the results were read, must still leave the poll without a done
// answer. Oxford failures use the Stop style of box where EDAX uses Exclamation.
TEST_F(OxfordTest, EachFailingRoutineIsReportedWithItsCode) {
    ExpectEachFailure<ScriptedOxford>(*oxford, {
        {[](ScriptedOxford& o) { o.revision = 1; }, "OxfordEDSInit",
         "Incompatible revision number returned for external interface (expected 4, returned 3)"},
        {[](ScriptedOxford& o) { o.init = 7; }, "OxfordEDSStart", "Unable to open ISIS acquisition interface (7)"},
        {[](ScriptedOxford& o) { o.start = 8; }, "OxfordEDSStart", "Unable to start ISIS acquisition (8)"},
        {[](ScriptedOxford& o) { o.status = 3; }, "OxfordEDSGet", "Acquisition status undefined error (3)"},
        {[](ScriptedOxford& o) { o.end = 9; }, "OxfordEDSGet", "Unable to close ISIS acquisition interface (9)"},
        {[](ScriptedOxford& o) { o.quantInit = 10; }, "OxfordEDSGet", "Unable to open ISIS quantitative interface (10)"},
        {[](ScriptedOxford& o) { o.read = 11; }, "OxfordEDSGet", "ISIS quantitative results error (11)"},
        {[](ScriptedOxford& o) { o.quantEnd = 12; }, "OxfordEDSGet", "Unable to close ISIS quantitative interface (12)"},
    }, MsgBoxStyle::Stop);
}

TEST_F(OxfordTest, OnlyARunningAcquisitionIsStopped) {
    SampleRecord s = Sample({{"Fe", true}, {"Mg", true}, {"O", true}});
    bool done = false;
    RealTimeEDSStart(s);
    // Still running, so the poll returns without touching the quantitative interface.
    oxford->status = 0;
    RealTimeEDSGet(done, s);
    EXPECT_FALSE(done);
    oxford->status = 1;
    RealTimeEDSGet(done, s);
    ASSERT_TRUE(done);
    EXPECT_FLOAT_EQ(s.WeightPercent(2, 1), 20.0f);
    EXPECT_FLOAT_EQ(s.WeightPercent(3, 1), 5.0f);
    EXPECT_EQ(s.WeightPercent(4, 1), ProgramData.NotAnalyzedValue);
    EXPECT_NE(LogText().find("WARNING in OxfordEDSGet- element O was not analyzed using EDS"), std::string::npos);
    // The completed get closed the acquisition: the sample's stop has nothing to stop.
    RealTimeEDSStop();
    EXPECT_TRUE(op().boxes.empty());
    // A stop in the middle of an acquisition stops and closes it.
    RealTimeEDSStart(s);
    RealTimeEDSStop();
    // The first six calls are the completed acquisition, with no "Stop" among them; the last four
    // are the interrupted one, which reads no results.
    EXPECT_EQ(oxford->calls, (std::vector<std::string>{"Init", "Start", "End", "QuantInit", "Read", "QuantEnd",
                                                        "Init", "Start", "Stop", "End"}));
}

TEST_F(OxfordTest, AConcentrationThatIsNoNumberWritesNothing) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(),
         "The EDS system returned a concentration of NaN for atomic number 12 (must be a finite number)"},
        {std::numeric_limits<float>::infinity(),
         "The EDS system returned a concentration of Infinity for atomic number 12 (must be a finite number)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleRecord s = Sample({{"Fe", true}, {"Mg", true}});
        // Replaces the concentrations alone; the element numbers stay 26 and 12, so the bad value
        // belongs to Mg and follows a good one for Fe.
        oxford->results.concentrations = {20.0f, c.value};
        RealTimeEDSStart(s);
        bool done = false;
        EXPECT_THROW(RealTimeEDSGet(done, s), Abort);
        EXPECT_FALSE(done);
        EXPECT_TRUE(s.WeightPercent.Empty());
        EXPECT_EQ(LastBox().title, "OxfordEDSGet");
        EXPECT_EQ(LastBox().text, c.text);
    }
}

TEST_F(OxfordTest, TheMissingLibraryIsNamed) {
    // Takes the scripted library away, so the initialisation has to end in a box that names the
    // DLL.
    SetOxfordLibrary(nullptr);
    EXPECT_THROW(OxfordEDSInit(), Abort);
    EXPECT_EQ(LastBox().text, "ISIS interface 16 bit DLL missing (isis_ext.dll)");
}

}  // namespace
}  // namespace tarvelin::test
