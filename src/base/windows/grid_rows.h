#pragma once
// Shows the rows an editor keeps for its element grid.

#include <QStringList>
#include <QTableWidget>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

// Fills `grid` anew from `rows`, row 0 being the headings; the current row
// stays where it was while it still exists.
template <std::size_t N>
void ShowGridRows(QTableWidget* grid, const std::vector<std::array<std::string, N>>& rows) {
    const int count = rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
    const int current = grid->currentRow();
    grid->clear();
    grid->setRowCount(count);
    if (!rows.empty()) {
        QStringList headings;
        for (const auto& h : rows[0]) headings << QString::fromStdString(h);
        grid->setHorizontalHeaderLabels(headings);
    }
    for (int r = 1; r <= count; ++r)
        for (std::size_t c = 0; c < N; ++c)
            grid->setItem(r - 1, static_cast<int>(c),
                          new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(r)][c])));
    if (current >= 0 && current < count) grid->setCurrentCell(current, 0);
}

}  // namespace tarvelin
