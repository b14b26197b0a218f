#pragma once
// Digitizing stage points on an image of the specimen: the image settings,
// the acquisition through the imaging interface into TEMP.BMP of the program
// folder, the conversion of a position on the shown picture into stage
// coordinates, and the check that the selected sample's earlier image
// points were taken at the same magnification and beam centre. The Image
// window holds the picture and the clicks and calls these for the work.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/typed_number.h"
#include "positions/position_view.h"

namespace tarvelin {

// The image settings, for the program run.
struct ImageDigitizeState {
    std::int16_t ImageChannel = 1;
    std::int16_t ImageAverages = 5;
    int ImageSizeIndex = 0;
    std::array<int, 4> ImageSizes{128, 256, 512, 1024};
    int ImageWidth = 0, ImageHeight = 0;
    long ImageNumberOfPoints = 50;
    std::vector<std::uint8_t> ImageBytes;  // stride x height, the bottom row first
    // Stage X of the picture's left and right edges, Y of its bottom and
    // top; both edges of an axis 0: no image loaded.
    float ImageXLeft = 0, ImageYBottom = 0, ImageXRight = 0, ImageYTop = 0;
    bool ImageInProgress = false;
};

inline ImageDigitizeState ImageDigitize;

// The Image window's setting controls as texts.
struct ImageFields {
    std::int16_t Channel = 1;
    std::string Averages;
    int SizeIndex = 0;
    // Left alone, the defaults they were filled with, not their shown text.
    ShownNumber Magnification, Kilovolts;
    std::string NumberOfPoints;
};

// Shows the acquisition's progress where the operator watches it.
using ImageStatusLine = std::function<void(const std::string&)>;

// The settings as the window opens: defaults for unset values and the
// instrument's magnification.
ImageFields DigitizeImageLoadFields();
void DigitizeImageSave(const ImageFields& fields);
void DigitizeImageStart(const ImageStatusLine& status);
// Polls the acquisition; true when it finished and the picture was written
// to `DigitizeImageFile()`. `edgesChanged` tells that the new image covers
// another stage area, so the dots of the old one no longer apply.
bool DigitizeImageGet(const ImageStatusLine& status, bool& edgesChanged);
void DigitizeImageStop(const ImageStatusLine& status);
// Forgets the image: every edge 0.
void DigitizeImageClose();
bool DigitizeImageLoaded();
// Why the Image window can acquire no image: the imaging interface is
// switched off, named with the setting and the file that switch it on;
// empty while it is on.
std::string DigitizeImageOffText();
// The refusal, titled `title`, of an action that needs an image when none is
// loaded: how to get one, or with imaging off why there can be none.
[[noreturn]] void DigitizeImageRefuseNoImage(std::string_view title);
// TEMP.BMP in the program folder.
std::string DigitizeImageFile();

// The stage X and Y of position (x, y) on a picture box `boxWidth` x
// `boxHeight` (the picture stretched to it, y down from its top); false
// for a box without size.
bool DigitizeImageGetPosition(double x, double y, double boxWidth, double boxHeight, float& stageX, float& stageY);

// Before every image point or traverse: the selected sample's image
// magnification and beam centre must be those of its earlier points, else
// they are stored now. Returns the sample's row.
std::int16_t DigitizeImageUpdatePosition(const PositionView& view);

}  // namespace tarvelin
