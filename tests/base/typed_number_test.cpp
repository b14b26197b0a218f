#include <gtest/gtest.h>

#include <optional>

#include "base/errors.h"
#include "base/format_strings.h"
#include "base/typed_number.h"
#include "support/comma_locale.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// A number the operator typed: the whole text, with the point or the
// locale's own decimal separator, or nothing; no leading part passes.
TEST(TypedNumber, TakesTheLocalesSeparatorAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<double> point;  // in a locale writing a decimal point
        std::optional<double> comma;  // in a locale writing a decimal comma
    };
    const Case cases[] = {
        {"1.9", 1.9, 1.9},
        {"1,9", std::nullopt, 1.9},
        {" -0,25 ", std::nullopt, -0.25},
        {"  12  ", 12, 12},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"1.000,5", std::nullopt, std::nullopt},
        {"1,9abc", std::nullopt, std::nullopt},
        {"1.9abc", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"2,5e3", std::nullopt, 2500},
    };
    for (const auto& c : cases) EXPECT_EQ(TypedNumber(c.text), c.point) << c.text;
    const test::CommaDecimalLocale german;
    for (const auto& c : cases) EXPECT_EQ(TypedNumber(c.text), c.comma) << "de_DE: " << c.text;
}

// A blank box is no number, unless the caller gives blank a meaning; a range
// takes its ends and nothing beyond them.
TEST(TypedNumber, BlankAndRange) {
    EXPECT_EQ(TypedNumberOrBlank("  ", -1), -1);
    EXPECT_EQ(TypedNumberOrBlank(" 7 ", -1), 7);
    EXPECT_EQ(TypedNumberOrBlank("7x", -1), std::nullopt);
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"2", 2},          {"32767", 32767},  {"1", std::nullopt}, {"32767.5", std::nullopt},
        {"", std::nullopt}, {"NaN", std::nullopt}, {"1e308", std::nullopt}, {"-inf", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TypedNumberInRange(c.text, 2, 32767), c.value) << c.text;
}

using WholeNumberTest = test::CoreTest;

