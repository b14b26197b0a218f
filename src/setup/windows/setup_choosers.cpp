/*
 * Shows three modal choosers, for stored sample setups, for setups out of an old run and for
 * special acquisition options, and registers them by name so that other windows can open them
 * without including this code. The first two draw themselves from the shared SampleSetupWindow and
 * SetupRunWindow; the third works on its own View. An action takes what it needs from the widgets,
 * calls a setup function through EntryPoint and, in the first two, calls Refresh to redraw
 * everything. Each Show function returns true on acceptance and leaves the opposite in
 * Flags.CancelFlag.
 */
#include "setup/windows/setup_choosers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/quantity_ranges.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/screen_fit.h"
#include "base/windows/window_helpers.h"
#include "database/file_setups.h"
#include "setup/new_sample.h"
#include "setup/sample_setup_window.h"
#include "setup/setup_run_window.h"
#include "setup/special_options.h"

namespace tarvelin {

namespace {

QPushButton* SetupChoosersButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Word wrap is on for each label made here; a caller that needs a single line has to turn it off
// again.
QLabel* Label(QWidget* parent, const char* name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// A sample name proposed in a box is read whole: the box asks for the room
// its text takes over what its default width leaves for seventeen x's, and
// the window grows to it as it shows.
void AskRoomForText(QLineEdit* box) {
    const QFontMetrics m = box->fontMetrics();
    // With an x 7 pixels wide, seventeen take 119. A text of 150 pixels gives 150 + 1 - 119 = 32
    // pixels on top of the size hint; one of 80 gives -38, which the maximum turns into 0, so the
    // box never asks for less than its default width.
    const int beyondDefault = m.horizontalAdvance(box->text()) + 1 - 17 * m.horizontalAdvance(QLatin1Char('x'));
    box->setMinimumWidth(box->sizeHint().width() + std::max(0, beyondDefault));
}

QListWidget* List(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

QLineEdit* Text(QWidget* parent, const char* name) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    return t;
}

// Works for any list whose items have a Text member. Row numbers equal positions in items, which
// the callers rely on when they turn a row back into an item. Clearing and filling can fire
// selection signals, so the forms call it while refreshing_ is set.
template <class Items>
void FillTexts(QListWidget* list, const Items& items) {
    list->clear();
    for (const auto& item : items) list->addItem(Q(item.Text));
}

// Keeps the other window flags and removes only the close button; CustomizeWindowHint is what
// makes the window system hints adjustable. Escape still rejects the dialog.
void NoCloseBox(QDialog* d) { d->setWindowFlags((d->windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint); }

}  // namespace

// ---- FormSETUPSAM ----

FormSETUPSAM::FormSETUPSAM(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETUPSAM");
    setWindowTitle("Sample Setup");
    NoCloseBox(this);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto* frameLayout = new QVBoxLayout(frame);
    ListSetupSample = List(frame, "ListSetupSample");
    // Only a starting value: Refresh sets the selection mode again from SetupSamMode.
    ListSetupSample->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frameLayout->addWidget(ListSetupSample);
    CheckLoadInReverseOrder = new QCheckBox("Load Sample Setups In Reverse Order", frame);
    CheckLoadInReverseOrder->setObjectName("CheckLoadInReverseOrder");
    frameLayout->addWidget(CheckLoadInReverseOrder);
    Command1 = SetupChoosersButton(frame, "Command1", "Delete Selection(s) From Sample Setups");
    Command4 = SetupChoosersButton(frame, "Command4", "Clear Sample Setup Selection(s)");
    frameLayout->addWidget(Command1);
    frameLayout->addWidget(Command4);
    left->addWidget(frame);
    LabelSetupSampleDescription = Label(this, "LabelSetupSampleDescription", "Sample Setup Description");
    TextSetupSampleDescription = Text(this, "TextSetupSampleDescription");
    CommandAddToSampleSetups = SetupChoosersButton(this, "CommandAddToSampleSetups", "<< Add To Sample Setups");
    left->addWidget(LabelSetupSampleDescription);
    left->addWidget(TextSetupSampleDescription);
    left->addWidget(CommandAddToSampleSetups);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    LabelSampleName = Label(this, "LabelSampleName");
    ListElements = List(this, "ListElements");
    LabelInstructions = Label(this, "LabelInstructions", "Double click Analyzed Element List to see Element Setup");
    Label1 = Label(this, "Label1",
                   "When running combined multiple sample setups, the program will base the first column condition "
                   "on the condition specified for the first element on spectrometer number one");
    Command3 = SetupChoosersButton(this, "Command3", "OK");
    Command2 = SetupChoosersButton(this, "Command2", "Cancel");
    Command3->setDefault(true);
    right->addWidget(LabelSampleName);
    right->addWidget(ListElements);
    right->addWidget(LabelInstructions);
    right->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addWidget(Command2);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Builds a slot that runs body through EntryPoint and then redraws, also when body failed, so
    // the window shows the state as it was left. The title is held as a string_view, so pass a
    // literal.
    auto act = [this](std::string_view title, auto body) {
        return [this, title, body] {
            EntryPoint(title, body);
            Refresh();
        };
    };
    // Refresh changes the selection itself, and the flag keeps those changes from coming back here
    // as if the operator had made them. TakeSelection must come before the call, since
    // SetupRunGetSelectedSetup takes no arguments and the widget's selection reaches the shared
    // state only this way.
    connect(ListSetupSample, &QListWidget::itemSelectionChanged, this, [this] {
        if (refreshing_) return;
        TakeSelection();
        EntryPoint("SetupRunGetSelectedSetup", [] { SetupRunGetSelectedSetup(); });
        Refresh();
    });
    // Uses clicked, which only the operator's action fires; the setChecked in Refresh does not
    // trigger it.
    connect(CheckLoadInReverseOrder, &QCheckBox::clicked, this, act("CheckLoadInReverseOrder_Click", [this] {
                SampleSetupWindow.CheckLoadInReverseOrder = CheckLoadInReverseOrder->isChecked();
                // Makes ListTag a single character, "1" or "0", that repeats the state of the box.
                // Both are set before the list is loaded again.
                SampleSetupWindow.ListTag.assign(1, CheckLoadInReverseOrder->isChecked() ? '1' : '0');
                SetupSampleLoadList();
            }));
    connect(Command1, &QPushButton::clicked, this, act("SetupSampleDelete", [] { SetupSampleDelete(); }));
    connect(Command4, &QPushButton::clicked, this,
            act("SetupSampleClearSelections", [] { SetupSampleClearSelections(); }));
    // The description is copied to the shared state first. Otherwise the Refresh that follows
    // would replace the typed text with the old one.
    connect(CommandAddToSampleSetups, &QPushButton::clicked, this, act("SetupSampleAddToSetups", [this] {
                SampleSetupWindow.TextSetupSampleDescription = TextSetupSampleDescription->text().toStdString();
                SetupSampleAddToSetups();
            }));
    connect(ListElements, &QListWidget::itemDoubleClicked, this, act("SetupSampleDisplayElement", [this] {
                const int row = ListElements->currentRow();
                const auto& items = SampleSetupWindow.ListElements;
                // The row comes from the widget and the channel from the shared list, so the row
                // is checked against that list's size; -1 means that no row is current.
                if (row >= 0 && row < static_cast<int>(items.size()))
                    SetupSampleDisplayElement(items[static_cast<std::size_t>(row)].Channel);
            }));
    // The flag is cleared first because SetupSampleSave may set it to call the operation off,
    // which closes the window as cancelled. When EntryPoint reports a failure the window stays
    // open and the operator can try again.
    connect(Command3, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = false;
        if (!EntryPoint("SetupSampleSave", [] { SetupSampleSave(); })) return;
        if (Flags.CancelFlag) reject(); else accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = true;
        reject();
    });
    Refresh();
}

// The mode is the index into keys, so the order of the names matters: 3 gives
// "FormSETUPSAMAcquireMultiple". A mode outside 0 to 5 falls back to the first key.
QString FormSETUPSAM::HelpKey() const {
    static const char* const keys[] = {"FormSETUPSAM", "FormSETUPSAMAnalyze", "FormSETUPSAMAcquireSingle",
                                       "FormSETUPSAMAcquireMultiple", "FormSETUPSAMAutomateSingle",
                                       "FormSETUPSAMAutomateMultiple"};
    const int mode = SampleSetupWindow.SetupSamMode;
    return mode >= 0 && mode <= 5 ? keys[mode] : "FormSETUPSAM";
}

// Copies the widget's selection into the shared list, row by row, stopping at the shorter of the
// two. ListIndex becomes -1 when no row is current.
void FormSETUPSAM::TakeSelection() {
    auto& w = SampleSetupWindow;
    for (int i = 0; i < ListSetupSample->count() && i < static_cast<int>(w.ListSetupSample.size()); ++i)
        w.ListSetupSample[static_cast<std::size_t>(i)].Selected = ListSetupSample->item(i)->isSelected();
    w.ListIndex = ListSetupSample->currentRow();
}

// Redraws the whole window from SampleSetupWindow and discards anything in the widgets that was
// not copied there first. The flag is set for the entire redraw, as filling and selecting fire the
// same signals as the operator's clicks.
void FormSETUPSAM::Refresh() {
    refreshing_ = true;
    const auto& w = SampleSetupWindow;
    // Modes 3 and 5 are the multiple ones, in which several setups can be selected. The mode has
    // to be set before the rows are selected below, since a single-selection list would keep only
    // one of them.
    const bool multi = w.SetupSamMode == 3 || w.SetupSamMode == 5;
    ListSetupSample->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
    setWindowTitle(Q(w.Caption));
    if (auto* frame = findChild<QGroupBox*>("Frame1")) frame->setTitle(Q(w.FrameCaption));
    FillTexts(ListSetupSample, w.ListSetupSample);
    for (int i = 0; i < ListSetupSample->count(); ++i)
        ListSetupSample->item(i)->setSelected(w.ListSetupSample[static_cast<std::size_t>(i)].Selected);
    // Setting the current row would normally select it as well. NoUpdate moves only the current
    // row, so the selection restored above stays as it is.
    if (w.ListIndex >= 0 && w.ListIndex < ListSetupSample->count())
        ListSetupSample->setCurrentRow(w.ListIndex, QItemSelectionModel::NoUpdate);
    CheckLoadInReverseOrder->setChecked(w.CheckLoadInReverseOrder);
    TextSetupSampleDescription->setText(Q(w.TextSetupSampleDescription));
    LabelSetupSampleDescription->setEnabled(w.DescriptionEnabled);
    TextSetupSampleDescription->setEnabled(w.DescriptionEnabled);
    CommandAddToSampleSetups->setEnabled(w.DescriptionEnabled);
    LabelSampleName->setText(Q(w.LabelSampleName));
    FillTexts(ListElements, w.ListElements);
    ListElements->setEnabled(w.ListElementsEnabled);
    LabelInstructions->setVisible(w.LabelInstructionsVisible);
    refreshing_ = false;
}

// SampleSetupWindow must be filled before this call, as nothing is loaded here. The flag is set
// from the dialog's result at the end, so closing with Escape also counts as a cancel.
bool ShowFormSETUPSAM(QWidget* parent) {
    FormSETUPSAM form(parent);
    form.Refresh();
    const bool ok = form.exec() == QDialog::Accepted;
    Flags.CancelFlag = !ok;
    return ok;
}

// ---- FormSETUPRUN ----

FormSETUPRUN::FormSETUPRUN(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETUPRUN");
    setWindowTitle("Load Sample Setup from Old Run");
    NoCloseBox(this);
    auto* layout = new QVBoxLayout(this);
    auto* folder = new QHBoxLayout;
    FrameUserDataDirectory = Label(this, "FrameUserDataDirectory");
    Command3 = SetupChoosersButton(this, "Command3", "Change Folder");
    folder->addWidget(FrameUserDataDirectory, 1);
    folder->addWidget(Command3);
    layout->addLayout(folder);
    ListRun = List(this, "ListRun");
    // A fixed-width font keeps columns padded with spaces in line; the style hint asks Qt for
    // another typewriter font where "Monospace" is not installed.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    ListRun->setFont(fixed);
    MiscShowWhole(ListRun);
    layout->addWidget(ListRun);
    auto* lower = new QHBoxLayout;
    auto* samples = new QGroupBox("Samples List", this);
    (new QVBoxLayout(samples))->addWidget(ListSamples = List(samples, "ListSamples"));
    auto* elements = new QGroupBox("Element List", this);
    (new QVBoxLayout(elements))->addWidget(ListElements = List(elements, "ListElements"));
    MiscShowWhole(ListSamples);
    MiscShowWhole(ListElements);
    lower->addWidget(samples);
    lower->addWidget(elements);
    layout->addLayout(lower);
    LabelNameTitle = Label(this, "LabelNameTitle");
    LabelDescription = Label(this, "LabelDescription");
    layout->addWidget(LabelNameTitle);
    layout->addWidget(LabelDescription);
    auto* buttons = new QHBoxLayout;
    Command1 = SetupChoosersButton(this, "Command1", "OK");
    Command2 = SetupChoosersButton(this, "Command2", "Cancel");
    Command1->setDefault(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);

    // The row is -1 when the list loses its current row, and the flag is set while Refresh fills
    // the lists; neither is a choice by the operator. After a real choice the redraw brings in the
    // samples and elements that belong to the file.
    connect(ListRun, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_ || row < 0) return;
        EntryPoint("SetupRunGetSelectedFile", [&] { SetupRunGetSelectedFile(row); });
        Refresh();
    });
    // Works like the run list one level down: choosing a sample updates the shared state, and
    // Refresh then shows its elements.
    connect(ListSamples, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_ || row < 0) return;
        EntryPoint("SetupRunGetSelectedFileSample", [&] { SetupRunGetSelectedFileSample(row); });
        Refresh();
    });
    connect(ListElements, &QListWidget::itemDoubleClicked, this, [this] {
        const int row = ListElements->currentRow();
        const auto& items = SetupRunWindow.ListElements;
        // The element list has no handler for a change of row; only a double click acts, and the
        // row is checked against the shared list before its channel is read.
        if (row < 0 || row >= static_cast<int>(items.size())) return;
        EntryPoint("SetupRunDisplayElement",
                   [&] { SetupRunDisplayElement(items[static_cast<std::size_t>(row)].Channel); });
        Refresh();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        EntryPoint("SetupRunChangeFolder", [] { SetupRunChangeFolder(); });
        Refresh();
    });
    // Follows the same steps as OK in FormSETUPSAM: a failed save leaves the window open, and a
    // save that sets the flag closes it as cancelled.
    connect(Command1, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = false;
        if (!EntryPoint("SetupRunSave", [] { SetupRunSave(); })) return;
        if (Flags.CancelFlag) reject(); else accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        Flags.CancelFlag = true;
        reject();
    });
    MiscFitToScreen(this);
}

