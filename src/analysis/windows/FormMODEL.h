#pragma once
// "Model Background": the eight off-peak background models tried on the
// wavescan of the graph window, drawn over it with the background at the
// on-peak position and the net intensities, and assigned to chosen samples
// of the run when the graph window is left with OK.

#include <functional>
#include <memory>

#include "analysis/background_model_window.h"
#include "base/windows/TarvDialog.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tarvelin {

class TarvGraph;
struct GraphWindowControls;

class FormMODEL : public TarvDialog {
    Q_OBJECT

public:
    // Works over the graph window's graph and controls.
    FormMODEL(TarvGraph& graph, GraphWindowControls& controls, QWidget* parent = nullptr);
    ~FormMODEL() override;

    QRadioButton* OptionOffPeakCorrectionType[8];
    QLineEdit *TextExponentialBase, *TextSlopeHighCoefficient, *TextSlopeLowCoefficient;
    QSpinBox *SpinButtonSlopeHigh, *SpinButtonSlopeLow;
    QPushButton* CommandUpdateFit;
    QLabel* LabelInterpolatedIntensity;
    QLabel* LabelPolynomialFitPosition[3];
    QPushButton *CommandPolynomialFitPositionMinus[3], *CommandPolynomialFitPositionPlus[3];
    QLabel *LabelPolynomialCoefficient[3], *LabelPolynomialCoefficientA[3];
    QLabel *LabelPeakIntensity, *LabelIntegratedIntensity, *LabelPeakIntegrated, *LabelIntegratedPeak;
    QRadioButton *OptionStandard, *OptionUnknown, *OptionWavescan;
    QListWidget* ListSamples;
    QPushButton *CommandAssignBackground, *Command2, *Command1;

    ModelWindowState& State() { return *state_; }

    // Fills the window for the graph's sample (Abort when it cannot).
    void ModelLoad(const SampleRecord& sample);
    // The graph's repaint while the window is up: fits and draws the model.
    void ModelDisplay();

    void OptionOffPeakCorrectionType_Click(int index);
    void CommandPolynomialFitPosition_Click(int direction, int index);
    void SpinButton_Change(QLineEdit* box, bool up);
    void CommandAssignBackground_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The parameter box of model `k` (4 to 6).
    QLineEdit* ModelParameterBox(int k) const;
    void ReadControls();
    void ShowState();
    void Redraw();

    TarvGraph& graph_;
    GraphWindowControls& controls_;
    std::unique_ptr<ModelWindowState> state_;
    QButtonGroup* models_;
    std::function<void()> previousPaint_;
    bool showing_ = false;
};

// The graph window's "Model  Background": loads the window for the graph's
// sample and shows it modally.
void XrayLoadModelForm(TarvGraph& graph, GraphWindowControls& controls, QWidget* parent);

}  // namespace tarvelin
