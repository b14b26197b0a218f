// The MicroImage (imaging type 1) and Win30 board (type 3) drivers.

#include <algorithm>
#include <cmath>
#include <string>

#include "base/clock.h"
#include "base/config_tables.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "instrument/fault_guard.h"
#include "instrument/imaging_vendor.h"
#include "instrument/library_layer.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// Answers for a computer without MicroImage. Available() makes the initialisation refuse, and the
// calls that return 1 would be reported by MI32Check as an error.
class UnavailableMicroImage final : public MicroImageLibrary {
public:
    bool Available() override { return false; }
    std::int16_t MI32_Init() override { return 1; }
    std::int16_t MI32_SetupChannel(std::int16_t, std::int16_t) override { return 1; }
    std::int16_t MI32_AcquireStart(std::int16_t) override { return 1; }
    // Here 0 means not finished rather than success, so a poll simply reports no image yet.
    std::int16_t MI32_AcquireIsDone(std::int16_t&, std::int16_t&) override { return 0; }
    std::int16_t MI32_GetImage(std::int16_t, std::int16_t, std::int16_t, std::int16_t, ImagePixels&) override {
        return 1;
    }
    std::int16_t MI32_ConvertPixelToStageCoordinates(std::int16_t, std::int16_t, float&, float&) override { return 1; }
    std::int16_t MI32_AcquireStop(std::int16_t) override { return 1; }
    std::int16_t MI32_BeamMoveStageToPixelCoordinates(std::int32_t, std::int32_t) override { return 1; }
};

// Every routine returns -1, and the checks below take any value other than 0 as a failure.
class UnavailableWin30 final : public Win30Library {
public:
    bool Available() override { return false; }
    std::int16_t set_base(std::int16_t) override { return -1; }
    std::int16_t diag() override { return -1; }
    std::int16_t config_bd(const std::vector<std::int16_t>&) override { return -1; }
    std::int16_t set_osc(std::int16_t) override { return -1; }
    std::int16_t ad_prescaler(std::int16_t) override { return -1; }
    std::int16_t ad_clock(std::int16_t) override { return -1; }
    std::int16_t d_mode(std::int16_t, std::int16_t, std::int16_t) override { return -1; }
    std::int16_t set_gain(std::int16_t, std::int16_t) override { return -1; }
    std::int16_t da_out(std::int16_t, std::int32_t) override { return -1; }
    std::int16_t d_in(std::int16_t, std::int16_t&) override { return -1; }
    std::int16_t d_out(std::int16_t, std::int16_t) override { return -1; }
    std::int16_t mbh_chan(const std::vector<std::int16_t>&, std::int16_t, std::int16_t,
                          std::vector<std::int16_t>&) override {
        return -1;
    }
};

// --- MicroImage: failures are shown with the stop icon.

[[noreturn]] void MI32Fail(std::string_view title, const std::string& text) {
    // IOMsgBox shows the box and then raises the refusal, so control does not come back;
    // [[noreturn]] depends on that.
    IOMsgBox(text, MsgBoxStyle::Stop, title);
}

// Codes of 1 and above are failures; 0 and negative codes pass. Do not use it on
// MI32_AcquireIsDone, whose nonzero answer means finished.
void MI32Check(std::string_view title, std::int16_t code) {
    if (code >= 1) MI32Fail(title, "Error returned from MI32: " + MI32ImageError(code));
}

// A beam position as the whole number the library takes.
std::int32_t WholePixel(std::string_view title, float v) {
    // The bound lies below the 32-bit maximum of 2147483647, so neither the rounding nor the cast
    // can overflow. Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        MI32Fail(title, "Beam position" + Str(v) + " is not a pixel coordinate");
    return static_cast<std::int32_t>(std::lround(v));
}

// --- Win30: failures are shown with the exclamation icon.

[[noreturn]] void Win30Fail(std::string_view title, const std::string& text) {
    IOMsgBox(text, MsgBoxStyle::Exclamation, title);
}

// The value goes to the board as given, so callers must keep it within the output range
// themselves.
void DAOut(std::string_view title, std::int16_t channel, std::int32_t value) {
    if (Win30().da_out(channel, value) != 0) Win30Fail(title, "Win30 board D/A output error");
}

