#pragma once
// The Analyze window's editors over the selected samples: elements and
// cations or standard and interference assignments ("Elements/Cations",
// "Standard Assignments"), specified concentrations, and names and
// descriptions. Each edits the first selected sample in its window and then
// carries the edit into every selected sample in list order, writing each
// back to its run row; a failure stops the loop, samples already written
// stay written.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/sample_lists.h"
#include "base/sample_record.h"
#include "base/typed_number.h"

namespace tarvelin {

// Shows a modal window; true on OK.
using EditDialog = std::function<bool()>;

// ---------------------------------------------------------------- elements

// Carries the edited sample `e` into `t` by the rules of `mode` (1 elements,
// cations and background models; 2 standard, interference and volatile
// assignments), channels matched by element, line, spectrometer and crystal.
void GetElmApply(int mode, const SampleRecord& e, SampleRecord& t);
// The volatile assignments of `e` checked against how `t` (at run row `row`)
// was acquired; a refusal is a warning titled "GetElmAll" naming the sample
// and channel, and the refusal raised.
void GetElmCheckVolatile(const SampleRecord& e, const SampleRecord& t, std::int16_t row);
// The button: the first selected sample edited in the element grid (mode
// ElementEditor.GetElmMode), then carried into every selected sample; a
// sample that refuses it leaves every selected sample as it was.
void GetElmAll(const SampleListBox& list);

// ------------------------------------------------------ specified elements

struct GetSpecState {
    SampleRecord GetSpecSample;
    SampleRecord GetSpecWorkSample;
    std::int16_t GetSpecChannel = 0;
    std::vector<std::string> Selected;  // ListSelected
    bool OptionEnterOxide = false;      // else elemental
    bool ClearEnabled = true;
    // GridElementList: row 0 the headings, one row per channel, 7 cells.
    std::vector<std::array<std::string, 7>> GridRows;
    // FormSETSPEC.
    std::string FrameCaption, LabelComposition;
    // Shows the stored elemental percent (as an oxide percent when entering
    // oxides) and stands for it exactly while the operator leaves it alone.
    ShownNumber TextComposition;
    std::string ComboElement, ComboXRay, ComboCations, ComboOxygens;
};

inline GetSpecState GetSpec;

// The button: `grid` shows FormGETSPEC modally.
void GetSpecAll(const SampleListBox& list, const EditDialog& grid);
void GetSpecLoad();
void GetSpecUpdate(int row);
void GetSpecClear();
void GetSpecSave();
// True when the element dialog may open for grid row `row`; else the
// reason is shown.
bool GetSpecSetSpecLoadElement(int row);
void GetSpecSetSpecLoad();
void GetSpecSetSpecUpdateCombo();
// The element dialog's OK: the entered value, as elemental weight percent,
// into the working sample. A value that is no number, or an elemental
// percent outside 0..100, is refused (warning, Abort) and nothing changes.
void GetSpecSetSpecSave();

// ---------------------------------------------------------------- names

struct GetNameState {
    SampleRecord GetNameSample;
    SampleRecord GetNameWorkSample;
    std::vector<std::string> Selected;
    std::string FrameCaption, TextNumber, TextSet, TextName, TextDescription;
};

inline GetNameState GetName;

// The button: `dialog` shows FormGETNAME modally; `refresh` refills the
// Analyze window's list keeping its selection.
void GetNameAll(const SampleListBox& list, const EditDialog& dialog, const std::function<void()>& refresh);
void GetNameLoad();
void GetNameSave();

}  // namespace tarvelin
