/*
 * Writes the samples of a run to text files in four formats, the first separated by commas and the
 * others by tabs, and then tells the user what was made. Each command creates fresh working
 * records and runs one export, which walks the samples with ExportForEachSample, analyses each one
 * and joins its cells into lines. The heading and data builders of a format are separate functions
 * that must add their cells in the same order. Several conversions leave their result in the same
 * table, LineConvertedPercents, so a result has to be used or copied before the next conversion
 * runs.
 */
#include "reports/custom_exports.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>

#include "analysis/analysis_driver.h"
#include "analysis/detection_limits.h"
#include "base/errors.h"
#include "base/excel_link.h"
#include "base/file_dialogs.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/program_data.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/run_walk.h"
#include "base/text.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "physics/conversions.h"
#include "physics/line_results.h"
#include "physics/statistics.h"
#include "reports/export_common.h"

namespace tarvelin {
namespace {

constexpr ProgressWindow kCustomExportsStatus = ProgressWindow::AnalysisStatus;

std::string CustomExportsA8(std::string_view text) { return FormatText(text, "@@@@@@@@"); }

// The first `n` characters of a UTF-8 text, never splitting a character.
std::string CutCharacters(std::string_view text, std::size_t n) {
    std::size_t chars = 0, at = 0;
    while (at < text.size()) {
        // In UTF-8 a byte whose top two bits are 10 continues a character, so only other bytes
        // count. Cutting a two-byte letter followed by "bc" to one character passes both bytes of
        // the letter and stops at "b". A shorter text comes back whole.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
        ++at;
    }
    return std::string(text.substr(0, at));
}

std::string Join(const std::vector<std::string>& cells, char separator) {
    std::string out;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        // The separator goes before every cell but the first, so a line never ends in one and no
        // cells give an empty text.
        if (k) out += separator;
        out += cells[k];
    }
    return out;
}

void CustomExportsRefuse(std::string_view title, std::string_view text) { Fail(title, text, MsgBoxStyle::Exclamation); }

// Type 1 stands for standards and type 2 for unknowns, as in the sample walks below. Other types
// are not checked.
void NeedSamples(std::int16_t type, std::string_view title) {
    if (type == 2 && SampleIndex.NumberOfUnknowns == 0) CustomExportsRefuse(title, "No unknown samples in run");
    if (type == 1 && RunStandardList.NumberOfStandards == 0) CustomExportsRefuse(title, "No standard samples in run");
}

constexpr std::string_view kCreatedFiles = "The following files were created for unknown sample data output:\r\n";

void CreatedBox(std::string_view title, const std::vector<std::string>& files, std::string_view tail,
                const LeftOutSamples& left) {
    std::string text(kCreatedFiles);
    for (const std::string& f : files) text += f + "\r\n";
    ExportClosingBox(title, text + std::string(tail), left);
}

// Format #2 makes a file per unknown: a box listing thousands of them would
// not fit on any screen. Past two files it names the folder, the count and
// the first and last files.
void CreatedOneFilePerSampleBox(std::string_view title, const std::vector<std::string>& files, std::string_view tail,
                                const LeftOutSamples& left) {
    // Also keeps an empty list away from front() and back() below.
    if (files.size() <= 2) {
        CreatedBox(title, files, tail, left);
        return;
    }
    // All names come from ExportUserDataFile, so the folder of the first is shown for the lot.
    // Three files give the count 3, the first name, an ellipsis and the last name.
    const std::filesystem::path first(files.front()), last(files.back());
    std::string text = StrNoBlank(static_cast<int>(files.size())) + " files were created for unknown sample data output in " +
                       first.parent_path().string() + ":\r\n" + first.filename().string() + "\r\n...\r\n" +
                       last.filename().string() + "\r\n";
    ExportClosingBox(title, text + std::string(tail), left);
}

// The file name is shown in both cases, because formats #3 and #4 open their file before they know
// whether a sample will be written.
void OutputBox(std::string_view title, bool written, const std::string& fileName, const LeftOutSamples& left) {
    const std::string text = written ? "Sample data was output to file " : "No sample data was output to file ";
    ExportClosingBox(title, text + fileName, left);
}

// The proposed output name of formats #3 and #4: the run file's folder and
// name without its extension, with `extension`.
std::string ProposedName(std::string_view extension) {
    const std::filesystem::path run(Files.RunFileName);
    return (run.parent_path() / (ExportFileNameNoExtension(Files.RunFileName) + std::string(extension))).string();
}

// The atomic and oxide percents of a sample's lines as its report has them;
// the oxygen row of the oxides holds the oxygen not bound to the cations.
struct PercentTables {
    Grid2<float> Atomic, Oxide;
};
// Both tables are made from the results held in `context`, so the sample has to be analysed before
// this is called.
void PercentTablesOf(PercentTables& t, AnalysisContext& context, const SampleRecord& s) {
    t.Atomic = ExportBasisTable(ConvertMode::Atomic, context, s);
    t.Oxide = ExportBasisTable(ConvertMode::Oxide, context, s);
}

// The cells formats #2 and #3 share: atomic, elemental and oxide percents
// of one line, and its total.
void PercentCells(std::vector<std::string>& c, int line, const PercentTables& t, const AnalysisRecord& a,
                  const SampleRecord& s) {
    // Tables are read by channel and line. Three channels give ten cells: three atomic, three
    // elemental, three oxide and the total, which sits in row n + 1 of the elemental table.
    const int n = s.ChannelCount;
    for (int i = 1; i <= n; ++i) c.push_back(MiscAutoFormat(t.Atomic(i, line)));
    for (int i = 1; i <= n; ++i) c.push_back(MiscAutoFormat(a.LineWtPercents(i, line)));
    for (int i = 1; i <= n; ++i) c.push_back(MiscAutoFormat(t.Oxide(i, line)));
    c.push_back(MiscAutoFormat(a.LineWtPercents(n + 1, line)));
}

// A zero is returned rather than the cell left out, so the later cells stay under their headings.
float OffPeakTime(float time, const SampleRecord& s, int chan) {
    // A MAN background has no off-peak measurement.
    return s.BackgroundType[chan] == 1 ? 0.0f : time;
}

// Combined conditions take one beam column per analysed channel, otherwise one column serves the
// line. BeamCells tests the same flag, so five analysed channels give five headings and five
// cells, or one of each.
void BeamHeadings(std::vector<std::string>& c, const SampleRecord& s) {
    if (s.CombinedConditionsFlag)
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) c.push_back(CustomExportsA8(s.ElementLabel[i] + " BEAM"));
    else
        c.push_back(CustomExportsA8("BEAMCUR"));
}
void BeamCells(std::vector<std::string>& c, int line, const SampleRecord& s) {
    if (s.CombinedConditionsFlag)
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) c.push_back(MiscAutoFormat(s.OnBeamCountsArray[line][i]));
    else
        c.push_back(MiscAutoFormat(s.OnBeamCount[line]));
}