// A whole number is held to its range as it is rounded: what rounds outside
// is refused naming the box, the text and the range, whichever way halves go.
TEST_F(WholeNumberTest, TheRoundedNumberIsHeldToTheRange) {
    const TypedBox box{.Caption = "Oxygens", .Low = 0, .High = 9};
    struct Case {
        const char* text;
        Halves halves;
        std::optional<double> value;  // nothing when refused
    };
    const Case cases[] = {
        {"-0.5", Halves::AwayFromZero, std::nullopt},
        {"-0.5", Halves::ToEven, 0},
        {"-0.49", Halves::AwayFromZero, 0},
        {"-1.5", Halves::ToEven, std::nullopt},
        {"0.5", Halves::AwayFromZero, 1},
        {"0.5", Halves::ToEven, 0},
        {"8.5", Halves::ToEven, 8},
        {"9.5", Halves::AwayFromZero, std::nullopt},
        {"9.5", Halves::ToEven, std::nullopt},
        {"9.4999", Halves::AwayFromZero, 9},
        {"1e39", Halves::AwayFromZero, std::nullopt},
        {"-1e308", Halves::ToEven, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        op().boxes.clear();
        if (c.value) {
            const double v = CheckedTypedWhole("Save", box, c.text, c.halves);
            EXPECT_EQ(v, *c.value);
            EXPECT_FALSE(std::signbit(v)) << "a rounded zero is 0, not -0";
            EXPECT_TRUE(op().boxes.empty());
        } else {
            EXPECT_THROW(CheckedTypedWhole("Save", box, c.text, c.halves), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes.back().title, "Save");
            EXPECT_EQ(op().boxes.back().text,
                      "Oxygens " + std::string(c.text) + " is out of range (must be between 0 and 9)");
        }
    }
    op().boxes.clear();
    EXPECT_THROW(CheckedTypedWhole("Save", box, "NaN"), Abort);
    EXPECT_EQ(op().boxes.back().text, "Oxygens NaN is not a number (must be between 0 and 9)");
}

using ShownNumberTest = test::CoreTest;

// A box filled with a stored number reads back as that number while its text
// is the one that showed it (blanks aside), also after it was typed back to
// it; any other text reads as typed. A box no number stands behind reads as
// typed.
TEST_F(ShownNumberTest, ABoxLeftAloneReadsAsTheNumberItWasFilledWith) {
    const TypedBox box{.Caption = "PHA baseline", .Low = 0, .High = 15};
    struct Case {
        const char* typed;  // nullptr: left as filled
        double read;
    };
    const Case cases[] = {
        {nullptr, 0.123456f}, {" .12 ", 0.123456f}, {"0.12", 0.12f}, {"0.120", 0.12f}, {"0.13", 0.13f}, {"7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "left alone");
        ShownNumber shown = ShownBoxNumber(0.123456f, Fmt8d2);
        EXPECT_EQ(shown, ".12");
        if (c.typed) shown = c.typed;
        EXPECT_EQ(CheckedShownSingle("Save", box, shown), static_cast<float>(c.read));
        EXPECT_EQ(static_cast<float>(ShownValue(shown).value_or(-1)), static_cast<float>(c.read));
    }
    ShownNumber typed = ShownBoxNumber(0.123456f, Fmt8d2);
    typed = "0.5";
    typed = ".12";
    EXPECT_EQ(CheckedShownNumber("Save", box, typed), static_cast<double>(0.123456f)) << "typed back as shown";
    EXPECT_EQ(CheckedShownNumber("Save", box, ShownNumber(".12")), 0.12) << "no stored number behind it";
    EXPECT_EQ(ShownValue(ShownNumber("abc")), std::nullopt);
}

// A box in the general number format shows the shortest text of the single,
// its seven digits, and left alone gives back the single itself.
TEST_F(ShownNumberTest, AGeneralBoxShowsSevenDigitsAndGivesBackTheSingle) {
    struct Case {
        float stored;
        const char* shown;
    };
    const Case cases[] = {{16777.217f, "16777.22"}, {0.123456789f, ".1234568"}, {-987.65437f, "-987.6544"}, {15, "15"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const ShownNumber box = ShownGeneral(c.stored);
        EXPECT_EQ(box, c.shown);
        EXPECT_EQ(ShownValue(box), static_cast<double>(c.stored));
    }
    EXPECT_NE(static_cast<float>(*TypedNumber("16777.22")), 16777.217f) << "a value its text gives back tells nothing";
}

// A stored number the box's range does not take is read as the text shows
// it, and refused by that text, as a typed one is.
TEST_F(ShownNumberTest, AStoredNumberOutsideTheRangeIsReadAsShown) {
    const TypedBox box{.Caption = "Deadtime", .Low = 0, .High = 99};
    op().boxes.clear();
    EXPECT_EQ(CheckedShownSingle("Save", box, ShownNumber::Of(99.004, "99.00")), 99.0f);
    EXPECT_THROW(CheckedShownSingle("Save", box, ShownNumber::Of(-0.004, "-0.01")), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes.back().text, "Deadtime -0.01 is out of range (must be between 0 and 99)");
}

// A dead time stored in seconds and shown in microseconds comes back as the
// very single stored when left alone; typed, as the typed microseconds.
TEST_F(ShownNumberTest, AScaledSingleComesBackExactly) {
    const TypedBox box{.Caption = "Deadtime", .Low = 0, .High = 99};
    for (const float seconds : {2.5432e-6f, 3e-6f, 1.0000001e-6f, 9.87654e-5f}) {
        SCOPED_TRACE(seconds);
        ShownNumber shown = ShownNumber::Of(static_cast<double>(seconds) * 1e6, BoxNumber(seconds * 1e6f, Fmt8d2));
        EXPECT_EQ(CheckedShownScaledSingle("Save", box, shown, 1e6f), seconds);
        shown = "2.75";
        EXPECT_EQ(CheckedShownScaledSingle("Save", box, shown, 1e6f), 2.75f / 1e6f);
    }
}

// What a box shows, it reads back: a pattern that writes a value rounding to
// 0 as its point alone shows 0; anything else shows as the pattern writes it.
TEST(BoxNumber, EveryTextShownReadsBack) {
    struct Case {
        float v;
        std::string_view pattern;
        const char* shown;
    };
    const Case cases[] = {
        {0, Fmt8d0, "0"},         {0.4f, Fmt8d0, "0"},         {-0.4f, Fmt8d0, "0"},
        {1650, Fmt8d0, "1650."},  {0, Fmt8d2, ".00"},          {-2.5f, Fmt8d2, "-2.50"},
        {0, Fmt10d0, "0"},        {1e6f, Fmt12d0, "1000000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.v));
        const std::string shown = BoxNumber(c.v, c.pattern);
        EXPECT_EQ(shown, c.shown);
        const std::optional<double> read = TypedNumber(shown);
        ASSERT_TRUE(read.has_value());
        EXPECT_NEAR(*read, c.v, 0.5);
    }
}

}  // namespace
}  // namespace tarvelin
