/*
 * Closes modal dialogs through one queued step, reached by two routes: a sweep of the top-level
 * widgets for dialogs already up, and an application-wide event filter for later ones.
 */
#include "base/windows/modal_give_way.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace tarvelin {

namespace {

bool IsModalBox(const QWidget* widget) {
    const auto* dialog = qobject_cast<const QDialog*>(widget);
    return dialog && dialog->isVisible() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal);
}

// Queued, so that a box shown and not yet in its own loop enters the loop
// first and its exec returns.
void GiveWayLater(QDialog* dialog) {
    QPointer<QDialog> box = dialog;
    QMetaObject::invokeMethod(
        dialog,
        [box] {
            // The box may have been answered or destroyed before this queued call runs, or already
            // closed by an earlier one.
            if (!box || !box->isVisible()) return;
            auto* message = qobject_cast<QMessageBox*>(box.data());
            if (message && message->defaultButton()) message->defaultButton()->click();
            else box->reject();
        },
        Qt::QueuedConnection);
}

class GiveWayFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && IsModalBox(static_cast<QWidget*>(watched)))
            GiveWayLater(static_cast<QDialog*>(watched));
        // The Show event is only watched; returning true would keep it from the dialog.
        return false;
    }
};

GiveWayFilter* filter = nullptr;

}  // namespace

void ModalBoxesGiveWay() {
    // A repeated call installs no second filter but sweeps the open boxes again.
    if (!filter) {
        filter = new GiveWayFilter();
        qApp->installEventFilter(filter);
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsModalBox(widget)) GiveWayLater(static_cast<QDialog*>(widget));
}

void ModalBoxesAnswerAgain() {
    // Deleting the filter also takes it off the application; calls already queued still run.
    delete filter;
    filter = nullptr;
}

}  // namespace tarvelin
