/*
 * Runs the New Sample dialog as a view over the shared NewSampleDialog state. A click on a type, a
 * standard or a load button calls the matching routine, and Refresh then copies the state back
 * into the controls. Typed text travels the other way: TakeTexts stores the name and description
 * before a load button or OK runs. NewSampleDialog has to be prepared before the form is
 * constructed, because the constructor ends with a Refresh. ShowFormNEW turns the dialog's result
 * into CancelFlag.
 */
#include "acquisition/windows/FormNEW.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "acquisition/new_sample.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "setup/new_sample.h"
#include "setup/windows/FormSETUP.h"

namespace tarvelin {

namespace {

QPushButton* FormNewButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

FormNEW::FormNEW(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormNEW");
    setWindowTitle("New Sample");
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* frame = new QGroupBox("New Sample Type", this);
    auto* types = new QVBoxLayout(frame);
    OptionStandard = new QRadioButton("Standard", frame);
    OptionStandard->setObjectName("OptionStandard");
    OptionUnknown = new QRadioButton("Unknown", frame);
    OptionUnknown->setObjectName("OptionUnknown");
    OptionWavescan = new QRadioButton("Wavescan", frame);
    OptionWavescan->setObjectName("OptionWavescan");
    types->addWidget(OptionStandard);
    types->addWidget(OptionUnknown);
    types->addWidget(OptionWavescan);
    left->addWidget(frame);
    left->addWidget(new QLabel("New Sample Name", this));
    TextName = new QLineEdit(this);
    TextName->setObjectName("TextName");
    left->addWidget(TextName);
    left->addWidget(new QLabel("New Sample Description", this));
    TextDescription = new QPlainTextEdit(this);
    TextDescription->setObjectName("TextDescription");
    left->addWidget(TextDescription);
    CommandElementSetup = FormNewButton(this, "CommandElementSetup", "Load Element Setup");
    CommandSampleSetup = FormNewButton(this, "CommandSampleSetup", "Load Sample Setup");
    CommandFileSetup = FormNewButton(this, "CommandFileSetup", "Load File Setup");
    CommandMultipleSetup = FormNewButton(this, "CommandMultipleSetup", "Load Multiple Setup");
    for (QPushButton* b : {CommandElementSetup, CommandSampleSetup, CommandFileSetup, CommandMultipleSetup})
        left->addWidget(b);
    LabelSetup = new QLabel(
        "Note that a new standard sample element setup is based by default on the last unknown sample in the run. "
        "To change the analyzed elements in a run, either click one of the Load Setup buttons above or first create "
        "a new unknown sample and then make any necessary changes to the element setup.",
        this);
    LabelSetup->setObjectName("LabelSetup");
    LabelSetup->setWordWrap(true);
    left->addWidget(LabelSetup);
    layout->addLayout(left);
    auto* right = new QVBoxLayout;
    ListStandards = new QListWidget(this);
    ListStandards->setObjectName("ListStandards");
    right->addWidget(ListStandards);
    LabelStandards = new QLabel(
        "To add standards to the standard list below, cancel this dialog, then click the Standard | Add Standards to "
        "Run menu item from the main menu.",
        this);
    LabelStandards->setObjectName("LabelStandards");
    LabelStandards->setWordWrap(true);
    right->insertWidget(0, LabelStandards);
    auto* buttons = new QHBoxLayout;
    Command1 = FormNewButton(this, "Command1", "OK");
    Command2 = FormNewButton(this, "Command2", "Cancel");
    Command1->setDefault(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    right->addLayout(buttons);
    layout->addLayout(right);

    // Builds the click handler for one type number: 1 standard, 2 unknown, 3 wavescan, the same
    // numbers that Refresh compares OptionType with.
    auto option = [this](std::int16_t type) {
        return [this, type] {
            if (refreshing_) return;
            EntryPoint("NewOptionClick", [&] { NewOptionClick(type); });
            Refresh();
        };
    };
    connect(OptionStandard, &QRadioButton::clicked, this, option(1));
    connect(OptionUnknown, &QRadioButton::clicked, this, option(2));
    connect(OptionWavescan, &QRadioButton::clicked, this, option(3));
    // Rewriting the list moves its current row too: clear() can report row -1, and setCurrentRow
    // reports the restored row. The two tests below keep those from being taken for a click, which
    // would start a Refresh from inside Refresh.
    connect(ListStandards, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_ || row < 0) return;
        NewListStandardsClick(row);
        Refresh();
    });
    // The button number is also the index that Refresh uses in LoadButtonsEnabled: 0 element, 1
    // sample, 2 file, 3 multiple.
    auto load = [this](int button, const char* title) {
        return [this, button, title] {
            // The texts are stored before the load routine runs, since the Refresh afterwards
            // writes the state over the boxes and would drop what was typed.
            TakeTexts();
            EntryPoint(title, [&] { NewLoadButton(button); });
            Refresh();
        };
    };
    connect(CommandElementSetup, &QPushButton::clicked, this, load(0, "NewSetupLoad"));
    connect(CommandSampleSetup, &QPushButton::clicked, this, load(1, "NewSampleSetupLoad"));
    connect(CommandFileSetup, &QPushButton::clicked, this, load(2, "NewFileSetupLoad"));
    connect(CommandMultipleSetup, &QPushButton::clicked, this, load(3, "NewSampleSetupLoad"));
    connect(Command1, &QPushButton::clicked, this, [this] {
        TakeTexts();
        // The dialog closes only if EntryPoint returns true; after a failed save it stays open
        // with the operator's entries still in it.
        if (EntryPoint("NewSave", [] { NewSave(); })) accept();
    });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    Refresh();
}

void FormNEW::TakeTexts() {
    NewSampleDialog.TextName = TextName->text().toStdString();
    NewSampleDialog.TextDescription = TextDescription->toPlainText().toStdString();
}

// Rewrites the whole dialog from the state after a handled click, as one choice can change which
// other controls are enabled.
void FormNEW::Refresh() {
    refreshing_ = true;
    const auto& d = NewSampleDialog;
    // The three buttons exclude one another through their common parent. Qt ignores
    // setChecked(false) on the button that is checked, so the old choice goes off when the new one
    // goes on; an OptionType outside 1 to 3 leaves the previous choice showing.
    OptionStandard->setChecked(d.OptionType == 1);
    OptionUnknown->setChecked(d.OptionType == 2);
    OptionWavescan->setChecked(d.OptionType == 3);
    // Standard needs both flags, so it can be barred alone while Unknown and Wavescan stay
    // available.
    OptionStandard->setEnabled(d.TypeOptionsEnabled && d.OptionStandardEnabled);
    OptionUnknown->setEnabled(d.TypeOptionsEnabled);
    OptionWavescan->setEnabled(d.TypeOptionsEnabled);
    ListStandards->clear();
    for (const auto& row : d.ListStandards) ListStandards->addItem(Q(row.Text));
    // Set after the rows are added, since an index has nothing to select in an empty list; -1
    // leaves no row current.
    ListStandards->setCurrentRow(d.ListStandardsIndex);
    ListStandards->setEnabled(d.ListStandardsEnabled);
    TextName->setText(Q(d.TextName));
    TextDescription->setPlainText(Q(d.TextDescription));
    TextName->setEnabled(d.TextsEnabled);
    TextDescription->setEnabled(d.TextsEnabled);
    CommandElementSetup->setEnabled(d.LoadButtonsEnabled[0]);
    CommandSampleSetup->setEnabled(d.LoadButtonsEnabled[1]);
    CommandFileSetup->setEnabled(d.LoadButtonsEnabled[2]);
    CommandMultipleSetup->setEnabled(d.LoadButtonsEnabled[3]);
    refreshing_ = false;
}

bool ShowFormNEW(QWidget* parent) {
    FormNEW form(parent);
    const bool ok = form.exec() == QDialog::Accepted;
    Flags.CancelFlag = !ok;
    return ok;
}

namespace {

// The element setup database window for the sample being made.
void NewSetupLoad() {
    Flags.CancelFlag = !SetupShowWindow(NewSample.NewWorkingSample, 1);
}

bool RegisterNewSampleWindow() {
    RegisterWindow("FormNEW", [] { ShowFormNEW(); });
    RegisterWindow("NewSetupLoad", &NewSetupLoad);
    return true;
}

}  // namespace

}  // namespace tarvelin

// Both names are registered while this constant is initialised, with no call needed from
// elsewhere. The extern "C" gives the constant an external, unmangled name that link options can
// refer to.
extern "C" const bool tarvelin_new_sample_window_installed = tarvelin::RegisterNewSampleWindow();
