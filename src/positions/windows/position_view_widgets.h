#pragma once
// The position list controls of a window (ListDigitize, GridDigitize, the
// four type options, SpinButtonOrder, the four labels and the hidden
// TextSampleRow and TextBeamCenterXYZW) as the list procedures reach them.
// The Position Database window and the Automate window each build one over
// their own controls.

#include <QObject>

#include <functional>

#include "positions/position_view.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace tarvelin {

// Makes the list, grid, options, labels and hidden boxes under their names;
// `parent` owns them and lays them out.
struct PositionControls {
    QListWidget* ListDigitize = nullptr;
    QTableWidget* GridDigitize = nullptr;
    QRadioButton* OptionStandard = nullptr;
    QRadioButton* OptionUnknown = nullptr;
    QRadioButton* OptionWavescan = nullptr;
    QRadioButton* OptionAllSamples = nullptr;
    QWidget* SpinButtonOrder = nullptr;  // the up and down buttons' frame
    QAbstractButton* SpinUp = nullptr;
    QAbstractButton* SpinDown = nullptr;
    QLabel* LabelConditions = nullptr;
    QLabel* LabelSetups = nullptr;
    QLabel* LabelFileSetups = nullptr;
    QLabel* LabelMultipleSetups = nullptr;
    QLineEdit* TextSampleRow = nullptr;
    QLineEdit* TextBeamCenterXYZW[4] = {};

    void Create(QWidget* parent, bool multiSelect);
};

class WidgetPositionView : public PositionView {
public:
    // `optionClick` is the window's option click handler for a type.
    WidgetPositionView(PositionControls& controls, std::function<void(int)> optionClick);

    void ListClear() override;
    void ListAdd(const PositionListEntry& entry) override;
    int ListCount() const override;
    PositionListEntry ListItem(int index) const override;
    bool ListSelected(int index) const override;
    void ListSetSelected(int index, bool selected) override;
    int ListIndex() const override;
    void SetListIndex(int index) override;
    int OptionType() const override;
    void ClickOption(int type) override;
    void SetOrderEnabled(bool enabled) override;
    void GridClear() override;
    void GridAppend(const PositionGridRow& row) override;
    void GridAppendAll(const std::vector<PositionGridRow>& rows) override;
    int GridPointRows() const override;
    PositionGridRow GridRow(int row) const override;
    void GridSetText(int row, int column, const std::string& text) override;
    int GridSelectedRow() const override;
    int GridCurrentRow() const override;
    void GridSetCurrentRow(int row) override;
    void SetLabel(PositionLabel label, const std::string& text) override;
    std::string Label(PositionLabel label) const override;
    std::string SampleRowText() const override;
    void SetSampleRowText(const std::string& text) override;
    ShownNumber BeamCenterText(int axis) const override;
    void SetBeamCenterText(int axis, const ShownNumber& text) override;

private:
    QLabel* LabelOf(PositionLabel label) const;
    PositionControls& c_;
    // The beam centre the hidden boxes were filled with.
    std::array<ShownNumber, 4> beamCenter_;
    std::function<void(int)> optionClick_;
};

}  // namespace tarvelin
