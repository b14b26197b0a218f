// The binary k-ratio check program on the published measurements shipped in
// tests/data, and on a small file of its own.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Values stay as text so that an empty k can mark a refused row; callers convert with std::stod
// only where a number is expected.
struct Line {
    int row = 0, preset = 0;
    std::string k, measured, ratio, reason;
};

struct Result {
    int exitCode = -1;
    std::vector<Line> lines;
    std::string header, errors;
};

// Splits one output line; only the reason may be quoted.
Line ParseLine(const std::string& text) {
    Line l;
    std::vector<std::string> f;
    std::string field;
    // True between an opening and a closing quote; while it holds, a comma belongs to the field
    // instead of ending it.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Inside quotes a doubled quote stands for one literal quote, and the extra increment
            // skips its second half. So "line ""Xa"" is" becomes line "Xa" is, the form the reason
            // checks search for.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ',' && !quoted) {
            f.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so the loop leaves it unsaved; a line ending in a comma
    // gives an empty last field here.
    f.push_back(field);
    // Pads a line without a reason to six fields, so the fixed indexes below are valid; fields
    // beyond the sixth are dropped.
    f.resize(6);
    l.row = std::stoi(f[0]);
    l.preset = std::stoi(f[1]);
    l.k = f[2];
    l.measured = f[3];
    l.ratio = f[4];
    l.reason = f[5];
    return l;
}

// Runs the program to its end, then collects both output streams and the exit code. A nonzero exit
// code is not a failure here, so each test checks the code it expects.
Result RunProgram(const std::vector<std::string>& args) {
    QProcess p;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    p.start(QString(TARVELIN_PROGRAM_FOLDER) + "/binary-kratios", list);
    // A timeout of -1 waits as long as the run takes; the result is also false when the program
    // could not be started.
    EXPECT_TRUE(p.waitForFinished(-1));
    Result r;
    r.exitCode = p.exitCode();
    r.errors = p.readAllStandardError().toStdString();
    std::istringstream out(p.readAllStandardOutput().toStdString());
    // The header must be taken off first, because std::stoi in ParseLine would throw on its "row"
    // field.
    std::getline(out, r.header);
    std::string text;
    while (std::getline(out, text))
        if (!text.empty()) r.lines.push_back(ParseLine(text));
    return r;
}

