/*
 * Shifts the stored points of a position sample to where the stage stands. Each update subtracts a
 * reference point from the stage reading, axis by axis, and adds the difference to the stored
 * points, the digitized boundary and the beam centre. Two updates take the reference from the grid
 * or the beam centre boxes; the third gets it from its caller and ignores differences within the
 * motor tolerance. All three need a shown sample with points, check the shifted points against the
 * travel before opening the database for writing, and write in one transaction before bringing the
 * window into line. A separate procedure copies setup values into the samples selected in the
 * list.
 */
#include "positions/position_updates.h"

#include <cmath>

#include "acquisition/moves.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/position_database.h"
#include "database/transactions.h"
#include "positions/position_lists.h"

namespace tarvelin {

namespace {

using Offsets = std::array<float, 4>;  // X, Y, Z, W

bool Confirmed(std::int16_t ask, const std::string& question, std::string_view title) {
    // Any value of ask other than 1 skips the box and counts as a yes; once asked, any answer but
    // Yes is a no.
    if (ask != 1) return true;
    return Operator().MsgBox(question, MsgBoxStyle::YesNo + MsgBoxStyle::Question, title) == MsgBoxAnswer::Yes;
}

// The sample the grid shows; the list's selection may be several samples.
std::int16_t ShownRow(const PositionView& view, std::string_view title) {
    const std::int16_t row = PositionShownRow(view);
    if (row < 1) Fail(title, "No position sample is shown");
    return row;
}

// Steps shared by both updates: points present, the stage read, the grid's
// current row set to its first selected row.
int PrepareGridRow(PositionView& view, std::string_view title, StageArray& stage) {
    if (view.GridPointRows() < 1) Fail(title, "Position sample has no position data");
    MoveLoadStagePoint(stage);
    const int selected = view.GridSelectedRow();
    if (selected >= 1) view.GridSetCurrentRow(selected);
    // The current row is read back after it was set, so a grid that did not take the row is
    // refused here. A grid without a selected row ends in the same refusal.
    if (selected < 1 || view.GridCurrentRow() != selected)
        Fail(title, "Grid row value could not be set properly (this error should not occur)");
    return selected;
}

float PositionUpdatesCell(const PositionGridRow& row, int column, std::string_view title, const char* blankText) {
    // Val reads blank text as 0, which is also a valid coordinate. Let through, a blank X with the
    // stage at 12.5 would shift the sample by the full 12.5.
    if (Trim(row[static_cast<std::size_t>(column)]).empty()) Fail(title, blankText);
    return static_cast<float>(Val(row[static_cast<std::size_t>(column)]));
}

// Reads the reference point from the grid row and the beam centre from the
// hidden boxes; returns the offsets of the configured axes.
Offsets ComputeOffsets(const PositionGridRow& text, std::int16_t basis, const StageArray& stage,
                       PositionSampleRecord& sample, PositionRecord& point, PositionView& view, std::string_view title) {
    constexpr const char* blank = "Position text in grid is blank (this error should not occur)";
    point.StageX = PositionUpdatesCell(text, 1, title, blank);
    point.StageY = PositionUpdatesCell(text, 2, title, blank);
    point.StageZ = PositionUpdatesCell(text, 3, title, blank);
    point.StageW = PositionUpdatesCell(text, 4, title, blank);
    for (int a = 1; a <= 4; ++a) {
        const ShownNumber centre = view.BeamCenterText(a - 1);
        // The value kept with the box wins over its text, which may be rounded; the text is parsed
        // for use only when no value is kept. The caller's beam centre is overwritten in either
        // case, whatever the basis.
        sample.BeamCenter[a] = static_cast<float>(centre.Kept().value_or(Val(centre.Text())));
    }
    // Basis 0 measures from the point in the grid row, any other basis from the beam centre.
    const float reference[4] = {
        basis == 0 ? point.StageX : sample.BeamCenter[1], basis == 0 ? point.StageY : sample.BeamCenter[2],
        basis == 0 ? point.StageZ : sample.BeamCenter[3], basis == 0 ? point.StageW : sample.BeamCenter[4]};
    Offsets offsets{};
    // An axis the stage does not have reads nothing: its stored values stay.
    const int axes = std::min<int>(Settings.NumberOfStageMotors, 4);
    // Stage minus reference, so adding the offset to the reference gives the stage reading: stage
    // 10.5 against reference 10.0 gives 0.5. The stage counts from 1 and the offsets from 0. With
    // three motors the W offset keeps its initial 0.
    for (int i = 1; i <= axes; ++i) offsets[static_cast<std::size_t>(i - 1)] = stage[i] - reference[i - 1];
    return offsets;
}

// Refuses a shift that would carry a point of the sample (only point
// `number` when not 0) past the travel: the automation could not reach it.
// Checked before anything is written.
void CheckShifted(std::string_view title, std::int16_t row, std::int16_t number, const Offsets& o) {
    // Works on copies of the stored points, not on the grid's text, so the trial shift changes
    // nothing in the database or the window.
    for (auto [n, p] : PositionGetSamplePoints(row)) {
        if (number != 0 && n != number) continue;
        p.StageX += o[0];
        p.StageY += o[1];
        p.StageZ += o[2];
        p.StageW += o[3];
        PositionCheckPointTravel(title, p, " (point " + StrNoBlank(static_cast<int>(n)) + " moved to where the stage stands)");
    }
}

// Runs inside the caller's transaction and does not commit. It takes eight statements, and a
// failure between them outside a transaction would leave some axes shifted and others not. The
// sums are made in SQL, so they start from the stored values and not from the rounded ones on the
// window.
void ShiftBoundaryAndCentre(Database& db, std::int16_t row, const Offsets& o) {
    db.Execute("UPDATE Digitize SET StageX = StageX + ? WHERE DigitizeToRow = ?", {o[0], row});
    db.Execute("UPDATE Digitize SET StageY = StageY + ? WHERE DigitizeToRow = ?", {o[1], row});
    db.Execute("UPDATE Digitize SET StageZ = StageZ + ? WHERE DigitizeToRow = ?", {o[2], row});
    db.Execute("UPDATE Digitize SET StageW = StageW + ? WHERE DigitizeToRow = ?", {o[3], row});
    db.Execute("UPDATE Sample SET BeamCenterX = BeamCenterX + ? WHERE RowOrder = ?", {o[0], row});
    db.Execute("UPDATE Sample SET BeamCenterY = BeamCenterY + ? WHERE RowOrder = ?", {o[1], row});
    db.Execute("UPDATE Sample SET BeamCenterZ = BeamCenterZ + ? WHERE RowOrder = ?", {o[2], row});
    db.Execute("UPDATE Sample SET BeamCenterW = BeamCenterW + ? WHERE RowOrder = ?", {o[3], row});
}

}  // namespace

void PositionUpdatePositions(std::int16_t ask, std::int16_t basis, PositionSampleRecord& sample,
                             PositionRecord& point, PositionView& view) {
    static constexpr std::string_view title = "PositionUpdatePositions";
    if (!Confirmed(ask, "Are you sure that you want to update digitized position sample " + sample.Names + "?",
                   title))
        return;
    // Tested ahead of the shown row, so an empty grid is reported as missing position data and not
    // as a missing sample.
    if (view.GridPointRows() < 1) Fail(title, "Position sample has no position data");
    const std::int16_t row = ShownRow(view, title);
    StageArray stage{};
    const int gridRow = PrepareGridRow(view, title, stage);
    const Offsets o = ComputeOffsets(view.GridRow(gridRow), basis, stage, sample, point, view, title);
    // Number 0 checks every point of the sample: one point past the travel refuses the whole
    // update while nothing has been written.
    CheckShifted(title, row, 0, o);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        // Every point gets the same offset, so the spacing within the sample is kept: points at X
        // 10 and 12 with an offset of 0.5 become 10.5 and 12.5.
        db.Execute("UPDATE Position SET StageX = StageX + ? WHERE PosToRow = ?", {o[0], row});
        db.Execute("UPDATE Position SET StageY = StageY + ? WHERE PosToRow = ?", {o[1], row});
        db.Execute("UPDATE Position SET StageZ = StageZ + ? WHERE PosToRow = ?", {o[2], row});
        db.Execute("UPDATE Position SET StageW = StageW + ? WHERE PosToRow = ?", {o[3], row});
        ShiftBoundaryAndCentre(db, row, o);
        transaction.Commit();
    });
    point.StageX += o[0];
    point.StageY += o[1];
    point.StageZ += o[2];
    // Every grid row and the beam centre boxes are out of date after the shift, so the sample is
    // read again in full, with mode 0 to rule out the shortcut for a row already shown.
    PositionGetSampleData(0, row, sample, view);
}

