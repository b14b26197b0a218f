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

#include <string>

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

}  // namespace tarvelin::digitize_widgets