// ---- format #1 ----

struct Custom1File {
    std::string Name;  // full name; the key of the open files
    std::unique_ptr<ExportTextFile> File;
    // Taken from the sample that first opens the file and kept for every later sample that goes
    // into it.
    bool OxideFlag = false;
    std::string LastHeading;  // empty until the first heading
};

// Gives the file that belongs to the sample's setup name, opening it on first use, so samples with
// the same setup share one file. The reference points into `files` and holds only until the next
// file is added, so it must not be kept from one sample to the next.
Custom1File& OutPutSaveCustom1Open(std::vector<Custom1File>& files, const SampleRecord& sample) {
    static constexpr std::string_view title = "OutPutSaveCustom1Open";
    std::string setup = Trim(ExportFileNameNoExtension(sample.FileSetupNames));
    MiscModifyStringToFilenameError(setup);
    const std::string full = ExportUserDataFile(setup + ".dat");
    // The search comes before the overwrite question; otherwise a second sample of the same setup
    // would ask about the file this export has just made.
    for (Custom1File& f : files)
        if (f.Name == full) return f;
    // Declining the overwrite abandons the whole export, not only this file.
    if (std::filesystem::exists(full) && !ExportAskOverwrite(full, title)) throw Abort{};
    Custom1File f;
    f.Name = full;
    f.OxideFlag = sample.DisplayAsOxideFlags;
    f.File = std::make_unique<ExportTextFile>(full, std::string(title));
    files.push_back(std::move(f));
    return files.back();
}

// ---- format #2 ----

std::string OutputSaveCustom2ColumnString(const SampleRecord& s) {
    std::vector<std::string> c{CustomExportsA8("LINE")};
    // n counts all channels and m the analysed ones, which come first. With n = 4, m = 3 and a
    // single beam column the line has 65 cells: 14 up to the total, 4 oxide ratios, 12 times, 4
    // positions, 1 beam and 30 for the last ten groups. OutputSaveCustom2DataString has to arrive
    // at the same number.
    const int n = s.ChannelCount, m = s.AnalyzedChannelCount;
    const auto per = [&](int count, std::string_view suffix) {
        for (int i = 1; i <= count; ++i) c.push_back(CustomExportsA8(s.ElementLabel[i] + std::string(suffix)));
    };
    per(n, " AT%");
    per(n, " WT%");
    for (int i = 1; i <= n; ++i) c.push_back(CustomExportsA8(s.OxideLabel[i]));
    c.push_back(CustomExportsA8("TOTAL"));
    per(n, " OX/CA");
    per(m, " ONTIM");
    per(m, " HITIM");
    per(m, " LOTIM");
    per(m, " DETIM");
    for (const char* h : {"X-POS", "Y-POS", "Z-POS", "RELDIST"}) c.push_back(CustomExportsA8(h));
    BeamHeadings(c, s);
    for (const char* h :
         {" ONCNT", " OFCNT", " NECNT", " +-CNT", " KRAT", " +-RAT", " Z-COR", " A-COR", " F-COR", " ZAF"})
        per(m, h);
    return Join(c, '\t');
}

