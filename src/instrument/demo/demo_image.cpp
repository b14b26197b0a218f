// The simulated imaging: the picture is the demonstration bitmap of the
// program folder, placed on the stage around the present X and Y position
// at the size the calibrated field has at the present magnification.

#include <filesystem>

#include "base/bmp_file.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/imaging.h"

namespace tarvelin {

void DemoImageInit() {}
void DemoImageStart(std::int16_t) {}
void DemoImageStop() {}
void DemoImageClose() {}

void DemoImageGet(bool& done, ImageRequest& request, ImageResult& result, const ImageProgressLabel& label) {
    ImageGuard("DemoImageGet", [&] {
        if (label) label("Getting Image (" + StrNoBlank(int(request.width)) + "x" + StrNoBlank(int(request.height)) + ")");
        PumpEvents();
        const std::string path = Files.ProgramPath + "demo1.bmp";
        if (!std::filesystem::exists(path)) Fail("DemoImageGet", "Demonstration image file " + path + " is missing");
        const float magnification = ImageFieldMagnification("DemoImageGet");
        BMPLoadArrayFromBMPFile(request.width, request.height, result.pixels, path);
        ImageFieldCorners("DemoImageGet", Instrument.MotorPositions[Settings.XMotor],
                          Instrument.MotorPositions[Settings.YMotor], magnification, result);
        done = true;
    });
}

}  // namespace tarvelin
