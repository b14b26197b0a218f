/*
 * Holds two fixed lists about database files: the kinds of file with their tags, default names and
 * titles, and the program versions from which a run file has certain tables or columns. A kind
 * number is 1-based and becomes a row of the first list through FileKind; FileInfoAddTable copies
 * that row into the shared FileInfo and then writes the File table from it. RunFileHasColumn
 * answers from the second list for a version it is given, and RunFileHas keeps such answers for
 * FileInfo.RunFileVersion, which must therefore be set before it is asked. Two further functions
 * turn day numbers into date text and back.
 */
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

// The members are views of string literals, so a row can be handed out by pointer and its tag by
// view without copying or lifetime concerns.
struct KindInfo {
    std::string_view Tag;
    std::string_view DefaultFile;  // beneath the program folder; "" refuses a blank name
    std::string_view Title;        // "" keeps FileTitle and FileDescription
    std::string_view Description;
};

// A row's place is its kind number less one: kind 4 is index 3, the USER row. Inserting or moving
// a row would change what existing kind numbers mean, so a further kind goes at the end, with the
// array size raised.
constexpr std::array<KindInfo, 6> kKinds = {{
    {"STANDARD", "STANDARD.MDB", "", ""},
    {"TARVELIN", "", "", ""},
    {"SETUP", "SETUP.MDB", "", ""},
    {"USER", "USER.MDB", "Default User Database", "Hourly Usage (Tarvelin)"},
    {"POSITION", "POSITION.MDB", "", ""},
    {"XRAY", "XRAY.MDB", "Default Xray Database", "NIST X-ray Lines (Tarvelin)"},
}};

// Kinds outside 1 to 6 give null, which each caller has to test. Without the check kind 0 would
// become -1 and wrap to a huge index in the cast.
const KindInfo* FileKind(int kind) {
    if (kind < 1 || kind > static_cast<int>(kKinds.size())) return nullptr;
    return &kKinds[static_cast<std::size_t>(kind - 1)];
}

}  // namespace

// An unknown kind gives an empty view instead of an error, unlike FileInfoAddTable, which throws
// for it.
std::string_view FileInfoKindTag(int kind) {
    const KindInfo* k = FileKind(kind);
    return k ? k->Tag : std::string_view{};
}

// The reverse of FileInfoKindTag: XRAY is found at index 5 and gives 6. The result 0 means no such
// tag, which cannot be mistaken for a kind because kinds start at 1.
int FileInfoKindOfTag(std::string_view tag) {
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        if (MiscStringsAreSame(kKinds[i].Tag, tag)) return static_cast<int>(i) + 1;
    return 0;
}

// FileInfoAddTable sets these columns by name, so a column renamed here must be renamed there too.
TableDef FileTableDef() {
    return {"File",
            {TextField("Type", 8), SingleField("Version"), TextField("Title", 64), TextField("User", 64),
             TextField("Description", 255), TextField("Custom1", 64), TextField("Custom2", 64),
             TextField("Custom3", 64)},
            {}};
}

