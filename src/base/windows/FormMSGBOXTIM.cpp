/*
 * Shows a message that closes on OK or after a given time, whichever comes first. Both the button
 * and Timer1 end in accept, so the caller is not told which it was. Prepare sets the texts and the
 * timer, and ShowFor adds the modal loop around it.
 */
#include "base/windows/FormMSGBOXTIM.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/windows/box_title.h"

namespace tarvelin {

FormMSGBOXTIM::FormMSGBOXTIM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormMSGBOXTIM");
    setWindowTitle("MsgBoxTim");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(530, 134);

    auto* picture = new QLabel(this);
    picture->setGeometry(8, 8, 32, 32);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(48, 8, 473, 81);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setGeometry(232, 96, 65, 33);
    QFont bold = Command1->font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    Command1->setFont(bold);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // One time-out closes the box once; a repeating timer would go on calling accept.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &QDialog::accept);
}

// The time counts from this call, not from when the box appears, so show the box right after it.
void FormMSGBOXTIM::Prepare(const QString& caption, const QString& text, float seconds) {
    setWindowTitle(caption);
    FitTitle(*this);
    Label1->setText(text);
    // Any time at all arms the timer, however short: a timed box always closes.
    const long ms = seconds > 0 ? std::max(1L, std::lround(static_cast<double>(seconds) * 1000.0)) : 0;
    // Clears a timer left from an earlier call, which matters when `seconds` is zero or less: ms
    // is then 0 and the box waits for OK. 2.5 seconds give 2500 ms, while 0.0002 rounds to 0 and
    // is raised to 1.
    Timer1->stop();
    if (ms > 0) {
        Timer1->setInterval(static_cast<int>(ms));
        Timer1->start();
    }
}

void FormMSGBOXTIM::ShowFor(const QString& caption, const QString& text, float seconds) {
    Prepare(caption, text, seconds);
    exec();
    // After an early OK the timer is still running and could close the next showing of this box.
    Timer1->stop();
}

}  // namespace tarvelin