// A scan's output for step `index`: the steps are rounded, so the last one
// may overshoot full scale by a count or two.
std::int32_t ScanOutput(std::int32_t step, int index) { return std::min(kWin30FullScale, step * index); }

// Keeps the real-time timers from moving the stage while a scan pumps events.
class BusyScan {
public:
    // The earlier value is kept rather than assumed false, so a scan begun while the flag was
    // already set leaves it set. The destructor also runs when a failure or a stop unwinds the
    // scan.
    BusyScan() : was_(Flags.BusyFlag) { Flags.BusyFlag = true; }
    ~BusyScan() { Flags.BusyFlag = was_; }
    // Copying is ruled out because a second object would restore the flag a second time, perhaps
    // in the middle of a scan.
    BusyScan(const BusyScan&) = delete;
    BusyScan& operator=(const BusyScan&) = delete;

private:
    bool was_;
};

// The code is the power of two of the gain, so 8 gives 3. Any other gain, such as 3, gives -1,
// which tells the caller to leave the board's gain alone.
std::int16_t GainCode(std::int16_t gain) {
    switch (gain) {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 8: return 3;
        default: return -1;
    }
}

}  // namespace

MicroImageLibrary& MicroImage() { return LibraryLayer<MicroImageLibrary, UnavailableMicroImage>::Get(); }

std::unique_ptr<MicroImageLibrary> SetMicroImageLibrary(std::unique_ptr<MicroImageLibrary> library) {
    return LibraryLayer<MicroImageLibrary, UnavailableMicroImage>::Install(std::move(library));
}

Win30Library& Win30() { return LibraryLayer<Win30Library, UnavailableWin30>::Get(); }

std::unique_ptr<Win30Library> SetWin30Library(std::unique_ptr<Win30Library> library) {
    return LibraryLayer<Win30Library, UnavailableWin30>::Install(std::move(library));
}

std::string MI32ImageError(int code) {
    // Only 1 to 4 have a text of their own; 0 and all other codes read as undefined.
    switch (code) {
        case 1: return "MicroImage not running";
        case 2: return "MicroImage running but not responding";
        case 3: return "MicroImage is busy";
        case 4: return "Specified channel number is not available";
        default: return "Undefined error";
    }
}

void MI32ImageInit() {
    constexpr std::string_view title = "MI32ImageInit";
    IOMsgBoxGuard(title, [&] {
        // Asked first so that a missing library gets its own message instead of the text of an
        // MI32 error code.
        if (!MicroImage().Available())
            MI32Fail(title, "The MicroImage interface library is not available on this computer");
        MI32Check(title, MicroImage().MI32_Init());
    });
}

void MI32ImageStart(std::int16_t channel) {
    constexpr std::string_view title = "MI32ImageStart";
    IOMsgBoxGuard(title, [&] {
        // The channel is set up before the acquisition starts; if the set-up fails, the check
        // raises and nothing is started.
        MI32Check(title, MicroImage().MI32_SetupChannel(1, channel));
        MI32Check(title, MicroImage().MI32_AcquireStart(1));
    });
}

void MI32ImageGet(bool& done, ImageRequest& request, ImageResult& result) {
    constexpr std::string_view title = "MI32ImageGet";
    IOMsgBoxGuard(title, [&] {
        done = false;
        // The library gets copies, so the size it reports does not overwrite what the caller asked
        // for.
        std::int16_t width = request.width, height = request.height;
        if (MicroImage().MI32_AcquireIsDone(width, height) == 0) return;
        // Only a size of 0 is filled in. A request of 0 x 480 with a reported size of 640 x 512
        // becomes 640 x 480. This comes before the fetch because the fetch and both corner
        // conversions use the final size.
        if (request.width == 0) request.width = width;
        if (request.height == 0) request.height = height;
        ImagePixels pixels;
        MI32Check(title, MicroImage().MI32_GetImage(request.mode, request.channel, request.width, request.height, pixels));
        // Two opposite corners are converted: pixel (0, height) gives x1, y1 and pixel (width, 0)
        // gives x2, y2.
        MI32Check(title, MicroImage().MI32_ConvertPixelToStageCoordinates(0, request.height, result.x1, result.y1));
        MI32Check(title, MicroImage().MI32_ConvertPixelToStageCoordinates(request.width, 0, result.x2, result.y2));
        // The picture is handed over only after the fetch and both conversions have succeeded, so
        // a failure leaves the caller's earlier pixels in place and `done` false.
        result.pixels = std::move(pixels);
        done = true;
    });
}

