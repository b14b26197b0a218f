#include "positions/digitize.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/program_data.h"
#include "base/progress_pace.h"
#include "base/random.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "instrument/realtime.h"
#include "instrument/realtime_beam.h"
#include "physics/statistics.h"
#include "positions/automate_lists.h"
#include "positions/position_lists.h"

namespace tarvelin {

namespace {

// A value rounded to the nearest integer, an exact half to the even one.
long RoundEven(double v) { return static_cast<long>(std::nearbyint(v)); }

std::string BlankLed(long v) { return Str(static_cast<double>(v)); }

// The largest magnitude a stage coordinate of the file can hold.
constexpr double kMaxSingle = std::numeric_limits<float>::max();

std::string NotANumber(std::string_view caption, const std::string& text) {
    const std::string typed = Trim(text);
    return std::string(caption) + (typed.empty() ? " is blank" : " " + typed + " is not a number");
}

// A stored position or step as its box shows it, standing for the value
// itself while the operator leaves the box alone.
ShownNumber DigitizeShown(float stored) { return ShownNumber::Of(stored, MiscAutoFormat(stored)); }

// A number typed into a box of a digitizing dialog, within [low, high]. A
// blank box, text that is no number and a number outside are refused naming
// the box and what it holds: read as 0 or as its leading digits, it would
// quietly become a point the operator never asked for. Every such box is
// kept in single precision, as a stage travel is, so that an end the refusal
// names is taken. A box left alone gives the value it was filled with.
float TypedIn(std::string_view title, std::string_view caption, const ShownNumber& text, double low, double high) {
    return CheckedShownSingle(title, {.Caption = std::string(caption), .Low = low, .High = high}, text);
}

// What a box holds within [low, high] while the operator types: a box left
// alone the value it was filled with; nothing for a box holding no such
// number.
std::optional<double> DigitizeShownInRange(const ShownNumber& box, double low, double high) {
    const std::optional<double> v = ShownValue(box);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

// A box read while the operator types: nothing until it holds a number a
// single-precision coordinate can carry.
std::optional<float> Typing(const ShownNumber& text) {
    const std::optional<double> v = DigitizeShownInRange(text, -kMaxSingle, kMaxSingle);
    if (!v) return std::nullopt;
    return static_cast<float>(*v);
}

// The travel of stage axis `axis` (1 X, 2 Y, 3 Z), nothing for an axis the
// stage does not have.
std::optional<std::pair<double, double>> StageTravel(std::string_view title, int axis) {
    if (axis > std::min<int>(Settings.NumberOfStageMotors, MAXAXES)) return std::nullopt;
    const auto motor = static_cast<std::int16_t>(Settings.NumberOfTunableSpecs + axis);
    const QuantityRange travel = RunTimeGuard(title, [&] { return MiscMotorTravel(motor); });
    return std::pair{travel.Low, travel.High};
}

// Stage X, Y and Z typed as the end of a traverse: each axis the file checks
// against the stage limits must lie within them, or the traverse would stop
// half stored at its first point outside.
float TypedCoordinate(std::string_view title, std::string_view caption, const ShownNumber& text, int axis) {
    const auto [low, high] = StageTravel(title, axis).value_or(std::pair{-kMaxSingle, kMaxSingle});
    return TypedIn(title, caption, text, low, high);
}

// A grid corner: the raster skips what lies off the stage, so a corner may
// lie off it by up to the axis's whole travel; one further is a slip of the
// keyboard, not a grid the stage can reach any of.
float TypedCorner(std::string_view title, std::string_view caption, const ShownNumber& text, int axis) {
    double low = -kMaxSingle, high = kMaxSingle;
    if (const auto travel = StageTravel(title, axis)) {
        const double length = travel->second - travel->first;
        low = std::max(travel->first - length, -kMaxSingle);
        high = std::min(travel->second + length, kMaxSingle);
    }
    return TypedIn(title, caption, text, low, high);
}

// A grid step in microns: its sign is dropped, and no stage travels a metre.
float TypedGridStep(std::string_view title, std::string_view caption, const ShownNumber& text) {
    constexpr double kMostMicrons = 1000000;
    return TypedIn(title, caption, text, -kMostMicrons, kMostMicrons);
}

std::string RoomText(long room, long count) {
    return "The selected position sample has room for" + BlankLed(room) + " more points (a position sample holds "
           "point numbers up to" + BlankLed(kMaxPointNumber) + "), not for" + BlankLed(count);
}

// The number of the last point the grid shows, 0 for none.
long LastPointNumber(const PositionView& view) {
    const int rows = view.GridPointRows();
    return rows < 1 ? 0 : std::max(RoundEven(Val(view.GridRow(rows)[0])), 0L);
}

constexpr std::array<const char*, 3> kStartCaptions = {"X Start Position", "Y Start Position", "Z Start Position"};
constexpr std::array<const char*, 3> kStopCaptions = {"X Stop Position", "Y Stop Position", "Z Stop Position"};

// Microns per stage unit of a stage axis; an axis without a conversion
// would turn every step into an infinite distance.
float AxisFactor(std::int16_t motor, std::string_view title) {
    return RunTimeGuard(title, [&] {
        const float f = Tables.MotUnitsToAngstromMicron[motor];
        if (f == 0 || !std::isfinite(f)) ThrowRunTimeError(kDivisionByZero);
        return f;
    });
}
float XFactor(std::string_view title) { return AxisFactor(Settings.XMotor, title); }
float YFactor(std::string_view title) { return AxisFactor(Settings.YMotor, title); }

bool DigitizeAsk(std::string_view title, const std::string& text) {
    return Operator().MsgBox(text, MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2,
                             title) == MsgBoxAnswer::Yes;
}

// The status line of a generator, then the window's events; true when the
// operator cancelled (the flag is cleared).
bool StatusAndCancelled(const std::string& line) {
    Operator().StatusAutoShow(line);
    MiscDoEvents(1);
    if (!Flags.AbortFlag) return false;
    Flags.AbortFlag = false;
    return true;
}

std::int16_t Row16(long v) { return static_cast<std::int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// ---------------------------------------------------------------- steps

double DigitizeStepTolerance(float step, long steps) {
    return std::fabs(static_cast<double>(step)) *
           (1e-3 + static_cast<double>(FLT_EPSILON) * static_cast<double>(std::max(steps, 0L)));
}

bool DigitizeSteps::ReachesEnd() const {
    const double last = static_cast<double>(Start) + static_cast<double>(Steps) * static_cast<double>(Step);
    return std::fabs(last - static_cast<double>(End)) <= DigitizeStepTolerance(Step, Steps);
}

float DigitizeSteps::At(long i) const {
    if (i == Steps && ReachesEnd()) return End;
    return static_cast<float>(static_cast<double>(Start) + static_cast<double>(i) * static_cast<double>(Step));
}

// ---------------------------------------------------------------- window

PositionRecord DigitizePointTemplate(const DigitizeFields& fields) {
    PositionRecord p;
    p.GrainNumber = Row16(RoundEven(Val(fields.GrainNumber)));
    p.AutoFocus = fields.AutoFocus;
    return p;
}

std::string DigitizeLoadFiducialSetupNumber() {
    std::string s = "Referenced To Fiducial Set:" + Str(RunOptions.FiducialSetNumber) +
                    ", Setup Number: " + Str(RunOptions.SetupNumber);
    if (!RunOptions.FileSetupName.empty())
        s += " and File Setup: " + RunOptions.FileSetupName + " (" + StrNoBlank(RunOptions.FileSetupNumber) + ")";
    else
        s += " and File Setup: NONE";
    if (RunOptions.MultipleSetupCount <= 0) {
        s += " and Multiple Setups: NONE";
    } else {
        s += " and Multiple Setups: ";
        for (int i = 0; i < RunOptions.MultipleSetupCount && i < static_cast<int>(RunOptions.MultipleSetupNumbers.size());
             ++i) {
            if (i > 0) s += ", ";
            s += Str(RunOptions.MultipleSetupNumbers[static_cast<std::size_t>(i)]);
        }
    }
    return s;
}

std::int16_t DigitizeCheckPositions(const PositionView& view) {
    const std::int16_t row = DigitizeCheckSample(view);
    if (PositionGetNumberOfRows(row) > 0 &&
        !DigitizeAsk(
            "DigitizeCheckPositions",
            "The currently selected position sample already contains position data. Are you sure that you want "
            "to append new position data to the current position sample?"))
        throw Abort{};
    return row;
}

void DigitizeAddPosition(const PositionRecord& point, PositionView& view) {
    const std::int16_t row = DigitizeCheckSample(view);
    const long last = LastPointNumber(view);
    // Past the last number a sample holds, a clamped number would only
    // repeat the last point's.
    if (last >= kMaxPointNumber) Fail("DigitizeAddPosition", RoomText(0, 1));
    const auto number = static_cast<std::int16_t>(last + 1);
    // Stored first: the grid is the automation's work list and must never
    // show a point the file refused.
    PositionAddPosition(row, number, point);
    DigitizeLoadPosition(point, view);
}

void DigitizeCheckRoom(std::string_view title, const PositionView& view, long count) {
    const long room = kMaxPointNumber - LastPointNumber(view);
    if (count > room) Fail(title, RoomText(std::max(room, 0L), count));
}

void DigitizeUpdateForBeamDeflection(std::int16_t row) {
    PositionSampleRecord sample;
    PositionGetSample(row, sample);
    float magnification = Settings.DefaultMagnification;
    RealTimeGetMagnification(magnification);
    sample.Magnification = magnification;
    // A sample without points has no extent: its centre stays as it was
    // rather than moving to the empty extent's sentinels.
    if (PositionGetNumberOfRows(row) > 0) {
        float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        PositionGetMinMax(row, xMin, xMax, yMin, yMax);
        sample.BeamCenter[1] = xMin + (xMax - xMin) / 2;
        sample.BeamCenter[2] = yMin + (yMax - yMin) / 2;
    }
    if (Settings.NumberOfStageMotors > 2) RealTimeGetMotorPosition(Settings.ZMotor);
    if (Settings.NumberOfStageMotors > 3) RealTimeGetMotorPosition(Settings.WMotor);
    sample.BeamCenter[3] = MoveStagePointOf(Settings.ZMotor);
    sample.BeamCenter[4] = MoveStagePointOf(Settings.WMotor);
    PositionEditSample(row, sample);
}

void DigitizeRandomPosition(DigitizeContext& context) {
    const std::int16_t row = DigitizeCheckSample(context.view);
    StageArray stage{};
    MoveLoadStagePoint(stage);
    PositionRecord point = DigitizePointTemplate(context.fields);
    point.StageX = stage[1];
    point.StageY = stage[2];
    point.StageZ = stage[3];
    point.StageW = stage[4];
    DigitizeAddPosition(point, context.view);
    DigitizeUpdateForBeamDeflection(row);
}

void DigitizeGrainFromGrid(DigitizeContext& context, std::int16_t row) {
    PositionView& view = context.view;
    const int rows = view.GridPointRows();
    context.fields.GrainNumber = " 1";
    if (rows < 1) {
        context.fields.AutoFocus = false;
        return;
    }
    const auto number = Row16(RoundEven(Val(view.GridRow(rows)[0])));
    if (number <= 0) {
        context.fields.AutoFocus = false;
        return;
    }
    PositionRecord point;
    PositionGetPosition(row, number, point);
    context.fields.GrainNumber = Str(point.GrainNumber);
    context.fields.AutoFocus = point.AutoFocus;
}

std::int16_t DigitizeNewStandard(DigitizeContext& context) {
    PositionView& view = context.view;
    PositionUpdateOption(1, view);
    std::int16_t row = 0, count = 0;
    PositionCheckStandard(context.sample.Numbers, row, count);
    if (row == 0) {
        context.fields.GrainNumber = " 1";
        return 0;
    }
    PositionGetSampleData(0, row, context.sample, view);
    for (int i = 0; i < view.ListCount(); ++i) view.ListSetSelected(i, false);
    for (int i = 0; i < view.ListCount(); ++i)
        if (view.ListItem(i).Data == row) view.SetListIndex(i);
    const int rows = view.GridPointRows();
    if (rows < 1) {
        context.fields.GrainNumber = " 1";
    } else {
        PositionRecord point;
        PositionGetPosition(row, Row16(RoundEven(Val(view.GridRow(rows)[0]))), point);
        context.fields.GrainNumber = Str(point.GrainNumber);
    }
    return row;
}

void DigitizeNewSample(DigitizeContext& context) {
    static constexpr std::string_view title = "DigitizeNewSample";
    PositionSampleRecord& s = context.sample;
    s = {};
    s.TakeOffs = Settings.DefaultTakeOff;
    s.KiloVolts = Settings.DefaultKiloVolts;
    s.BeamCurrents = Settings.DefaultBeamCurrent;
    s.BeamSizes = Settings.DefaultBeamSize;
    s.ColumnConditionMethods = Settings.ColumnConditionMethod;
    s.ColumnConditionStrings = Settings.ColumnConditionString;
    s.SetupNumbers = RunOptions.SetupNumber;
    s.FileSetupNames = RunOptions.FileSetupName;
    s.FileSetupNumbers = RunOptions.FileSetupNumber;
    RealTimeGetAllPositions();
    RealTimeGetMagnification(Settings.DefaultMagnification);
    s.BeamCenter[1] = MoveStagePointOf(Settings.XMotor);
    s.BeamCenter[2] = MoveStagePointOf(Settings.YMotor);
    s.BeamCenter[3] = MoveStagePointOf(Settings.ZMotor);
    s.BeamCenter[4] = MoveStagePointOf(Settings.WMotor);
    s.Magnification = Settings.DefaultMagnification;
    s.MultipleSetupCount = RunOptions.MultipleSetupCount;
    s.MultipleSetupNumbers = RunOptions.MultipleSetupNumbers;
    s.Types = static_cast<std::int16_t>(context.fields.Type);

    if (s.Types == 1) {
        const int index = context.fields.SelectedStandard;
        if (index < 1 || index > RunStandardList.NumberOfStandards || index > MAXSTD)
            Fail(title, "No standard was selected, please select a standard from the standard list and try again");
        s.Numbers = RunStandardList.StandardNumbers[index];
        s.Names = RunStandardList.StandardNames[index];
        s.Descriptions = RunStandardList.StandardDescriptions[index];
        context.fields.FiducialSetupNumber = DigitizeLoadFiducialSetupNumber();
        context.fields.SampleName = s.Names;
        context.fields.SampleDescription = s.Descriptions;
        const PositionSampleRecord wanted = s;
        if (DigitizeNewStandard(context) != 0) return;
        s = wanted;
    } else if (s.Types == 2) {
        s.Numbers = static_cast<std::int16_t>(PositionLists.LastPositionUnknownNumber + 1);
        s.Names = context.fields.SampleName;
        s.Descriptions = context.fields.SampleDescription;
    } else {
        s.Numbers = static_cast<std::int16_t>(PositionLists.LastPositionWavescanNumber + 1);
        s.Names = context.fields.SampleName;
        s.Descriptions = context.fields.SampleDescription;
    }
    std::int16_t row = 0;
    PositionGetNewRow(row);
    s.RowOrder = row;
    s.FiducialSets = RunOptions.FiducialSetNumber;
    PositionAddSample(row, s);
    context.fields.GrainNumber = " 1";
    if (s.Types == 1)
        DigitizeNewStandard(context);
    else
        PositionUpdateOption(s.Types, context.view);
    PositionLists.PositionReloadFlag = true;
}

// ---------------------------------------------------------------- running

DigitizeRun::DigitizeRun(DigitizeContext& context) : context_(context) {
    if (context_.automateVisible) context_.automateVisible(false);
    Operator().StatusAutoShow("");
}

DigitizeRun::~DigitizeRun() { End(); }

void DigitizeRun::End() {
    if (ended_) return;
    ended_ = true;
    Operator().StatusAutoHide();
    if (context_.automateVisible) context_.automateVisible(true);
}

namespace {

// Stores generated points into the selected sample as the operator watches:
// "Storing position k of n" and the grid's new rows at a human pace. The
// points between two showings are one transaction, committed before the
// window's events run, so nothing else opens the position database under
// it, a Cancel (or the close) between two showings keeps exactly the points
// stored before it, each whole, and the grid shows exactly those. The grid
// takes each stretch's rows at once: a row at a time, the grid measured its
// whole column again for every point. True when every point was stored.
bool StorePoints(DigitizeContext& context, const std::vector<PositionRecord>& points) {
    if (points.empty()) return true;
    // Every point is checked before any is stored: a refused one leaves the
    // sample as it was rather than half made.
    for (const PositionRecord& p : points) PositionCheckPoint("PositionAddPosition", p);
    const long count = static_cast<long>(points.size());
    DigitizeCheckRoom("DigitizeAddPosition", context.view, count);
    const std::int16_t row = DigitizeCheckSample(context.view);
    long number = LastPointNumber(context.view);
    std::vector<PositionGridRow> rows;
    HumanPace pace;
    for (long k = 0; k < count;) {
        {
            PositionPointBatch batch;
            try {
                do {
                    const PositionRecord& p = points[static_cast<std::size_t>(k)];
                    const auto n = static_cast<std::int16_t>(++number);
                    PositionAddPosition(row, n, p);
                    rows.push_back(PositionGridText(n, p));
                    ++k;
                } while (k < count && !pace.Offer());
            } catch (...) {
                // What was added before the refusal is kept: the grid shows it.
                batch.End();
                context.view.GridAppendAll(rows);
                throw;
            }
            batch.End();
        }
        context.view.GridAppendAll(rows);
        rows.clear();
        if (StatusAndCancelled("Storing position " + BlankLed(k) + " of " + BlankLed(count))) return k == count;
    }
    return true;
}

// Runs a generator, which shows its progress and lets the operator cancel
// between points, and then stores what it made; what it made before a stop
// or a failure is stored too. True when it ran to its end.
template <class F>
bool StoreGenerated(DigitizeContext& context, F&& generate) {
    std::vector<PositionRecord> points;
    const DigitizePointSink add = [&](const PositionRecord& p) { points.push_back(p); };
    bool done = false;
    try {
        done = std::forward<F>(generate)(add);
    } catch (const Abort&) {
        StorePoints(context, points);
        throw;
    }
    return StorePoints(context, points) && done;
}

}  // namespace

// ---------------------------------------------------------------- traverse

void DigitizeGetPosition(int which, std::array<ShownNumber, 3>& boxes) {
    StageArray stage{};
    MoveLoadStagePoint(stage);
    (which == 1 ? DigitizeSettings.TraverseStart : DigitizeSettings.TraverseStop) = stage;
    for (int k = 0; k < 3; ++k) boxes[static_cast<std::size_t>(k)] = DigitizeShown(stage[k + 1]);
}

namespace {

// The distances between the typed end points, nothing while a box holds no
// number (a half-typed box shows no distance rather than one from 0).
std::optional<std::array<float, 3>> TypedSpan(const std::array<ShownNumber, 3>& start,
                                              const std::array<ShownNumber, 3>& stop) {
    std::array<float, 3> span{};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::optional<float> a = Typing(start[k]), b = Typing(stop[k]);
        if (!a || !b) return std::nullopt;
        span[k] = std::fabs(*b - *a);
        if (!std::isfinite(span[k])) return std::nullopt;
    }
    return span;
}

}  // namespace

void DigitizeUpdateDistance(TraverseFields& f) {
    const float factor = XFactor("DigitizeUpdateDistance");
    const auto span = TypedSpan(f.Start, f.Stop);
    if (!span) {
        f.TotalDistance.clear();
        f.DistanceInMicrons.clear();
        return;
    }
    double sum = 0;
    for (const float d : *span) sum += double(d) * d;
    const auto total = static_cast<float>(std::sqrt(sum));
    const float microns = total * factor;
    if (!std::isfinite(total) || !std::isfinite(microns)) {
        f.TotalDistance.clear();
        f.DistanceInMicrons.clear();
        return;
    }
    f.TotalDistance = MiscAutoFormat(total);
    f.DistanceInMicrons = MiscAutoFormat(microns);
}

void DigitizeUpdateDistance(GridFields& f) {
    const auto span = TypedSpan(f.Start, f.Stop);
    const float dx = span ? (*span)[0] : 0, dy = span ? (*span)[1] : 0;
    if (!span || !std::isfinite(dx * XFactor("DigitizeUpdateDistance")) ||
        !std::isfinite(dy * YFactor("DigitizeUpdateDistance"))) {
        f.XTotalDistance.clear();
        f.XDistanceInMicrons.clear();
        f.YTotalDistance.clear();
        f.YDistanceInMicrons.clear();
        return;
    }
    f.XTotalDistance = MiscAutoFormat(dx);
    f.XDistanceInMicrons = MiscAutoFormat(dx * XFactor("DigitizeUpdateDistance"));
    f.YTotalDistance = MiscAutoFormat(dy);
    f.YDistanceInMicrons = MiscAutoFormat(dy * YFactor("DigitizeUpdateDistance"));
}

void DigitizeUpdateTraverse(int mode, TraverseFields& f) {
    // Worked out only from numbers: while a box holds none (or one no
    // traverse can have) the dependent fields are left as they are.
    const std::optional<double> typedDistance = TypedNumberInRange(f.DistanceInMicrons, 0, kMaxSingle);
    if (!typedDistance) return;
    const double distance = *typedDistance;
    double fraction = 0, step = 0;
    if (mode == 1) {
        const std::optional<double> typedStep = DigitizeShownInRange(f.StepSizeInMicrons, 0, kMaxSingle);
        if (!typedStep) return;
        step = *typedStep;
        if (step != 0) {
            const double n = std::floor(distance / step);
            if (!(n + 1 <= kMaxPointNumber)) return;
            f.NumberOfPoints = BlankLed(static_cast<long>(n) + 1);
            fraction = distance / step - n;
        }
    } else {
        const std::optional<double> typedNumber = TypedNumberInRange(f.NumberOfPoints, 0, kMaxPointNumber);
        if (!typedNumber) return;
        const long n = RoundEven(*typedNumber);
        if (n > 1) {
            step = distance / static_cast<double>(n - 1);
            if (step != 0) {
                fraction = distance / step - static_cast<double>(n - 1);
                f.StepSizeInMicrons = MiscAutoFormat(static_cast<float>(step));
            }
        }
    }
    f.FractionalStepsRemaining = MiscAutoFormat(static_cast<float>(fraction));
    f.MicronsRemaining = MiscAutoFormat(static_cast<float>(fraction * step));
}

void DigitizeLoadTraverse(TraverseFields& f) {
    DigitizeGetPosition(1, f.Start);
    DigitizeGetPosition(2, f.Stop);
    for (int k = 0; k < 3; ++k) {
        f.Start[static_cast<std::size_t>(k)] = DigitizeShown(DigitizeSettings.TraverseStart[k + 1]);
        f.Stop[static_cast<std::size_t>(k)] = DigitizeShown(DigitizeSettings.TraverseStop[k + 1]);
    }
    f.UseStepSize = DigitizeSettings.TraverseUseStepSize;
    f.NumberOfPoints = BlankLed(DigitizeSettings.TraverseNumberOfPoints);
    f.StepSizeInMicrons = ShownNumber::Of(DigitizeSettings.TraverseStepSize, Str(DigitizeSettings.TraverseStepSize));
    DigitizeUpdateDistance(f);
}

TypedBox DigitizeTraversePointsBox() {
    return {.Caption = "Number Of Points", .Low = 2, .High = static_cast<double>(kMaxPointNumber)};
}

void DigitizeSaveTraverse(const TraverseFields& f) {
    static constexpr std::string_view title = "DigitizeSaveTraverse";
    // Every box is read and checked before anything is kept.
    StageArray start{}, stop{};
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        start[k] = TypedCoordinate(title, kStartCaptions[i], f.Start[i], k);
        stop[k] = TypedCoordinate(title, kStopCaptions[i], f.Stop[i], k);
    }
    double sum = 0;
    for (int k = 1; k <= 3; ++k) sum += (double(stop[k]) - start[k]) * (double(stop[k]) - start[k]);
    if (!(sum > 0)) Fail(title, "Traverse is zero distance in length");
    const TypedBox pointsBox = DigitizeTraversePointsBox();
    const std::string mustBe = " must be " + pointsBox.RangeText();
    const std::optional<double> typedNumber = TypedNumber(f.NumberOfPoints);
    if (!typedNumber) Fail(title, NotANumber("Number Of Points", f.NumberOfPoints) + " (" + Trim(mustBe) + ")");
    const std::string named = " (Number Of Points " + Trim(f.NumberOfPoints) + mustBe + ")";
    if (*typedNumber < pointsBox.Low) Fail(title, "Must have at least two points in a traverse" + named);
    // More than a position sample can number could never be stored whole.
    if (RoundEven(std::min(*typedNumber, 1e9)) > pointsBox.High) Fail(title, "Too many points in a traverse" + named);
    const long n = RoundEven(*typedNumber);
    // The step box only says how the points were worked out; in the
    // step-size option it must hold the step.
    float stepSize = DigitizeSettings.TraverseStepSize;
    if (f.UseStepSize)
        stepSize = TypedIn(title, "Step Size in Microns", f.StepSizeInMicrons, 0, kMaxSingle);
    else if (const std::optional<float> typedStep = Typing(f.StepSizeInMicrons))
        stepSize = *typedStep;
    DigitizeSettingsState& d = DigitizeSettings;
    d.TraverseNumberOfPoints = n;
    d.TraverseStepSize = stepSize;
    for (int k = 1; k <= 3; ++k) {
        d.TraverseStart[k] = start[k];
        d.TraverseStop[k] = stop[k];
        d.TraverseIncrement[k] = (d.TraverseStop[k] - d.TraverseStart[k]) / static_cast<float>(n - 1);
    }
    if (d.TraverseIncrement[1] == 0 && d.TraverseIncrement[2] == 0 && d.TraverseIncrement[3] == 0)
        Fail(title, "Traverse is zero distance in length");
    d.TraverseUseStepSize = f.UseStepSize;
}

bool DigitizeTraversePoints(const PositionRecord& base, const DigitizePointSink& add) {
    const DigitizeSettingsState& d = DigitizeSettings;
    PositionRecord point = base;
    point.StageW = d.GridStart[4];
    const long n = d.TraverseNumberOfPoints;
    std::array<DigitizeSteps, 3> axes{};
    for (int k = 1; k <= 3; ++k)
        axes[static_cast<std::size_t>(k - 1)] = {d.GridStart[k], d.GridStop[k], d.GridIncrement[k], n - 1};
    for (long i = 1; i <= n; ++i) {
        if (StatusAndCancelled("Digitizing position " + BlankLed(i) + " of " + BlankLed(n))) return false;
        point.StageX = axes[0].At(i - 1);
        point.StageY = axes[1].At(i - 1);
        point.StageZ = axes[2].At(i - 1);
        add(point);
    }
    return true;
}

void DigitizeLinearTraverse(DigitizeContext& context, const std::function<bool()>& dialog) {
    const std::int16_t row = DigitizeCheckPositions(context.view);
    if (!dialog()) return;
    DigitizeSettingsState& d = DigitizeSettings;
    DigitizeCheckRoom("DigitizeLinearTraverse", context.view, d.TraverseNumberOfPoints);
    d.GridStart = d.TraverseStart;
    d.GridStop = d.TraverseStop;
    d.GridIncrement = d.TraverseIncrement;
    const PositionRecord base = DigitizePointTemplate(context.fields);
    DigitizeRun run(context);
    const bool done = StoreGenerated(context, [&](const DigitizePointSink& add) {
        return DigitizeTraversePoints(base, add);
    });
    if (done) DigitizeUpdateForBeamDeflection(row);
}

// ---------------------------------------------------------------- grids

void DigitizeLoadGrid(GridFields& f) {
    DigitizeGetPosition(1, f.Start);
    DigitizeGetPosition(2, f.Stop);
    f.XStep = DigitizeShown(DigitizeSettings.GridStepSizes[1]);
    f.YStep = DigitizeShown(DigitizeSettings.GridStepSizes[2]);
    DigitizeUpdateDistance(f);
}

namespace {

// The estimated point counts of the grid dialogs; false when nothing was
// computed.
bool UpdateGridCounts(const ShownNumber& xStep, const ShownNumber& yStep, float dx, float dy, long& nx, long& ny,
                      std::string& xLabel, std::string& yLabel) {
    static constexpr std::string_view title = "DigitizeUpdateGrid";
    // A box that holds no number yet counts nothing.
    const std::optional<float> typedX = Typing(xStep), typedY = Typing(yStep);
    if (!typedX || !typedY) return false;
    const double sx = *typedX, sy = *typedY;
    if (sx == 0 && sy == 0) return false;
    if (sx < 0.01 || sy < 0.01) Fail(title, "Grid step size in microns is too small");
    nx = ny = 0;
    // A count beyond any grid is shown as nothing rather than overflowing.
    const auto count = [](double v) { return v < 1e9 ? RoundEven(v) : -1L; };
    if (dx != 0) {
        nx = count(1 + dx / (sx / XFactor(title)));
        xLabel = nx < 0 ? std::string() : BlankLed(nx);
    }
    if (dy != 0) {
        ny = count(1 + dy / (sy / YFactor(title)));
        yLabel = ny < 0 ? std::string() : BlankLed(ny);
    }
    if (nx < 0 || ny < 0) return false;
    return true;
}

// Acceptance of the extent and step sizes in GridStart, GridStop and
// GridStepSizes, shared by both grid dialogs.
void SaveGridSteps() {
    static constexpr std::string_view title = "DigitizeSaveGrid";
    DigitizeSettingsState& d = DigitizeSettings;
    const float dX = std::fabs(d.GridStop[1] - d.GridStart[1]);
    const float dY = std::fabs(d.GridStop[2] - d.GridStart[2]);
    if (dX == 0 || dY == 0) Fail(title, "X or Y grid distance is zero");
    if (d.GridStepSizes[1] == 0 || d.GridStepSizes[2] == 0) Fail(title, "X or Y step size is zero");
    const float fx = XFactor(title), fy = YFactor(title);
    const float nX = dX * fx / d.GridStepSizes[1];
    const float nY = dY * fy / d.GridStepSizes[2];
    if (std::fabs(nX) > 2000 || std::fabs(nY) > 2000) Fail(title, "Too many X or Y steps for this grid");
    d.GridXSteps = RoundEven(nX);
    d.GridYSteps = RoundEven(nY);
    if (d.GridXSteps <= 0 || d.GridYSteps <= 0) Fail(title, "X or Y number of steps is zero");
    d.GridIncrement[1] = d.GridStepSizes[1] / fx;
    d.GridIncrement[2] = d.GridStepSizes[2] / fy;
    if (d.GridIncrement[1] == 0 || d.GridIncrement[2] == 0) Fail(title, "X or Y increment is zero");
    if (d.GridXSteps * d.GridYSteps > 1000 &&
        !DigitizeAsk(title,
                     BlankLed(d.GridXSteps * d.GridYSteps) +
                         " points (assuming a rectangular grid) is a lot of points, are you sure that you want to "
                         "digitize this many points?"))
        throw Abort{};
}

}  // namespace

void DigitizeUpdateGrid(GridFields& f) {
    const auto span = TypedSpan(f.Start, f.Stop);
    if (!span) return;
    const float dx = (*span)[0], dy = (*span)[1];
    long nx = 0, ny = 0;
    if (!UpdateGridCounts(f.XStep, f.YStep, dx, dy, nx, ny, f.XNumberOfPoints, f.YNumberOfPoints)) return;
    if (nx * ny <= 32000) f.TotalPoints = BlankLed(nx * ny);
}

void DigitizeSaveGrid(const GridFields& f) {
    static constexpr std::string_view title = "DigitizeSaveGrid";
    StageArray start = DigitizeSettings.GridStart, stop = DigitizeSettings.GridStop;
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        start[k] = TypedCorner(title, kStartCaptions[i], f.Start[i], k);
        stop[k] = TypedCorner(title, kStopCaptions[i], f.Stop[i], k);
    }
    const float xStep = TypedGridStep(title, "X Grid Step Size In Microns", f.XStep);
    const float yStep = TypedGridStep(title, "Y Grid Step Size In Microns", f.YStep);
    DigitizeSettingsState& d = DigitizeSettings;
    d.GridStart = start;
    d.GridStop = stop;
    d.GridStepSizes[1] = std::fabs(xStep);
    d.GridStepSizes[2] = std::fabs(yStep);
    SaveGridSteps();
}

long DigitizeCalculate(int mode, int action, const PositionRecord& base, const DigitizePointSink& add,
                       DigitizeOffTravel* offTravel) {
    static constexpr std::string_view title = "DigitizeCalculate";
    DigitizeSettingsState& d = DigitizeSettings;
    const int n = d.BoundaryCount;
    const Span1<const float> bx(d.Boundary.X.data(), static_cast<std::size_t>(std::max(n, 0)));
    const Span1<const float> by(d.Boundary.Y.data(), static_cast<std::size_t>(std::max(n, 0)));
    const Span1<const float> bz(d.Boundary.Z.data(), static_cast<std::size_t>(std::max(n, 0)));
    float averageZ = 0;
    if (mode == 2) {
        if (n < 3) Fail(title, "You must have at least 3 points to define a polygon");
        if (d.GridUseAveragedZ) {
            AverageRecord average;
            MathSimpleAverage(average, bz, n);
            averageZ = average.Averages[1];
        } else {
            float determinant = 0;
            Plan3dCalculate(n, bx, by, bz, d.PlaneCoefficients, determinant);
        }
        Plan3dGetExteriorPoints(n, bx, by, d.BoundaryExteriorX, d.BoundaryExteriorY);
    }
    const long total = (d.GridXSteps + 1) * (d.GridYSteps + 1);
    long candidates = 0, accepted = 0;
    PositionRecord point = base;
    point.StageX = d.GridStart[1];
    point.StageY = d.GridStart[2];
    // Z and W are where the stage reads, taken as points to go back to.
    point.StageZ = MoveStagePointOf(Settings.ZMotor);
    point.StageW = MoveStagePointOf(Settings.WMotor);

    const float xIncrement =
        d.GridStart[1] < d.GridStop[1] ? std::fabs(d.GridIncrement[1]) : -std::fabs(d.GridIncrement[1]);
    const float yIncrement =
        d.GridStart[2] < d.GridStop[2] ? std::fabs(d.GridIncrement[2]) : -std::fabs(d.GridIncrement[2]);
    // Rows from the start Y; forward rows from the start X, reverse rows
    // from the stop X back towards the start. When the X span is a whole
    // number of steps a reverse row takes the forward row's columns in
    // reverse, so that the columns line up to the last bit; otherwise its
    // columns are offset, starting at the stop X.
    const DigitizeSteps rows{d.GridStart[2], d.GridStop[2], yIncrement, d.GridYSteps};
    const DigitizeSteps forwardRow{d.GridStart[1], d.GridStop[1], xIncrement, d.GridXSteps};
    const DigitizeSteps reverseRow{d.GridStop[1], d.GridStart[1], -xIncrement, d.GridXSteps};
    const bool wholeRow = forwardRow.ReachesEnd();
    const auto column = [&](bool forwards, long c) {
        if (forwards) return forwardRow.At(c);
        return wholeRow ? forwardRow.At(d.GridXSteps - c) : reverseRow.At(c);
    };
    // A candidate off the travel is skipped; the caller hears of it.
    const auto offAxes = [&](bool x, bool y, bool z) {
        if (!offTravel) return;
        ++offTravel->Points;
        offTravel->Axes[1] = offTravel->Axes[1] || x;
        offTravel->Axes[2] = offTravel->Axes[2] || y;
        offTravel->Axes[3] = offTravel->Axes[3] || z;
    };
    // The polygon's reach along the row: a point beyond it is outside
    // whatever the crossing test would find, so a raster over a thin
    // boundary tests few points. The margin keeps points on an edge for the
    // crossing test to decide.
    float rowMin = 0, rowMax = 0;
    float margin = 0;
    if (mode == 2) {
        const auto [lo, hi] = std::minmax_element(d.Boundary.X.begin(), d.Boundary.X.begin() + n);
        margin = 1e-4f * (std::fabs(*lo) + std::fabs(*hi) + 1);
    }
    const auto rowReach = [&](float y) {
        rowMin = std::numeric_limits<float>::max();
        rowMax = std::numeric_limits<float>::lowest();
        for (int i = 1; i <= n; ++i) {
            const int j = i == n ? 1 : i + 1;
            const double ya = by[i], yb = by[j], xa = bx[i], xb = bx[j];
            if (y < std::min(ya, yb) - margin || y > std::max(ya, yb) + margin) continue;
            double x0 = xa, x1 = xb;
            if (std::fabs(yb - ya) > 1e-12) {
                const double t = std::clamp((y - ya) / (yb - ya), 0.0, 1.0);
                x0 = x1 = xa + t * (xb - xa);
            }
            rowMin = std::min<float>(rowMin, static_cast<float>(std::min(x0, x1)));
            rowMax = std::max<float>(rowMax, static_cast<float>(std::max(x0, x1)));
        }
        rowMin -= margin;
        rowMax += margin;
    };
    bool forward = true;
    for (long r = 0; r <= d.GridYSteps; ++r) {
        point.StageY = rows.At(r);
        if (mode == 2) rowReach(point.StageY);
        for (long c = 0; c <= d.GridXSteps; ++c) {
            point.StageX = column(forward, c);
            ++candidates;
            // Outside the polygon first: a point the polygon leaves out is
            // no point lost off the travel.
            if (mode == 2) {
                if (point.StageX < rowMin || point.StageX > rowMax) continue;
                if (Plan3dIsOutSide(point.StageX, point.StageY, d.BoundaryExteriorX, d.BoundaryExteriorY, n, bx, by))
                    continue;
            }
            const bool xOff = !MiscMotorInBounds(Settings.XMotor, point.StageX);
            const bool yOff = !MiscMotorInBounds(Settings.YMotor, point.StageY);
            if (xOff || yOff) {
                offAxes(xOff, yOff, false);
                continue;
            }
            if (mode == 2) {
                point.StageZ = d.GridUseAveragedZ ? averageZ
                                                  : d.PlaneCoefficients[1] + d.PlaneCoefficients[2] * point.StageX +
                                                        d.PlaneCoefficients[3] * point.StageY;
                // A stage without a Z axis has no Z travel to leave.
                if (Settings.NumberOfStageMotors > 2 && !MiscMotorInBounds(Settings.ZMotor, point.StageZ)) {
                    offAxes(false, false, true);
                    continue;
                }
            }
            if (accepted > 6000) Fail(title, "Too many points in grid");
            ++accepted;
            if (action == 1) {
                if (StatusAndCancelled("Digitizing position " + BlankLed(candidates) + " of " + BlankLed(total)))
                    return 0;
                add(point);
            }
        }
        forward = !forward;
    }
    return accepted;
}

void DigitizeConfirmOffTravel(const DigitizeOffTravel& off, long accepted) {
    static constexpr std::string_view title = "DigitizeGrid";
    if (off.Points <= 0) return;
    const std::int16_t motors[] = {0, Settings.XMotor, Settings.YMotor, Settings.ZMotor};
    std::string where;
    for (int a = 1; a <= 3; ++a) {
        if (!off.Axes[static_cast<std::size_t>(a)]) continue;
        if (!where.empty()) where += "; ";
        where += std::string(1, "XYZ"[a - 1]) + " must be " + MiscMotorTravelText(motors[a]);
    }
    const std::string lying = BlankLed(off.Points) + (off.Points == 1 ? " point" : " points") + " of the grid " +
                              (off.Points == 1 ? "lies" : "lie") + " outside the stage travel (" + where + ")";
    if (accepted <= 0) Fail(title, "No point of the grid lies within the stage travel:" + lying);
    if (!DigitizeAsk(title, lying + " and would not be digitized. Do you want to digitize the other" +
                                BlankLed(accepted) + (accepted == 1 ? " point?" : " points?")))
        throw Abort{};
}

void DigitizeGrid(int mode, DigitizeContext& context, const std::function<bool()>& dialog) {
    const std::int16_t row = DigitizeCheckPositions(context.view);
    if (!dialog()) return;
    DigitizeSettingsState& d = DigitizeSettings;
    if (mode == 2 && d.BoundaryCount < 3) Fail("DigitizeGrid", "You must have at least 3 points to define a polygon");
    const PositionRecord base = DigitizePointTemplate(context.fields);
    // Counted first: a grid the sample cannot hold, or one past the
    // generator's limit, is refused before anything is stored, and points
    // it would skip off the travel are told before any is.
    long count = 0;
    DigitizeOffTravel off;
    {
        Hourglass busy;
        count = DigitizeCalculate(mode, 2, base, {}, &off);
    }
    DigitizeCheckRoom("DigitizeGrid", context.view, count);
    DigitizeConfirmOffTravel(off, count);
    if (mode == 2) {
        int boundary = d.BoundaryCount;
        PositionDigitize(2, row, boundary, d.Boundary);
    }
    DigitizeRun run(context);
    StoreGenerated(context, [&](const DigitizePointSink& add) {
        DigitizeCalculate(mode, 1, base, add);
        return true;
    });
    run.End();
    DigitizeUpdateForBeamDeflection(row);
}

// ---------------------------------------------------------------- polygons

void DigitizeLoadGrid(PolygonFields& f) {
    DigitizeSettings.BoundaryCount = 0;
    DigitizeSettings.Boundary = {};
    f.UseAveragedZ = DigitizeSettings.GridUseAveragedZ;
    f.XStep = DigitizeShown(DigitizeSettings.GridStepSizes[1]);
    f.YStep = DigitizeShown(DigitizeSettings.GridStepSizes[2]);
    f.TestVisible = Settings.InterfaceType == 0;
}

void DigitizeGetMinMax(float& xMinimum, float& xMaximum, float& yMinimum, float& yMaximum) {
    const DigitizeSettingsState& d = DigitizeSettings;
    if (d.BoundaryCount < 3) Fail("DigitizeGetMinMax", "You must have at least 3 points to define a polygon");
    xMinimum = yMinimum = 1e20f;
    xMaximum = yMaximum = -1e20f;
    for (int i = 0; i < d.BoundaryCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        xMinimum = std::min(xMinimum, d.Boundary.X[k]);
        xMaximum = std::max(xMaximum, d.Boundary.X[k]);
        yMinimum = std::min(yMinimum, d.Boundary.Y[k]);
        yMaximum = std::max(yMaximum, d.Boundary.Y[k]);
    }
}

void DigitizeUpdateGrid(PolygonFields& f) {
    const DigitizeSettingsState& d = DigitizeSettings;
    const std::optional<float> typedX = Typing(f.XStep), typedY = Typing(f.YStep);
    if (!typedX || !typedY) return;
    const double sx = *typedX, sy = *typedY;
    if (sx == 0 && sy == 0) return;
    if (sx < 0.01 || sy < 0.01) Fail("DigitizeUpdateGrid", "Grid step size in microns is too small");
    if (d.BoundaryCount < 1) return;
    const auto xs = std::minmax_element(d.Boundary.X.begin(), d.Boundary.X.begin() + d.BoundaryCount);
    const auto ys = std::minmax_element(d.Boundary.Y.begin(), d.Boundary.Y.begin() + d.BoundaryCount);
    long nx = 0, ny = 0;
    UpdateGridCounts(f.XStep, f.YStep, *xs.second - *xs.first, *ys.second - *ys.first, nx, ny, f.XNumberOfPoints,
                     f.YNumberOfPoints);
}

void DigitizeSaveGrid(const PolygonFields& f) {
    static constexpr std::string_view title = "DigitizeSaveGrid";
    // The boundary, then the boxes; nothing is kept until both hold.
    float xMinimum = 0, xMaximum = 0, yMinimum = 0, yMaximum = 0;
    DigitizeGetMinMax(xMinimum, xMaximum, yMinimum, yMaximum);
    const float xStep = TypedGridStep(title, "X Grid Step Size In Microns", f.XStep);
    const float yStep = TypedGridStep(title, "Y Grid Step Size In Microns", f.YStep);
    DigitizeSettingsState& d = DigitizeSettings;
    d.GridStart[1] = xMinimum;
    d.GridStop[1] = xMaximum;
    d.GridStart[2] = yMinimum;
    d.GridStop[2] = yMaximum;
    d.GridUseAveragedZ = f.UseAveragedZ;
    d.GridStepSizes[1] = std::fabs(xStep);
    d.GridStepSizes[2] = std::fabs(yStep);
    SaveGridSteps();
}

BoundaryRow DigitizeBoundaryRow(int point) {
    const auto k = static_cast<std::size_t>(point - 1);
    const PositionPointArrays& b = DigitizeSettings.Boundary;
    return {BlankLed(point), MiscAutoFormat(b.X.at(k)), MiscAutoFormat(b.Y.at(k)), MiscAutoFormat(b.Z.at(k))};
}

namespace {

void AppendBoundary(float x, float y, float z, float w) {
    DigitizeSettingsState& d = DigitizeSettings;
    d.Boundary.X.resize(static_cast<std::size_t>(d.BoundaryCount));
    d.Boundary.Y.resize(static_cast<std::size_t>(d.BoundaryCount));
    d.Boundary.Z.resize(static_cast<std::size_t>(d.BoundaryCount));
    d.Boundary.W.resize(static_cast<std::size_t>(d.BoundaryCount));
    d.Boundary.X.push_back(x);
    d.Boundary.Y.push_back(y);
    d.Boundary.Z.push_back(z);
    d.Boundary.W.push_back(w);
    ++d.BoundaryCount;
}

}  // namespace

void DigitizeAddPolygonPosition() {
    StageArray stage{};
    MoveLoadStageArray(stage);
    // A point past the last one the polygon takes is refused aloud: the
    // operator must not take the beep of a stored corner for one.
    if (DigitizeSettings.BoundaryCount >= kMaxBoundaryPoints)
        Fail("DigitizeAddPolygonPosition", "The polygon boundary already has " + StrNoBlank(kMaxBoundaryPoints) +
                                               " points, no more boundary points can be added");
    AppendBoundary(stage[1], stage[2], stage[3], stage[4]);
}

void DigitizeTestPolygon() {
    static constexpr std::string_view title = "DigitizeTestPolygon";
    const std::string path = (std::filesystem::path(Files.ProgramPath) / "TEST3D.DAT").string();
    if (!std::filesystem::exists(path)) Fail(title, "Test file " + path + " was not found");
    DigitizeSettings.BoundaryCount = 0;
    DigitizeSettings.Boundary = {};
    // The file holds no W: the stage's own W stands for it.
    const float w = Instrument.MotorPositions[Settings.WMotor];
    RunTimeGuard(title, [&] {
        TableReader in = TableReader::Open(path);
        while (!in.AtEnd()) {
            const float x = in.ReadSingle();
            const float y = in.ReadSingle();
            const float z = in.ReadSingle();
            if (DigitizeSettings.BoundaryCount >= kMaxBoundaryPoints)
                Fail(title, "Test file " + path + " has more than " + StrNoBlank(kMaxBoundaryPoints) +
                                " boundary points");
            AppendBoundary(x, y, z, w);
        }
    });
}

std::string DigitizeCalculateSDTilt() {
    try {
        const DigitizeSettingsState& d = DigitizeSettings;
        const auto n = static_cast<std::size_t>(std::max(d.BoundaryCount, 0));
        const Span1<const float> x(d.Boundary.X.data(), n), y(d.Boundary.Y.data(), n), z(d.Boundary.Z.data(), n);
        Plan3dCoefficients c{};
        float determinant = 0;
        Plan3dCalculate(d.BoundaryCount, x, y, z, c, determinant);
        return Plan3dCalculateSD(d.BoundaryCount, x, y, z, c, determinant) + "\r\n" + Plan3dCalculateTilt(c);
    } catch (const Abort&) {
        return {};
    }
}

void DigitizeCalculatePoints(PolygonFields& f) {
    DigitizeSaveGrid(f);
    long count = 0;
    {
        Hourglass busy;
        count = DigitizeCalculate(2, 2, PositionRecord{}, {});
    }
    f.NumberOfPoints = BlankLed(count);
    f.Tilt = DigitizeCalculateSDTilt();
}

PolygonPlotRanges DigitizePlotPolygonRanges() {
    DigitizeSettingsState& d = DigitizeSettings;
    if (d.BoundaryCount <= 2) Fail("DigitizePlotPolygon", "You must have at least 3 points to define a polygon");
    DigitizeGetMinMax(d.GridStart[1], d.GridStop[1], d.GridStart[2], d.GridStop[2]);
    PolygonPlotRanges r{d.GridStart[1], d.GridStop[1], d.GridStart[2], d.GridStop[2]};
    const float xSpan = r.XMax - r.XMin, ySpan = r.YMax - r.YMin;
    if (xSpan > ySpan) {
        r.YMin -= (xSpan - ySpan) / 2;
        r.YMax += (xSpan - ySpan) / 2;
    } else {
        r.XMin -= (ySpan - xSpan) / 2;
        r.XMax += (ySpan - xSpan) / 2;
    }
    return r;
}

// ---------------------------------------------------------------- clusters

ClusterFields DigitizeClusterLoad() {
    DigitizeSettingsState& d = DigitizeSettings;
    if (d.ClusterNumberOfPoints == 0) d.ClusterNumberOfPoints = 50;
    if (d.ClusterMinimumDistance == 0) d.ClusterMinimumDistance = 5;
    if (d.ClusterBoundaryNumberOfPoints == 0) d.ClusterBoundaryNumberOfPoints = 50;
    if (d.ClusterDiameter == 0) d.ClusterDiameter = 200;
    if (d.ClusterWidth == 0) d.ClusterWidth = 200;
    ClusterFields f;
    f.NumberOfPoints = StrNoBlank(static_cast<double>(d.ClusterNumberOfPoints));
    f.MinimumDistance = ShownGeneral(d.ClusterMinimumDistance);
    f.BoundaryNumberOfPoints = StrNoBlank(static_cast<double>(d.ClusterBoundaryNumberOfPoints));
    f.SaveBoundary = d.ClusterSaveBoundary;
    f.Shape = d.ClusterShape == 1 ? 1 : 0;
    f.Diameter = ShownGeneral(d.ClusterDiameter);
    f.Width = ShownGeneral(d.ClusterWidth);
    return f;
}

const ClusterBoxes& DigitizeClusterBoxes() {
    using namespace quantity;
    static const ClusterBoxes boxes{
        .Points = kClusterPoints.Box(kClusterPoints.Name),
        .MinimumDistance = kClusterMinimumDistance.Box(kClusterMinimumDistance.Name),
        .BoundaryPoints = kClusterBoundaryPoints.Box(kClusterBoundaryPoints.Name),
        .Diameter = kClusterSize.Box("Diameter of Cluster"),
        .Width = kClusterSize.Box("Width of Cluster"),
    };
    return boxes;
}

void DigitizeClusterSave(const ClusterFields& f) {
    static constexpr std::string_view title = "DigitizeCluster";
    const ClusterBoxes& box = DigitizeClusterBoxes();
    const double n = CheckedTypedNumber(title, box.Points, f.NumberOfPoints);
    const double m = CheckedShownSingle(title, box.MinimumDistance, f.MinimumDistance);
    const double b = CheckedTypedNumber(title, box.BoundaryPoints, f.BoundaryNumberOfPoints);
    const double diameter = CheckedShownSingle(title, box.Diameter, f.Diameter);
    const double width = CheckedShownSingle(title, box.Width, f.Width);
    DigitizeSettingsState& d = DigitizeSettings;
    d.ClusterNumberOfPoints = RoundEven(n);
    d.ClusterMinimumDistance = static_cast<float>(m);
    d.ClusterBoundaryNumberOfPoints = RoundEven(b);
    d.ClusterSaveBoundary = f.SaveBoundary;
    d.ClusterShape = f.Shape == 0 ? 0 : 1;
    d.ClusterDiameter = static_cast<float>(diameter);
    d.ClusterWidth = static_cast<float>(width);
}

std::string ClusterCrowdedText(long kept) {
    return "The minimum distance parameter is too large or the cluster diameter/width is too small for this many "
           "cluster points: " +
           std::to_string(kept) + " of " + std::to_string(DigitizeSettings.ClusterNumberOfPoints) +
           (kept == 1 ? " point was" : " points were") + " found and kept in the position sample";
}

ClusterEnd DigitizeClusterGenerate(const StageArray& centre, const PositionRecord& base, const DigitizePointSink& add) {
    static constexpr std::string_view title = "DigitizeClusterRandom";
    const DigitizeSettingsState& d = DigitizeSettings;
    const float fx = XFactor(title), fy = YFactor(title);
    const float size = d.ClusterShape == 0 ? d.ClusterDiameter : d.ClusterWidth;
    const double minimum = d.ClusterMinimumDistance;
    std::vector<float> xs, ys;
    xs.reserve(static_cast<std::size_t>(std::max<long>(d.ClusterNumberOfPoints, 0)));
    ys.reserve(xs.capacity());
    PositionRecord point = base;
    point.StageZ = centre[3];
    point.StageW = centre[4];
    for (long i = 1; i <= d.ClusterNumberOfPoints; ++i) {
        bool found = false;
        for (int tries = 1; tries <= 20000 && !found; ++tries) {
            float rx = 0, ry = 0;
            if (d.ClusterShape == 0) {
                do {
                    rx = 2 * Rnd() - 1;
                    ry = 2 * Rnd() - 1;
                } while (std::sqrt(rx * rx + ry * ry) > 1);
            } else {
                rx = 2 * Rnd() - 1;
                ry = 2 * Rnd() - 1;
            }
            const float x = centre[1] + rx * size / 2 / fx;
            const float y = centre[2] + ry * size / 2 / fy;
            // Each axis in microns by its own factor: stages whose axes
            // differ in scale keep the distance the operator asked for.
            found = true;
            for (std::size_t k = 0; k < xs.size(); ++k) {
                const double dx = (double(x) - xs[k]) * fx, dy = (double(y) - ys[k]) * fy;
                if (minimum > std::sqrt(dx * dx + dy * dy)) {
                    found = false;
                    break;
                }
            }
            if (found) {
                point.StageX = x;
                point.StageY = y;
            }
        }
        // The points found so far have gone to `add`: the caller keeps them
        // and says so.
        if (!found) return ClusterEnd::Crowded;
        xs.push_back(point.StageX);
        ys.push_back(point.StageY);
        if (StatusAndCancelled("Digitizing cluster position " + BlankLed(i) + " of " +
                               BlankLed(d.ClusterNumberOfPoints)))
            return ClusterEnd::Cancelled;
        add(point);
    }
    return ClusterEnd::Done;
}

void DigitizeClusterBoundary(int& count, PositionPointArrays& outline, const StageArray& centre) {
    static constexpr std::string_view title = "DigitizeClusterBoundary";
    const DigitizeSettingsState& d = DigitizeSettings;
    const float fx = XFactor(title), fy = YFactor(title);
    outline = {};
    auto add = [&](float dx, float dy) {
        outline.X.push_back(centre[1] + dx / fx);
        outline.Y.push_back(centre[2] + dy / fy);
        outline.Z.push_back(centre[3]);
        outline.W.push_back(centre[4]);
    };
    if (d.ClusterShape == 1) {
        count = 4;
        const float h = d.ClusterWidth / 2;
        add(h, h);
        add(h, -h);
        add(-h, -h);
        add(-h, h);
        return;
    }
    // Round: from the angle of one step round to the full turn (the
    // constant 6.28318), the last point at the top.
    constexpr float kFullTurn = 6.28318f;
    const DigitizeSteps angles{0, kFullTurn, static_cast<float>(6.28318 / count), count};
    for (int i = 1; i <= count; ++i) {
        const float a = angles.At(i);
        add(std::sin(a) * d.ClusterDiameter / 2, std::cos(a) * d.ClusterDiameter / 2);
    }
}

void DigitizeClusterCheckTravel(const StageArray& centre) {
    static constexpr std::string_view title = "DigitizeCluster";
    const DigitizeSettingsState& d = DigitizeSettings;
    const float size = d.ClusterShape == 0 ? d.ClusterDiameter : d.ClusterWidth;
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor};
    const float factors[] = {XFactor(title), YFactor(title)};
    for (std::size_t k = 0; k < 2; ++k) {
        // Worked out as the points and the outline are (half the size over
        // the axis's factor off the centre), so that an area that ends on
        // the travel's end is taken and every point drawn lies within it.
        const float reach = size / 2 / factors[k];
        const float low = centre[static_cast<int>(k) + 1] - reach, high = centre[static_cast<int>(k) + 1] + reach;
        if (MiscMotorInBounds(motors[k], low) && MiscMotorInBounds(motors[k], high)) continue;
        const std::string label = Trim(Tables.MotorLabels[motors[k]]);
        Fail(title, "The cluster reaches past the travel of motor " + Str(static_cast<int>(motors[k])) +
                        (label.empty() ? "" : " " + label) + ": it would lie from " + StrNoBlank(low) + " to " +
                        StrNoBlank(high) + " (must be " + MiscMotorTravelText(motors[k]) +
                        "). Move the stage further in or make the cluster smaller.");
    }
}

