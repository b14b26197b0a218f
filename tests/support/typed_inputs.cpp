/*
 * Drives one number box through a fixed list of texts and checks what its dialog does with each.
 * For every text the driver types it, presses OK and reports what was stored; Takes decides from
 * the box's range whether the text should have been accepted, and the expectations follow that
 * decision.
 */
#include "support/typed_inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "support/comma_locale.h"

namespace tarvelin::test {

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool Takes(const TypedBoxRange& box, const std::optional<double>& value) {
    // The float limit holds whatever the box's own range: 1e39 and 1e308 fit a double but lie
    // beyond about 3.4e38, so they count as refused.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return false;
    const double v = *value;
    return (box.lowOpen ? v > box.low : v >= box.low) && (box.highOpen ? v < box.high : v <= box.high);
}

}  // namespace

const std::vector<TypedInput>& TypedInputs() {
    static const std::vector<TypedInput> inputs = {
        {"12abc", false, std::nullopt},
        {"1 2", false, std::nullopt},
        {"1,5", true, 1.5},
        {"", false, std::nullopt},
        {"-5", false, -5},
        {"1e39", false, 1e39},
        {"1e308", false, 1e308},
        {"1e400", false, std::nullopt},
        {"NaN", false, std::nullopt},
    };
    return inputs;
}

void ExpectTypedInputs(const ScriptedOperator& op, const TypedBoxRange& box, const TypedBoxDriver& driver) {
    for (const TypedInput& in : TypedInputs()) {
        SCOPED_TRACE(box.name + " <- \"" + in.text + "\"" + (in.comma ? " (de_DE)" : ""));
        std::optional<CommaDecimalLocale> german;
        // The locale object lives to the end of the iteration, so the typing, the OK and the
        // reading back all run under it.
        if (in.comma) german.emplace();
        driver.type(in.text);
        const std::string before = driver.stored();
        const std::size_t shown = op.boxes.size();
        bool refused = false;
        try {
            driver.ok();
        } catch (const Abort&) {
            refused = true;
        }
        const std::optional<double> value = in.text[0] == '\0' && box.blank ? box.blank : in.value;
        if (Takes(box, value)) {
            EXPECT_FALSE(refused) << (op.boxes.size() > shown ? op.boxes.back().text : std::string());
            // Under the default rounding mode a whole-number box turns 1.5 into 2. The tolerance
            // below is relative, as a value kept as a float differs slightly from the double.
            const double kept = box.whole ? std::nearbyint(*value) : *value;
            if (!refused) {
                EXPECT_NEAR(driver.value(), kept, std::fabs(kept) * 1e-6);
            }
            continue;
        }
        EXPECT_TRUE(refused);
        EXPECT_EQ(driver.stored(), before) << "a refused value stored nothing";
        // Without a new box, back() would give an older message, or have nothing to give when
        // `boxes` is empty.
        if (op.boxes.size() <= shown) {
            ADD_FAILURE() << "no message";
            continue;
        }
        const std::string text = Lower(op.boxes.back().text);
        EXPECT_NE(text.find(Lower(box.name)), std::string::npos) << op.boxes.back().text;
        EXPECT_NE(text.find(Lower(box.range)), std::string::npos) << op.boxes.back().text;
    }
}

}  // namespace tarvelin::test
