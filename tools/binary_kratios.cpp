// binary-kratios: checks the matrix corrections against measured k-ratios of
// binary compounds and alloys.
//
// Usage: binary-kratios [--presets 1,2,9,10] [--fluorescence N] [--mac N]
//                       [--empirical EMPMAC.DAT] [--program-folder DIR] FILE.csv
//
// FILE.csv holds one measurement per line with the columns emitter_z, line
// (Ka, Kb, La, Lb, Ma or Mb), matrix_z, emitter_fraction, e0_kev,
// takeoff_deg and k_measured, named in a header line; lines starting with #
// are comments. Each row's composition is treated as a standard and its
// k-ratio against the pure emitter is computed through ZAFStd, the path the
// program takes for the k-factors of its standards. The matrix element is
// an analysed channel on its default line where that line is excited at the
// beam energy, and a specified channel otherwise.
//
// Standard output: "row,preset,k_calculated,k_measured,ratio" and one line
// per row and preset (row 1 is the first data row, ratio = calculated /
// measured); a row that cannot be computed has an empty k_calculated and
// ratio and its reason in a last column. Standard error: per preset the rows
// computed and refused and the mean and standard deviation of the ratio.
//
// --empirical reads a file in the EMPMAC.DAT format; for each row the MACs it
// lists for the binary's two elements (the first record of a line in an
// absorber wins) become the run's empirical MACs, used as a run with
// empirical MACs on uses them.
//
// The program folder (default: the folder of this executable) supplies the
// element table and the X-ray data and MAC files.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/analysis_record.h"
#include "base/empirical_values.h"
#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "database/empirical.h"
#include "physics/mac_tables.h"
#include "physics/xray_data.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_presets.h"
#include "physics/zaf_record.h"

namespace {

using namespace tarvelin;

// Keeps the last message the correction showed: it is the reason a row
// could not be computed.
class RecordingOperator : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        last = std::string(title) + ": " + std::string(text);
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void SetHourglass(bool) override {}
    std::string last;
};

struct Measurement {
    int row = 0;
    std::string error;  // why the line cannot be used; empty when it can
    int emitterZ = 0, matrixZ = 0, line = 0;
    double fraction = 0, e0 = 0, takeoff = 0, kMeasured = 0;
};

struct Options {
    std::vector<int> presets;
    int fluorescence = 1;
    int mac = 1;
    std::string empirical;
    std::string folder;
    std::string input;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "binary-kratios: " << problem << "\n"
              << "usage: binary-kratios [--presets 1,2,9,10] [--fluorescence 1-4] [--mac 1-5] "
                 "[--empirical FILE] [--program-folder DIR] FILE.csv\n";
    std::exit(2);
}

int WholeNumber(const std::string& text, int lo, int hi, const std::string& what) {
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || v < lo || v > hi) {
        Usage(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not \"" +
              text + "\"");
    }
    return v;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--presets") {
            std::stringstream list(value());
            std::string item;
            while (std::getline(list, item, ',')) o.presets.push_back(WholeNumber(Trim(item), 1, kZAFPresetCount, "a preset"));
        } else if (arg == "--fluorescence") {
            o.fluorescence = WholeNumber(value(), 1, 4, "--fluorescence");
        } else if (arg == "--mac") {
            o.mac = WholeNumber(value(), 1, 5, "--mac");
        } else if (arg == "--empirical") {
            o.empirical = value();
        } else if (arg == "--program-folder") {
            o.folder = value();
        } else if (!arg.empty() && arg[0] == '-') {
            Usage("unknown option " + arg);
        } else if (o.input.empty()) {
            o.input = arg;
        } else {
            Usage("only one input file is read");
        }
    }
    if (o.input.empty()) Usage("no input file");
    if (o.presets.empty())
        for (int p = 1; p <= kZAFPresetCount; ++p) o.presets.push_back(p);
    if (o.folder.empty()) {
        std::error_code ec;
        const auto self = std::filesystem::canonical("/proc/self/exe", ec);
        o.folder = ec ? std::string(".") : self.parent_path().string();
    }
    return o;
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string f;
    while (std::getline(in, f, ',')) fields.push_back(Trim(f));
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

bool ParseNumber(const std::string& text, double& v) {
    std::size_t used = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && std::isfinite(v);
}