// Creates the File table and stores its one row. The shared FileInfo is changed on the way and
// stays changed afterwards, so the program's copy agrees with what was handed to the row.
void FileInfoAddTable(Database& db, int kind, float version) {
    const KindInfo* k = FileKind(kind);
    // Tested before the table is created or FileInfo is touched, so a bad kind leaves both as they
    // were.
    if (!k) throw DatabaseError("Invalid database kind " + std::to_string(kind) + ".");
    db.CreateTable(FileTableDef());
    FileInfo.FileType = std::string(k->Tag);
    // Just USER and XRAY bring a title of their own. For the other kinds the row takes whatever
    // title and description FileInfo held on entry, so a caller sets those first.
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

// Works in place: a name that is already filled in is kept as it is, and the kind is then not even
// looked at.
void FileInfoGetMDBFileName(int kind, std::string& fileName) {
    if (!fileName.empty()) return;
    const KindInfo* k = FileKind(kind);
    // A run has no default file, so its blank name is refused along with an unknown kind. The line
    // after this dereferences k and relies on Fail not returning.
    if (kind == DatabaseKind::Run || !k)
        Fail("FileInfoGetMDBFileName", "Tarvelin database file name is blank");
    // The two parts are joined without a separator, so ProgramPath must already end in one.
    fileName = Files.ProgramPath + std::string(k->DefaultFile);
}

namespace {
// Shared by both date functions so that text written by one can be parsed by the other. In Qt, hh
// without an AM/PM mark is the 24-hour clock; fractions of a second are dropped.
constexpr const char* kDateFormat = "yyyy-MM-dd hh:mm:ss";
}

// Day number 0 stands for no date and gives blank text, the counterpart of the 0 that
// FileInfoDateFromText returns for text it cannot parse.
std::string FileInfoDateText(double days) {
    if (days == 0.0) return "";
    return DateTimeFromDays(days).toString(QString::fromLatin1(kDateFormat)).toStdString();
}

// Surrounding blanks are trimmed first because the format has to match the whole text. Text that
// does not fit, such as a date without a time, gives 0 and no error.
double FileInfoDateFromText(std::string_view text) {
    const QDateTime dt = QDateTime::fromString(QString::fromStdString(Trim(text)), QString::fromLatin1(kDateFormat));
    return dt.isValid() ? DaysFromDateTime(dt) : 0.0;
}

// ---------------------------------------------------------------- version gates

namespace {
constexpr VersionGate kGates[] = {
    {"Run", "UseDeadtimeCorrectionFlag", VersionTest::AtLeast, 1.13f},
    {"Run", "AbsorbedCurrentMeasureFlag", VersionTest::AtLeast, 1.84f},
    {"Run", "DeadtimeCorrectionType", VersionTest::AtLeast, 2.64f},
    {"Run", "UseAutoFocusFlag", VersionTest::AtLeast, 2.66f},
    {"Run", "AutoFocusStyle", VersionTest::AtLeast, 2.66f},
    {"Run", "AutoFocusInterval", VersionTest::AtLeast, 2.66f},
    {"Run", "AutomateNewSampleBasisFlag", VersionTest::AtLeast, 3.0f},
    {"Run", "LoadStdDataFromFileSetupFlag", VersionTest::AtLeast, 3.01f},
    {"Run", "UseAutomaticFormatForResultsFlag", VersionTest::AtLeast, 4.03f},
    {"Run", "PrintAnalyzedAndSpecifiedOnSameLineFlag", VersionTest::AtLeast, 4.03f},
    {"Run", "FaradayCountsToCurrentFactor", VersionTest::AtLeast, 4.21f},
    {"Run", "CalculateElectronandXrayRanges", VersionTest::AtLeast, 4.52f},
    {"Run", "UseOxygenFromHalogensCorrection", VersionTest::AtLeast, 4.71f},
    {"Run", "UseAlternatingOnAndOffPeakAcquisition", VersionTest::AtLeast, 4.72f},
    {"Run", "ColumnConditionMethod", VersionTest::AtLeast, 4.86f},
    {"Run", "ColumnConditionString", VersionTest::AtLeast, 4.86f},
    {"Run", "FaradayCurrentUnits", VersionTest::AtLeast, 4.87f},
    {"Run", "UseChargeBalanceCalculation", VersionTest::AtLeast, 5.07f},
    {"Run", "UseZeroPointCalibrationCurveFlag", VersionTest::AtLeast, 5.11f},
    {"Run", "UseBeamDeflection", VersionTest::AtLeast, 5.16f},
    {"Run", "UseAutomaticFormatForResultsType", VersionTest::AtLeast, 5.32f},
    {"Run", "UseAPFOption", VersionTest::AtLeast, 5.36f},
    {"Run", "NumberofFixedSpecs", VersionTest::AtLeast, 5.36f},
    {"Run", "NumberofTunableSpecs", VersionTest::AtLeast, 5.36f},
    {"Run", "ExcelMethodOption", VersionTest::AtLeast, 6.02f},
    {"Run", "UseAggregateIntensitiesFlag", VersionTest::AtLeast, 6.04f},
    {"Run", "IBKS", VersionTest::AtLeast, 6.05f},
    {"Run", "IZAF", VersionTest::AtLeast, 6.05f},
    {"Run", "IELC", VersionTest::AtLeast, 6.07f},
    {"Sample", "SetupNumbers", VersionTest::Above, 2.64f},
    {"Sample", "FileSetupNames", VersionTest::Above, 2.99f},
    {"Sample", "BeamDeflectionFlags", VersionTest::Above, 4.74f},
    {"Sample", "Magnification", VersionTest::Above, 4.74f},
    {"Sample", "BeamCenterX", VersionTest::Above, 4.74f},
    {"Sample", "BeamCenterY", VersionTest::Above, 4.74f},
    {"Sample", "BeamCenterZ", VersionTest::Above, 4.74f},
    {"Sample", "BeamCenterW", VersionTest::Above, 4.74f},
    {"Sample", "BeamXSize", VersionTest::Above, 4.74f},
    {"Sample", "BeamYSize", VersionTest::Above, 4.74f},
    {"Sample", "FileSetupNumbers", VersionTest::Above, 4.80f},
    {"Sample", "VolatileAcquisitionTypes", VersionTest::Above, 4.83f},
    {"Sample", "ColumnConditionMethods", VersionTest::Above, 4.85f},
    {"Sample", "ColumnConditionStrings", VersionTest::Above, 4.85f},
    {"Sample", "CombinedConditionsFlag", VersionTest::Above, 4.89f},
    {"Sample", "WavescanAcquisitionTypes", VersionTest::Above, 5.02f},
    {"Sample", "IntegratedIntensitiesUseFlags", VersionTest::Above, 5.22f},
    {"Sample", "DifferenceElementFlags", VersionTest::Above, 6.06f},
    {"Sample", "RelativeElementFlags", VersionTest::Above, 6.06f},
    {"Sample", "StoichiometryElementFlags", VersionTest::Above, 6.06f},
    {"Sample", "FormulaElementFlags", VersionTest::Above, 6.06f},
    {"Element", "EDSWeightPercentsElementFlag", VersionTest::Above, 1.80f},
    {"Element", "BackgroundSlopeHighCoefficient", VersionTest::Above, 4.75f},
    {"Element", "BackgroundSlopeLowCoefficient", VersionTest::Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient1", VersionTest::Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient2", VersionTest::Above, 4.75f},
    {"Element", "BackgroundPolynomialCoefficient3", VersionTest::Above, 4.75f},
    {"Element", "LastOnCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastHiCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastLoCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastWaveCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastPeakCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastQuickCountTime", VersionTest::Above, 4.82f},
    {"Element", "LastCountFactor", VersionTest::Above, 4.82f},
    {"Element", "LastMaxCount", VersionTest::Above, 4.82f},
    {"Element", "BackgroundExponentialBase", VersionTest::Above, 4.87f},
    {"Element", "TakeoffArray", VersionTest::Above, 4.89f},
    {"Element", "KilovoltsArray", VersionTest::Above, 4.89f},
    {"Element", "BeamCurrentArray", VersionTest::Above, 4.89f},
    {"Element", "BeamSizeArray", VersionTest::Above, 4.89f},
    {"Element", "ColumnConditionMethodArray", VersionTest::Above, 4.89f},
    {"Element", "ColumnConditionStringArray", VersionTest::Above, 4.89f},
    {"Element", "AtomicCharge", VersionTest::Above, 5.05f},
    {"Element", "DetectorSlitSize", VersionTest::Above, 5.14f},
    {"Element", "DetectorSlitPosition", VersionTest::Above, 5.14f},
    {"Element", "DetectorMode", VersionTest::Above, 5.14f},
    {"Element", "IntegratedIntensitiesUseIntegratedFlag", VersionTest::Above, 5.20f},
    {"Element", "IntegratedIntensitiesInitialStepSize", VersionTest::Above, 5.20f},
    {"Element", "IntegratedIntensitiesMinimumStepSize", VersionTest::Above, 5.20f},
    {"Element", "SpecifiedAreaPeakFactor", VersionTest::Above, 5.35f},
    {"Element", "StdAssignsFlag", VersionTest::AtLeast, 5.37f},
    {"Element", "DisableQuantFlag", VersionTest::AtLeast, 6.01f},
    {"Element", "DisableAcqFlag", VersionTest::AtLeast, 6.04f},
    {"Count", "UnknownCountFactor", VersionTest::Above, 2.44f},
    {"Count", "UnknownMaxCount", VersionTest::Above, 4.0f},
    {"Count", "OnBeamCountsArray", VersionTest::Above, 5.01f},
    {"Count", "HiBeamCountsArray", VersionTest::Above, 5.01f},
    {"Current", "CurEDSWeightPercentsElementFlag", VersionTest::Above, 1.80f},
    {"Current", "CurUnknownMaxCount", VersionTest::Above, 4.0f},
    {"Current", "CurDetectorSlitSize", VersionTest::Above, 5.14f},
    {"Current", "CurDetectorSlitPosition", VersionTest::Above, 5.14f},
    {"Current", "CurDetectorMode", VersionTest::Above, 5.14f},
    {"Current", "CurIntegratedIntensitiesUseIntegratedFlag", VersionTest::Above, 5.20f},
    {"Current", "CurIntegratedIntensitiesInitialStepSize", VersionTest::Above, 5.20f},
    {"Current", "CurIntegratedIntensitiesMinimumStepSize", VersionTest::Above, 5.20f},
    {"Multiple", "", VersionTest::Above, 5.0f},
    {"Inte", "", VersionTest::Above, 5.22f},
    {"Standard", "", VersionTest::AtLeast, 2.86f},
    {"Coefficient", "", VersionTest::Above, 5.32f},
    {"Crystal", "", VersionTest::Above, 5.36f},
    {"Virtual", "", VersionTest::Above, 5.36f},
};

bool Passes(float version, const VersionGate& g) {
    return g.Test == VersionTest::AtLeast ? version >= g.Threshold : version > g.Threshold;
}
}  // namespace

// The span points into a static array, so it stays valid for the life of the program.
std::span<const VersionGate> RunVersionGates() { return kGates; }

// Every gate that matches must pass. For table Element and column TakeoffArray, version 4.89 gives
// false and 4.9 gives true. A blank column asks about the table alone, so gates on single columns
// are then passed over.
bool RunFileHasColumn(float version, std::string_view table, std::string_view column) {
    for (const auto& g : kGates) {
        if (!MiscStringsAreSame(g.Table, table)) continue;
        // A whole-table gate holds for each of its columns too.
        if (g.Column.empty() || (!column.empty() && MiscStringsAreSame(g.Column, column))) {
            if (!Passes(version, g)) return false;
        }
    }
    // What no gate mentions counts as present in every version, so a column added to the run file
    // later needs a row in kGates.
    return true;
}

bool RunFileHas(std::string_view table, std::string_view column) {
    // A load of each sample asks the same few questions of the same version:
    // the answers are kept until the version of the run changes.
    static float answeredVersion = 0;
    static std::unordered_map<std::string, bool> answers;
    const float version = FileInfo.RunFileVersion;
    // The empty test covers the first call, when a version of 0 would equal the starting value.
    // Old answers are dropped before the new version is noted, so no answer outlives its version.
    if (version != answeredVersion || answers.empty()) {
        answers.clear();
        answeredVersion = version;
    }
    std::string key;
    key.reserve(table.size() + 1 + column.size());
    // The zero byte keeps the two names apart; without it, table AB with column C would share a
    // key with table A and column BC. Keys compare byte for byte, so another spelling of a name
    // just gets its own entry.
    key.append(table).append(1, '\0').append(column);
    if (const auto it = answers.find(key); it != answers.end()) {
        // Hands over the kept answer beside one worked out afresh from the gates, to show up a
        // cache that has gone stale.
        CheckKept("The run file's columns known for its version", [&](KeptComparison& c) {
            c.Compare(std::string(table) + "." + std::string(column), it->second,
                      RunFileHasColumn(FileInfo.RunFileVersion, table, column));
        });
        return it->second;
    }
    const bool has = RunFileHasColumn(version, table, column);
    // The key is moved from here, so it must not be used after this line.
    answers.emplace(std::move(key), has);
    return has;
}

}  // namespace tarvelin
