/*
 * Checks the searches that turn a channel's identity (symbol, x-ray line, motor, crystal) into its
 * number within a sample or analysis record. Channel numbers start at 1 and 0 means not found. The
 * shared sample holds Fe three times, differing in crystal or line, so a search that left out part
 * of its key would return the wrong number. Channels up to `AnalyzedChannelCount` are analysed and
 * the rest are specified, and several searches differ just in whether they look past that count.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/channel_search.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// One channel's identity. Motor 0 with an empty crystal is used for the fixed-spectrometer channel
// Mg and the specified channel O.
struct Channel {
    const char* symbol;
    const char* xray;
    int motor;
    const char* crystal;
};

// Writes the channels from index 1 and sets both counts. Analysed channels must come first in the
// list, since `analyzed` is a count from the front. Entries beyond the list are not cleared.
void SetChannels(SampleRecord& s, std::initializer_list<Channel> channels, int analyzed) {
    int i = 0;
    for (const auto& c : channels) {
        ++i;
        s.Symbol[i] = c.symbol;
        s.Xray[i] = c.xray;
        s.Motor[i] = static_cast<std::int16_t>(c.motor);
        s.Crystal[i] = c.crystal;
    }
    s.ChannelCount = static_cast<std::int16_t>(i);
    s.AnalyzedChannelCount = static_cast<std::int16_t>(analyzed);
}

// The `Restore` members are constructed before `SetUp` runs, so they take hold of the global
// settings, tables and vocabularies before these are changed.
class ChannelSearchTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        InitVocabularies();
        // Goes together with the two crystal names below: row 3 belongs to motor 2 only while
        // there is one fixed spectrometer.
        Settings.NumberOfFixedSpecs = 1;
        Tables.CrystalNames[3][1] = "LIF";
        Tables.CrystalNames[3][2] = "PET";
        // Channels: 1..5 analysed, 6 specified.
        SetChannels(*sample, {{"Si", "ka", 1, "TAP"},
                              {"fe ", "KA", 2, "lif"},
                              {"Fe", "ka", 2, "PET"},
                              {"Mg", "ka", 0, ""},
                              {"Fe", "kb", 2, "LIF"},
                              {"O", "", 0, ""}},
                    5);
    }
    test::Restore<ProgramSettings> savedSettings_{Settings};
    test::Restore<ConfigTables> savedTables_{Tables};
    test::Restore<VocabularyLists> savedVocabularies_{Vocabularies};
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
};

// Looks up channel k of `other` in `sample`. Fe ka on PET lands on 3, not on 2, because channel 2
// has another crystal. O is channel 6, past the five analysed, so it is found only when `all` is
// true.
TEST_F(ChannelSearchTest, IPOS5FindsAChannelOfOneSampleInAnother) {
    auto other = std::make_unique<SampleRecord>();
    SetChannels(*other, {{"Fe", "ka", 2, "PET"}, {"O", "", 0, ""}, {"Ca", "ka", 3, "PET"}}, 1);
    struct Case {
        const char* what;
        bool all;
        int k;
        std::int16_t expected;
    };
    const Case cases[] = {
        {"same identity", false, 1, 3},
        {"specified channel, analysed range", false, 2, 0},
        {"specified channel, all channels", true, 2, 6},
        {"not in the other sample", true, 3, 0},
        {"k = 0", true, 0, 0},
        {"k negative", true, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(IPOS5(c.all, c.k, *other, *sample), c.expected) << c.what;
}

TEST_F(ChannelSearchTest, IPOS6SearchesTheAnalysisChannelKey) {
    auto analysis = std::make_unique<AnalysisRecord>();
    // Nothing but row 40 is filled, so the search has to run that far and match " Pet" to PET.
    analysis->Symbols[40] = "FE";
    analysis->Xrays[40] = "Ka";
    analysis->Motors[40] = 2;
    analysis->Crystals[40] = " Pet";
    EXPECT_EQ(IPOS6(3, *sample, *analysis), 40);
    EXPECT_EQ(IPOS6(2, *sample, *analysis), 0);  // crystal differs
    EXPECT_EQ(IPOS6(0, *sample, *analysis), 0);
}

TEST_F(ChannelSearchTest, SymbolAndLineSearches) {
    // Makes `IPOS9` pass over channel 2 and return 3 for Fe, while `IPOS7` and `IPOS8` still
    // return 2. It must be set before the array below, whose initialisers make the calls.
    sample->DisableQuantFlag[2] = 1;
    struct Case {
        const char* what;
        std::int16_t got, expected;
    };
    // `IPOS7` starts at n itself, so starting from 3 finds 3. `IPOS8` stops before n, so n = 3
    // finds 2 and n = 2 finds nothing.
    const Case cases[] = {
        {"IPOS7 from 1", IPOS7(1, "Fe", "ka", *sample), 2},
        {"IPOS7 from 3", IPOS7(3, "FE", "KA", *sample), 3},
        {"IPOS7 past the analysed channels", IPOS7(1, "O", "", *sample), 0},
        {"IPOS8 before 3", IPOS8(3, "fe", "ka", *sample), 2},
        {"IPOS8 before 2", IPOS8(2, "fe", "ka", *sample), 0},
        {"IPOS8 n = 1", IPOS8(1, "Si", "ka", *sample), 0},
        {"IPOS9 skips a channel left out of quantification", IPOS9("Fe", *sample), 3},
        {"IPOS9 specified element", IPOS9("o", *sample), 6},
        {"IPOS9 absent", IPOS9("Ca", *sample), 0},
        {"IPOS10 all channels", IPOS10("O", "", *sample), 6},
        {"IPOS10 other line", IPOS10("Fe", "kb", *sample), 5},
        {"IPOS10 absent", IPOS10("Fe", "la", *sample), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(ChannelSearchTest, IPOS12FindsTheChannelOfASpectrometerSetting) {
    // Motor 2 is scaler NumberOfFixedSpecs + 2 = 3, crystal 1 LIF, 2 PET.
    EXPECT_EQ(IPOS12("Fe", 1, 2, 1, *sample), 2);
    // The second argument is the line's number (1 ka, 2 kb, 3 la) and the fourth picks a crystal
    // name from the scaler's row, so 2 means PET and channel 3.
    EXPECT_EQ(IPOS12("Fe", 1, 2, 2, *sample), 3);
    EXPECT_EQ(IPOS12("Fe", 2, 2, 1, *sample), 5);
    EXPECT_EQ(IPOS12("Fe", 3, 2, 1, *sample), 0);  // no la channel: no message
    EXPECT_EQ(IPOS12("mg", 1, 0, 0, *sample), 4);  // fixed spectrometer
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ChannelSearchTest, IPOS12WarnsWhenAFixedChannelIsMissing) {
    EXPECT_THROW(IPOS12("Si", 1, 0, 0, *sample), Abort);  // Si is on motor 1, not a fixed spectrometer
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IPOS12");
    EXPECT_EQ(op().boxes[0].text, "Could not match fixed symbol and xray (Si ka) to channel number");
    EXPECT_EQ(op().boxes[0].style, 48);
    // The text is also left in the global `MessageText`, not just shown in the box.
    EXPECT_EQ(MessageText, op().boxes[0].text);
}

}  // namespace
}  // namespace tarvelin
