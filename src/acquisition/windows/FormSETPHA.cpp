/*
 * Shows the PHA editor's form model in a dialog and writes each edit straight back to that model,
 * so that a save or a scan works on what the controls show. The buttons run the editor's functions
 * through EntryPoint, and a Refresh then copies the model to the controls again. While the dialog
 * exists, the editor's Refresh hook points at it; the destructor puts the former hook back, so
 * dialogs of this kind have to be destroyed in the reverse order of their creation. Apart from the
 * dialog, a plot hook set during static initialization opens a finished distribution in a modal
 * x-y window.
 */
#include "acquisition/windows/FormSETPHA.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/activity_start.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/windows/FormPOLYGON.h"
#include "base/windows/graph_adapter.h"
#include "base/windows/window_helpers.h"

namespace tarvelin {
namespace {

// Equal text is left alone because setText moves the cursor to the end and drops the undo history,
// which would disturb an operator who is typing. The QString is made before the call: setText
// fires textChanged, which writes to the form during the refresh.
void PhaSetText(QLineEdit* box, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (box->text() != t) box->setText(t);
}

// Fills an editable combo box and then its text. The list is rebuilt when its items or their order
// differ. The caller must pass a text that is not the form field bound to this box, because the
// rebuild fires editTextChanged and so overwrites that field while the reference is still in use.
void SetCombo(QComboBox* box, const std::vector<std::string>& items, const std::string& text) {
    QStringList list;
    for (const auto& i : items) list << QString::fromStdString(i);
    QStringList now;
    for (int i = 0; i < box->count(); ++i) now << box->itemText(i);
    if (now != list) {
        box->clear();
        box->addItems(list);
    }
    // Comes after the rebuild, since clear empties the edit text and adding items to an empty box
    // selects the first one. The text need not be in the list.
    box->setEditText(QString::fromStdString(text));
}

}  // namespace

// Builds and connects all the controls first and takes over the editor's hook last, because
// Refresh uses every one of these pointers.
FormSETPHA::FormSETPHA(QWidget* parent) : CancellableDialog(parent) {
    setObjectName("FormSETPHA");
    setWindowTitle("PHA Properties");
    auto* layout = new QVBoxLayout(this);
    FramePHA = new QGroupBox("Enter PHA Parameters For", this);
    auto* lp = new QFormLayout(FramePHA);
    // Makes one row and ties its box to one field of the form through a pointer to member. The
    // connection captures that pointer by value, as it outlives this constructor's locals.
    auto text = [&](QFormLayout* l, const char* caption, const char* name, ShownNumber SetPHAForm::*member) {
        auto* box = new QLineEdit;
        box->setObjectName(name);
        l->addRow(caption, box);
        // The form follows the box whatever set its text, so that the save
        // reads what the box shows.
        connect(box, &QLineEdit::textChanged, this, [member](const QString& t) { PHAEditor.Form.*member = t.toStdString(); });
        return box;
    };
    TextBaseline = text(lp, "Baseline", "TextBaseline", &SetPHAForm::TextBaseline);
    TextWindow = text(lp, "Window", "TextWindow", &SetPHAForm::TextWindow);
    TextGain = text(lp, "Gain", "TextGain", &SetPHAForm::TextGain);
    TextBias = text(lp, "Bias", "TextBias", &SetPHAForm::TextBias);
    CheckInteDiffMode = new QCheckBox("Use Differential", FramePHA);
    CheckInteDiffMode->setObjectName("CheckInteDiffMode");
    lp->addRow(CheckInteDiffMode);
    // The clicked signal comes from the operator and not from setChecked, so a Refresh does not
    // write the check box back to the form.
    connect(CheckInteDiffMode, &QCheckBox::clicked, this, [](bool on) { PHAEditor.Form.CheckInteDiffMode = on; });
    TextCountTime = text(lp, "Count Time", "TextCountTime", &SetPHAForm::TextCountTime);
    TextIntervals = text(lp, "Intervals", "TextIntervals", &SetPHAForm::TextIntervals);
    layout->addWidget(FramePHA);

    FrameDetector = new QGroupBox("Enter Detector Parameters For", this);
    auto* ld = new QFormLayout(FrameDetector);
    TextDeadTime = text(ld, "Deadtime (usec)", "TextDeadTime", &SetPHAForm::TextDeadTime);
    auto combo = [&](const char* caption, const char* name, std::string SetPHAForm::*member) {
        auto* box = new QComboBox(FrameDetector);
        box->setObjectName(name);
        box->setEditable(true);
        ld->addRow(caption, box);
        // This signal covers typed text as well as a pick from the list, and also the changes
        // SetCombo makes.
        connect(box, &QComboBox::editTextChanged, this,
                [member](const QString& t) { PHAEditor.Form.*member = t.toStdString(); });
        return box;
    };
    ComboSlitSize = combo("Slit Size", "ComboSlitSize", &SetPHAForm::ComboSlitSize);
    ComboSlitPosition = combo("Slit Position", "ComboSlitPosition", &SetPHAForm::ComboSlitPosition);
    ComboDetectorMode = combo("Detector Mode", "ComboDetectorMode", &SetPHAForm::ComboDetectorMode);
    layout->addWidget(FrameDetector);

    CheckNoMoveOnPeak = new QCheckBox("Do Not Move On-Peak Before PHA Distribution", this);
    CheckNoMoveOnPeak->setObjectName("CheckNoMoveOnPeak");
    connect(CheckNoMoveOnPeak, &QCheckBox::clicked, this, [](bool on) { PHAEditor.Form.CheckNoMoveOnPeak = on; });
    layout->addWidget(CheckNoMoveOnPeak);

    auto* buttons = new QHBoxLayout;
    Command1 = MiscButton(this, "Command1", "OK", buttons);
    Command2 = MiscButton(this, "Command2", "Cancel", buttons);
    CommandSetPHA = MiscButton(this, "CommandSetPHA", "Set PHA", buttons);
    CommandGetPHA = MiscButton(this, "CommandGetPHA", "Get PHA", buttons);
    CommandMoveOnPeak = MiscButton(this, "CommandMoveOnPeak", "Move On Peak", buttons);
    CommandGraphPHA = MiscButton(this, "CommandGraphPHA", "Graph PHA Distribution", buttons);
    layout->addLayout(buttons);
    // With PHA hardware, a baseline and window summing beyond its voltage
    // range are asked about: their tops depend on each other.
    MiscNumberBox(TextBaseline, "PHA baseline");
    MiscNumberBox(TextWindow, "PHA window");
    MiscNumberBox(TextGain, "PHA gain", quantity::kPHAGain);
    MiscNumberBox(TextBias, "PHA bias", quantity::kPHABias);
    MiscNumberBox(TextDeadTime, "Deadtime", quantity::kDeadTime);
    MiscNumberBox(TextCountTime, "PHA count time", quantity::kPHACountTime);
    MiscNumberBox(TextIntervals, "PHA intervals", quantity::kPHAIntervals);
    // The distribution's count and intervals belong to no row.
    MiscNumberRow(TextCountTime, "");
    MiscNumberRow(TextIntervals, "");
    MiscNumberSave(Command1);
    connect(Command1, &QPushButton::clicked, this, &FormSETPHA::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FormSETPHA::Command2_Click);
    connect(CommandSetPHA, &QPushButton::clicked, this, &FormSETPHA::CommandSetPHA_Click);
    connect(CommandGetPHA, &QPushButton::clicked, this, &FormSETPHA::CommandGetPHA_Click);
    connect(CommandMoveOnPeak, &QPushButton::clicked, this, &FormSETPHA::CommandMoveOnPeak_Click);
    connect(CommandGraphPHA, &QPushButton::clicked, this, &FormSETPHA::CommandGraphPHA_Click);
    // The former hook is kept for the destructor and is not called meanwhile: the editor refreshes
    // this window alone. The hook captures this, so it must not outlive the window.
    previousRefresh_ = PHAEditor.Refresh;
    PHAEditor.Refresh = [this] { Refresh(); };
    Refresh();
}

// Without this the editor would call Refresh on a destroyed window. An empty former hook is
// restored as empty.
FormSETPHA::~FormSETPHA() { PHAEditor.Refresh = previousRefresh_; }

// Copies the model to the controls one way, although the text and combo boxes echo each change
// back to the form. The reference f is to the live form, so values read later in this method
// already include those echoes.
void FormSETPHA::Refresh() {
    const SetPHAForm& f = PHAEditor.Form;
    FramePHA->setTitle(QString::fromStdString(f.PHAFrameCaption));
    MiscNumberRow(this, GetPHASetPHARow());
    FrameDetector->setTitle(QString::fromStdString(f.DetectorFrameCaption));
    PhaSetText(TextBaseline, f.TextBaseline);
    PhaSetText(TextWindow, f.TextWindow);
    PhaSetText(TextGain, f.TextGain);
    PhaSetText(TextBias, f.TextBias);
    PhaSetText(TextDeadTime, f.TextDeadTime);
    PhaSetText(TextCountTime, f.TextCountTime);
    PhaSetText(TextIntervals, f.TextIntervals);
    CheckInteDiffMode->setChecked(f.CheckInteDiffMode);
    CheckNoMoveOnPeak->setChecked(f.CheckNoMoveOnPeak);
    // Copied before any combo box is touched. Suppose the form holds "B" and the list grows from A
    // to A, B: clear writes an empty text to the form, adding the items writes "A", and the copy
    // then brings "B" back to both the box and the form.
    const std::string size = f.ComboSlitSize, position = f.ComboSlitPosition, mode = f.ComboDetectorMode;
    SetCombo(ComboSlitSize, f.SlitSizes, size);
    SetCombo(ComboSlitPosition, f.SlitPositions, position);
    SetCombo(ComboDetectorMode, f.DetectorModes, mode);
    ComboSlitSize->setEnabled(f.ComboSlitSizeEnabled);
    ComboSlitPosition->setEnabled(f.ComboSlitPositionEnabled);
    ComboDetectorMode->setEnabled(f.ComboDetectorModeEnabled);
    TextCountTime->setEnabled(f.TextCountTimeEnabled);
    TextIntervals->setEnabled(f.TextIntervalsEnabled);
    CommandSetPHA->setEnabled(f.CommandSetPHA);
    CommandGetPHA->setEnabled(f.CommandGetPHA);
    CommandMoveOnPeak->setEnabled(f.CommandMoveOnPeak);
    CommandGraphPHA->setEnabled(f.CommandGraphPHA);
}

// The Refresh runs whether or not the save succeeded, so the controls show what the editor left in
// the form. The dialog closes if EntryPoint returned true; otherwise it stays open for a
// correction.
void FormSETPHA::Command1_Click() {
    const bool ok = EntryPoint("GetPHASetPHASaveAll", [] { GetPHASetPHASaveAll(); });
    Refresh();
    if (ok) accept();
}

void FormSETPHA::Command2_Click() { reject(); }

void FormSETPHA::CommandSetPHA_Click() {
    EntryPoint("GetPHASetPHASetPHA", [] { GetPHASetPHASetPHA(); });
    Refresh();
}

void FormSETPHA::CommandGetPHA_Click() {
    EntryPoint("GetPHASetPHAGetPHA", [] { GetPHASetPHAGetPHA(); });
    Refresh();
}

// EntryPoint encloses the start of the activity, so an error raised while starting it is handled
// there too.
void FormSETPHA::CommandMoveOnPeak_Click() {
    EntryPoint("GetPHAMoveOnPeak", [] { OperatorStart("GetPHAMoveOnPeak", [] { GetPHAMoveOnPeak(); }); });
    Refresh();
}

// Stores the form first, so that the distribution is taken with the values on show. An exception
// from that save leaves the lambda before the activity is started. The check box is read inside
// the activity, where the move has to come before the distribution.
void FormSETPHA::CommandGraphPHA_Click() {
    EntryPoint("CommandGraphPHA_Click", [] {
        GetPHASetPHASave();
        // The scan counts with the beam on: an activity of its own.
        OperatorStart("GetPHAGetPHADistribution", [] {
            if (!PHAEditor.Form.CheckNoMoveOnPeak) GetPHAMoveOnPeak();
            GetPHAGetPHADistribution();
        });
    });
    Refresh();
}

// Takes its point count from X and reads Y at the same indexes unchecked, so Y must be at least as
// long as X. An empty distribution skips the loop and still gets its titles.
void PHALoadPlot(FormPOLYGON& form, const PHAPlotData& d) {
    form.setWindowTitle(QString::fromStdString(d.Caption));
    TarvGraph& g = *form.Graph1;
    g.SetGraphType(9);
    g.SetSymbolStyle(3);
    const int n = static_cast<int>(d.X.size());
    // The set and its points are declared before any value is stored in them.
    g.SetSetsAndPoints(1, n);
    g.SetSetColour(1, 1);
    // The graph counts points from 1 and the vectors from 0: p = 1 reads X[0], and p = n reads X[n
    // - 1].
    for (int p = 1; p <= n; ++p) {
        g.SetXPosition(1, p, d.X[static_cast<std::size_t>(p - 1)]);
        g.SetValue(1, p, d.Y[static_cast<std::size_t>(p - 1)]);
    }
    g.SetBottomTitle(QString::fromStdString(d.XTitle));
    g.SetLeftTitle(QString::fromStdString(d.YTitle));
    g.SetGraphTitle(QString::fromStdString(d.GraphTitle));
    g.SetAxesAutomatic();
    // Drawn last, when the points, titles and axes are all in place.
    g.Draw();
}

}  // namespace tarvelin

namespace {

// Blocks in exec until the plot is closed, so the window can live on the stack. The active window
// becomes its parent, which keeps the plot in front of the dialog that asked for it.
void ShowPHAPlot(const tarvelin::PHAPlotData& data) {
    tarvelin::FormPOLYGON form(QApplication::activeWindow());
    tarvelin::PHALoadPlot(form, data);
    form.exec();
}

}  // namespace

// The PHA editor draws its distribution through this hook; the windows
// library's link options keep this symbol.
extern "C" const bool tarvelin_pha_plot_installed = (tarvelin::SetPHAPlotHook(&ShowPHAPlot), true);
