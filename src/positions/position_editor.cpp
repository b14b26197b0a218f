/*
 * Turns a stored position sample into the texts of an editor window and, on saving, checks those
 * texts and writes them back. Loading also gathers the fiducial sets and, with a run open, the
 * run's setups, and marks the items that match the record. Saving collects the checked values in a
 * copy of the record; the caller's record changes only after the database write has returned. The
 * box functions give the limits that the save checks against, so a window using them agrees with
 * it. Record arrays count axes from 1, the window's fields from 0.
 */
#include "positions/position_editor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/position_database.h"
#include "database/position_fiducial.h"
#include "setup/conditions.h"

namespace tarvelin {

namespace {

// Held as a double so that it can bound typed numbers before they are narrowed to single
// precision.
constexpr double kPositionEditorMostSingle = std::numeric_limits<float>::max();

// An empty name, a directory or a path that cannot be examined counts as missing; the error_code
// overload keeps the last case from throwing.
bool PositionEditorFileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// A setup number as typed, 0 (none) for a blank box.
double SetupNumber(std::string_view title, const TypedBox& box, const std::string& text,
                   const std::string& refusal = {}) {
    if (Trim(text).empty()) return 0;
    // Halves round away from zero, so a typed 2.5 counts as 3.
    return CheckedTypedWhole(title, box, text, Halves::AwayFromZero, refusal);
}

// A whole number of a box that the position database keeps in 16 bits;
// else the refusal naming the box, the text typed and the range.
std::int16_t Short(std::string_view title, std::string_view caption, const std::string& text) {
    const TypedBox box{.Caption = std::string(caption), .Low = -32768, .High = 32767};
    // The box has already held the number to -32768 to 32767, so the narrowing cannot overflow.
    return static_cast<std::int16_t>(CheckedTypedWhole(title, box, text));
}

}  // namespace

PositionEditFields PositionEditLoad(const PositionSampleRecord& s) {
    PositionEditFields f;
    f.SampleRow = StrNoBlank(static_cast<int>(s.RowOrder));
    f.SampleType = StrNoBlank(static_cast<int>(s.Types));
    f.SampleNumber = StrNoBlank(static_cast<int>(s.Numbers));
    f.FiducialSets = PositionFiducialSets();
    // A set number that is not in the list leaves the index at -1, which PositionEditSave reads as
    // set 0, no fiducial set.
    for (std::size_t i = 0; i < f.FiducialSets.size(); ++i)
        if (f.FiducialSets[i].Data == s.FiducialSets) f.FiducialIndex = static_cast<int>(i);
    f.Name = s.Names;
    f.Description = s.Descriptions;
    f.TakeOff = ShownGeneral(s.TakeOffs);
    f.KiloVolts = ShownGeneral(s.KiloVolts);
    f.BeamCurrent = ShownGeneral(s.BeamCurrents);
    f.BeamSize = ShownGeneral(s.BeamSizes);
    f.UseColumnConditionString = s.ColumnConditionMethods != 0;
    f.ColumnConditionString = s.ColumnConditionStrings;
    // Without an open run the setup list stays empty and the setup is known by its number alone.
    if (!Files.RunFileName.empty()) PositionEditGetSetupNumbers(Files.RunFileName, f);
    // Set after the list is filled, because PositionEditGetSetupNumbers puts back the number shown
    // before it, which is still blank here. The index is then found again from the record's own
    // number.
    f.SetupNumber = StrNoBlank(static_cast<int>(s.SetupNumbers));
    f.SetupIndex = -1;
    for (std::size_t i = 0; i < f.Setups.size(); ++i)
        if (f.Setups[i].Data == s.SetupNumbers) f.SetupIndex = static_cast<int>(i);
    // The loop is bounded by the stored count and by the array's size. Three setups 3, 7 and 12
    // give "3, 7, 12".
    std::string multiple;
    for (int i = 0; i < s.MultipleSetupCount && static_cast<std::size_t>(i) < s.MultipleSetupNumbers.size(); ++i)
        multiple += (i ? ", " : "") + StrNoBlank(static_cast<int>(s.MultipleSetupNumbers[static_cast<std::size_t>(i)]));
    f.MultipleSetups = s.MultipleSetupCount <= 0 ? " Multiple Setups = NONE" : multiple;
    f.FileSetupName = s.FileSetupNames;
    f.FileSetupNumber = StrNoBlank(static_cast<int>(s.FileSetupNumbers));
    f.Magnification = ShownGeneral(s.Magnification);
    for (int a = 0; a < 4; ++a) f.BeamCenter[a] = ShownGeneral(s.BeamCenter[a + 1]);
    return f;
}

void PositionEditGetSetupNumbers(const std::string& fileName, PositionEditFields& f) {
    if (!PositionEditorFileExists(fileName)) return;
    FileInfoGetVersion(fileName, "TARVELIN");
    // Collected apart from the fields, so a failed read leaves the old list and selection in
    // place.
    std::vector<PositionListEntry> setups;
    RunTimeGuard("PositionEditGetSetupNumbers", [&] {
        Database db = Database::Open(fileName, ProgramData.RunDatabaseExclusive, true);
        Recordset rs = db.Select("SELECT SetupRowOrder, SetupRowDescription FROM SamSetup ORDER BY rowid");
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int16_t number = rs.Integer("SetupRowOrder");
            setups.push_back({StrNoBlank(static_cast<int>(number)) + " " + rs.Text("SetupRowDescription"), number});
        }
    });
    // Must be worked out before the list is replaced, since the index refers to the old list. A
    // selected item takes precedence over the text in the box.
    const std::string shown = f.SetupIndex >= 0 && static_cast<std::size_t>(f.SetupIndex) < f.Setups.size()
                                  ? StrNoBlank(static_cast<int>(f.Setups[static_cast<std::size_t>(f.SetupIndex)].Data))
                                  : f.SetupNumber;
    f.Setups = std::move(setups);
    f.SetupIndex = -1;
    f.SetupNumber = shown;
    // Compared as text: " 12 " finds setup 12 once trimmed, while "12.0" finds none and stays in
    // the box with no item selected.
    for (std::size_t i = 0; i < f.Setups.size(); ++i)
        if (StrNoBlank(static_cast<int>(f.Setups[i].Data)) == Trim(shown)) f.SetupIndex = static_cast<int>(i);
}

