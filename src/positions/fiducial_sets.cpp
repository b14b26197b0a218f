#include "positions/fiducial_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "acquisition/activity_start.h"
#include "acquisition/moves.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/plan3d.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "database/fiducials.h"
#include "instrument/realtime.h"
#include "positions/position_lists.h"

namespace tarvelin {

namespace {

constexpr const char* kNoneSelected = "No fiducial set is selected";

int FiducialSetsStageAxes() { return std::clamp<int>(Settings.NumberOfStageMotors, 0, MAXAXES); }

std::int16_t FiducialSetsAxisMotor(int axis) {
    switch (axis) {
    case 1: return Settings.XMotor;
    case 2: return Settings.YMotor;
    case 3: return Settings.ZMotor;
    default: return Settings.WMotor;
    }
}

// Reads every motor; the axes the stage lacks read 0.
Trans3dPoint StageNow() {
    RealTimeGetAllPositions();
    Trans3dPoint p{};
    for (int a = 1; a <= FiducialSetsStageAxes(); ++a) p[a] = Instrument.MotorPositions[FiducialSetsAxisMotor(a)];
    return p;
}

bool RunOpen() { return !Files.RunFileName.empty(); }

// "fiducial set 3", as a refusal about the set's points names it.
std::string FiducialSetName(std::int16_t set) { return "fiducial set " + StrNoBlank(static_cast<int>(set)); }

// The next free set number of the position database, past every number the
// open run's samples refer to: a number the run already uses for another
// mount would tie its samples to the wrong points.
std::int16_t NewSetNumber() {
    std::int16_t n = 0;
    PositionGetNewSet(n);
    if (RunOpen())
        while (DataFiducialReferenced(n)) n = CheckedInt16(n + 1);
    return n;
}

// The selected set as the current one; refuses none.
std::int16_t SelectedOrFail(FiducialSetView& view, std::string_view title) {
    FiducialSaveSelect(0, view);
    if (RunOptions.FiducialSetNumber <= 0) Fail(title, kNoneSelected);
    return RunOptions.FiducialSetNumber;
}

// Reads the set into the working set (new points and description).
void ReadSet(std::int16_t set) {
    FiducialWork.FiducialEditSetNumber = set;
    PositionFiducial(1, set, FiducialWork.FiducialEditDescription, FiducialWork.FiducialNewPoints);
}

// The set number the edited points are written to: the set itself, or, when
// the open run holds it with other coordinates, a new set (which becomes the
// current one and the working set's once written).
std::int16_t ProtectedSet(std::int16_t set, std::string_view title) {
    if (!RunOpen() || set <= 0 || !DataFiducialsAreDifferent(set, FiducialWork.FiducialNewPoints)) return set;
    Operator().MsgBox(
        "Fiducial set " + Str(static_cast<int>(set)) + " is already referenced in Tarvelin database file " +
            Files.RunFileName +
            ". Modifying this fiducial set would cause existing sample positions that reference this fiducial set "
            "to be in error. Therefore a new fiducial set will automatically be created and selected to reference "
            "subsequent unknown and wavescan sample positions.",
        MsgBoxStyle::Information, title);
    return NewSetNumber();
}

// Writes the working set's new points under the protection rule, with the
// samples' move and the transform in the same transaction, then refills the
// lists that show set numbers.
void WriteProtected(std::int16_t set, std::string_view title, const FiducialTransform* transform,
                    FiducialSetView& view, PositionView* automate) {
    const std::int16_t target = ProtectedSet(set, title);
    const std::string description =
        FiducialWork.FiducialEditDescription + (target != set ? " (Modified)" : std::string());
    PositionFiducialReplace(set, target, description, FiducialWork.FiducialNewPoints, transform);
    // Stored: the new set is now the current one and the working set's; a
    // refused write left both, and the description, as they were.
    FiducialWork.FiducialEditDescription = description;
    FiducialWork.FiducialEditSetNumber = target;
    RunOptions.FiducialSetNumber = target;
    FiducialUpdateSets(view);
    if (target != set && automate) PositionLoadList(static_cast<std::int16_t>(automate->OptionType()), *automate);
}

bool AllZero(const FiducialPoints& points) {
    for (int i = 1; i <= MAXFIDPOINTS; ++i)
        for (int a = 1; a <= MAXAXES; ++a)
            if (points[i][a] != 0) return false;
    return true;
}

float ReadCoordinate(const ShownNumber& text, int point, int axis) {
    return CheckedShownSingle("FiducialSaveConfirm", FiducialCoordinateBox(point, axis), text);
}

}  // namespace

TypedBox FiducialCoordinateBox(int point, int axis) {
    static constexpr const char* kAxes = "XYZW";
    const std::string caption =
        "The " + std::string(1, kAxes[std::clamp(axis, 1, 4) - 1]) + " position of fiducial point" + Str(point);
    // An axis the stage has holds the point to where its motor may read (a
    // point is where the stage stood); one it lacks keeps any number it was
    // loaded with.
    const std::int16_t m = axis <= std::max(FiducialSetsStageAxes(), 2) ? FiducialSetsAxisMotor(axis) : std::int16_t{0};
    if (m >= 1 && m <= MAXMOTOR) return MiscMotorTravel(m, MotorBound::Read).Box(caption);
    return {.Caption = caption, .Low = -std::numeric_limits<float>::max(), .High = std::numeric_limits<float>::max()};
}

// ---------------------------------------------------------------- the set window

void FiducialUpdateSets(FiducialSetView& view) {
    const std::vector<PositionListEntry> sets = PositionFiducialSets();
    int selected = -1;
    if (RunOptions.FiducialSetNumber > 0)
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i].Data == RunOptions.FiducialSetNumber) selected = static_cast<int>(i);
    view.SetSets(sets, selected);
}

