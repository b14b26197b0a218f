/*
 * Shows an element's standard, interference and volatile calibration assignments and hands the
 * user's choices to the GetElmSetStd functions. AssignmentForm is the state shared between them:
 * ReadBack copies the controls into it, and Refresh redraws the controls from it. Refresh rebuilds
 * the boxes and the list, so a selection has to be read back first to survive it. The constructor
 * creates and connects the controls but leaves them unfilled until Refresh runs.
 */
#include "analysis/windows/FormSETSTD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "analysis/windows/volatile_plots.h"
#include "base/errors.h"
#include "base/windows/screen_fit.h"

namespace tarvelin {

namespace {

// Items are added in the order of AssignmentForm.Standards, so a box's current index is also an
// index into that list. Clearing first keeps repeated refreshes from adding the standards twice,
// and a selected value of -1 leaves the box without a choice.
void FillStandards(QComboBox* box, int selected) {
    box->clear();
    for (const auto& item : AssignmentForm.Standards) box->addItem(QString::fromStdString(item.Text));
    box->setCurrentIndex(selected);
}

// A note under a group: it breaks into lines within the window's width
// rather than widening the window past a small screen.
QLabel* Explanation(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

FormSETSTD::FormSETSTD(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETSTD");
    setWindowTitle("Assignment Properties");
    auto* layout = new QVBoxLayout(this);
    Frame1 = new QGroupBox("Enter Standard Assignments For", this);
    auto* g1 = new QGridLayout(Frame1);
    g1->addWidget(new QLabel("Assigned Standard"), 0, 0);
    ComboStandard = new QComboBox(Frame1);
    ComboStandard->setObjectName("ComboStandard");
    g1->addWidget(ComboStandard, 0, 1);
    CheckVirtualStandard =
        new QCheckBox("Use Virtual Standard For Standard Intensity Calculation (see Analytical menu)", Frame1);
    CheckVirtualStandard->setObjectName("CheckVirtualStandard");
    g1->addWidget(CheckVirtualStandard, 1, 0, 1, 2);
    layout->addWidget(Frame1);

    auto* frame2 = new QGroupBox("Interference Standard Assignments", this);
    auto* column2 = new QVBoxLayout(frame2);
    auto* g2 = new QGridLayout;
    column2->addLayout(g2);
    const char* rows[] = {"1st", "2nd", "3rd", "4th"};
    // Row k has the same index here, in the two combo arrays and in the Selected arrays of
    // AssignmentForm, which ReadBack and Refresh walk with the same count of four.
    for (int k = 0; k < 4; ++k) {
        g2->addWidget(new QLabel(rows[k]), k, 0);
        ComboInterferingElement[k] = new QComboBox(frame2);
        ComboInterferingElement[k]->setObjectName(QString("ComboInterferingElement%1").arg(k));
        ComboInterferenceStd[k] = new QComboBox(frame2);
        ComboInterferenceStd[k]->setObjectName(QString("ComboInterferenceStd%1").arg(k));
        auto* remove = new QPushButton("Remove", frame2);
        remove->setObjectName(QString("CommandRemove%1").arg(k));
        g2->addWidget(ComboInterferingElement[k], k, 1);
        g2->addWidget(ComboInterferenceStd[k], k, 2);
        g2->addWidget(remove, k, 3);
        // k is captured by value because the loop has ended by the time a button is clicked. The
        // button of the row labelled 3rd passes 2.
        connect(remove, &QPushButton::clicked, this, [this, k] {
            // Reading back first keeps unsaved choices in the other rows, which Refresh would
            // otherwise overwrite with the older values.
            ReadBack();
            GetElmSetStdRemoveInterf(k);
            Refresh();
        });
    }
    auto* command3 = new QPushButton("Calculate Interferences", frame2);
    command3->setObjectName("Command3");
    g2->addWidget(command3, 4, 0);
    TextInterference = new QPlainTextEdit(frame2);
    TextInterference->setReadOnly(true);
    // A fixed-width font keeps text that is laid out in columns aligned.
    TextInterference->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    g2->addWidget(TextInterference, 5, 0, 1, 4);
    column2->addWidget(Explanation("The standard used for the interference correction must contain a known "
                                   "concentration of the interfering element and none of the interfered element, "
                                   "nor any other interfering elements.",
                                   frame2));
    layout->addWidget(frame2);
    connect(command3, &QPushButton::clicked, this, [this] {
        // The current choices go into AssignmentForm before the calculation. Refresh follows
        // whether it succeeded or not, and shows the text held in Interference.
        ReadBack();
        EntryPoint("GetElmSetStdLoadInterference", [] { GetElmSetStdLoadInterference(); });
        Refresh();
    });

    auto* frame3 = new QGroupBox(
        "Volatile Element Calibration Sample Assignment (select an unknown sample for calibration fit)", this);
    auto* g3 = new QGridLayout(frame3);
    ListUnknowns = new QListWidget(frame3);
    ListUnknowns->setObjectName("ListUnknowns");
    g3->addWidget(ListUnknowns, 0, 0, 4, 1);
    LabelVolatile = new QLabel(frame3);
    LabelVolatile->setObjectName("LabelVolatile");
    g3->addWidget(LabelVolatile, 0, 1);
    g3->addWidget(new QLabel("Volatile Correction Fit Slope Coefficient"), 1, 1);
    LabelFitCoefficients = new QLabel(frame3);
    g3->addWidget(LabelFitCoefficients, 2, 1);
    CommandDisplayFit = new QPushButton("Display Volatile Fit", frame3);
    CommandRemoveFit = new QPushButton("Remove Volatile Fit", frame3);
    g3->addWidget(CommandDisplayFit, 3, 1);
    g3->addWidget(CommandRemoveFit, 3, 2);
    g3->addWidget(Explanation("Both self calibration and assigned calibration volatile element samples can be "
                              "acquired. See the Special Options dialog in the Acquire window.",
                              frame3),
                  4, 0, 1, 3);
    g3->addWidget(Explanation("Volatile element calibrations using an assigned calibration sample are specified "
                              "here. Volatile element self calibrations are automatically assigned to themselves "
                              "at the time of acquisition.",
                              frame3),
                  5, 0, 1, 3);
    layout->addWidget(frame3);
    connect(ListUnknowns, &QListWidget::itemClicked, this, [this] {
        // Refresh sets updating_ while it rebuilds this list, and a click handled in that time
        // would read back half-filled controls.
        if (updating_) return;
        ReadBack();
        // The argument is 1 here and the result is not used, so selecting a sample opens no plot
        // from this handler. CommandDisplayFit_Click passes 0 and draws the fit when the call
        // returns true.
        EntryPoint("GetElmSetStdPlotVolatileFit", [] { GetElmSetStdPlotVolatileFit(1); });
        Refresh();
    });
    connect(CommandDisplayFit, &QPushButton::clicked, this, &FormSETSTD::CommandDisplayFit_Click);
    connect(CommandRemoveFit, &QPushButton::clicked, this, [this] {
        GetElmSetStdRemoveFit();
        Refresh();
    });

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Command2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FormSETSTD::Command1_Click);
    // Cancel closes the window without ReadBack or GetElmSetStdSave, so choices made since the
    // last ReadBack do not reach AssignmentForm.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Opened at its least size the interference box showed one line of the
    // calculated interferences: the window takes the room the screen has.
    MiscFitToScreen(this);
}

// Stores positions, not texts: each value is an index into the list that filled the control, and
// -1 means nothing is selected. The lists in AssignmentForm must therefore not be reordered
// between a Refresh and the next ReadBack.
void FormSETSTD::ReadBack() {
    auto& f = AssignmentForm;
    f.SelectedStandard = ComboStandard->currentIndex();
    for (int k = 0; k < 4; ++k) {
        f.SelectedInterferingElement[static_cast<std::size_t>(k)] = ComboInterferingElement[k]->currentIndex();
        f.SelectedInterferenceStd[static_cast<std::size_t>(k)] = ComboInterferenceStd[k]->currentIndex();
    }
    f.SelectedUnknown = ListUnknowns->currentRow();
    f.VirtualStandard = CheckVirtualStandard->isChecked();
}

// Redraws every assignment control from AssignmentForm. In each box and in the list the items come
// before the selection, since an index set on an empty control would be lost. updating_ stays true
// from the first change to the last, to hold off the list's click handler.
void FormSETSTD::Refresh() {
    updating_ = true;
    const auto& f = AssignmentForm;
    Frame1->setTitle(QString::fromStdString(f.FrameCaption));
    FillStandards(ComboStandard, f.SelectedStandard);
    for (int k = 0; k < 4; ++k) {
        ComboInterferingElement[k]->clear();
        for (const auto& e : f.InterferingElements) ComboInterferingElement[k]->addItem(QString::fromStdString(e));
        ComboInterferingElement[k]->setCurrentIndex(f.SelectedInterferingElement[static_cast<std::size_t>(k)]);
        FillStandards(ComboInterferenceStd[k], f.SelectedInterferenceStd[static_cast<std::size_t>(k)]);
    }
    ListUnknowns->clear();
    for (const auto& u : f.Unknowns) ListUnknowns->addItem(QString::fromStdString(u.Text));
    ListUnknowns->setCurrentRow(f.SelectedUnknown);
    // A braced list in a range-for needs a single element type, so the list and the two buttons
    // are cast to their common base. All three follow VolatileEnabled together.
    for (QWidget* w : {static_cast<QWidget*>(ListUnknowns), static_cast<QWidget*>(CommandDisplayFit),
                       static_cast<QWidget*>(CommandRemoveFit)})
        w->setEnabled(f.VolatileEnabled);
    LabelVolatile->setText(QString::fromStdString(f.LabelVolatile));
    LabelFitCoefficients->setText(QString::fromStdString(f.LabelFitCoefficients));
    CheckVirtualStandard->setChecked(f.VirtualStandard);
    CheckVirtualStandard->setEnabled(f.VirtualStandardEnabled);
    TextInterference->setPlainText(QString::fromStdString(f.Interference));
    updating_ = false;
}

// The window closes only after a successful save. On failure it stays open and is redrawn, so it
// shows what AssignmentForm holds after the attempt.
void FormSETSTD::Command1_Click() {
    ReadBack();
    if (EntryPoint("GetElmSetStdSave", [] { GetElmSetStdSave(); })) accept();
    else Refresh();
}

// Reads back first so that the fit is made for the row marked now, then lets
// GetElmSetStdPlotVolatileFit decide whether there is something to draw.
void FormSETSTD::CommandDisplayFit_Click() {
    ReadBack();
    EntryPoint("GetElmSetStdPlotVolatileFit", [this] {
        // Returning false leaves just the lambda: no plot is drawn, but the Refresh at the end
        // still runs.
        if (!GetElmSetStdPlotVolatileFit(0)) return;
        const auto& f = AssignmentForm;
        const SampleRecord& s = ElementEditor.ElementWorkSample;
        const int chan = ElementEditor.ElementEditChannel;
        // The selected unknown is compared by number with the sample being edited. If that sample
        // is number 7, selecting unknown 7 means it calibrates itself and SelfFits is drawn;
        // selecting 9 draws the assigned fit in Fit. SelectedUnknown must be a real row at this
        // point, as -1 is not a usable index.
        const bool self = f.Unknowns[static_cast<std::size_t>(f.SelectedUnknown)].Number == s.Numbers;
        if (self) VolatilePlotFitSelf(f.SelfFits, chan, s, this);
        else VolatilePlotFit(f.Fit, chan, s, this);
    });
    // Runs after success, a false return or an error alike, so the fit coefficient label matches
    // AssignmentForm after the call.
    Refresh();
}

}  // namespace tarvelin
