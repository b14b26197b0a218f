/*
 * Edits interpolated standard intensities in a modal dialog whose texts and list choices live in
 * the shared VirtualEditor state. An event that works on that state takes three steps: ReadBack
 * copies the widgets into it, a procedure of the virtual editor works on it, and Refresh redraws
 * the widgets from it. While Refresh runs, updating_ keeps the signals of the redraw from starting
 * another round. VirtualLoad has to come before the window is built, because the constructor
 * already shows the state. The window is opened through the window registry, where it is entered
 * during static initialisation.
 */
#include "physics/windows/FormVIRTUAL.h"

#include <algorithm>
#include <numeric>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/settings.h"
#include "base/window_registry.h"
#include "base/windows/qt_text.h"
#include "base/windows/window_helpers.h"
#include "physics/virtual_editor.h"

namespace tarvelin {

namespace {

// Editable, so a text that is no list entry can be typed, and SetText can show one.
QComboBox* Combo(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    return box;
}

// The height follows the font: with 16-pixel lines and a 1-pixel frame it is 5 * 16 + 2 * 1 = 82
// pixels.
QListWidget* StandardList(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    // Five rows: with the other lists and the notes the window still fits
    // the height of a small screen.
    list->setMinimumSize(240, 5 * list->fontMetrics().height() + 2 * list->frameWidth());
    return list;
}

// A sorted standards list; each item's data is its entry in the state.
void FormVirtualFillStandards(QListWidget* box, int focused) {
    const auto& items = VirtualEditor.Standards;
    box->clear();
    // Positions are sorted, not the entries themselves, because VirtualEditor refers to a standard
    // by its place in Standards. With the texts "beta", "Alpha" the order 0, 1 becomes 1, 0: the
    // first row shows "Alpha" and carries 1.
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so texts that differ only in case keep the order they have in the state.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return Q(items[static_cast<std::size_t>(a)].Text).compare(Q(items[static_cast<std::size_t>(b)].Text),
                                                                  Qt::CaseInsensitive) < 0;
    });
    for (int i : order) {
        auto* item = new QListWidgetItem(Q(items[static_cast<std::size_t>(i)].Text), box);
        item->setData(Qt::UserRole, i);
        // A focused value of -1 matches no entry, so no item is made current.
        if (i == focused) box->setCurrentItem(item);
    }
}

// Gives the index into Standards, not the row, so the sorting stays inside the list widget. No
// current item gives -1, which FormVirtualFillStandards takes back as nothing chosen.
int Focused(const QListWidget* box) {
    const QListWidgetItem* item = box->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

// Changes only the edit line and needs no matching list entry. It raises currentTextChanged when
// the text differs, which is why Refresh sets updating_ first.
void SetText(QComboBox* box, const std::string& text) { box->setEditText(Q(text)); }

}  // namespace

