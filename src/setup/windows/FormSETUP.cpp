/*
 * Builds the element setup window and keeps it in step with the shared Setups state, which holds
 * the working sample, the load mode, the total text and the data control with its current record.
 * SetupShowWindow loads that state, runs the dialog and copies the working sample back to its
 * caller. Each button handler calls a Setup function that works on the state and then redraws with
 * ShowSample or ShowRecord, so the labels are output only. ShowRecord fills the labels registered
 * by Bind through one map and then works out four derived labels from the same record.
 */
#include "setup/windows/FormSETUP.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "analysis/element_editor.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "database/setup_database.h"
#include "setup/setup_records.h"

namespace tarvelin {

namespace {

// The text a bound label shows for a value of its column.
std::string Shown(const Value& v, bool date) {
    // The order of the tests matters. Null gives an empty text before any typed read, and a date
    // of 0 counts as no date. Integers are printed from their 64-bit value, because the float used
    // for the remaining numbers keeps only about seven digits: 123456789 would not survive it.
    if (v.IsNull()) return "";
    if (date) return v.Number() == 0 ? "" : GeneralDateText(v.Number());
    if (v.IsText()) return v.Text();
    if (std::holds_alternative<std::int64_t>(v.raw())) return std::to_string(std::get<std::int64_t>(v.raw()));
    return StrNoBlank(static_cast<float>(v.Number()));
}

// The text can be selected with the mouse and copied, but not edited. The width is a minimum, so a
// longer value may still widen the label.
QLabel* ReadOnlyLabel(QWidget* parent, int width) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(width);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

FormSETUP::FormSETUP(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormSETUP");
    setWindowTitle("Element Setup Database");
    // These flags replace the dialog's default ones: with CustomizeWindowHint set and no close
    // button hint, the title bar has no close button. Escape still arrives through reject, which
    // runs the same code as "Close".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    // The working sample.
    LabelSampleName = ReadOnlyLabel(this, 260);
    LabelSampleName->setObjectName("LabelSampleName");
    ListElements = new QListWidget(this);
    ListElements->setObjectName("ListElements");
    ListElements->setMinimumHeight(260);
    Label2 = new QLabel("Double click Analyzed Element List to see Element Setup", this);
    Label2->setObjectName("Label2");
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    CommandAddToDatabase = MiscButton(this, "CommandAddToDatabase", "Add To Database >>");
    CommandAddToSample = MiscButton(this, "CommandAddToSample", "<< Add to  Sample");
    CommandDeleteFromSample = MiscButton(this, "CommandDeleteFromSample", "Delete from Sample");
    Command1 = MiscButton(this, "Command1", "Import");
    Command2 = MiscButton(this, "Command2", "Export");
    CommandOK = MiscButton(this, "CommandOK", "Close");
    CommandOK->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(LabelSampleName);
    left->addWidget(ListElements, 1);
    left->addWidget(Label2);
    left->addWidget(CommandAddToDatabase);
    left->addWidget(CommandAddToSample);
    left->addWidget(CommandDeleteFromSample);
    auto* importExport = new QHBoxLayout;
    importExport->addWidget(Command1);
    importExport->addWidget(Command2);
    left->addLayout(importExport);
    left->addWidget(CommandOK);

    // The shown record.
    FrameDatabase = new QGroupBox("Element Setup Data From SETUP.MDB Database", this);
    FrameDatabase->setObjectName("FrameDatabase");
    DataSetupFirst = MiscButton(this, "DataSetupFirst", "|<");
    DataSetupPrevious = MiscButton(this, "DataSetupPrevious", "<");
    DataSetup = new QLabel(this);
    DataSetup->setObjectName("DataSetup");
    DataSetup->setAlignment(Qt::AlignCenter);
    DataSetup->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    DataSetupNext = MiscButton(this, "DataSetupNext", ">");
    DataSetupLast = MiscButton(this, "DataSetupLast", ">|");
    for (QPushButton* b : {DataSetupFirst, DataSetupPrevious, DataSetupNext, DataSetupLast}) b->setFixedWidth(32);
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(DataSetupFirst);
    navigation->addWidget(DataSetupPrevious);
    navigation->addWidget(DataSetup, 1);
    navigation->addWidget(DataSetupNext);
    navigation->addWidget(DataSetupLast);

    CommandDeleteFromDatabase = MiscButton(this, "CommandDeleteFromDatabase", "Delete from Database");
    TextSearch = new QLineEdit(this);
    TextSearch->setObjectName("TextSearch");
    TextSearch->setMaximumWidth(60);
    LabelTotalRecords = new QLabel(this);
    LabelTotalRecords->setObjectName("LabelTotalRecords");
    auto* search = new QHBoxLayout;
    search->addWidget(CommandDeleteFromDatabase);
    search->addWidget(new QLabel("Search Element", this));
    search->addWidget(TextSearch);
    search->addWidget(LabelTotalRecords, 1);

    auto* rows = new QGridLayout;
    int row = 0;
    // Puts a caption in column 0 and the labels from column 1 on, then advances the row counter,
    // which it captures by reference. A single label spans four columns, so "User Name" fills
    // columns 1 to 4, where the four labels of "Element/Xray/Cat" take one column each.
    auto addRow = [&](QGridLayout* grid, const char* caption, std::initializer_list<QLabel*> labels) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        int col = 1;
        const int span = labels.size() == 1 ? 4 : 1;
        for (QLabel* l : labels) {
            grid->addWidget(l, row, col, 1, span);
            col += span;
        }
        ++row;
    };
    // Without a name, the object name is derived from the column: "Gain" gives
    // "LabelDatabaseGain". A name is passed where the label is called something else, as for
    // "PeakToBgd". The string n lives until Bind returns, which is long enough because
    // setObjectName makes its own copy.
    auto b = [&](const char* column, const char* name = nullptr) {
        const std::string n = name ? name : "LabelDatabase" + std::string(column);
        return Bind(column, n.c_str());
    };
    // These four labels are created without Bind, so the loop over bound_ in ShowRecord leaves
    // them alone. ShowRecord sets them separately from the values of other columns.
    LabelDatabaseBackgroundTypeA = ReadOnlyLabel(this, 64);
    LabelDatabaseBackgroundTypeA->setObjectName("LabelDatabaseBackgroundTypeA");
    LabelDatabaseOffPeakTypeA = ReadOnlyLabel(this, 64);
    LabelDatabaseOffPeakTypeA->setObjectName("LabelDatabaseOffPeakTypeA");
    LabelDatabaseHiPeakA = ReadOnlyLabel(this, 64);
    LabelDatabaseHiPeakA->setObjectName("LabelDatabaseHiPeakA");
    LabelDatabaseLoPeakA = ReadOnlyLabel(this, 64);
    LabelDatabaseLoPeakA->setObjectName("LabelDatabaseLoPeakA");

