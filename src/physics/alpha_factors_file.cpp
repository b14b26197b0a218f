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

std::string Cell(std::string_view text) { return FormatText(text, FmtA8); }
std::string Cell(int v) { return Cell(StrNoBlank(v)); }
std::string Cell(float v, std::string_view pattern) { return Cell(FormatNumber(v, pattern)); }
std::string Quoted(std::string_view text) { return Q + std::string(text) + Q; }

// Numbers written one after the other in print zones of 14 characters, each
// with its sign blank and a blank after it.
template <class... V>
std::string Zoned(V... values) {
    std::string line;
    auto put = [&](const std::string& item) {
        if (!line.empty()) line.append((kPrintZone - line.size() % kPrintZone) % kPrintZone, ' ');
        line += item + " ";
    };
    (put(Str(values)), ...);
    return line;
}

}  // namespace

std::string AlphaFactorFileName() {
    if (!Files.RunFileName.empty()) return MiscGetFileNameNoExtension(Files.RunFileName) + ".AFA";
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
        std::string out;
        auto line = [&](const std::string& text) { out += text + "\r\n"; };
        auto label = [&](int i) { return Cell(Quoted(s.Symbol[i]) + " " + Quoted(s.Xray[i])); };
        const std::string blank = std::string(Spaces8) + T;

        line(Quoted(Files.RunFileName));
        line(Quoted(FileInfo.FileUserName));
        line(Quoted(FileInfo.FileTitle));
        line(Quoted(GeneralDateText(Clock().Now())));
        line(Zoned(s.KiloVolts, s.TakeOffs));
        line(Zoned(analysed, channels, static_cast<int>(s.OxideOrElementals), standards));

        std::string text = blank;
        for (const char* h : {"Spec", "Xtal", "Std#", "Std%", "Beta", "Count"}) text += Cell(Quoted(h)) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            line(label(i) + T + Cell(s.Motor[i]) + T + Cell(Q + s.Crystal[i]) + Q + T + Cell(s.StdAssign[i]) + T +
                 Cell(a.StdAssignedPercents[i], Fmt8d3) + T + Cell(a.StdAssignedBetas[i], Fmt8d4) + T +
                 Cell(a.StdCounts[i], Fmt8d1) + T);
        }

        line(blank + Cell(Quoted("Oxide")) + T + Cell(Quoted("Cation")) + T);
        for (int i = 1; i <= channels; ++i) line(label(i) + T + Cell(s.NumOxd[i]) + T + Cell(s.NumCat[i]) + T);

        text = blank;
        for (int n = 1; n <= MAXINTF; ++n) text += Cell(Quoted("Interf" + StrNoBlank(n))) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += Q + Cell(s.IntfElement[n][i]) + Q + T;
            line(text);
        }
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += Cell(s.IntfStd[n][i]) + T;
            line(text);
        }
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= MAXINTF; ++n) text += MiscAutoFormat(a.StdIntfCounts[n][i]) + T;
            line(text);
        }

        text = blank;
        for (int n = 1; n <= standards; ++n) text += Cell(Str(static_cast<int>(RunStandardList.StandardNumbers[n]))) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T;
            for (int n = 1; n <= standards; ++n) text += MiscAutoFormat(a.StdPercents[n][i]) + T;
            line(text);
        }

        text = blank + Cell(Quoted("BgdTyp")) + T + Cell(Quoted("MANAbs")) + T;
        for (int n = 1; n <= 3; ++n) text += Cell(Quoted("Coeff" + StrNoBlank(n))) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            text = label(i) + T + Cell(s.BackgroundType[i]) + T + Cell(s.MANAbsCorFlag[i]) + T;
            for (int n = 1; n <= 3; ++n) text += MiscAutoFormat(a.MANCoefficients[n][i]) + T;
            line(text);
        }

        text = blank;
        for (int j = 1; j <= channels; ++j) text += Cell(Quoted(s.Symbol[j])) + T;
        line(text);
        for (int i = 1; i <= analysed; ++i) {
            for (const ChannelByChannel<float>* table : {&f.ChannelAlpha1, &f.ChannelAlpha2, &f.ChannelAlpha3}) {
                text = label(i) + T;
                for (int j = 1; j <= channels; ++j) text += Cell((*table)[i][j], Fmt8d4) + T;
                line(text);
            }
        }
        WriteTableFile(file, out);
    } catch (const std::exception& e) {
        // Only an output for inspection: no box to hold up an unattended
        // run, and the analysis goes on.
        IOWriteLog("WARNING in AFactorAFASaveFactors- the alpha-factor file " + file + " was not written: " + e.what());
    }
}

}  // namespace tarvelin