// A help context set in the shared state takes precedence over the form's own key.
QString FormSETUPRUN::HelpKey() const { return Q(SetupRunWindow.HelpContext.empty() ? "FormSETUPRUN" : SetupRunWindow.HelpContext); }

void FormSETUPRUN::Refresh() {
    refreshing_ = true;
    const auto& w = SetupRunWindow;
    setWindowTitle(Q(w.Caption));
    FrameUserDataDirectory->setText(Q(w.FrameUserDataDirectory));
    FillTexts(ListRun, w.ListRun);
    // Setting the row fires currentRowChanged. Without refreshing_ the handler would load the file
    // again and call Refresh from inside Refresh. An index of -1 leaves no row current.
    ListRun->setCurrentRow(w.ListRunIndex);
    FillTexts(ListSamples, w.ListSamples);
    ListSamples->setCurrentRow(w.ListSamplesIndex);
    FillTexts(ListElements, w.ListElements);
    LabelNameTitle->setText(Q(w.LabelNameTitle));
    LabelDescription->setText(Q(w.LabelDescription));
    refreshing_ = false;
}

// The load comes before the form is built and refreshed, because both the texts and the help key
// are read from SetupRunWindow.
bool ShowFormSETUPRUN(QWidget* parent) {
    EntryPoint("SetupRunLoad", [] { SetupRunLoad(); });
    FormSETUPRUN form(parent);
    form.Refresh();
    const bool ok = form.exec() == QDialog::Accepted;
    Flags.CancelFlag = !ok;
    return ok;
}