void MI32ImageStop() {
    constexpr std::string_view title = "MI32ImageStop";
    IOMsgBoxGuard(title, [&] { MI32Check(title, MicroImage().MI32_AcquireStop(2)); });
}

// The driver table needs a close procedure for each type; this one makes no library call.
void MI32ImageClose() {}

void MI32ImageBeamDeflection(std::int16_t, float, float, float beamX, float beamY) {
    constexpr std::string_view title = "MI32ImageBeamDeflection";
    IOMsgBoxGuard(title, [&] {
        // Both arguments are checked and rounded before the library is called, so one bad
        // coordinate means the beam is not moved at all.
        MI32Check(title, MicroImage().MI32_BeamMoveStageToPixelCoordinates(WholePixel(title, beamX),
                                                                           WholePixel(title, beamY)));
    });
}

// Changes one bit of `word` in place and leaves the others alone. With word 5, setting bit 7 gives
// 133, and clearing it again gives 5.
void WIN30SetBit(std::int16_t bit, std::int16_t value, std::int16_t& word) {
    constexpr std::string_view title = "WIN30SetBit";
    if (bit < 0 || bit > 7) Win30Fail(title, "Bit is out of range");
    if (value < 0 || value > 1) Win30Fail(title, "Value is out of range");
    const auto mask = static_cast<std::int16_t>(1 << bit);
    word = static_cast<std::int16_t>(value ? (word | mask) : (word & ~mask));
}

void WIN30ImageBeamControl(bool on) {
    constexpr std::string_view title = "WIN30ImageBeamControl";
    IOMsgBoxGuard(title, [&] {
        // The port is read, changed and written back, so the bits other than bit 7 keep their
        // state.
        std::int16_t port = 0;
        if (Win30().d_in(0, port) != 0) Win30Fail(title, "Win30 board digital input error");
        // The control logic setting decides which level means on. When it is true, on writes 1 and
        // off writes 0; when it is false, on writes 0 and off writes 1.
        WIN30SetBit(7, on == Settings.ImageInterfaceControlLogic ? 1 : 0, port);
        if (Win30().d_out(0, port) != 0) Win30Fail(title, "Win30 board digital output error");
    });
}

void WIN30ImageBeamCenter() {
    constexpr std::string_view title = "WIN30ImageBeamCenter";
    IOMsgBoxGuard(title, [&] {
        // Half of the 65534 scale used for deflection, so it matches a deflection of zero: (0 +
        // 0.5) * 65534 = 32767.
        DAOut(title, kWin30BeamX, 32767);
        DAOut(title, kWin30BeamY, 32767);
    });
}

void WIN30ImageInit() {
    constexpr std::string_view title = "WIN30ImageInit";
    IOMsgBoxGuard(title, [&] {
        if (!Win30().Available()) Win30Fail(title, "The Win30 board library is not available on this computer");
        // The base address has to be set before any other board call; the diagnosis that follows
        // shows whether a board answers there.
        Win30().set_base(Settings.ImageInterfaceBaseAddress);
        if (Win30().diag() != 0) Win30Fail(title, "Win30 board faulty or not found (Diag)");
        // Only the exact text unipolar5 selects 1; any other range setting gives 0.
        const std::int16_t unipolar = Settings.ImageInterfaceADRange == "unipolar5" ? 1 : 0;
        if (Win30().config_bd({15, 6, 7, 0, 0, 1, unipolar, 0, 1, 0}) != 0)
            Win30Fail(title, "Win30 board faulty or not found (Config)");
        if (Win30().set_osc(100) != 0) Win30Fail(title, "Unable to set Win30 board clock");
        Win30().ad_prescaler(2);
        Win30().ad_clock(2);
        Win30().d_mode(0, 1, 1);
        // A gain the board has no code for is passed over without an error. The board counts the
        // two signal channels as 0 and 1.
        if (const auto code = GainCode(Settings.ImageInterfaceProgrammableGain1); code >= 0) Win30().set_gain(0, code);
        if (const auto code = GainCode(Settings.ImageInterfaceProgrammableGain2); code >= 0) Win30().set_gain(1, code);
        // The initialisation ends in the same state as a stop: beam centred, then beam control
        // off.
        WIN30ImageBeamCenter();
        WIN30ImageBeamControl(false);
    });
}