FormVIRTUAL::FormVIRTUAL(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormVIRTUAL");
    setWindowTitle("Virtual Standards");
    setMinimumWidth(640);
    auto* layout = new QVBoxLayout(this);

    auto* frame1 = new QGroupBox("Virtual Element/Spectrometer Parameters", this);
    auto* v1 = new QVBoxLayout(frame1);
    auto* g1 = new QGridLayout;
    auto* label10 = new QLabel("Enter the virtual element, x-ray, spectrometer, crystal and standard that you would "
                               "like to create an interpolated intensity for.",
                               frame1);
    label10->setObjectName("Label10");
    label10->setWordWrap(true);
    v1->addWidget(label10);
    v1->addLayout(g1);
    // Captions and combo boxes are paired by index, and the index is also the grid column, so both
    // arrays must keep the same order.
    const char* captions[] = {"Element", "X-Ray Line", "Spectrometer", "Crystal"};
    ComboElement = Combo("ComboElement", frame1);
    ComboXRay = Combo("ComboXRay", frame1);
    ComboMotor = Combo("ComboMotor", frame1);
    ComboCrystal = Combo("ComboCrystal", frame1);
    QComboBox* combos[] = {ComboElement, ComboXRay, ComboMotor, ComboCrystal};
    for (int i = 0; i < 4; ++i) {
        g1->addWidget(new QLabel(captions[i], frame1), 1, i);
        g1->addWidget(combos[i], 2, i);
    }
    g1->addWidget(new QLabel("Virtual Standard", frame1), 3, 0);
    ListStandard = StandardList("ListStandard", frame1);
    // Spans columns 0 to 2, which leaves column 3 of the same row to the kilovolts box.
    g1->addWidget(ListStandard, 4, 0, 1, 3);
    g1->addWidget(new QLabel("Kilovolts", frame1), 3, 3);
    TextKilovolts = new QLineEdit(frame1);
    TextKilovolts->setObjectName("TextKilovolts");
    g1->addWidget(TextKilovolts, 4, 3, Qt::AlignTop);
    layout->addWidget(frame1);

    auto* frame2 = new QGroupBox("Fit Elements, Intensities and Standards", this);
    auto* v2 = new QVBoxLayout(frame2);
    auto* g2 = new QGridLayout;
    auto* label3 = new QLabel(
        "Enter element symbols and intensities (in cps/nA) for fit calculations that are on both sides (in "
        "spectrometer unit space) of the virtual element. The intensities should be measured on the same "
        "spectrometer and crystal (and keV) combination as the unknown measurements for best interpolation results.",
        frame2);
    label3->setObjectName("Label3");
    label3->setWordWrap(true);
    v2->addWidget(label3);
    v2->addLayout(g2);
    ComboFitElement1 = Combo("ComboFitElement1", frame2);
    ComboFitElement2 = Combo("ComboFitElement2", frame2);
    TextFitIntensity1 = new QLineEdit(frame2);
    TextFitIntensity1->setObjectName("TextFitIntensity1");
    TextFitIntensity2 = new QLineEdit(frame2);
    TextFitIntensity2->setObjectName("TextFitIntensity2");
    ListFitStandard1 = StandardList("ListFitStandard1", frame2);
    ListFitStandard2 = StandardList("ListFitStandard2", frame2);
    // The two fit elements side by side.
    g2->addWidget(new QLabel("Element 1", frame2), 0, 0);
    g2->addWidget(new QLabel("Intensity 1 (cps/nA)", frame2), 0, 1);
    g2->addWidget(new QLabel("Element 2", frame2), 0, 2);
    g2->addWidget(new QLabel("Intensity 2 (cps/nA)", frame2), 0, 3);
    g2->addWidget(ComboFitElement1, 1, 0);
    g2->addWidget(TextFitIntensity1, 1, 1);
    g2->addWidget(ComboFitElement2, 1, 2);
    g2->addWidget(TextFitIntensity2, 1, 3);
    g2->addWidget(new QLabel("Standard 1", frame2), 2, 0, 1, 2);
    g2->addWidget(new QLabel("Standard 2", frame2), 2, 2, 1, 2);
    g2->addWidget(ListFitStandard1, 3, 0, 1, 2);
    g2->addWidget(ListFitStandard2, 3, 2, 1, 2);
    auto* command3 = new QPushButton("Add", frame2);
    command3->setObjectName("Command3");
    g2->addWidget(command3, 4, 0);
    layout->addWidget(frame2);

    auto* frame3 = new QGroupBox("Current Virtual Standards", this);
    auto* l3 = new QVBoxLayout(frame3);
    ListVirtual = new QListWidget(frame3);
    ListVirtual->setObjectName("ListVirtual");
    l3->addWidget(ListVirtual);
    layout->addWidget(frame3);
    auto* buttons = new QHBoxLayout;
    auto* command2 = new QPushButton("Delete", this);
    command2->setObjectName("Command2");
    auto* command1 = new QPushButton("Close", this);
    command1->setObjectName("Command1");
    buttons->addWidget(command2);
    buttons->addWidget(command1);
    layout->addLayout(buttons);
    MiscNumberBox(TextKilovolts, "Kilovolts", quantity::kKilovolts);
    // A blank intensity is one not measured yet.
    MiscNumberBox(TextFitIntensity1, "Fit intensity 1", true);
    MiscNumberBox(TextFitIntensity2, "Fit intensity 2", true);
    // Only an editable combo box has an inner line edit, and the number checks attach to that line
    // edit rather than to the combo box.
    if (ComboMotor->lineEdit()) {
        MiscNumberBox(ComboMotor->lineEdit(), VirtualSpectrometerBox());
        MiscNumberWhole(ComboMotor->lineEdit());
    }
    MiscNumberSave(command3);

    // Filled before the signals are connected: the first item added to an empty combo box becomes
    // its text, and with updating_ still false that would run ReadBack over the loaded state. The
    // tables count from 1, so atomic number z ends up in row z - 1.
    for (int z = 1; z <= MAXELM; ++z) {
        ComboElement->addItem(Q(Tables.ElementSymbols[z]));
        ComboFitElement1->addItem(Q(Tables.ElementSymbols[z]));
        ComboFitElement2->addItem(Q(Tables.ElementSymbols[z]));
    }
    for (int x = 1; x <= MAXRAY; ++x) ComboXRay->addItem(Q(Vocabularies.XrayNames[x]));
    // The entries are plain numbers: three tunable spectrometers give "1", "2" and "3". With none
    // the list stays empty, but the box can still be typed in.
    for (int m = 1; m <= Settings.NumberOfTunableSpecs; ++m) ComboMotor->addItem(QString::number(m));

    connect(command3, &QPushButton::clicked, this, &FormVIRTUAL::Command3_Click);
    connect(command2, &QPushButton::clicked, this, &FormVIRTUAL::Command2_Click);
    connect(command1, &QPushButton::clicked, this, &FormVIRTUAL::Command1_Click);
    connect(ListVirtual, &QListWidget::itemClicked, this, &FormVIRTUAL::ListVirtual_Click);
    // Runs for each change of the text, typed characters included. ReadBack comes first because
    // Refresh rewrites all the boxes from the state, and entries not yet copied there would be
    // lost.
    connect(ComboElement, &QComboBox::currentTextChanged, this, [this] {
        if (updating_) return;
        ReadBack();
        VirtualElementUpdate();
        Refresh();
    });
    // Same sequence as for the element. Refresh also refills the crystal box, so what the update
    // leaves in CrystalItems shows at once.
    connect(ComboMotor, &QComboBox::currentTextChanged, this, [this] {
        if (updating_) return;
        ReadBack();
        VirtualMotorUpdate();
        Refresh();
    });
    Refresh();
    // Left to follow its width, a wrapped explanation was given too little
    // height and the Add button slid over the standards list: it asks for all
    // its lines at the window's width instead (48: the frame and window margins).
    for (QLabel* label : {label10, label3}) {
        // With the minimum width of 640 the height is worked out for 640 - 48 = 592 pixels. A
        // wider window needs no more lines than that, so the text still fits.
        label->setMinimumHeight(label->heightForWidth(minimumWidth() - 48));
        QSizePolicy policy = label->sizePolicy();
        policy.setHeightForWidth(false);
        label->setSizePolicy(policy);
    }
}

