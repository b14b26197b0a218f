#include "reports/export_common.h"

#include <QSaveFile>
#include <QString>

#include <cmath>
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
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/conversions.h"
#include "physics/line_results.h"

namespace tarvelin {

namespace {
// Lines are handed to the scratch file in blocks of this size.
constexpr std::size_t kExportBlockBytes = 1 << 16;
}  // namespace

ExportTextFile::ExportTextFile(std::string fileName, std::string title)
    : fileName_(std::move(fileName)), title_(std::move(title)) {
    // Only a plain file is replaced: a rename over a device or a folder of
    // that name would put an ordinary file in its place.
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(fileName_), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) Failed("it is not a plain file");
    out_ = std::make_unique<QSaveFile>(QString::fromStdString(fileName_));
    if (!out_->open(QIODevice::WriteOnly)) Failed(out_->errorString().toStdString());
    held_.reserve(kExportBlockBytes + 4096);
}

ExportTextFile::~ExportTextFile() = default;

void ExportTextFile::Failed(std::string_view what) {
    // The scratch file goes: nothing of this file appears.
    out_.reset();
    held_.clear();
    Fail(title_, "Cannot write file " + fileName_ + ": " + std::string(what), MsgBoxStyle::Exclamation);
}

void ExportTextFile::WriteHeld() {
    if (held_.empty()) return;
    const auto size = static_cast<qint64>(held_.size());
    if (out_->write(held_.data(), size) != size) Failed(out_->errorString().toStdString());
    held_.clear();
}

void ExportTextFile::WriteLine(std::string_view text) {
    if (!out_) Failed("the file is closed");
    held_.append(text);
    held_.append("\r\n");
    if (held_.size() >= kExportBlockBytes) WriteHeld();
}

void ExportTextFile::Close() {
    if (!out_) return;
    WriteHeld();
    if (!out_->commit()) Failed(out_->errorString().toStdString());
    out_.reset();
}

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

void ExportForEachSample(std::int16_t type, SampleRecord& sample, LeftOutSamples& left,
                         const std::function<void(std::int16_t)>& body, const std::function<void()>& leftOut) {
    const RunWalkScope walk;
    PacedStatusSteps steps(ProgressWindow::AnalysisStatus);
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

void PlotGetRelativeMicrons(int line, RelativePoint& last, float& step, float& distance, const SampleRecord& sample) {
    RunTimeGuard("PlotGetRelativeMicrons", [&] {
        const float x = sample.StagePositions[line][1];
        const float y = sample.StagePositions[line][2];
        step = 0;
        if (last.has) {
            step = std::hypot(last.x - x, last.y - y);
            const float d = distance + step * Tables.MotUnitsToAngstromMicron[Settings.XMotor];
            if (!std::isfinite(d)) ThrowRunTimeError(kOverflow);
            distance = d;
        }
        last = {true, x, y};
    });
}

Grid2<float> ExportBasisTable(int mode, AnalysisContext& context, const SampleRecord& sample) {
    if (const Grid2<float>* reported = ReportedBasisTable(mode, context.LineResults); reported && !reported->Empty())
        return *reported;
    ConvertWeight(mode, 0, context.Analysis, sample, context.LineResults);
    return context.Analysis.LineConvertedPercents;
}

}  // namespace tarvelin
