/*
 * Checks how images are acquired and how the beam is deflected, through the common RealTimeImage
 * calls and through direct calls to the Win30 and demonstration routines. Scripted libraries stand
 * in for the Win30 board and for MicroImage: they log what they are sent and answer from values
 * the test sets. Through the common calls the order is initialise, start, then get until done is
 * true; out of that order a call is refused or does nothing. Stage positions come from the
 * recording driver or the global instrument state, and together with the magnification and the
 * calibrated field they give the image its corners.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "instrument/imaging.h"
#include "instrument/imaging_vendor.h"
#include "instrument/sx50_image.h"
#include "instrument_fixture.h"
#include "scoped_layer.h"

namespace tarvelin::test {
namespace {

// A Win30 board whose A/D reads a value set by the test from the beam's D/A
// outputs, and which records what the driver sends.
class ScriptedWin30 final : public Win30Library {
public:
    // Both channels share one list, so a test can check that X is sent before Y as well as the
    // values.
    std::vector<std::pair<std::int16_t, std::int32_t>> daOut;  // channel, value
    std::vector<std::string> calls;
    // One word serves d_in and d_out, so a change to one bit shows whether the other bits were
    // read first and written back.
    std::int16_t port = 0;
    std::int16_t diagResult = 0;
    // The reading for the beam at the last X and Y outputs.
    std::function<std::vector<std::int16_t>(std::int32_t x, std::int32_t y, int samples)> signal =
        [](std::int32_t, std::int32_t, int samples) { return std::vector<std::int16_t>(samples, 0); };
    // Latched: one scan call made with BusyFlag clear turns it false for good. It also stays true
    // when no scan ran.
    bool busyDuringScan = true;

    bool Available() override { return true; }
    std::int16_t set_base(std::int16_t) override { return Log("set_base"); }
    std::int16_t diag() override { return diagResult; }
    // Element 6 is the one logged because it follows the A/D range: the tests expect 0 for
    // bipolar5 and 1 for unipolar5.
    std::int16_t config_bd(const std::vector<std::int16_t>& s) override { return Log("config_bd " + std::to_string(s[6])); }
    // These four calls answer 0 without logging, so the expected call lists leave them out.
    std::int16_t set_osc(std::int16_t) override { return 0; }
    std::int16_t ad_prescaler(std::int16_t) override { return 0; }
    std::int16_t ad_clock(std::int16_t) override { return 0; }
    std::int16_t d_mode(std::int16_t, std::int16_t, std::int16_t) override { return 0; }
    std::int16_t set_gain(std::int16_t ch, std::int16_t code) override {
        return Log("set_gain " + std::to_string(ch) + " " + std::to_string(code));
    }
    // A channel other than kWin30BeamX counts as Y. The last value of either is kept for the next
    // reading.
    std::int16_t da_out(std::int16_t channel, std::int32_t value) override {
        daOut.emplace_back(channel, value);
        (channel == kWin30BeamX ? x_ : y_) = value;
        return 0;
    }
    std::int16_t d_in(std::int16_t, std::int16_t& value) override {
        value = port;
        return 0;
    }
    std::int16_t d_out(std::int16_t, std::int16_t value) override {
        port = value;
        return 0;
    }
    // The signal function sees the outputs as they stand now, so a reading taken before the beam
    // was moved would give the previous pixel's value. An empty channel list throws from at().
    std::int16_t mbh_chan(const std::vector<std::int16_t>& channels, std::int16_t samples, std::int16_t,
                          std::vector<std::int16_t>& readings) override {
        busyDuringScan = busyDuringScan && Flags.BusyFlag;
        lastChannel = channels.at(0);
        readings = signal(x_, y_, samples);
        return 0;
    }
    std::int16_t lastChannel = -1;

    std::vector<std::int32_t> Outputs(std::int16_t channel) const {
        std::vector<std::int32_t> values;
        for (const auto& [c, v] : daOut)
            if (c == channel) values.push_back(v);
        return values;
    }

private:
    // Returns 0, the code for success, so that an override can log and answer in one statement.
    std::int16_t Log(std::string what) {
        calls.push_back(std::move(what));
        return 0;
    }
    std::int32_t x_ = 0, y_ = 0;
};

// The present magnification equals the calibration magnification, and one motor unit is one
// micron. The field is therefore 300 x 200 in stage units until a test changes the magnification.
class ImagingTest : public InstrumentTest {
protected:
    void SetUp() override {
        InstrumentTest::SetUp();
        ImageState = {};
        Settings.ImageInterfacePresent = true;
        Settings.ImageInterfaceType = 3;
        Settings.DefaultMagnification = 400;
        Settings.ImageInterfaceCalMag = 400;
        Settings.ImageInterfaceCalXMicrons = 300;
        Settings.ImageInterfaceCalYMicrons = 200;
        Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 1;
        Tables.MotUnitsToAngstromMicron[Settings.YMotor] = 1;
    }
    void TearDown() override {
        ImageState = {};
        InstrumentTest::TearDown();
    }
    // Built with the fixture, so the scripted board is in place before SetUp runs. Tests reach its
    // fields through the arrow.
    ScopedLayer<ScriptedWin30, Win30Library> win30{SetWin30Library};
};

// The interface is not initialised here either, so the first five calls would abort if they tested
// for that before testing whether an interface is present. The initialisation comes last and must
// not reach the board.
TEST_F(ImagingTest, WithoutAnInterfaceEveryDispatcherReturnsAtOnce) {
    Settings.ImageInterfacePresent = false;
    bool done = false;
    ImageRequest request{0, 1, 1, 4, 4};
    ImageResult result;
    RealTimeImageStart(1);
    RealTimeImageGet(done, request, result, {});
    RealTimeImageStop();
    RealTimeImageBeamDeflection(1, 0, 0, 10, 10);
    RealTimeImageClose();
    RealTimeImageInit();
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(win30->calls.empty());
    EXPECT_TRUE(win30->daOut.empty());
}

TEST_F(ImagingTest, NothingButTheInitialisationRunsBeforeIt) {
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"RealTimeImageStart", [] { RealTimeImageStart(1); }},
        {"RealTimeImageGet", [] { bool d = false; ImageRequest q; ImageResult r; RealTimeImageGet(d, q, r, {}); }},
        {"RealTimeImageStop", [] { RealTimeImageStop(); }},
        {"RealTimeImageClose", [] { RealTimeImageClose(); }},
        {"RealTimeImageBeamDeflection", [] { RealTimeImageBeamDeflection(0, 0, 0, 0, 0); }},
    };
    // A failed initialisation leaves the interface closed too.
    win30->diagResult = 1;
    // The nonzero answer from diag makes the initialisation abort, and the calls below must then
    // still find the interface closed.
    EXPECT_THROW(RealTimeImageInit(), Abort);
    EXPECT_EQ(LastBox().text, "Win30 board faulty or not found (Diag)");
    for (const auto& [title, call] : calls) {
        // Cleared for each call, so that the count of one proves the box came from this call and
        // not from an earlier one.
        op().boxes.clear();
        EXPECT_THROW(call(), Abort) << title;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(LastBox().title, title);
        EXPECT_EQ(LastBox().text, "Image interface not initialized");
    }
    EXPECT_TRUE(win30->daOut.empty());
}

TEST_F(ImagingTest, APollAfterAFinishedImageLeavesTheCallersAnswer) {
    Settings.ImageInterfaceType = 2;  // the console answers done at once
    RealTimeImageInit();
    RealTimeImageStart(1);
    bool done = false;
    ImageRequest request;
    ImageResult result;
    RealTimeImageGet(done, request, result, {});
    EXPECT_TRUE(done);
    // Set back by hand: if the second poll wrote to done, it would become true again. With no
    // image under way the get returns and leaves it alone.
    done = false;
    RealTimeImageGet(done, request, result, {});
    EXPECT_FALSE(done);
}

// The gain code is the power of two that gives the gain: 1, 2, 4 and 8 become 0, 1, 2 and 3. Gain
// 3 is no power of two, so the third case expects no set_gain for channel 0 while channel 1 is
// still set.
TEST_F(ImagingTest, TheBoardIsSetUpWithItsGainsAndRange) {
    struct Case {
        std::int16_t gain1, gain2;
        const char* range;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {1, 8, "bipolar5", {"set_base", "config_bd 0", "set_gain 0 0", "set_gain 1 3"}},
        {4, 2, "unipolar5", {"set_base", "config_bd 1", "set_gain 0 2", "set_gain 1 1"}},
        {3, 2, "bipolar5", {"set_base", "config_bd 0", "set_gain 1 1"}},  // gain 3 is left unset
    };
    for (const Case& c : cases) {
        // The cases share one board, so its logs are emptied before each initialisation.
        win30->calls.clear();
        win30->daOut.clear();
        Settings.ImageInterfaceProgrammableGain1 = c.gain1;
        Settings.ImageInterfaceProgrammableGain2 = c.gain2;
        Settings.ImageInterfaceADRange = c.range;
        WIN30ImageInit();
        EXPECT_EQ(win30->calls, c.calls);
        // The beam is centred and the scan control given back.
        EXPECT_EQ(win30->daOut, (std::vector<std::pair<std::int16_t, std::int32_t>>{{1, 32767}, {0, 32767}}));
        EXPECT_EQ(win30->port & 0x80, 0x80);  // off, with the control logic low
    }
}

// 0x15 has bits 0, 2 and 4 set, and these must survive. Taking control sets bit 7 when the logic
// is true and clears it when it is false, and giving control back does the opposite: 0x15 with bit
// 7 set is 0x95.
TEST_F(ImagingTest, TheScanControlBitFollowsTheControlLogic) {
    for (bool logic : {false, true}) {
        Settings.ImageInterfaceControlLogic = logic;
        win30->port = 0x15;
        WIN30ImageBeamControl(true);
        EXPECT_EQ(win30->port, logic ? 0x95 : 0x15);
        WIN30ImageBeamControl(false);
        EXPECT_EQ(win30->port, logic ? 0x15 : 0x95);
    }
    std::int16_t word = 0;
    // Bit 8 lies just past the top bit of a byte and 2 just past the largest value of a bit, so
    // both are the first refused.
    EXPECT_THROW(WIN30SetBit(8, 1, word), Abort);
    EXPECT_EQ(LastBox().text, "Bit is out of range");
    EXPECT_THROW(WIN30SetBit(0, 2, word), Abort);
    EXPECT_EQ(LastBox().text, "Value is out of range");
}

TEST_F(ImagingTest, AWin30ScanStepsTheBeamAndConvertsEachReading) {
    RecordingDriver& stage = UseRecorder(3);
    Settings.ImageInterfaceType = 3;
    // The signal is the X output scaled to 12 bits, plus a little on the second sample.
    win30->signal = [](std::int32_t x, std::int32_t, int samples) {
        // Dividing by 16 takes the 16-bit output to 12 bits: 65535 becomes 4095.
        std::vector<std::int16_t> r(static_cast<std::size_t>(samples), static_cast<std::int16_t>(x / 16));
        // Two more on one of two samples raises their average by 1, so the expected pixels show
        // that both samples were used.
        if (samples > 1) r[1] = static_cast<std::int16_t>(r[1] + 2);
        return r;
    };
    struct Case {
        bool xPolarity, yPolarity, signalPolarity;
    };
    // The two cases flip the three polarities together, so the expected values below choose by the
    // flag that governs them.
    for (const Case c : {Case{false, false, false}, Case{true, true, true}}) {
        win30->daOut.clear();
        // Refilled for each case because the recorder removes an answer as it is read. The answers
        // are matched to motors by the order of the reads alone, so X takes 100 and Y takes -50.
        stage.positions = {30000, 30000, 100, -50, 0, 1};  // both spectrometers, then X, Y, Z and W
        Settings.ImageInterfaceBeamXPolarity = c.xPolarity;
        Settings.ImageInterfaceBeamYPolarity = c.yPolarity;
        Settings.ImageInterfacePolarityChan1 = c.signalPolarity;
        // Channel 1, two samples per pixel, 256 x 256 pixels. The program's channel 1 is channel 0
        // on the board.
        ImageRequest request{0, 1, 2, 256, 256};
        ImageResult result;
        bool done = false;
        std::vector<std::string> labels;
        WIN30ImageGet(done, request, result, [&](const std::string& l) { labels.push_back(l); });
        ASSERT_TRUE(done);
        EXPECT_EQ(win30->lastChannel, 0);
        const auto xs = win30->Outputs(kWin30BeamX);
        const auto ys = win30->Outputs(kWin30BeamY);
        // X is sent once per pixel and Y once per row.
        ASSERT_EQ(xs.size(), 256u * 256u);
        ASSERT_EQ(ys.size(), 256u);
        // The full output range is divided among the gaps between pixels, not the pixels: 65535 /
        // 255 is exactly 257.
        EXPECT_EQ(xs[1] - xs[0], c.xPolarity ? -257 : 257);
        EXPECT_EQ(xs[0], c.xPolarity ? 65535 : 0);
        EXPECT_EQ(xs[255], c.xPolarity ? 0 : 65535);
        // Y runs against X: without its polarity the first row has the highest output.
        EXPECT_EQ(ys[0], c.yPolarity ? 0 : 65535);
        EXPECT_EQ(ys[255], c.yPolarity ? 65535 : 0);
        // Column j's X output, as 12 bits averaged over the two samples (+1),
        // inverted unless the channel's polarity is set, in 16 grey steps.
        for (int j : {1, 2, 128, 256}) {
            // A reading past 12 bits is clipped.
            const int raw = std::min(4095, xs[static_cast<std::size_t>(j - 1)] / 16 + 1);
            // Without the polarity, column 1 has output 0, so raw is 1, v is 4094 and the pixel is
            // 255. Column 256 has 65535, so raw is clipped from 4096 to 4095 and the pixel is 0.
            const int v = c.signalPolarity ? raw : 4095 - raw;
            // Pixels are counted from 1, row first. Row 7 stands for the others, since the signal
            // does not depend on Y.
            EXPECT_EQ(result.pixels(7, j), v / 16) << j;
        }
        // The label is given once per row, not once per pixel.
        EXPECT_EQ(labels.size(), 256u);
        EXPECT_EQ(labels.back(), "Getting Image (256/256)");
        // Corners: the 300 x 200 micron field around the stage position.
        EXPECT_FLOAT_EQ(result.x1, -50);
        // 100 plus half of 300 is 250, and for Y -50 less half of 200 is -150. The beam polarities
        // change the order of the scan but not these corners.
        EXPECT_FLOAT_EQ(result.x2, 250);
        EXPECT_FLOAT_EQ(result.y1, -150);
        EXPECT_FLOAT_EQ(result.y2, 50);
    }
    EXPECT_TRUE(win30->busyDuringScan);
    // The flag was set during the readings and must be released when the scan ends.
    EXPECT_FALSE(Flags.BusyFlag);
}

TEST_F(ImagingTest, NoSamplesRepeatThePreviousPixel) {
    RecordingDriver& stage = UseRecorder(3);
    // The last answer repeats, so X, Y and the other stage axes read 0.
    stage.positions = {30000, 30000, 0};
    Settings.ImageInterfaceType = 3;
    Settings.ImageInterfacePolarityChan2 = true;
    win30->signal = [](std::int32_t, std::int32_t, int samples) {
        return std::vector<std::int16_t>(static_cast<std::size_t>(samples), 1600);
    };
    ImageRequest request{0, 2, 1, 2, 2};
    ImageResult result;
    bool done = false;
    WIN30ImageGet(done, request, result, {});
    EXPECT_EQ(win30->lastChannel, 1);
    // 1600 / 16 is 100, not inverted because channel 2's polarity is set.
    EXPECT_EQ(result.pixels(2, 2), 100);
    request.samplesPerPixel = 0;
    // The first scan has used up the answers for the spectrometers.
    stage.positions = {30000, 30000, 0};
    WIN30ImageGet(done, request, result, {});
    // 0 and not 100: the value that is repeated starts afresh with the scan and is not carried
    // over from the image before.
    EXPECT_EQ(result.pixels(1, 1), 0);  // nothing read yet
}

// The step between pixels is the output range over the count less one, so a side of 1 would divide
// by 0. The refusal must come before the beam is touched, which is why no output may have been
// sent.
TEST_F(ImagingTest, ScansThatWouldDivideByZeroAreRefused) {
    struct Case {
        std::int16_t w, h;
        float magnification;
        std::string message;
    };
    const Case cases[] = {
        {1, 256, 400, "A Win30 image must be at least 2 x 2 pixels (asked for 1 x 256)"},
        {256, 1, 400, "A Win30 image must be at least 2 x 2 pixels (asked for 256 x 1)"},
        {256, 256, 0, "Magnification 0 gives no image field: the magnification must be above 0"},
    };
    for (const Case& c : cases) {
        Settings.DefaultMagnification = c.magnification;
        ImageRequest request{0, 1, 1, c.w, c.h};
        ImageResult result;
        bool done = false;
        EXPECT_THROW(WIN30ImageGet(done, request, result, {}), Abort) << c.message;
        EXPECT_EQ(LastBox().text, c.message);
        EXPECT_FALSE(done);
        EXPECT_TRUE(win30->daOut.empty());
    }
}

// The pump runs once per row. The third run sets the flag, so three rows have been sent when the
// scan fails. No box is shown for a stop, and the result stays empty instead of holding part of a
// picture.
TEST_F(ImagingTest, StopDuringAScanFailsItAfterTheCurrentRow) {
    int rows = 0;
    onPump = [&] {
        if (++rows == 3) Flags.AbortFlag = true;
    };
    ImageRequest request{0, 1, 1, 16, 16};
    ImageResult result;
    bool done = false;
    EXPECT_THROW(WIN30ImageGet(done, request, result, {}), Abort);
    EXPECT_EQ(win30->Outputs(kWin30BeamY).size(), 3u);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_FALSE(Flags.BusyFlag);
    EXPECT_TRUE(result.pixels.Empty());
}

TEST_F(ImagingTest, TheBeamIsDeflectedWithinTheField) {
    struct Case {
        float beamX, beamY;
        bool xPolarity;
        float magnification;
        std::int32_t x, y;  // -1: refused
    };
    // The stage is at 0, 0, so the beam position is the offset from the centre of the field. 75 of
    // 200 is 0.375 up, which leaves 0.125 of 65535, or 8192. -75 of 300 is 0.25 to the left, which
    // the mirror turns into 0.75, or 49151.
    const Case cases[] = {
        {0, 0, false, 400, 32767, 32767},
        {151.5f, 0, false, 400, 65534, 32767},    // 0.505 of the field: the edge
        {156, 0, false, 400, -1, -1},             // 0.52: refused
        {0, 75, false, 400, 32767, 8192},         // up the stage is down the field
        {-75, 0, true, 400, 49151, 32767},        // the X polarity mirrors
        {78, 0, false, 800, -1, -1},              // 0.52 of half the field at twice the magnification
    };
    for (const Case& c : cases) {
        win30->daOut.clear();
        op().boxes.clear();
        Settings.ImageInterfaceBeamXPolarity = c.xPolarity;
        Settings.DefaultMagnification = c.magnification;
        if (c.x < 0) {
            EXPECT_THROW(WIN30ImageBeamDeflection(1, 0, 0, c.beamX, c.beamY), Abort);
            EXPECT_EQ(LastBox().text, "Beam deflection position, " + StrNoBlank(c.beamX) +
                                          ", 0, is not valid at stage position, 0, 0, using magnification " +
                                          StrNoBlank(c.magnification));
            // A refused position must leave the beam where it was, so neither axis may have been
            // sent.
            EXPECT_TRUE(win30->daOut.empty());
            continue;
        }
        WIN30ImageBeamDeflection(1, 0, 0, c.beamX, c.beamY);
        EXPECT_EQ(win30->daOut, (std::vector<std::pair<std::int16_t, std::int32_t>>{{1, c.x}, {0, c.y}}))
            << c.beamX << "," << c.beamY;
    }
    // Mode 0 centres; other modes do nothing.
    win30->daOut.clear();
    WIN30ImageBeamDeflection(2, 0, 0, 50, 50);
    EXPECT_TRUE(win30->daOut.empty());
    WIN30ImageBeamDeflection(0, 0, 0, 50, 50);
    EXPECT_EQ(win30->daOut, (std::vector<std::pair<std::int16_t, std::int32_t>>{{1, 32767}, {0, 32767}}));
}

// The field shrinks as the magnification grows: 300 x 200 at 400 becomes 150 x 100 at 800, so X
// runs from 1000 - 75 to 1000 + 75. The stage's X polarity swaps x1 and x2 and leaves Y alone.
TEST_F(ImagingTest, TheSimulatedImageCoversTheCalibratedFieldAtThePresentMagnification) {
    CopyShippedFile("demo1.bmp");
    Settings.ImageInterfaceType = 0;
    Instrument.MotorPositions[Settings.XMotor] = 1000;
    Instrument.MotorPositions[Settings.YMotor] = 2000;
    RealTimeImageInit();
    struct Case {
        float magnification;
        bool xPolarity;
        float x1, x2, y1, y2;
    };
    const Case cases[] = {
        {400, false, 850, 1150, 1900, 2100},
        {800, false, 925, 1075, 1950, 2050},
        {800, true, 1075, 925, 1950, 2050},
    };
    for (const Case& c : cases) {
        Settings.DefaultMagnification = c.magnification;
        Settings.ImageInterfaceStageXPolarity = c.xPolarity;
        RealTimeImageStart(1);
        // A size of 0 x 0 takes the picture's own size, written back into the request. The label
        // is made before that and still shows 0x0.
        ImageRequest request{0, 1, 1, 0, 0};
        ImageResult result;
        bool done = false;
        std::string label;
        RealTimeImageGet(done, request, result, [&](const std::string& l) { label = l; });
        ASSERT_TRUE(done);
        EXPECT_EQ(label, "Getting Image (0x0)");
        EXPECT_EQ(request.width, 600);
        EXPECT_EQ(request.height, 400);
        EXPECT_FLOAT_EQ(result.x1, c.x1);
        EXPECT_FLOAT_EQ(result.x2, c.x2);
        EXPECT_FLOAT_EQ(result.y1, c.y1);
        EXPECT_FLOAT_EQ(result.y2, c.y2);
    }
}

// The setting stays at 400, so a field of 300 x 200 would mean that the reported value was
// ignored. 300 x 400 / 800 is 150.
TEST_F(ImagingTest, AnInstrumentThatReportsItsMagnificationSizesTheField) {
    CopyShippedFile("demo1.bmp");
    UseRecorder(7).magnification = 800;  // changed at the console since start-up
    Settings.ImageInterfaceType = 0;
    Instrument.MotorPositions[Settings.XMotor] = 0;
    Instrument.MotorPositions[Settings.YMotor] = 0;
    ImageRequest request{0, 1, 1, 60, 40};
    ImageResult result;
    bool done = false;
    DemoImageGet(done, request, result, {});
    EXPECT_FLOAT_EQ(result.x2 - result.x1, 150);
    EXPECT_FLOAT_EQ(result.y2 - result.y1, 100);
    // 78 units is 0.26 of the field at 400, but 0.52 of it at 800.
    EXPECT_THROW(WIN30ImageBeamDeflection(1, 0, 0, 78, 0), Abort);
    EXPECT_EQ(LastBox().text,
              "Beam deflection position, 78, 0, is not valid at stage position, 0, 0, using magnification 800");
}

TEST_F(ImagingTest, AMissingDemonstrationImageLeavesThePixels) {
    Settings.ImageInterfaceType = 0;
    ImageRequest request{0, 1, 1, 4, 4};
    ImageResult result;
    // The 1 x 1 picture is a marker: it is still there afterwards if the failure came before the
    // pixels were replaced.
    result.pixels.Redim(1, 1);
    bool done = false;
    EXPECT_THROW(DemoImageGet(done, request, result, {}), Abort);
    EXPECT_EQ(LastBox().title, "DemoImageGet");
    EXPECT_EQ(LastBox().text, "Demonstration image file " + folder() + "demo1.bmp is missing");
    EXPECT_EQ(result.pixels.Rows(), 1);
    EXPECT_FALSE(done);
}

// --- MicroImage, on a scripted library.

class ScriptedMicroImage final : public MicroImageLibrary {
public:
    // isDone at 0 means still acquiring. A getResult other than 0 is an error code that the caller
    // turns into a message.
    std::int16_t isDone = 0, getResult = 0;
    std::vector<std::string> calls;
    bool Available() override { return true; }
    std::int16_t MI32_Init() override { return 0; }
    std::int16_t MI32_SetupChannel(std::int16_t, std::int16_t c) override { return Log("SetupChannel " + std::to_string(c)); }
    std::int16_t MI32_AcquireStart(std::int16_t) override { return Log("AcquireStart"); }
    std::int16_t MI32_AcquireIsDone(std::int16_t& w, std::int16_t& h) override {
        w = 64;
        h = 48;
        return isDone;
    }
    std::int16_t MI32_GetImage(std::int16_t, std::int16_t, std::int16_t w, std::int16_t h, ImagePixels& image) override {
        // Redim takes rows first, so the height goes before the width.
        image.Redim(h, w);
        return getResult;
    }
    // The two axes have different factors, and Y changes sign, so swapped axes or corners would
    // show in the result.
    std::int16_t MI32_ConvertPixelToStageCoordinates(std::int16_t px, std::int16_t py, float& x, float& y) override {
        x = px * 2.0f;
        y = py * -3.0f;
        return 0;
    }
    std::int16_t MI32_AcquireStop(std::int16_t) override { return Log("AcquireStop"); }
    std::int16_t MI32_BeamMoveStageToPixelCoordinates(std::int32_t x, std::int32_t y) override {
        return Log("BeamMove " + std::to_string(x) + " " + std::to_string(y));
    }

private:
    std::int16_t Log(std::string what) {
        calls.push_back(std::move(what));
        return 0;
    }
};

TEST_F(ImagingTest, MicroImageDeliversTheProgramsPictureWithItsCorners) {
    ScopedLayer<ScriptedMicroImage, MicroImageLibrary> layer(SetMicroImageLibrary);
    ScriptedMicroImage& mi = *layer;
    Settings.ImageInterfaceType = 1;
    RealTimeImageInit();
    RealTimeImageStart(2);
    ImageRequest request{0, 2, 1, 0, 0};
    ImageResult result;
    bool done = false;
    RealTimeImageGet(done, request, result, {});
    EXPECT_FALSE(done);
    mi.isDone = 1;
    RealTimeImageGet(done, request, result, {});
    ASSERT_TRUE(done);
    // The request asked for 0 x 0, so this size comes from the library's answer to the done poll.
    EXPECT_EQ(result.pixels.Columns(), 64);
    EXPECT_EQ(result.pixels.Rows(), 48);
    // The first corner is pixel (0, 48), which gives 0 and -144, and the second is pixel (64, 0),
    // which gives 128 and 0.
    EXPECT_EQ(std::vector<float>({result.x1, result.y1, result.x2, result.y2}),
              std::vector<float>({0, -144, 128, 0}));
    RealTimeImageBeamDeflection(0, 0, 0, 10.4f, 20.6f);
    // 10.4 and 20.6 are rounded to the nearest whole number. The two polls did not start a second
    // acquisition.
    EXPECT_EQ(mi.calls, (std::vector<std::string>{"SetupChannel 2", "AcquireStart", "BeamMove 10 21"}));
    mi.getResult = 3;
    // A new start is needed, as a get after a finished image returns at once. isDone is still 1,
    // so this get goes on to fetch the picture and meets code 3.
    RealTimeImageStart(2);
    EXPECT_THROW(RealTimeImageGet(done, request, result, {}), Abort);
    EXPECT_EQ(LastBox().title, "MI32ImageGet");
    EXPECT_EQ(LastBox().text, "Error returned from MI32: MicroImage is busy");
}

}  // namespace
}  // namespace tarvelin::test