    addRow(rows, "Element/Xray/Cat", {b("Element"), b("Xray"), b("NumCat"), b("NumOxd")});
    addRow(rows, "Spec/Crystal/2d", {b("Motor"), b("Crystal"), b("2d", "LabelDatabase2d"), b("K")});
    addRow(rows, "User Name", {b("UserName")});
    addRow(rows, "Sample Name", {b("SampleName")});
    addRow(rows, "Date - Time", {b("DateTime")});
    addRow(rows, "Tarvelin File", {b("TarvelinFile", "LabelDatabaseTarvelinFile")});
    addRow(rows, "On/Hi/Lo Pos", {b("OnPeak"), b("HiPeak"), b("LoPeak")});
    addRow(rows, "BgdType/Offset",
           {LabelDatabaseBackgroundTypeA, LabelDatabaseOffPeakTypeA, LabelDatabaseHiPeakA, LabelDatabaseLoPeakA});
    addRow(rows, "S-Hi/Lo/Exponen",
           {b("BackgroundSlopeHighCoefficient"), b("BackgroundSlopeLowCoefficient"), b("BackgroundExponentialBase")});
    addRow(rows, "Base/Win/Gain/B", {b("BaseLine"), b("Window"), b("Gain"), b("Bias")});
    addRow(rows, "KeV/TO/DT/DIFF", {b("KiloVolt"), b("TakeOff"), b("DeadTime"), b("InteDiffMode")});
    auto* heading = new QLabel("Standard X-ray Intensity Data", this);
    heading->setAlignment(Qt::AlignCenter);
    // The heading does not go through addRow, so it has to advance the row itself. Without the
    // increment the next row would land on top of it.
    rows->addWidget(heading, row++, 0, 1, 5);
    addRow(rows, "Std/PeakToBgd", {b("StdNumber"), b("PeakToBgd", "LabelDatabsePeakToBgd")});
    addRow(rows, "On/Hi/Lo sec", {b("OnCountTime"), b("HiCountTime"), b("LoCountTime")});
    addRow(rows, "On/Hi/Lo cps", {b("OnPeakCount"), b("HiPeakCount"), b("LoPeakCount")});
    addRow(rows, "Beam/Abs current", {b("OnBeamCount", "LabelOnBeamCount"), b("HiBeamCount")});
    addRow(rows, "Stage Position", {b("StageX"), b("StageY"), b("StageZ"), b("StageW")});

