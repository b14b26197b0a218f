/*
 * Puts the common load steps of a dialog at its first show, and keeps text boxes selecting their
 * text on focus through an event filter.
 */
#include "base/windows/TarvDialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/globals.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

TarvDialog::TarvDialog(QWidget* parent) : QDialog(parent) { MiscKeepWindowsOnScreen(); }

void TarvDialog::showEvent(QShowEvent* event) {
    if (!loaded_) {
        // Set before loading, so that hiding and showing the window again does not centre it anew.
        loaded_ = true;
        EntryPoint("Form_Load", [this] { Form_Load(); });
    }
    QDialog::showEvent(event);
}

void TarvDialog::Form_Load() {
    MiscCenterForm(this);
    MiscLoadIcon(this);
    // Loading waits for the first show because HelpKey is virtual and reads the object name, which
    // derived constructors set after this base is built.
    helpContextId_ = IOGetHelpContextID(HelpKey().toStdString());
    // Only boxes that exist at the first show get the filter.
    for (QLineEdit* box : findChildren<QLineEdit*>()) box->installEventFilter(this);
}

bool TarvDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // After the focus change has settled, or a mouse click would undo it.
        auto* box = qobject_cast<QWidget*>(watched);
        QTimer::singleShot(0, box, [box] { EntryPoint("MiscSelectText", [box] { MiscSelectText(box); }); });
    }
    return QDialog::eventFilter(watched, event);
}

void CancellableDialog::reject() {
    // Set before the dialog closes, so the opener finds it when exec returns; it is not cleared
    // here.
    Flags.CancelFlag = true;
    TarvDialog::reject();
}

}  // namespace tarvelin
