#include "support/scripted_operator.h"

namespace tarvelin::test {

MsgBoxAnswer ScriptedOperator::MsgBox(std::string_view text, int style, std::string_view title) {
    boxes.push_back({std::string(title), std::string(text), style});
    if (answers.empty()) return FirstButton(style);
    const MsgBoxAnswer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedOperator::InputBox(std::string_view prompt, std::string_view title,
                                                      std::string_view defaultText) {
    inputPrompts.push_back({std::string(title), std::string(prompt), 0});
    if (inputs.empty()) return std::string(defaultText);
    auto a = inputs.front();
    inputs.pop_front();
    return a;
}

void ScriptedOperator::SetHourglass(bool busy) { hourglassDepth += busy ? 1 : -1; }

}  // namespace tarvelin::test