struct Custom2Factors {
    // These tables are read as [channel][line], unlike the Grid2 tables, which take (channel,
    // line).
    ChannelByLine<float> KFactors{}, ZCor{}, ACor{}, FCor{}, ZAFCor{};
    ChannelByLine<float> SigmaRates{}, SigmaKRatios{}, SigmaCorrected{};
    PercentTables Percents;
};

std::string OutputSaveCustom2DataString(int line, float distance, const Custom2Factors& f, const AnalysisRecord& a,
                                        const SampleRecord& s) {
    std::vector<std::string> c{CustomExportsA8(StrNoBlank(static_cast<int>(s.Number[line])))};
    const int n = s.ChannelCount, m = s.AnalyzedChannelCount;
    PercentCells(c, line, f.Percents, a, s);
    // Oxygens per cation of the oxide: three oxygens to two cations give 1.5, which the cast to
    // float keeps from being cut to a whole number. A channel without cations gives 0 instead of a
    // division by zero.
    for (int i = 1; i <= n; ++i)
        c.push_back(MiscAutoFormat(s.NumCat[i] == 0 ? 0.0f : static_cast<float>(s.NumOxd[i]) / s.NumCat[i]));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.OnCountTime[i][line]));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(OffPeakTime(s.HiCountTime[i][line], s, i)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(OffPeakTime(s.LoCountTime[i][line], s, i)));
    for (int i = 1; i <= m; ++i) c.push_back(CustomExportsA8(StrPlain(s.DeadTime[i])));
    for (int axis = 1; axis <= 3; ++axis) c.push_back(MiscAutoFormat(s.StagePositions[line][axis]));
    // The distance is worked out by the caller, since it depends on the lines written before this
    // one.
    c.push_back(MiscAutoFormat(distance));
    BeamCells(c, line, s);
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.OnCount[i][line]));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.BackgroundCounts(i, line)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.CorrectedCounts(i, line)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(f.SigmaRates[i][line]));
    for (int i = 1; i <= m; ++i) c.push_back(FormatA8(f.KFactors[i][line], "###.0000"));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(f.SigmaKRatios[i][line]));
    // The four correction tables go out one after the other, each with all its channels, to match
    // the Z-COR, A-COR, F-COR and ZAF headings.
    for (const ChannelByLine<float>* t : {&f.ZCor, &f.ACor, &f.FCor, &f.ZAFCor})
        for (int i = 1; i <= m; ++i) c.push_back(FormatA8((*t)[i][line], "###.0000"));
    return Join(c, '\t');
}

// ---- format #3 ----

std::string OutputSaveCustom3ColumnString(const SampleRecord& s) {
    std::vector<std::string> c{CustomExportsA8("LINE")};
    // With n = 4, m = 3 and a single beam column this makes 52 cells: 14 up to the total, 30 for
    // the ten groups, 1 beam, 4 positions and 3 standard counts. The beam comes before the
    // positions here, while format #2 has them the other way round.
    const int n = s.ChannelCount, m = s.AnalyzedChannelCount;
    const auto per = [&](int count, std::string_view suffix) {
        for (int i = 1; i <= count; ++i) c.push_back(CustomExportsA8(s.ElementLabel[i] + std::string(suffix)));
    };
    per(n, " AT%");
    per(n, " WT%");
    for (int i = 1; i <= n; ++i) c.push_back(CustomExportsA8(s.OxideLabel[i]));
    c.push_back(CustomExportsA8("TOTAL"));
    for (const char* h :
         {" CDL99", " %ERR ", " K-RAW", " ONCNT", " OFCNT", " NECNT", " ONTIM", " HITIM", " LOTIM", " DETIM"})
        per(m, h);
    BeamHeadings(c, s);
    for (const char* h : {"X-POS", "Y-POS", "Z-POS", "RELDIST"}) c.push_back(CustomExportsA8(h));
    per(m, " STDCT");
    return Join(c, '\t');
}

// Shared by formats #3 and #4. Format #4 fills only the totals, betas and standard counts, because
// its detection limits are arranged by level instead of by line.
struct Custom3Tables {
    ChannelByLine<float> Totals{}, Betas{}, StdCounts{};
    Grid2<float> DetectionLimits, Sensitivities;
    PercentTables Percents;
};

