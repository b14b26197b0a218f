#pragma once
// A scripted operator for tests: records every box the program shows and
// answers from queues, so a test can assert the exact message, title and
// style that a procedure reports.

#include <cstdint>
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

    // Answers of the four-button box; with none queued, Yes.
    std::deque<std::int16_t> allAnswers;
    // Answers of the file dialogs and the folder chooser; nullopt is a
    // cancel. With none queued the dialog is cancelled.
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    // Answers of the print, printer set-up and font dialogs (true = OK);
    // with none queued they are cancelled. A font answer replaces the font.
    std::deque<bool> printAnswers;
    std::deque<std::optional<LogFont>> fontAnswers;

    std::vector<ShownBox> boxes;
    std::vector<ShownBox> inputPrompts;
    struct TimedBox {
        std::string caption;
        std::string text;
        float seconds = 0;
    };
    std::vector<TimedBox> timedBoxes;
    std::vector<ShownBox> allBoxes;
    std::vector<ShownBox> notices;  // title = caption
    std::vector<FileDialogRequest> fileRequests;
    std::vector<std::string> folderRequests;  // the start folders
    int printed = 0;                          // log windows printed
    int hourglassDepth = 0;

    // The log window: its text, and the font of each piece appended.
    std::string logWindow;
    std::vector<LogFont> logFonts;

    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override;
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override;
    void SetHourglass(bool busy) override;
    void MsgBoxTim(std::string_view caption, std::string_view text, float seconds) override;
    void Notice(std::string_view caption, std::string_view text) override;
    std::int16_t MsgBoxAll(std::string_view caption, std::string_view question) override;
    std::optional<std::string> GetFileName(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseForFolder(std::string_view startFolder, std::string_view title) override;
    std::int64_t LogWindowLength() override { return static_cast<std::int64_t>(logWindow.size()); }
    void LogWindowRemoveStart(std::int64_t count) override;
    void LogWindowAppend(std::string_view text, const LogFont& font) override;
    bool PrintLogWindow() override;
    bool PrintSetup() override;
    bool ChooseLogFont(LogFont& font) override;
};

}  // namespace tarvelin::test