// ---- FormSPECIAL ----

FormSPECIAL::FormSPECIAL(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSPECIAL");
    setWindowTitle("Volatile Calibration and Quick Wavescan Samples");
    NoCloseBox(this);
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Special Sample Acquisition Options", this);
    auto* f = new QVBoxLayout(frame);
    // Creates a radio button and its explanation below it, and hands the button back through the
    // reference. All four buttons have the frame as parent, which is what makes them exclude one
    // another; moving one to another parent would break that.
    auto option = [&](QRadioButton*& o, const char* name, const char* caption, const char* note) {
        o = new QRadioButton(caption, frame);
        o->setObjectName(name);
        f->addWidget(o);
        f->addWidget(Label(frame, "", note));
    };
    // Adds a caption and its edit box as one row in the frame. The rows appear in the order of the
    // calls, so each box must be added right after the option it belongs to.
    auto box = [&](QLineEdit*& t, const char* name, const char* caption) {
        auto* row = new QHBoxLayout;
        // A caption on one line: wrapped beside its box, the window was
        // not made high enough for its second line.
        QLabel* label = Label(frame, "", caption);
        label->setWordWrap(false);
        row->addWidget(label);
        row->addWidget(t = Text(frame, name));
        f->addLayout(row);
    };
    option(OptionNormal, "OptionNormal", "Normal Acquisition", "Acquire a normal standard, unknown or wavescan sample.");
    option(OptionSelfCalibrationVolatile, "OptionSelfCalibrationVolatile", "Self Calibration Volatile Acquisition",
           "Acquire a volatile element sample that uses a calibration curve based on itself. The volatile assignment "
           "will be made automatically. This method will append a new analysis line for each acquisition on an "
           "existing standard or unknown sample.");
    box(TextVolatileCountIntervals1, "TextVolatileCountIntervals1", "Volatile Count Time Intervals");
    f->addWidget(Label(frame, "",
                       "Note: volatile elements must be the first element acquired on each spectrometer. The "
                       "acquisition order may be modified in the Acquisition Options dialog."));
    option(OptionAssignedCalibrationVolatile, "OptionAssignedCalibrationVolatile",
           "Assigned Calibration Volatile Acquisition",
           "Acquire a volatile element sample for use as a volatile calibration curve for another sample(s). This "
           "assignment is made subsequently in the Standard Assignments dialog in the Analyze! window. This method "
           "will create a new volatile calibration sample for each acquisition.");
    box(TextVolatileCountIntervals2, "TextVolatileCountIntervals2", "Volatile Count Time Intervals");
    box(TextName1, "TextName1", "Volatile Sample Name");
    box(TextVolatileXIncrement, "TextVolatileXIncrement", "Stage X Increment (um)");
    box(TextVolatileYIncrement, "TextVolatileYIncrement", "Stage Y Increment (um)");
    option(OptionQuickWavescan, "OptionQuickWavescan", "Quick Wavescan Acquisition",
           "Quick wavescan samples are created based on the first element on each spectrometer used in the last "
           "unknown sample (or wavescan sample if present) or a selected sample setup. This method will create a new "
           "quick wavescan sample for each acquisition.");
    box(TextName2, "TextName2", "Quick Wavescan Sample Name");
    box(TextQuickscanSpeed, "TextQuickscanSpeed", "Quick Scan Speed % (.001 - 100)");
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    Command1 = SetupChoosersButton(this, "Command1", "OK");
    Command2 = SetupChoosersButton(this, "Command2", "Cancel");
    Command3 = SetupChoosersButton(this, "Command3", "Setups");
    Command1->setDefault(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    // Counts and microns are rounded to whole: what rounds to an end is in.
    const auto rounded = [](QLineEdit* box, std::string_view caption, const QuantityRange& q) {
        MiscNumberBox(box, RoundedBox(q, caption, q.RangeText()));
    };
    // The limits can be attached only now that the boxes exist. Both interval boxes share one
    // range, and so do the two stage increments; the scan speed has a rule of its own and is not
    // rounded here.
    rounded(TextVolatileCountIntervals1, "Volatile Count Time Intervals", quantity::kVolatileCountIntervals);
    rounded(TextVolatileCountIntervals2, "Volatile Count Time Intervals", quantity::kVolatileCountIntervals);
    rounded(TextVolatileXIncrement, "Stage X Increment", quantity::kStageIncrement);
    rounded(TextVolatileYIncrement, "Stage Y Increment", quantity::kStageIncrement);
    MiscNumberBox(TextQuickscanSpeed, QuickscanSpeedBox());
    layout->addLayout(buttons);

    // Take must run first, since SpecialSave sees only View and not the widgets. The dialog closes
    // only if the save succeeds; otherwise it stays open with the typed values in place.
    connect(Command1, &QPushButton::clicked, this, [this] {
        Take();
        if (EntryPoint("SpecialSave", [this] { SpecialSave(View); })) accept();
    });
    // High enough for the notes as they wrap at the window's width.
    MiscFitToScreen(this);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command3, &QPushButton::clicked, this, [this] {
        // All three steps share one EntryPoint call, so an exception while loading the list also
        // skips the window. Mode 2 must be set before the load and makes it a single-selection
        // chooser. The window is opened by its registered name, and this dialog stays open beneath
        // it.
        EntryPoint("Command3_Click", [this] {
            SampleSetupWindow.SetupSamMode = 2;
            SetupSampleLoadList();
            ShowRegisteredWindow("FormSETUPSAM", "sample setup window", "Command3_Click");
        });
    });
}

