#pragma once
// The imaging interface: acquires a grey-level picture of the sample area
// under the beam (for digitizing positions on an image) and deflects the
// beam to a point of that picture. The dispatchers select the driver of
// Settings.ImageInterfaceType (0 simulated, 1 MicroImage, 2 SX-50/51,
// 3 Win30 board) and do nothing unless Settings.ImageInterfacePresent.
// RealTimeImageInit and RealTimeImageClose, which the program's start-up and
// shutdown call, are declared with the interface start-up in
// instrument/realtime.h.
//
// An image is rows 1..height by columns 1..width of grey levels 0..255, row 1
// at the top, with the stage coordinates of two opposite corners: x1, y1 the
// minimum corner and x2, y2 the maximum one, in stage units (the stage
// polarities may exchange them).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/errors.h"
#include "base/grid.h"

namespace tarvelin {

using ImagePixels = Grid2<std::uint8_t>;
// Shows a progress line where the operator watches the acquisition.
using ImageProgressLabel = std::function<void(const std::string&)>;

struct ImageRequest {
    std::int16_t mode = 0;
    std::int16_t channel = 1;          // signal channel 1 or 2
    std::int16_t samplesPerPixel = 1;  // readings averaged into one pixel
    std::int16_t width = 0;            // 0: the picture's own size, where a driver has one
    std::int16_t height = 0;
};

struct ImageResult {
    ImagePixels pixels;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct ImageInterfaceState {
    bool ImageInterfaceInitialized = false;  // set by a successful initialisation
    bool ImageDone = true;                   // the last poll's answer; cleared by a start
};

inline ImageInterfaceState ImageState;

void RealTimeImageStart(std::int16_t channel);
// Polls the acquisition; when done, the image and its corners are in `result`
// and `request` holds the size delivered. While the last image is done it
// returns at once and leaves `done` as it was.
void RealTimeImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label);
void RealTimeImageStop();
// Mode 1 deflects the beam to (beamX, beamY) relative to the stage position
// (stageX, stageY); any other mode centres it.
void RealTimeImageBeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY);

// The driver of one imaging type; each reports its own failures and raises a refusal.
class ImageDriver {
public:
    virtual ~ImageDriver() = default;
    virtual void Init() = 0;
    virtual void Start(std::int16_t channel) = 0;
    virtual bool Get(ImageRequest& request, ImageResult& result, const ImageProgressLabel& label) = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual void BeamDeflection(std::int16_t mode, float stageX, float stageY, float beamX, float beamY) = 0;
};

inline constexpr std::int16_t kImageInterfaceTypes = 4;  // 0..3

ImageDriver& ImageInterfaceDriver(std::int16_t type);
// Installs `driver` for `type` (nullptr restores the program's own) and
// returns the one it replaces.
std::unique_ptr<ImageDriver> SetImageDriver(std::int16_t type, std::unique_ptr<ImageDriver> driver);

// --- What the dispatchers and drivers share.

// Runs `body`; a run-time fault inside it is shown in a plain box with the
// stop icon titled `title` (not written to the error file), then Abort.
template <class F>
void ImageGuard(std::string_view title, F&& body) {
    try {
        std::forward<F>(body)();
    } catch (const std::exception& e) {
        Fail(title, e.what(), 16);
    }
}

// The magnification the field is at: the instrument's present one where it
// reports one, else DefaultMagnification. Refuses 0, which would make the
// field infinitely wide.
float ImageFieldMagnification(std::string_view title);

// The stage extent of a field centred on stage (x, y): the calibrated width
// and height scaled from ImageInterfaceCalMag to `magnification`, converted
// to stage units, with the stage polarities applied. Fails, titled `title`,
// when a stage axis has no unit conversion.
void ImageFieldCorners(std::string_view title, float x, float y, float magnification, ImageResult& result);

// The simulated imaging (type 0): the picture is demo1.bmp of the program folder.
void DemoImageInit();
void DemoImageStart(std::int16_t channel);
void DemoImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label);
void DemoImageStop();
void DemoImageClose();

}  // namespace tarvelin
