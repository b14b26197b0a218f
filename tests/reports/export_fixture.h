#pragma once
// A run for the export files: Fe, Ni and Cr ka on three spectrometers,
// assigned to the pure standards of a standards database in the temporary
// program folder; the samples' counts are made from the run's own matrix
// correction, so the real analysis recalculates them. The user data folder
// is a folder of its own beside the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/samples.h"
#include "physics/element_checks.h"
#include "physics/physics_fixture.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin::test {

constexpr int kExportChannels = 3;
inline const char* const kExportSymbols[kExportChannels] = {"Fe", "Ni", "Cr"};
inline const std::int16_t kExportMotors[kExportChannels] = {2, 3, 5};
constexpr float kExportPure = 10000;
constexpr float kExportBackground = 50;
constexpr float kExportCountTime = 10;

struct ExportSample {
    int type = 2;
    int number = 1;
    std::string name = "Steel";
    std::vector<float> percents = {70, 20, 10};
    int lines = 3;
    float kiloVolts = 15;
    std::string fileSetup;
    std::vector<int> deleted;  // line indexes 1..lines
    // Stage X and Y of each line; default 10 + line, 20.
    std::vector<std::pair<float, float>> stage;
    bool specifiedOxygen = false;  // a fourth channel, O specified at 5 %
    bool displayAsOxide = false;

    ExportSample& Lines(int n) {
        lines = n;
        return *this;
    }
    ExportSample& Setup(std::string name) {
        fileSetup = std::move(name);
        return *this;
    }
    ExportSample& Kv(float kv) {
        kiloVolts = kv;
        return *this;
    }
    ExportSample& Deleted(std::vector<int> d) {
        deleted = std::move(d);
        return *this;
    }
    ExportSample& Stage(std::vector<std::pair<float, float>> xy) {
        stage = std::move(xy);
        return *this;
    }
    ExportSample& Percents(std::vector<float> p) {
        percents = std::move(p);
        return *this;
    }
    ExportSample& Oxide() {
        displayAsOxide = true;
        return *this;
    }
    ExportSample& Oxygen() {
        specifiedOxygen = true;
        return *this;
    }
    // The on-peak rate of channel `chan` on line `line` set to `rate`.
    ExportSample& On(int chan, int line, float rate) {
        onRates.push_back({chan, line, rate});
        return *this;
    }
    struct OnRate {
        int chan, line;
        float rate;
    };
    std::vector<OnRate> onRates;
};

// An unknown of `number` and `name`, the rest as ExportSample has it.
inline ExportSample Unknown(int number, std::string name) {
    ExportSample e;
    e.number = number;
    e.name = std::move(name);
    return e;
}

class ExportRunTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        NoCorrections();
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        Tables = ConfigTables{};
        ReadShippedTables();
        Tables.MotUnitsToAngstromMicron[Settings.XMotor] = 1000;  // stage in millimetres
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        MakeStandardDatabase(
            folder() + "STANDARD.MDB",
            {{1, "Iron", {{"Fe", 100}}}, {2, "Nickel", {{"Ni", 100}}}, {3, "Chromium", {{"Cr", 100}}}});
        std::filesystem::create_directories(folder() + "UserData");
        Settings.UserDataDirectory = folder() + "UserData/";
    }

    static std::unique_ptr<SampleRecord> Layout(const ExportSample& e) {
        const int channels = kExportChannels + (e.specifiedOxygen ? 1 : 0);
        auto s = SmallSample(channels, e.lines);
        s->Types = static_cast<std::int16_t>(e.type);
        s->Numbers = static_cast<std::int16_t>(e.number);
        s->Names = e.name;
        s->KiloVolts = e.kiloVolts;
        s->FileSetupNames = e.fileSetup;
        s->DisplayAsOxideFlags = e.displayAsOxide;
        s->AnalyzedChannelCount = kExportChannels;
        for (int i = 1; i <= kExportChannels; ++i) {
            s->Symbol[i] = kExportSymbols[i - 1];
            s->Motor[i] = kExportMotors[i - 1];
            s->Crystal[i] = "LIF";
            s->StdAssign[i] = static_cast<std::int16_t>(i);
            s->DeadTime[i] = 0;
            s->KiloVoltsArray[i] = e.kiloVolts;
        }
        const std::int16_t cations[kExportChannels] = {1, 1, 2}, oxygens[kExportChannels] = {1, 1, 3};  // FeO NiO Cr2O3
        for (int i = 1; i <= kExportChannels; ++i) {
            s->NumCat[i] = cations[i - 1];
            s->NumOxd[i] = oxygens[i - 1];
        }
        if (e.specifiedOxygen) {
            s->Symbol[4] = "O";
            s->Xray[4] = "";
            s->Motor[4] = 0;
            s->Crystal[4] = "";
            s->ElmPercent[4] = 5;
            s->NumCat[4] = 1;  // oxygen as its own "oxide"
            s->NumOxd[4] = 0;
            s->DeadTime[4] = 0;
        }
        return s;
    }

    static std::vector<double> TrueKRatios(const ExportSample& e) {
        ExportSample truth = e;
        truth.specifiedOxygen = false;
        truth.lines = 1;
        auto u = Layout(truth);
        auto t = std::make_unique<SampleRecord>(*u);
        t->Types = 1;
        for (int i = 1; i <= kExportChannels; ++i) t->ElmPercent[i] = e.percents[static_cast<std::size_t>(i - 1)];
        ElementGetData(*u);
        ElementGetData(*t);
        auto a = std::make_unique<AnalysisRecord>();
        InitStandards(*a);
        ZAFStd(MAXSTD, *a, *u, *t, ZAF);
        std::vector<double> k;
        for (int i = 1; i <= kExportChannels; ++i) {
            const float f = a->StdFactors(i, MAXSTD, 4);
            k.push_back(f > 0 ? a->StdPercents[MAXSTD][i] / 100.0 / f : 0.0);
        }
        return k;
    }

    std::int16_t Store(const ExportSample& e) {
        auto s = Layout(e);
        s->Sets = static_cast<std::int16_t>(++sets[e.number * 10 + e.type]);
        const std::vector<double> k = TrueKRatios(e);
        for (int j = 1; j <= s->DataRows; ++j) {
            s->Number[j] = static_cast<std::int16_t>(++lineNumbers);
            s->DateTime[j] = Hours(1 + 0.01 * lineNumbers);
            const bool del = std::find(e.deleted.begin(), e.deleted.end(), j) != e.deleted.end();
            s->Status[j] = del ? 0 : -1;
            const auto xy = j <= static_cast<int>(e.stage.size()) ? e.stage[static_cast<std::size_t>(j - 1)]
                                                                  : std::pair<float, float>{10.0f + j, 20.0f};
            s->StagePositions[j][1] = xy.first;
            s->StagePositions[j][2] = xy.second;
            s->StagePositions[j][3] = 11;
            for (int i = 1; i <= kExportChannels; ++i) {
                s->OnCount[i][j] =
                    static_cast<float>(k[static_cast<std::size_t>(i - 1)] * kExportPure + kExportBackground);
                s->HiCount[i][j] = s->LoCount[i][j] = kExportBackground;
                s->OnCountTime[i][j] = s->HiCountTime[i][j] = s->LoCountTime[i][j] = kExportCountTime;
            }
        }
        for (const auto& r : e.onRates) s->OnCount[r.chan][r.line] = r.rate;
        s->GoodDataRows = static_cast<std::int16_t>(e.lines - static_cast<int>(e.deleted.size()));
        DataReplaceAddSample(0, ++rows, *s);
        return rows;
    }

    // The three pure standards at every voltage of the unknowns, then `unknowns`.
    void BuildRun(const std::vector<ExportSample>& unknowns) {
        std::vector<float> voltages;
        for (const ExportSample& u : unknowns)
            if (std::find(voltages.begin(), voltages.end(), u.kiloVolts) == voltages.end())
                voltages.push_back(u.kiloVolts);
        for (float kv : voltages)
            for (int n = 1; n <= kExportChannels; ++n) {
                ExportSample st;
                st.type = 1;
                st.number = n;
                st.name = kExportSymbols[n - 1];
                st.percents = {0, 0, 0};
                st.percents[static_cast<std::size_t>(n - 1)] = 100;
                st.lines = 2;
                st.kiloVolts = kv;
                Store(st);
            }
        for (const ExportSample& u : unknowns) Store(u);
        DataGetMDBIndex(Files.RunFileName);
        DataRun(2);
    }

    std::string UserFile(const std::string& name) const { return folder() + "UserData/" + name; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < text.size()) {
            const auto end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            if (end == std::string::npos) break;
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (const auto& b : const_cast<ExportRunTest*>(this)->op().boxes) t.push_back(b.title);
        return t;
    }

    std::map<int, int> sets;
    std::int16_t rows = 0;
    int lineNumbers = 0;

private:
    AnalysisGlobalsGuard globals_;
    Restore<ProgramFlags> flags_{Flags};
    Restore<ZAFRecord> zaf_{ZAF};
    Restore<ProgramFiles> files_{Files};
};

}  // namespace tarvelin::test
