#include "positions/windows/FormGRID2.h"

#include <QGroupBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/windows/box_title.h"
#include "base/windows/window_helpers.h"
#include "database/position_samples.h"
#include "positions/digitize.h"
#include "positions/windows/digitize_widgets.h"

namespace tarvelin {

using namespace digitize_widgets;

FormGRID2::FormGRID2(QWidget* parent) : TarvDialog(parent) {
    setObjectName("FormGRID2");
    setWindowTitle("Load Existing Polygon Boundary Data");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* frame = new QGroupBox("Available Polygon Boundary Data", this);
    auto* f = new QVBoxLayout(frame);
    ListBoundary = new QListWidget(frame);
    ListBoundary->setObjectName("ListBoundary");
    ListBoundary->setSortingEnabled(true);
    f->addWidget(ListBoundary);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(MiscOkCancelRow(this, Command1, Command2));
    connect(Command1, &QPushButton::clicked, this, &FormGRID2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    // Its title is longer than its list is wide.
    FitTitle(*this);
}

void FormGRID2::DigitizeImportPolygonLoad() {
    ListBoundary->clear();
    for (const PositionListEntry& e : PositionPolygonLoadAvailable()) {
        auto* item = new QListWidgetItem(Q(e.Text));
        item->setData(Qt::UserRole, int(e.Data));
        ListBoundary->addItem(item);
    }
    if (ListBoundary->count() > 0) ListBoundary->setCurrentRow(ListBoundary->count() - 1);
}

void FormGRID2::Command1_Click() {
    const bool ok = EntryPoint("DigitizeImportPolygonSave", [&] {
        QListWidgetItem* item = ListBoundary->currentItem();
        if (!item || !item->isSelected()) return;
        int count = 0;
        PositionPointArrays points;
        std::vector<std::vector<std::string>> rows;
        PositionPolygonLoadSelected(static_cast<std::int16_t>(item->data(Qt::UserRole).toInt()), count, points, rows);
        DigitizeSettings.BoundaryCount = count;
        DigitizeSettings.Boundary = points;
    });
    if (ok) accept();
}

}  // namespace tarvelin