// Copies the state to the widgets. The flag stays up for the whole redraw: a handler let through
// halfway would read boxes not yet filled back into the state.
void FormVIRTUAL::Refresh() {
    updating_ = true;
    const auto& e = VirtualEditor;
    SetText(ComboElement, e.ComboElement);
    SetText(ComboXRay, e.ComboXRay);
    SetText(ComboMotor, e.ComboMotor);
    // The crystal text is set after the items, since the first item added to the emptied box would
    // otherwise replace it.
    ComboCrystal->clear();
    for (const std::string& c : e.CrystalItems) ComboCrystal->addItem(Q(c));
    SetText(ComboCrystal, e.ComboCrystal);
    SetText(ComboFitElement1, e.ComboFitElement1);
    SetText(ComboFitElement2, e.ComboFitElement2);
    TextKilovolts->setText(Q(e.TextKilovolts));
    TextFitIntensity1->setText(Q(e.TextFitIntensity1));
    TextFitIntensity2->setText(Q(e.TextFitIntensity2));
    FormVirtualFillStandards(ListStandard, e.ListStandard);
    FormVirtualFillStandards(ListFitStandard1, e.ListFitStandard1);
    FormVirtualFillStandards(ListFitStandard2, e.ListFitStandard2);
    ListVirtual->clear();
    for (const std::string& line : e.ListVirtual) ListVirtual->addItem(Q(line));
    // An index outside the list, such as -1 or 3 with three lines, leaves no row current. Setting
    // the row does not raise itemClicked, so ListVirtual_Click is not started from here.
    if (e.ListVirtualIndex >= 0 && e.ListVirtualIndex < ListVirtual->count())
        ListVirtual->setCurrentRow(e.ListVirtualIndex);
    updating_ = false;
}

