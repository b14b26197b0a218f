#pragma once
// Small builders shared by the Digitize window and its parameter dialogs:
// named text boxes, result labels and buttons, and the text conversions at
// the window boundary.

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>
#include <string>

#include "base/typed_number.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"

namespace tarvelin::digitize_widgets {

using ::tarvelin::Q;
inline std::string S(const QLineEdit* box) { return box->text().toStdString(); }
inline std::string S(const QLabel* label) { return label->text().toStdString(); }

inline QLineEdit* Box(QWidget* parent, const char* name) {
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    return b;
}

// A read-only result: a sunken label.
inline QLabel* Result(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(90);
    return l;
}

inline QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    return MiscButton(parent, name, caption);
}

// A caption and its control on the next row of a two-column grid.
inline void Row(QGridLayout* grid, const char* caption, QWidget* control) {
    const int r = grid->rowCount();
    grid->addWidget(new QLabel(caption), r, 0);
    grid->addWidget(control, r, 1);
}

// Sets a box's text without running its change handler.
inline void SetQuietly(QLineEdit* box, const std::string& text) {
    const bool was = box->blockSignals(true);
    box->setText(Q(text));
    box->blockSignals(was);
}

// The end points of a traverse or a rectangular grid.
struct EndPointControls {
    std::array<QLineEdit*, 3> Start{}, Stop{};  // X, Y, Z
    QPushButton* UpdateStart = nullptr;
    QPushButton* UpdateStop = nullptr;
};

// Puts the X, Y and Z start boxes down the first two columns of `grid` and
// the stop boxes down the next two, each calling `changed` on an edit, and
// the "Update Start" (Command3) and "Update Stop" (Command4) buttons in the
// row under them.
template <class Changed>
EndPointControls AddEndPoints(QWidget* parent, QGridLayout* grid, Changed changed) {
    EndPointControls e;
    e.Start = {Box(parent, "TextXStartPosition"), Box(parent, "TextYStartPosition"),
               Box(parent, "TextZStartPosition")};
    e.Stop = {Box(parent, "TextXStopPosition"), Box(parent, "TextYStopPosition"), Box(parent, "TextZStopPosition")};
    const char* captions[] = {"X Start Position", "Y Start Position", "Z Start Position",
                              "X Stop Position",  "Y Stop Position",  "Z Stop Position"};
    for (int i = 0; i < 6; ++i) {
        QLineEdit* box = (i < 3 ? e.Start : e.Stop)[static_cast<std::size_t>(i % 3)];
        grid->addWidget(new QLabel(captions[i]), i % 3, i / 3 * 2);
        grid->addWidget(box, i % 3, i / 3 * 2 + 1);
        QObject::connect(box, &QLineEdit::textChanged, parent, changed);
    }
    e.UpdateStart = Button(parent, "Command3", "Update Start");
    e.UpdateStop = Button(parent, "Command4", "Update Stop");
    grid->addWidget(e.UpdateStart, 3, 1);
    grid->addWidget(e.UpdateStop, 3, 3);
    return e;
}

inline void SetQuietly(const std::array<QLineEdit*, 3>& boxes, const std::array<ShownNumber, 3>& texts) {
    for (std::size_t k = 0; k < 3; ++k) SetQuietly(boxes[k], texts[k]);
}

// The texts of the end point boxes over the values they were filled with.
inline void ReadBoxes(const std::array<QLineEdit*, 3>& boxes, std::array<ShownNumber, 3>& texts) {
    for (std::size_t k = 0; k < 3; ++k) texts[k] = boxes[k]->text().toStdString();
}

}  // namespace tarvelin::digitize_widgets