std::string OutputSaveCustom3DataString(int line, float distance, const Custom3Tables& t, const AnalysisRecord& a,
                                        const SampleRecord& s) {
    std::vector<std::string> c{CustomExportsA8(StrNoBlank(static_cast<int>(s.Number[line])))};
    const int m = s.AnalyzedChannelCount;
    PercentCells(c, line, t.Percents, a, s);
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(t.DetectionLimits(i, line)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(t.Sensitivities(i, line)));
    for (int i = 1; i <= m; ++i) {
        const float std = t.StdCounts[i][line];
        // The raw ratio of sample to standard counts: 500 corrected counts over 2000 standard
        // counts give 0.25. A channel with no standard counts gives 0 instead of a division by
        // zero.
        c.push_back(MiscAutoFormat(std == 0 ? 0.0f : s.CorrectedCounts(i, line) / std));
    }
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.OnCount[i][line]));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.BackgroundCounts(i, line)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.CorrectedCounts(i, line)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(s.OnCountTime[i][line]));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(OffPeakTime(s.HiCountTime[i][line], s, i)));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(OffPeakTime(s.LoCountTime[i][line], s, i)));
    for (int i = 1; i <= m; ++i) c.push_back(CustomExportsA8(StrPlain(s.DeadTime[i])));
    BeamCells(c, line, s);
    for (int axis = 1; axis <= 3; ++axis) c.push_back(MiscAutoFormat(s.StagePositions[line][axis]));
    c.push_back(MiscAutoFormat(distance));
    for (int i = 1; i <= m; ++i) c.push_back(MiscAutoFormat(t.StdCounts[i][line]));
    return Join(c, '\t');
}

// The five quoted lines formats #3 and #4 start with.
void RunLines(ExportTextFile& out) {
    for (const std::string& text : {Files.RunFileName, FileInfo.FileUserName, FileInfo.FileTitle,
                                    FileInfo.FileDescription, "Nominal Beam: " + Str(ProgramData.NominalBeam)})
        out.WriteLine(ExportQuoted(text));
}

// The factors of the detection limits: betas for the alpha-factor methods.
const ChannelByLine<float>& DetectionFactors(const Custom3Tables& t) {
    // Correction flags 1 to 3 select the betas and any other flag the totals. The result is a
    // reference into `t`, so it follows whatever is in the tables when it is read.
    return RunOptions.CorrectionFlag >= 1 && RunOptions.CorrectionFlag <= 3 ? t.Betas : t.Totals;
}

// ---- format #4 ----

std::string Number4(float v, int format) {
    // Format 0 leaves the number of digits to MiscAutoFormat; 1 to 4 are handed on, a range
    // OutputSaveCustom4 checks before it writes any number.
    return format == 0 ? MiscAutoFormat(v) : MiscAutoFormatN(v, static_cast<std::int16_t>(format));
}

// The analysed channels in output order, then the specified ones.
std::vector<int> OutputOrder(bool sort, const SampleRecord& s) {
    std::vector<int> order(static_cast<std::size_t>(s.ChannelCount));
    std::iota(order.begin(), order.end(), 1);
    // Sorting covers all channels, so specified ones may end up among the analysed ones, and users
    // of the order have to test the channel number. Atomic numbers 14, 8 and 26 in channels 1 to 3
    // give the order 2, 1, 3. The stable sort keeps channels of the same element in their original
    // order.
    if (sort)
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return s.AtomicNumber[a] < s.AtomicNumber[b]; });
    return order;
}

// Follows the same `order` as the data row, so both must be built from one OutputOrder result.
std::string OutputSaveCustom4ColumnString(const std::vector<int>& order, const SampleRecord& s) {
    std::vector<std::string> c{FormatText("SAMPLE NUMBER AND NAME", "!" + std::string(64, '@'))};
    for (int i : order) c.push_back(CustomExportsA8(s.ElementLabel[i] + " AT%"));
    for (int i : order) c.push_back(CustomExportsA8(s.ElementLabel[i] + " WT%"));
    for (int i : order) c.push_back(CustomExportsA8(s.OxideLabel[i] + " WT%"));
    c.push_back(CustomExportsA8("TOTAL"));
    // The nesting is kind, then level, then channel, and OutputSaveCustom4 writes its cells in the
    // same nesting. Specified channels have no detection limits and are skipped; three analysed
    // channels make 30 columns.
    for (const char* kind : {" CDL", " CAS"})
        for (const char* level : {"60", "80", "90", "95", "99"})
            for (int i : order)
                if (i <= s.AnalyzedChannelCount) c.push_back(CustomExportsA8(s.ElementLabel[i] + kind + level));
    return Join(c, '\t');
}

}  // namespace

// ---------------------------------------------------------------- format #1

