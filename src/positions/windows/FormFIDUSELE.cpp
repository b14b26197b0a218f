#include "positions/windows/FormFIDUSELE.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/waits.h"
#include "base/window_registry.h"
#include "base/windows/window_helpers.h"
#include "positions/position_view.h"
#include "positions/windows/FormAUTOMATE.h"

namespace tarvelin {

class FormFIDUSELE::ListView : public FiducialSetView {
public:
    explicit ListView(QListWidget* list) : list_(list) {}
    void SetSets(const std::vector<PositionListEntry>& items, int selected) override {
        list_->clear();
        for (const PositionListEntry& e : items) {
            auto* item = new QListWidgetItem(QString::fromStdString(e.Text), list_);
            item->setData(Qt::UserRole, static_cast<int>(e.Data));
        }
        list_->setCurrentRow(selected);
        if (selected < 0) list_->clearSelection();
    }
    std::int16_t SelectedSet() const override {
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty()) return 0;
        return static_cast<std::int16_t>(selected.front()->data(Qt::UserRole).toInt());
    }

private:
    QListWidget* list_;
};

FormFIDUSELE::FormFIDUSELE(PositionView* automate, QWidget* parent) : TarvDialog(parent), automate_(automate) {
    setObjectName("FormFIDUSELE");
    setWindowTitle("Select Fiducial Set");
    setModal(true);

    auto text = [&](const char* t) {
        auto* l = new QLabel(t, this);
        l->setWordWrap(true);
        return l;
    };
    ListFiducialSets = new QListWidget(this);
    ListFiducialSets->setObjectName("ListFiducialSets");
    ListFiducialSets->setSelectionMode(QAbstractItemView::SingleSelection);
    view_ = std::make_unique<ListView>(ListFiducialSets);
    CommandOK = MiscButton(this, "CommandOK", "OK");
    CommandOK->setDefault(true);
    CommandCancel = MiscButton(this, "CommandCancel", "Cancel");
    CommandNew = MiscButton(this, "CommandNew", "New");
    CommandView = MiscButton(this, "CommandView", "View");
    CommandModify = MiscButton(this, "CommandModify", "Modify");
    CommandConfirm = MiscButton(this, "CommandConfirm", "Confirm");
    CommandDelete = MiscButton(this, "CommandDelete", "Delete");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text("Sample fiducial data sets may be used to reference sample positions to physical fiducial "
                           "marks on your sample mounts. These fiducial sets can be used later to re-locate your "
                           "sample positions exactly even after being removed from the microprobe and reloaded at a "
                           "later time."));
    layout->addWidget(text("The fiducial set selected below will be referenced for all subsequent position "
                           "digitization and manual sample acquisitions. To reference sample positions to another "
                           "fiducial set, select a different set or create a new one and select it."));
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListFiducialSets, 1);
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {CommandNew, CommandView, CommandModify, CommandConfirm, CommandDelete})
        commands->addWidget(b);
    commands->addStretch();
    middle->addLayout(commands);
    layout->addLayout(middle, 1);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(CommandOK);
    okRow->addWidget(CommandCancel);
    layout->addLayout(okRow);
    resize(560, 420);

    connect(CommandOK, &QPushButton::clicked, this, [this] {
        if (EntryPoint("CommandOK_Click", [this] { FiducialSaveSelect(1, *view_); })) accept();
    });
    connect(CommandCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CommandNew, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandNew_Click", [this] { FiducialMakeNewSet(*view_); }); });
    connect(CommandView, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandView_Click", [this] { FiducialView(*view_); }); });
    connect(CommandModify, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandModify_Click", [this] { FiducialConfirm(*view_, automate_); }); });
    connect(CommandConfirm, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandConfirm_Click", [this] { FiducialVerify(*view_, automate_); }); });
    connect(CommandDelete, &QPushButton::clicked, this,
            [this] { EntryPoint("CommandDelete_Click", [this] { FiducialDelete(*view_); }); });
}

FormFIDUSELE::~FormFIDUSELE() = default;

FiducialSetView& FormFIDUSELE::View() { return *view_; }

void AutomateFiducial(PositionView* automate) {
    MainWindow().UnloadWindow("FormDIGITIZE");
    MiscDoEvents(1);
    FormFIDUSELE form(automate);
    FiducialUpdateSets(form.View());
    Flags.CancelFlag = form.exec() != QDialog::Accepted;
}

namespace {

// The Automate window's "Fiducials", for the open Automate window's list.
void ShowFiducialSetWindow() {
    PositionView* automate = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<FormAUTOMATE*>(w)) automate = &a->View();
    AutomateFiducial(automate);
}

}  // namespace

extern "C" const bool tarvelin_fiducial_set_window_installed =
    (RegisterWindow("FormFIDUSELE", &ShowFiducialSetWindow), true);

}  // namespace tarvelin
