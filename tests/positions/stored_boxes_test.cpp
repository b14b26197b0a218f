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

#include "base/number_format.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/demo/demo.h"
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
// One step above 40 is about 40.0000038, so seven significant digits of it read back as plain 40
// and the last bit is lost.
const float kStoredBoxesTakeOff = std::nextafter(40.0f, 41.0f);
constexpr float kStoredBoxesCurrent = 123.456789f;
constexpr float kStoredBoxesSize = 0.123456789f;
// Singles of this size lie 1/512 apart, so the literal is held as 16777.216796875 and its short
// text names a neighbouring single.
constexpr float kStoredBoxesMagnification = 16777.217f;
constexpr float kStoredBoxesCentreX = 1234.5678f, kStoredBoxesCentreY = -987.65437f;

// The simulated stage standing at (x, y).
void StoredBoxesPlace(float x, float y) {
    // Motors 3 and 4 are stage X and Y. Position and target are set together, so the simulated
    // stage stands at its target with no move left to make.
    for (auto [motor, v] : {std::pair{3, x}, std::pair{4, y}}) {
        Instrument.MotorPositions[motor] = v;
        Demo.DemoTargetPositions[motor] = v;
    }
}

// The Restore members are built with the fixture, before SetUp runs, so they hold the globals as
// they were before any change made here.
class StoredBoxesTest : public test::PositionsTest {
protected:
    void SetUp() override {
        // The base goes first: it creates the position database that the cases store into and
        // dump, and clears the operator's boxes.
        PositionsTest::SetUp();
        UseSimulator();
        FiducialWork = {};
        // A stage in units other than microns, each axis its own.
        Tables.MotUnitsToAngstromMicron[3] = 2;
        // The factors 2 and 0.5 differ, so taking one axis's factor for the other puts a value out
        // four times. Both are powers of two, so scaling a single by them loses no digits, and a
        // changed value points to the box text rather than to the conversion.
        Tables.MotUnitsToAngstromMicron[4] = 0.5f;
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
    // The edit runs between the load and the save, because it writes into the fields that the load
    // has just filled; run earlier it would be overwritten.
    std::function<void(const std::function<void()>& edit)> open;  // opens, edits, OKs
    std::function<void()> type;   // the one box typed into
    // Reads the values afresh from where the save puts them, not from the dialog's fields, and in
    // a fixed order, since typedIndex counts into this list from 0.
    std::function<std::vector<float>()> values;
    std::size_t typedIndex;  // the value the typed box stores
    float typedValue;
};

TEST_F(StoredBoxesTest, OkWithoutAnEditKeepsEveryStoredValue) {
    // Guards the test itself: if a value survived the trip through its text, an editor that parsed
    // every box again on OK would pass unnoticed.
    for (const float v : {kStoredBoxesKiloVolts, kStoredBoxesTakeOff, kStoredBoxesCurrent, kStoredBoxesSize,
                          kStoredBoxesMagnification, kStoredBoxesCentreX, kStoredBoxesCentreY})
        ASSERT_NE(static_cast<float>(Val(StrNoBlank(v))), v) << "a value its text gives back tells nothing";

    // These are shared by the lambdas of a case, which capture them by reference: open fills one,
    // type changes it, and open then saves it. They are declared before the cases so that they
    // outlive them.
    PositionSampleRecord sample;
    PositionEditFields fields;
    FiducialConfirmFields fiducials;
    AutomateFields automate;
    ImageFields image;
    ClusterFields cluster;
    TraverseFields traverse;
    GridFields grid;
    PolygonFields polygon;
    // The end points an operator reads off the stage: the start where the
    // dialog opens, the end after moving the stage.
    const float endX = kStoredBoxesCentreX + 100.1234f, endY = kStoredBoxesCentreY + 50.98765f;
    // Fills the end point boxes by way of the stage. The stage has to stand at the start before
    // the load, which takes the start from it, and at the end before the stop is read.
    const auto readEnds = [&](std::array<ShownNumber, 3>& start, std::array<ShownNumber, 3>& stop,
                              const std::function<void()>& load) {
        StoredBoxesPlace(kStoredBoxesCentreX, kStoredBoxesCentreY);
        load();
        StoredBoxesPlace(endX, endY);
        DigitizeGetPosition(2, stop);
        // The box still shows only the rounded text, so the exact single has to reach the save by
        // some way other than that text.
        EXPECT_EQ(start[0], MiscAutoFormat(kStoredBoxesCentreX)) << "shown as before";
    };
    // Elements 1 and 2 are X and Y. The list runs start X, start Y, stop X, stop Y, so further
    // values that a case appends begin at index 4.
    const auto ends = [](const StageArray& start, const StageArray& stop) {
        return std::vector<float>{start[1], start[2], stop[1], stop[2]};
    };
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
             // The record is read back from the database on each opening, so the second one starts
             // from what the first OK left there.
             PositionGetSample(1, sample);
             fields = PositionEditLoad(sample);
             edit();
             PositionEditSave(sample, fields);
         },
         [&] { fields.Magnification = "400"; },
         [&] {
             PositionSampleRecord s;
             PositionGetSample(1, s);
             // Counting from 0, the magnification is at index 4, the one the typed box is to
             // change to 400.
             return std::vector<float>{s.TakeOffs, s.KiloVolts, s.BeamCurrents, s.BeamSizes, s.Magnification,
                                       s.BeamCenter[1], s.BeamCenter[2]};
         },
         4, 400},
        {"fiducial points",
         [&] {
             FiducialPoints p{};
             // Points and axes count from 1 here. The three points form a right angle with sides
             // of about 1000, so they do not lie on one line.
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
             // The list is point 1 X, Y, point 2 X, Y, point 3 X, Y. Index 3 is therefore point 2
             // Y, which the boxes, counting from 0, call Coordinates[1][1].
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
        {"traverse dialog",
         [&] {
             DigitizeSettingsState& d = DigitizeSettings;
             // The stored ends equal the places where readEnds later puts the stage. The boxes are
             // filled from the stage, so with any other ends here the values after OK would differ
             // from those noted before it.
             d.TraverseStart[1] = kStoredBoxesCentreX, d.TraverseStart[2] = kStoredBoxesCentreY;
             d.TraverseStop[1] = endX, d.TraverseStop[2] = endY;
             d.TraverseNumberOfPoints = 5;
             d.TraverseStepSize = kStoredBoxesSize * 100;
             // The step size is one of the values compared, so the traverse is set to go by step
             // size and not by its number of points.
             d.TraverseUseStepSize = true;
         },
         [&](const std::function<void()>& edit) {
             readEnds(traverse.Start, traverse.Stop, [&] { DigitizeLoadTraverse(traverse); });
             edit();
             DigitizeSaveTraverse(traverse);
         },
         [&] { traverse.StepSizeInMicrons = "20"; },
         [&] {
             std::vector<float> v = ends(DigitizeSettings.TraverseStart, DigitizeSettings.TraverseStop);
             v.push_back(DigitizeSettings.TraverseStepSize);
             return v;
         },
         4, 20},
        {"rectangular grid dialog",
         [&] {
             DigitizeSettingsState& d = DigitizeSettings;
             // As for the traverse, these must match the stage positions that readEnds uses, or an
             // OK without an edit would seem to change them.
             d.GridStart[1] = kStoredBoxesCentreX, d.GridStart[2] = kStoredBoxesCentreY;
             d.GridStop[1] = endX, d.GridStop[2] = endY;
             d.GridStepSizes[1] = kStoredBoxesCurrent / 10;
             d.GridStepSizes[2] = kStoredBoxesCurrent / 20;
         },
         [&](const std::function<void()>& edit) {
             readEnds(grid.Start, grid.Stop, [&] { DigitizeLoadGrid(grid); });
             edit();
             DigitizeSaveGrid(grid);
         },
         [&] { grid.Start[1] = "-1000"; },
         [&] {
             // Index 1 is the start's Y, which the typed box, counting from 0, calls Start[1]; the
             // two step sizes follow at 4 and 5.
             std::vector<float> v = ends(DigitizeSettings.GridStart, DigitizeSettings.GridStop);
             v.push_back(DigitizeSettings.GridStepSizes[1]);
             v.push_back(DigitizeSettings.GridStepSizes[2]);
             return v;
         },
         1, -1000},
        {"polygon grid dialog",
         [&] {
             DigitizeSettings.GridStepSizes[1] = kStoredBoxesCurrent / 10;
             DigitizeSettings.GridStepSizes[2] = kStoredBoxesCurrent / 20;
         },
         [&](const std::function<void()>& edit) {
             DigitizeLoadGrid(polygon);
             // The boundary is laid down again on each opening, after the load and before the
             // save. It is not among the values compared; only the two step sizes are.
             DigitizeSettingsState& d = DigitizeSettings;
             d.BoundaryCount = 3;
             d.Boundary = {{0, 100, 100}, {0, 0, 100}, {0, 0, 0}, {0, 0, 0}};
             edit();
             DigitizeSaveGrid(polygon);
         },
         [&] { polygon.YStep = "5"; },
         [&] { return std::vector<float>{DigitizeSettings.GridStepSizes[1], DigitizeSettings.GridStepSizes[2]}; },
         1, 5},
    };
    // The cases share one database and one set of globals, so what an earlier case stored, such as
    // the position editor's sample, is still in the file when later ones dump it.
    for (const StoredBoxesCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        op().boxes.clear();
        // Noted after the store and before the dialog opens, so a load that itself altered a
        // stored value would show as well.
        const std::vector<float> before = c.values();
        const std::string file = Dump();
        // A refusal by Abort and any message box both count as failures. They are non-fatal, so
        // the checks and cases after them still run.
        const auto ok = [&](const std::function<void()>& edit) {
            try {
                c.open(edit);
            } catch (const Abort&) {
                ADD_FAILURE() << "refused";
            }
            for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        };
        ok([] {});
        // Vectors of singles compare exactly, without tolerance: 15 in place of the single just
        // above it fails.
        EXPECT_EQ(c.values(), before);
        EXPECT_EQ(Dump(), file);
        // Opens the dialog a second time on what the first OK left. The file is not compared after
        // this, since the position editor's edit is meant to change it.
        ok(c.type);
        std::vector<float> typed = before;
        // Only the typed value is replaced, so a neighbour rounded to its shown digits fails. The
        // typed numbers, such as 400, -500 and 2.5, are exact as singles, which lets the
        // comparison stay exact.
        typed[c.typedIndex] = c.typedValue;
        EXPECT_EQ(c.values(), typed);
    }
}

}  // namespace
}  // namespace tarvelin
