/*
 * Builds and fills a fixed-size box with an icon, the program's name and version, and the
 * disclaimer. The texts are set twice through Form_Activate: once at the end of the constructor,
 * so that the layout measures real text, and again at each showEvent. The icon is filled in only
 * on showing.
 */
#include "base/windows/FormABOUT.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/files.h"
#include "base/program_data.h"
#include "base/text.h"

namespace tarvelin {

namespace {

const char* const kDisclaimer =
    "THIS PROGRAM AND THE RESULTS IT REPORTS ARE PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
    "INCLUDING ANY IMPLIED WARRANTY OF MERCHANTABILITY OR FITNESS FOR A PARTICULAR PURPOSE. IN NO EVENT SHALL THE "
    "AUTHORS BE LIABLE FOR ANY DAMAGES, DIRECT, INDIRECT, INCIDENTAL OR CONSEQUENTIAL, ARISING FROM THE USE OF THIS "
    "PROGRAM, OF THE INSTRUMENTS IT DRIVES OR OF THE ANALYSES IT CALCULATES.";

}  // namespace

FormABOUT::FormABOUT(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormABOUT");
    setWindowTitle(QString());
    // With CustomizeWindowHint only the hints listed are asked for, so the title bar gets no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Image1 = new QLabel(frame);
    Image1->setObjectName("Image1");
    // The space is reserved now, so the pixmap set in showEvent does not shift the layout.
    Image1->setFixedSize(32, 32);
    LabelAbout = new QLabel(frame);
    LabelAbout->setObjectName("LabelAbout");
    LabelAbout->setAlignment(Qt::AlignCenter);
    LabelDisclaimer = new QLabel(frame);
    LabelDisclaimer->setObjectName("LabelDisclaimer");
    LabelDisclaimer->setWordWrap(true);
    LabelDisclaimer->setAlignment(Qt::AlignJustify | Qt::AlignTop);
    // A wrapped label's height depends on its width; fixing the width settles how tall the box
    // must be.
    LabelDisclaimer->setFixedWidth(420);
    QFont small = LabelDisclaimer->font();
    // Scaled from the font in use rather than set outright: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    LabelDisclaimer->setFont(small);

    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(Image1, 0, Qt::AlignHCenter);
    inside->addWidget(LabelAbout);
    inside->addSpacing(8);
    inside->addWidget(LabelDisclaimer);

    Command1 = new QPushButton("OK", this);
    Command1->setObjectName("Command1");
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    // Holds the dialog at the layout's size hint, so the operator cannot resize it and it follows
    // its contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The texts are in place before the window is sized and centred.
    Form_Activate();
}

QString FormABOUT::AboutText() {
    // QT_VERSION_STR is fixed when the program is compiled; it names the Qt it was built with, not
    // the library loaded at run time.
    const std::string text = "Program " + Files.ExecutableName + " v. " + Str(ProgramData.ProgramVersion) +
                             "\n64 Bit for Linux\n\nQuantitative electron-probe microanalysis\nBuilt with Qt " +
                             QT_VERSION_STR;
    return QString::fromStdString(text);
}

void FormABOUT::Form_Activate() {
    LabelAbout->setText(AboutText());
    LabelDisclaimer->setText(kDisclaimer);
}

void FormABOUT::showEvent(QShowEvent* event) {
    TarvDialog::showEvent(event);  // loads: centred, with the program's icon
    // Has to follow the base class's showEvent, which gives the window its icon.
    Image1->setPixmap(windowIcon().pixmap(32, 32));
    // Files and ProgramData may have changed since the constructor read them.
    Form_Activate();
}

}  // namespace tarvelin
