#pragma once
// "ZAF, Phi (pz) and Characteristic Fluorescence Selections": one of the ten
// presets or the individual component expressions. It edits the caller's
// copy of the selections, and only on OK, after the selections passed the
// check every correction makes (a pairing that would leave a factor
// uncomputed is refused, naming it, and the window stays open).
//
// A Qt option button set from code emits no click, so every place that
// selects an option in code runs that option's click handler itself.

#include <string>

#include "base/windows/TarvDialog.h"
#include "physics/zaf_presets.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarvelin {

class FormGETZAF : public TarvDialog {
    Q_OBJECT

public:
    FormGETZAF(ZAFSelections& work, QWidget* parent = nullptr);

    // Option k of OptionZaf and OptionBks stands for selection k, of every
    // other array for selection k + 1.
    QRadioButton* OptionZaf[11];
    QRadioButton* OptionMip[9];
    QRadioButton* OptionBsc[4];
    QRadioButton* OptionBks[10];
    QRadioButton* OptionPhi[7];
    QRadioButton* OptionAbs[15];
    QRadioButton* OptionStp[6];
    QRadioButton* OptionFlu[4];
    QCheckBox* CheckUseElectronFractions;
    QPushButton* Command1;  // OK
    QPushButton* Command2;  // Cancel

private:
    enum Group { Zaf, Mip, Bsc, Bks, Phi, Abs, Stp, Flu, GroupCount };

    // Fills `parent` with a column of `count` options captioned from `captions`.
    void AddGroup(Group g, const char* name, QRadioButton** options, int count, const std::string* captions,
                  QWidget* parent);
    // Selects option `index` of a group as a click would, handler included.
    void Select(Group g, int index);
    void Clicked(Group g, int index);
    int Selected(Group g) const;

    void GetZAFLoad();
    void GetZAFSave();
    void GetZAFSetZAF();
    void GetZAFSetEnables();
    void GetZAFSetEnables2(int index);
    void OptionAbs_Click(int index);
    void Command1_Click();

    ZAFSelections& work_;
    QButtonGroup* groups_[GroupCount];
};

}  // namespace tarvelin
