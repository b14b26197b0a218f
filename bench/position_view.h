/*
 * Gives the position code a window to work on that lives only in memory, so that benchmarks can
 * run it without a display. ListView stores what the code writes, list, selection, grid and
 * labels, and returns it when the code reads it back; OneSampleView has fixed answers for the list
 * and stores nothing but grid rows. In both, list entries count from 0, while grid rows count from
 * 1 and row 0 stands for none. The list and grid are refilled by clearing first and then adding,
 * so a caller that skips the clearing adds to the old contents.
 */
#pragma once
// The list and grid of the Automate window without a display, for the
// benchmarks that drive the automation.

#include <map>
#include <string>
#include <vector>

#include "positions/position_view.h"

namespace tarvelin::bench {

// The list and grid of the Automate window, without a display.
class ListView final : public PositionView {
public:
    // selected has one flag per entry of items; ListClear and ListAdd change both, which keeps the
    // indexes in step.
    std::vector<PositionListEntry> items;
    std::vector<bool> selected;
    int index = -1;
    std::vector<PositionGridRow> grid;
    // A row number counted from 1; 0 means that no row is current.
    int current = 0;
    std::map<PositionLabel, std::string> labels;
    std::string sampleRow;
    ShownNumber centre[4];

    void ListClear() override {
        items.clear();
        selected.clear();
    }
    void ListAdd(const PositionListEntry& e) override {
        items.push_back(e);
        selected.push_back(false);
    }
    int ListCount() const override { return static_cast<int>(items.size()); }
    PositionListEntry ListItem(int i) const override { return items[static_cast<std::size_t>(i)]; }
    bool ListSelected(int i) const override { return selected[static_cast<std::size_t>(i)]; }
    void ListSetSelected(int i, bool s) override { selected[static_cast<std::size_t>(i)] = s; }
    int ListIndex() const override { return index; }
    // Selecting by index is exclusive: the other entries lose their flags first. With entries 0
    // and 2 selected, SetListIndex(1) leaves just entry 1, and -1 leaves none. ListSetSelected, in
    // contrast, changes one flag and leaves the index alone, which allows a multiple selection. An
    // index from 0 up must be below the number of entries.
    void SetListIndex(int i) override {
        selected.assign(items.size(), false);
        index = i;
        if (i >= 0) selected[static_cast<std::size_t>(i)] = true;
    }
    int OptionType() const override { return 0; }
    // A click loads nothing here, so the list holds just what is added through ListAdd.
    void ClickOption(int) override {}
    void SetOrderEnabled(bool) override {}
    // The current row goes back to 0 with the rows, as its old number would point at a row that is
    // gone.
    void GridClear() override {
        grid.clear();
        current = 0;
    }
    void GridAppend(const PositionGridRow& row) override { grid.push_back(row); }
    int GridPointRows() const override { return static_cast<int>(grid.size()); }
    PositionGridRow GridRow(int row) const override { return grid[static_cast<std::size_t>(row - 1)]; }
    // The row counts from 1 but the column from 0, so only the row is shifted.
    void GridSetText(int row, int column, const std::string& text) override {
        grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)] = text;
    }
    // The selected and the current row are one and the same value here, so GridSetCurrentRow moves
    // both.
    int GridSelectedRow() const override { return current; }
    int GridCurrentRow() const override { return current; }
    void GridSetCurrentRow(int row) override { current = row; }
    void SetLabel(PositionLabel label, const std::string& text) override { labels[label] = text; }
    // Looks the label up with find, since operator[] would insert an entry and cannot be used in a
    // const method. A label that was not set yet reads as empty text.
    std::string Label(PositionLabel label) const override {
        auto it = labels.find(label);
        return it == labels.end() ? std::string() : it->second;
    }
    std::string SampleRowText() const override { return sampleRow; }
    void SetSampleRowText(const std::string& text) override { sampleRow = text; }
    ShownNumber BeamCenterText(int axis) const override { return centre[axis]; }
    void SetBeamCenterText(int axis, const ShownNumber& text) override { centre[axis] = text; }
};

// The Automate window's list, holding one selected sample, and its grid,
// without a display: what digitizing into that sample shows.
class OneSampleView final : public PositionView {
public:
    // The only state of this view; the setters for everything else discard what they get.
    std::vector<PositionGridRow> grid;
    void ListClear() override {}
    void ListAdd(const PositionListEntry&) override {}
    int ListCount() const override { return 1; }
    // Gives the same entry for every index. Its 1 agrees with the "1" that SampleRowText returns,
    // and the two should be changed together.
    PositionListEntry ListItem(int) const override { return {"Un    1 Fid  0 Grid", 1}; }
    bool ListSelected(int) const override { return true; }
    void ListSetSelected(int, bool) override {}
    int ListIndex() const override { return 0; }
    void SetListIndex(int) override {}
    int OptionType() const override { return 2; }
    void ClickOption(int) override {}
    void SetOrderEnabled(bool) override {}
    void GridClear() override { grid.clear(); }
    void GridAppend(const PositionGridRow& row) override { grid.push_back(row); }
    int GridPointRows() const override { return static_cast<int>(grid.size()); }
    // Unlike ListView, this checks the row: at() throws std::out_of_range for row 0, which wraps
    // to a huge index, and for a row past the end.
    PositionGridRow GridRow(int row) const override { return grid.at(static_cast<std::size_t>(row - 1)); }
    // The text is dropped, so a row in grid keeps the contents it was appended with.
    void GridSetText(int, int, const std::string&) override {}
    int GridSelectedRow() const override { return 0; }
    int GridCurrentRow() const override { return 0; }
    void GridSetCurrentRow(int) override {}
    void SetLabel(PositionLabel, const std::string&) override {}
    std::string Label(PositionLabel) const override { return {}; }
    std::string SampleRowText() const override { return "1"; }
    void SetSampleRowText(const std::string&) override {}
    ShownNumber BeamCenterText(int) const override { return {}; }
    void SetBeamCenterText(int, const ShownNumber&) override {}
};

}  // namespace tarvelin::bench
