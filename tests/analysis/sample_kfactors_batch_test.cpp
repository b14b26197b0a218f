#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/standard_kfactors.h"
#include "analysis_run_fixture.h"
#include "base/repeated_work.h"
#include "base/run_lists.h"

namespace tarvelin {
namespace {

// A batch replays a sample's standard k-factors from an earlier sample that
// read the same. Samples that differ from the one before in one input the
// k-factors read, one after the other in a batch, must each leave the
// analysis record and the standard record bit for bit as the same call does
// outside a batch.
class SampleKfactorsBatchTest : public AnalyzeRunTest {
protected:
    void SetUp() override {
        AnalyzeRunTest::SetUp();
        // The shipped element tables, where every element has its default
        // line: a channel left out of the quantification must not read as a
        // channel without a line.
        test::InitShippedTables();
        Add({103, {1}, 1200});
        DataGetMDBIndex(Files.RunFileName);
        MakeStandards(46.74f);
        Flags.DebugMode = false;
        // Fayalite last: its oxygen is a specified channel, at the sample's
        // take-off and voltage.
        unknown->StdAssign[2] = 103;
    }

    // Quartz with `silicon` percent Si, pure iron, and fayalite.
    void MakeStandards(float silicon) {
        const std::string file = folder() + "STANDARD.MDB";
        std::filesystem::remove(file);
        test::MakeStandardDatabase(file, {{101, "Quartz", {{"si", silicon}, {"o", 100 - silicon}}},
                                          {102, "Iron", {{"fe", 100}}},
                                          {103, "Fayalite", {{"fe", 54.81f}, {"si", 13.78f}, {"o", 31.41f}}}});
        AgeFile("STANDARD.MDB");  // a file written moments ago is never kept
    }