std::string OutputSaveCustom1ColumnString(bool oxide, const SampleRecord& s) {
    // Gives a sample column, one per channel and a total, the ChannelCount + 2 fields that the
    // data string has too.
    std::string text = " SAMPLE   ";
    for (int i = 1; i <= s.ChannelCount; ++i)
        text += oxide ? ",  " + FormatText(UCase(s.OxideLabel[i]), "!@@@@@@")
                      : ",      " + FormatText(UCase(s.ElementLabel[i]), "!@@");
    return text + ",   TOTAL ";
}

// With `oxide` set, the percents come from LineConvertedPercents, so the caller must have
// converted this line just before. The total comes from the elemental table in both cases.
std::string OutputSaveCustom1DataString(bool oxide, int line, const AnalysisRecord& a, const SampleRecord& s) {
    std::string text = ExportQuoted(CustomExportsA8(CutCharacters(Trim(s.Names), 8)));
    const Grid2<float>& table = oxide ? a.LineConvertedPercents : a.LineWtPercents;
    for (int i = 1; i <= s.ChannelCount; ++i) text += "," + MiscAutoFormat(table(i, line));
    return text + "," + MiscAutoFormat(a.LineWtPercents(s.ChannelCount + 1, line));
}

// Writes one file per setup name and returns the full names of the files in the order they were
// opened. The working records `sample` and `standard` are overwritten along the way.
std::vector<std::string> OutputSaveCustom1(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    static constexpr std::string_view title = "OutputSaveCustom1";
    const RunWalkScope walk;  // the run stays open and as it is until the file is written
    NeedSamples(2, title);
    DataRun(1);
    std::vector<Custom1File> files;
    LeftOutSamples left;
    // Counts the lines of all files together, so the maximum applies to the whole export.
    int lines = 0;
    ExportForEachSample(2, sample, left, [&](std::int16_t row) {
        // Analysed before its file is opened: a setup whose every sample is
        // left out gets no file.
        if (!left.Analyze(context, sample, standard)) return;
        // Without a setup name the run file's name takes its place, so all such samples of the run
        // go into one file named after the run.
        if (Trim(sample.FileSetupNames).empty()) {
            IOWriteLog("Warning- No file setup name found for sample " + SampleGetString(row));
            sample.FileSetupNames = Files.RunFileName;
        }
        Custom1File& f = OutPutSaveCustom1Open(files, sample);
        // A sample with other channels than the one before gets its own heading.
        const std::string heading = " " + OutputSaveCustom1ColumnString(f.OxideFlag, sample);
        // The last heading is remembered per file, so samples of other setups in between do not
        // make it appear again.
        if (heading != f.LastHeading) {
            f.File->WriteLine(heading);
            f.LastHeading = heading;
        }
        for (int j = 1; j <= sample.DataRows; ++j) {
            // Lines with status 0 are left out before they are counted towards the maximum.
            if (sample.Status[j] == 0) continue;
            if (++lines > kCustom1MaximumLines)
                CustomExportsRefuse(title, "Too many data points in selected samples to output");
            // Converts this one line just before it is formatted, since the data string reads the
            // converted table.
            ConvertWeight(f.OxideFlag ? ConvertMode::Oxide : ConvertMode::Elemental, j, context.Analysis, sample,
                          context.LineResults);
            f.File->WriteLine(" " + OutputSaveCustom1DataString(f.OxideFlag, j, context.Analysis, sample));
        }
    });
    std::vector<std::string> names;
    for (Custom1File& f : files) {
        // The files are closed before the user is told about them, so they are complete by then.
        f.File->Close();
        names.push_back(f.Name);
    }
    CreatedBox(title, names, "", left);
    return names;
}

// ---------------------------------------------------------------- format #2

