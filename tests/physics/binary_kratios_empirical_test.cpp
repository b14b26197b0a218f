// The binary k-ratio check program with other MAC sources: the MAC30 table
// and the published empirical MACs of EMPMAC.DAT, on the published
// measurements of tests/data and on a small file of boron binaries.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/empirical_values.h"
#include "physics/matrix_fixture.h"
#include "physics/zaf_presets.h"

namespace tarvelin {
namespace {

// One output line: row, preset, k_calculated, k_measured, ratio[, reason].
struct Line {
    int row = 0, preset = 0;
    std::string k, ratio;
};

struct Output {
    int exitCode = -1;
    std::vector<Line> lines;
    std::string errors;
};

Output RunProgram(const std::vector<std::string>& args) {
    QProcess p;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    p.start(QString(TARVELIN_PROGRAM_FOLDER) + "/binary-kratios", list);
    EXPECT_TRUE(p.waitForFinished(-1));
    Output r;
    r.exitCode = p.exitCode();
    r.errors = p.readAllStandardError().toStdString();
    std::istringstream out(p.readAllStandardOutput().toStdString());
    std::string text;
    std::getline(out, text);  // the header
    while (std::getline(out, text)) {
        if (text.empty()) continue;
        std::vector<std::string> f;
        std::stringstream in(text);
        for (std::string field; std::getline(in, field, ',');) f.push_back(field);
        f.resize(5);
        r.lines.push_back({std::stoi(f[0]), std::stoi(f[1]), f[2], f[4]});
    }
    return r;
}

const std::string kShippedEmpirical = std::string(TARVELIN_PROGRAM_FOLDER) + "/EMPMAC.DAT";
const std::string kBinaries = std::string(TARVELIN_TEST_DATA) + "/binaries-sample.csv";

// Mean and standard deviation of calculated / measured for one preset;
// every one of the 166 rows must have been computed.
void ExpectFloor(const Output& r, int preset) {
    SCOPED_TRACE("preset " + std::to_string(preset));
    std::vector<double> v;
    for (const Line& l : r.lines)
        if (l.preset == preset && !l.ratio.empty()) v.push_back(std::stod(l.ratio));
    ASSERT_EQ(v.size(), 166u) << r.errors;
    double mean = 0;
    for (double x : v) mean += x;
    mean /= static_cast<double>(v.size());
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    const double sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
    EXPECT_GE(mean, 0.98);
    EXPECT_LE(mean, 1.02);
    EXPECT_LT(sd, 0.05);
}

TEST(BinaryKRatiosMacSources, Mac30TableAndEmpiricalMACsHoldTheFloors) {
    const Output mac30 = RunProgram({"--presets", "9", "--mac", "4", kBinaries});
    ASSERT_EQ(mac30.exitCode, 0) << mac30.errors;
    ExpectFloor(mac30, 9);

    const Output empirical = RunProgram({"--presets", "9,10", "--empirical", kShippedEmpirical, kBinaries});
    ASSERT_EQ(empirical.exitCode, 0) << empirical.errors;
    ExpectFloor(empirical, 9);
    ExpectFloor(empirical, 10);
}

TEST(BinaryKRatiosMacSources, BadEmpiricalFileStopsTheCheck) {
    QTemporaryDir dir;
    const std::string bad = dir.path().toStdString() + "/EMPMAC.DAT";
    std::ofstream(bad) << "\"B\",\"ka\",\"Ni\",37000,\"x\"\n\"B\",\"ka\",\"Ni\",-5,\"x\"\n";
    const Output r = RunProgram({"--empirical", bad, kBinaries});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_NE(r.errors.find("on line 2"), std::string::npos) << r.errors;
}

// Boron binaries: the empirical MACs change the k-ratios of exactly the rows
// whose emitter line the file lists in an element of the binary, and give
// what a run with the same empirical MACs gives.
class EmpiricalBinariesTest : public test::MatrixTest {};

TEST_F(EmpiricalBinariesTest, ListedPairsChangeAndMatchTheRunPath) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/borides.csv";
    std::ofstream(file) << "emitter_z,line,matrix_z,emitter_fraction,e0_kev,takeoff_deg,k_measured\n"
                           "5,Ka,28,0.2,10,40,0.1\n"   // B Ka in B and in Ni listed
                           "5,Ka,26,0.2,10,40,0.1\n"   // B Ka in B and in Fe listed
                           "28,Ka,5,0.8,20,40,0.8\n"   // Ni Ka: nothing listed
                           "26,Ka,28,0.5,20,40,0.5\n";  // Fe Ka in Ni: nothing listed
    const Output table = RunProgram({"--presets", "9", file});
    const Output empirical = RunProgram({"--presets", "9", "--empirical", kShippedEmpirical, file});
    ASSERT_EQ(table.exitCode, 0) << table.errors;
    ASSERT_EQ(empirical.exitCode, 0) << empirical.errors;
    ASSERT_EQ(table.lines.size(), 4u);
    ASSERT_EQ(empirical.lines.size(), 4u);
    const bool changes[] = {true, true, false, false};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        ASSERT_FALSE(table.lines[i].k.empty());
        ASSERT_FALSE(empirical.lines[i].k.empty());
        if (changes[i])
            EXPECT_GT(std::fabs(std::stod(empirical.lines[i].k) / std::stod(table.lines[i].k) - 1), 1e-3);
        else
            EXPECT_EQ(empirical.lines[i].k, table.lines[i].k);
    }

    // The run path: B in Ni as a standard with the run's empirical MACs on,
    // those the file lists among B and Ni, the first record of each pair
    // (Pouchou & Pichoir's). Ni La in Ni counts: Ni La fluoresces B K.
    ZAFApplyPreset(9);
    RunOptions.IFLU = 1;
    RunOptions.IELC = 0;
    RunOptions.UseMACFlag = true;
    EmpValues = {};
    const struct {
        int emitter, line, absorber;
        float mac;
    } run[] = {{5, 1, 5, 3500}, {5, 1, 28, 37000}, {28, 3, 28, 3560}};
    for (int i = 1; i <= 3; ++i) {
        EmpValues.EmpMACEmitters[i] = static_cast<std::int16_t>(run[i - 1].emitter);
        EmpValues.EmpMACXrays[i] = static_cast<std::int16_t>(run[i - 1].line);
        EmpValues.EmpMACAbsorbers[i] = static_cast<std::int16_t>(run[i - 1].absorber);
        EmpValues.EmpMACValues[i] = run[i - 1].mac;
    }
    SampleRecord standard = Sample({{"B", "ka", 20}, {"Ni", "ka", 80}}, 10, 40);
    SampleRecord unknown = Sample({{"B", "ka", 0}}, 10, 40);
    const AnalysisRecord a = Standardize(unknown, standard);
    EXPECT_NEAR(a.StdKFactors[1] / std::stod(empirical.lines[0].k), 1, 5e-6);
    EXPECT_EQ(record->MAC[1][1], 3500.0f) << "B Ka in B";
    EXPECT_EQ(record->MAC[1][2], 37000.0f) << "B Ka in Ni";
}

}  // namespace
}  // namespace tarvelin
