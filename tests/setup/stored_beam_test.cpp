// The beam values a run stores are the instrument's readings; a loaded
// sample, and the run's nominal beam, hold them divided by the
// counts-to-current factor. An edit of samples' names, conditions or options
// changes none of them, so its rewrite of the samples and of the run options
// writes every one back bit for bit, whatever the factor.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/sample_lists.h"
#include "analysis/sample_options.h"
#include "base/errors.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_conditions.h"
#include "base/settings.h"
#include "database/plain_sqlite.h"
#include "database/run_fixture.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "setup/conditions.h"
#include "setup/sample_edits.h"

namespace tarvelin {
namespace {

constexpr int kSamples = 2;
constexpr int kLines = 12;
constexpr int kChannels = 3;

// Sample `number` of three channels and kLines lines with counts.
SampleRecord Measured(int number) {
    SampleRecord s;
    InitSample(s);
    s.Types = 2;
    s.Numbers = static_cast<std::int16_t>(number);
    s.Sets = 1;
    s.Names = "Sample " + std::to_string(number);
    s.TakeOffs = 40;
    s.KiloVolts = 15;
    s.BeamCurrents = 20;
    s.BeamSizes = 1;
    s.OxideOrElementals = 2;
    const char* symbols[kChannels] = {"si", "al", "fe"};
    for (int c = 1; c <= kChannels; ++c) {
        s.Symbol[c] = symbols[c - 1];
        s.Xray[c] = "ka";
        s.Motor[c] = static_cast<std::int16_t>(c);
        s.Crystal[c] = "TAP";
        s.Order[c] = 1;
        s.NumCat[c] = 1;
        s.OnPeak[c] = 100.0f * static_cast<float>(c);
    }
    s.ChannelCount = s.AnalyzedChannelCount = kChannels;
    SampleConditionsToChannels(s);
    return s;
}

// Gives the new sample `s` kLines lines with counts.
void AddLines(SampleRecord& s, int number) {
    s.DataRows = s.GoodDataRows = kLines;
    for (int l = 1; l <= kLines; ++l) {
        s.Number[l] = static_cast<std::int16_t>(100 * number + l);
        s.Status[l] = -1;
        s.OnBeamCount[l] = 20;
        s.HiBeamCount[l] = 3;
        for (int c = 1; c <= kChannels; ++c) {
            s.OnCount[c][l] = 1000.0f + static_cast<float>(c + l);
            s.OnCountTime[c][l] = 10;
            s.OnBeamCountsArray[l][c] = 20;
            s.HiBeamCountsArray[l][c] = 3;
        }
    }
}

class StoredBeamTest : public test::RunTest {
protected:
    // Every beam value the run stores, by row, as plain SQLite reads it
    // (17 digits: a double, and so a single, without loss).
    std::vector<std::string> StoredBeams() {
        test::PlainSqlite db(Files.RunFileName);
        std::vector<std::string> all = db.Rows(
            "SELECT LineToRow, LineOrder, OnBeamCount, HiBeamCount FROM Line ORDER BY LineToRow, LineOrder");
        for (const std::string& r :
             db.Rows("SELECT CountToRow, LineOrder, ElementOrder, OnBeamCountsArray, HiBeamCountsArray FROM Count "
                     "ORDER BY CountToRow, LineOrder, ElementOrder"))
            all.push_back(r);
        for (const std::string& r : db.Rows("SELECT NominalBeam FROM Run")) all.push_back("nominal " + r);
        return all;
    }

