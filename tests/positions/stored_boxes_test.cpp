// The positions' editors and dialogs with their number boxes left alone keep
// every stored value: OK gives back what the boxes were filled with, each a
// single that the digits its box shows do not give back, and leaves the
// position database the same byte for byte. A box typed into stores what was
// typed, and its neighbours keep theirs.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/text.h"
#include "positions/automate_options.h"
#include "positions/digitize.h"
#include "positions/digitize_image.h"
#include "positions/fiducial_sets.h"
#include "positions/position_editor.h"
#include "positions/positions_fixture.h"

namespace tarvelin {
namespace {

// Values no box shows whole: a single one unit of its last place off a round
// number, and ones with more significant digits than seven.
const float kStoredBoxesKiloVolts = std::nextafter(15.0f, 16.0f);
const float kStoredBoxesTakeOff = std::nextafter(40.0f, 41.0f);
constexpr float kStoredBoxesCurrent = 123.456789f;
constexpr float kStoredBoxesSize = 0.123456789f;
constexpr float kStoredBoxesMagnification = 16777.217f;
constexpr float kStoredBoxesCentreX = 1234.5678f, kStoredBoxesCentreY = -987.65437f;

class StoredBoxesTest : public test::PositionsTest {
protected:
    void SetUp() override {
        PositionsTest::SetUp();
        UseSimulator();
        FiducialWork = {};
    }

private:
    test::Restore<ProgramSettings> settings_{Settings};
    test::Restore<DigitizeSettingsState> digitize_{DigitizeSettings};
    test::Restore<ImageDigitizeState> image_{ImageDigitize};
    test::Restore<FiducialWorkingSet> work_{FiducialWork};
};

// An editor as the operator opens it and presses OK, once with every box left
// alone and once with one box typed into.
struct StoredBoxesCase {
    const char* name;
    std::function<void()> store;  // the stored values the editor opens on
    std::function<void(const std::function<void()>& edit)> open;  // opens, edits, OKs
    std::function<void()> type;   // the one box typed into
    std::function<std::vector<float>()> values;
    std::size_t typedIndex;  // the value the typed box stores
    float typedValue;
};

TEST_F(StoredBoxesTest, OkWithoutAnEditKeepsEveryStoredValue) {
    for (const float v : {kStoredBoxesKiloVolts, kStoredBoxesTakeOff, kStoredBoxesCurrent, kStoredBoxesSize,
                          kStoredBoxesMagnification, kStoredBoxesCentreX, kStoredBoxesCentreY})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a value its text gives back tells nothing";

    PositionSampleRecord sample;
    PositionEditFields fields;
    FiducialConfirmFields fiducials;
    AutomateFields automate;
    ImageFields image;
    ClusterFields cluster;
    const std::vector<StoredBoxesCase> cases = {
        {"position editor",
         [&] {
             PositionSampleRecord s;
             s.Types = 2;
             s.Numbers = 5;
             s.Names = "Mount";
             s.TakeOffs = kStoredBoxesTakeOff;
             s.KiloVolts = kStoredBoxesKiloVolts;
             s.BeamCurrents = kStoredBoxesCurrent;
             s.BeamSizes = kStoredBoxesSize;
             s.Magnification = kStoredBoxesMagnification;
             s.BeamCenter[1] = kStoredBoxesCentreX;
             s.BeamCenter[2] = kStoredBoxesCentreY;
             PositionAddSample(1, s);
             PositionAddPosition(1, 1, Point(1, 2));
         },
         [&](const std::function<void()>& edit) {
             PositionGetSample(1, sample);
             fields = PositionEditLoad(sample);
             edit();
             PositionEditSave(sample, fields);
         },
         [&] { fields.Magnification = "400"; },
         [&] {
             PositionSampleRecord s;
             PositionGetSample(1, s);
             return std::vector<float>{s.TakeOffs, s.KiloVolts, s.BeamCurrents, s.BeamSizes, s.Magnification,
                                       s.BeamCenter[1], s.BeamCenter[2]};
         },
         4, 400},
        {"fiducial points",
         [&] {
             FiducialPoints p{};
             p[1][1] = kStoredBoxesCentreX, p[1][2] = kStoredBoxesCentreY;
             p[2][1] = kStoredBoxesCentreX + 1000.1234f, p[2][2] = kStoredBoxesCentreY;
             p[3][1] = kStoredBoxesCentreX + 1000.1234f, p[3][2] = kStoredBoxesCentreY + 999.87654f;
             FiducialWork.FiducialNewPoints = p;
         },
         [&](const std::function<void()>& edit) {
             fiducials = FiducialConfirmLoad(1);
             edit();
             FiducialSaveConfirm(fiducials);
         },
         [&] { fiducials.Coordinates[1][1] = "-500"; },
         [&] {
             std::vector<float> v;
             for (int i = 1; i <= 3; ++i)
                 for (int a = 1; a <= 2; ++a) v.push_back(FiducialWork.FiducialNewPoints[i][a]);
             return v;
         },
         3, -500},
        {"automate options",
         [&] { Settings.AutomateConfirmDelay = kStoredBoxesSize; },
         [&](const std::function<void()>& edit) {
             automate = AutomateLoadFields();
             edit();
             AutomateSave(automate);
         },
         [&] { automate.AutomateConfirmDelay = "2.5"; },
         [&] { return std::vector<float>{Settings.AutomateConfirmDelay}; },
         0, 2.5f},
        {"image window",
         [&] { Settings.DefaultKiloVolts = kStoredBoxesKiloVolts; },
         [&](const std::function<void()>& edit) {
             image = DigitizeImageLoadFields();
             edit();
             DigitizeImageSave(image);
         },
         // The magnification is the instrument's, read as the window opens.
         [&] { image.Kilovolts = "20"; },
         [&] { return std::vector<float>{Settings.DefaultKiloVolts}; },
         0, 20},
        {"cluster dialog",
         [&] {
             DigitizeSettings.ClusterMinimumDistance = kStoredBoxesSize * 10;
             DigitizeSettings.ClusterDiameter = kStoredBoxesCurrent;
             DigitizeSettings.ClusterWidth = kStoredBoxesCurrent * 2;
         },
         [&](const std::function<void()>& edit) {
             cluster = DigitizeClusterLoad();
             edit();
             DigitizeClusterSave(cluster);
         },
         [&] { cluster.Width = "150"; },
         [&] {
             const DigitizeSettingsState& d = DigitizeSettings;
             return std::vector<float>{d.ClusterMinimumDistance, d.ClusterDiameter, d.ClusterWidth};
         },
         2, 150},
    };
    for (const StoredBoxesCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        op().boxes.clear();
        const std::vector<float> before = c.values();
        const std::string file = Dump();
        ASSERT_NO_THROW(c.open([] {}));
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        EXPECT_EQ(c.values(), before);
        EXPECT_EQ(Dump(), file);
        ASSERT_NO_THROW(c.open(c.type));
        std::vector<float> typed = before;
        typed[c.typedIndex] = c.typedValue;
        EXPECT_EQ(c.values(), typed);
    }
}

}  // namespace
}  // namespace tarvelin
