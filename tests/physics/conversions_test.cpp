// Composition conversions over the shipped element table.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "physics/conversions.h"
#include "physics/statistics.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// Binary mode keeps the line ends of the table as they are on disk. A file that cannot be opened
// fails the expectation without stopping the test: an empty string goes on to the table reader, so
// later failures in the same test may only follow from this one.
std::string Shipped(const std::string& name) {
    std::ifstream in(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using test::ShownBox;

// One channel of a test sample with its oxide formula: {"al", 2, 3} stands for Al2O3, and an
// oxygen count of 0 for an element that binds no oxygen.
struct Channel {
    const char* symbol;
    int cations, oxygens;
};

// Loads the shipped crystal and element tables into the shared globals before each test and holds
// the arrays that the conversions read and write. The Restore members are constructed with the
// fixture, before SetUp runs, so they are given the globals as they were before the tests change
// them.
class ConversionsTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The tables start from their defaults, so nothing an earlier test left in them can mix
        // with what the two Init calls below read.
        Tables = ConfigTables{};
        // Only the name matters here: the element data come from Shipped, while this path is
        // quoted in the message about an unknown symbol, which the tests compare in full.
        Files.ElementsFile = "/program/ELEMENTS.DAT";
        InitVocabularies();
        // The log has to start empty because one test compares the whole buffer with the single
        // message it expects.
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
        TableReader crystals(Shipped("CRYSTALS.DAT"));
        InitCrystals(crystals);
        TableReader elements(Shipped("ELEMENTS.DAT"));
        InitElements(elements);
        // Channels count from 1 and the total goes in the row after the last channel, so the row
        // dimension is one larger than MAXCHAN.
        analysis.LineWtPercents.Redim(MAXCHAN + 1, MAXROW);
        analysis.LineConvertedPercents.Redim(MAXCHAN + 1, MAXROW);
    }

    // Unknown 3 "basalt" with the channels (the first `analyzed` measured)
    // and one line per entry of `lines` (weight percents by channel); line j
    // is numbered 10 + j and is good unless listed in `deleted`.
    SampleRecord MakeSample(const std::vector<Channel>& channels, int analyzed,
                            const std::vector<std::vector<float>>& lines, const std::vector<int>& deleted = {}) {
        // Besides building the record, this writes the weight percents into the fixture's own
        // analysis, so a second call overwrites the lines of the first. Each entry of `lines`
        // needs a value for every channel, since the copy below indexes it without a check.
        SampleRecord s;
        s.Types = 2;
        s.Numbers = 3;
        s.Names = "basalt";
        s.ChannelCount = static_cast<std::int16_t>(channels.size());
        s.AnalyzedChannelCount = static_cast<std::int16_t>(analyzed);
        for (int ch = 1; ch <= s.ChannelCount; ++ch) {
            const Channel& c = channels[static_cast<std::size_t>(ch - 1)];
            // The position in the symbol table serves as the atomic number, which is why 8 marks
            // oxygen below. A symbol that is not found gets atomic weight 0 and its own text as
            // label, so a test can still build a sample with a made-up element.
            const int z = IPOS1(MAXELM, c.symbol, Tables.ElementSymbols);
            s.Symbol[ch] = c.symbol;
            s.NumCat[ch] = static_cast<std::int16_t>(c.cations);
            s.NumOxd[ch] = static_cast<std::int16_t>(c.oxygens);
            s.AtomicWeight[ch] = z > 0 ? Tables.ElementAtomicWeights[z] : 0;
            s.ElementLabel[ch] = z > 0 ? Tables.ElementDisplaySymbols[z] : c.symbol;
            if (z == 8) s.OxygenChannel = static_cast<std::int16_t>(ch);
        }
        // An empty `lines` gives no data rows and leaves the analysis arrays alone, which suits
        // the tests that need only a composition or its formulas.
        s.DataRows = static_cast<std::int16_t>(lines.size());
        s.CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        for (int j = 1; j <= s.DataRows; ++j) {
            s.Number[j] = static_cast<std::int16_t>(10 + j);
            s.Status[j] = 1;
            for (int ch = 1; ch <= s.ChannelCount; ++ch)
                analysis.LineWtPercents(ch, j) = lines[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(ch - 1)];
        }
        // `deleted` holds line positions counted from 1, not the numbers 10 + j. It is applied
        // after the loop has marked every line good and before the good lines are counted: four
        // lines with {3} deleted give a count of 3.
        for (int j : deleted) s.Status[j] = 0;
        for (int j = 1; j <= s.DataRows; ++j) s.GoodDataRows = static_cast<std::int16_t>(s.GoodDataRows + (s.Status[j] != 0));
        return s;
    }

    // The default of -9 is a value that no conversion tested here should give, so a cell that was
    // left alone can be told from one that was set to zero.
    void Sentinel(int value = -9) { analysis.LineConvertedPercents.Fill(static_cast<float>(value)); }
    float Converted(int row, int line) const { return analysis.LineConvertedPercents(row, line); }

    // Expects exactly one message box since the last clear, so a test that provokes several
    // refusals must clear the boxes between them. The static empty box gives the reference
    // something to refer to when none was shown, and the test then fails on the comparison instead
    // of reading an empty list.
    const ShownBox& OnlyBox() {
        EXPECT_EQ(op().boxes.size(), 1u);
        static const ShownBox none;
        return op().boxes.empty() ? none : op().boxes.back();
    }

    AnalysisRecord analysis;
    AnalysisLineResults results;

private:
    test::Restore<ConfigTables> savedTables_{Tables};
    test::Restore<ProgramFiles> savedFiles_{Files};
    test::Restore<VocabularyLists> savedVocabularies_{Vocabularies};
    test::Restore<LogWindowState> savedLog_{Log};
};

