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
