/*
 * Keeps in memory whatever the position procedures write to a PositionView, so a test can set up
 * the public fields, run a procedure and read the result back. Most overrides just store or return
 * a field. ClickOption instead calls the load procedures with this object as their view, so they
 * may call back into it before it returns. List indexes start at 0, while grid rows start at 1.
 */
#pragma once
// A window for the position list procedures without a display: plain
// vectors for the list and the grid, a map for the labels, and a record of
// the option clicks.

#include <map>
#include <string>
#include <vector>

#include "database/position_samples.h"
#include "positions/position_lists.h"
#include "positions/position_view.h"

namespace tarvelin::test {

class FakePositionView : public PositionView {
public:
    std::vector<PositionListEntry> items;
    // Runs parallel to items: ListClear and ListAdd change both together, so a test that fills
    // items directly must size this too.
    std::vector<bool> selected;
    int index = -1;
    int option = -1;
    bool orderEnabled = false;
    std::vector<PositionGridRow> grid;
    int gridSelected = 0, gridCurrent = 0;
    std::map<PositionLabel, std::string> labels;
    std::string sampleRow;
    ShownNumber beamCenter[4];
    long numberOfPositions = -1;
    PositionSampleRecord shown;

    void ListClear() override {
        items.clear();
        selected.clear();
        index = -1;
    }
    void ListAdd(const PositionListEntry& e) override {
        items.push_back(e);
        selected.push_back(false);
    }
    int ListCount() const override { return static_cast<int>(items.size()); }
    PositionListEntry ListItem(int i) const override { return items.at(static_cast<std::size_t>(i)); }
    bool ListSelected(int i) const override { return selected.at(static_cast<std::size_t>(i)); }
    // Leaves index alone, so several entries can be selected at once.
    void ListSetSelected(int i, bool s) override { selected.at(static_cast<std::size_t>(i)) = s; }
    int ListIndex() const override { return index; }
    // Selects one entry and drops the rest: with three items, index 1 gives false, true, false. A
    // negative index leaves nothing selected; one past the end throws from at().
    void SetListIndex(int i) override {
        selected.assign(items.size(), false);
        index = i;
        if (i >= 0) selected.at(static_cast<std::size_t>(i)) = true;
    }
    int OptionType() const override { return option; }
    // As the Position Database window's option handlers do.
    void ClickOption(int type) override {
        // Stored before the loads, so OptionType already gives the new type if they ask for it.
        option = type;
        PositionLoadType(static_cast<std::int16_t>(type), shown, *this);
        PositionLoadNumberofPositions(static_cast<std::int16_t>(type), *this);
    }
    void SetOrderEnabled(bool e) override { orderEnabled = e; }
    void GridClear() override {
        grid.clear();
        gridSelected = gridCurrent = 0;
    }
    void GridAppend(const PositionGridRow& r) override { grid.push_back(r); }
    int GridPointRows() const override { return static_cast<int>(grid.size()); }
    // Row 1 is grid[0]; row 0 wraps to a huge index and at() throws.
    PositionGridRow GridRow(int r) const override { return grid.at(static_cast<std::size_t>(r - 1)); }
    void GridSetText(int r, int c, const std::string& t) override {
        grid.at(static_cast<std::size_t>(r - 1)).at(static_cast<std::size_t>(c)) = t;
    }
    int GridSelectedRow() const override { return gridSelected; }
    int GridCurrentRow() const override { return gridCurrent; }
    void GridSetCurrentRow(int r) override { gridCurrent = r; }
    void SetLabel(PositionLabel l, const std::string& t) override { labels[l] = t; }
    std::string Label(PositionLabel l) const override {
        const auto it = labels.find(l);
        // Uses find because operator[] would insert and cannot be called on a const map.
        return it == labels.end() ? "" : it->second;
    }
    std::string SampleRowText() const override { return sampleRow; }
    void SetSampleRowText(const std::string& t) override { sampleRow = t; }
    // The axis is not checked and must be 0 to 3.
    ShownNumber BeamCenterText(int a) const override { return beamCenter[a]; }
    void SetBeamCenterText(int a, const ShownNumber& t) override { beamCenter[a] = t; }
    void SetNumberOfPositions(long n) override { numberOfPositions = n; }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& e : items) t.push_back(e.Text);
        return t;
    }
};

}  // namespace tarvelin::test
