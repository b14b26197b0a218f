#pragma once
// The texts an operator may leave in a box that takes a number, and one
// check that runs each of them through such a box: a text the box cannot
// take is refused naming the box and its range, and nothing is stored; a
// number it can take is stored as the number it is.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_operator.h"

namespace tarvelin::test {

struct TypedInput {
    const char* text;
    bool comma;                   // typed under a locale writing a decimal comma
    std::optional<double> value;  // the number it spells there; none for text that is no number
};

// "12abc", "1 2", "1,5" under de_DE, empty, -5, 1e39, 1e308, 1e400, NaN.
const std::vector<TypedInput>& TypedInputs();

// What one box of a dialog takes, and how its refusals say so.
struct TypedBoxRange {
    std::string name;          // what every refusal calls the box (letter case aside)
    std::string range;         // how every refusal states the range
    double low = 0, high = 0;  // the values the box takes
    bool lowOpen = false, highOpen = false;
    bool whole = false;                          // the box keeps the nearest whole number (a half to the even one)
    std::optional<double> blank = std::nullopt;  // what a blank box stands for, where it stands for a value
};

// How the check drives the box's dialog.
struct TypedBoxDriver {
    // Puts the text into the box, every other box of the dialog holding a
    // value it takes.
    std::function<void(const std::string&)> type;
    // The dialog's OK: Abort when it refuses.
    std::function<void()> ok;
    // Everything the OK may store, as text, to show that a refusal stores
    // nothing.
    std::function<std::string()> stored;
    // The value the box's OK stored.
    std::function<double()> value;
};

// Runs every typed input through `box`. A box stores a single: a number
// beyond one is refused like any number out of range.
void ExpectTypedInputs(const ScriptedOperator& op, const TypedBoxRange& box, const TypedBoxDriver& driver);

}  // namespace tarvelin::test