    // The columns the copy into a sample reads but the window does not show.
    for (auto [column, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"BackgroundType", nullptr},
             {"OffPeakCorrectionType", "LabelDatabaseOffPeakType"},
             {"Comment", nullptr},
             {"BackgroundPolynomialCoefficient1", nullptr},
             {"BackgroundPolynomialCoefficient2", nullptr},
             {"BackgroundPolynomialCoefficient3", nullptr},
             {"DetectorSlitSize", "LabelDatabaseSlitSize"},
             {"DetectorSlitPosition", "LabelDatabaseSlitPosition"},
             {"DetectorMode", nullptr},
             {"IntegratedIntensitiesUseIntegratedFlag", "LabelDatabaseIntegratedIntensities"},
             {"IntegratedIntensitiesInitialStepSize", "LabelDatabaseIntegratedIntensitiesInitial"},
             {"IntegratedIntensitiesMinimumStepSize", "LabelDatabaseIntegratedIntensitiesMinimum"}})
        b(column, name)->hide();

    // Only the labels placed in these layouts become visible. The columns bound just above are in
    // no layout and stay hidden, yet they remain in bound_ and are filled with each record like
    // the others.
    auto* frameLayout = new QVBoxLayout(FrameDatabase);
    frameLayout->addLayout(navigation);
    frameLayout->addLayout(search);
    frameLayout->addLayout(rows);

    auto* scan = new QGroupBox("Wavescan and Peaking Parameters", this);
    scan->setObjectName("FrameScan");
    auto* scanRows = new QGridLayout(scan);
    // addRow shares one counter between both grids, so it starts again at 0 for the second grid.
    row = 0;
    addRow(scanRows, "Wavescan Hi/Lo/Points/Time",
           {b("WaveScanHiPeak"), b("WaveScanLoPeak"), b("WaveScanPoint"), b("WaveCountTime")});
    addRow(scanRows, "Peakscan Hi/Lo/Points/Time",
           {b("PeakScanHiPeak"), b("PeakScanLoPeak"), b("PeakScanPoint"), b("PeakCountTime")});
    addRow(scanRows, "Start/Stop/PB/Count/Attempts",
           {b("PeakingStartSize"), b("PeakingStopSize"), b("MinimumPeakToBackground"), b("MinimumPeakCount")});
    // The fifth value of the last row. addRow has already moved on, so with three rows added the
    // counter is 3 and the row meant is 2; columns 1 to 4 are taken by the four labels before it.
    scanRows->addWidget(b("MaximumPeakAttempt"), row - 1, 5);

