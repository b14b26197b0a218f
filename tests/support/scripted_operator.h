#pragma once
// A scripted operator for tests: records every box the program shows and
// answers from queues, so a test can assert the exact message, title and
// style that a procedure reports.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "shell/operator.h"

namespace tarvelin::test {

struct ShownBox {
    std::string title;
    std::string text;
    int style = 0;
};

class ScriptedOperator final : public OperatorInterface {
public:
    // Answers for the next boxes, in order; with none queued a box answers
    // with its first button (what Enter would press).
    std::deque<MsgBoxAnswer> answers;
    // Answers for the next input boxes; nullopt is a cancel. With none queued
    // the default text is returned.
    std::deque<std::optional<std::string>> inputs;

    std::vector<ShownBox> boxes;
    std::vector<ShownBox> inputPrompts;
    int hourglassDepth = 0;

    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override;
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override;
    void SetHourglass(bool busy) override;
};

}  // namespace tarvelin::test
