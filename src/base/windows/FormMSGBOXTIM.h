#pragma once
// The timed box: shows a message until OK is pressed or its timer runs out,
// so that an unattended automation is not held up.

#include "base/windows/TarvDialog.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarvelin {

class FormMSGBOXTIM : public TarvDialog {
    Q_OBJECT

public:
    explicit FormMSGBOXTIM(QWidget* parent = nullptr);

    // Sets caption and text and arms the timer for `seconds`.
    void Prepare(const QString& caption, const QString& text, float seconds);
    // Prepares and shows the box modally until OK or the time-out.
    void ShowFor(const QString& caption, const QString& text, float seconds);

    QLabel* Label1;
    QPushButton* Command1;  // OK
    QTimer* Timer1;

public slots:
    void reject() override {}  // no close box: OK or the timer ends it
};

}  // namespace tarvelin
