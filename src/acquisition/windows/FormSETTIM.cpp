/*
 * Carries the count-time texts between the CountTimes editor and a column of boxes, matching them
 * by one shared index. Edits stay in the boxes until OK copies them to the editor and runs the
 * save. The constructor shows no values, so Refresh has to be called once the editor is filled.
 */
#include "acquisition/windows/FormSETTIM.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {

FormSETTIM::FormSETTIM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETTIM");
    setWindowTitle("Count Time Properties");
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox(this);
    auto* form = new QFormLayout(Frame1);
    // The order here is the index order of CountTimes.Text and of CountTimeDialogBox; moving an
    // entry would tie a box to another value.
    static const char* const names[kCountTimeBoxes] = {"TextOnTime",        "TextHiTime",   "TextLoTime",
                                                       "TextUnknownMax",    "TextUnknownFactor",
                                                       "TextWaveTime",      "TextPeakTime", "TextQuickTime"};
    static const char* const captions[kCountTimeBoxes] = {
        "On-Peak Time", "Hi-Peak Time", "Lo-Peak Time", "Unknown Maximum Count :", "Unknown Count Time Factor :",
        "Wave Scan Time", "Peaking Time", "Quick Scan Time"};
    for (int b = 0; b < kCountTimeBoxes; ++b) {
        auto* edit = new QLineEdit(Frame1);
        edit->setObjectName(names[b]);
        form->addRow(captions[b], edit);
        Text[static_cast<std::size_t>(b)] = edit;
        MiscNumberBox(edit, CountTimeDialogBox(b));
    }
    layout->addWidget(Frame1);
    QPushButton *ok = nullptr, *cancel = nullptr;
    layout->addLayout(MiscOkCancelRow(this, ok, cancel));
    connect(ok, &QPushButton::clicked, this, &FormSETTIM::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &FormSETTIM::Command2_Click);
}

// Overwrites whatever is typed in the boxes.
void FormSETTIM::Refresh() {
    const CountTimesEditor& ed = CountTimes;
    Frame1->setTitle(QString::fromStdString(ed.FrameCaption));
    MiscNumberRow(this, GetTimSetTimRow());
    for (int b = 0; b < kCountTimeBoxes; ++b) {
        Text[static_cast<std::size_t>(b)]->setText(QString::fromStdString(ed.Text[static_cast<std::size_t>(b)]));
        Text[static_cast<std::size_t>(b)]->setEnabled(ed.Enabled[static_cast<std::size_t>(b)]);
    }
}

// Copies the disabled boxes as well. The save takes no arguments, so the texts have to be in
// CountTimes before it runs.
void FormSETTIM::Command1_Click() {
    for (int b = 0; b < kCountTimeBoxes; ++b)
        CountTimes.Text[static_cast<std::size_t>(b)] = Text[static_cast<std::size_t>(b)]->text().toStdString();
    // After a failed save the window stays open, with the typed texts still in its boxes.
    if (!EntryPoint("GetTimSetTimSaveAll", [] { GetTimSetTimSaveAll(); })) return;
    accept();
}

// The typed texts are dropped with the window; CountTimes has not been touched by them.
void FormSETTIM::Command2_Click() { reject(); }

}  // namespace tarvelin
