#pragma once
// The file information window: the File record of a database, its user,
// title, description and custom texts editable. It shows and edits the texts
// of FileInfoWindow (database/file_information.h); OK stores them and closes
// only when that succeeded, Cancel (or Escape) closes and sets CancelFlag.

#include "base/windows/TarvDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarvelin {

class FormFILEINFO : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormFILEINFO(QWidget* parent = nullptr);

    QLabel* LabelFileName;
    QLabel* LabelVersion;
    QLabel* LabelType;
    QLineEdit* TextUser;
    QLineEdit* TextTitle;
    QLabel* LabelCustom1;
    QLabel* LabelCustom2;
    QLabel* LabelCustom3;
    QLineEdit* TextCustom1;
    QLineEdit* TextCustom2;
    QLineEdit* TextCustom3;
    QPlainTextEdit* TextDescription;
    QLabel* LabelDateCreated;
    QLabel* LabelDateModified;
    QLabel* LabelLastUpdated;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

private:
    void Command1_Click();
    void TextUser_Change();
    // The window's texts from FileInfoWindow, and its edits back into it.
    void ShowTexts();
    void ShowEditableTexts();
    void TakeTexts();
};

}  // namespace tarvelin