TypedBox PositionEditSetupBox() {
    // With a run of 40 samples open, 0 to 40 is accepted; with none open the limit is the largest
    // 16-bit number.
    const double most = Files.RunFileName.empty() ? 32767 : SampleIndex.NumberOfSamples;
    return {.Caption = "Setup number", .Low = 0, .High = most};
}

TypedBox PositionEditFileSetupBox() { return quantity::kFileSetupNumber.Box(quantity::kFileSetupNumber.Name); }

// Gives 0 for an axis beyond the stage's count and for a motor number outside 1 to MAXMOTOR. On a
// three-axis stage, axis 3 (W) gives 0.
std::int16_t PositionEditCenterMotor(int axis) {
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    if (axis < 0 || axis >= 4 || axis >= Settings.NumberOfStageMotors) return 0;
    const std::int16_t m = motors[axis];
    return m >= 1 && m <= MAXMOTOR ? m : std::int16_t{0};
}

TypedBox PositionEditCenterBox(int axis) {
    static constexpr const char* axisNames[] = {"X", "Y", "Z", "W"};
    // The clamp only keeps the name lookup within its array; an axis out of range still gets motor
    // 0 and so a box without travel limits.
    const std::string caption = std::string("Beam Center ") + axisNames[std::clamp(axis, 0, 3)];
    if (const std::int16_t m = PositionEditCenterMotor(axis)) return MiscMotorTravel(m).Box(caption);
    return {.Caption = caption};
}

