// The check of every kept result against a fresh computation, which the test
// programs turn on and the shipped program never does.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "base/log.h"
#include "base/repeated_work.h"
#include "support/kept_checks.h"
#include "support/source_tree.h"

namespace tarvelin {
namespace {

// A record kept whole: a number, a text, a one-based array and a list.
struct KeptProbe {
    // One field for each kind of comparison: bits of a number, characters of a text, elements of a
    // fixed array and the items of a list.
    float Value = 0;
    std::string Name;
    Array1<double, 3> Depths{};
    std::vector<int> Rows;
};
// The pointer has no name because it only selects the overload by record type; no record is needed
// to get the field list. A field added to the record must be added here as well, or it is not
// compared.
auto KeptFieldsOf(const KeptProbe*) {
    return std::tuple{KeptField{"Value", &KeptProbe::Value}, KeptField{"Name", &KeptProbe::Name},
                      KeptField{"Depths", &KeptProbe::Depths}, KeptField{"Rows", &KeptProbe::Rows}};
}

// The same record with its list left out of its fields.
struct KeptProbeShort : KeptProbe {};
// An exact match for this type is preferred over converting the pointer to its base. Without this
// overload the complete list of KeptProbe would be used and nothing would appear left out.
auto KeptFieldsOf(const KeptProbeShort*) {
    return std::tuple{KeptField{"Value", &KeptProbeShort::Value}, KeptField{"Name", &KeptProbeShort::Name},
                      KeptField{"Depths", &KeptProbeShort::Depths}};
}

// The catcher must exist before CheckKept runs, since it collects the differences reported during
// its lifetime.
std::vector<std::string> Compared(const KeptProbe& kept, const KeptProbe& fresh) {
    const test::KeptDifferencesCaught caught;
    CheckKept("The probe memo", [&](KeptComparison& c) { c.Compare("probe", kept, fresh); });
    return caught.Differences();
}

// The other tests lean on this. With the check off, CheckKept does not run the function it is
// given, and an empty list of differences would prove nothing.
TEST(KeptCheckTest, EveryTestProgramChecksEveryKeptResult) { EXPECT_TRUE(KeptResultsChecked()); }

TEST(KeptCheckTest, TheShippedProgramNeverTurnsTheCheckOn) {
    // Only the check's own declaration and definition name the switch.
    std::vector<std::string> naming;
    // This is a plain text search through the source folder, so any added call there, or even a
    // comment containing the name with its bracket, makes the test fail.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::SourceFolder())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("CheckKeptResults(") != std::string::npos)
            naming.push_back(std::filesystem::relative(entry.path(), test::SourceFolder()).string());
    }
    // Directory iteration has no specified order, so the names are sorted before they are
    // compared.
    std::sort(naming.begin(), naming.end());
    EXPECT_EQ(naming, (std::vector<std::string>{"base/kept_check.h", "base/repeated_work.cpp"}));
}

TEST(KeptCheckTest, EqualResultsAreNoDifference) {
    const KeptProbe probe{1.5f, "Fe", {}, {1, 2}};
    EXPECT_TRUE(Compared(probe, probe).empty());
    // The same bits of a NaN are the same result.
    KeptProbe nan = probe;
    // A NaN is not equal to itself under ==, so comparing by value would report a difference here.
    nan.Value = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Compared(nan, nan).empty());
}

TEST(KeptCheckTest, EachDifferenceNamesTheMemoAndTheFieldBitForBit) {
    KeptProbe kept{0.0f, "Fe", {}, {1, 2}};
    KeptProbe fresh = kept;
    fresh.Value = -0.0f;  // equal as numbers, not as bits
    fresh.Name = "Ni";
    fresh.Depths[2] = 1e-300;
    fresh.Rows.push_back(3);
    // Four differing fields make a single report with one line each. Array elements are named by
    // their one-based index, and lists of unequal length are described by their item counts, 2
    // against 3.
    const std::vector<std::string> differences = Compared(kept, fresh);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0],
              "The probe memo handed back a kept result that differs from a fresh computation:\n"
              "  probe.Value: kept 0x00000000, fresh 0x80000000\n"
              "  probe.Name: kept \"Fe\", fresh \"Ni\"\n"
              "  probe.Depths[2]: kept 0x0000000000000000, fresh 0x01a56e1fc2f8f359\n"
              "  probe.Rows: kept 2 items, fresh 3");
}

