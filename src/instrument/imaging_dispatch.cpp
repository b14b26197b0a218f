/*
 * Routes the imaging calls of the program to the driver chosen by Settings.ImageInterfaceType and
 * works out the stage field that an image covers. Each dispatcher returns at once when no
 * interface is present and otherwise runs inside ImageGuard. The initialisation must succeed
 * first, since the other dispatchers refuse until it has set the flag in ImageState; a start then
 * clears ImageDone, and polls reach the driver until one reports the image finished. Drivers come
 * from a table of slots, where a replacement can be installed for a type. The two field functions
 * at the end serve the drivers and do not pass through the dispatch.
 */
#include <cmath>
#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/driver_slots.h"
#include "instrument/imaging.h"
#include "instrument/imaging_vendor.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "instrument/realtime_contract.h"
#include "instrument/sx50_image.h"

namespace tarvelin {

namespace {

// A driver made of the procedures of one imaging type.
template <void (*InitF)(), void (*StartF)(std::int16_t),
          void (*GetF)(bool&, ImageRequest&, ImageResult&, const ImageProgressLabel&), void (*StopF)(),
          void (*CloseF)(), void (*DeflectF)(std::int16_t, float, float, float, float)>
class ImageProcedures final : public ImageDriver {
public:
    void Init() override { InitF(); }
    void Start(std::int16_t channel) override { StartF(channel); }
    bool Get(ImageRequest& q, ImageResult& r, const ImageProgressLabel& label) override {
        // Starts as false, so a procedure that returns without touching it reports an image still
        // in progress.
        bool done = false;
        GetF(done, q, r, label);
        return done;
    }
    void Stop() override { StopF(); }
    void Close() override { CloseF(); }
    void BeamDeflection(std::int16_t mode, float sx, float sy, float bx, float by) override {
        DeflectF(mode, sx, sy, bx, by);
    }
};

// The simulated beam has nowhere to go.
void DemoImageBeamDeflection(std::int16_t, float, float, float, float) {}
// The MicroImage program and the console show their own progress.
void MI32Get(bool& done, ImageRequest& q, ImageResult& r, const ImageProgressLabel&) { MI32ImageGet(done, q, r); }
void SX50Get(bool& done, ImageRequest& q, ImageResult& r, const ImageProgressLabel&) { SX50ImageGet(done, q, r); }

// Binds each type number to its set of procedures at compile time. The default covers type 3 and
// every number without a case of its own.
std::unique_ptr<ImageDriver> MakeOwnDriver(std::int16_t type) {
    switch (type) {
        case 0:
            return std::make_unique<ImageProcedures<DemoImageInit, DemoImageStart, DemoImageGet, DemoImageStop,
                                                    DemoImageClose, DemoImageBeamDeflection>>();
        case 1:
            return std::make_unique<ImageProcedures<MI32ImageInit, MI32ImageStart, MI32Get, MI32ImageStop,
                                                    MI32ImageClose, MI32ImageBeamDeflection>>();
        case 2:
            return std::make_unique<ImageProcedures<SX50ImageInit, SX50ImageStart, SX50Get, SX50ImageStop,
                                                    SX50ImageClose, SX50ImageBeamDeflection>>();
        default:
            return std::make_unique<ImageProcedures<WIN30ImageInit, WIN30ImageStart, WIN30ImageGet, WIN30ImageStop,
                                                    WIN30ImageClose, WIN30ImageBeamDeflection>>();
    }
}

DriverSlots<ImageDriver, kImageInterfaceTypes>& Drivers() {
    // A static local is built on the first call, so the table exists before anyone can use or
    // replace a driver.
    static DriverSlots<ImageDriver, kImageInterfaceTypes> drivers(MakeOwnDriver);
    return drivers;
}

// Settings are read on every call, so a changed interface type takes effect at the next dispatch.
ImageDriver& Configured() { return ImageInterfaceDriver(Settings.ImageInterfaceType); }

// The common gate of every dispatcher but the initialisation.
void ImagingCheckInitialized(std::string_view title) {
    // The flag is set only by RealTimeImageInit, after the driver's own initialisation has
    // returned.
    if (!ImageState.ImageInterfaceInitialized) Fail(title, "Image interface not initialized");
}

}  // namespace

ImageDriver& ImageInterfaceDriver(std::int16_t type) { return Drivers().Of(type); }

std::unique_ptr<ImageDriver> SetImageDriver(std::int16_t type, std::unique_ptr<ImageDriver> driver) {
    return Drivers().Install(type, std::move(driver));
}

void RealTimeImageInit() {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageInit", [] {
        RealTimeTrace("Image interface initializing...");
        Configured().Init();
        // Reached only if Init did not raise; a failed first attempt leaves the flag false and the
        // other dispatchers closed.
        ImageState.ImageInterfaceInitialized = true;
        RealTimeTrace("Image interface initialized");
    });
}