// Copies the widgets to the state, texts just as they stand and without a check here. It has to
// run before the editor procedures, which take no arguments from this window, and before Refresh,
// which overwrites the boxes.
void FormVIRTUAL::ReadBack() {
    auto& e = VirtualEditor;
    e.ComboElement = ComboElement->currentText().toStdString();
    e.ComboXRay = ComboXRay->currentText().toStdString();
    e.ComboMotor = ComboMotor->currentText().toStdString();
    e.ComboCrystal = ComboCrystal->currentText().toStdString();
    e.ComboFitElement1 = ComboFitElement1->currentText().toStdString();
    e.ComboFitElement2 = ComboFitElement2->currentText().toStdString();
    e.TextKilovolts = TextKilovolts->text().toStdString();
    e.TextFitIntensity1 = TextFitIntensity1->text().toStdString();
    e.TextFitIntensity2 = TextFitIntensity2->text().toStdString();
    e.ListStandard = Focused(ListStandard);
    e.ListFitStandard1 = Focused(ListFitStandard1);
    e.ListFitStandard2 = Focused(ListFitStandard2);
    // This list is shown unsorted, so the row is itself the index into the state's lines; it is -1
    // with no current row.
    e.ListVirtualIndex = ListVirtual->currentRow();
}

// Saving comes before creating within one entry point, so an exception from VirtualSave leaves
// VirtualCreate uncalled.
void FormVIRTUAL::Command3_Click() {
    ReadBack();
    EntryPoint("VirtualCreate", [] {
        VirtualSave();
        VirtualCreate();
    });
    Refresh();
}

// ReadBack first brings the current row into ListVirtualIndex. If VirtualDelete throws, the lines
// and the index in the state are not replaced by the two assignments after it.
void FormVIRTUAL::Command2_Click() {
    ReadBack();
    EntryPoint("VirtualDelete", [] {
        VirtualDelete();
        VirtualEditor.ListVirtual = DataVirtualLoad();
        // After a deletion the old row number would fall on a different line: with row 1 of rows 0
        // to 2 gone, row 1 is the former row 2. With -1, Refresh makes no row current.
        VirtualEditor.ListVirtualIndex = -1;
    });
    Refresh();
}

// Close puts the window away as Cancel does: what Add did is stored, and a
// box holding a value Add would refuse never keeps the operator in.
void FormVIRTUAL::Command1_Click() { reject(); }

// Follows clicks only; moving through the list with the keyboard does not start it. ReadBack puts
// the clicked row into the state before VirtualGet runs, and Refresh then shows the result in the
// boxes.
void FormVIRTUAL::ListVirtual_Click() {
    ReadBack();
    EntryPoint("VirtualGet", [] { VirtualGet(); });
    Refresh();
}

namespace {

// A cancel flag left set by earlier work is cleared first. The state is loaded before the form
// exists because its constructor ends by showing it, and exec keeps the local form alive until the
// dialog is closed.
void ShowVirtual() {
    Flags.CancelFlag = false;
    VirtualLoad();
    FormVIRTUAL form;
    form.exec();
}

}  // namespace

void RegisterFormVIRTUALWindow() { RegisterWindow("FormVIRTUAL", &ShowVirtual); }

// The comma expression registers the window while the program's static objects are initialised and
// then yields true, so the registry has to work before main starts. A const object is otherwise
// local to its file; extern lets other files refer to this one.
extern "C" const bool tarvelin_virtual_window_installed = (RegisterFormVIRTUALWindow(), true);

}  // namespace tarvelin
