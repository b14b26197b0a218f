#pragma once
// "Analyze!": the window in which the operator picks samples of the open run,
// analyses them, looks at their data, deletes and undeletes samples and data
// lines, and opens the editors of the calculation set-up. Modeless.
//
// Its records live apart from it (AnalyzeRecords, shared with every command
// that runs), and while a command runs the window is not destroyed: an unload
// asked for meanwhile cancels the calculation and takes effect when the
// command has unwound.

#include <memory>
#include <string_view>

#include <QWidget>

#include "analysis/analysis_driver.h"
#include "analysis/sample_data.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tarvelin {

class FormANALYZE : public QWidget, public AnalyzeView {
    Q_OBJECT

public:
    explicit FormANALYZE(QWidget* parent = nullptr);
    ~FormANALYZE() override;

    // Prepares the window before it is shown: the sample type of the run's
    // last sample, the list refilled, the grid columns set.
    void AnalyzeLoad();
    // Enables the controls for the run and the list's current item.
    void AnalyzeSetEnables();
    // Refills the list from the run's samples of the chosen type: `keep` 0
    // selects the last item, 1 keeps the selected samples selected.
    void UpdateList(int keep);
    // Empties the list, the grids and the description and shows the totals
    // of `analysis` (the run was closed).
    void Clear(const AnalysisRecord& analysis);
    // Unloads the window: at once, or, while a command runs, after it (the
    // calculation is cancelled and the window hidden meanwhile).
    void Unload();

    // Whether a command of the window is running.
    bool CommandRunning() const { return running_ > 0; }
    const std::shared_ptr<AnalyzeRecords>& Records() const { return records_; }

    // AnalyzeView
    const SampleListBox& AnalyzeList() override;
    bool DataLineSelected(int line) override;
    void ShowDescription(std::string_view text) override;
    void ShowLineStatus(const SampleRecord& sample) override;
    bool IsShown() override;
    void RefreshList() override;
    void PauseBetweenSamples() override;
    void ShowSampleGrid(const SampleGridTable& table) override;
    void SetLabelCaption(std::string_view label, std::string_view caption) override;

    // The cell at (row, column) of a grid as the program writes it: row 0
    // the headings, column 0 the row labels.
    static QString GridText(const QTableWidget* grid, int row, int column);

    QRadioButton* OptionStandard;
    QRadioButton* OptionUnknown;
    QRadioButton* OptionWavescan;
    QRadioButton* OptionAllSamples;
    QPushButton* CommandSelectAll;
    QPushButton* CommandAddToSetup;
    QPushButton* CommandSaveSetups;
    QListWidget* ListAnalyze;
    QPushButton* CommandAnalyze;
    QPushButton* CommandData;
    QPushButton* CommandKRaws;
    QPushButton* CommandAnalyzeSelectedLines;
    QPushButton* CommandExcel;
    QPushButton* CommandAnalyzeSelectedCombined;
    QCheckBox* CheckPauseBetweenSamples;
    QPushButton* CommandDeleteSelectedSamples;
    QPushButton* CommandUndeleteSelectedSamples;
    QPushButton* CommandSpecifiedConcentrations;
    QPushButton* CommandStandardAssignments;
    QPushButton* CommandNameDescription;
    QPushButton* CommandConditions;
    QPushButton* CommandCationsElements;
    QLabel* LabelDescription;
    QLabel* LabelDataType;
    QLabel* LabelTotalOxygen;
    QLabel* LabelCalculated;
    QLabel* LabelExcess;
    QLabel* LabelTotal;
    QLabel* LabelZbar;
    QLabel* LabelAtomic;
    QTableWidget* GridStat;
    QPushButton* Command7;  // copy GridStat
    QPushButton* CommandDeleteSelectedLines;
    QPushButton* CommandUndeleteSelectedLines;
    QPushButton* CommandListReport;
    QPushButton* CommandOptions;
    QTableWidget* GridData;
    QPushButton* Command8;  // copy GridData

protected:
    // Closing while a sample is being calculated asks first; the program
    // itself unloads the window with Unload().
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Option_Click();
    void CommandAnalyze_Click(int mode);
    void CommandAnalyzeSelectedCombined_Click();
    void CommandData_Click();
    void CommandExcel_Click();
    void CommandListReport_Click();
    void CommandOptions_Click();
    void Editor(std::string_view name, std::string_view caption, int getElmMode);
    // Runs a command that pumps events: the status window shown, every
    // control but "Pause Between Samples" disabled, the records held.
    template <class F>
    void Calculation(std::string_view title, bool analysis, F&& body);
    // The state the analysis driver works on, taken from the controls before
    // a calculation, and shown again when the driver changed it.
    void FillControls();
    void ShowControls();
    void CommandsEnabled(bool enabled);
    SampleTypeOptions TypeOptions() const;

    std::shared_ptr<AnalyzeRecords> records_;
    SampleListBox list_;
    RunListsSource listedFrom_;  // the run lists the shown list was filled from
    AnalyzeWindowControls controls_;
    int running_ = 0;
    // The results of a batch's samples, shown at a human pace.
    PacedResults results_{*this, *this};
    bool unloadPending_ = false;
    int listRefresh_ = 0;
};

}  // namespace tarvelin