std::vector<std::string> OutputSaveCustom2(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    // Writes one file per unknown, with a sample named "continued" added to the file before it,
    // and returns the full names of the files made.
    static constexpr std::string_view title = "OutputSaveCustom2";
    const RunWalkScope walk;  // the run stays open and as it is until the file is written
    NeedSamples(2, title);
    // Tested before the samples are walked, so that no file is created for a correction method
    // this format cannot serve.
    if (RunOptions.CorrectionFlag != 0)
        CustomExportsRefuse(title, "K-ratio error calculations require ZAF or Phi-Rho-z methods");
    DataRun(1);
    // Set by the answer Yes to All, after which the remaining files are overwritten without a
    // question.
    bool overwriteAll = false;
    std::vector<std::string> names;
    std::unique_ptr<ExportTextFile> out;
    // The last point and the distance outlive the sample, so a continued traverse measures on from
    // where the part before it ended.
    RelativePoint last;
    float distance = 0, step = 0;
    auto f = std::make_unique<Custom2Factors>();
    LeftOutSamples left;
    // A continuation joins the file of the sample before it only when that
    // sample was written.
    bool joinable = false;
    // Called when Analyze turns a sample away and also handed to ExportForEachSample, so either
    // way the next sample starts a file of its own.
    const auto notWritten = [&] { joinable = false; };
    ExportForEachSample(2, sample, left, [&](std::int16_t row) {
        if (!left.Analyze(context, sample, standard)) {
            notWritten();
            return;
        }
        // Suppose A, its continuation, B and B's continuation come in turn and B is left out. The
        // first two share A's file; the last finds `joinable` false and opens its own, where it
        // would otherwise be added to A's.
        if (!joinable || sample.Names != "continued") {
            distance = 0;
            last = {};
            std::string name = ExportFileNameNoExtension(Files.RunFileName) + " " + SampleGetString(row) + " ";
            MiscModifyStringToFilenameError(name);
            const std::string full = ExportUserDataFile(CollapseBlanks(name) + ".dat");
            // The file before is closed ahead of the overwrite question, so it is complete even if
            // the answer ends the export.
            if (out) out->Close();
            out.reset();
            if (!overwriteAll && std::filesystem::exists(full)) {
                const std::int16_t answer = MiscMsgBoxAll(
                    "OutPutSaveCustom2Open",
                    "Data File: \r\n" + full + "\r\n already exists, are you sure you want to overwrite it?");
                // No stops the whole export just as Cancel does; files already written stay on
                // disk.
                if (answer == MsgBoxAllAnswer::No || answer == MsgBoxAllAnswer::Cancel) throw Abort{};
                if (answer == MsgBoxAllAnswer::YesToAll) overwriteAll = true;
            }
            out = std::make_unique<ExportTextFile>(full, "OutPutSaveCustom2Open");
            names.push_back(full);
            // The order of these six lines matters: the date is the fifth, which is where the cell
            // list for Excel below expects it.
            for (const std::string& text :
                 {Files.RunFileName, FileInfo.FileUserName, FileInfo.FileTitle, FileInfo.FileDescription,
                  StrNoBlank(sample.DateTime[1]), SampleGetString(row)})
                out->WriteLine(ExportQuoted(text));
            out->WriteLine(OutputSaveCustom2ColumnString(sample));
        }
        joinable = true;
        const AnalysisLineResults& r = context.LineResults;
        // The factor tables are filled for the whole sample at once and have to be ready before
        // its first line is formatted.
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::KFactors, f->KFactors, sample, r);
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::AtomicNumber, f->ZCor, sample, r);
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::Absorption, f->ACor, sample, r);
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::Fluorescence, f->FCor, sample, r);
        AnalyzeReturnAnalysisFactors(AnalysisFactorKind::ZAF, f->ZAFCor, sample, r);
        // The first two tables supply the " +-CNT" and " +-RAT" columns.
        ConvertSigmaIntensityKratio(f->SigmaRates, f->SigmaKRatios, f->SigmaCorrected, context, sample);
        PercentTablesOf(f->Percents, context, sample);
        for (int j = 1; j <= sample.DataRows; ++j) {
            if (sample.Status[j] == 0) continue;
            // Called for the written lines only and in their order, because `last` and `distance`
            // carry over from one call to the next.
            PlotGetRelativeMicrons(j, last, step, distance, sample);
            out->WriteLine(OutputSaveCustom2DataString(j, distance, *f, context.Analysis, sample));
        }
    }, notWritten);
    // No file is open when every sample was left out. Closing here also makes sure the last file
    // is complete before it is sent to Excel.
    if (out) out->Close();
    if (names.empty())
        ExportClosingBox(title, "No samples were output. ", left);
    else
        CreatedOneFilePerSampleBox(title, names, ". ", left);
    // Asked only when there are files to send. Their names are still returned if the user
    // declines.
    if (!names.empty() && Operator().MsgBox("Do you want to send the custom data files to Excel?",
                                            MsgBoxStyle::YesNo + MsgBoxStyle::Question,
                                            "OutputSaveCustom2SendToExcel") != MsgBoxAnswer::No) {
        // The fifth header line is the date serial of the sample's first line.
        static constexpr ExcelCell date[] = {{5, 1}};
        ExcelSendFileListToExcelSheet(static_cast<std::int16_t>(names.size()), names, date);
    }
    return names;
}

// ---------------------------------------------------------------- format #3