// The channel is not needed yet: WIN30ImageGet takes it from the request and performs the whole
// scan itself.
void WIN30ImageStart(std::int16_t) { WIN30ImageBeamControl(true); }

void WIN30ImageStop() {
    WIN30ImageBeamCenter();
    WIN30ImageBeamControl(false);
}

void WIN30ImageClose() { WIN30ImageStop(); }

// Scans the complete picture within one call, so it either finishes with `done` true or raises;
// there is no partial answer to poll for. Row by row it sets the Y output, steps X across the row
// and turns the averaged readings of each point into a grey level.
void WIN30ImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label) {
    constexpr std::string_view title = "WIN30ImageGet";
    IOMsgBoxGuard(title, [&] {
        const int width = request.width, height = request.height;
        // The beam steps are full scale divided by one less than the size.
        if (width < 2 || height < 2)
            Win30Fail(title, "A Win30 image must be at least 2 x 2 pixels (asked for " + StrNoBlank(width) + " x " +
                                 StrNoBlank(height) + ")");
        if (request.channel != 1 && request.channel != 2)
            Win30Fail(title, "Image signal channel" + Str(static_cast<int>(request.channel)) + " is not 1 or 2");
        // Read before the scan, so an unusable magnification is refused before the beam is
        // stepped.
        const float magnification = ImageFieldMagnification(title);

        const BusyScan busy;
        // A width of 5 has four steps, each a quarter of full scale, so the outputs run from 0 to
        // full scale. With a width of 2 the single step is full scale itself.
        const auto stepX = static_cast<std::int32_t>(std::lround(double(kWin30FullScale) / (width - 1)));
        const auto stepY = static_cast<std::int32_t>(std::lround(double(kWin30FullScale) / (height - 1)));
        // A channel whose polarity setting is false has its readings inverted.
        const bool inverted =
            request.channel == 1 ? !Settings.ImageInterfacePolarityChan1 : !Settings.ImageInterfacePolarityChan2;
        // The board numbers channels from 0, so signal channel 1 is sent as 0.
        const std::vector<std::int16_t> channels = {static_cast<std::int16_t>(request.channel - 1), 255};
        ImagePixels pixels(height, width);
        int value = 0;
        for (int i = 1; i <= height; ++i) {
            const std::int32_t y = ScanOutput(stepY, i - 1);
            // With both polarities off, Y runs down from full scale while X, set below, runs up
            // from 0; switching a polarity on reverses that axis.
            DAOut(title, kWin30BeamY, Settings.ImageInterfaceBeamYPolarity ? y : kWin30FullScale - y);
            for (int j = 1; j <= width; ++j) {
                const std::int32_t x = ScanOutput(stepX, j - 1);
                DAOut(title, kWin30BeamX, Settings.ImageInterfaceBeamXPolarity ? kWin30FullScale - x : x);
                // Guards the division by the sample count. With a count of 0 or less nothing is
                // read and each pixel stays 0.
                if (request.samplesPerPixel > 0) {
                    std::vector<std::int16_t> readings;
                    // The length is checked along with the status because the sum below indexes
                    // one reading per sample.
                    if (Win30().mbh_chan(channels, request.samplesPerPixel, 0, readings) != 0 ||
                        readings.size() < static_cast<std::size_t>(request.samplesPerPixel))
                        Win30Fail(title, "Win30 board A/D input error");
                    long sum = 0;
                    for (int k = 0; k < request.samplesPerPixel; ++k) sum += readings[static_cast<std::size_t>(k)];
                    // A 12-bit reading: anything beyond it is clipped to the range.
                    value = static_cast<int>(std::clamp(sum / request.samplesPerPixel, 0L, 4095L));
                    // Mirrors the value within the 12-bit range: 1000 becomes 3095.
                    if (inverted) value = 4095 - value;
                }
                // Sixteen reading steps make one grey level, so 0 to 4095 maps onto 0 to 255: 2048
                // gives 128 and 3095 gives 193.
                pixels(i, j) = static_cast<std::uint8_t>(value / 16);
            }
            // The label may be an empty function, and calling one would throw.
            if (label) label("Getting Image (" + StrNoBlank(i) + "/" + StrNoBlank(height) + ")");
            // Events are pumped once per row, which lets the operator's stop request arrive; it is
            // acted on right after, so a stop takes effect at the end of a row.
            PumpEvents();
            // Leaves before `result` is written, so a stopped scan delivers no partial picture.
            if (WaitStopped()) throw Abort{};
        }

        // The positions are refreshed first because the image field is centred on the present
        // stage position.
        RealTimeGetAllPositions();
        ImageFieldCorners(title, Instrument.MotorPositions[Settings.XMotor],
                          Instrument.MotorPositions[Settings.YMotor], magnification, result);
        result.pixels = std::move(pixels);
        done = true;
    });
}