// Each element goes to oxide and back with its default formula, so a wrong factor in one direction
// shows even where no published number is at hand.
TEST_F(ConversionsTest, ElementAndOxideOfEveryShippedFormula) {
    for (int z = 1; z <= MAXELM; ++z) {
        const std::string& symbol = Tables.ElementSymbols[z];
        const int n = Tables.ElementCations[z], o = Tables.ElementOxygens[z];
        const float oxide = ConvertElmToOxd(10, symbol, n, o);
        EXPECT_NEAR(ConvertOxdToElm(oxide, symbol, n, o), 10, 1e-5) << symbol;
        // Bound oxygen can only add weight; with no oxygen in the formula the factor has to be
        // exactly one.
        if (o > 0) {
            EXPECT_GT(oxide, 10) << symbol;
        } else {
            EXPECT_FLOAT_EQ(oxide, 10) << symbol;
        }
    }
    // Published oxide factors (oxide over element weight).
    EXPECT_NEAR(ConvertElmToOxd(1, "si", 1, 2), 2.1393f, 1e-4);
    // The padded capitals show that case and surrounding blanks do not matter. For Al2O3 the
    // factor is (53.96 + 48.00) / 53.96, about 1.8895.
    EXPECT_NEAR(ConvertElmToOxd(1, " AL ", 2, 3), 1.8895f, 1e-4);
    EXPECT_NEAR(ConvertElmToOxd(1, "fe", 1, 1), 1.2865f, 1e-4);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ConversionsTest, UnknownSymbolsAndZeroCationsAreRefused) {
    // The same text is expected for "xx" and " xx", so the message must quote the symbol without
    // its leading blank.
    const std::string unknown = "Unknown element symbol \"xx\": it is not in the element table /program/ELEMENTS.DAT";
    EXPECT_THROW(ConvertElmToOxd(5, "xx", 1, 1), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertElmToOxd");
    EXPECT_EQ(OnlyBox().text, unknown);
    op().boxes.clear();
    EXPECT_THROW(ConvertOxdToElm(5, " xx", 1, 1), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertOxdToElm");
    EXPECT_EQ(OnlyBox().text, unknown);
    op().boxes.clear();
    // Oxygens with no cations to bind them: refused as the matrix
    // correction's set-up refuses them, naming the element.
    EXPECT_THROW(ConvertElmToOxd(5, "si", 0, 2), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertElmToOxd");
    EXPECT_EQ(OnlyBox().text, "Element si has no cations specified");
    EXPECT_EQ(OnlyBox().style, MsgBoxStyle::Stop);
    op().boxes.clear();
    EXPECT_THROW(ConvertOxdToElm(5, "si", 0, 2), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertOxdToElm");
    EXPECT_EQ(OnlyBox().text, "Element si has no cations specified");
}

// Zero cations are refused only when there are oxygens to bind. Without oxygens the cation count
// must not enter the result, or an oxygen channel entered as 0 and 0 would divide by zero.
TEST_F(ConversionsTest, AnElementBoundToNoOxygenIsItsOwnOxideWhateverItsCations) {
    // Oxygen entered alone (no cations, no oxygens) and fluorine as the
    // element table has it (1 cation, no oxygens).
    for (const auto& [symbol, cations] : {std::pair{"o", 0}, std::pair{"o", 1}, std::pair{"f", 0}, std::pair{"f", 1}}) {
        EXPECT_FLOAT_EQ(ConvertElmToOxd(12.5f, symbol, cations, 0), 12.5f) << symbol << " " << cations;
        EXPECT_FLOAT_EQ(ConvertOxdToElm(12.5f, symbol, cations, 0), 12.5f) << symbol << " " << cations;
    }
    // A line of silica with its oxygen channel entered alone: SiO2 and the
    // oxygen's own percent, as the oxide basis shows them.
    const SampleRecord s = MakeSample({{"si", 1, 2}, {"o", 0, 0}}, 2, {{46.74f, 53.26f}});
    ConvertWtsToOxide(1, analysis, s);
    EXPECT_NEAR(analysis.OxidePercents[1], 100, 0.05);
    EXPECT_FLOAT_EQ(analysis.OxidePercents[2], 53.26f);
    // The two routines differ in the oxygen row. ConvertWtsToOxide passes the 53.26 % through,
    // while the oxide basis takes off what silicon binds, 46.74 x 1.1393 = 53.25, and leaves about
    // 0.01.
    ConvertWeight(ConvertMode::Oxide, 0, analysis, s, results);
    EXPECT_NEAR(Converted(1, 1), 100, 0.05);
    EXPECT_NEAR(Converted(2, 1), 0, 0.05);
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ConversionsTest, SilicaAsOxideKeepsTheTotal) {
    const SampleRecord s = MakeSample({{"si", 1, 2}, {"o", 1, 0}}, 2, {{46.74f, 53.26f}});
    ConvertWeight(ConvertMode::Oxide, 0, analysis, s, results);
    EXPECT_NEAR(Converted(1, 1), 100, 0.05);  // SiO2
    EXPECT_NEAR(Converted(2, 1), 0, 0.05);    // oxygen beyond the cations' own
    EXPECT_NEAR(Converted(3, 1), 100, 1e-4);  // total
    ConvertWtsToOxide(1, analysis, s);
    EXPECT_NEAR(ConvertOxygenFromCations2(1, analysis, s), 53.26f, 0.05);
    EXPECT_TRUE(op().boxes.empty());
}

// Oxygen calculated by stoichiometry is all bound to the cations: in the
// oxide basis its row is a true zero (printed ".000", never "-.000"), while
// a measured excess or deficit of oxygen stays as it is.
TEST_F(ConversionsTest, OxygenByStoichiometryLeavesATrueZeroInTheOxideBasis) {
    // `channels` has one entry more than `cations`: oxygen comes last, and its percent is worked
    // out in the loop from the other channels. The two lists must keep the same order.
    struct Case {
        const char* what;
        std::vector<Channel> channels;
        std::vector<float> cations;  // weight percents of the cations
        float excess;                // oxygen beyond the bound, 0 by stoichiometry
        const char* printed;
    };
    const Case cases[] = {
        {"basalt", {{"si", 1, 2}, {"al", 2, 3}, {"fe", 1, 1}, {"mg", 1, 1}, {"ca", 1, 1}, {"na", 2, 1}, {"o", 1, 0}},
         {23.1f, 7.9f, 8.6f, 4.3f, 7.8f, 1.9f}, 0, "    .000"},
        {"olivine", {{"mg", 1, 1}, {"fe", 1, 1}, {"si", 1, 2}, {"o", 1, 0}}, {29.9f, 7.6f, 19.2f}, 0, "    .000"},
        {"rhyolite", {{"si", 1, 2}, {"al", 2, 3}, {"k", 2, 1}, {"na", 2, 1}, {"o", 1, 0}},
         {35.6f, 6.9f, 3.7f, 2.6f}, 0, "    .000"},
        {"measured excess", {{"si", 1, 2}, {"o", 1, 0}}, {46.74f}, 0.25f, "    .250"},
        {"measured deficit", {{"si", 1, 2}, {"o", 1, 0}}, {46.74f}, -0.125f, "   -.125"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bound oxygen summed in double precision and in another order
        // than the conversion sums it.
        double bound = 0;
        // The index is unsigned, so it is tested before it is lowered: six cations are visited as
        // 5 down to 0. Each term is the oxide weight less the element weight, which is the oxygen
        // that cation binds.
        for (std::size_t k = c.cations.size(); k-- > 0;)
            bound += ConvertElmToOxd(c.cations[k], c.channels[k].symbol, c.channels[k].cations,
                                     c.channels[k].oxygens) -
                     static_cast<double>(c.cations[k]);
        std::vector<float> line = c.cations;
        line.push_back(static_cast<float>(bound) + c.excess);
        // The same composition on two lines shows whether a sum is carried over from one line to
        // the next. Oxygen lies beyond the analyzed count, so it is a specified channel.
        const SampleRecord s = MakeSample(c.channels, static_cast<int>(c.cations.size()), {line, line});
        ConvertWeight(ConvertMode::Oxide, 0, analysis, s, results);
        const int oxygen = s.OxygenChannel;
        for (int j = 1; j <= 2; ++j) {
            // Exact equality is intended: a rounding residue left by the two ways of summing would
            // pass a tolerance but could still print with a minus sign.
            if (c.excess == 0) {
                EXPECT_EQ(Converted(oxygen, j), 0.0f);
            }
            // A negative zero compares equal to 0.0f, so the printed text is needed to check the
            // sign as well.
            EXPECT_EQ(FormatA8(Converted(oxygen, j), Fmt8d3), c.printed);
        }
    }
}

TEST_F(ConversionsTest, LineBases) {
    // Forsterite Mg2SiO4 on lines 1 and 4, too few atoms on line 2, line 3
    // deleted; oxygen is a specified channel.
    const std::vector<float> fo = {34.551f, 19.962f, 45.487f};
    SampleRecord s = MakeSample({{"mg", 1, 1}, {"si", 1, 2}, {"o", 1, 0}}, 2,
                                {fo, {0.05f, 0.02f, 0.05f}, {30, 20, 40}, fo}, {3});
    // Scaling 2.843 oxygens to 4 turns 1.422 Mg into 2 and 0.711 Si into 1, so the formula total
    // is 7.
    s.FormulaElements = "o";
    s.FormulaRatios = 4;
    s.CorrectedCounts(1, 1) = 250;
    s.CorrectedCounts(2, 1) = 900;
    // Channel 1 then has the k-ratio 250 / 1000 = 0.25. Channel 2 has counts but nothing to divide
    // them by, so its weight percent stands in and enters the total as it is.
    results.AnalysisStdCounts[1][1] = 1000;  // channel 2 has no standard intensity

    // `row` is the channel, or 4 for the total of the three channels. `line` is the line asked for
    // and `atLine` the line whose result is read; they differ where a case checks that other lines
    // are left alone.
    const struct {
        const char* what;
        int mode, line;
        int row, atLine;
        float expected;
    } cases[] = {
        {"elemental copy", 1, 0, 2, 1, 19.962f},
        {"elemental total", 1, 0, 4, 1, 100},
        {"atomic Mg", 3, 0, 1, 1, 200.0f / 7},
        {"atomic O", 3, 0, 3, 4, 400.0f / 7},
        {"atomic total", 3, 0, 4, 1, 100},
        {"formula Mg on 4 O", 4, 0, 1, 1, 2},
        {"formula Si", 4, 0, 2, 4, 1},
        {"formula total", 4, 0, 4, 1, 7},
        {"k-ratio", 5, 0, 1, 1, 0.25f},
        {"no standard intensity keeps the weight percent", 5, 0, 2, 1, 19.962f},
        {"specified channel keeps its weight percent", 5, 0, 3, 1, 45.487f},
        {"k-ratio total", 5, 0, 4, 1, 0.25f + 19.962f + 45.487f},
        {"a deleted line gets zeros", 1, 0, 1, 3, 0},
        {"deleted line, total row", 3, 0, 4, 3, 0},
        {"too few atoms: zeros", 3, 0, 1, 2, 0},
        {"only the line asked for", 3, 4, 1, 4, 200.0f / 7},
        {"other lines untouched", 3, 4, 1, 1, -9},
        {"mode 0 does nothing", 0, 0, 1, 1, -9},
    };
    for (const auto& c : cases) {
        // Every case writes to the same array. Without a fresh fill, the untouched lines would
        // still hold numbers from the case before.
        Sentinel();
        ConvertWeight(c.mode, c.line, analysis, s, results);
        EXPECT_NEAR(Converted(c.row, c.atLine), c.expected, 2e-3) << c.what;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ConversionsTest, LinesWithTooFewAtomsAreReportedOnceAndKeepTheirStatus) {
    const std::vector<float> low = {0.2f};  // 0.2 / 55.85 atoms
    const SampleRecord s = MakeSample({{"fe", 1, 1}}, 1, {{40}, low, low, {42}});
    AverageRecord before, after;
    // Averaged before the conversion as a reference: if ConvertWeight changed the weight percents
    // of the low lines, the second average would differ.
    MathArrayAverage(before, analysis.LineWtPercents, s.DataRows, 1, s);

    const std::vector<int> unconverted = ConvertWeight(ConvertMode::Atomic, 0, analysis, s, results);

    // The return value lists line positions, 2 and 3, while the message names the same lines by
    // their numbers, 12 and 13.
    EXPECT_EQ(unconverted, (std::vector<int>{2, 3}));
    // Iron is the only element, so a line that can be converted gives exactly 100 atomic percent
    // whatever its total.
    EXPECT_FLOAT_EQ(Converted(1, 1), 100);
    EXPECT_FLOAT_EQ(Converted(1, 4), 100);
    EXPECT_EQ(s.GoodDataRows, 4);
    MathArrayAverage(after, analysis.LineWtPercents, s.DataRows, 1, s);
    EXPECT_EQ(after.Averages[1], before.Averages[1]);

    const std::string text =
        "There is an insufficient total number of atoms (usually caused by low totals) to calculate atomic ratios "
        "for sample Un 3 basalt. Please delete the data points (lines 12, 13) or remove the atomic percent or "
        "formula calculation.\r\n\r\nThese lines show zeros in this table; the line status and the averages of the "
        "sample are not changed.";
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_TRUE(op().timedBoxes.empty());  // nothing holds the calculation up
    ASSERT_EQ(op().notices.size(), 1u);
    EXPECT_EQ(op().notices[0].title, "ConvertWeight");
    EXPECT_EQ(op().notices[0].text, text);
    // Comparing the whole buffer also proves that the two low lines share one entry instead of
    // being logged one by one.
    EXPECT_EQ(Log.LogBuffer, text + "\r\n");
}

TEST_F(ConversionsTest, FormulaBasis) {
    SampleRecord s = MakeSample({{"mg", 1, 1}, {"si", 1, 2}, {"o", 1, 0}}, 3,
                                {{0, 46.74f, 53.26f}, {34.551f, 19.962f, 45.487f}});
    s.FormulaRatios = 4;

    // Basis present at 0 %: that line is left out and reported.
    s.FormulaElements = "mg";
    Sentinel();
    EXPECT_EQ(ConvertWeight(ConvertMode::Formula, 0, analysis, s, results), std::vector<int>{1});
    EXPECT_FLOAT_EQ(Converted(1, 1), 0);
    EXPECT_NEAR(Converted(1, 2), 4, 1e-4);
    ASSERT_EQ(op().notices.size(), 1u);
    // With one line the wording is singular throughout; the test before this one covers the plural
    // form.
    EXPECT_EQ(op().notices[0].text,
              "There is an insufficient concentration of the formula basis element Mg (usually caused by a very low "
              "concentration of the element), to calculate a formula for sample Un 3 basalt. Please delete the data "
              "point (line 11) or change the formula basis element.\r\n\r\nThe line shows zeros in this table; the "
              "line status and the averages of the sample are not changed.");

    // Basis missing from the channels: refused, nothing converted after it.
    s.FormulaElements = "ca";
    Sentinel();
    EXPECT_THROW(ConvertWeight(ConvertMode::Formula, 0, analysis, s, results), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertWeight");
    EXPECT_EQ(OnlyBox().text, "Element ca is an invalid formula element for sample Un 3 basalt");
    EXPECT_EQ(OnlyBox().style, MsgBoxStyle::Exclamation);
    EXPECT_FLOAT_EQ(Converted(1, 2), -9);
}

// The made-up symbol passes through MakeSample with atomic weight 0, and it is the element
// conversion called by ConvertWeight that refuses it, hence the title of the box.
TEST_F(ConversionsTest, OxideBasisRefusesAnUnknownSymbol) {
    const SampleRecord s = MakeSample({{"qq", 1, 1}}, 1, {{10}});
    EXPECT_THROW(ConvertWeight(ConvertMode::Oxide, 0, analysis, s, results), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertElmToOxd");
}

// Two halogen atoms take the place of one oxygen, so each percent counts as oxygen / (2 x halogen
// weight): 15.999 / 37.997 = 0.42107 for fluorine. A second fluorine entry adds nothing, so {1, 5}
// still gives 0.42107.
TEST_F(ConversionsTest, HalogensAsOxygen) {
    const float oxygen = Tables.ElementAtomicWeights[8];
    const struct {
        const char* what;
        std::vector<std::string> symbols;
        std::vector<float> percents;
        float expected;
    } cases[] = {
        {"1 % F", {"si", "f"}, {40, 1}, oxygen / (2 * Tables.ElementAtomicWeights[9])},
        {"F and Cl", {"cl", "F"}, {2, 1}, 2 * oxygen / (2 * Tables.ElementAtomicWeights[17]) + 0.42107f},
        {"first F counts once", {"f", "f"}, {1, 5}, 0.42107f},
        {"no halogen", {"si", "o"}, {46.74f, 53.26f}, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertHalogensToOxygen(static_cast<int>(c.symbols.size()), c.symbols, c.percents), c.expected,
                    1e-4)
            << c.what;
    // Ties the 0.42107 written out in the cases to the loaded atomic weights, so a changed table
    // shows up here as well.
    EXPECT_NEAR(oxygen / (2 * Tables.ElementAtomicWeights[9]), 0.42107f, 1e-4);
}

// The halogens' rows are kept with the lists they were found in: a list
// asked again with another count, or changed in place, gives the halogens
// it holds then, and so does each of two lists asked in turn; a count
// beyond the list is refused as before.
TEST_F(ConversionsTest, HalogensFollowTheListAsItChanges) {
    const float oxygen = Tables.ElementAtomicWeights[8];
    const float perF = oxygen / (2 * Tables.ElementAtomicWeights[9]);
    const float perCl = oxygen / (2 * Tables.ElementAtomicWeights[17]);
    std::vector<std::string> symbols = {"Si", "F", "Cl"};
    const std::vector<float> percents = {40, 1, 2};
    EXPECT_NEAR(ConvertHalogensToOxygen(3, symbols, percents), perF + 2 * perCl, 1e-5);
    // The same list with a count of 2 ends before chlorine, so rows found for the longer count
    // must not be used again.
    EXPECT_NEAR(ConvertHalogensToOxygen(2, symbols, percents), perF, 1e-5);
    EXPECT_NEAR(ConvertHalogensToOxygen(3, symbols, percents), perF + 2 * perCl, 1e-5);
    // The list keeps its address and its length here, so only a look at its contents can reveal
    // the change. "Fe" must also not be taken for fluorine because of its first letter.
    symbols[1] = "Fe";
    EXPECT_NEAR(ConvertHalogensToOxygen(3, symbols, percents), 2 * perCl, 1e-5);
    symbols[2] = "F";
    EXPECT_NEAR(ConvertHalogensToOxygen(3, symbols, percents), 2 * perF, 1e-5);
    // Another list in between, as a standard's comes between a sample's lines.
    const std::vector<std::string> other = {"Cl", "Si"};
    // Chlorine now stands first and takes the first percent, 40. Returning to `symbols` and then
    // to this list again shows that neither answer is taken from the other.
    EXPECT_NEAR(ConvertHalogensToOxygen(2, other, percents), 40 * perCl, 1e-4);
    EXPECT_NEAR(ConvertHalogensToOxygen(3, symbols, percents), 2 * perF, 1e-5);
    EXPECT_NEAR(ConvertHalogensToOxygen(2, other, percents), 40 * perCl, 1e-4);
    EXPECT_TRUE(op().boxes.empty());
    EXPECT_THROW(ConvertHalogensToOxygen(4, symbols, percents), Abort);
    EXPECT_EQ(OnlyBox().title, "IPOS1");
}

TEST_F(ConversionsTest, AtomicFractionsChargeBalanceAndElectronFractions) {
    // Periclase MgO by weight: half Mg and half O atoms, charges +2 and -2.
    const std::vector<float> weights = {24.305f, 15.999f}, percents = {60.304f, 39.696f}, charges = {2, -2};
    std::vector<float> fractions(2);
    // Both quotients of percent and atomic weight are about 2.481, so each fraction is one half.
    ConvertWeightToAtomic(2, weights, percents, fractions);
    EXPECT_NEAR(fractions[0], 0.5f, 1e-4);
    EXPECT_NEAR(fractions[1], 0.5f, 1e-4);
    EXPECT_NEAR(ConvertChargeBalance(2, weights, percents, charges), 0, 1e-3);
    // The count limits the sum to magnesium, whose atom fraction is then 1 and its charge +2.
    EXPECT_NEAR(ConvertChargeBalance(1, weights, percents, charges), 2, 1e-6);  // Mg alone: +2 per atom

    // A composition that sums to zero gives zero fractions here without a message, unlike the
    // electron fractions below, which refuse it.
    ConvertWeightToAtomic(2, weights, std::vector<float>{0, 0}, fractions);
    EXPECT_EQ(fractions, (std::vector<float>{0, 0}));

    // p = 1: each element's share of the electrons, c Z / A normalised.
    const std::vector<float> z = {12, 8};
    std::vector<float> electrons(2);
    // With about 2.481 atoms of each element the electrons are 12 x 2.481 and 8 x 2.481, so the
    // shares are 12 / 20 and 8 / 20.
    ConvertWeightToElectron2(2, 1, z, weights, percents, electrons);
    EXPECT_NEAR(electrons[0], 0.6f, 1e-4);
    EXPECT_NEAR(electrons[1], 0.4f, 1e-4);
    EXPECT_TRUE(op().boxes.empty());

    std::vector<float> untouched = {-1, -1};
    EXPECT_THROW(ConvertWeightToElectron2(2, 0.85f, z, weights, std::vector<float>{0, 0}, untouched), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertWeightToElectron2");
    EXPECT_EQ(OnlyBox().text, "Sum of concentrations is zero");
    // The refusal comes before the output is written, so the caller's earlier values remain.
    EXPECT_EQ(untouched, (std::vector<float>{-1, -1}));
}

TEST_F(ConversionsTest, ExcessOxygenOfAComposition) {
    // Stoichiometric hematite Fe2O3: Fe 69.943 %, O 30.057 %.
    SampleRecord standard = MakeSample({{"fe", 2, 3}, {"o", 1, 0}}, 0, {});
    standard.ElmPercent[1] = 69.943f;
    standard.ElmPercent[2] = 30.057f;
    SampleRecord sample = MakeSample({{"fe", 2, 3}, {"si", 1, 2}}, 2, {});
    // As FeO the iron binds 69.943 x 15.999 / 55.845 = 20.04 % oxygen, which leaves about 10.02 %.
    // As Fe2O3 it binds half as much again, the whole 30.057 %.
    const float asFeO = 30.057f - 69.943f * (Tables.ElementAtomicWeights[8] / Tables.ElementAtomicWeights[26]);

    sample.OxideOrElementals = 1;
    EXPECT_NEAR(ConvertTotalToExcess(sample, standard), 0, 0.01) << "stoichiometric";
    // For an elemental sample no oxygen is taken off for the cations, so the full oxygen of the
    // composition is the excess.
    sample.OxideOrElementals = 2;
    EXPECT_FLOAT_EQ(ConvertTotalToExcess(sample, standard), 30.057f) << "elemental sample";
    sample.OxideOrElementals = 1;
    // Only the sample's formula changes; the standard keeps Fe2O3. The excess of about 10 % shows
    // which of the two formulas is used.
    sample.NumCat[1] = 1;
    sample.NumOxd[1] = 1;
    EXPECT_NEAR(ConvertTotalToExcess(sample, standard), asFeO, 0.01) << "the sample's FeO formula wins";
    // OxygenChannel of the standard still says 2 after this, so a result of zero shows that oxygen
    // is looked up by its symbol.
    standard.Symbol[2] = "s";
    EXPECT_EQ(ConvertTotalToExcess(sample, standard), 0) << "no oxygen in the composition";
}

TEST_F(ConversionsTest, MineralEndMembers) {
    // The channels are listed in another order than the results in several cases, so the elements
    // must be found by symbol. For garnet, Ca, Mg, Fe and Mn of 0.6, 0.6, 1.5 and 0.3 sum to 3 and
    // give 20, 20, 50 and 10. A missing element counts as zero, as K does in the feldspar.
    const struct {
        const char* what;
        int group;
        std::vector<Channel> channels;
        std::vector<float> atoms;
        std::vector<float> expected;
    } cases[] = {
        {"olivine Fo90", 1, {{"si", 1, 2}, {"fe", 1, 1}, {"mg", 1, 1}}, {1, 0.2f, 1.8f}, {90, 10}},
        {"feldspar without K", 2, {{"ca", 1, 1}, {"na", 2, 1}}, {0.5f, 0.5f}, {50, 50, 0}},
        {"pyroxene", 3, {{"mg", 1, 1}, {"fe", 1, 1}, {"ca", 1, 1}}, {0.9f, 0.1f, 1}, {50, 45, 5}},
        {"garnet Ca Mg Fe Mn", 4, {{"mn", 1, 1}, {"fe", 1, 1}, {"mg", 1, 1}, {"ca", 1, 1}}, {0.3f, 1.5f, 0.6f, 0.6f},
         {20, 20, 50, 10}},
        {"garnet Al Fe Cr", 5, {{"cr", 2, 3}, {"fe", 1, 1}, {"al", 2, 3}}, {0.2f, 0.2f, 1.6f}, {80, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecord s = MakeSample(c.channels, static_cast<int>(c.channels.size()), {c.atoms, c.atoms});
        s.MineralFlags = static_cast<std::int16_t>(c.group);
        Sentinel();
        for (int j = 1; j <= 2; ++j)
            for (int ch = 1; ch <= s.ChannelCount; ++ch) analysis.LineConvertedPercents(ch, j) = c.atoms[ch - 1u];
        // The end-members replace the atoms in the same array, from row 1 on, so an element's
        // input must be read before its row is overwritten.
        ConvertMinerals(analysis, s);
        for (int j = 1; j <= 2; ++j)
            for (std::size_t i = 0; i < c.expected.size(); ++i)
                EXPECT_NEAR(Converted(static_cast<int>(i) + 1, j), c.expected[i], 1e-3) << "row " << i + 1;
    }
    EXPECT_TRUE(op().boxes.empty());
}

TEST_F(ConversionsTest, MineralsStopAtAZeroSum) {
    // Olivine whose second line holds neither Mg nor Fe: the first line keeps
    // its end-members, the second stops the calculation.
    SampleRecord s = MakeSample({{"mg", 1, 1}, {"fe", 1, 1}}, 2, {{1.6f, 0.4f}, {0, 0}});
    s.MineralFlags = 1;
    for (int j = 1; j <= 2; ++j)
        for (int ch = 1; ch <= 2; ++ch) analysis.LineConvertedPercents(ch, j) = analysis.LineWtPercents(ch, j);
    EXPECT_THROW(ConvertMinerals(analysis, s), Abort);
    EXPECT_EQ(OnlyBox().title, "ConvertMinerals");
    EXPECT_EQ(OnlyBox().text, "Zero sum on line 12");
    EXPECT_NEAR(Converted(1, 1), 80, 1e-4);

    // An olivine sample without Mg or Fe channels at all: the same message.
    op().boxes.clear();
    // Row 1 of the converted array still holds the 80 from the run above. The sum is zero all the
    // same, because the only channel is silicon, which takes no part in the olivine end-members.
    SampleRecord none = MakeSample({{"si", 1, 2}}, 1, {{20}});
    none.MineralFlags = 1;
    EXPECT_THROW(ConvertMinerals(analysis, none), Abort);
    EXPECT_EQ(OnlyBox().text, "Zero sum on line 11");
}

}  // namespace
}  // namespace tarvelin
