#pragma once
// A run for the tests of the MAN assignment window: standards measured on the
// peak only at one take-off angle and voltage, the standards database that
// describes them, and the X-ray data their matrix corrections need.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/man_assignment.h"
#include "analysis/man_background.h"
#include "analysis_fixture.h"
#include "base/config_readers.h"
#include "base/globals.h"
#include "base/table_reader.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/samples.h"

namespace tarvelin::test {

// Standards in the standards database: 101 quartz (Si), 102 periclase, 103
// corundum, 104 iron, 105 periclase with 0.005 % Si, 106 periclase with
// 0.02 % Si. The run holds, at 40 degrees and 15 kV, Si ka and Fe ka measured
// on the peak only on 102 (twice), 103, 104, 105 and 106, with off-peaks on
// 101, and last an unknown measuring Si ka on the peak only.
class MANWindowTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        NoCorrections();
        // The element table for the corrections (and the crystal table it checks against).
        InitVocabularies();
        const struct {
            const char* file;
            void (*reader)(TableReader&);
        } tables[] = {{"CRYSTALS.DAT", InitCrystals}, {"ELEMENTS.DAT", InitElements}};
        for (const auto& t : tables) {
            TableReader in = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + t.file);
            t.reader(in);
        }
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        std::vector<TestStandard> standards = {
            {101, "Quartz", {{"si", 46.74f}, {"o", 53.26f}}},
            {102, "Periclase", {{"mg", 60.3f}, {"o", 39.7f}}},
            {103, "Corundum", {{"al", 52.9f}, {"o", 47.1f}}},
            {104, "Iron", {{"fe", 100}}},
            {105, "Periclase 50 ppm Si", {{"mg", 60.295f}, {"o", 39.7f}, {"si", 0.005f}}},
            {106, "Periclase 200 ppm Si", {{"mg", 60.28f}, {"o", 39.7f}, {"si", 0.02f}}},
        };
        for (int n = 201; n <= 217; ++n) standards.push_back({n, "Periclase " + std::to_string(n), {{"mg", 60.3f}, {"o", 39.7f}}});
        MakeStandardDatabase(folder() + "STANDARD.MDB", standards);

        DataRun(2);
        Add(1, 102, {1}, 100, true);
        Add(1, 103, {2}, 150, true);
        Add(1, 102, {3}, 110, true);
        Add(1, 104, {4}, 300, true);
        Add(1, 101, {5}, 5000, false);
        Add(1, 105, {6}, 120, true);
        Add(1, 106, {7}, 130, true);
        Add(2, 1, {8}, 1000, true, 1);
        DataGetMDBIndex(Files.RunFileName);
    }

    // Adds a sample at the next run row: channels Si ka and Fe ka (only Si
    // ka for `channels` 1), Fe at twice the Si rate.
    void Add(int type, int number, std::vector<double> hours, float si, bool peakOnly, int channels = 2) {
        auto s = SmallSample(channels, static_cast<int>(hours.size()));
        s->Types = static_cast<std::int16_t>(type);
        s->Numbers = static_cast<std::int16_t>(number);
        s->Sets = static_cast<std::int16_t>(++sets[number]);
        s->Names = "Sample " + std::to_string(number);
        for (int i = 1; i <= channels; ++i) s->BackgroundType[i] = peakOnly ? 1 : 0;
        for (int j = 1; j <= s->DataRows; ++j) {
            s->Number[j] = static_cast<std::int16_t>(++lines);
            s->DateTime[j] = Hours(hours[static_cast<std::size_t>(j - 1)]);
            s->OnCount[1][j] = si;
            if (channels > 1) s->OnCount[2][j] = 2 * si;
            for (int i = 1; i <= channels; ++i) s->HiCount[i][j] = s->LoCount[i][j] = 0;
        }
        DataReplaceAddSample(0, static_cast<std::int16_t>(++rows), *s);
    }

    // Opens the window's state as the menu does.
    void Open() {
        MANLoad(*w);
        MANLoadAll(kMANLoadForAnalysis, *w);
    }
    void Select(std::initializer_list<int> numbers) {
        for (std::size_t k = 0; k < w->StandardNumbers.size(); ++k) {
            w->StandardSelected[k] = false;
            for (int n : numbers) w->StandardSelected[k] = w->StandardSelected[k] || w->StandardNumbers[k] == n;
        }
    }
    std::vector<int> Assigned(int channel) {
        std::vector<int> numbers;
        for (int j = 1; j <= MAXMAN; ++j)
            if (w->MANSample.MANStdAssign[j][channel] > 0) numbers.push_back(w->MANSample.MANStdAssign[j][channel]);
        return numbers;
    }

    std::map<int, int> sets;
    int rows = 0, lines = 0;
    std::unique_ptr<MANWindowState> w = std::make_unique<MANWindowState>();

private:
    AnalysisGlobalsGuard globals_;
    Restore<ProgramFlags> flags_{Flags};
};

}  // namespace tarvelin::test