    auto* right = new QVBoxLayout;
    right->addWidget(FrameDatabase);
    right->addWidget(scan);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    // The window takes the size its layout asks for and cannot be resized by hand; it follows when
    // the layout's size hint changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Wraps a member function in a slot that runs it through EntryPoint under the given title. The
    // title is kept as a bare pointer, so it must be a string literal or something else that
    // outlives the window. The slot takes no arguments, and Qt drops those the signal carries.
    auto handler = [this](const char* title, void (FormSETUP::*f)()) {
        return [this, title, f] { EntryPoint(title, [this, f] { (this->*f)(); }); };
    };
    connect(ListElements, &QListWidget::itemDoubleClicked, this,
            handler("ListElements_DblClick", &FormSETUP::ListElements_DblClick));
    connect(TextSearch, &QLineEdit::textChanged, this, handler("TextSearch_Change", &FormSETUP::TextSearch_Change));
    connect(CommandAddToDatabase, &QPushButton::clicked, this,
            handler("CommandAddToDatabase_Click", &FormSETUP::CommandAddToDatabase_Click));
    connect(CommandAddToSample, &QPushButton::clicked, this,
            handler("CommandAddToSample_Click", &FormSETUP::CommandAddToSample_Click));
    connect(CommandDeleteFromSample, &QPushButton::clicked, this,
            handler("CommandDeleteFromSample_Click", &FormSETUP::CommandDeleteFromSample_Click));
    connect(CommandDeleteFromDatabase, &QPushButton::clicked, this,
            handler("CommandDeleteFromDatabase_Click", &FormSETUP::CommandDeleteFromDatabase_Click));
    connect(Command1, &QPushButton::clicked, this, handler("Command1_Click", &FormSETUP::Command1_Click));
    connect(Command2, &QPushButton::clicked, this, handler("Command2_Click", &FormSETUP::Command2_Click));
    connect(CommandOK, &QPushButton::clicked, this, handler("CommandOK_Click", &FormSETUP::CommandOK_Click));
    // Moving on an empty record set is cancelled by the data control itself.
    connect(DataSetupFirst, &QPushButton::clicked, this, [this] { SetupDataMoveFirst(); ShowRecord(); });
    // As with the other navigation buttons, the move comes first and the redraw second, because
    // ShowRecord reads the current record and position back from Setups.DataSetup.
    connect(DataSetupPrevious, &QPushButton::clicked, this, [this] { SetupDataMovePrevious(); ShowRecord(); });
    connect(DataSetupNext, &QPushButton::clicked, this, [this] { SetupDataMoveNext(); ShowRecord(); });
    connect(DataSetupLast, &QPushButton::clicked, this, [this] { SetupDataMoveLast(); ShowRecord(); });
}

// Creates the label for one column and registers it under the upper-case name, which makes it part
// of every ShowRecord. Binding the same column twice would leave only the later label in the map,
// and the earlier one would no longer be filled. The four long text columns get a width of 300,
// the rest 64. The window owns the label.
QLabel* FormSETUP::Bind(const std::string& column, const char* name) {
    QLabel* label = ReadOnlyLabel(this, column == "TarvelinFile" || column == "UserName" || column == "SampleName" ||
                                                column == "DateTime"
                                            ? 300
                                            : 64);
    label->setObjectName(name);
    bound_[UCase(column)] = label;
    return label;
}

// The lookup ignores case, since Bind stores the keys in upper case. A column that was not bound
// gives null, which the caller must test for.
QLabel* FormSETUP::BoundLabel(const std::string& column) const {
    auto it = bound_.find(UCase(column));
    return it == bound_.end() ? nullptr : it->second;
}