void DigitizeCluster(DigitizeContext& context, const std::function<bool()>& dialog) {
    const std::int16_t row = DigitizeCheckPositions(context.view);
    if (!dialog()) return;
    DigitizeCheckRoom("DigitizeCluster", context.view, DigitizeSettings.ClusterNumberOfPoints);
    RealTimeGetAllPositions();
    StageArray centre{};
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    for (int a = 1; a <= 4; ++a) centre[a] = MoveStagePointOf(motors[a - 1]);
    DigitizeClusterCheckTravel(centre);
    const PositionRecord base = DigitizePointTemplate(context.fields);
    DigitizeRun run(context);
    ClusterEnd end = ClusterEnd::Done;
    long kept = 0;
    StoreGenerated(context, [&](const DigitizePointSink& add) {
        end = DigitizeClusterGenerate(centre, base, [&](const PositionRecord& p) {
            add(p);
            ++kept;
        });
        return end == ClusterEnd::Done;
    });
    if (end == ClusterEnd::Crowded) {
        // The points found are stored before the warning tells how many.
        run.End();
        Fail("DigitizeClusterRandom", ClusterCrowdedText(kept));
    }
    if (end != ClusterEnd::Done) return;
    if (DigitizeSettings.ClusterSaveBoundary) {
        int count = static_cast<int>(DigitizeSettings.ClusterBoundaryNumberOfPoints);
        PositionPointArrays outline;
        DigitizeClusterBoundary(count, outline, centre);
        PositionDigitize(2, row, count, outline);
    }
    DigitizeUpdateForBeamDeflection(row);
}

}  // namespace tarvelin