void WIN30ImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY) {
    constexpr std::string_view title = "WIN30ImageBeamDeflection";
    IOMsgBoxGuard(title, [&] {
        // Mode 0 gives the beam back: control off, outputs centred, and no magnification needed.
        if (mode == 0) {
            WIN30ImageBeamControl(false);
            WIN30ImageBeamCenter();
            return;
        }
        if (mode != 1) return;
        WIN30ImageBeamControl(true);
        const float magnification = ImageFieldMagnification(title);
        // The field in microns shrinks as the magnification grows: 100 microns calibrated at 1000
        // become 50 at 2000.
        const float fieldWidth = Settings.ImageInterfaceCalXMicrons * Settings.ImageInterfaceCalMag / magnification;
        const float fieldHeight = Settings.ImageInterfaceCalYMicrons * Settings.ImageInterfaceCalMag / magnification;
        // The offset as a fraction of the field, with 0 at the centre and 0.5 at the edge. An
        // offset of 0.01 stage units at 1000 microns per unit is 10 microns, or 0.2 of a 50 micron
        // field. Y is negated, so with its polarity off a larger stage Y gives a smaller output.
        float fx = (beamX - stageX) * Tables.MotUnitsToAngstromMicron[Settings.XMotor] / fieldWidth;
        float fy = -((beamY - stageY) * Tables.MotUnitsToAngstromMicron[Settings.YMotor] / fieldHeight);
        // A point may lie slightly past the edge: 0.505 is accepted and then clamped to 0.5, while
        // 0.52 is refused. The finite test also catches a field size of zero.
        if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > 0.51f || std::fabs(fy) > 0.51f)
            Win30Fail(title, "Beam deflection position, " + StrNoBlank(beamX) + ", " + StrNoBlank(beamY) +
                                 ", is not valid at stage position, " + StrNoBlank(stageX) + ", " +
                                 StrNoBlank(stageY) + ", using magnification " + StrNoBlank(magnification));
        fx = std::clamp(fx, -0.5f, 0.5f);
        fy = std::clamp(fy, -0.5f, 0.5f);
        // Applied about the centre, which mirrors the position just as the same setting mirrors
        // the scan.
        if (Settings.ImageInterfaceBeamXPolarity) fx = -fx;
        if (Settings.ImageInterfaceBeamYPolarity) fy = -fy;
        // Maps -0.5 to 0.5 onto 0 to 65534, which is why the clamp must come first. A fraction of
        // 0.2 gives 0.7 * 65534, rounded to 45874; with the polarity on it is -0.2 and gives
        // 19660.
        DAOut(title, kWin30BeamX, static_cast<std::int32_t>(std::lround((fx + 0.5) * 65534)));
        DAOut(title, kWin30BeamY, static_cast<std::int32_t>(std::lround((fy + 0.5) * 65534)));
    });
}

}  // namespace tarvelin
