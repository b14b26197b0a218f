#pragma once
// The element setup window "Element Setup Database": the element setup
// database browsed record by record beside the channel list of a working
// sample. The operator copies setups into the sample, removes channels from
// it, saves its channels as setups, deletes setups, and exports or imports
// the database as text. "Close" hands the sample back.

#include <map>
#include <string>

#include "base/windows/TarvDialog.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarvelin {

struct SampleRecord;

class FormSETUP : public TarvDialog {
    Q_OBJECT

public:
    explicit FormSETUP(QWidget* parent = nullptr);

    QLabel* LabelSampleName;
    QListWidget* ListElements;
    QLabel* Label2;
    QPushButton* CommandAddToDatabase;
    QPushButton* CommandAddToSample;
    QPushButton* CommandDeleteFromSample;
    QPushButton* Command1;  // Import
    QPushButton* Command2;  // Export
    QPushButton* CommandOK;  // Close
    QGroupBox* FrameDatabase;
    // The data control's navigation bar.
    QPushButton* DataSetupFirst;
    QPushButton* DataSetupPrevious;
    QLabel* DataSetup;
    QPushButton* DataSetupNext;
    QPushButton* DataSetupLast;
    QPushButton* CommandDeleteFromDatabase;
    QLineEdit* TextSearch;
    QLabel* LabelTotalRecords;
    QLabel* LabelDatabaseBackgroundTypeA;
    QLabel* LabelDatabaseOffPeakTypeA;
    QLabel* LabelDatabaseHiPeakA;
    QLabel* LabelDatabaseLoPeakA;

    // The label bound to `column` of the Setup table.
    QLabel* BoundLabel(const std::string& column) const;

    // Fills the window from the element setup state (after SetupLoad).
    void ShowSample();
    void ShowRecord();

    void ListElements_DblClick();
    void TextSearch_Change();
    void CommandAddToDatabase_Click();
    void CommandAddToSample_Click();
    void CommandDeleteFromSample_Click();
    void CommandDeleteFromDatabase_Click();
    void Command1_Click();
    void Command2_Click();
    void CommandOK_Click();

protected:
    QString HelpKey() const override;
    void reject() override;  // Escape presses "Close"

private:
    QLabel* Bind(const std::string& column, const char* name);
    std::int16_t SelectedChannel() const;
    std::map<std::string, QLabel*> bound_;  // by upper-case column name
};

// Opens the element setup window on `sample` (SetupLoadMode `loadMode`: 2
// for viewing only) and shows it modally; when it closes, `sample` receives
// the working sample. False when the window could not be opened.
bool SetupShowWindow(SampleRecord& sample, std::int16_t loadMode);

}  // namespace tarvelin
