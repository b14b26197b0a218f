#include "database/file_info.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <string>
#include <unordered_map>

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/kept_check.h"
#include "base/text.h"

namespace tarvelin {

namespace {

struct KindInfo {
    std::string_view Tag;
    std::string_view DefaultFile;  // beneath the program folder; "" refuses a blank name
    std::string_view Title;        // "" keeps FileTitle and FileDescription
    std::string_view Description;
};

constexpr std::array<KindInfo, 6> kKinds = {{
    {"STANDARD", "STANDARD.MDB", "", ""},
    {"TARVELIN", "", "", ""},
    {"SETUP", "SETUP.MDB", "", ""},
    {"USER", "USER.MDB", "Default User Database", "Hourly Usage (Tarvelin)"},
    {"POSITION", "POSITION.MDB", "", ""},
    {"XRAY", "XRAY.MDB", "Default Xray Database", "NIST X-ray Lines (Tarvelin)"},
}};

const KindInfo* FileKind(int kind) {
    if (kind < 1 || kind > static_cast<int>(kKinds.size())) return nullptr;
    return &kKinds[static_cast<std::size_t>(kind - 1)];
}

}  // namespace

std::string_view FileInfoKindTag(int kind) {
    const KindInfo* k = FileKind(kind);
    return k ? k->Tag : std::string_view{};
}

int FileInfoKindOfTag(std::string_view tag) {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (MiscStringsAreSame(kKinds[i].Tag, tag)) return static_cast<int>(i) + 1;
    return 0;
}

TableDef FileTableDef() {
    return {"File",
            {TextField("Type", 8), SingleField("Version"), TextField("Title", 64), TextField("User", 64),
             TextField("Description", 255), TextField("Custom1", 64), TextField("Custom2", 64),
             TextField("Custom3", 64)},
            {}};
}

void FileInfoAddTable(Database& db, int kind, float version) {
    const KindInfo* k = FileKind(kind);
    if (!k) throw DatabaseError("Invalid database kind " + std::to_string(kind) + ".");
    db.CreateTable(FileTableDef());
    FileInfo.FileType = std::string(k->Tag);
    if (!k->Title.empty()) {
        FileInfo.FileTitle = std::string(k->Title);
        FileInfo.FileDescription = std::string(k->Description);
    }
    FileInfo.FileVersion = version;
    Recordset rs = db.OpenTable("File");
    rs.AddNew();
    // The engine cuts each text to its column: 8, 64 or 255 characters.
    rs.Set("Type", FileInfo.FileType);
    rs.Set("Version", FileInfo.FileVersion);
    rs.Set("Title", FileInfo.FileTitle);
    rs.Set("User", FileInfo.FileUserName);
    rs.Set("Description", FileInfo.FileDescription);
    rs.Set("Custom1", FileInfo.FileCustom1);
    rs.Set("Custom2", FileInfo.FileCustom2);
    rs.Set("Custom3", FileInfo.FileCustom3);
    rs.Update();
}

void FileInfoGetMDBFileName(int kind, std::string& fileName) {
    if (!fileName.empty()) return;
    const KindInfo* k = FileKind(kind);
    if (kind == DatabaseKind::Run || !k)
        Fail("FileInfoGetMDBFileName", "Tarvelin database file name is blank");
    fileName = Files.ProgramPath + std::string(k->DefaultFile);
}

namespace {
constexpr const char* kDateFormat = "yyyy-MM-dd hh:mm:ss";
}

std::string FileInfoDateText(double days) {
    if (days == 0.0) return "";
    return DateTimeFromDays(days).toString(QString::fromLatin1(kDateFormat)).toStdString();
}

double FileInfoDateFromText(std::string_view text) {
    const QDateTime dt = QDateTime::fromString(QString::fromStdString(Trim(text)), QString::fromLatin1(kDateFormat));
    return dt.isValid() ? DaysFromDateTime(dt) : 0.0;
}

// ---------------------------------------------------------------- version gates

namespace {
using enum VersionTest;
constexpr VersionGate kGates[] = {
    {"Run", "UseDeadtimeCorrectionFlag", AtLeast, 1.13f},
    {"Run", "AbsorbedCurrentMeasureFlag", AtLeast, 1.84f},
    {"Run", "DeadtimeCorrectionType", AtLeast, 2.64f},
    {"Run", "UseAutoFocusFlag", AtLeast, 2.66f},
    {"Run", "AutoFocusStyle", AtLeast, 2.66f},
    {"Run", "AutoFocusInterval", AtLeast, 2.66f},
    {"Run", "AutomateNewSampleBasisFlag", AtLeast, 3.0f},
    {"Run", "LoadStdDataFromFileSetupFlag", AtLeast, 3.01f},
    {"Run", "UseAutomaticFormatForResultsFlag", AtLeast, 4.03f},
    {"Run", "PrintAnalyzedAndSpecifiedOnSameLineFlag", AtLeast, 4.03f},
    {"Run", "FaradayCountsToCurrentFactor", AtLeast, 4.21f},
    {"Run", "CalculateElectronandXrayRanges", AtLeast, 4.52f},
    {"Run", "UseOxygenFromHalogensCorrection", AtLeast, 4.71f},
    {"Run", "UseAlternatingOnAndOffPeakAcquisition", AtLeast, 4.72f},
    {"Run", "ColumnConditionMethod", AtLeast, 4.86f},
    {"Run", "ColumnConditionString", AtLeast, 4.86f},
    {"Run", "FaradayCurrentUnits", AtLeast, 4.87f},
    {"Run", "UseChargeBalanceCalculation", AtLeast, 5.07f},
    {"Run", "UseZeroPointCalibrationCurveFlag", AtLeast, 5.11f},
    {"Run", "UseBeamDeflection", AtLeast, 5.16f},
    {"Run", "UseAutomaticFormatForResultsType", AtLeast, 5.32f},
    {"Run", "UseAPFOption", AtLeast, 5.36f},
    {"Run", "NumberofFixedSpecs", AtLeast, 5.36f},
    {"Run", "NumberofTunableSpecs", AtLeast, 5.36f},
    {"Run", "ExcelMethodOption", AtLeast, 6.02f},
    {"Run", "UseAggregateIntensitiesFlag", AtLeast, 6.04f},
    {"Run", "IBKS", AtLeast, 6.05f},
    {"Run", "IZAF", AtLeast, 6.05f},
    {"Run", "IELC", AtLeast, 6.07f},
    {"Sample", "SetupNumbers", Above, 2.64f},
    {"Sample", "FileSetupNames", Above, 2.99f},
    {"Sample", "BeamDeflectionFlags", Above, 4.74f},
    {"Sample", "Magnification", Above, 4.74f},
    {"Sample", "BeamCenterX", Above, 4.74f},
    {"Sample", "BeamCenterY", Above, 4.74f},
    {"Sample", "BeamCenterZ", Above, 4.74f},
    {"Sample", "BeamCenterW", Above, 4.74f},
    {"Sample", "BeamXSize", Above, 4.74f},
    {"Sample", "BeamYSize", Above, 4.74f},
    {"Sample", "FileSetupNumbers", Above, 4.80f},
    {"Sample", "VolatileAcquisitionTypes", Above, 4.83f},
    {"Sample", "ColumnConditionMethods", Above, 4.85f},
    {"Sample", "ColumnConditionStrings", Above, 4.85f},
    {"Sample", "CombinedConditionsFlag", Above, 4.89f},
    {"Sample", "WavescanAcquisitionTypes", Above, 5.02f},
    {"Sample", "IntegratedIntensitiesUseFlags", Above, 5.22f},
    {"Sample", "DifferenceElementFlags", Above, 6.06f},
    {"Sample", "RelativeElementFlags", Above, 6.06f},
    {"Sample", "StoichiometryElementFlags", Above, 6.06f},
    {"Sample", "FormulaElementFlags", Above, 6.06f},
    {"Element", "EDSWeightPercentsElementFlag", Above, 1.80f},
    {"Element", "BackgroundSlopeHighCoefficient", Above, 4.75f},
    {"Element", "BackgroundSlopeLowCoefficient", Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient1", Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient2", Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient3", Above, 4.75f},
    {"Element", "LastOnCountTime", Above, 4.82f},
    {"Element", "LastHiCountTime", Above, 4.82f},
    {"Element", "LastLoCountTime", Above, 4.82f},
    {"Element", "LastWaveCountTime", Above, 4.82f},
    {"Element", "LastPeakCountTime", Above, 4.82f},
    {"Element", "LastQuickCountTime", Above, 4.82f},
    {"Element", "LastCountFactor", Above, 4.82f},
    {"Element", "LastMaxCount", Above, 4.82f},
    {"Element", "BackgroundExponentialBase", Above, 4.87f},
    {"Element", "TakeoffArray", Above, 4.89f},
    {"Element", "KilovoltsArray", Above, 4.89f},
    {"Element", "BeamCurrentArray", Above, 4.89f},
    {"Element", "BeamSizeArray", Above, 4.89f},
    {"Element", "ColumnConditionMethodArray", Above, 4.89f},
    {"Element", "ColumnConditionStringArray", Above, 4.89f},
    {"Element", "AtomicCharge", Above, 5.05f},
    {"Element", "DetectorSlitSize", Above, 5.14f},
    {"Element", "DetectorSlitPosition", Above, 5.14f},
    {"Element", "DetectorMode", Above, 5.14f},
    {"Element", "IntegratedIntensitiesUseIntegratedFlag", Above, 5.20f},
    {"Element", "IntegratedIntensitiesInitialStepSize", Above, 5.20f},
    {"Element", "IntegratedIntensitiesMinimumStepSize", Above, 5.20f},
    {"Element", "SpecifiedAreaPeakFactor", Above, 5.35f},
    {"Element", "StdAssignsFlag", AtLeast, 5.37f},
    {"Element", "DisableQuantFlag", AtLeast, 6.01f},
    {"Element", "DisableAcqFlag", AtLeast, 6.04f},
    {"Count", "UnknownCountFactor", Above, 2.44f},
    {"Count", "UnknownMaxCount", Above, 4.0f},
    {"Count", "OnBeamCountsArray", Above, 5.01f},
    {"Count", "HiBeamCountsArray", Above, 5.01f},
    {"Current", "CurEDSWeightPercentsElementFlag", Above, 1.80f},
    {"Current", "CurUnknownMaxCount", Above, 4.0f},
    {"Current", "CurDetectorSlitSize", Above, 5.14f},
    {"Current", "CurDetectorSlitPosition", Above, 5.14f},
    {"Current", "CurDetectorMode", Above, 5.14f},
    {"Current", "CurIntegratedIntensitiesUseIntegratedFlag", Above, 5.20f},
    {"Current", "CurIntegratedIntensitiesInitialStepSize", Above, 5.20f},
    {"Current", "CurIntegratedIntensitiesMinimumStepSize", Above, 5.20f},
    {"Multiple", "", Above, 5.0f},
    {"Inte", "", Above, 5.22f},
    {"Standard", "", AtLeast, 2.86f},
    {"Coefficient", "", Above, 5.32f},
    {"Crystal", "", Above, 5.36f},
    {"Virtual", "", Above, 5.36f},
};

bool Passes(float version, const VersionGate& g) {
    return g.Test == AtLeast ? version >= g.Threshold : version > g.Threshold;
}
}  // namespace

std::span<const VersionGate> RunVersionGates() { return kGates; }

bool RunFileHasColumn(float version, std::string_view table, std::string_view column) {
    for (const auto& g : kGates) {
        if (!MiscStringsAreSame(g.Table, table)) continue;
        // A whole-table gate holds for each of its columns too.
        if (g.Column.empty() || (!column.empty() && MiscStringsAreSame(g.Column, column))) {
            if (!Passes(version, g)) return false;
        }
    }
    return true;
}

bool RunFileHas(std::string_view table, std::string_view column) {
    // A load of each sample asks the same few questions of the same version:
    // the answers are kept until the version of the run changes.
    static float answeredVersion = 0;
    static std::unordered_map<std::string, bool> answers;
    const float version = FileInfo.RunFileVersion;
    if (version != answeredVersion || answers.empty()) {
        answers.clear();
        answeredVersion = version;
    }
    std::string key;
    key.reserve(table.size() + 1 + column.size());
    key.append(table).append(1, '\0').append(column);
    if (const auto it = answers.find(key); it != answers.end()) {
        CheckKept("The run file's columns known for its version", [&](KeptComparison& c) {
            c.Compare(std::string(table) + "." + std::string(column), it->second,
                      RunFileHasColumn(FileInfo.RunFileVersion, table, column));
        });
        return it->second;
    }
    const bool has = RunFileHasColumn(version, table, column);
    answers.emplace(std::move(key), has);
    return has;
}

}  // namespace tarvelin