    // What the call wrote, and what it may have read of an earlier call's.
    static std::vector<std::uint32_t> Outputs(const AnalysisRecord& a, const SampleRecord& t) {
        std::vector<std::uint32_t> bits;
        const auto add = [&bits](float v) { bits.push_back(std::bit_cast<std::uint32_t>(v)); };
        const auto text = [&bits](const std::string& s) {
            for (char c : s + "|") bits.push_back(static_cast<unsigned char>(c));
        };
        for (float v : {a.TotalPercent, a.TotalOxygen, a.CalculatedOxygen, a.ExcessOxygen, a.Zbar, a.MeanAtomicWeight,
                        a.OxygenFromHalogens, a.HalogenCorrectedOxygen, a.ChargeBalance, a.FeCharge, a.ZAFIterations,
                        a.OxygenChannelAddedOxygen, a.OxygenChannelAfterAdding})
            add(v);
        bits.push_back(static_cast<std::uint32_t>(a.OxygenChannelAddedTo));
        for (int k = 1; k <= MAXSTD; ++k) add(a.StdZbars[k]);
        for (int i = 1; i <= MAXCHAN; ++i) {
            for (float v : {a.WtPercents[i], a.StdKFactors[i], a.StdAssignedPercents[i]}) add(v);
            for (int n = 1; n <= MAXFACTORS; ++n) add(a.StdAssignedFactors[n][i]);
            for (int k = 1; k <= MAXSTD; ++k) {
                add(a.StdPercents[k][i]);
                for (int n = 1; n <= MAXFACTORS; ++n) add(a.StdFactors(i, k, n));
            }
            text(a.Symbols[i]);
        }
        for (int v : {static_cast<int>(t.Numbers), static_cast<int>(t.ChannelCount),
                      static_cast<int>(t.AnalyzedChannelCount), static_cast<int>(t.OxygenChannel)})
            bits.push_back(static_cast<std::uint32_t>(v));
        for (int i = 1; i <= MAXCHAN; ++i) {
            for (float v : {t.ElmPercent[i], t.TakeOffArray[i], t.KiloVoltsArray[i], t.AtomicWeight[i],
                            static_cast<float>(t.AtomicNumber[i]), static_cast<float>(t.XrayLineNumber[i])})
                add(v);
            text(t.Symbol[i] + " " + t.Xray[i] + " " + t.ElementLabel[i] + " " + t.OxideLabel[i]);
        }
        return bits;
    }
};

TEST_F(SampleKfactorsBatchTest, ASampleDifferingInAnyInputIsNeverServedAnotherSamplesKFactors) {
    struct Case {
        const char* what;
        std::function<void(SampleRecord&, AnalysisRecord&)> change = [](SampleRecord&, AnalysisRecord&) {};
        std::function<void()> apply = [] {}, undo = [] {};
    };
    const Case cases[] = {
        {"as measured"},
        {"Fe assigned to iron", [](SampleRecord& s, AnalysisRecord&) { s.StdAssign[2] = 102; }},
        {"iron an interference standard of Si", [](SampleRecord& s, AnalysisRecord&) { s.IntfStd[1][1] = 102; }},
        {"iron a MAN standard of Fe", [](SampleRecord& s, AnalysisRecord&) { s.MANStdAssign[1][2] = 102; }},
        {"an oxide sample", [](SampleRecord& s, AnalysisRecord&) { s.OxideOrElementals = 1; }},
        // Not on its default line: the standard's Fe is then measured on
        // the sample's line only while Fe is quantified.
        {"Fe on kb", [](SampleRecord& s, AnalysisRecord&) { s.Xray[2] = "kb"; }},
        {"Fe on kb left out of the quantification",
         [](SampleRecord& s, AnalysisRecord&) {
             s.Xray[2] = "kb";
             s.DisableQuantFlag[2] = 1;
         }},
        {"Si at 20 kV, Fe at 52.5 degrees",
         [](SampleRecord& s, AnalysisRecord&) {
             s.KiloVoltsArray[1] = 20;
             s.TakeOffArray[2] = 52.5f;
         }},
        {"the sample at 25 kV and 35 degrees, its channels not",
         [](SampleRecord& s, AnalysisRecord&) {
             s.KiloVolts = 25;
             s.TakeOffs = 35;
         }},
        // Only fayalite's oxygen, specified at the sample's conditions, reads it.
        {"the sample at 25 kV alone", [](SampleRecord& s, AnalysisRecord&) { s.KiloVolts = 25; }},
        {"the sample at 35 degrees alone", [](SampleRecord& s, AnalysisRecord&) { s.TakeOffs = 35; }},
        // The standards have no oxygen channel: what an earlier call added
        // is not taken out of theirs, and the results are as measured.
        {"oxygen an earlier line left added to channel 2",
         [](SampleRecord&, AnalysisRecord& a) {
             a.OxygenChannelAddedTo = 2;
             a.OxygenChannelAddedOxygen = 3.5f;
             a.OxygenChannelAfterAdding = 1002;
         }},
        {"another quartz", {}, [this] { MakeStandards(45.5f); }, [this] { MakeStandards(46.74f); }},
    };
    // Every case begins on a record an earlier sample left, with values no
    // call writes where a replay could write what the call does not.
    const auto outputs = [&](std::size_t k) {
        const Case& c = cases[k];
        c.apply();
        auto s = std::make_unique<SampleRecord>(*unknown);
        auto a = std::make_unique<AnalysisRecord>();
        InitStandards(*a);
        for (int i = 1; i <= MAXCHAN; ++i) {
            a->WtPercents[i] = 1000.0f + static_cast<float>(i);
            a->StdKFactors[i] = a->StdAssignedPercents[i] = -1.0f - static_cast<float>(i);
            a->Symbols[i] = "x" + std::to_string(i);
        }
        if (c.change) c.change(*s, *a);
        auto t = std::make_unique<SampleRecord>();
        UpdateStdElements(*a, *s, *t);
        EXPECT_NO_THROW(UpdateStdKfacs(*a, *s, *t)) << c.what;
        EXPECT_TRUE(op().boxes.empty()) << c.what << ": " << (op().boxes.empty() ? "" : op().boxes.back().text);
        c.undo();
        return Outputs(*a, *t);
    };

    std::vector<std::vector<std::uint32_t>> alone;
    for (std::size_t k = 0; k < std::size(cases); ++k) alone.push_back(outputs(k));
    for (std::size_t k = 1; k < std::size(cases); ++k) {
        if (std::string(cases[k].what).rfind("oxygen", 0) != 0) {
            EXPECT_NE(alone[k], alone[0]) << cases[k].what;
        }
    }
    // The flag alone tells the two apart, so a key without it would serve one for the other.
    const auto of = [&](std::string_view what) {
        for (std::size_t k = 0; k < std::size(cases); ++k)
            if (cases[k].what == what) return alone[k];
        ADD_FAILURE() << what;
        return std::vector<std::uint32_t>();
    };
    EXPECT_NE(of("Fe on kb"), of("Fe on kb left out of the quantification"));

    const RepeatedWorkScope batch;
    // Each case three times over: the standards' records built, the k-factors
    // kept, then replayed; the next case first meets what this one kept.
    for (int pass = 1; pass <= 2; ++pass)
        for (std::size_t k = 0; k < std::size(cases); ++k)
            for (int time = 1; time <= 3; ++time) {
                SCOPED_TRACE(std::string(cases[k].what) + ", pass " + std::to_string(pass) + ", time " +
                             std::to_string(time));
                EXPECT_EQ(outputs(k), alone[k]);
            }
}

}  // namespace
}  // namespace tarvelin
