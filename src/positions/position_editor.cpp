#include "positions/position_editor.h"

#include <cmath>
#include <filesystem>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "database/position_database.h"
#include "database/position_fiducial.h"

namespace tarvelin {

namespace {

bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

float Number(const std::string& text) { return static_cast<float>(Val(text)); }

std::int16_t Short(const std::string& text) {
    const double v = Val(text);
    if (v < -32768.5 || v >= 32767.5) ThrowRunTimeError(kOverflow);
    return static_cast<std::int16_t>(std::lround(v));
}

}  // namespace

PositionEditFields PositionEditLoad(const PositionSampleRecord& s) {
    PositionEditFields f;
    f.SampleRow = StrNoBlank(static_cast<int>(s.RowOrder));
    f.SampleType = StrNoBlank(static_cast<int>(s.Types));
    f.SampleNumber = StrNoBlank(static_cast<int>(s.Numbers));
    f.FiducialSets = PositionFiducialSets();
    for (std::size_t i = 0; i < f.FiducialSets.size(); ++i)
        if (f.FiducialSets[i].Data == s.FiducialSets) f.FiducialIndex = static_cast<int>(i);
    f.Name = s.Names;
    f.Description = s.Descriptions;
    f.TakeOff = StrNoBlank(s.TakeOffs);
    f.KiloVolts = StrNoBlank(s.KiloVolts);
    f.BeamCurrent = StrNoBlank(s.BeamCurrents);
    f.BeamSize = StrNoBlank(s.BeamSizes);
    f.UseColumnConditionString = s.ColumnConditionMethods != 0;
    f.ColumnConditionString = s.ColumnConditionStrings;
    if (!Files.RunFileName.empty()) PositionEditGetSetupNumbers(Files.RunFileName, f);
    f.SetupNumber = StrNoBlank(static_cast<int>(s.SetupNumbers));
    f.SetupIndex = -1;
    for (std::size_t i = 0; i < f.Setups.size(); ++i)
        if (f.Setups[i].Data == s.SetupNumbers) f.SetupIndex = static_cast<int>(i);
    std::string multiple;
    for (int i = 0; i < s.MultipleSetupCount && static_cast<std::size_t>(i) < s.MultipleSetupNumbers.size(); ++i)
        multiple += (i ? ", " : "") + StrNoBlank(static_cast<int>(s.MultipleSetupNumbers[static_cast<std::size_t>(i)]));
    f.MultipleSetups = s.MultipleSetupCount <= 0 ? " Multiple Setups = NONE" : multiple;
    f.FileSetupName = s.FileSetupNames;
    f.FileSetupNumber = StrNoBlank(static_cast<int>(s.FileSetupNumbers));
    f.Magnification = StrNoBlank(s.Magnification);
    for (int a = 0; a < 4; ++a) f.BeamCenter[a] = StrNoBlank(s.BeamCenter[a + 1]);
    return f;
}

void PositionEditGetSetupNumbers(const std::string& fileName, PositionEditFields& f) {
    if (!FileExists(fileName)) return;
    FileInfoGetVersion(fileName, "TARVELIN");
    std::vector<PositionListEntry> setups;
    RunTimeGuard("PositionEditGetSetupNumbers", [&] {
        Database db = Database::Open(fileName, ProgramData.RunDatabaseExclusive, true);
        Recordset rs = db.Select("SELECT SetupRowOrder, SetupRowDescription FROM SamSetup ORDER BY rowid");
        for (; !rs.Eof(); rs.MoveNext()) {
            const std::int16_t number = rs.Integer("SetupRowOrder");
            setups.push_back({StrNoBlank(static_cast<int>(number)) + " " + rs.Text("SetupRowDescription"), number});
        }
    });
    const std::string shown = f.SetupIndex >= 0 && static_cast<std::size_t>(f.SetupIndex) < f.Setups.size()
                                  ? StrNoBlank(static_cast<int>(f.Setups[static_cast<std::size_t>(f.SetupIndex)].Data))
                                  : f.SetupNumber;
    f.Setups = std::move(setups);
    f.SetupIndex = -1;
    f.SetupNumber = shown;
    for (std::size_t i = 0; i < f.Setups.size(); ++i)
        if (StrNoBlank(static_cast<int>(f.Setups[i].Data)) == Trim(shown)) f.SetupIndex = static_cast<int>(i);
}

void PositionEditSave(PositionSampleRecord& sample, const PositionEditFields& f) {
    static constexpr std::string_view title = "PositionEditSave";
    PositionSampleRecord s = sample;
    RunTimeGuard(title, [&] {
        s.RowOrder = Short(f.SampleRow);
        s.Types = Short(f.SampleType);
        s.Numbers = Short(f.SampleNumber);
        s.Names = Trim(f.Name);
        s.Descriptions = Trim(f.Description);
        s.FiducialSets = f.FiducialIndex >= 0 && static_cast<std::size_t>(f.FiducialIndex) < f.FiducialSets.size()
                             ? f.FiducialSets[static_cast<std::size_t>(f.FiducialIndex)].Data
                             : std::int16_t{0};
    });
    if (s.FiducialSets != 0) PositionCheckSet(s.FiducialSets);
    const float kv = Number(f.KiloVolts);
    if (kv < 1 || kv > 50) Fail(title, f.KiloVolts + " kilovolts is out of range!");
    const float takeOff = Number(f.TakeOff);
    if (takeOff < 1 || takeOff > 90) Fail(title, f.TakeOff + " takeoff is out of range!");
    const float current = Number(f.BeamCurrent);
    if (current < 0.01f || current > 1000) Fail(title, "Beam current is out of range!");
    const float size = Number(f.BeamSize);
    if (size < 0 || size > 500) Fail(title, "Beam size is out of range!");
    if (f.UseColumnConditionString && Trim(f.ColumnConditionString).empty())
        Fail(title, "Column condition string is blank");
    s.KiloVolts = kv;
    s.TakeOffs = takeOff;
    s.BeamCurrents = current;
    s.BeamSizes = size;
    s.ColumnConditionMethods = f.UseColumnConditionString ? 1 : 0;
    s.ColumnConditionStrings = f.ColumnConditionString;

    const double setup = f.SetupIndex >= 0 && static_cast<std::size_t>(f.SetupIndex) < f.Setups.size()
                             ? f.Setups[static_cast<std::size_t>(f.SetupIndex)].Data
                             : Val(f.SetupNumber);
    if (setup < 0 || (!Files.RunFileName.empty() && setup > SampleIndex.NumberOfSamples))
        Fail(title, "Setup number is invalid for this run");
    if (!f.FileSetupName.empty() && !FileExists(f.FileSetupName)) Fail(title, "File setup name does not exist");
    const double fileSetup = Val(f.FileSetupNumber);
    if (fileSetup < 0 || fileSetup > 2000) Fail(title, "File setup number is out of range");
    const float magnification = Number(f.Magnification);
    if (magnification < 10 || magnification > 10000) Fail(title, "Magnification is out of range!");
    static constexpr const char* axisNames[] = {"X", "Y", "Z", "W"};
    const std::int16_t motors[] = {Settings.XMotor, Settings.YMotor, Settings.ZMotor, Settings.WMotor};
    for (int a = 0; a < 4; ++a) {
        // Z is taken only with a third axis, W with a fourth: the others keep
        // what was loaded.
        if (a >= Settings.NumberOfStageMotors) break;
        const float v = Number(f.BeamCenter[a]);
        if (!MiscMotorInBounds(motors[a], v))
            Fail(title, std::string("Beam Center ") + axisNames[a] + " position is out of range!");
        s.BeamCenter[a + 1] = v;
    }
    s.SetupNumbers = static_cast<std::int16_t>(std::lround(setup));
    s.FileSetupNames = f.FileSetupName;
    s.FileSetupNumbers = static_cast<std::int16_t>(std::lround(fileSetup));
    s.Magnification = magnification;
    PositionEditSample(s.RowOrder, s);
    sample = s;
    Flags.AutomateReloadFlag = true;
}

}  // namespace tarvelin
