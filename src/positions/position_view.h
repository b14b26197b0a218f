#pragma once
// What the position list procedures need of a window that shows position
// samples: the sample list, the type options, the point grid, the labels and
// the hidden row and beam centre. The Position Database window, the Automate
// window and the tests' fake implement it, so one implementation of the list,
// go-to and update procedures serves them all.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/typed_number.h"
#include "database/position_samples.h"

namespace tarvelin {

// One point row of the grid: the point number, X, Y, Z (as formatted for the
// grid), W, grain number and autofocus flag, as the operator sees them.
using PositionGridRow = std::array<std::string, 7>;

enum class PositionLabel { Conditions, Setups, FileSetups, MultipleSetups };

class PositionView {
public:
    virtual ~PositionView() = default;

    // --- The sample list, in the order it is filled; indexes from 0.
    virtual void ListClear() = 0;
    virtual void ListAdd(const PositionListEntry& entry) = 0;
    virtual int ListCount() const = 0;
    virtual PositionListEntry ListItem(int index) const = 0;
    virtual bool ListSelected(int index) const = 0;
    virtual void ListSetSelected(int index, bool selected) = 0;
    // The current item (-1 none); setting it selects that item alone.
    virtual int ListIndex() const = 0;
    virtual void SetListIndex(int index) = 0;

    // --- The type options: 1 standards, 2 unknowns, 3 wavescans, 0 all.
    virtual int OptionType() const = 0;
    // Switches the type's option on and runs its click handler, also when it
    // was on already.
    virtual void ClickOption(int type) = 0;
    virtual void SetOrderEnabled(bool enabled) = 0;

    // --- The point grid below its heading row; point rows count from 1.
    virtual void GridClear() = 0;
    virtual void GridAppend(const PositionGridRow& row) = 0;
    // A sample's points at once, as its loading shows them: a view that
    // keeps the newest row in sight need look for it once, not per row.
    virtual void GridAppendAll(const std::vector<PositionGridRow>& rows) {
        for (const PositionGridRow& row : rows) GridAppend(row);
    }
    virtual int GridPointRows() const = 0;
    virtual PositionGridRow GridRow(int row) const = 0;
    virtual void GridSetText(int row, int column, const std::string& text) = 0;
    // The first selected point row and the current point row (0 none).
    virtual int GridSelectedRow() const = 0;
    virtual int GridCurrentRow() const = 0;
    virtual void GridSetCurrentRow(int row) = 0;

    // --- Labels and the hidden boxes.
    virtual void SetLabel(PositionLabel label, const std::string& text) = 0;
    virtual std::string Label(PositionLabel label) const = 0;
    virtual std::string SampleRowText() const = 0;
    virtual void SetSampleRowText(const std::string& text) = 0;
    // The sample's beam centre, axis 0..3: X, Y, Z, W. The box keeps the
    // stored value it was filled with, so that a point updated from it
    // writes the centre back as stored, not as its shown text.
    virtual ShownNumber BeamCenterText(int axis) const = 0;
    virtual void SetBeamCenterText(int axis, const ShownNumber& text) = 0;

    // The position database's change count the grid's points were read
    // under (PositionGetSampleData): with the shown sample row it keys the
    // grid, which is current only while both are.
    std::uint64_t GridChangeCount = 0;

    // --- Only the Position Database window has these.
    virtual void SetNumberOfPositions(long /*count*/) {}
    virtual void SetStageEnabled(bool /*enabled*/) {}
};

}  // namespace tarvelin
