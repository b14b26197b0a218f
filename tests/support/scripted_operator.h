#pragma once
// A scripted operator for tests: records every box the program shows and
// answers from queues, so a test can assert the exact message, title and
// style that a procedure reports.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/operator.h"
#include "database/file_information.h"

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
    // Runs when a box is shown, before it is answered: the operator's work
    // at the instrument while a box waits (centring the stage on a mark).
    std::function<void(const ShownBox&)> onBox;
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

    // The file information window: each answer edits the window's texts
    // (when it has an edit) and then presses OK, or Cancel when `ok` is
    // false. An OK whose save fails leaves the window open for the next
    // answer; with none left the window is cancelled.
    struct FileInfoAnswer {
        std::function<void(FileInfoWindowTexts&)> edit;
        bool ok = true;
    };
    std::deque<FileInfoAnswer> fileInfoAnswers;
    std::vector<FileInfoWindowTexts> fileInfoShown;  // the texts as each window opened

    // The progress windows as the operator would see them.
    struct ProgressShown {
        bool visible = false;
        int shown = 0;                    // how often it was shown
        std::string label;                // the line it shows
        std::vector<std::string> labels;  // every line written, in order
    };
    ProgressShown status;
    ProgressShown analysisStatus;
    bool nextEnabled = false;
    ProgressShown& progress(ProgressWindow window) {
        return window == ProgressWindow::Status ? status : analysisStatus;
    }
    // Runs after each progress line is written: a test presses Cancel or
    // Next from here (StatusFormCancel, StatusFormNext).
    std::function<void(ProgressWindow, const std::string&)> onProgressLabel;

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
    void ShowFileInfo() override;
    void ProgressShow(ProgressWindow window) override;
    void ProgressHide(ProgressWindow window) override;
    void ProgressLabel(ProgressWindow window, std::string_view text) override;
    void ProgressEnableNext(bool enabled) override { nextEnabled = enabled; }

    // The instrument's status window and the beeps.
    ProgressShown statusAuto;
    int beeps = 0;
    void StatusAutoShow(std::string_view text) override {
        statusAuto.visible = true;
        ++statusAuto.shown;
        statusAuto.label = std::string(text);
        statusAuto.labels.push_back(statusAuto.label);
    }
    void StatusAutoHide() override { statusAuto.visible = false; }
    bool StatusAutoVisible() override { return statusAuto.visible; }
    void Beep() override { ++beeps; }

    // Answers of the password dialog; nullopt is a cancel, and with none
    // queued the dialog is cancelled.
    std::deque<std::optional<std::string>> passwords;
    int passwordAsked = 0;
    std::optional<std::string> PasswordBox(std::string_view, std::string_view) override {
        ++passwordAsked;
        if (passwords.empty()) return std::nullopt;
        auto answer = passwords.front();
        passwords.pop_front();
        return answer;
    }
};

}  // namespace tarvelin::test
