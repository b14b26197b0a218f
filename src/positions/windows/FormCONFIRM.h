#pragma once
// "Confirm Positions": holds the automation at a position until OK, Cancel
// or the end of its count-down; the operator can pause the count-down and
// switch the beam meanwhile. "Standard Position File Name Strings": the
// standard position files listed beside the position file dialogs.

#include <memory>

#include "base/windows/TarvDialog.h"
#include "positions/confirm_box.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tarvelin {

class FormCONFIRM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormCONFIRM(QWidget* parent = nullptr);

    QLabel *LabelSample, *Label1, *Label3, *LabelTimeRemaining;
    QPushButton *CommandOK, *Command1, *CommandPause, *CommandBeamOnOff;
    QTimer *TimerTimeRemaining, *TimerProcess;

    void CommandPause_Click();
    void CommandBeamOnOff_Click();
    void TimerTimeRemaining_Timer();
    void TimerProcess_Timer();

    // Shows the box modally for the sample label text.
    ConfirmAnswer ShowFor(const std::string& sampleText);

public slots:
    void reject() override;  // Escape is Cancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    ConfirmCountDown countDown_;
};

class FormSTDPOS : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSTDPOS(QWidget* parent = nullptr);
    QPlainTextEdit* TextStdPosFileNames;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace tarvelin
