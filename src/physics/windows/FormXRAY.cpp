/*
 * Shows the x-ray line database as a view of the shared XrayWindow state. Refresh copies that
 * state to the widgets; the number boxes and the edges check box go back through ReadBoxes when a
 * button needs them, while the element and the selected rows go back as they change. The window
 * built last hooks itself to XrayWindow.Changed, through which a change of the state can have it
 * redrawn, and refreshing_ keeps that redraw from being taken for input. It opens either as one
 * modeless window held by OpenWindow or as a modal one over a graph, which closes the modeless one
 * first.
 */
#include "physics/windows/FormXRAY.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/windows/window_helpers.h"
#include "physics/graph_window.h"
#include "physics/xray_lines.h"

namespace tarvelin {

namespace {
// The QPointer turns null by itself when the window is destroyed, so XrayGetDatabase can tell an
// open window from one that was closed and deleted.
QPointer<FormXRAY>& OpenWindow() {
    static QPointer<FormXRAY> window;
    return window;
}
// The window the control states are shown in now.
FormXRAY* showing = nullptr;
}  // namespace

FormXRAY::FormXRAY(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormXRAY");
    setWindowTitle("Xray Database");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // One fixed-pitch font serves the heading and the entries, since the columns are lined up with
    // spaces.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* frame = new QGroupBox("NIST Xray Lines (multi-select)", this);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* heading = new QLabel(frame);
    heading->setFont(fixed);
    // Over the columns of the entries: line, angstroms, energy, intensity, reference.
    heading->setText("Xray Line            Angstroms   Energy Intensity     Reference");
    frameLayout->addWidget(heading);
    ListXray = new QListWidget(frame);
    ListXray->setObjectName("ListXray");
    ListXray->setFont(fixed);
    ListXray->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets the view measure one item instead of each, which suits entries that share one font.
    ListXray->setUniformItemSizes(true);
    // Room for 64 characters: at 8 pixels each that is 512 pixels.
    ListXray->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(64, 'M')), 320);
    frameLayout->addWidget(ListXray);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    Command4 = button("Command4", "Copy to Clipboard");
    Command5 = button("Command5", "Copy Selected to Clipboard");
    CommandGraphSelected = button("CommandGraphSelected", "Graph Selected");
    CommandGraphSelected->setDefault(true);
    Command1 = button("Command1", "Close");
    Command3 = button("Command3", "Load New Range");

    auto* highlight = new QGroupBox("Highlight Element", this);
    auto* highlightLayout = new QVBoxLayout(highlight);
    ComboElement = new QComboBox(highlight);
    ComboElement->setObjectName("ComboElement");
    ComboElement->setEditable(true);
    highlightLayout->addWidget(ComboElement);

    CheckAbsorptionEdges = new QCheckBox("Absorption Edges", this);
    CheckAbsorptionEdges->setObjectName("CheckAbsorptionEdges");
    auto box = [this](const char* name) {
        auto* t = new QLineEdit(this);
        t->setObjectName(name);
        t->setMaximumWidth(90);
        return t;
    };
    TextMinimumKLM = box("TextMinimumKLM");
    TextStart = box("TextStart");
    TextStop = box("TextStop");
    TextKev = box("TextKev");
    MiscNumberBox(TextMinimumKLM, XrayMinimumIntensityBox());
    MiscNumberBox(TextStart, XrayStartBox());
    MiscNumberBox(TextStop, XrayStopBox());
    MiscNumberBox(TextKev, XrayKevBox());
    auto* boxes = new QGridLayout;
    boxes->addWidget(new QLabel("Minimum Intensity", this), 0, 0);
    boxes->addWidget(TextMinimumKLM, 0, 1);
    boxes->addWidget(new QLabel("Start Angstroms", this), 1, 0);
    boxes->addWidget(TextStart, 1, 1);
    boxes->addWidget(new QLabel("Stop Angstroms", this), 2, 0);
    boxes->addWidget(TextStop, 2, 1);
    boxes->addWidget(new QLabel("KeV", this), 3, 0);
    boxes->addWidget(TextKev, 3, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(CommandGraphSelected);
    side->addWidget(Command4);
    side->addWidget(Command5);
    side->addWidget(highlight);
    side->addSpacing(8);
    side->addLayout(boxes);
    side->addWidget(CheckAbsorptionEdges);
    side->addWidget(Command3);
    side->addStretch();
    side->addWidget(Command1);

    auto* main = new QHBoxLayout(this);
    main->addWidget(frame, 1);
    main->addLayout(side);

    // "Load New Range" reads every box; "Graph Selected" is there only
    // over a graph.
    for (QLineEdit* b : {TextMinimumKLM, TextStart, TextStop, TextKev}) MiscNumberReadBy(b, Command3);

    connect(Command4, &QPushButton::clicked, this, [this] { MiscCopyList(1, ListXray); });
    connect(Command5, &QPushButton::clicked, this, [this] { MiscCopyList(2, ListXray); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // The boxes are not copied to the state while they are edited, so without ReadBoxes the load
    // would use the earlier range. Nothing is redrawn here; that is left to XrayWindow.Changed.
    connect(Command3, &QPushButton::clicked, this, [this] {
        ReadBoxes();
        EntryPoint("XrayLoadNewRange", [] { XrayLoadNewRange(); });
    });
    // Graph is looked up at the click, not when connecting, because the opening functions set it
    // after construction. When it is null the boxes are still read but nothing is drawn.
    connect(CommandGraphSelected, &QPushButton::clicked, this, [this] {
        ReadBoxes();
        if (Graph) EntryPoint("XrayPlotXrayGraphSelected", [this] { XrayPlotXrayGraphSelected(*Graph); });
    });
    connect(ComboElement, &QComboBox::currentTextChanged, this, [this] { ComboElement_Change(); });
    // Picking the entry already shown does not change the text, so only this signal repeats its
    // highlight. Picking a different entry raises both signals and runs the handler twice.
    connect(ComboElement, &QComboBox::activated, this, [this] { ComboElement_Change(); });
    connect(ListXray, &QListWidget::itemSelectionChanged, this, [this] { ListXray_SelectionChanged(); });

    // The hook holds a bare pointer to this window, so the destructor has to take it away. A
    // window built later replaces both the hook and the showing pointer.
    XrayWindow.Changed = [this] { Refresh(); };
    showing = this;
    Refresh();
}

// Only the window that still owns the hook clears it. A closed modeless window can be destroyed
// after a modal one was built, and clearing then would cut the newer window off from its redraws.
FormXRAY::~FormXRAY() {
    if (showing != this) return;
    XrayWindow.Changed = nullptr;
    showing = nullptr;
}

// Call this before anything that may end in Refresh, which writes the state's texts over whatever
// stands in the boxes.
void FormXRAY::ReadBoxes() {
    XrayWindow.TextMinimumKLM = TextMinimumKLM->text().toStdString();
    XrayWindow.TextStart = TextStart->text().toStdString();
    XrayWindow.TextStop = TextStop->text().toStdString();
    XrayWindow.TextKev = TextKev->text().toStdString();
    XrayWindow.CheckAbsorptionEdges = CheckAbsorptionEdges->isChecked();
}

void FormXRAY::Refresh() {
    refreshing_ = true;
    const XrayLineList& list = XrayWindow.ListXray;
    // Painting is held back until the rows and the selection are both in place, so the list is
    // drawn once.
    ListXray->setUpdatesEnabled(false);
    // The counts are compared first, so by the time the first texts are compared both lists are
    // known to have a first entry.
    if (ListXray->count() != static_cast<int>(list.Count()) ||
        (list.Count() > 0 && ListXray->item(0)->text().toStdString() != list.Item(0))) {
        ListXray->clear();
        for (std::size_t i = 0; i < list.Count(); ++i) {
            auto* item = new QListWidgetItem(QString::fromStdString(list.Item(i)));
            item->setData(Qt::UserRole, list.ItemData(i));
            ListXray->addItem(item);
        }
    }
    // Comes after the rows, because clearing the list also drops its selection. With refreshing_
    // set, the selection signals cannot write half-applied rows into the same Selected values that
    // are being read here.
    MiscSelectListRows(ListXray, list.Selected);
    ListXray->setUpdatesEnabled(true);
    TextMinimumKLM->setText(QString::fromStdString(XrayWindow.TextMinimumKLM));
    TextStart->setText(QString::fromStdString(XrayWindow.TextStart));
    TextStop->setText(QString::fromStdString(XrayWindow.TextStop));
    TextKev->setText(QString::fromStdString(XrayWindow.TextKev));
    CheckAbsorptionEdges->setChecked(XrayWindow.CheckAbsorptionEdges);
    CommandGraphSelected->setEnabled(XrayWindow.CommandGraphSelectedEnabled);
    if (ComboElement->count() != static_cast<int>(XrayWindow.ComboElementItems.size())) {
        ComboElement->clear();
        for (const auto& s : XrayWindow.ComboElementItems) ComboElement->addItem(QString::fromStdString(s));
    }
    // Set after the items, since clearing the box empties its text too. The box is editable, so
    // the text need not be one of the items.
    ComboElement->setCurrentText(QString::fromStdString(XrayWindow.ComboElement));
    refreshing_ = false;
}

// Without the guard, the setCurrentText call in Refresh would start a highlight that the user did
// not ask for.
void FormXRAY::ComboElement_Change() {
    if (refreshing_) return;
    XrayWindow.ComboElement = ComboElement->currentText().toStdString();
    EntryPoint("XrayHighlightElement", [] { XrayHighlightElement(); });
}

void FormXRAY::ListXray_SelectionChanged() {
    if (refreshing_) return;
    XrayLineList& list = XrayWindow.ListXray;
    // Row i of the widget is entry i of the state, as the rows are added in order and not sorted.
    // Both bounds are checked, so a difference in length leaves the surplus entries untouched.
    for (std::size_t i = 0; i < list.Count() && static_cast<int>(i) < ListXray->count(); ++i)
        list.Selected[i] = ListXray->item(static_cast<int>(i))->isSelected();
}

// Loads the state before a window is built or refreshed. The window is held by reference, so
// assigning to it also updates what OpenWindow returns on the next call.
void XrayGetDatabase() {
    XrayGetDatabaseLoad();
    QPointer<FormXRAY>& window = OpenWindow();
    if (!window) {
        window = new FormXRAY;
        // The window has no parent to free it, so closing must delete it.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->Graph = nullptr;
    // Needed for a window that was already open: a new one has just shown the state in its
    // constructor, but a reused one still shows what it held before the load.
    window->Refresh();
    window->show();
    window->raise();
    window->activateWindow();
}

// The modeless window is closed first because both kinds share one XrayWindow state and one
// Changed hook. The graph must outlive the call; the pointer to it goes away with the local window
// when exec returns.
void XrayShowDatabaseModal(GraphWindowControls& graph, QWidget* parent) {
    if (QPointer<FormXRAY>& open = OpenWindow(); open) open->close();
    FormXRAY window(parent);
    window.Graph = &graph;
    window.Refresh();
    window.exec();
}

}  // namespace tarvelin
