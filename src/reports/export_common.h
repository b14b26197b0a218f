#pragma once
// What every export file of the Output menu shares: the text file it writes
// (lines ended by CR LF, UTF-8, numbers always with "." whatever the
// operator's locale, a failed write reported with the file's name), quoted
// text cells, the names of output files made from stored names, the
// overwrite questions, the walk over the run's samples of one type and the
// distance travelled along the stage points of a traverse.

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/analysis_driver.h"
#include "base/sample_record.h"

namespace tarvelin {

// One output file, replaced when it exists, that appears whole or not at
// all: it is written under an unnamed scratch file in its folder (a named
// one beside it where the file system has none) and put in place in one step
// by Close. A walk stopped, refused or killed before Close, and every failure
// of Close itself, leave no part of it and whatever had the name as it was.
// Every failure (folder missing or not writable, not a plain file, disk
// full, the rename refused) shows "Cannot write file ..." naming the file,
// titled `title`, and raises a refusal.
//
// The file is not synced to the disk before it is put in place: the program
// stopping at any point leaves it whole or absent, and an export of a file
// per unknown would otherwise wait for the disk thousands of times.
class ExportTextFile {
public:
    ExportTextFile(std::string fileName, std::string title);
    // Discards the scratch file of a file never closed.
    ~ExportTextFile();
    ExportTextFile(const ExportTextFile&) = delete;
    ExportTextFile& operator=(const ExportTextFile&) = delete;

    void WriteLine(std::string_view text);
    // Writes what is left and puts the file in place; a write that failed on
    // the way is reported here.
    void Close();
    const std::string& FileName() const { return fileName_; }

private:
    [[noreturn]] void Failed(std::string_view what);
    void Discard();
    void WriteHeld();
    void PutInPlace();
    std::string fileName_, title_;
    int fd_ = -1;
    std::string scratch_;  // the named scratch file, when the folder takes no unnamed one
    std::string held_;     // lines not yet handed to the scratch file
};

// Text in double quotes, a double quote inside doubled, so that a CSV reader
// keeps every column where it belongs.
std::string ExportQuoted(std::string_view text);

// The file name of a stored path, which may come from a run written on a
// system whose separator is "\": the text after the last "\" or "/".
std::string ExportFileNameOnly(std::string_view path);
// The file name without its final extension ("RUN.1.MDB" gives "RUN.1"),
// without the folder.
std::string ExportFileNameNoExtension(std::string_view path);
// A full name in the user data folder.
std::string ExportUserDataFile(std::string_view name);

// The question before an existing file is replaced, "Data File: ... already
// exists, are you sure you want to overwrite it?". True to overwrite.
bool ExportAskOverwrite(const std::string& fullName, std::string_view title);

// Calls `body` for every sample of the open run of `type` (1 standards, 2
// unknowns) in row order, loaded into `sample`, holding the run for the
// walk (RunWalkScope); the analysis status window shows "Loading data for "
// and the sample's label at a human pace, and a Cancel there stops the
// export (Abort) at the next sample. A sample the file refuses to load is left out in
// `left` and `leftOut` (when given) runs instead of `body`, so that what
// follows a sample knows it is missing. A sample whose every line is deleted
// is the body's to leave out by name: LeftOutSamples::Analyze does.
void ExportForEachSample(std::int16_t type, SampleRecord& sample, LeftOutSamples& left,
                         const std::function<void(std::int16_t row)>& body, const std::function<void()>& leftOut = {});

// The information box an export closes with, `text` followed by the samples
// it left out, when there are any.
void ExportClosingBox(std::string_view title, std::string text, const LeftOutSamples& left);

// The stage point a traverse came from; `has` is false before the first
// point, so a point at X or Y = 0 is a point like any other.
struct RelativePoint {
    bool has = false;
    float x = 0;
    float y = 0;
};

// Advances the running distance (microns) to data line `line` of `sample`:
// the X-Y step from the previous point in stage units times the X motor's
// microns per unit; the line becomes the previous point.
void PlotGetRelativeMicrons(int line, RelativePoint& last, float& step, float& distance, const SampleRecord& sample);

// The table of a basis (ConvertMode Oxide or Atomic) of every line of the
// sample just analysed, exactly as its report printed it, or as the report
// would have printed it when the sample does not report that basis: an
// export never works a value out again its own way, so that each value has
// one printed form in the log and every file.
Grid2<float> ExportBasisTable(int mode, AnalysisContext& context, const SampleRecord& sample);

}  // namespace tarvelin
