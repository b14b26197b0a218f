// The sample label and the channel blocks of the log printouts.

#include <gtest/gtest.h>

#include "base/sample_record.h"
#include "base/settings.h"
#include "physics/type_helpers.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Checks two text helpers and a channel range helper against literal strings and numbers. Each
// test walks a table, fills a fresh record per row and makes one call, so rows share no record.
// The range test also writes the extended format flag into the global settings, which is why the
// fixture holds them in a Restore member.
class TypeHelpersTest : public test::CoreTest {
protected:
    test::Restore<ProgramSettings> savedSettings_{Settings};
};

TEST_F(TypeHelpersTest, SampleLabels) {
    // Numbers are right-aligned, so 12 and 160 end in the same column. Type 1 shows its set unless
    // that is 0. Type 2 shows no set, but a set of -1 turns its prefix from Un to St.
    struct Case {
        int type, number, set;
        const char* label;
    } cases[] = {
        {1, 12, 2, "St   12 Set   2 Fayalite"},
        {1, 160, 0, "St  160 Fayalite"},
        {2, 3, 1, "Un    3 Fayalite"},
        {3, 4, 1, "Wa    4 Fayalite"},
        {2, 5, -1, "St    5 Fayalite"},
        {4, 5, 1, ""},
    };
    for (const auto& c : cases) {
        SampleRecord sample;
        sample.Types = static_cast<std::int16_t>(c.type);
        sample.Numbers = static_cast<std::int16_t>(c.number);
        sample.Sets = static_cast<std::int16_t>(c.set);
        sample.Names = "Fayalite";
        EXPECT_EQ(TypeLoadString(sample), c.label);
    }
}

TEST_F(TypeHelpersTest, DescriptionBlocks) {
    struct Case {
        int set;
        bool combined;
        int method;
        const char* description;
        std::string text;
    };
    // Shared by the cases with set 1. The case with set 0 spells out its own label, because type 2
    // then gets the prefix St and also loses the beam current and size.
    const std::string label = "Un    3 Basalt";
    const Case cases[] = {
        {1, false, 0, "", label + "\r\nTakeOff =  40   KiloVolts =  15    Beam Current =  30   Beam Size =  .5"},
        {0, false, 0, "", "St    3 Basalt\r\nTakeOff =  40   KiloVolts =  15"},
        {1, false, 2, "glass chip",
         label + "\r\nTakeOff =  40   KiloVolts =  15    Beam Current =  30   Beam Size =  .5"
                 "\r\nColumn Condition Method Specified (2), Column Condition String = SpotA\r\nglass chip"},
        {1, true, 2, "glass chip", label + "\r\nglass chip"},
    };
    for (const auto& c : cases) {
        SampleRecord sample;
        sample.Types = 2;
        sample.Numbers = 3;
        sample.Sets = static_cast<std::int16_t>(c.set);
        sample.Names = "Basalt";
        sample.TakeOffs = 40;
        sample.KiloVolts = 15;
        sample.BeamCurrents = 30;
        sample.BeamSizes = 0.5f;
        sample.CombinedConditionsFlag = c.combined;
        sample.ColumnConditionMethods = static_cast<std::int16_t>(c.method);
        sample.ColumnConditionStrings = "SpotA";
        sample.Descriptions = c.description;
        EXPECT_EQ(TypeLoadDescription(sample), c.text) << c.set << c.combined << c.method;
    }
}

// Blocks hold 8 channels, or 4 for type 3, so block 2 starts at 9 or 5. The end is cut to the
// count, 10 analysed or 14 in all, and a first beyond last marks an empty block.
TEST_F(TypeHelpersTest, ChannelBlocks) {
    struct Case {
        int type, kind, block;
        std::int16_t lastBefore;
        bool extended;
        int first, last;
        const char* what;
    } cases[] = {
        {2, 1, 1, 0, false, 1, 8, "first block of analysed channels"},
        {2, 1, 2, 0, false, 9, 10, "second block ends at the analysed count"},
        {2, 1, 3, 0, false, 17, 10, "past the end: first beyond last"},
        {2, 2, 2, 0, false, 9, 14, "all channels"},
        {3, 1, 2, 0, false, 5, 8, "wavescans print 4 per block"},
        {2, 3, 1, 0, false, 11, 14, "specified channels start after the analysed"},
        {2, 3, 2, 14, false, 15, 14, "a later block starts after the previous last"},
        {2, 1, 1, 0, true, 1, 10, "extended: one block"},
        {2, 2, 2, 0, true, 15, 14, "extended: later blocks start beyond the count"},
        {2, 3, 1, 0, true, 11, 14, "extended: the specified channels"},
    };
    for (const auto& c : cases) {
        SampleRecord sample;
        sample.Types = static_cast<std::int16_t>(c.type);
        sample.AnalyzedChannelCount = 10;
        sample.ChannelCount = 14;
        Settings.ExtendedFormat = c.extended;
        // The last channel is input as well as output: block 2 of kind 3 continues from it, so 14
        // gives a first of 15. No case expects -1, so a first left unset fails.
        std::int16_t first = -1, last = c.lastBefore;
        TypeGetRange(c.kind, c.block, first, last, sample);
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
}

}  // namespace
}  // namespace tarvelin
