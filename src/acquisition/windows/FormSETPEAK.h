#pragma once
// "Peak and Scan Properties": mirrors the form model of one channel of the
// peak and scan editor; the model carries the twin-box reactions, the move
// on peak and the save.

#include <array>

#include "acquisition/peak_editor.h"
#include "base/windows/TarvDialog.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormSETPEAK : public CancellableDialog {
    Q_OBJECT

public:
    explicit FormSETPEAK(QWidget* parent = nullptr);
    ~FormSETPEAK() override;

    // Shows the model in the controls.
    void Refresh();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CommandUpdateOnPeak_Click();
    void Command4_Click();

    std::array<QLineEdit*, kPeakBoxes> TextSpec{}, TextAng{};
    QLineEdit *TextWavePoints = nullptr, *TextPeakPoints = nullptr, *TextMinPB = nullptr,
              *TextMinPeakCounts = nullptr, *TextMaxTry = nullptr;
    QRadioButton *OptionSpectrometer = nullptr, *OptionAngstrom = nullptr, *OptionAbsolute = nullptr,
                 *OptionRelative = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *CommandUpdateOnPeak = nullptr,
                *Command4 = nullptr;
    QGroupBox* Frame1 = nullptr;

private:
    // Marks the number boxes with the ranges the save holds them to in the
    // present mode and channel.
    void MarkNumberBoxes();

    std::function<void()> previousRefresh_;
    std::array<std::string, kPeakBoxes> angCaptions_;
    bool refreshing_ = false;
};

}  // namespace tarvelin
