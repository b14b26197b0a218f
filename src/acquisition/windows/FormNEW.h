#pragma once
// The "New Sample" dialog over the new-sample routine's dialog state
// (acquisition/new_sample.h). Registered as "FormNEW"; its Cancel sets
// CancelFlag.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/windows/TarvDialog.h"

namespace tarvelin {

class FormNEW : public TarvDialog {
public:
    explicit FormNEW(QWidget* parent = nullptr);
    void Refresh();

    QRadioButton *OptionStandard, *OptionUnknown, *OptionWavescan;
    QListWidget* ListStandards;
    QLineEdit* TextName;
    QPlainTextEdit* TextDescription;
    QPushButton *CommandElementSetup, *CommandSampleSetup, *CommandFileSetup, *CommandMultipleSetup;
    QPushButton *Command1, *Command2;
    QLabel *LabelSetup, *LabelStandards;

private:
    void TakeTexts();
    bool refreshing_ = false;
};

// Shows the dialog modally over the prepared state; false when cancelled.
bool ShowFormNEW(QWidget* parent = nullptr);

}  // namespace tarvelin