void FiducialSaveSelect(std::int16_t mode, FiducialSetView& view) {
    const std::int16_t set = view.SelectedSet();
    // The operator's choice of the set new positions refer to: one stored
    // by an earlier version that no transform can trust is listed and shown,
    // but not made current.
    if (mode > 0 && set > 0) {
        std::string description;
        FiducialPoints points{};
        PositionFiducial(1, set, description, points);
        Trans3dRefuseNoTriangle("FiducialSaveSelect", points, FiducialSetName(set));
    }
    RunOptions.FiducialSetNumber = set;
    if (mode <= 0) return;
    Operator().MsgBox(RunOptions.FiducialSetNumber == 0
                          ? std::string("Subsequent manual and digitized sample positions will not be referenced to "
                                        "a fiducial set")
                          : "Subsequent manual and digitized sample positions will be referenced to fiducial set "
                            "number " +
                                Str(static_cast<int>(RunOptions.FiducialSetNumber)),
                      MsgBoxStyle::Information, "FiducialSaveSelect");
}

void FiducialMakeNewSet(FiducialSetView& view) {
    const std::int16_t set = NewSetNumber();
    const Trans3dPoint stage = StageNow();
    FiducialWork.FiducialEditSetNumber = set;
    FiducialWork.FiducialEditDescription = "New Fiducial Coordinate Set";
    for (int i = 1; i <= MAXFIDPOINTS; ++i) FiducialWork.FiducialNewPoints[i] = stage;
    FiducialConfirmFiducials(1);
    PositionFiducial(2, set, FiducialWork.FiducialEditDescription, FiducialWork.FiducialNewPoints);
    RunOptions.FiducialSetNumber = set;
    FiducialUpdateSets(view);
}

void FiducialView(FiducialSetView& view) {
    ReadSet(SelectedOrFail(view, "FiducialView"));
    FiducialConfirmFiducials(0);
}

void FiducialConfirm(FiducialSetView& view, PositionView* automate) {
    static constexpr std::string_view title = "FiducialConfirm";
    const std::int16_t set = SelectedOrFail(view, title);
    ReadSet(set);
    FiducialConfirmFiducials(1);
    WriteProtected(set, title, nullptr, view, automate);
}

