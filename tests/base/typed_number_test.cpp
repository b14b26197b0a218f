#include <gtest/gtest.h>

#include <optional>

#include "base/typed_number.h"
#include "support/comma_locale.h"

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

}  // namespace
}  // namespace tarvelin