QString FormSETUP::HelpKey() const {
    return ElementEditor.GetElmMode != 0 ? QStringLiteral("FormSETUPAnalyze") : QStringLiteral("FormSETUPAcquire");
}

// Rebuilds everything from Setups, so it serves both for the first display and after each change
// to the working sample. The rebuild drops the selection and makes the first row current; a caller
// that wants to keep the row must restore it, as ListElements_DblClick does.
void FormSETUP::ShowSample() {
    LabelSampleName->setText(Q(Setups.LabelSampleName));
    ListElements->clear();
    for (const SetupListItem& item : SetupLoadList(Setups.SetupWorkingSample)) {
        auto* it = new QListWidgetItem(Q(item.Text), ListElements);
        // The channel travels with the item, so SelectedChannel depends neither on the row number
        // nor on the wording of the text.
        it->setData(Qt::UserRole, item.Channel);
    }
    if (ListElements->count() > 0) ListElements->setCurrentRow(0);
    // Load mode 2 is for viewing only and disables the two buttons that change the sample's
    // channel list. The database buttons are not affected here.
    const bool editable = Setups.SetupLoadMode != 2;
    CommandAddToSample->setEnabled(editable);
    CommandDeleteFromSample->setEnabled(editable);
    LabelTotalRecords->setText(Q(Setups.LabelTotalRecords));
    ShowRecord();
}

// With no current record, shown is null and each bound label is cleared, so no values of an
// earlier record stay on the screen.
void FormSETUP::ShowRecord() {
    const SetupDataControl& control = Setups.DataSetup;
    const SetupShownRecord* shown = control.Shown();
    // The keys of bound_ are upper case, so the date column has to be compared as "DATETIME";
    // "DateTime" would never match and the date would be shown as a plain number.
    for (auto& [column, label] : bound_)
        label->setText(shown ? Q(Shown(shown->Get(column), column == "DATETIME")) : QString());
    // Position counts from 0 and the text from 1: position 0 among 25 records reads "Record 1 of
    // 25".
    DataSetup->setText(shown ? QString("Record %1 of %2").arg(control.Position + 1).arg(control.Records.size())
                             : QString());

    // The derived labels, from the values as the copy into the sample reads
    // them: one it would refuse, or one left empty, derives nothing.
    const auto number = [&](std::string_view column) -> std::optional<double> {
        if (!shown || shown->Get(column).IsNull()) return std::nullopt;
        // Only a DatabaseError counts as "no value" here; any other exception goes on to the
        // caller.
        try {
            return SetupShownSingle(*shown, column);
        } catch (const DatabaseError&) {
            return std::nullopt;
        }
    };
    const std::optional<double> type = number("BackgroundType");
    // A missing value shows nothing, 0 shows "OFF" and each other number shows "MAN".
    LabelDatabaseBackgroundTypeA->setText(!type ? "" : *type == 0 ? "OFF" : "MAN");
    static const char* const kModels[] = {"LIN", "AVG", "HI", "LOW", "EXP", "S-HI", "S-LO", "POLY"};
    const std::optional<double> model = number("OffPeakCorrectionType");
    // The value is used as an array index below, so it must be a whole number from 0 to 7. 4 gives
    // "EXP", while 2.5, 8 and -1 leave the label empty. If kModels grows, the upper limit must
    // grow with it.
    const bool listed = model && *model >= 0 && *model <= 7 && *model == std::floor(*model);
    LabelDatabaseOffPeakTypeA->setText(listed ? kModels[static_cast<int>(*model)] : "");
    // The offset is the off-peak position minus the on-peak position, so its sign tells the side:
    // with the peak at 100, a high position of 102.5 gives 2.5 and a low one of 98 gives -2.
    // Without a record the text is "0"; with a record that lacks either position it is empty.
    const auto offset = [&](std::string_view column) {
        const std::optional<double> on = number("OnPeak"), off = number(column);
        if (!shown) return QString("0");
        return on && off ? Q(StrNoBlank(static_cast<float>(*off - *on))) : QString();
    };
    LabelDatabaseHiPeakA->setText(offset("HiPeak"));
    LabelDatabaseLoPeakA->setText(offset("LoPeak"));
}

