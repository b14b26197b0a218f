/*
 * Checks the list searches, sorts and small text helpers by calling them directly and comparing
 * returned positions, reordered copies and text. Positions count from 1, and 0 means no match.
 * Tests that expect an Abort run on a CoreTest fixture, because they go on to read the message
 * boxes recorded in op(); the others are plain tests. The element tests replace the global Tables
 * with a four-element one and put the old one back afterwards.
 */
#include <gtest/gtest.h>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/search.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

using test::CoreTest;

TEST(ListSearches, FindFirstMatchOrZero) {
    const std::vector<std::string> names = {" Si", "fe ", "Mg", "FE"};
    const std::vector<std::int16_t> ints = {3, 5, 7, 5};
    // The first entry differs from 0.1f by about one part in a million, so a comparison with a
    // tolerance would answer 1 instead of 2.
    const std::vector<float> reals = {0.1000001f, 0.1f, 2.f};
    const std::vector<std::string> words = {" apple", "Banana", "berry"};
    // "Mn" stands before "Mg" so that a match on the first letter alone would answer 1, not 4.
    const std::vector<std::string> others = {"Mn", "   ", " \xc3\xa9t ", "Mg"};

    // The searches run while the table is being built; the loop below compares stored results, and
    // the what text names the failing row.
    struct Case {
        const char* what;
        std::int16_t got, expected;
    };
    const Case cases[] = {
        {"IPOS1 trimmed, any case", IPOS1(4, "FE", names), 2},
        {"IPOS1 blanks around", IPOS1(4, "  mg  ", names), 3},
        {"IPOS1 absent", IPOS1(4, "x", names), 0},
        {"IPOS1 n = 0", IPOS1(0, "Si", names), 0},
        {"IPOS1 negative n", IPOS1(-1, "Si", names), 0},
        {"IPOS1 only within n", IPOS1(1, "fe", names), 0},
        {"IPOS1 leading blank in list", IPOS1(4, "si", names), 1},
        {"IPOS1 same first letter, another symbol", IPOS1(4, "mg", others), 4},
        {"IPOS1 blank finds a blank entry", IPOS1(4, "", others), 2},
        {"IPOS1 a byte past ASCII as it stands", IPOS1(4, "\xc3\xa9T", others), 3},
        {"IPOS2 first of two", IPOS2(4, 5, ints), 2},
        {"IPOS2 absent", IPOS2(4, 4, ints), 0},
        {"IPOS3 exact only", IPOS3(3, 0.1f, reals), 2},
        {"IPOS3 absent", IPOS3(3, 0.2f, reals), 0},
        {"IPOS4 first letter", IPOS4(3, "b", words), 2},
        {"IPOS4 trimmed, any case", IPOS4(3, " Bx", words), 2},
        {"IPOS4 leading blank in list", IPOS4(3, "A", words), 1},
        {"IPOS4 absent", IPOS4(3, "z", words), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

class SearchTest : public CoreTest {};

TEST_F(SearchTest, ReadingPastTheListIsReportedNotUndefined) {
    // With n = 3 and one name that does not match, the search must go on to position 2, which the
    // list lacks.
    const std::vector<std::string> names = {"Si"};
    EXPECT_THROW(IPOS1(3, "Fe", names), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "IPOS1");
    EXPECT_EQ(op().boxes[0].text, "Subscript out of range");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST(Sorts, ExchangeSchemeMovesCompanions) {
    const std::vector<std::int16_t> values = {5, 1, 3};
    std::vector<std::int16_t> sorted(3), positions(3);
    MiscSortIntegerArray(3, values, sorted, positions);
    EXPECT_EQ(sorted, (std::vector<std::int16_t>{1, 3, 5}));
    // For each sorted place, the position the value came from: 1 was second, 3 third and 5 first.
    EXPECT_EQ(positions, (std::vector<std::int16_t>{2, 3, 1}));
    EXPECT_EQ(values, (std::vector<std::int16_t>{5, 1, 3}));  // input untouched

    const std::vector<float> keys = {1.f, 3.f, 2.f};
    const std::vector<std::int16_t> companions = {10, 30, 20};
    std::vector<float> sortedKeys(3);
    std::vector<std::int16_t> sortedCompanions(3);
    // A first argument of 2 sorts from large to small, 1 from small to large; the companions move
    // with their keys.
    MiscSortRealArray(2, 3, companions, sortedCompanions, keys, sortedKeys);
    EXPECT_EQ(sortedKeys, (std::vector<float>{3.f, 2.f, 1.f}));
    EXPECT_EQ(sortedCompanions, (std::vector<std::int16_t>{30, 20, 10}));
    MiscSortRealArray(1, 3, companions, sortedCompanions, keys, sortedKeys);
    EXPECT_EQ(sortedCompanions, (std::vector<std::int16_t>{10, 20, 30}));

    const std::vector<std::string> names = {"b", "a", "c"};
    std::vector<std::string> sortedNames(3);
    // "b" and "c" share the key 2 and keep their order; "a" has the smallest key and moves to the
    // front.
    MiscSortStringArray(1, 3, names, sortedNames, std::vector<float>{2.f, 1.f, 2.f}, sortedKeys);
    EXPECT_EQ(sortedNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sortedKeys, (std::vector<float>{1.f, 2.f, 2.f}));
}

TEST(Sorts, OnlyTheFirstNEntries) {
    const std::vector<std::int16_t> values = {3, 2, 1};
    // The 9 marks a place beyond n = 2 that the sort must leave alone.
    std::vector<std::int16_t> sorted = {0, 0, 9}, positions(3);
    MiscSortIntegerArray(2, values, sorted, positions);
    EXPECT_EQ(sorted, (std::vector<std::int16_t>{2, 3, 9}));
}

TEST(MiscDifferenceIsSmall, RelativeToTheFirstValue) {
    struct Case {
        float a, b, tolerance;
        bool small;
    };
    // The tolerance scales with the first value: 100 at 0.02 allows less than 2, so 101 passes and
    // 102 fails. The sign does not matter. With a first value of 0 the difference is not taken as
    // it stands, since 5 passes at 1.5.
    const Case cases[] = {
        {0, 0, 0, true},       {0, 0, 1, true},         {0, 5, 0.5f, false},  {0, 5, 1.5f, true},
        {100, 101, 0.02f, true}, {100, 102, 0.02f, false}, {-100, -101, 0.02f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MiscDifferenceIsSmall(c.a, c.b, c.tolerance), c.small) << c.a << " " << c.b << " " << c.tolerance;
}

TEST_F(SearchTest, ReplaceStringSameLengthOnly) {
    std::string text = "a-b-c";
    MiscReplaceString(text, "-", "+");
    EXPECT_EQ(text, "a+b+c");

    text = "aXa";
    MiscReplaceString(text, "x", "y");  // letter case counts
    EXPECT_EQ(text, "aXa");

    text = "abab";
    MiscReplaceString(text, "ab", "ba");  // each pass starts again from the beginning
    // The steps are abab, baab, baba, bbaa; one pass from left to right would end at baba.
    EXPECT_EQ(text, "bbaa");

    text = "keep";
    EXPECT_THROW(MiscReplaceString(text, "ke", "kee"), Abort);
    EXPECT_EQ(text, "keep");
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscReplaceString");
    EXPECT_EQ(op().boxes[0].text, "Strings are different length");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST_F(SearchTest, ParseStringTakesWordsOneByOne) {
    // Each call takes one quoted word off the front of line, drops the quotes and lower-cases it.
    // The second also uses up the trailing blanks, which leaves the third nothing to take.
    std::string line = "  \"Si\" \"Ka\"  ";
    std::string word;
    MiscParseStringToString(line, word);
    EXPECT_EQ(word, "si");
    MiscParseStringToString(line, word);
    EXPECT_EQ(word, "ka");
    EXPECT_EQ(line, "");
    EXPECT_THROW(MiscParseStringToString(line, word), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscParseStringToString");
    EXPECT_EQ(op().boxes[0].text, "Empty string");
}

class ElementSearchTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        saved_ = Tables;
        // Starting from empty tables makes the four symbols below the only known ones; the index
        // is the atomic number.
        Tables = {};
        const std::pair<int, const char*> elements[] = {{8, "O"}, {14, "Si"}, {26, "Fe"}, {54, "Xe"}};
        for (auto [z, symbol] : elements) {
            Tables.ElementSymbols[z] = symbol;
            Tables.ElementDisplaySymbols[z] = symbol;
        }
    }
    void TearDown() override {
        Tables = saved_;
        CoreTest::TearDown();
    }
    ConfigTables saved_;
};

TEST_F(ElementSearchTest, SymbolFromString) {
    EXPECT_EQ(MiscGetSymbolFromString("Fe2O3"), "Fe");
    EXPECT_EQ(MiscGetSymbolFromString("Qz"), "");
    // "X" is not in the table, though "Xe" begins with it, so the result need not be a known
    // symbol. No table symbol begins with Q.
    EXPECT_EQ(MiscGetSymbolFromString("Xz"), "X");
    EXPECT_EQ(MiscGetSymbolFromString("O2"), "O");
    EXPECT_EQ(MiscGetSymbolFromString("fe"), "");  // letter case counts
    EXPECT_EQ(MiscGetSymbolFromString(""), "");
}

TEST_F(ElementSearchTest, ElementToNumber) {
    // Blanks and letter case are ignored here, unlike in MiscGetSymbolFromString.
    EXPECT_EQ(MiscElementToNumber(" fe "), 26);
    EXPECT_THROW(MiscElementToNumber("Zz"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscElementToNumber");
    EXPECT_EQ(op().boxes[0].text, "Invalid element symbol \"Zz\"");
    EXPECT_EQ(op().boxes[0].style, 48);
}

TEST(MiscAutoUcase, FirstUpperLastKept) {
    EXPECT_EQ(MiscAutoUcase("si"), "Si");
    EXPECT_EQ(MiscAutoUcase("ka"), "Ka");
    EXPECT_EQ(MiscAutoUcase("k"), "K");
    // The middle letter is dropped: the result is built from the first and last characters.
    EXPECT_EQ(MiscAutoUcase("abc"), "Ac");
    EXPECT_EQ(MiscAutoUcase(""), "");
}

TEST(MiscCopyListText, AllOrSelectedItems) {
    const std::vector<std::string> items = {"one", "two", "three"};
    EXPECT_EQ(MiscCopyListText(1, items, {}), "one\r\ntwo\r\nthree\r\n");
    // The flags run parallel to the items; mode 1 above needs none.
    EXPECT_EQ(MiscCopyListText(2, items, {false, true, true}), "two\r\nthree\r\n");
    EXPECT_EQ(MessageText, "two\r\nthree\r\n");
}

}  // namespace
}  // namespace tarvelin