void OutputSaveCustom3(AnalysisContext& context, SampleRecord& sample, SampleRecord& standard) {
    // Writes all chosen samples into a single file, each with its own name line and heading;
    // continuations go on in the block before them.
    static constexpr std::string_view title = "OutputSaveCustom3";
    const RunWalkScope walk;  // the run stays open and as it is until the file is written
    const MsgBoxAnswer answer = Operator().MsgBox(
        "Do you want to output unknown samples? Click Yes for unknowns, No for "
        "standards, or Cancel to exit.",
        MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question, title);
    if (answer == MsgBoxAnswer::Cancel) return;
    const std::int16_t type = answer == MsgBoxAnswer::Yes ? 2 : 1;
    NeedSamples(type, title);
    DataRun(1);
    std::string fileName = ProposedName(".dat");
    IOGetFileName(FileDialogMode::SaveNew, "DAT", fileName);
    // Starts after the questions and the file dialog, so the busy sign is not up while the user is
    // answering.
    Hourglass busy;
    // Opened before any sample is analysed, so the file and its header lines exist even if nothing
    // follows. `written` keeps track of that for the closing box.
    ExportTextFile out(fileName, std::string(title));
    RunLines(out);
    auto t = std::make_unique<Custom3Tables>();
    // True until a sample has been written and again after one is left out, which forces a name
    // line and heading for the next sample even if it is called "continued".
    bool first = true;
    int written = 0;
    RelativePoint last;
    float distance = 0, step = 0;
    LeftOutSamples left;
    // The continuation of a sample left out starts a block of its own.
    const auto notWritten = [&] { first = true; };
    ExportForEachSample(type, sample, left, [&](std::int16_t row) {
        if (!left.Analyze(context, sample, standard)) {
            notWritten();
            return;
        }
        PercentTablesOf(t->Percents, context, sample);
        AnalyzeGetCorrectionFactorsError(t->Totals, t->Betas, t->StdCounts, context.LineResults);
        ConvertDetectionLimits(0, DetectionFactors(*t), t->StdCounts, context.Analysis, sample);
        // Copied at once, because the sensitivity conversion that follows puts its result in the
        // same table.
        t->DetectionLimits = context.Analysis.LineConvertedPercents;
        ConvertAnalyticalSensitivity(context.Analysis, sample);
        t->Sensitivities = context.Analysis.LineConvertedPercents;
        if (first || sample.Names != "continued") {
            // Distances begin at zero in each block, while a continuation skips this and adds to
            // the distance reached so far.
            distance = 0;
            last = {};
            out.WriteLine(ExportQuoted(SampleGetString(row)));
            out.WriteLine(OutputSaveCustom3ColumnString(sample));
        }
        first = false;
        for (int j = 1; j <= sample.DataRows; ++j) {
            if (sample.Status[j] == 0) continue;
            PlotGetRelativeMicrons(j, last, step, distance, sample);
            out.WriteLine(OutputSaveCustom3DataString(j, distance, *t, context.Analysis, sample));
            ++written;
        }
    }, notWritten);
    out.Close();
    OutputBox(title, written > 0, fileName, left);
}

// ---------------------------------------------------------------- format #4

