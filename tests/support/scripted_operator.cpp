/*
 * Plays the operator's part in a test: message boxes and file dialogs record their arguments, take
 * the next answer from the queue for their kind of window and return without waiting. Records and
 * queues are public members, so a test fills the queues before it runs a procedure and reads the
 * records afterwards. With an empty queue the message and input boxes give a default answer, while
 * the dialogs act as cancelled.
 */
#include "support/scripted_operator.h"

#include <algorithm>

#include "base/errors.h"
#include "base/globals.h"

namespace tarvelin::test {

// The callback runs after the box is recorded and before the queue is read, so it can still queue
// the answer to this very box.
MsgBoxAnswer ScriptedOperator::MsgBox(std::string_view text, int style, std::string_view title) {
    boxes.push_back({std::string(title), std::string(text), style});
    if (onBox) onBox(boxes.back());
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

void ScriptedOperator::MsgBoxTim(std::string_view caption, std::string_view text, float seconds) {
    timedBoxes.push_back({std::string(caption), std::string(text), seconds});
}

void ScriptedOperator::Notice(std::string_view caption, std::string_view text) {
    notices.push_back({std::string(caption), std::string(text), 0});
}

std::int16_t ScriptedOperator::MsgBoxAll(std::string_view caption, std::string_view question) {
    allBoxes.push_back({std::string(caption), std::string(question), 0});
    if (allAnswers.empty()) return MsgBoxAllAnswer::Yes;
    const std::int16_t a = allAnswers.front();
    allAnswers.pop_front();
    return a;
}

namespace {
// Takes the front answer, or `none` when the queue is empty. The value is moved out first because
// pop_front destroys the element.
template <class T>
T Next(std::deque<T>& queue, T none) {
    if (queue.empty()) return none;
    T a = std::move(queue.front());
    queue.pop_front();
    return a;
}
}  // namespace

std::optional<std::string> ScriptedOperator::GetFileName(const FileDialogRequest& request) {
    fileRequests.push_back(request);
    return Next(fileAnswers, std::optional<std::string>());
}

std::optional<std::string> ScriptedOperator::BrowseForFolder(std::string_view startFolder, std::string_view) {
    folderRequests.emplace_back(startFolder);
    return Next(folderAnswers, std::optional<std::string>());
}

void ScriptedOperator::LogWindowRemoveStart(std::int64_t count) {
    if (count <= 0) return;
    // The cut is extended to the end of the line it falls in, so that whole lines remain. With
    // "ab\ncd\n" and a count of 2 the search starts at index 1, finds the break at 2 and three
    // characters go, leaving "cd\n"; a count of 3 does the same. With no break from there on, the
    // whole log goes.
    const std::size_t lineEnd = logWindow.find('\n', static_cast<std::size_t>(count - 1));
    logWindow.erase(0, lineEnd == std::string::npos ? logWindow.size() : lineEnd + 1);
}

void ScriptedOperator::LogWindowAppend(std::string_view text, const LogFont& font) {
    logWindow += text;
    logFonts.push_back(font);
}

bool ScriptedOperator::PrintLogWindow() {
    const bool ok = Next(printAnswers, false);
    if (ok) ++printed;
    return ok;
}

// Draws on the same queue as PrintLogWindow, so a test queues the answers in the order the two are
// called.
bool ScriptedOperator::PrintSetup() { return Next(printAnswers, false); }

bool ScriptedOperator::ChooseLogFont(LogFont& font) {
    const auto answer = Next(fontAnswers, std::optional<LogFont>());
    if (!answer) return false;
    font = *answer;
    return true;
}

void ScriptedOperator::ShowFileInfo() {
    Flags.CancelFlag = false;  // as the window loads
    fileInfoShown.push_back(FileInfoWindow);
    while (!fileInfoAnswers.empty()) {
        FileInfoAnswer answer = std::move(fileInfoAnswers.front());
        fileInfoAnswers.pop_front();
        if (answer.edit) answer.edit(FileInfoWindow);
        if (!answer.ok) break;
        if (EntryPoint("Command1_Click", [] { FileInfoSave(); })) return;
    }
    // Reached by a Cancel or when the answers run out; a successful save has already returned.
    Flags.CancelFlag = true;
}

void ScriptedOperator::ProgressShow(ProgressWindow window) {
    ProgressShown& p = progress(window);
    p.visible = true;
    ++p.shown;
}

void ScriptedOperator::ProgressHide(ProgressWindow window) { progress(window).visible = false; }

void ScriptedOperator::ProgressLabel(ProgressWindow window, std::string_view text) {
    ProgressShown& p = progress(window);
    p.label = std::string(text);
    p.labels.push_back(p.label);
    if (onProgressLabel) onProgressLabel(window, p.label);
}

}  // namespace tarvelin::test