// Returns 0 when no row is current, and the callers pass that 0 on to the Setup functions without
// a test.
std::int16_t FormSETUP::SelectedChannel() const {
    const QListWidgetItem* item = ListElements->currentItem();
    return item ? static_cast<std::int16_t>(item->data(Qt::UserRole).toInt()) : 0;
}

// The row is noted before the dialog opens, because ShowSample rebuilds the list and makes the
// first row current. It is checked again afterwards, since the new list may be shorter.
void FormSETUP::ListElements_DblClick() {
    const int row = ListElements->currentRow();
    SetupDisplayElement(SelectedChannel());
    // What the properties dialog saved shows at once in the element list.
    ShowSample();
    if (row >= 0 && row < ListElements->count()) ListElements->setCurrentRow(row);
}

// Runs on each change of the text, so the shown record can move with every letter typed. Clearing
// the box also calls SetupSearch, with an empty text.
void FormSETUP::TextSearch_Change() {
    SetupSearch(TextSearch->text().toStdString());
    ShowRecord();
}

// The element list is not rebuilt here, so the selected channel stays selected and the next one
// can be added from there.
void FormSETUP::CommandAddToDatabase_Click() {
    SetupAddToDatabase(SelectedChannel());
    LabelTotalRecords->setText(Q(Setups.LabelTotalRecords));
    ShowRecord();
}

void FormSETUP::CommandAddToSample_Click() {
    SetupAddToSample();
    ShowSample();
}

void FormSETUP::CommandDeleteFromSample_Click() {
    SetupDeleteFromSample(SelectedChannel());
    ShowSample();
}

// The refresh stands between the delete and the redraw, so that ShowRecord reads the data control
// as it is after the record has gone.
void FormSETUP::CommandDeleteFromDatabase_Click() {
    SetupDeleteRecord();
    SetupDataRefresh();
    LabelTotalRecords->setText(Q(Setups.LabelTotalRecords));
    ShowRecord();
}

// The total text and the position are both taken from Setups, so the refresh, the move to the last
// record and the new count must all come before the label and the record are drawn.
void FormSETUP::Command1_Click() {
    SetupImportDatabase();
    SetupDataRefresh();
    SetupDataMoveLast();
    SetupGetTotalRecords();
    LabelTotalRecords->setText(Q(Setups.LabelTotalRecords));
    ShowRecord();
}

void FormSETUP::Command2_Click() { SetupExportDatabase(); }

// accept hides the window first and PumpEvents lets the screen catch up, so the window is gone
// while SetupSave runs. The exec in SetupShowWindow returns only after this handler has ended, so
// the sample is copied back after the save.
void FormSETUP::CommandOK_Click() {
    accept();
    PumpEvents();
    SetupSave();
}

// There is no way to cancel this window. Calling the base class here instead would close it
// without running SetupSave.
void FormSETUP::reject() { EntryPoint("CommandOK_Click", [this] { CommandOK_Click(); }); }

// The mode is set before SetupLoad, and the load must succeed before the window is built, since
// ShowSample displays what it left in Setups. The result of exec is not looked at: however the
// window closes, the caller's sample is overwritten with the working sample.
bool SetupShowWindow(SampleRecord& sample, std::int16_t loadMode) {
    Setups.SetupLoadMode = loadMode;
    if (!EntryPoint("SetupLoad", [&] { SetupLoad(sample); })) return false;
    FormSETUP window;
    window.ShowSample();
    window.exec();
    sample = Setups.SetupWorkingSample;
    return true;
}

}  // namespace tarvelin