// Copies the widgets into View, the reverse of Refresh. Normal is the fallback when none of the
// other three options is checked. The texts are taken as typed, also from disabled boxes.
void FormSPECIAL::Take() {
    SpecialView& v = View;
    v.Mode = OptionSelfCalibrationVolatile->isChecked()       ? SpecialMode::SelfCalibration
             : OptionAssignedCalibrationVolatile->isChecked() ? SpecialMode::AssignedCalibration
             : OptionQuickWavescan->isChecked()               ? SpecialMode::QuickWavescan
                                                              : SpecialMode::Normal;
    v.TextVolatileCountIntervals1 = TextVolatileCountIntervals1->text().toStdString();
    v.TextVolatileCountIntervals2 = TextVolatileCountIntervals2->text().toStdString();
    v.TextName1 = TextName1->text().toStdString();
    v.TextVolatileXIncrement = TextVolatileXIncrement->text().toStdString();
    v.TextVolatileYIncrement = TextVolatileYIncrement->text().toStdString();
    v.TextName2 = TextName2->text().toStdString();
    v.TextQuickscanSpeed = TextQuickscanSpeed->text().toStdString();
}

void FormSPECIAL::Refresh() {
    const SpecialView& v = View;
    // A checked button in an exclusive set cannot be unchecked directly, so setChecked(false) on
    // it has no effect; it is cleared when the wanted one is checked. Going from Normal to
    // QuickWavescan, the first call does nothing and the fourth makes the switch.
    OptionNormal->setChecked(v.Mode == SpecialMode::Normal);
    OptionSelfCalibrationVolatile->setChecked(v.Mode == SpecialMode::SelfCalibration);
    OptionAssignedCalibrationVolatile->setChecked(v.Mode == SpecialMode::AssignedCalibration);
    OptionQuickWavescan->setChecked(v.Mode == SpecialMode::QuickWavescan);
    TextVolatileCountIntervals1->setText(Q(v.TextVolatileCountIntervals1));
    TextVolatileCountIntervals2->setText(Q(v.TextVolatileCountIntervals2));
    TextName1->setText(Q(v.TextName1));
    TextVolatileXIncrement->setText(Q(v.TextVolatileXIncrement));
    TextVolatileYIncrement->setText(Q(v.TextVolatileYIncrement));
    TextName2->setText(Q(v.TextName2));
    // The room is measured from the text in the box, so both calls must come after the names have
    // been set.
    AskRoomForText(TextName1);
    AskRoomForText(TextName2);
    TextQuickscanSpeed->setText(Q(v.TextQuickscanSpeed));
    // Each flag switches an option together with the boxes that belong to it, so values cannot be
    // typed for a mode that is not available.
    OptionQuickWavescan->setEnabled(v.QuickWavescanEnabled);
    TextName2->setEnabled(v.QuickWavescanEnabled);
    TextQuickscanSpeed->setEnabled(v.QuickWavescanEnabled);
    OptionAssignedCalibrationVolatile->setEnabled(v.AssignedCalibrationEnabled);
    TextName1->setEnabled(v.AssignedCalibrationEnabled);
    TextVolatileXIncrement->setEnabled(v.AssignedCalibrationEnabled);
    TextVolatileYIncrement->setEnabled(v.AssignedCalibrationEnabled);
    OptionSelfCalibrationVolatile->setEnabled(v.SelfCalibrationEnabled);
}

