#include "positions/position_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/instrument_state.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/window_registry.h"
#include "base/waits.h"
#include "database/position_database.h"
#include "database/scratch_file.h"
#include "instrument/realtime.h"
#include "positions/digitize.h"
#include "positions/fiducial_sets.h"
#include "positions/position_lists.h"

namespace tarvelin {

namespace {

constexpr std::string_view kPositionFilesCrLf = "\r\n";
// The characters a position sample stores of its file setup name.
constexpr std::size_t kFileSetupNameLength = 128;
// The characters a position sample stores of its name.
constexpr std::size_t kSampleNameLength = 64;

// The standard position file names window stays up beside a file dialog.
std::string AskFileName(std::int16_t mode, std::string_view type, std::string name = {}) {
    if (StdPosWindowSlot() && type == "POS") StdPosWindowSlot()(true);
    try {
        IOGetFileName(mode, type, name);
    } catch (...) {
        if (StdPosWindowSlot() && type == "POS") StdPosWindowSlot()(false);
        throw;
    }
    if (StdPosWindowSlot() && type == "POS") StdPosWindowSlot()(false);
    return name;
}

// The automation status box for the length of a file's work.
class StatusBox {
public:
    StatusBox() {
        Flags.AbortFlag = false;
        Operator().StatusAutoShow("");
    }
    ~StatusBox() { Operator().StatusAutoHide(); }
    StatusBox(const StatusBox&) = delete;
    StatusBox& operator=(const StatusBox&) = delete;
    // Shows the line, lets events run; Cancel stops the work.
    void Line(const std::string& text) {
        Operator().StatusAutoShow(text);
        PumpEvents();
        if (WaitStopped()) {
            Flags.AbortFlag = false;
            throw Abort{};
        }
    }
};

std::string ReplaceQuotes(std::string text) {
    std::replace(text.begin(), text.end(), '"', '\'');
    return text;
}

// Splits a file's text into its lines (CR LF, LF or CR).
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool PositionFilesBlank(const std::string& line) { return Trim(line).empty(); }

std::string ReadWholeFile(const std::string& fileName) {
    return RunTimeGuard("AutomateImportPositions", [&] {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec)) throw RunTimeError(std::string(kFileNotFound));
        FILE* f = std::fopen(fileName.c_str(), "rb");
        if (!f) throw RunTimeError(std::string(kFileNotFound));
        std::string content;
        char buffer[65536];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
        std::fclose(f);
        return content;
    });
}

// An import writes into a copy of the position database, which takes the
// file's place in one rename once the import is complete: a failure, a
// cancel or the program killed half way leaves the file as it was, and the
// next import removes the copy such a stop left behind. Every procedure that
// opens the position database meanwhile opens the copy. The file itself stays
// open until the rename, which under the exclusive option holds off another
// program's write that the rename would lose.
class ImportCopy {
public:
    ImportCopy() : file_(PositionDatabaseFileName()) {
        RunTimeGuard(kImportTitle, [&] {
            // Through the engine, which first rolls back what a stopped
            // writer may have left half done in the file.
            original_.emplace(PositionOpenDatabase(false));
            scratch_.emplace(file_);
            scratch_->KeepPermissionsOf(file_);
            original_->CompactInto(scratch_->path());
        });
        Files.PositionDatabaseFile = scratch_->path();
    }
    ~ImportCopy() { Files.PositionDatabaseFile = file_; }
    ImportCopy(const ImportCopy&) = delete;
    ImportCopy& operator=(const ImportCopy&) = delete;
    // Puts the complete copy in the file's place.
    void Keep() {
        Files.PositionDatabaseFile = file_;
        RunTimeGuard(kImportTitle, [&] {
            scratch_->MoveOnto(file_);
            original_.reset();
        });
    }

private:
    static constexpr std::string_view kImportTitle = "AutomateImportPositions";
    std::string file_;
    std::optional<ScratchFile> scratch_;
    std::optional<Database> original_;
};

