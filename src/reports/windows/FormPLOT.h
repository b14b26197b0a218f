#pragma once
// The "Plot!" window: the operator picks samples, an X item, Y items (and
// for 3-D a middle item), filters and options, and sends the values to the
// graph window, the printer (one graph per sample) or a data file. Not
// modal: it stays up while the operator works elsewhere.

#include <memory>

#include "base/windows/TarvDialog.h"
#include "reports/plot_data.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormPLOT : public TarvDialog {
    Q_OBJECT

public:
    explicit FormPLOT(QWidget* parent = nullptr);
    ~FormPLOT() override;

    // The state and records the procedures work on; an output holds them
    // too, so closing the window meanwhile frees nothing in use.
    std::shared_ptr<PlotSession> Session;

    QRadioButton *OptionStandard, *OptionUnknown, *OptionWavescan, *OptionDigitized;
    QListWidget* ListPlot;
    QPushButton *Command6, *CommandOutput, *Command5;
    QRadioButton *OptionSendDataToPlot, *OptionSendDataToFile, *OptionSendDataToPrinter;
    QCheckBox *CheckIncludeDeletedPoints, *CheckDataPointLabels, *CheckASCIIFileColumnLabels, *CheckRunInfo,
        *CheckSampleNames, *CheckSurferBASFile, *CheckForceBlackandWhite, *CheckOffPeakMarkerLabel;
    QRadioButton* OptionGraphType[4];
    QCheckBox *CheckAnalyzedOnly, *CheckAverageOnly, *CheckMinimumTotal, *CheckErrorBars;
    QLabel* Label1;
    QLineEdit* TextMinimumTotal;
    QRadioButton* OptionErrorBarSpacing[2];
    QListWidget *ListXAxis, *ListZAxis, *ListYAxis;
    QLabel *LabelXAxis, *LabelZAxis, *LabelYAxis;

    // PlotLoad, then the window shows the state.
    void PlotLoad();
    void CommandOutput_Click();
    // Shows the state in the controls.
    void ShowState();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Takes the operator's edits of the controls into the state.
    void ReadState();
    template <class F>
    void Act(const char* title, F&& body);
    bool showing_ = false;
    bool closePending_ = false;
    int subscription_ = 0;
};

// The main window's "Plot!": loads the window (made on first use) and shows it.
void ShowPlotWindow();

}  // namespace tarvelin