TEST(KeptCheckTest, ARecordDifferingEverywhereNamesItsFirstFields) {
    // All 20 elements differ. The report lists the first 12 and sums up the rest as "and 8 more",
    // so row[13] must not appear.
    Array1<float, 20> kept{}, fresh{};
    fresh.fill(1);
    const test::KeptDifferencesCaught caught;
    CheckKept("The wide memo", [&](KeptComparison& c) { c.Compare("row", kept, fresh); });
    ASSERT_EQ(caught.Differences().size(), 1u);
    const std::string& text = caught.Differences()[0];
    EXPECT_NE(text.find("row[12]: kept 0x00000000, fresh 0x3f800000\n  and 8 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("row[13]"), std::string::npos) << text;
}

TEST(KeptCheckTest, AFreshComputationThatFailsOrReachesOutIsADifference) {
    const test::KeptDifferencesCaught caught;
    // The exception does not leave CheckKept; it is turned into a reported difference, because the
    // kept result had been computed without failing.
    CheckKept("The failing memo", [](KeptComparison&) { throw std::runtime_error("no file"); });
    // The second computation writes to the real log, so the log state is put back to keep that
    // warning out of it.
    const LogWindowState saved = Log;
    CheckKept("The logging memo", [](KeptComparison&) { IOWriteLog("a warning the kept computation never wrote"); });
    Log = saved;
    ASSERT_EQ(caught.Differences().size(), 2u);
    EXPECT_EQ(caught.Differences()[0],
              "The failing memo handed back a kept result that differs from a fresh computation:\n"
              "  the fresh computation: failed where the kept one did not");
    EXPECT_EQ(caught.Differences()[1],
              "The logging memo handed back a kept result that differs from a fresh computation:\n"
              "  the fresh computation: wrote to the log or reached the operator");
}

TEST(KeptCheckTest, NothingIsComputedAfreshWhileTheCheckIsOff) {
    // An empty report function turns the check off, and the previous one is returned. It is put
    // back before the last expectation so that later tests are checked again.
    const KeptDifferenceReport report = CheckKeptResults({});
    EXPECT_FALSE(KeptResultsChecked());
    bool ran = false;
    CheckKept("The memo", [&](KeptComparison&) { ran = true; });
    CheckKeptResults(report);
    EXPECT_FALSE(ran);
}

// Fresh is what the program computes outside a batch: nothing found or kept
// meanwhile, and what the batch kept still there afterwards.
TEST(KeptCheckTest, TheFreshComputationRunsWithTheBatchSetAside) {
    RepeatedWorkMemo<int> memo(4);
    const RepeatedWorkScope batch;
    const std::uint64_t generation = RepeatedWorkGeneration();
    memo.Keep("key", 7);
    // The flag proves that the function below was run; otherwise its expectations would be skipped
    // unnoticed.
    bool ran = false;
    CheckKept("The memo", [&](KeptComparison&) {
        ran = true;
        // Generation 0 means no batch is active. The memo then finds nothing, not even "key" kept
        // just before, and Keep stores nothing, which is why "other" is still absent afterwards.
        EXPECT_EQ(RepeatedWorkGeneration(), 0u);
        EXPECT_EQ(memo.Find("key"), nullptr);
        memo.Keep("other", 8);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(RepeatedWorkGeneration(), generation);
    ASSERT_NE(memo.Find("key"), nullptr);
    EXPECT_EQ(*memo.Find("key"), 7);
    EXPECT_EQ(memo.Find("other"), nullptr);
}

// Every record a memo keeps whole is compared to its last field.
TEST(KeptCheckTest, TheFieldListsOfTheRecordsKeptWholeLeaveNoFieldOut) {
    EXPECT_EQ(KeptFieldsLeftOut<SampleRecord>(), std::vector<std::string>{});
    EXPECT_EQ(KeptFieldsLeftOut<SampleRecord::StoredBeamValues>(), std::vector<std::string>{});
    EXPECT_EQ(KeptFieldsLeftOut<AnalysisRecord>(), std::vector<std::string>{});
    EXPECT_EQ(KeptFieldsLeftOut<KeptProbe>(), std::vector<std::string>{});
    // This record lacks Rows in its list, so it shows that the test can fail. The gap is described
    // by the last listed field before it, because the name of an unlisted field is not known.
    EXPECT_EQ(KeptFieldsLeftOut<KeptProbeShort>(), std::vector<std::string>{"what lies after Depths"});
}

}  // namespace
}  // namespace tarvelin