void PositionUpdatePosition(std::int16_t ask, std::int16_t basis, PositionSampleRecord& sample,
                            PositionRecord& point, PositionView& view) {
    static constexpr std::string_view title = "PositionUpdatePosition";
    if (!Confirmed(ask,
                   "Are you sure that you want to update the selected digitized position in position sample " +
                       sample.Names + "?",
                   title))
        return;
    if (view.GridPointRows() < 1) Fail(title, "Position sample has no position data");
    const std::int16_t row = ShownRow(view, title);
    StageArray stage{};
    const int gridRow = PrepareGridRow(view, title, stage);
    const PositionGridRow text = view.GridRow(gridRow);
    // Column 0 holds the point's number within the sample. It selects the point both for the
    // travel check and for the update below, so the two act on the same point.
    const auto number = static_cast<std::int16_t>(std::lround(
        PositionUpdatesCell(text, 0, title, "RowOrder text in grid is blank (this error should not occur)")));
    const Offsets o = ComputeOffsets(text, basis, stage, sample, point, view, title);
    CheckShifted(title, row, number, o);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        // Both keys are needed: PosToRow alone would shift all the sample's points.
        db.Execute("UPDATE Position SET StageX = StageX + ?, StageY = StageY + ?, StageZ = StageZ + ?, "
                   "StageW = StageW + ? WHERE PosToRow = ? AND PosOrder = ?",
                   {o[0], o[1], o[2], o[3], row, number});
        ShiftBoundaryAndCentre(db, row, o);
        transaction.Commit();
    });
    point.StageX += o[0];
    point.StageY += o[1];
    point.StageZ += o[2];
    for (int a = 1; a <= 3; ++a) sample.BeamCenter[a] += o[static_cast<std::size_t>(a - 1)];
    // Only the cells of the updated point are rewritten. GridChangeCount keeps its earlier value,
    // so PositionShowCurrent reads the grid again once it sees a newer count.
    view.GridSetText(gridRow, 1, MiscAutoFormatM(point.StageX));
    view.GridSetText(gridRow, 2, MiscAutoFormatM(point.StageY));
    view.GridSetText(gridRow, 3, MiscAutoFormatM(point.StageZ));
}

