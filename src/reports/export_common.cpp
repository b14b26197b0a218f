#include "reports/export_common.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/operator.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/run_lists_kept.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "physics/conversions.h"
#include "physics/line_results.h"

namespace tarvelin {

ExportTextFile::ExportTextFile(std::string fileName, std::string title)
    : fileName_(std::move(fileName)), title_(std::move(title)) {
    errno = 0;
    out_.open(std::filesystem::path(fileName_), std::ios::binary | std::ios::trunc);
    if (!out_) Failed(errno ? std::strerror(errno) : "the file cannot be opened");
}

ExportTextFile::~ExportTextFile() {
    if (out_.is_open()) out_.close();
}

void ExportTextFile::Failed(std::string_view what) {
    if (out_.is_open()) out_.close();
    Fail(title_, "Cannot write file " + fileName_ + ": " + std::string(what), MsgBoxStyle::Exclamation);
}

void ExportTextFile::WriteLine(std::string_view text) {
    errno = 0;
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.write("\r\n", 2);
    if (!out_) Failed(errno ? std::strerror(errno) : "the write failed");
}

void ExportTextFile::Close() {
    if (!out_.is_open()) return;
    errno = 0;
    out_.flush();
    const bool good = static_cast<bool>(out_);
    out_.close();
    if (!good || out_.fail()) Failed(errno ? std::strerror(errno) : "the write failed");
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
    // The run's samples as the file holds them now.
    DataRunListsCurrent();
    for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
        if (SampleIndex.SampleTypes[row] != type) continue;
        StatusFormStep(ProgressWindow::AnalysisStatus, "Loading data for " + SampleGetString(row));
        if (left.Load(row, sample))
            body(row);
        else if (leftOut)
            leftOut();
    }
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
