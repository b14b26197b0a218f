#include <array>
#include <cmath>
#include <string>

#include "drivers/sx50_image.h"
#include "instrument/imaging.h"
#include "instrument/imaging_vendor.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"
#include "shell/config_tables.h"
#include "shell/errors.h"
#include "shell/operator.h"
#include "shell/settings.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

class DemoImaging final : public ImageDriver {
public:
    void Init() override { DemoImageInit(); }
    void Start(std::int16_t channel) override { DemoImageStart(channel); }
    bool Get(ImageRequest& q, ImageResult& r, const ImageProgressLabel& label) override {
        bool done = false;
        DemoImageGet(done, q, r, label);
        return done;
    }
    void Stop() override { DemoImageStop(); }
    void Close() override { DemoImageClose(); }
    // The simulated beam has nowhere to go.
    void BeamDeflection(std::int16_t, float, float, float, float) override {}
};

class MicroImaging final : public ImageDriver {
public:
    void Init() override { MI32ImageInit(); }
    void Start(std::int16_t channel) override { MI32ImageStart(channel); }
    bool Get(ImageRequest& q, ImageResult& r, const ImageProgressLabel&) override {
        bool done = false;
        MI32ImageGet(done, q, r);
        return done;
    }
    void Stop() override { MI32ImageStop(); }
    void Close() override { MI32ImageClose(); }
    void BeamDeflection(std::int16_t mode, float sx, float sy, float bx, float by) override {
        MI32ImageBeamDeflection(mode, sx, sy, bx, by);
    }
};

class SX50Imaging final : public ImageDriver {
public:
    void Init() override { SX50ImageInit(); }
    void Start(std::int16_t channel) override { SX50ImageStart(channel); }
    bool Get(ImageRequest& q, ImageResult& r, const ImageProgressLabel&) override {
        bool done = false;
        SX50ImageGet(done, q, r);
        return done;
    }
    void Stop() override { SX50ImageStop(); }
    void Close() override { SX50ImageClose(); }
    void BeamDeflection(std::int16_t mode, float sx, float sy, float bx, float by) override {
        SX50ImageBeamDeflection(mode, sx, sy, bx, by);
    }
};

class Win30Imaging final : public ImageDriver {
public:
    void Init() override { WIN30ImageInit(); }
    void Start(std::int16_t channel) override { WIN30ImageStart(channel); }
    bool Get(ImageRequest& q, ImageResult& r, const ImageProgressLabel& label) override {
        bool done = false;
        WIN30ImageGet(done, q, r, label);
        return done;
    }
    void Stop() override { WIN30ImageStop(); }
    void Close() override { WIN30ImageClose(); }
    void BeamDeflection(std::int16_t mode, float sx, float sy, float bx, float by) override {
        WIN30ImageBeamDeflection(mode, sx, sy, bx, by);
    }
};

std::unique_ptr<ImageDriver> MakeOwnDriver(std::int16_t type) {
    switch (type) {
        case 0: return std::make_unique<DemoImaging>();
        case 1: return std::make_unique<MicroImaging>();
        case 2: return std::make_unique<SX50Imaging>();
        default: return std::make_unique<Win30Imaging>();
    }
}

std::array<std::unique_ptr<ImageDriver>, kImageInterfaceTypes>& Drivers() {
    static std::array<std::unique_ptr<ImageDriver>, kImageInterfaceTypes> drivers = [] {
        std::array<std::unique_ptr<ImageDriver>, kImageInterfaceTypes> d;
        for (std::int16_t t = 0; t < kImageInterfaceTypes; ++t) d[static_cast<std::size_t>(t)] = MakeOwnDriver(t);
        return d;
    }();
    return drivers;
}

ImageDriver& Configured() { return ImageInterfaceDriver(Settings.ImageInterfaceType); }

// The common gate of every dispatcher but the initialisation.
void CheckInitialized(std::string_view title) {
    if (!ImageState.ImageInterfaceInitialized) Fail(title, "Image interface not initialized");
}


}  // namespace

ImageDriver& ImageInterfaceDriver(std::int16_t type) {
    if (type < 0 || type >= kImageInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    return *Drivers()[static_cast<std::size_t>(type)];
}

std::unique_ptr<ImageDriver> SetImageDriver(std::int16_t type, std::unique_ptr<ImageDriver> driver) {
    if (type < 0 || type >= kImageInterfaceTypes) ThrowRunTimeError(kSubscriptOutOfRange);
    auto& slot = Drivers()[static_cast<std::size_t>(type)];
    std::swap(slot, driver);
    if (!slot) slot = MakeOwnDriver(type);
    return driver;
}

void RealTimeImageInit() {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageInit", [] {
        RealTimeTrace("Image interface initializing...");
        Configured().Init();
        ImageState.ImageInterfaceInitialized = true;
        RealTimeTrace("Image interface initialized");
    });
}

void RealTimeImageStart(std::int16_t channel) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageStart", [&] {
        CheckInitialized("RealTimeImageStart");
        RealTimeTrace("Starting image acquisition...");
        Configured().Start(channel);
        ImageState.ImageDone = false;
        RealTimeTrace("Image acquisition started");
    });
}

void RealTimeImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageGet", [&] {
        CheckInitialized("RealTimeImageGet");
        if (ImageState.ImageDone) return;
        bool answer = false;
        {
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
        CheckInitialized("RealTimeImageStop");
        RealTimeTrace("Stopping image interface...");
        Configured().Stop();
        RealTimeTrace("Image interface stopped");
    });
}

void RealTimeImageClose() {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageClose", [] {
        CheckInitialized("RealTimeImageClose");
        RealTimeTrace("Image interface closing...");
        Configured().Close();
        RealTimeTrace("Image interface closed");
    });
}

void RealTimeImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY) {
    if (!Settings.ImageInterfacePresent) return;
    ImageGuard("RealTimeImageBeamDeflection", [&] {
        CheckInitialized("RealTimeImageBeamDeflection");
        RealTimeTrace(mode == 1 ? "Setting beam deflection..." : "Centering beam...");
        Configured().BeamDeflection(mode, stageX, stageY, beamX, beamY);
        RealTimeTrace("Beam deflection set");
    });
}

float ImageFieldMagnification(std::string_view title) {
    const float magnification = Settings.DefaultMagnification;
    if (!(magnification > 0) || !std::isfinite(magnification))
        Fail(title, "Magnification" + Str(magnification) + " gives no image field: the magnification must be above 0");
    return magnification;
}

void ImageFieldCorners(std::string_view title, float x, float y, float magnification, ImageResult& result) {
    const float ux = Tables.MotUnitsToAngstromMicron[Settings.XMotor];
    const float uy = Tables.MotUnitsToAngstromMicron[Settings.YMotor];
    if (ux == 0 || uy == 0)
        Fail(title, "The stage axes have no microns per stage unit (MotUnitsToAngstromMicron is 0 for " +
                        std::string(ux == 0 ? "X" : "Y") + "): the image field cannot be placed on the stage");
    const float ratio = Settings.ImageInterfaceCalMag / magnification;
    const float halfWidth = Settings.ImageInterfaceCalXMicrons / ux * ratio / 2;
    const float halfHeight = Settings.ImageInterfaceCalYMicrons / uy * ratio / 2;
    result.x1 = x - halfWidth;
    result.x2 = x + halfWidth;
    result.y1 = y - halfHeight;
    result.y2 = y + halfHeight;
    if (Settings.ImageInterfaceStageXPolarity) std::swap(result.x1, result.x2);
    if (Settings.ImageInterfaceStageYPolarity) std::swap(result.y1, result.y2);
}

}  // namespace tarvelin