std::string PositionFilesColumns(const std::string& line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

// A file setup name read from a .POS line: the name of a run database, as
// the .LEP conversion writes it. A name the sample could not store whole, one
// that climbs out of its folder or names no run database would point the
// automation at a file the operator never chose.
bool FileSetupNameIsUsable(const std::string& name) {
    if (name.empty()) return true;
    if (name.size() > kFileSetupNameLength) return false;
    if (!Utf8TextFault(name).empty()) return false;
    std::size_t at = 0;
    while (at <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
        if (name.compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    return name.size() > 4 && UCase(name.substr(name.size() - 4)) == ".MDB";
}

// A sample name read from a .POS line: one the sample stores whole, as text.
// A longer one would be cut and a control character would break every list
// and file it is shown in.
bool SampleNameIsUsable(const std::string& name) {
    return Utf8Length(name) <= kSampleNameLength && Utf8TextFault(name).empty();
}

constexpr std::string_view kLepTitle = "AutomateCustomFormat1Input";

// One line of a .LEP file with its number, for the refusals that name it.
struct LepLine {
    const std::string& text;
    int number;
    const std::string& file;
    std::string Where() const { return " on line " + Str(number) + " in " + file; }
};

std::string ColumnRange(std::size_t first, std::size_t last) {
    return "columns " + StrNoBlank(static_cast<int>(first)) + " to " + StrNoBlank(static_cast<int>(last));
}

bool BlankAt(const std::string& line, std::size_t column) { return line.size() < column || line[column - 1] == ' '; }

// A .LEP coordinate: the columns hold a whole number of tenths (or
// hundredths) of a stage unit, right-aligned. Anything else is refused naming
// the line and the value: read as 0, as its leading digits or shifted into
// the next field, it would put a point where the mount has none. A value
// wider than its columns leaves its last characters at the start of the next
// field; `previous` names the field before, "" for the first.
float LepField(const LepLine& line, std::string_view axis, std::string_view previous, std::size_t first,
               std::size_t last, float divisor) {
    const std::string field = PositionFilesColumns(line.text, first, last);
    const std::size_t begin = field.find_first_not_of(' ');
    const std::string text = begin == std::string::npos ? std::string() : field.substr(begin);
    const std::size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    const bool whole = field.size() == last - first + 1 && text.size() > sign &&
                       std::all_of(text.begin() + static_cast<std::ptrdiff_t>(sign), text.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) {
        if (!previous.empty() && begin == 0 && text.find(' ') != std::string::npos && !BlankAt(line.text, first - 1))
            Fail(kLepTitle, "The " + std::string(previous) + " value" + line.Where() + " is wider than " +
                                ColumnRange(first - 8, first - 1));
        Fail(kLepTitle, "Invalid " + std::string(axis) + " value \"" + Trim(field) + "\"" + line.Where() + " (" +
                            ColumnRange(first, last) + " must hold a whole number, right-aligned)");
    }
    return static_cast<float>(Val(text) / divisor);
}

// X, Y and Z of a .LEP line (W is not carried).
std::array<float, 3> LepPoint(const LepLine& line) {
    const std::array<float, 3> p{LepField(line, "X", "", 10, 17, 10), LepField(line, "Y", "X", 18, 25, 10),
                                 LepField(line, "Z", "Y", 26, 33, 100)};
    if (!BlankAt(line.text, 34)) Fail(kLepTitle, "The Z value" + line.Where() + " is wider than " + ColumnRange(26, 33));
    return p;
}

// Three fiducials fix a mount only when they span a plane: the same point
// twice, or three points on one line, leave its rotation undetermined.
void CheckLepReferences(const FiducialPoints& points, const std::string& file) {
    for (int i = 1; i <= 3; ++i)
        for (int j = i + 1; j <= 3; ++j)
            if (points[i][1] == points[j][1] && points[i][2] == points[j][2] && points[i][3] == points[j][3])
                Fail(kLepTitle, "Reference lines " + StrNoBlank(i) + " and " + StrNoBlank(j) + " in " + file +
                                    " hold the same point (" + ColumnRange(10, 33) +
                                    "): three different fiducials are needed");
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = static_cast<double>(points[2][k + 1]) - points[1][k + 1];
        b[k] = static_cast<double>(points[3][k + 1]) - points[1][k + 1];
    }
    const double cross = std::hypot(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    const double lengths = std::hypot(a[0], a[1], a[2]) * std::hypot(b[0], b[1], b[2]);
    if (cross <= 1e-6 * lengths)
        Fail(kLepTitle, "The reference points of lines 1 to 3 in " + file + " lie on one line (" +
                            ColumnRange(10, 33) + "): they cannot fix the position of the mount");
}

}  // namespace

// ---------------------------------------------------------------- the line form

std::function<void(bool)>& StdPosWindowSlot() {
    static std::function<void(bool)> slot;
    return slot;
}

std::string PositionFileText(std::string_view text) { return "\"" + ReplaceQuotes(std::string(text)) + "\""; }
std::string PositionFileNumber(float value) { return StrNoBlank(value); }
std::string PositionFileInteger(int value) { return StrNoBlank(value); }

std::string PositionFileFiducialLines(const FiducialPoints& points) {
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        for (int a = 1; a <= 4; ++a) text += (a > 1 ? "," : "") + PositionFileNumber(points[i][a]);
        text += kPositionFilesCrLf;
    }
    return text;
}

std::string PositionFileLineText(const PositionFileLine& l, std::int16_t layout) {
    std::string text = PositionFileInteger(l.Type) + "," + PositionFileInteger(l.Number) + "," +
                       PositionFileText(l.Name) + "," + PositionFileNumber(l.X) + "," + PositionFileNumber(l.Y) +
                       "," + PositionFileNumber(l.Z) + "," + PositionFileNumber(l.W) + "," +
                       PositionFileInteger(l.Grain);
    if (layout == 2)
        text += "," + PositionFileInteger(l.AutoFocus) + "," + PositionFileInteger(l.SetupNumber) + "," +
                PositionFileText(l.FileSetupName);
    return text + std::string(kPositionFilesCrLf);
}

std::int16_t PositionFileLayout() {
    const std::int16_t layout = Settings.PositionImportExportFileType;
    return layout == 2 ? 2 : 1;
}

// ---------------------------------------------------------------- export

void AutomateExportFile(PositionSampleRecord& sample, PositionRecord& point, PositionView& view) {
    const std::string fileName = AskFileName(FileDialogMode::SaveNew, "POS");
    AutomateExportPositions(fileName, sample, point, view);
}

void AutomateExportPositions(const std::string& fileName, PositionSampleRecord& sample, PositionRecord& point,
                             PositionView& view) {
    static constexpr std::string_view title = "AutomateExportPositions";
    if (view.ListCount() == 0) Fail(title, "No position samples are listed");
    std::vector<std::int16_t> rows;
    for (int i = 0; i < view.ListCount(); ++i)
        if (view.ListSelected(i)) rows.push_back(view.ListItem(i).Data);
    if (rows.empty()) Fail(title, "No position samples were selected for export to ASCII file");

    // One file carries one set's points: samples of other sets would be
    // re-referenced against the wrong mount on import.
    std::set<std::int16_t> sets;
    for (const std::int16_t row : rows) {
        PositionGetSample(row, sample);
        sets.insert(sample.FiducialSets);
    }
    if (sets.size() > 1) {
        std::string names;
        for (const std::int16_t set : sets) names += (names.empty() ? "" : ", ") + StrNoBlank(static_cast<int>(set));
        Fail(title, "The selected position samples belong to different fiducial sets (" + names +
                        "). Please export the samples of each fiducial set to a file of its own.");
    }

    const std::int16_t layout = PositionFileLayout();
    std::string content;
    StatusBox status;
    bool first = true;
    for (const std::int16_t row : rows) {
        PositionGetSampleData(0, row, sample, view);
        status.Line("Exporting position sample " + sample.Names + "...");
        if (first) {
            FiducialPoints points{};
            if (sample.FiducialSets > 0) {
                std::string description;
                PositionFiducial(1, sample.FiducialSets, description, points);
            }
            content += PositionFileFiducialLines(points);
            first = false;
        }
        for (int r = 1; r <= view.GridPointRows(); ++r) {
            point = PositionGridPoint(view.GridRow(r));
            PositionFileLine line;
            line.Type = sample.Types;
            line.Number = sample.Numbers;
            line.Name = sample.Names;
            line.X = point.StageX;
            line.Y = point.StageY;
            line.Z = point.StageZ;
            line.W = point.StageW;
            line.Grain = point.GrainNumber;
            line.AutoFocus = point.AutoFocus ? -1 : 0;
            line.SetupNumber = sample.SetupNumbers;
            line.FileSetupName = sample.FileSetupNames;
            content += PositionFileLineText(line, layout);
        }
    }
    RunTimeGuard(title, [&] { WriteTableFile(fileName, content); });
    Operator().MsgBox("Position coordinate data exported to " + fileName, MsgBoxStyle::Information, title);
}

// ---------------------------------------------------------------- import

void AutomateImportFile(PositionSampleRecord& sample, PositionRecord& point, PositionView& view) {
    static constexpr std::string_view title = "AutomateImportFile";
    if (view.ListCount() > 0) {
        const MsgBoxAnswer answer = Operator().MsgBox(
            "The Automate list already contains position samples. Do you want to delete all positions in the "
            "Automate list first?",
            MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
        if (answer == MsgBoxAnswer::Cancel) return;
        if (answer == MsgBoxAnswer::Yes) {
            std::int16_t type = 0;
            std::vector<std::int16_t> rows;
            for (int i = 0; i < view.ListCount(); ++i) rows.push_back(view.ListItem(i).Data);
            PositionDeleteSamples(rows, type);
            PositionUpdateOption(view.OptionType(), view);
        }
    }
    const std::string fileName = AskFileName(FileDialogMode::Open, "POS");
    AutomateImportPositions(fileName, sample, point, view);
}

int AutomateImportPositions(const std::string& fileName, PositionSampleRecord& sample, PositionRecord& point,
                            PositionView& view) {
    static constexpr std::string_view title = "AutomateImportPositions";
    const std::int16_t layout = PositionFileLayout();
    const std::vector<std::string> lines = Lines(ReadWholeFile(fileName));
    auto invalid = [&](int n) {
        Fail(title, "Invalid position data on line " + Str(n) + " in " + fileName);
    };

    // Every line is read and checked before anything is stored.
    FiducialPoints points{};
    for (int i = 1; i <= 3; ++i) {
        if (i > static_cast<int>(lines.size())) invalid(i);
        try {
            TableReader reader(lines[i - 1]);
            for (int a = 1; a <= 4; ++a) points[i][a] = reader.ReadSingle();
            if (!reader.AtEnd()) invalid(i);
        } catch (const std::exception&) {
            invalid(i);
        }
    }
    std::vector<PositionFileLine> items;
    std::vector<int> itemLines;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        if (PositionFilesBlank(lines[i])) continue;
        const int n = static_cast<int>(i) + 1;
        PositionFileLine l;
        try {
            TableReader reader(lines[i]);
            l.Type = reader.ReadInt16();
            l.Number = reader.ReadInt16();
            l.Name = reader.ReadText();
            l.X = reader.ReadSingle();
            l.Y = reader.ReadSingle();
            l.Z = reader.ReadSingle();
            l.W = reader.ReadSingle();
            l.Grain = reader.ReadInt16();
            if (layout == 2) {
                l.AutoFocus = reader.ReadInt16();
                l.SetupNumber = reader.ReadInt16();
                l.FileSetupName = reader.ReadText();
            }
            // A column more than the layout has is a file of another layout
            // or a damaged line, whose fields cannot be told apart.
            if (!reader.AtEnd()) invalid(n);
        } catch (const std::exception&) {
            invalid(n);
        }
        if (l.Type < 1 || l.Type > 3 || l.Number < 1 || l.Grain < 1 || (l.AutoFocus != 0 && l.AutoFocus != -1) ||
            !SampleNameIsUsable(l.Name) || !FileSetupNameIsUsable(l.FileSetupName))
            invalid(n);
        items.push_back(std::move(l));
        itemLines.push_back(n);
    }

    ImportCopy copy;
    // Numbers handed out to samples that a failed import did not keep are
    // handed out again.
    const PositionListGlobals numbers = PositionLists;
    bool kept = false;
    struct Numbers {
        const PositionListGlobals& before;
        const bool& kept;
        ~Numbers() {
            if (kept) return;
            PositionLists.LastPositionUnknownNumber = before.LastPositionUnknownNumber;
            PositionLists.LastPositionWavescanNumber = before.LastPositionWavescanNumber;
        }
    } restore{numbers, kept};
    StatusBox status;
    sample = {};
    sample.FiducialSets = 0;
    sample.FidDescription = fileName;
    Trans3dVector translation{};
    Trans3dMatrix rotation{};
    const bool transform = FiducialLoad(sample, points, translation, rotation);
    if (transform) PositionFiducial(2, sample.FiducialSets, sample.FidDescription, points);
    const std::int16_t fiducialSet = sample.FiducialSets;
    const std::string fidDescription = sample.FidDescription;

    std::int16_t currentRow = 0;
    std::int16_t currentStandard = 0;
    std::string previousName;
    bool havePrevious = false;
    std::set<std::int16_t> declined;
    std::int16_t pointCounter = 0;
    std::int16_t lastType = 0;
    // The points of one sample go in under one transaction, once the sample's
    // lines are read: the status line, with its Cancel, runs no events inside it.
    struct PendingPoint {
        std::int16_t row, number;
        PositionRecord point;
        std::string where;
    };
    std::vector<PendingPoint> pending;
    const auto store = [&] {
        if (pending.empty()) return;
        PositionPointBatch batch;
        for (const PendingPoint& p : pending) PositionAddPosition(p.row, p.number, p.point, p.where);
        batch.End();
        pending.clear();
    };
    for (std::size_t k = 0; k < items.size(); ++k) {
        const PositionFileLine& l = items[k];
        lastType = l.Type;
        bool begins = false;
        if (l.Type == 1) {
            if (declined.count(l.Number)) continue;
            if (!havePrevious || l.Number != currentStandard || currentRow == 0) {
                store();
                std::int16_t row = 0, count = 0;
                PositionCheckStandard(l.Number, row, count);
                if (row != 0) {
                    const MsgBoxAnswer answer = Operator().MsgBox(
                        "Standard number " + Str(static_cast<int>(l.Number)) +
                            " is already in the position database. Do you want to overwrite the already digitized "
                            "positions?",
                        MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
                    if (answer == MsgBoxAnswer::Cancel) throw Abort{};
                    if (answer == MsgBoxAnswer::No) {
                        declined.insert(l.Number);
                        continue;
                    }
                    std::int16_t type = 0;
                    PositionDeleteSample(row, type);
                }
                begins = true;
            }
        } else {
            begins = !havePrevious || l.Name != previousName || currentStandard != 0 || currentRow == 0;
        }
        if (begins) {
            store();
            if (currentRow != 0) AutomateUpdateBeamCenter(currentRow);
            PositionSampleRecord s;
            s.Types = l.Type;
            if (l.Type == 1) {
                s.Numbers = l.Number;
            } else if (l.Type == 2) {
                s.Numbers = ++PositionLists.LastPositionUnknownNumber;
            } else {
                s.Numbers = ++PositionLists.LastPositionWavescanNumber;
            }
            s.Names = l.Name;
            s.TakeOffs = Settings.DefaultTakeOff;
            s.KiloVolts = Settings.DefaultKiloVolts;
            s.BeamCurrents = Settings.DefaultBeamCurrent;
            s.BeamSizes = Settings.DefaultBeamSize;
            s.ColumnConditionMethods = Settings.ColumnConditionMethod;
            s.ColumnConditionStrings = Settings.ColumnConditionString;
            s.SetupNumbers = layout == 2 && l.SetupNumber != 0 ? l.SetupNumber : RunOptions.SetupNumber;
            if (layout == 2 && !l.FileSetupName.empty()) {
                s.FileSetupNames = l.FileSetupName;
                s.FileSetupNumbers = 0;
            } else {
                s.FileSetupNames = RunOptions.FileSetupName;
                s.FileSetupNumbers = RunOptions.FileSetupNumber;
            }
            s.Magnification = Settings.DefaultMagnification;
            s.MultipleSetupCount = RunOptions.MultipleSetupCount;
            s.MultipleSetupNumbers = RunOptions.MultipleSetupNumbers;
            s.FiducialSets = fiducialSet;
            s.FidDescription = fidDescription;
            PositionGetNewRow(currentRow);
            PositionAddSample(currentRow, s);
            sample = s;
            pointCounter = 0;
        }
        currentStandard = l.Type == 1 ? l.Number : 0;
        previousName = l.Name;
        havePrevious = true;

        point = {};
        point.StageX = l.X;
        point.StageY = l.Y;
        point.StageZ = l.Z;
        point.StageW = l.W;
        point.GrainNumber = l.Grain;
        point.AutoFocus = l.AutoFocus != 0;
        if (transform) {
            Trans3dPoint p{};
            p[1] = point.StageX;
            p[2] = point.StageY;
            p[3] = point.StageZ;
            p[4] = point.StageW;
            Trans3dTransformPositionVector(translation, rotation, p);
            point.StageX = p[1];
            point.StageY = p[2];
            point.StageZ = p[3];
        }
        // Point numbers are 16-bit: a sample past the last one would wrap
        // onto its own first points.
        if (pointCounter >= kMaxPointNumber)
            Fail(title, "Sample " + l.Name + " in " + fileName + " has more than" +
                            Str(static_cast<int>(kMaxPointNumber)) + " points, more than a position sample can number");
        ++pointCounter;
        pending.push_back({currentRow, pointCounter, point, " on line " + Str(itemLines[k]) + " in " + fileName});
        status.Line(std::string(l.Type == 1 ? "Importing standard " : "Importing sample ") + l.Name +
                    " (row=" + Str(static_cast<int>(pointCounter)) + ")...");
    }
    store();
    if (currentRow != 0) AutomateUpdateBeamCenter(currentRow);
    copy.Keep();
    kept = true;
    PositionUpdateOption(lastType, view);
    Operator().MsgBox("Sample positions imported from " + fileName + ": " + Str(static_cast<int>(items.size())),
                      MsgBoxStyle::Information, title);
    return static_cast<int>(items.size());
}

void AutomateUpdateBeamCenter(std::int16_t row) {
    PositionSampleRecord s;
    PositionGetSample(row, s);
    int count = 0;
    PositionPointArrays points;
    std::vector<std::int16_t> numbers;
    PositionGetSampleDataOnly(row, count, points, numbers);
    if (count > 0) {
        const auto [xMin, xMax] = std::minmax_element(points.X.begin(), points.X.begin() + count);
        const auto [yMin, yMax] = std::minmax_element(points.Y.begin(), points.Y.begin() + count);
        s.BeamCenter[1] = *xMin + (*xMax - *xMin) / 2;
        s.BeamCenter[2] = *yMin + (*yMax - *yMin) / 2;
        if (Settings.NumberOfStageMotors > 2) RealTimeGetMotorPosition(Settings.ZMotor);
        if (Settings.NumberOfStageMotors > 3) RealTimeGetMotorPosition(Settings.WMotor);
        s.BeamCenter[3] = MoveStagePointOf(Settings.ZMotor);
    } else {
        s.BeamCenter[1] = MoveStagePointOf(Settings.XMotor);
        s.BeamCenter[2] = MoveStagePointOf(Settings.YMotor);
        s.BeamCenter[3] = MoveStagePointOf(Settings.ZMotor);
    }
    s.BeamCenter[4] = MoveStagePointOf(Settings.WMotor);
    PositionEditSample(row, s);
}

// ---------------------------------------------------------------- custom format #1

void AutomateCustomFormat1Load() {
    static constexpr std::string_view title = "AutomateCustomFormat1Load";
    const std::string lepName = AskFileName(FileDialogMode::Open, "LEP");
    const std::string posName = AskFileName(FileDialogMode::SaveNew, "POS");
    if (UCase(Trim(lepName)) == UCase(Trim(posName)))
        Fail(title, "Both the load position filename and the save position filename are the same");
    AutomateCustomFormat1Input(lepName, posName);
}

void AutomateCustomFormat1Input(const std::string& lepFileName, const std::string& posFileName) {
    const std::string_view title = kLepTitle;
    const std::vector<std::string> lines = Lines(ReadWholeFile(lepFileName));
    if (lines.empty() || lines[0].rfind("REF #1", 0) != 0)
        Fail(title, "File " + lepFileName + " is not a custom format #1 position file type");
    const std::int16_t layout = PositionFileLayout();
    StatusBox status;
    FiducialPoints points{};
    for (int i = 1; i <= 3; ++i) {
        // A missing reference would stand in the file as a fiducial at 0,
        // and a position line taken for one would make a wrong mount.
        if (i > static_cast<int>(lines.size()))
            Fail(title, "Reference line " + StrNoBlank(i) + " is missing in " + lepFileName);
        const LepLine line{lines[static_cast<std::size_t>(i - 1)], i, lepFileName};
        const std::string label = "REF #" + StrNoBlank(i) + "   ";
        if (PositionFilesColumns(line.text, 1, 9) != label)
            Fail(title, "Line " + StrNoBlank(i) + " in " + lepFileName + " is not reference line \"REF #" +
                            StrNoBlank(i) + "\" (" + ColumnRange(1, 6) + ", blanks in " + ColumnRange(7, 9) + ")");
        const std::array<float, 3> p = LepPoint(line);
        for (int a = 1; a <= 3; ++a) points[i][a] = p[static_cast<std::size_t>(a - 1)];
        points[i][4] = 0;
    }
    CheckLepReferences(points, lepFileName);
    std::string content = PositionFileFiducialLines(points);
    std::int16_t number = 0;
    std::string previous;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (PositionFilesBlank(line)) continue;
        const int n = static_cast<int>(i) + 1;
        status.Line("Importing position # " + Str(n));
        const LepLine at{line, n, lepFileName};
        PositionFileLine l;
        l.Type = 2;
        l.Name = Trim(PositionFilesColumns(line, 56, 77));
        // A line cut short would make a point of a sample without a name.
        if (l.Name.empty())
            Fail(title, "No sample name on line " + Str(n) + " in " + lepFileName + " (columns 56 to 77)");
        // The coordinates first: a value wider than its columns shifts
        // every column after it, the name's and the flag's too.
        const std::array<float, 3> p = LepPoint(at);
        if (const std::string fault = Utf8TextFault(l.Name); !fault.empty())
            Fail(title, "Invalid sample name" + at.Where() + " (" + ColumnRange(56, 77) + "): " + fault);
        if (!BlankAt(line, 78)) Fail(title, "The sample name" + at.Where() + " is wider than " + ColumnRange(56, 77));
        // The flag is the digit in column 80 and nothing after it: a letter
        // read as 0 would switch the focus off without a word.
        if (line.size() < 80 || !BlankAt(line, 79) || (line[79] != '0' && line[79] != '1') ||
            !PositionFilesBlank(line.substr(80)))
            Fail(title, "Invalid autofocus flag \"" + Trim(line.size() > 78 ? line.substr(78) : std::string()) + "\"" +
                            at.Where() + " (column 80 must hold 0 or 1)");
        if (number == 0 || l.Name != previous) ++number;
        previous = l.Name;
        l.Number = number;
        l.X = p[0];
        l.Y = p[1];
        l.Z = p[2];
        l.W = 0;
        l.Grain = 1;
        l.AutoFocus = line[79] == '1' ? -1 : 0;
        l.SetupNumber = 0;
        // The run database's name is only a name: a path in it would let the
        // file point the automation at any file on the disk.
        std::string base = PositionFilesColumns(line, 1, 9);
        base.erase(std::remove(base.begin(), base.end(), ' '), base.end());
        if (base.find('/') != std::string::npos || base.find('\\') != std::string::npos ||
            base.find("..") != std::string::npos || base.find(':') != std::string::npos ||
            !Utf8TextFault(base).empty())
            Fail(title, "Invalid run database name \"" + base + "\" on line " + Str(n) + " in " + lepFileName +
                            ": a plain file name is expected");
        std::string folder = Settings.UserDataDirectory;
        if (!folder.empty() && folder.back() != '/') folder += '/';
        l.FileSetupName = base.empty() ? std::string() : folder + base + ".MDB";
        content += PositionFileLineText(l, layout);
    }
    RunTimeGuard(title, [&] { WriteTableFile(posFileName, content); });
    Operator().MsgBox("Position coordinate data loaded from " + lepFileName + " and saved to " + posFileName,
                      MsgBoxStyle::Information, title);
}

// The main window's "Load Custom Position Format #1".
extern "C" const bool tarvelin_custom_format_installed = (RegisterWindow("AutomateCustomFormat1Load", [] {
    EntryPoint("AutomateCustomFormat1Load", [] { AutomateCustomFormat1Load(); });
}), true);

}  // namespace tarvelin