// The form is built before the load because SpecialLoad fills the form's own View, and Refresh
// then brings it to the screen. If the load fails, the function returns before the dialog is
// shown, and Flags.CancelFlag is not set here.
bool ShowFormSPECIAL(QWidget* parent) {
    FormSPECIAL form(parent);
    if (!EntryPoint("SpecialLoad", [&] { SpecialLoad(form.View); })) return false;
    form.Refresh();
    const bool ok = form.exec() == QDialog::Accepted;
    Flags.CancelFlag = !ok;
    return ok;
}

namespace {

// The Automate window's setup buttons: the choosers in their automation modes.
void AutomateGetSampleSetup(std::int16_t mode) {
    // The mode is set before the list is loaded and the form shown; it decides the selection mode
    // and the help key. 4 is the single and 5 the multiple automation mode.
    SampleSetupWindow.SetupSamMode = mode;
    SetupSampleLoadList();
    ShowFormSETUPSAM();
}

void AutomateGetFileSetup() {
    SetupRunWindow.SetupRunMode = 2;
    // The object must live until the browser has closed, so it has to stay a named local declared
    // before the call. As a temporary it would be destroyed at the end of its own statement.
    RunFileSwitch keep;  // the open run comes back when the browser closes
    ShowFormSETUPRUN();
}

// Returns true only so that the call can initialise a variable. The lambdas drop the results of
// the Show functions, so whoever opens a window by name learns the outcome from Flags.CancelFlag.
bool RegisterChoosers() {
    RegisterWindow("FormSETUPSAM", [] { ShowFormSETUPSAM(); });
    RegisterWindow("FormSETUPRUN", [] { ShowFormSETUPRUN(); });
    RegisterWindow("FormSPECIAL", [] { ShowFormSPECIAL(); });
    RegisterWindow("AutomateGetSampleSetup", [] { AutomateGetSampleSetup(4); });
    RegisterWindow("AutomateGetMultipleSetup", [] { AutomateGetSampleSetup(5); });
    RegisterWindow("AutomateGetFileSetup", [] { AutomateGetFileSetup(); });
    return true;
}

}  // namespace

}  // namespace tarvelin

// Initialising this constant is what runs the registration, normally before main starts, so
// RegisterChoosers must not depend on globals that other source files set up later. The extern "C"
// gives the name external linkage; a plain const at this level would be visible in this source
// file only.
extern "C" const bool tarvelin_setup_choosers_installed = tarvelin::RegisterChoosers();
