/*
 * Asks a question with four buttons and hands back the number of the one pressed. Each button
 * passes its own number to Answer, which stores it in MsgBoxAllAnswer and ends the modal loop that
 * Ask is waiting in; Ask then returns the stored number.
 */
#include "base/windows/FormMSGBOXALL.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "base/operator.h"
#include "base/windows/box_title.h"

namespace tarvelin {

FormMSGBOXALL::FormMSGBOXALL(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormMSGBOXALL");
    setWindowTitle("MsgBoxAll");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(313, 143);

    auto* picture = new QLabel(this);
    picture->setGeometry(8, 32, 32, 32);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(48, 8, 257, 97);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    // `answer` is captured by value because the click comes long after this call has returned.
    auto button = [this](const char* name, const char* caption, int x, std::int16_t answer) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setGeometry(x, 112, 65, 25);
        connect(b, &QPushButton::clicked, this, [this, answer] { Answer(answer); });
        return b;
    };
    // Each button is 65 wide and starts 72 after the last (16, 88, 160, 232), leaving gaps of 7.
    // Command4 is made before Command3 so that the tab order follows the screen from left to
    // right.
    Command1 = button("Command1", "Yes", 16, MsgBoxAllAnswer::Yes);
    Command2 = button("Command2", "No", 88, MsgBoxAllAnswer::No);
    Command4 = button("Command4", "Cancel", 160, MsgBoxAllAnswer::Cancel);
    Command3 = button("Command3", "Yes To All", 232, MsgBoxAllAnswer::YesToAll);
    Command1->setDefault(true);
}

std::int16_t FormMSGBOXALL::Ask(const QString& caption, const QString& question) {
    setWindowTitle(caption);
    FitTitle(*this);
    Label1->setText(question);
    exec();
    return MsgBoxAllAnswer;
}

void FormMSGBOXALL::Answer(std::int16_t answer) {
    MsgBoxAllAnswer = answer;
    // Calls done directly, since reject is overridden to do nothing and would leave the box open.
    done(answer);
}

}  // namespace tarvelin