void RealTimeImageStart(std::int16_t channel) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageStart", [&] {
        ImagingCheckInitialized("RealTimeImageStart");
        RealTimeTrace("Starting image acquisition...");
        Configured().Start(channel);
        // Cleared only after the driver has started. If the start raises, ImageDone keeps its old
        // value, and when that is true the next poll returns without asking the driver.
        ImageState.ImageDone = false;
        RealTimeTrace("Image acquisition started");
    });
}

void RealTimeImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageGet", [&] {
        ImagingCheckInitialized("RealTimeImageGet");
        if (ImageState.ImageDone) return;
        // The driver answers into a local, so if it raises, both `done` and ImageDone stay
        // unchanged.
        bool answer = false;
        {
            // The inner block ends the hourglass as soon as the driver returns, also when it
            // raises.
            Hourglass busy;
            answer = Configured().Get(request, result, label);
        }
        done = answer;
        ImageState.ImageDone = answer;
        if (answer) RealTimeTrace("Image acquisition completed");
    });
}

void RealTimeImageStop() {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageStop", [] {
        ImagingCheckInitialized("RealTimeImageStop");
        RealTimeTrace("Stopping image interface...");
        Configured().Stop();
        RealTimeTrace("Image interface stopped");
    });
}

void RealTimeImageClose() {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageClose", [] {
        // Closing can write to the hardware: the Win30 driver centres the beam as it closes, so an
        // uninitialised interface is refused here too.
        ImagingCheckInitialized("RealTimeImageClose");
        RealTimeTrace("Image interface closing...");
        Configured().Close();
        RealTimeTrace("Image interface closed");
    });
}

void RealTimeImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageBeamDeflection", [&] {
        ImagingCheckInitialized("RealTimeImageBeamDeflection");
        // The mode only picks the trace text here; the driver receives it unchanged.
        RealTimeTrace(mode == 1 ? "Setting beam deflection..." : "Centering beam...");
        Configured().BeamDeflection(mode, stageX, stageY, beamX, beamY);
        RealTimeTrace("Beam deflection set");
    });
}

float ImageFieldMagnification(std::string_view title) {
    // The instrument's own reading where it has one: the operator may have
    // changed the magnification since the program started.
    float magnification = Settings.DefaultMagnification;
    // The default is passed in by reference and stays in force unless the call replaces it.
    RealTimeGetMagnification(magnification);
    // Writing the test as !(magnification > 0) also catches NaN. Infinity is refused because it
    // would shrink the field to nothing.
    if (!(magnification > 0) || !std::isfinite(magnification))
        Fail(title, "Magnification" + Str(magnification) + " gives no image field: the magnification must be above 0");
    return magnification;
}

void ImageFieldCorners(std::string_view title, float x, float y, float magnification, ImageResult& result) {
    const float ux = Tables.MotUnitsToAngstromMicron[Settings.XMotor];
    const float uy = Tables.MotUnitsToAngstromMicron[Settings.YMotor];
    // Both factors are divisors below. When both are 0 the message names X.
    if (ux == 0 || uy == 0)
        Fail(title, "The stage axes have no microns per stage unit (MotUnitsToAngstromMicron is 0 for " +
                        std::string(ux == 0 ? "X" : "Y") + "): the image field cannot be placed on the stage");
    // The caller must pass a magnification other than 0, such as one from ImageFieldMagnification.
    // With 100 microns calibrated at 1000, a magnification of 2000 gives a ratio of 0.5; at 1000
    // microns per stage unit the half width is 100 / 1000 * 0.5 / 2 = 0.025, so a field centred on
    // 10 runs from 9.975 to 10.025.
    const float ratio = Settings.ImageInterfaceCalMag / magnification;
    const float halfWidth = Settings.ImageInterfaceCalXMicrons / ux * ratio / 2;
    const float halfHeight = Settings.ImageInterfaceCalYMicrons / uy * ratio / 2;
    result.x1 = x - halfWidth;
    result.x2 = x + halfWidth;
    result.y1 = y - halfHeight;
    result.y2 = y + halfHeight;
    // After an exchange x1 is the larger coordinate, so code that uses the corners must not assume
    // x1 < x2.
    if (Settings.ImageInterfaceStageXPolarity) std::swap(result.x1, result.x2);
    if (Settings.ImageInterfaceStageYPolarity) std::swap(result.y1, result.y2);
}

}  // namespace tarvelin