TEST(BinaryKRatios, PublishedMeasurementsAgreeWithinPublishedClassAccuracy) {
    const Result r = RunProgram({std::string(TARVELIN_TEST_DATA) + "/binaries-sample.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.header, "row,preset,k_calculated,k_measured,ratio,reason");
    // One line for each of the 166 rows under each of the 10 presets, refused rows included, since
    // no preset option is given.
    ASSERT_EQ(r.lines.size(), 166u * 10u);

    std::map<int, std::vector<double>> ratios;
    for (const Line& l : r.lines) {
        if (l.k.empty()) {
            // The only refusal with a physical reason: a backscatter
            // polynomial used beyond the overvoltages it was fitted to.
            EXPECT_NE(l.reason.find("outside its range"), std::string::npos)
                << "row " << l.row << " preset " << l.preset << ": " << l.reason;
            continue;
        }
        ratios[l.preset].push_back(std::stod(l.ratio));
    }
    for (int preset : {9, 10}) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        const std::vector<double>& v = ratios[preset];
        // A full count means that neither of these two presets refused a row, so the statistics
        // cover the whole data set.
        ASSERT_EQ(v.size(), 166u);
        double mean = 0;
        for (double x : v) mean += x;
        mean /= static_cast<double>(v.size());
        double ss = 0;
        for (double x : v) ss += (x - mean) * (x - mean);
        // Sample standard deviation, dividing by 165 for 166 ratios.
        const double sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
        EXPECT_GE(mean, 0.98);
        EXPECT_LE(mean, 1.02);
        EXPECT_LT(sd, 0.05);
    }
    EXPECT_NE(r.errors.find("preset 9: 166 rows computed, 0 rows refused"), std::string::npos) << r.errors;
}

// Each preset's agreement with the published binaries as it stands with the
// default MAC table and fluorescence setting, and a small margin: a change
// that moves any preset measurably further from the measurements, or widens
// its scatter, fails and names the preset. A preset that improves passes; its
// floor can then be lowered.
TEST(BinaryKRatios, NoPresetAgreesWorseThanItDoesToday) {
    struct Floor {
        int preset;
        std::size_t computed;  // the rest are refused with a reason
        double mean, sd;       // of calculated / measured
    };
    const Floor floors[] = {
        {1, 166, 1.0147, 0.0374}, {2, 61, 1.0067, 0.0792}, {3, 166, 1.0188, 0.0533}, {4, 166, 1.0192, 0.0314},
        {5, 166, 1.0153, 0.0298}, {6, 166, 1.0071, 0.0427}, {7, 166, 0.9769, 0.0533}, {8, 166, 1.0053, 0.0440},
        {9, 166, 1.0063, 0.0286}, {10, 166, 1.0088, 0.0318},
    };
    // Added both to the mean's distance from 1 and to the scatter. For preset 7 the distance is
    // 0.0231, so means from 0.9749 to 1.0251 pass.
    const double margin = 0.002;
    const Result r = RunProgram({std::string(TARVELIN_TEST_DATA) + "/binaries-sample.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    std::map<int, std::vector<double>> ratios;
    std::map<int, std::size_t> refused;
    for (const Line& l : r.lines) {
        if (l.k.empty())
            ++refused[l.preset];
        else
            ratios[l.preset].push_back(std::stod(l.ratio));
    }
    for (const Floor& f : floors) {
        SCOPED_TRACE("preset " + std::to_string(f.preset));
        // Indexing the map creates an empty entry for a preset that computed nothing, so the count
        // check below reports it rather than the lookup failing.
        const std::vector<double>& v = ratios[f.preset];
        EXPECT_EQ(v.size(), f.computed);
        EXPECT_EQ(refused[f.preset], 166u - f.computed);
        // The count check does not stop the test, so this keeps an empty set from dividing by zero
        // and a single ratio from dividing by n - 1 = 0.
        if (v.size() < 2) continue;
        double mean = 0;
        for (double x : v) mean += x;
        mean /= static_cast<double>(v.size());
        double ss = 0;
        for (double x : v) ss += (x - mean) * (x - mean);
        const double sd = std::sqrt(ss / static_cast<double>(v.size() - 1));
        // Compares distances from 1, not the means themselves, so a mean may move to the other
        // side of 1 as long as it gets no further away.
        EXPECT_LE(std::abs(mean - 1), std::abs(f.mean - 1) + margin) << "mean ratio " << mean;
        EXPECT_LE(sd, f.sd + margin) << "standard deviation " << sd;
    }
}

TEST(BinaryKRatios, RowsThatCannotBeComputedKeepTheirPlaceWithAReason) {
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/mine.csv";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. After one good row come an unknown line name, a 5 keV beam, which is below
    // the iron K edge of about 7.1 keV, and a fraction above 1.
    std::ofstream(file) << "# my own measurements\n"
                           "emitter_z,line,matrix_z,emitter_fraction,e0_kev,takeoff_deg,k_measured\n"
                           "26,Ka,24,0.5,20,40,0.52\n"
                           "26,Xa,24,0.5,20,40,0.52\n"
                           "26,Ka,24,0.5,5,40,0.1\n"
                           "26,Ka,24,1.5,20,40,0.5\n";
    const Result r = RunProgram({"--presets", "1,9", "--fluorescence", "2", file});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Four rows under two presets, grouped by preset: indexes 0 to 3 belong to preset 1 and index
    // 4 starts preset 9. Refused rows still take a line, and the exit code stays 0.
    ASSERT_EQ(r.lines.size(), 8u);
    const Line& good = r.lines[0];
    // Rows count from 1 at the first measurement; the remark and the column header are not
    // counted.
    EXPECT_EQ(good.row, 1);
    EXPECT_EQ(good.preset, 1);
    EXPECT_FALSE(good.k.empty());
    EXPECT_NEAR(std::stod(good.ratio), std::stod(good.k) / 0.52, 1e-4);
    EXPECT_NE(r.lines[1].reason.find("line \"Xa\" is not one of"), std::string::npos) << r.lines[1].reason;
    EXPECT_NE(r.lines[2].reason.find("Overvoltage of Fe ka"), std::string::npos) << r.lines[2].reason;
    EXPECT_NE(r.lines[3].reason.find("emitter_fraction"), std::string::npos) << r.lines[3].reason;
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(r.lines[static_cast<std::size_t>(i)].k.empty());
    EXPECT_EQ(r.lines[4].preset, 9);
    EXPECT_NE(r.errors.find("preset 1: 1 rows computed, 3 rows refused"), std::string::npos) << r.errors;
}

TEST(BinaryKRatios, BadOptionsAreRefused) {
    // The test never creates x.csv, so the preset message has to appear without depending on that
    // file.
    const Result r = RunProgram({"--presets", "11", "x.csv"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("a preset must be a whole number from 1 to 10"), std::string::npos) << r.errors;
}

}  // namespace
