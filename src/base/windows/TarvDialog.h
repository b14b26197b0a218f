#pragma once
// The common base of the program's dialogs: what every window does when it
// loads. It centres itself, takes the program's icon and its help context
// number from TARVHELP.INI (by its object name), and makes every text box
// select its whole text when it receives the focus.

#include <QDialog>

namespace tarvelin {

class TarvDialog : public QDialog {
    Q_OBJECT

public:
    explicit TarvDialog(QWidget* parent = nullptr);

    // The help context number found when the window loaded.
    int helpContextId() const { return helpContextId_; }

protected:
    void showEvent(QShowEvent* event) override;
    // The key of the window's help context in TARVHELP.INI: its own name,
    // unless a window is looked up under a key of its use.
    virtual QString HelpKey() const { return objectName(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    bool loaded_ = false;
    int helpContextId_ = 0;
};

// A dialog whose Cancel, Escape and close box set CancelFlag, so that the
// procedure that opened it knows the operator backed out.
class CancellableDialog : public TarvDialog {
    Q_OBJECT

public:
    using TarvDialog::TarvDialog;

    void reject() override;
};

}  // namespace tarvelin