std::vector<Measurement> ReadMeasurements(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "binary-kratios: cannot open " << file << "\n";
        std::exit(1);
    }
    const char* names[] = {"emitter_z", "line", "matrix_z", "emitter_fraction", "e0_kev", "takeoff_deg", "k_measured"};
    std::map<std::string, std::size_t> column;
    std::vector<Measurement> rows;
    std::string text;
    int row = 0;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (Trim(text).empty() || Trim(text)[0] == '#') continue;
        const std::vector<std::string> f = SplitCsv(text);
        if (column.empty()) {
            for (std::size_t c = 0; c < f.size(); ++c) column[LCase(f[c])] = c;
            for (const char* n : names) {
                if (!column.count(n)) {
                    std::cerr << "binary-kratios: the header of " << file << " has no column " << n << "\n";
                    std::exit(1);
                }
            }
            continue;
        }
        Measurement m;
        m.row = ++row;
        auto field = [&](const char* n) -> std::string {
            const std::size_t c = column[n];
            return c < f.size() ? f[c] : std::string();
        };
        auto number = [&](const char* n, double lo, double hi, bool lowOpen, double& v) {
            if (!m.error.empty()) return;
            const bool ok = ParseNumber(field(n), v) && (lowOpen ? v > lo : v >= lo) && v <= hi;
            if (!ok) {
                std::ostringstream e;
                e << n << " \"" << field(n) << "\" is not a number " << (lowOpen ? "above " : "from ") << lo << " to " << hi;
                m.error = e.str();
            }
        };
        double ze = 0, zm = 0;
        number("emitter_z", 3, 100, false, ze);
        number("matrix_z", 1, 100, false, zm);
        if (m.error.empty() && (ze != std::floor(ze) || zm != std::floor(zm))) m.error = "atomic numbers must be whole numbers";
        m.emitterZ = static_cast<int>(ze);
        m.matrixZ = static_cast<int>(zm);
        if (m.error.empty() && m.emitterZ == m.matrixZ) m.error = "emitter and matrix are the same element";
        number("emitter_fraction", 0, 1, true, m.fraction);
        number("e0_kev", 0, 1000, true, m.e0);
        number("takeoff_deg", 0, 90, true, m.takeoff);
        number("k_measured", 0, 10, true, m.kMeasured);
        if (m.error.empty()) {
            const std::string line = LCase(field("line"));
            for (int l = 1; l <= 6; ++l)
                if (line == LCase(Vocabularies.XrayNames[l])) m.line = l;
            if (m.line == 0) m.error = "line \"" + field("line") + "\" is not one of Ka, Kb, La, Lb, Ma, Mb";
        }
        rows.push_back(m);
    }
    return rows;
}

// True when the element's default line is excited at e0: its edge lies below.
bool DefaultLineExcited(int z, double e0, int& line) {
    line = 0;
    for (int l = 1; l <= 6; ++l)
        if (MiscStringsAreSame(Tables.ElementDefaultXrays[z], Vocabularies.XrayNames[l])) line = l;
    if (line == 0 || z < 3) return false;
    SingleRecordFile edges(Files.XEdgeFile, kXrayRecordBytes);
    const float edge = ReadElementRecord(edges, z, kEdgeValues)[static_cast<std::size_t>(ZAFEdgeOfLine(line) - 1)];
    return edge > 0 && e0 > edge / 1000.0;
}

void SetChannel(SampleRecord& s, int chan, int z, const std::string& xray, double percent, const Measurement& m) {
    s.Symbol[chan] = Trim(Tables.ElementDisplaySymbols[z]);
    s.Xray[chan] = xray;
    s.ElmPercent[chan] = static_cast<float>(percent);
    s.NumCat[chan] = 1;
    s.NumOxd[chan] = 0;
    s.TakeOffArray[chan] = static_cast<float>(m.takeoff);
    s.KiloVoltsArray[chan] = static_cast<float>(m.e0);
}

// The records of the file, the first of each line in an absorber only.
std::vector<EmpFileRecord> FirstOfEachPair(const std::vector<EmpFileRecord>& records) {
    std::vector<EmpFileRecord> first;
    for (const EmpFileRecord& r : records) {
        bool seen = false;
        for (const EmpFileRecord& f : first)
            seen = seen || (f.Emitter == r.Emitter && f.Xray == r.Xray && f.Absorber == r.Absorber);
        if (!seen) first.push_back(r);
    }
    return first;
}

// The run's empirical MACs for the row's binary: every listed MAC of a line of
// either element in either element. False when they do not fit in the run.
bool SetRunMACs(const Measurement& m, const std::vector<EmpFileRecord>& listed, std::string& reason) {
    EmpiricalValueLists& e = EmpValues;
    e.EmpMACEmitters.fill(0);
    e.EmpMACXrays.fill(0);
    e.EmpMACAbsorbers.fill(0);
    e.EmpMACValues.fill(0);
    e.EmpMACStrings.fill("");
    auto ofBinary = [&](int z) { return z == m.emitterZ || z == m.matrixZ; };
    int n = 0;
    for (const EmpFileRecord& r : listed) {
        if (!ofBinary(r.Emitter) || !ofBinary(r.Absorber)) continue;
        if (++n > MAXEMP) {
            reason = "the file lists more than " + std::to_string(MAXEMP) + " MACs for this binary";
            return false;
        }
        e.EmpMACEmitters[n] = r.Emitter;
        e.EmpMACXrays[n] = r.Xray;
        e.EmpMACAbsorbers[n] = r.Absorber;
        e.EmpMACValues[n] = r.Value;
        e.EmpMACStrings[n] = r.Comment;
    }
    return true;
}

