/*
 * Gives the exports their output file, their walk over the run's samples and small helpers for
 * names, quoting and tables. ExportTextFile gathers lines in memory, passes them in blocks to a
 * scratch file in the target's folder, and gives that file its final name only in Close. A file
 * destroyed before Close leaves the target untouched. ExportForEachSample refreshes the run's
 * lists, then loads the samples of one type in turn into one shared record, which the caller's
 * body works on.
 */
#include "reports/export_common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/progress.h"
#include "base/progress_pace.h"
#include "base/run_walk.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/run_lists_kept.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/conversions.h"
#include "physics/line_results.h"

namespace tarvelin {

namespace {

// Lines are handed to the scratch file in blocks of this size.
constexpr std::size_t kExportBlockBytes = 1 << 16;

// A bare file name has an empty parent path, which open would refuse, so it becomes the current
// folder.
std::string FolderOf(const std::string& fileName) {
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string ExportSystemError(int err) { return std::strerror(err); }

}  // namespace

ExportTextFile::ExportTextFile(std::string fileName, std::string title)
    : fileName_(std::move(fileName)), title_(std::move(title)) {
    // Only a plain file is replaced: putting the new file in place of a
    // device or a folder of that name would replace it with an ordinary file.
    std::error_code ec;
    // With the error code passed, status does not throw; a name not yet in use counts as not
    // existing and passes.
    const auto status = std::filesystem::status(std::filesystem::path(fileName_), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) Failed("it is not a plain file");
    // An unnamed file leaves nothing behind whatever stops the program.
    fd_ = ::open(FolderOf(fileName_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // The file system may not support unnamed files; then a named one is made beside the target,
    // so the later rename stays within one file system.
    if (fd_ < 0) {
        std::string name = fileName_ + ".XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) Failed(ExportSystemError(errno));
        // Stored only once the file exists, since Discard unlinks whatever name is held here.
        scratch_ = std::move(name);
    }
    // The room above the block size lets the line that crosses the limit fit, as a rule, without a
    // new allocation.
    held_.reserve(kExportBlockBytes + 4096);
}

ExportTextFile::~ExportTextFile() { Discard(); }

// Can be called repeatedly: the descriptor and the name are reset, so a second call closes and
// unlinks nothing.
void ExportTextFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!scratch_.empty()) ::unlink(scratch_.c_str());
    scratch_.clear();
    held_.clear();
}

// Cleans up itself because a constructor that throws never runs the destructor. The callers go on
// as if Fail does not return.
void ExportTextFile::Failed(std::string_view what) {
    // The scratch file goes: nothing of this file appears.
    Discard();
    Fail(title_, "Cannot write file " + fileName_ + ": " + std::string(what), MsgBoxStyle::Exclamation);
}

void ExportTextFile::WriteHeld() {
    std::size_t at = 0;
    while (at < held_.size()) {
        // A write may take only part of the block: of 70000 bytes held, if 65536 are taken, the
        // next pass starts there with 4464 left.
        const ssize_t n = ::write(fd_, held_.data() + at, held_.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Failed(n < 0 ? ExportSystemError(errno) : "the write failed");
        at += static_cast<std::size_t>(n);
    }
    held_.clear();
}

void ExportTextFile::WriteLine(std::string_view text) {
    if (fd_ < 0) Failed("the file is closed");
    held_.append(text);
    held_.append("\r\n");
    if (held_.size() >= kExportBlockBytes) WriteHeld();
}

void ExportTextFile::PutInPlace() {
    // The file it replaces keeps its permissions.
    struct stat old {};
    if (::stat(fileName_.c_str(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else if (!scratch_.empty()) {
        // A named scratch file is made for its owner alone; the file is
        // made as any new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    // Once renamed, the scratch name must be forgotten, or Discard would try to unlink it.
    if (!scratch_.empty()) {
        if (::rename(scratch_.c_str(), fileName_.c_str()) != 0) Failed(ExportSystemError(errno));
        scratch_.clear();
        return;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // Linking through the descriptor's /proc entry gives the unnamed file a name. It never
    // replaces an existing name, hence the EEXIST path below.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, fileName_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) Failed(ExportSystemError(errno));
    // A file has the name: the new one gets a name of its own beside it
    // and replaces the old one in one rename.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = fileName_ + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".part";
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            Failed(ExportSystemError(errno));
        }
        // Held from here so that a failed rename also removes the .part file.
        scratch_ = name;
        if (::rename(scratch_.c_str(), fileName_.c_str()) != 0) Failed(ExportSystemError(errno));
        scratch_.clear();
        return;
    }
    Failed("no free name for the scratch file");
}

void ExportTextFile::Close() {
    if (fd_ < 0) return;
    // The held lines must reach the scratch file before it takes the final name.
    WriteHeld();
    PutInPlace();
    const int fd = fd_;
    // Reset before closing, so that Discard cannot close the same descriptor number again.
    fd_ = -1;
    if (::close(fd) != 0) Failed(ExportSystemError(errno));
}

// Doubles inner quotes, so 5" rod becomes "5"" rod"; empty text gives a pair of quotes.
std::string ExportQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string ExportFileNameOnly(std::string_view path) {
    const auto at = path.find_last_of("/\\");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// Cuts at the last dot only: run.v2.dat gives run.v2. A leading dot is kept, so .dat stays whole.
std::string ExportFileNameNoExtension(std::string_view path) {
    std::string name = ExportFileNameOnly(path);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string ExportUserDataFile(std::string_view name) {
    return (std::filesystem::path(Settings.UserDataDirectory) / std::filesystem::path(std::string(name))).string();
}

bool ExportAskOverwrite(const std::string& fullName, std::string_view title) {
    const std::string text =
        "Data File: \r\n" + fullName + "\r\n already exists, are you sure you want to overwrite it?";
    return Operator().MsgBox(text, MsgBoxStyle::OkCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                             title) == MsgBoxAnswer::Ok;
}

// Rows count from 1. The body runs only after its row has loaded into the sample; otherwise
// leftOut runs, if one was given.
void ExportForEachSample(std::int16_t type, SampleRecord& sample, LeftOutSamples& left,
                         const std::function<void(std::int16_t)>& body, const std::function<void()>& leftOut) {
    const RunWalkScope walk;
    PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
    // The run's samples as the file holds them now.
    DataRunListsCurrent();
    for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
        if (SampleIndex.SampleTypes[row] != type) continue;
        steps.Step([&] { return "Loading data for " + SampleGetString(row); });
        if (left.Load(row, sample))
            body(row);
        else if (leftOut)
            leftOut();
    }
    steps.Finish();
}

void ExportClosingBox(std::string_view title, std::string text, const LeftOutSamples& left) {
    if (!left.Empty()) text += "\r\n\r\n" + left.BoxText();
    Operator().MsgBox(text, MsgBoxStyle::OkOnly + MsgBoxStyle::Information, title);
}

// Adds the step from the last point to the running distance. The step stays in stage units, the
// distance is scaled by the X motor's factor: from (1, 2) to (4, 6) the step is 5, and a factor of
// 1000 would add 5000. The first point gives step 0 and leaves the distance alone.
void PlotGetRelativeMicrons(int line, RelativePoint& last, float& step, float& distance, const SampleRecord& sample) {
    RunTimeGuard("PlotGetRelativeMicrons", [&] {
        const float x = sample.StagePositions[line][1];
        const float y = sample.StagePositions[line][2];
        step = 0;
        if (last.has) {
            step = std::hypot(last.x - x, last.y - y);
            const float d = distance + step * Tables.MotUnitsToAngstromMicron[Settings.XMotor];
            // Checked before storing, so an overflow leaves the distance and the last point as
            // they were.
            if (!std::isfinite(d)) ThrowRunTimeError(kOverflow);
            distance = d;
        }
        last = {true, x, y};
    });
}

// Prefers the table already reported for this mode; only when it is absent or empty does
// ConvertWeight run, before the converted percents are read.
Grid2<float> ExportBasisTable(int mode, AnalysisContext& context, const SampleRecord& sample) {
    if (const Grid2<float>* reported = ReportedBasisTable(mode, context.LineResults); reported && !reported->Empty())
        return *reported;
    ConvertWeight(mode, 0, context.Analysis, sample, context.LineResults);
    return context.Analysis.LineConvertedPercents;
}

}  // namespace tarvelin