void FiducialVerify(FiducialSetView& view, PositionView* automate) {
    static constexpr std::string_view title = "FiducialVerify";
    const std::int16_t set = SelectedOrFail(view, title);
    ReadSet(set);
    FiducialInitializeFiducials(FiducialWork.FiducialNewPoints);
    // The transform starts from the stored points: a set they make no
    // trustworthy triangle of (one stored before it was checked) is refused
    // before the stage is sent to any mark.
    Trans3dRefuseNoTriangle(title, FiducialWork.FiducialOldPoints, FiducialSetName(set) + " as stored");
    FiducialConfirmFiducials(1);
    FiducialVerifyFiducials(0);
    // The transform is worked out before anything changes: points in line
    // stop the command with the set, its samples and the current set as
    // they were.
    FiducialTransform transform;
    Trans3dCalculateMatrixVector(FiducialWork.FiducialOldPoints, FiducialWork.FiducialNewPoints,
                                 transform.Translation, transform.Rotation);
    WriteProtected(set, title, &transform, view, automate);
}

void FiducialDelete(FiducialSetView& view) {
    const std::int16_t set = view.SelectedSet();
    if (set <= 0) Fail("FiducialDelete", kNoneSelected);
    if (PositionFiducialReferenced(set))
        Fail("FiducialDelete", "Fiducial set " + Str(static_cast<int>(set)) +
                                   " is referenced by position samples in the position database. Delete all samples "
                                   "referenced by this fiducial set before trying to delete this fiducial set.");
    PositionFiducialDelete(set);
    FiducialUpdateSets(view);
}

bool FiducialLoad(PositionSampleRecord& sample, FiducialPoints& points, Trans3dVector& translation,
                  Trans3dMatrix& rotation) {
    FiducialWork.FiducialEditSetNumber = 0;
    FiducialWork.FiducialEditDescription = sample.FidDescription;
    const MsgBoxAnswer answer = Operator().MsgBox(
        "Do you want to transform the sample positions using sample fiducials for position matrix transformation?",
        MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, "FiducialLoad");
    if (answer == MsgBoxAnswer::Cancel) throw Abort{};
    if (answer != MsgBoxAnswer::Yes) return false;
    FiducialInitializeFiducials(points);
    Trans3dRefuseNoTriangle("FiducialLoad", FiducialWork.FiducialOldPoints,
                            "the fiducial set of " + sample.FidDescription);
    const std::int16_t set = NewSetNumber();
    FiducialWork.FiducialEditSetNumber = set;
    FiducialConfirmFiducials(1);
    FiducialVerifyFiducials(1);
    Trans3dVector t{};
    Trans3dMatrix r{};
    Trans3dCalculateMatrixVector(FiducialWork.FiducialOldPoints, FiducialWork.FiducialNewPoints, t, r);
    translation = t;
    rotation = r;
    sample.FiducialSets = set;
    sample.FidDescription = FiducialWork.FiducialEditDescription;
    points = FiducialWork.FiducialNewPoints;
    return true;
}

// ---------------------------------------------------------------- the working set

void FiducialInitializeFiducials(const FiducialPoints& points) {
    if (AllZero(points))
        Fail("FiducialInitializeFiducials", "Fiducials positions are all zero, unable to use these coordinates");
    FiducialWork.FiducialOldPoints = points;
    FiducialWork.FiducialNewPoints = points;
}

void FiducialConfirmFiducials(std::int16_t mode) {
    FiducialWork.ConfirmMode = mode;
    Flags.CancelFlag = false;
    ShowWindowOrStop("FormFIDUCONF", "fiducial position window", "FiducialConfirmFiducials");
    if (Flags.CancelFlag) throw Abort{};
}