// The k-ratio of the row's emitter line against the pure element, or the reason there is none.
bool Compute(const Measurement& m, const std::vector<EmpFileRecord>* empirical, RecordingOperator& op, double& k,
             std::string& reason) {
    if (!m.error.empty()) {
        reason = m.error;
        return false;
    }
    if (empirical && !SetRunMACs(m, *empirical, reason)) return false;
    op.last.clear();
    try {
        SampleRecord standard, unknown;
        InitSample(standard);
        InitSample(unknown);
        for (SampleRecord* s : {&standard, &unknown}) {
            s->Numbers = 1;
            s->Types = 1;
            s->Names = "binary";
            s->TakeOffs = static_cast<float>(m.takeoff);
            s->KiloVolts = static_cast<float>(m.e0);
            s->OxideOrElementals = 2;
        }
        const std::string line = Vocabularies.XrayNames[m.line];
        SetChannel(standard, 1, m.emitterZ, line, 100.0 * m.fraction, m);
        int matrixLine = 0;
        const bool analysed = DefaultLineExcited(m.matrixZ, m.e0, matrixLine);
        SetChannel(standard, 2, m.matrixZ, analysed ? Vocabularies.XrayNames[matrixLine] : std::string(),
                   100.0 * (1.0 - m.fraction), m);
        standard.AnalyzedChannelCount = analysed ? 2 : 1;
        standard.ChannelCount = 2;
        SetChannel(unknown, 1, m.emitterZ, line, 0, m);
        unknown.StdAssign[1] = 1;
        unknown.AnalyzedChannelCount = 1;
        unknown.ChannelCount = 1;

        AnalysisRecord analysis;
        InitStandards(analysis);
        ZAFStd(1, analysis, unknown, standard, ZAF);
        k = analysis.StdKFactors[1];
        if (!(k > 0) || !std::isfinite(k)) {
            reason = "no k-factor was computed";
            return false;
        }
        return true;
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        op.last = e.what();
    }
    reason = op.last.empty() ? "the correction failed" : op.last;
    return false;
}

std::string CsvText(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    auto recorder = std::make_unique<RecordingOperator>();
    RecordingOperator& op = *recorder;
    SetOperator(std::move(recorder));

    SetProgramPath(options.folder);
    InitVocabularies();
    try {
        TableReader crystals = TableReader::Open(Files.CrystalsFile);
        InitCrystals(crystals);
        TableReader elements = TableReader::Open(Files.ElementsFile);
        InitElements(elements);
    } catch (...) {
        std::cerr << "binary-kratios: cannot read the element table of " << Files.ProgramPath
                  << (op.last.empty() ? "" : " (" + op.last + ")") << "\n";
        return 1;
    }
    Settings.MACTypeFlag = static_cast<std::int16_t>(options.mac);
    const std::string macFile = Files.ProgramPath + MACTableFileName(options.mac);
    if (!std::filesystem::is_regular_file(macFile)) {
        std::cerr << "binary-kratios: the MAC table " << macFile << " is not in the program folder\n";
        return 1;
    }
    ZAFSetMACFile();
    std::vector<EmpFileRecord> empirical;
    if (!options.empirical.empty()) {
        try {
            empirical = FirstOfEachPair(EmpReadDataFile(options.empirical));
        } catch (const Abort&) {
            std::cerr << "binary-kratios: " << op.last << "\n";
            return 1;
        }
        RunOptions.UseMACFlag = true;
    }
    RunOptions.IFLU = static_cast<std::int16_t>(options.fluorescence);
    RunOptions.IELC = 0;

    const std::vector<Measurement> rows = ReadMeasurements(options.input);
    std::cout << "row,preset,k_calculated,k_measured,ratio,reason\n";
    for (int preset : options.presets) {
        ZAFApplyPreset(preset);
        int computed = 0, refused = 0;
        double sum = 0, sumSquares = 0;
        for (const Measurement& m : rows) {
            double k = 0;
            std::string reason;
            char measured[32];
            std::snprintf(measured, sizeof measured, "%.6g", m.kMeasured);
            if (Compute(m, options.empirical.empty() ? nullptr : &empirical, op, k, reason)) {
                const double ratio = k / m.kMeasured;
                char line[128];
                std::snprintf(line, sizeof line, "%d,%d,%.6g,%s,%.5f", m.row, preset, k, measured, ratio);
                std::cout << line << "\n";
                ++computed;
                sum += ratio;
                sumSquares += ratio * ratio;
            } else {
                std::cout << m.row << "," << preset << ",," << (m.error.empty() ? measured : "") << ",,"
                          << CsvText(reason) << "\n";
                ++refused;
            }
        }
        const double mean = computed > 0 ? sum / computed : 0;
        const double sd =
            computed > 1 ? std::sqrt(std::max(0.0, (sumSquares - computed * mean * mean) / (computed - 1))) : 0;
        char summary[200];
        std::snprintf(summary, sizeof summary,
                      "preset %d: %d rows computed, %d rows refused, mean ratio %.4f, standard deviation %.4f", preset,
                      computed, refused, mean, sd);
        std::cerr << summary << "\n";
    }
    return 0;
}
