#pragma once
// The program's main window: the four command buttons, the eight menus and
// the log window. It shows what the core works out for it (MainForm) and
// carries out its start-up and close in the order the program needs.

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <map>
#include <memory>
#include <string>

#include "app/startup.h"
#include "base/main_form.h"

class QAction;
class QLockFile;
class QMenu;
class QPushButton;
class QPlainTextEdit;
class QTimer;

namespace tarvelin {

class FormACQUIRE;
class TerminationSignals;
class FormANALYZE;

class FormMAIN : public QMainWindow, public MainWindowInterface {
    Q_OBJECT

public:
    explicit FormMAIN(QWidget* parent = nullptr);
    ~FormMAIN() override;

    // What the first activation starts from: the executable's full name and
    // the command line (a run file to open, or blanks).
    std::string ExecutableFile;
    std::string CommandLine;

    // The start-up sequence; runs once per program run however often the
    // window is activated. A step that ends the program throws EndProgram
    // to the caller, before the event loop runs; under the system's close
    // the start-up stops instead and the close follows in the loop.
    void Form_Activate();

    // "Acquire!", "Analyze!", "Automate!", "Plot!".
    std::array<QPushButton*, 4> Command1{};
    // The log window: every line the program logs ends up here.
    QPlainTextEdit* TextLog;
    // Flushes the log buffer into the log window and the disk log.
    QTimer* TimerLogWindow;

    // A menu item by its name ("menuFileNew"); nullptr when there is none.
    QAction* MenuItem(const std::string& name) const;
    // The recent-file entries 1..count as they stand in the File menu.
    std::vector<QAction*> MenuFileArray() const;
    // The acquisition window while it is loaded.
    FormACQUIRE* AcquireWindow() const;
    // The Analyze window while it is loaded.
    FormANALYZE* AnalyzeWindow() const;

    // The size the window opens at on a screen whose free area is
    // `screenFree`: roomy enough to show the log, within the screen.
    static QSize OpeningSize(QSize screenFree);

    // Closes the window as File > Exit does.
    void CloseAs(UnloadMode mode);
    // The close the system forces (a termination signal, the end of the
    // desktop session): every modal box gives way, then the window closes
    // without a question, the activity stopped, the instrument left safe,
    // and the program ends. Nothing cancels it once asked for, not even a
    // close of the operator's that was asking its question when it came.
    void SystemClose();

    // MainWindowInterface.
    void Refresh() override;
    void ClearLogWindow() override;
    void ClearAnalyzeWindow(const AnalysisRecord& analysis) override;
    void UnloadWindow(std::string_view name) override;
    void LoadAcquireWindow() override;
    void StopAcquireTimers() override;
    void SetLogTimerInterval(int ms) override;
    void StopLogTimer() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BuildMenus();
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, void (FormMAIN::*handler)());
    void Command1_Click(int index);
    void MenuFileArray_Click(int index);
    void TimerLogWindow_Timer();
    void TextLog_KeyPress(const QString& typed);

    void menuFileNew_Click();
    void menuFileOpen_Click();
    void menuFileExit_Click();
    void menuHelpHelpOnTARVELIN_Click();

    // The close request itself, in the order the program needs; `mode` is
    // who asked. Tells whether the window closes, stays, or tries again
    // once what runs has unwound.
    enum class CloseOutcome { Closed, Kept, TryAgain };
    CloseOutcome CloseRequest(UnloadMode mode);

    bool activated_ = false;
    bool startingUp_ = false;      // the start-up runs: a forced close waits for it to unwind
    bool closeAfterStop_ = false;  // the operator agreed to stop an analysis or acquisition and close
    bool systemClose_ = false;     // the system asked for the close: it happens, whatever else is asked
    bool inCloseEvent_ = false;    // the close event runs (its question may be up)
    bool ending_ = false;          // the close was accepted: the program's own quit follows
    int buttonsHeight_ = 0;        // the row of the four buttons above the log
    UnloadMode unloadMode_ = UnloadMode::FormControlMenu;
    MainWindowInterface* previousWindow_ = nullptr;
    std::map<std::string, QAction*> items_;
    QMenu* menuFile_ = nullptr;
    QAction* menuFileArraySeparator_ = nullptr;
    std::vector<QAction*> menuFileArray_;
    FormACQUIRE* acquire_ = nullptr;
    QPointer<FormANALYZE> analyze_;
    std::unique_ptr<QLockFile> instanceLock_;
    std::unique_ptr<TerminationSignals> terminationSignals_;
    std::unique_ptr<QObject> sessionEnd_;
};

}  // namespace tarvelin