// Returns whether a shift was stored: false means that no axis had left its tolerance and that the
// database was not written. Unlike the two updates above it asks nothing and needs no selected
// row, as it works from the grid's current row.
bool PositionUpdateFromReference(bool wholeSample, const StageArray& reference, PositionSampleRecord& sample,
                                 PositionView& view) {
    static constexpr std::string_view title = "PositionUpdateFromReference";
    if (view.GridPointRows() < 1) Fail(title, "Position sample has no position data");
    const std::int16_t row = ShownRow(view, title);
    StageArray stage{};
    MoveLoadStagePoint(stage);
    Offsets o{};
    bool moved = false;
    const int axes = std::min<int>(Settings.NumberOfStageMotors, 4);
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    for (int i = 1; i <= axes; ++i) {
        // A stage lands within its position tolerance (MOTORS.DAT, motor
        // units) of where it was sent, and lands elsewhere in it at every
        // move: only a difference beyond it is a move of the operator or of
        // the focus. Taken smaller, every run would shift the stored points
        // by the landing error of the last visit, run after run.
        const float difference = stage[i] - reference[i];
        const std::int16_t motor = motors[i - 1];
        // A motor number outside 1 to MAXMOTOR has no entry in the table; its tolerance is 0, so
        // any difference on that axis counts as a move.
        const float tolerance = motor >= 1 && motor <= MAXMOTOR ? std::fabs(Tables.MotorTolerances[motor]) : 0.0f;
        // With a tolerance of 0.02 a difference of 0.015 is dropped, and one of 0.05 is taken
        // whole, not reduced by the tolerance. A difference equal to the tolerance is dropped.
        // Written as a negated test, this also passes over a difference that is not a number,
        // which would otherwise be added to the stored points.
        if (!(std::fabs(difference) > tolerance)) continue;
        o[static_cast<std::size_t>(i - 1)] = difference;
        moved = true;
    }
    if (!moved) return false;
    const int gridRow = view.GridCurrentRow();
    // Kept from before the write, since the new cell texts of a single-point update are built from
    // it further down.
    const PositionGridRow text = view.GridRow(gridRow < 1 ? 1 : gridRow);
    const auto number = static_cast<std::int16_t>(std::lround(Val(text[0])));
    // The check covers just the points the update will touch: all of them for a whole sample,
    // otherwise the current row's point alone.
    CheckShifted(title, row, wholeSample ? std::int16_t{0} : number, o);
    RunTimeGuard(title, [&] {
        Hourglass busy;
        Database db = PositionOpenDatabase(false);
        TransactionGuard transaction(title, db.Path());
        if (wholeSample)
            db.Execute("UPDATE Position SET StageX = StageX + ?, StageY = StageY + ?, StageZ = StageZ + ?, "
                       "StageW = StageW + ? WHERE PosToRow = ?",
                       {o[0], o[1], o[2], o[3], row});
        else
            db.Execute("UPDATE Position SET StageX = StageX + ?, StageY = StageY + ?, StageZ = StageZ + ?, "
                       "StageW = StageW + ? WHERE PosToRow = ? AND PosOrder = ?",
                       {o[0], o[1], o[2], o[3], row, number});
        ShiftBoundaryAndCentre(db, row, o);
        transaction.Commit();
    });
    if (wholeSample) {
        PositionGetSampleData(0, row, sample, view);
        // Reading the sample again clears and refills the grid, so the current row is put back,
        // provided the grid still has that many points.
        if (gridRow >= 1 && gridRow <= view.GridPointRows()) view.GridSetCurrentRow(gridRow);
    } else {
        for (int a = 1; a <= 4; ++a) sample.BeamCenter[a] += o[static_cast<std::size_t>(a - 1)];
        // The cells are the text shown before plus the offset, so they carry that text's rounding;
        // the stored values were shifted from full precision in the database.
        for (int c = 1; c <= 3; ++c)
            view.GridSetText(gridRow, c,
                             MiscAutoFormatM(static_cast<float>(Val(text[static_cast<std::size_t>(c)])) +
                                             o[static_cast<std::size_t>(c - 1)]));
    }
    return true;
}

