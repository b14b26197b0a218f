/*
 * Shows two sorted lists, the standards available and those in the run, and passes the buttons on
 * to the AddStd functions. The state they share is AddStd: the lists are filled from it, and a
 * click writes the selection into it before AddStdAdd or AddStdRemove runs. ShowAddStandards has
 * to call AddStdLoad before it makes the form, because the constructor already shows AddStd.
 * Leaving without a successful OK ends with AddStdCancel called and Flags.CancelFlag set.
 */
#include "database/windows/FormADDSTD.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "base/errors.h"
#include "base/globals.h"
#include "base/window_registry.h"
#include "database/add_standards.h"

namespace tarvelin {

namespace {

// Fills a sorted list box; each item's data is its entry in `items`.
void Fill(QListWidget* box, const std::vector<StandardListItem>& items) {
    box->clear();
    // Entry numbers are sorted, not the items, so AddStd keeps its order and a row can still name
    // its entry. Items "b", "A" give the order 1, 0: row 0 shows "A" and carries 1.
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::fromStdString(items[static_cast<std::size_t>(a)].Text)
                   .compare(QString::fromStdString(items[static_cast<std::size_t>(b)].Text), Qt::CaseInsensitive) < 0;
    });
    for (int i : order) {
        auto* item = new QListWidgetItem(QString::fromStdString(items[static_cast<std::size_t>(i)].Text), box);
        item->setData(Qt::UserRole, i);
    }
}

}  // namespace

FormADDSTD::FormADDSTD(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormADDSTD");
    setWindowTitle("Add Standards to Run");
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel("Available Standards in Database (multi-select)"), 0, 0);
    g->addWidget(new QLabel("Current Standards in Run"), 0, 2);
    ListAvailableStandards = new QListWidget(this);
    ListAvailableStandards->setObjectName("ListAvailableStandards");
    ListAvailableStandards->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListCurrentStandards = new QListWidget(this);
    ListCurrentStandards->setObjectName("ListCurrentStandards");
    ListAvailableStandards->setMinimumSize(260, 320);
    ListCurrentStandards->setMinimumSize(260, 320);
    g->addWidget(ListAvailableStandards, 1, 0, 4, 1);
    g->addWidget(ListCurrentStandards, 1, 2, 4, 1);
    auto* command3 = new QPushButton("Add Standard To Run >>", this);
    command3->setObjectName("Command3");
    auto* command4 = new QPushButton("<< Remove Standard from Run", this);
    command4->setObjectName("Command4");
    auto* command1 = new QPushButton("OK", this);
    command1->setObjectName("Command1");
    command1->setDefault(true);
    auto* command2 = new QPushButton("Cancel", this);
    command2->setObjectName("Command2");
    g->addWidget(command3, 1, 1);
    g->addWidget(command4, 2, 1);
    g->addWidget(command1, 3, 1);
    g->addWidget(command2, 4, 1);
    connect(command3, &QPushButton::clicked, this, &FormADDSTD::Command3_Click);
    connect(command4, &QPushButton::clicked, this, &FormADDSTD::Command4_Click);
    connect(command1, &QPushButton::clicked, this, &FormADDSTD::Command1_Click);
    connect(command2, &QPushButton::clicked, this, &FormADDSTD::Command2_Click);
    Refresh();
}

void FormADDSTD::Refresh() {
    Fill(ListAvailableStandards, AddStd.Available);
    Fill(ListCurrentStandards, AddStd.Current);
}

void FormADDSTD::Command3_Click() {
    // Sized and indexed by entry of Available, not by row of the sorted list.
    AddStd.AvailableSelected.assign(AddStd.Available.size(), false);
    for (int r = 0; r < ListAvailableStandards->count(); ++r) {
        const QListWidgetItem* item = ListAvailableStandards->item(r);
        if (item->isSelected()) AddStd.AvailableSelected[item->data(Qt::UserRole).toUInt()] = true;
    }
    // The selections are taken in the order the list shows them.
    std::vector<StandardListItem> shown;
    std::vector<bool> selected;
    for (int r = 0; r < ListAvailableStandards->count(); ++r) {
        const std::size_t i = ListAvailableStandards->item(r)->data(Qt::UserRole).toUInt();
        shown.push_back(AddStd.Available[i]);
        selected.push_back(AddStd.AvailableSelected[i]);
    }
    // AddStdAdd is given the reordered copy, so the original is kept aside: the numbers in the
    // list items refer to its order.
    const std::vector<StandardListItem> all = AddStd.Available;
    AddStd.Available = shown;
    AddStd.AvailableSelected = selected;
    EntryPoint("AddStdAdd", [] { AddStdAdd(); });
    // Put back before the next click; otherwise the items' numbers would pick other standards.
    AddStd.Available = all;
    AddStd.AvailableSelected.assign(all.size(), false);
    Fill(ListCurrentStandards, AddStd.Current);
}

void FormADDSTD::Command4_Click() {
    const QListWidgetItem* item = ListCurrentStandards->currentItem();
    // A current row that is not selected counts as no choice and gives -1.
    AddStd.CurrentIndex = item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
    EntryPoint("AddStdRemove", [] { AddStdRemove(); });
    Fill(ListCurrentStandards, AddStd.Current);
}

void FormADDSTD::Command1_Click() {
    // When saving fails the window stays open, so the operator can try again or cancel.
    if (EntryPoint("AddStdSave", [] { AddStdSave(); })) accept();
}

void FormADDSTD::Command2_Click() {
    // exec() returns only after this handler has finished, so ShowAddStandards finds CancelFlag
    // set and does not call AddStdCancel a second time.
    reject();
    EntryPoint("AddStdCancel", [] { AddStdCancel(); });
    Flags.CancelFlag = true;
}

namespace {

void ShowAddStandards() {
    // Cleared first, so that after exec() the flag tells whether Command2_Click ran.
    Flags.CancelFlag = false;
    AddStdLoad();
    FormADDSTD form;
    if (form.exec() != QDialog::Accepted) {
        if (!Flags.CancelFlag) AddStdCancel();  // closed without Cancel
        Flags.CancelFlag = true;
    }
}

}  // namespace

void RegisterFormADDSTDWindow() { RegisterWindow("FormADDSTD", &ShowAddStandards); }

// The initializer registers the window while the program loads; the comma operator makes the value
// true.
extern "C" const bool tarvelin_add_standards_window_installed = (RegisterFormADDSTDWindow(), true);

}  // namespace tarvelin
