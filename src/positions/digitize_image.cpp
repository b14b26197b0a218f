/*
 * Carries one picture from settings to stage points through the shared ImageDigitize state and the
 * program defaults in Settings. Saving fixes the picture size that starting relies on; starting
 * sets the instrument and marks the image in progress; getting is called repeatedly until the
 * picture is delivered, then keeps its pixels and stage edges and stops the acquisition itself.
 * Those edges are what turns a position in the picture box into stage coordinates, and all-zero
 * edges on an axis stand for no image. Before points are stored, the sample's recorded
 * magnification and beam centre are compared with the instrument's present ones.
 */
#include "positions/digitize_image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/bmp_file.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "database/position_samples.h"
#include "instrument/imaging.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "positions/automate_lists.h"

namespace tarvelin {

namespace {

// An empty status function is allowed: the text is then dropped instead of calling an empty
// std::function, which would throw.
void DigitizeImageSay(const ImageStatusLine& status, const std::string& text) {
    if (status) status(text);
}

}  // namespace

ImageFields DigitizeImageLoadFields() {
    ImageDigitizeState& s = ImageDigitize;
    // A zero counts as unset and is replaced in the shared state itself, not just in the returned
    // fields, so later steps see the same defaults.
    if (s.ImageChannel == 0) s.ImageChannel = 1;
    if (s.ImageAverages == 0) s.ImageAverages = 5;
    if (s.ImageNumberOfPoints == 0) s.ImageNumberOfPoints = 50;
    // Read before the fields are filled, so that the box shows the instrument's present
    // magnification rather than the last one saved.
    RealTimeGetMagnification(Settings.DefaultMagnification);
    ImageFields f;
    f.Channel = s.ImageChannel;
    f.Averages = StrNoBlank(int(s.ImageAverages));
    f.SizeIndex = std::clamp(s.ImageSizeIndex, 0, 3);
    f.Magnification = ShownGeneral(Settings.DefaultMagnification);
    f.Kilovolts = ShownGeneral(Settings.DefaultKiloVolts);
    f.NumberOfPoints = Str(static_cast<double>(s.ImageNumberOfPoints));
    return f;
}

void DigitizeImageSave(const ImageFields& f) {
    static constexpr std::string_view title = "DigitizeImageSave";
    ImageDigitizeState& s = ImageDigitize;
    // Every box is checked before anything is kept, so that a refusal leaves
    // the image settings and the defaults as they were; a refusal names the
    // box, the text typed and the range. Magnification and kilovolts are the
    // defaults of every later sample and condition: the ranges every other
    // box, the settings file and the instrument hold them to.
    const auto ranged = [&](const ShownNumber& text, const QuantityRange& q) {
        return CheckedShownSingle(title, q.Box(q.Name), text);
    };
    const float averages = ranged(f.Averages, quantity::kImageAverages);
    const float magnification = ranged(f.Magnification, quantity::kMagnification);
    const float kilovolts = ranged(f.Kilovolts, quantity::kKilovolts);
    const QuantityRange& pointRange = quantity::kImageTraversePoints;
    const std::string must = " must be " + pointRange.RangeText();
    // Parsed apart from the other boxes so that blank, not a number, too few and too many each get
    // their own message.
    const std::optional<double> typedPoints = TypedNumber(f.NumberOfPoints);
    if (!typedPoints)
        Fail(title, (Trim(f.NumberOfPoints).empty() ? std::string("Number of Points is blank")
                                                    : "Number of Points " + Trim(f.NumberOfPoints) + " is not a number") +
                        " (" + Trim(must) + ")");
    const double points = *typedPoints;
    const std::string named = " (Number of Points " + Trim(f.NumberOfPoints) + must + ")";
    // The range is tested on the number as typed, before rounding: one slightly below the lower
    // bound is refused even if it would round up to it.
    if (points < pointRange.Low) Fail(title, "Must have at least two points in a traverse" + named);
    if (points > pointRange.High) Fail(title, "Too many points in a traverse" + named);
    // Any channel other than 1 is stored as 2.
    s.ImageChannel = f.Channel == 1 ? 1 : 2;
    s.ImageAverages = static_cast<std::int16_t>(std::nearbyint(averages));
    s.ImageSizeIndex = std::clamp(f.SizeIndex, 0, 3);
    // Pictures are requested square: with the initial sizes, index 2 gives 512 x 512.
    // DigitizeImageGet later overwrites both dimensions with the delivered ones, so saving again
    // brings back the chosen size.
    s.ImageWidth = s.ImageHeight = s.ImageSizes[static_cast<std::size_t>(s.ImageSizeIndex)];
    Settings.DefaultMagnification = magnification;
    Settings.DefaultKiloVolts = kilovolts;
    s.ImageNumberOfPoints = static_cast<long>(std::nearbyint(points));
}

void DigitizeImageStart(const ImageStatusLine& status) {
    ImageDigitizeState& s = ImageDigitize;
    // Both dimensions are 0 until DigitizeImageSave has run, so the settings must be saved before
    // the first start.
    if (s.ImageWidth == 0 || s.ImageHeight == 0) Fail("DigitizeImageStart", "Image dimension is zero");
    Hourglass busy;
    DigitizeImageSay(status, Settings.ColumnConditionMethod == 1 ? "Setting Condition..." : "Setting KeV...");
    {
        // The thin window of an EDS detector is not to be opened for a picture.
        const bool thinWindow = Settings.EDSThinWindowPresent;
        Settings.EDSThinWindowPresent = false;
        // The flag is a program-wide setting, so it is put back on both ways out; otherwise a
        // failed condition change would leave it off for everything that follows.
        try {
            RealTimeSetConditions(Settings.DefaultTakeOff, Settings.DefaultKiloVolts, Settings.DefaultBeamCurrent,
                                  Settings.DefaultBeamSize, Settings.ColumnConditionMethod,
                                  Settings.ColumnConditionString);
        } catch (...) {
            Settings.EDSThinWindowPresent = thinWindow;
            throw;
        }
        Settings.EDSThinWindowPresent = thinWindow;
    }
    DigitizeImageSay(status, "Setting Mag...");
    RealTimeSetMagnification(Settings.DefaultMagnification);
    BMPDimensionByteArray(s.ImageWidth, s.ImageHeight, s.ImageBytes);
    DigitizeImageSay(status, "Starting Image...");
    RealTimeFaraday(2);
    RealTimeImageStart(s.ImageChannel);
    // Set last, so a start that throws on the way does not mark an image as in progress.
    s.ImageInProgress = true;
}

namespace {
// The edges of the image shown before the present one.
float g_previous[4] = {0, 0, 0, 0};
}  // namespace

bool DigitizeImageGet(const ImageStatusLine& status, bool& edgesChanged) {
    ImageDigitizeState& s = ImageDigitize;
    edgesChanged = false;
    DigitizeImageSay(status, "Getting Image...");
    bool done = false;
    ImageRequest request;
    request.mode = 1;
    request.channel = s.ImageChannel;
    request.samplesPerPixel = s.ImageAverages;
    request.width = static_cast<std::int16_t>(s.ImageWidth);
    request.height = static_cast<std::int16_t>(s.ImageHeight);
    ImageResult result;
    RealTimeImageGet(done, request, result, status);
    // Nothing in the shared state has changed yet and the image stays in progress, so the caller
    // can simply ask again.
    if (!done) return false;

    DigitizeImageSay(status, "Saving Image Array...");
    const int width = result.pixels.Columns(), height = result.pixels.Rows();
    // The delivered size counts from here on, not the requested one, so the buffer is dimensioned
    // again before it is filled.
    s.ImageWidth = width;
    s.ImageHeight = height;
    BMPDimensionByteArray(width, height, s.ImageBytes);
    // Bitmap rows are padded to a multiple of four bytes: 130 pixels of 8 bits take 132. Indexing
    // by width instead would skew such a picture.
    const long stride = BMPAlignToDword(BMPBytesPerLine(width, 8));
    // The interface delivers the top row first; the file stores the bottom
    // row first, so the picture stands as the stage does.
    for (int i = 1; i <= height; ++i)
        for (int j = 1; j <= width; ++j)
            s.ImageBytes[static_cast<std::size_t>((height - i) * stride + (j - 1))] = result.pixels(i, j);
    s.ImageXLeft = result.x1;
    s.ImageXRight = result.x2;
    s.ImageYBottom = result.y1;
    s.ImageYTop = result.y2;
    BMPSaveArrayToBMPFile(width, height, s.ImageBytes, DigitizeImageFile());
    DigitizeImageSay(status, "Loading Disk File...");
    DigitizeImageStop(status);
    const float now[4] = {s.ImageXLeft, s.ImageYBottom, s.ImageXRight, s.ImageYTop};
    // The loop runs through all four edges even after a difference, since each must be remembered
    // for the next image. The first image is compared with zeros.
    for (int k = 0; k < 4; ++k) {
        if (!MiscDifferenceIsSmall(now[k], g_previous[k], 1e-4f)) edgesChanged = true;
        g_previous[k] = now[k];
    }
    return true;
}

void DigitizeImageStop(const ImageStatusLine& status) {
    DigitizeImageSay(status, "");
    MiscDoEvents(1);
    // Cleared after MiscDoEvents, so an abort raised while that runs does not carry over into the
    // next operation.
    Flags.AbortFlag = false;
    // Dropped before the instrument calls, so the state no longer says in progress even if one of
    // them throws.
    ImageDigitize.ImageInProgress = false;
    RealTimeImageStop();
    RealTimeFaraday(1);
}

// Only the edges are cleared; the pixel buffer, the dimensions and the remembered previous edges
// stay.
void DigitizeImageClose() {
    ImageDigitizeState& s = ImageDigitize;
    s.ImageXLeft = s.ImageXRight = s.ImageYBottom = s.ImageYTop = 0;
}

// One edge at 0 is valid, as for a picture from 0 to 500; an axis counts as missing only when both
// of its edges are 0.
bool DigitizeImageLoaded() {
    const ImageDigitizeState& s = ImageDigitize;
    return !(s.ImageXLeft == 0 && s.ImageXRight == 0) && !(s.ImageYBottom == 0 && s.ImageYTop == 0);
}

std::string DigitizeImageOffText() {
    if (Settings.ImageInterfacePresent) return {};
    return "Imaging is switched off: no image can be acquired or digitized. It is switched on by "
           "ImageInterfacePresent=1 in section [Image] of " +
           Files.ProgramIniFile + ", for an instrument with an imaging interface.";
}

void DigitizeImageRefuseNoImage(std::string_view title) {
    const std::string off = DigitizeImageOffText();
    Fail(title, off.empty() ? "No image loaded. Click the Start Image button to first acquire an image" : off);
}

std::string DigitizeImageFile() { return (std::filesystem::path(Files.ProgramPath) / "TEMP.BMP").string(); }

// Interpolates linearly between the edges. With X edges 100 and 300 and a box 400 wide, x = 100
// gives 150. Y is flipped because the box counts downwards: with bottom 10, top 50 and a height of
// 200, y = 50 gives 10 + 40 * 0.75 = 40.
bool DigitizeImageGetPosition(double x, double y, double boxWidth, double boxHeight, float& stageX, float& stageY) {
    // The outputs are left untouched here, so the caller must test the result before using them.
    if (boxWidth == 0 || boxHeight == 0) return false;
    const ImageDigitizeState& s = ImageDigitize;
    // Each axis is decided by itself: without edges the result is the fraction of the box, so x =
    // 100 of 400 gives 0.25.
    if (s.ImageXLeft == 0 && s.ImageXRight == 0)
        stageX = static_cast<float>(x / boxWidth);
    else
        stageX = static_cast<float>(s.ImageXLeft + (double(s.ImageXRight) - s.ImageXLeft) * x / boxWidth);
    if (s.ImageYBottom == 0 && s.ImageYTop == 0)
        stageY = static_cast<float>(1 - y / boxHeight);
    else
        stageY = static_cast<float>(s.ImageYBottom + (double(s.ImageYTop) - s.ImageYBottom) * (1 - y / boxHeight));
    return true;
}

std::int16_t DigitizeImageUpdatePosition(const PositionView& view) {
    static constexpr std::string_view title = "DigitizeImageUpdatePosition";
    const std::int16_t row = DigitizeCheckSample(view);
    const int count = PositionGetNumberOfRows(row);
    PositionSampleRecord sample;
    PositionGetSample(row, sample);
    RealTimeGetAllPositions();
    // Refreshes the default from the instrument, so the comparison below uses the magnification in
    // force now.
    RealTimeGetMagnification(Settings.DefaultMagnification);
    const auto& m = Instrument.MotorPositions;
    const float now[4] = {m[Settings.XMotor], m[Settings.YMotor], m[Settings.ZMotor], m[Settings.WMotor]};
    // A sample without rows has nothing to disagree with; the present values become its reference.
    if (count > 0) {
        if (sample.Magnification != Settings.DefaultMagnification)
            Fail(title, "Image magnification has changed since previous positions were digitized on this position "
                        "sample. Please close this window, start a new position sample and digitize again using the "
                        "desired magnification.");
        bool moved = false;
        const std::int16_t motors[4] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
        for (int a = 0; a < std::min<int>(Settings.NumberOfStageMotors, 4); ++a) {
            const float factor = Tables.MotUnitsToAngstromMicron[motors[a]];
            // One micron in the motor's own units: a factor of 1000 gives 0.001. A factor of 0
            // leaves no tolerance, so any difference counts as moved.
            const float micron = factor != 0 ? 1 / factor : 0;
            if (std::fabs(sample.BeamCenter[a + 1] - now[a]) > micron) moved = true;
        }
        if (moved)
            Fail(title, "Image beam center position has changed since previous positions were digitized on this "
                        "position sample. Please close this window, start a new position sample and digitize again "
                        "using the desired beam center position.");
    }
    // Reached on every call that passes the checks, not just the first, so the next beam centre
    // comparison is made against this latest reading.
    sample.Magnification = Settings.DefaultMagnification;
    for (int a = 0; a < 4; ++a) sample.BeamCenter[a + 1] = now[a];
    PositionEditSample(row, sample);
    return row;
}

}  // namespace tarvelin