void FiducialVerifyFiducials(std::int16_t mode) {
    static constexpr std::string_view title = "FiducialVerifyFiducials";
    for (int i = 1; i <= MAXFIDPOINTS; ++i) {
        OperatorStart(title, [&] {
            MoveLoadCurrent();
            StageArray target{};
            // A point read just past an end of the travel is sent to that end.
            for (int a = 1; a <= MAXAXES; ++a)
                target[a] =
                    a <= FiducialSetsStageAxes()
                        ? MiscMotorReadingOnTravel(FiducialSetsAxisMotor(a), FiducialWork.FiducialNewPoints[i][a])
                        : FiducialWork.FiducialNewPoints[i][a];
            MoveLoadStage(target);
            MoveStartMove(mode == 0);
        });
        // The acquisition tick serves the move while this waits; its guard
        // only skips ticks fired from inside a tick, not from a command.
        MoveWaitForMove(title, "The move to fiducial #" + StrNoBlank(i));
        if (Operator().MsgBox("Please adjust the stage position for fiducial #" + Str(i) +
                                  " to the exact center of the alignment mark. Click OK or <enter> when ready or "
                                  "click Cancel or <esc> to quit.",
                              MsgBoxStyle::OkCancel + MsgBoxStyle::Information,
                              "FiducialVerifyFiducial") == MsgBoxAnswer::Cancel)
            throw Abort{};
        FiducialWork.FiducialNewPoints[i] = StageNow();
    }
    // Marks found at one place or along a line would carry every stored
    // position of the set onto a line.
    Trans3dRefuseNoTriangle(title, FiducialWork.FiducialNewPoints,
                            FiducialSetName(FiducialWork.FiducialEditSetNumber) + " as found again");
    Array1<float, MAXFIDPOINTS> x{}, y{}, z{};
    for (int i = 1; i <= MAXFIDPOINTS; ++i) {
        x[i] = FiducialWork.FiducialNewPoints[i][1];
        y[i] = FiducialWork.FiducialNewPoints[i][2];
        z[i] = FiducialWork.FiducialNewPoints[i][3];
    }
    Plan3dCoefficients coefficients{};
    float determinant = 0;
    Plan3dCalculate(MAXFIDPOINTS, x, y, z, coefficients, determinant);
    const std::string tilt = Plan3dCalculateTilt(coefficients);
    if (!tilt.empty()) Operator().MsgBox(tilt, MsgBoxStyle::Information, title);
}

FiducialConfirmFields FiducialConfirmLoad(std::int16_t mode) {
    FiducialConfirmFields f;
    const std::string number = Str(static_cast<int>(FiducialWork.FiducialEditSetNumber));
    f.ViewOnly = mode == 0;
    f.Caption = f.ViewOnly ? "Fiducial Positions For Fiducial Set " + number
                           : "Enter Approximate Fiducial Positions For Fiducial Set " + number;
    f.Description = FiducialWork.FiducialEditDescription;
    for (int i = 1; i <= MAXFIDPOINTS; ++i)
        for (int a = 1; a <= MAXAXES; ++a)
            f.Coordinates[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(a - 1)] =
                ShownNumber::Of(FiducialWork.FiducialNewPoints[i][a], StrPlain(FiducialWork.FiducialNewPoints[i][a]));
    f.ZEnabled = !f.ViewOnly && FiducialSetsStageAxes() >= 3;
    f.WEnabled = !f.ViewOnly && FiducialSetsStageAxes() >= 4;
    return f;
}

void FiducialSaveConfirm(const FiducialConfirmFields& f) {
    FiducialPoints points{};
    for (int i = 1; i <= MAXFIDPOINTS; ++i)
        for (int a = 1; a <= MAXAXES; ++a)
            points[i][a] = ReadCoordinate(f.Coordinates[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(a - 1)],
                                          i, a);
    if (FiducialSetsStageAxes() > 3 && (points[1][4] != points[2][4] || points[1][4] != points[3][4]))
        Fail("FiducialSaveConfirm", "All W motor positions must be the same for a fiducial set");
    FiducialCheckFiducials(points);
    FiducialWork.FiducialEditDescription = f.Description;
    FiducialWork.FiducialNewPoints = points;
}

void FiducialUpdate(int row, FiducialConfirmFields& f) {
    if (row < 0 || row >= MAXFIDPOINTS) return;
    const Trans3dPoint stage = StageNow();
    // The stage's reading is proposed as the box shows it, as a typed point.
    for (int a = 1; a <= MAXAXES; ++a)
        f.Coordinates[static_cast<std::size_t>(row)][static_cast<std::size_t>(a - 1)] = StrPlain(stage[a]);
}

void FiducialCheckFiducials(const FiducialPoints& points) {
    static constexpr std::string_view title = "FiducialCheckFiducials";
    for (int i = 1; i <= MAXFIDPOINTS; ++i)
        for (int a = 1; a <= std::max(FiducialSetsStageAxes(), 2); ++a)
            if (!MiscMotorInBounds(FiducialSetsAxisMotor(a), points[i][a], MotorBound::Read))
                Fail(title, "Fiducials position is out of stage limits");
    Trans3dRefuseNoTriangle(title, points, FiducialSetName(FiducialWork.FiducialEditSetNumber));
}

}  // namespace tarvelin
