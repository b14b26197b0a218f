// The alpha-factor table of the last sample calculated with alpha factors,
// written beside the run for inspection and for other programs.

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/paths.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "database/file_info.h"
#include "physics/alpha_factors.h"

namespace tarvelin {

namespace {

constexpr char Q = DoubleQuote;
constexpr char T = TabChar;
constexpr std::size_t kPrintZone = 14;

// The two number forms below end here, so text, integers and decimals in a row all take the same
// FmtA8 layout between the tabs.
std::string AlphaFactorsFileCell(std::string_view text) { return FormatText(text, FmtA8); }
std::string AlphaFactorsFileCell(int v) { return AlphaFactorsFileCell(StrNoBlank(v)); }
std::string AlphaFactorsFileCell(float v, std::string_view pattern) {
    return AlphaFactorsFileCell(FormatNumber(v, pattern));
}
std::string AlphaFactorsFileQuoted(std::string_view text) { return Q + std::string(text) + Q; }

// Numbers written one after the other in print zones of 14 characters, each
// with its sign blank and a blank after it.
template <class... V>
std::string Zoned(V... values) {
    std::string line;
    auto put = [&](const std::string& item) {
        // Pads to the next multiple of 14 before each item but the first. The outer modulo keeps a
        // line that already ends on a zone boundary from gaining a whole empty zone: after 4
        // characters 10 blanks follow, after 14 none.
        if (!line.empty()) line.append((kPrintZone - line.size() % kPrintZone) % kPrintZone, ' ');
        line += item + " ";
    };
    (put(Str(values)), ...);
    return line;
}

}  // namespace

std::string AlphaFactorFileName() {
    if (!Files.RunFileName.empty()) return MiscGetFileNameNoExtension(Files.RunFileName) + ".AFA";
    // The default folder is joined by plain concatenation, so ProgramPath has to end in a path
    // separator.
    const std::string folder =
        Settings.UserDataDirectory.empty() ? Files.ProgramPath + "UserData" : Settings.UserDataDirectory;
    return (std::filesystem::path(folder) / "UNTITLED.AFA").string();
}

void AFactorAFASaveFactors(const AnalysisRecord& analysis, const SampleRecord& sample) {
    const SampleRecord& s = sample;
    const AnalysisRecord& a = analysis;
    const AlphaFactorState& f = AlphaFactors;
    const std::string file = AlphaFactorFileName();
    try {
        const int analysed = s.AnalyzedChannelCount, channels = s.ChannelCount;
        const int standards = RunStandardList.NumberOfStandards;
        // The whole table is gathered in this string and written by one call at the end. An
        // exception while a row is formatted therefore reaches the handler before the file is
        // touched.
        std::string out;
        auto line = [&](const std::string& text) { out += text + "\r\n"; };
        auto label = [&](int i) {
            // Symbol and line are quoted separately but share one cell, so a row label takes up a
            // single tab column.
            return AlphaFactorsFileCell(AlphaFactorsFileQuoted(s.Symbol[i]) + " " + AlphaFactorsFileQuoted(s.Xray[i]));
        };
        // Heading rows start with this empty cell, which puts their first title over the column
        // after the row labels.
        const std::string blank = std::string(Spaces8) + T;

        line(AlphaFactorsFileQuoted(Files.RunFileName));
        line(AlphaFactorsFileQuoted(FileInfo.FileUserName));
        line(AlphaFactorsFileQuoted(FileInfo.FileTitle));
        line(AlphaFactorsFileQuoted(GeneralDateText(Clock().Now())));
        line(Zoned(s.KiloVolts, s.TakeOffs));
        // These counts give the size of the blocks that follow: analysed rows in most of them,
        // channel columns in the alpha block and standard columns in the percent block. A program
        // that reads the file needs them to know where a block ends.
        line(Zoned(analysed, channels, static_cast<int>(s.OxideOrElementals), standards));

        std::string text = blank;
        for (const char* h : {"Spec", "Xtal", "Std#", "Std%", "Beta", "Count"})
            text += AlphaFactorsFileCell(AlphaFactorsFileQuoted(h)) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            // The crystal's closing quote is added after its cell is formatted, so the layout acts
            // on the opening quote and the name and cannot cut off the closing one.
            line(label(i) + T + AlphaFactorsFileCell(s.Motor[i]) + T + AlphaFactorsFileCell(Q + s.Crystal[i]) + Q + T +
                 AlphaFactorsFileCell(s.StdAssign[i]) + T + AlphaFactorsFileCell(a.StdAssignedPercents[i], Fmt8d3) + T +
                 AlphaFactorsFileCell(a.StdAssignedBetas[i], Fmt8d4) + T +
                 AlphaFactorsFileCell(a.StdCounts[i], Fmt8d1) + T);
        }

        line(blank + AlphaFactorsFileCell(AlphaFactorsFileQuoted("Oxide")) + T +
             AlphaFactorsFileCell(AlphaFactorsFileQuoted("Cation")) + T);
        // Runs over every channel, not just the analysed ones, because specified elements carry
        // oxide and cation numbers too.
        for (int i = 1; i <= channels; ++i)
            line(label(i) + T + AlphaFactorsFileCell(s.NumOxd[i]) + T + AlphaFactorsFileCell(s.NumCat[i]) + T);

        text = blank;
        for (int n = 1; n <= MAXINTF; ++n)
            text += AlphaFactorsFileCell(AlphaFactorsFileQuoted("Interf" + StrNoBlank(n))) + T;
        line(text);
        // Three blocks share the heading above: the interfering elements, then their standards,
        // then the counts on those standards. The arrays take the interference first and the
        // channel second.
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += Q + AlphaFactorsFileCell(s.IntfElement[n][i]) + Q + T;
            line(text);
        }
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += AlphaFactorsFileCell(s.IntfStd[n][i]) + T;
            line(text);
        }
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += MiscAutoFormat(a.StdIntfCounts[n][i]) + T;
            line(text);
        }

        text = blank;
        for (int n = 1; n <= standards; ++n)
            text += AlphaFactorsFileCell(Str(static_cast<int>(RunStandardList.StandardNumbers[n]))) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            // The first index is the position in the run's standard list, as AFactorStd stores it,
            // and not the standard number printed in the heading.
            for (int n = 1; n <= standards; ++n) text += MiscAutoFormat(a.StdPercents[n][i]) + T;
            line(text);
        }

        text = blank + AlphaFactorsFileCell(AlphaFactorsFileQuoted("BgdTyp")) + T +
               AlphaFactorsFileCell(AlphaFactorsFileQuoted("MANAbs")) + T;
        for (int n = 1; n <= 3; ++n) text += AlphaFactorsFileCell(AlphaFactorsFileQuoted("Coeff" + StrNoBlank(n))) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T + AlphaFactorsFileCell(s.BackgroundType[i]) + T +
                   AlphaFactorsFileCell(s.MANAbsCorFlag[i]) + T;
            for (int n = 1; n <= 3; ++n) text += MiscAutoFormat(a.MANCoefficients[n][i]) + T;
            line(text);
        }

        text = blank;
        for (int j = 1; j <= channels; ++j) text += AlphaFactorsFileCell(AlphaFactorsFileQuoted(s.Symbol[j])) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            // Each analysed channel gives three successive rows: the constant, linear and
            // quadratic coefficients against every channel. Two analysed channels among three make
            // 6 rows of 3 values. The row is the emitter and the column the absorber.
            for (const ChannelByChannel<float>* table : {&f.ChannelAlpha1, &f.ChannelAlpha2, &f.ChannelAlpha3}) {
                text = label(i) + T;
                for (int j = 1; j <= channels; ++j) text += AlphaFactorsFileCell((*table)[i][j], Fmt8d4) + T;
                line(text);
            }
        }
        // Reached when every row was formatted; a failure to write is caught below like any other.
        WriteTableFile(file, out);
    } catch (const std::exception& e) {
        // Only an output for inspection: no box to hold up an unattended
        // run, and the analysis goes on.
        IOWriteLog("WARNING in AFactorAFASaveFactors- the alpha-factor file " + file + " was not written: " + e.what());
    }
}

}  // namespace tarvelin