void OutputSaveCustom4(int outputType, int sampleType, bool sortFlag, int format, AnalysisContext& context,
                       SampleRecord& sample, SampleRecord& standard) {
    // Writes one line per sample, where the other formats write one per data line. `outputType` 1
    // gives averages, 2 standard deviations and 3 both; `sampleType` 1 takes standards and 2
    // unknowns.
    static constexpr std::string_view title = "OutputSaveCustom4";
    const RunWalkScope walk;  // the run stays open and as it is until the file is written
    NeedSamples(static_cast<std::int16_t>(sampleType), title);
    DataRun(1);
    std::string fileName = ProposedName(".dat");
    IOGetFileName(FileDialogMode::SaveNew, "DAT", fileName);
    Hourglass busy;
    ExportTextFile out(fileName, std::string(title));
    RunLines(out);
    static const char* const kTypes[] = {
        "Sample Concentration Averages (and Detection and Analytical "
        "Sensitivity)",
        "Sample Concentration Standard Deviations (and Detection and Analytical "
        "Sensitivity)",
        "Sample Concentration Averages and Standard Deviations (and Detection "
        "and Analytical Sensitivity)"};
    // Guards the index into kTypes below, where an output type of 0 or 4 would read outside the
    // three texts.
    if (outputType < 1 || outputType > 3 || format < 0 || format > 4)
        RunTimeGuard(title, [] { ThrowRunTimeError(kInvalidCall); });
    out.WriteLine(ExportQuoted(kTypes[outputType - 1]));
    auto t = std::make_unique<Custom3Tables>();
    auto atomic = std::make_unique<AverageRecord>(), elemental = std::make_unique<AverageRecord>(),
         oxide = std::make_unique<AverageRecord>();
    std::string lastHeading;
    int written = 0;
    LeftOutSamples left;
    ExportForEachSample(static_cast<std::int16_t>(sampleType), sample, left, [&](std::int16_t) {
        if (!left.Analyze(context, sample, standard)) return;
        const std::vector<int> order = OutputOrder(sortFlag, sample);
        AnalysisRecord& a = context.Analysis;
        const int n = sample.ChannelCount;
        AnalyzeGetCorrectionFactorsError(t->Totals, t->Betas, t->StdCounts, context.LineResults);
        // The line argument is 0 here, not a single line, because the averages need every data row
        // converted. The atomic averages have to be taken before the oxide conversion overwrites
        // the table.
        ConvertWeight(ConvertMode::Atomic, 0, a, sample, context.LineResults);
        // n + 1 entries are averaged so that the total after the last channel is covered too.
        MathArrayAverage(*atomic, a.LineConvertedPercents, sample.DataRows, n + 1, sample);
        MathArrayAverage(*elemental, a.LineWtPercents, sample.DataRows, n + 1, sample);
        ConvertWeight(ConvertMode::Oxide, 0, a, sample, context.LineResults);
        MathArrayAverage(*oxide, a.LineConvertedPercents, sample.DataRows, n + 1, sample);
        ConvertDetectionLimits(4, DetectionFactors(*t), t->StdCounts, a, sample);
        // A copy, not a reference, since the next call overwrites the table. With arguments 4 and
        // 5 the second index is a level from 1 to 5, in the order 60, 80, 90, 95, 99 of the
        // headings, and no longer a line.
        const Grid2<float> limits = a.LineConvertedPercents;
        ConvertDetectionLimits(5, DetectionFactors(*t), t->StdCounts, a, sample);
        const Grid2<float> sensitivities = a.LineConvertedPercents;

        const std::string heading = OutputSaveCustom4ColumnString(order, sample);
        // The heading contains the channels in output order, so it is written again when a sample
        // has other channels or another order than the last one.
        if (heading != lastHeading) {
            out.WriteLine(heading);
            lastHeading = heading;
        }
        std::vector<std::string> c{ExportQuoted(SampleGetString2(sample))};
        // For type 3 the average and its deviation share one cell, joined by a plus-minus sign, so
        // the number of columns is the same for every output type.
        const auto cell = [&](const AverageRecord& av, int i) {
            if (outputType == 1) return Number4(av.Averages[i], format);
            if (outputType == 2) return Number4(av.StdDevs[i], format);
            return Number4(av.Averages[i], format) + " \u00B1" + Number4(av.StdDevs[i], format);
        };
        for (const AverageRecord* av : {atomic.get(), elemental.get(), oxide.get()})
            for (int i : order) c.push_back(cell(*av, i));
        // The total stands between the oxide percents and the detection limits, as in the heading.
        c.push_back(Number4(elemental->Averages[n + 1], format));
        for (const Grid2<float>* table : {&limits, &sensitivities})
            for (int level = 1; level <= 5; ++level)
                for (int i : order)
                    if (i <= sample.AnalyzedChannelCount) c.push_back(Number4((*table)(i, level), format));
        out.WriteLine(Join(c, '\t'));
        ++written;
    });
    out.Close();
    OutputBox(title, written > 0, fileName, left);
}

// ---------------------------------------------------------------- commands

namespace {
// The constructor initialises the records, and each command makes its own set, so no result of an
// earlier export is carried into the next.
struct WorkingRecords {
    AnalysisContext Context;
    SampleRecord Sample, Standard;
    WorkingRecords() {
        InitSample(Sample);
        InitSample(Standard);
        InitStandards(Context.Analysis);
    }
};

// Runs one export inside EntryPoint under the name given. The status window is tied to the scope
// of `shown`, so it goes away when the work ends, whether normally or through an exception.
template <class F>
void CustomExportsCommand(std::string_view title, F&& work) {
    EntryPoint(title, [&] {
        auto records = std::make_unique<WorkingRecords>();
        StatusFormShown shown(kCustomExportsStatus);
        work(*records);
    });
}
}  // namespace

void TarvFormOutputSaveCustom1() {
    CustomExportsCommand("TarvFormOutputSaveCustom1",
                         [](WorkingRecords& r) { OutputSaveCustom1(r.Context, r.Sample, r.Standard); });
}
void TarvFormOutputSaveCustom2() {
    CustomExportsCommand("TarvFormOutputSaveCustom2",
                         [](WorkingRecords& r) { OutputSaveCustom2(r.Context, r.Sample, r.Standard); });
}
void TarvFormOutputSaveCustom3() {
    CustomExportsCommand("TarvFormOutputSaveCustom3",
                         [](WorkingRecords& r) { OutputSaveCustom3(r.Context, r.Sample, r.Standard); });
}
void TarvFormOutputSaveCustom4Run() {
    CustomExportsCommand("TarvFormOutputSaveCustom4Load", [](WorkingRecords& r) {
        // The stored output and sample types count from 0 and are raised by one: a stored sample
        // type of 1 becomes 2, the unknowns. The number format is passed on unchanged, as 0 is a
        // valid choice there.
        OutputSaveCustom4(Custom4.Custom4OutputType + 1, Custom4.Custom4SampleType + 1, Custom4.Custom4SortFlag,
                          Custom4.Custom4OutputFormat, r.Context, r.Sample, r.Standard);
    });
}

}  // namespace tarvelin