void PositionEditSave(PositionSampleRecord& sample, const PositionEditFields& f) {
    static constexpr std::string_view title = "PositionEditSave";
    // Changes go to a copy, so a refusal at any later check leaves the caller's record as it was
    // loaded.
    PositionSampleRecord s = sample;
    s.RowOrder = Short(title, "Sample row", f.SampleRow);
    s.Types = Short(title, "Sample type", f.SampleType);
    s.Numbers = Short(title, "Sample number", f.SampleNumber);
    RunTimeGuard(title, [&] {
        s.Names = Trim(f.Name);
        s.Descriptions = Trim(f.Description);
        s.FiducialSets = f.FiducialIndex >= 0 && static_cast<std::size_t>(f.FiducialIndex) < f.FiducialSets.size()
                             ? f.FiducialSets[static_cast<std::size_t>(f.FiducialIndex)].Data
                             : std::int16_t{0};
    });
    // Set 0 stands for no fiducial set and has nothing to look up.
    if (s.FiducialSets != 0) PositionCheckSet(s.FiducialSets);
    const CheckedConditions conditions =
        CheckConditionValues(f.TakeOff, f.KiloVolts, f.BeamCurrent, f.BeamSize, title, " takeoff is out of range!");
    // A blank string is refused only when the string is in use, but the check after this one sees
    // it in either case.
    if (f.UseColumnConditionString && Trim(f.ColumnConditionString).empty())
        Fail(title, "Column condition string is blank");
    CheckColumnConditionString(f.ColumnConditionString, title);
    s.KiloVolts = conditions.KiloVolts;
    s.TakeOffs = conditions.TakeOff;
    s.BeamCurrents = conditions.BeamCurrent;
    s.BeamSizes = conditions.BeamSize;
    s.ColumnConditionMethods = f.UseColumnConditionString ? 1 : 0;
    s.ColumnConditionStrings = f.ColumnConditionString;

    const TypedBox setupBox = PositionEditSetupBox();
    const bool listed = f.SetupIndex >= 0 && static_cast<std::size_t>(f.SetupIndex) < f.Setups.size();
    const std::int16_t chosen = listed ? f.Setups[static_cast<std::size_t>(f.SetupIndex)].Data : std::int16_t{0};
    const std::string setupText = listed ? StrNoBlank(static_cast<int>(chosen)) : Trim(f.SetupNumber);
    // Composed ahead of the checks because two of them use it: the parsing of a typed number and
    // the range test that follows.
    const std::string setupRefusal =
        "Setup number " + setupText + " is invalid for this run (must be " + setupBox.RangeText() + ")";
    // A selected list item wins over the typed text and skips the parsing, so the range test below
    // is what holds it to the run. With 40 samples, a listed setup 41 is refused there.
    const double setup = listed ? chosen : SetupNumber(title, setupBox, f.SetupNumber, setupRefusal);
    if (!setupBox.Holds(setup)) Fail(title, setupRefusal);
    // An empty name means no file setup and passes.
    if (!f.FileSetupName.empty() && !PositionEditorFileExists(f.FileSetupName))
        Fail(title, "File setup name does not exist");
    const double fileSetup = SetupNumber(title, PositionEditFileSetupBox(), f.FileSetupNumber);
    const float magnification =
        CheckedShownSingle(title, quantity::kMagnification.Box("Magnification"), f.Magnification,
                           "Magnification " + Trim(f.Magnification.Text()) + " is out of range! (must be " +
                               quantity::kMagnification.RangeText() + ")");
    for (int a = 0; a < 4; ++a) {
        // Z is taken only with a third axis, W with a fourth: the others keep
        // what was loaded.
        if (a >= Settings.NumberOfStageMotors) break;
        const TypedBox center = PositionEditCenterBox(a);
        const std::string refusal = center.Caption + " position " + Trim(f.BeamCenter[a].Text()) +
                                    " is out of range! (must be " + center.RangeText() + ")";
        // Any number first, so that the refusal of one beyond a single names
        // the travel as the motor's check does.
        const float v = CheckedShownSingle(title,
                                           {.Caption = center.Caption,
                                            .Low = -kPositionEditorMostSingle,
                                            .High = kPositionEditorMostSingle,
                                            .Range = center.RangeText()},
                                           f.BeamCenter[a], refusal);
        // Tests the value already narrowed to single precision, which is the one that gets stored.
        if (!MiscMotorInBounds(PositionEditCenterMotor(a), v)) Fail(title, refusal);
        s.BeamCenter[a + 1] = v;
    }
    // Both numbers have passed their boxes' limits by now, so they fit in 16 bits.
    s.SetupNumbers = static_cast<std::int16_t>(setup);
    s.FileSetupNames = f.FileSetupName;
    s.FileSetupNumbers = static_cast<std::int16_t>(fileSetup);
    s.Magnification = magnification;
    // The write comes before the caller's record and the reload flag: if it throws, the record
    // keeps its old values and no reload is asked for.
    PositionEditSample(s.RowOrder, s);
    sample = s;
    Flags.AutomateReloadFlag = true;
}

}  // namespace tarvelin
