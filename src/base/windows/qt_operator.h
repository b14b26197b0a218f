#pragma once
// The operator interface shown with Qt: real message and input boxes, and the
// busy pointer. Installed by main() before any window opens.

#include "base/operator.h"

class QFont;
class QString;
class QPlainTextEdit;
class QWidget;

namespace tarvelin {

// The file information window edits a database's File record, so it lives with
// the database's windows, above this layer; it installs how it is shown (modal
// over `parent`) before the program starts. Returns the procedure replaced.
using FileInfoWindowProcedure = void (*)(QWidget* parent);
FileInfoWindowProcedure SetFileInfoWindowProcedure(FileInfoWindowProcedure procedure);

// The family the log is shown in: the named one when it is installed,
// otherwise a family whose "i" and "W" are equally wide (the system's
// fixed-width font first), so the printouts' columns stay aligned whatever
// the settings name.
QString LogFontFamily(std::string_view name);
// The log's font as the log window and the font dialog use it.
QFont LogWindowFont(const LogFont& font);

class QtOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override;
    std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) override;
    std::optional<std::string> PasswordBox(std::string_view prompt, std::string_view title) override;
    void SetHourglass(bool busy) override;
    void MsgBoxTim(std::string_view caption, std::string_view text, float seconds) override;
    void Notice(std::string_view caption, std::string_view text) override;
    std::int16_t MsgBoxAll(std::string_view caption, std::string_view question) override;
    std::optional<std::string> GetFileName(const FileDialogRequest& request) override;
    std::optional<std::string> BrowseForFolder(std::string_view startFolder, std::string_view title) override;
    std::int64_t LogWindowLength() override;
    void LogWindowRemoveStart(std::int64_t count) override;
    void LogWindowAppend(std::string_view text, const LogFont& font) override;
    bool PrintLogWindow() override;
    bool PrintSetup() override;
    bool ChooseLogFont(LogFont& font) override;
    void ShowFileInfo() override;
    void ProgressShow(ProgressWindow window) override;
    void ProgressHide(ProgressWindow window) override;
    void ProgressLabel(ProgressWindow window, std::string_view text) override;
    void ProgressEnableNext(bool enabled) override;
    void StatusAutoShow(std::string_view text) override;
    void StatusAutoHide() override;
    bool StatusAutoVisible() override;
    void Beep() override;

    // The main window's log box, which the log services write into; nullptr
    // while there is none.
    static void SetLogWindow(QPlainTextEdit* textLog);

private:
    int hourglassDepth_ = 0;
};

}  // namespace tarvelin