// Gathers the changed records in memory first and hands them over in one call at the end, so a
// sample that cannot be read, or a bad setup count, stops the procedure before anything is
// written.
void PositionUpdateSelectedSetups(std::int16_t mode, const PositionSetupValues& v, PositionView& view) {
    std::vector<PositionSampleRecord> samples;
    for (int i = 0; i < view.ListCount(); ++i) {
        if (!view.ListSelected(i)) continue;
        PositionSampleRecord s;
        // The whole record is read first, so the fields the mode does not set go back as they were
        // stored. A mode outside 1 to 4 changes no field, yet the records are still handed on.
        PositionGetSample(view.ListItem(i).Data, s);
        switch (mode) {
        case 1:
            s.TakeOffs = v.TakeOff;
            s.KiloVolts = v.KiloVolts;
            s.BeamCurrents = v.BeamCurrent;
            s.BeamSizes = v.BeamSize;
            s.ColumnConditionMethods = v.ColumnConditionMethod;
            s.ColumnConditionStrings = v.ColumnConditionString;
            break;
        case 2:
            s.SetupNumbers = v.SetupNumber;
            break;
        case 3:
            s.FileSetupNames = v.FileSetupName;
            s.FileSetupNumbers = v.FileSetupNumber;
            break;
        case 4:
            s.MultipleSetupCount = std::max<std::int16_t>(v.MultipleSetupCount, 0);
            // A count beyond the numbers supplied would make the copy below run past the vector's
            // end; it is raised as a subscript error instead. A count of 3 with 2 numbers fails,
            // while a count of 2 with 5 numbers takes the first two. A negative count has already
            // become 0 and empties the list.
            if (static_cast<std::size_t>(s.MultipleSetupCount) > v.MultipleSetupNumbers.size())
                RunTimeGuard("PositionUpdateSelectedSetups", [] { ThrowRunTimeError(kSubscriptOutOfRange); });
            s.MultipleSetupNumbers.assign(v.MultipleSetupNumbers.begin(),
                                          v.MultipleSetupNumbers.begin() + s.MultipleSetupCount);
            break;
        default:
            break;
        }
        samples.push_back(std::move(s));
    }
    if (samples.empty()) return;
    PositionEditSamples(samples);
    PositionSampleRecord shown;
    // The window ends on the last selected sample in list order, read anew so that its labels show
    // the values just stored.
    PositionGetSampleData(0, samples.back().RowOrder, shown, view);
}

}  // namespace tarvelin