    test::Restore<SampleConditionsEditor> conditions_{SampleConditions};
    test::Restore<GetNameState> name_{GetName};
    test::Restore<ProgramFlags> flags_{Flags};
};

// Noisy readings as a Faraday cup gives them, around 4005 counts (beam) and
// 600 (absorbed), each stored as a single. The samples with data keep the
// conditions they were measured at; a sample without data beside them takes
// the edited conditions, so that the edit writes the run.
TEST_F(StoredBeamTest, AnEditOfNamesConditionsOrOptionsWritesEveryStoredBeamValueBackBitForBit) {
    const auto names = [](SampleListBox& l) {
        GetNameAll(
            l,
            [] {
                GetName.TextName = "Renamed";
                GetNameSave();
                return true;
            },
            [] {});
    };
    const auto conditions = [](SampleListBox& l) {
        GetCondAll(l, [] {
            SampleConditions.CondSample2.KiloVolts = 20;
            return true;
        });
    };
    const auto options = [](SampleListBox& l) {
        OptionsAll(l, [](OptionsRecords& r, const std::vector<std::string>&) {
            r.OptionsSample.DetectionLimitsFlags = true;
            return true;
        });
    };
    const struct Editor {
        const char* name;
        void (*run)(SampleListBox&);
        // Whether sample `s`, with data or not, holds the edit it takes.
        bool (*edited)(const SampleRecord& s);
    } editors[] = {
        {"names", +names, [](const SampleRecord& s) { return s.Names == "Renamed"; }},
        {"conditions", +conditions,
         [](const SampleRecord& s) { return s.KiloVolts == (s.DataRows > 0 ? 15.0f : 20.0f); }},
        {"options", +options, [](const SampleRecord& s) { return s.DetectionLimitsFlags; }},
    };
    int run = 0;
    for (const float factor : {1.0f, 3.7f, 100.0f})
        for (const Editor& editor : editors) {
            SCOPED_TRACE(std::string(editor.name) + " at a factor of " + std::to_string(factor));
            OpenRun(ProgramData.ProgramVersion, "BEAM" + std::to_string(++run) + ".MDB");
            SampleIndex = {};
            Settings.FaradayCountsToCurrentFactor = factor;
            ProgramData.NominalBeam = 20;
            DataRun(2);
            SampleListBox list;
            for (int n = 1; n <= kSamples; ++n) {
                SampleRecord s = Measured(n);
                DataMakeNewSample(s.Types, s);
                AddLines(s, n);
                DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
                list.AddItem(SampleGetString(SampleIndex.NumberOfSamples), SampleIndex.NumberOfSamples);
            }
            {
                SampleRecord s = Measured(kSamples + 1);
                DataMakeNewSample(s.Types, s);
                DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
                list.AddItem(SampleGetString(SampleIndex.NumberOfSamples), SampleIndex.NumberOfSamples);
            }
            list.Selected.assign(kSamples + 1, true);
            // The readings the instrument gave, put in behind the program.
            {
                std::mt19937 noise(20261217u + static_cast<unsigned>(run));
                std::normal_distribution<float> beam(4005, 0.5f), absorbed(600, 0.2f);
                test::PlainSqlite db(Files.RunFileName);
                std::string sql;
                for (int row = 1; row <= kSamples; ++row)
                    for (int l = 1; l <= kLines; ++l) {
                        const std::string line = " WHERE " + std::string("LineToRow = ") + std::to_string(row) +
                                                 " AND LineOrder = " + std::to_string(l);
                        char text[256];
                        std::snprintf(text, sizeof text, "UPDATE Line SET OnBeamCount = %.17g, HiBeamCount = %.17g",
                                      static_cast<double>(beam(noise)), static_cast<double>(absorbed(noise)));
                        sql += text + line + ";";
                        for (int c = 1; c <= kChannels; ++c) {
                            std::snprintf(text, sizeof text,
                                          "UPDATE Count SET OnBeamCountsArray = %.17g, HiBeamCountsArray = %.17g "
                                          "WHERE CountToRow = %d AND LineOrder = %d AND ElementOrder = %d;",
                                          static_cast<double>(beam(noise)), static_cast<double>(absorbed(noise)), row,
                                          l, c);
                            sql += text;
                        }
                    }
                char nominal[80];
                std::snprintf(nominal, sizeof nominal, "UPDATE Run SET NominalBeam = %.17g;",
                              static_cast<double>(beam(noise)));
                sql += nominal;
                ASSERT_TRUE(db.Exec(sql)) << db.error;
            }
            DataRun(1);
            const std::vector<std::string> before = StoredBeams();
            ASSERT_EQ(before.size(), static_cast<std::size_t>(kSamples * kLines * (1 + kChannels) + 1));

            op().boxes.clear();
            editor.run(list);
            for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
            for (int row = 1; row <= kSamples + 1; ++row) {
                SampleRecord s;
                DataGetMDBSample(static_cast<std::int16_t>(row), s);
                EXPECT_TRUE(editor.edited(s)) << "sample " << row;
            }
            // The run options written back as well, as the acquisition
            // editors do.
            DataRun(2);
            const std::vector<std::string> after = StoredBeams();
            ASSERT_EQ(after.size(), before.size());
            for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]);
        }
}

}  // namespace
}  // namespace tarvelin
