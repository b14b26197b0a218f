#pragma once
// The "Add Empirical" dialog's work: the records of EMPMAC.DAT or
// EMPAPF.DAT listed, chosen into a working list of the run's values, and the
// list stored into the run's values on OK. The window shows the state below
// and writes the operator's selection into it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/empirical_values.h"
#include "base/one_based.h"
#include "base/typed_number.h"

namespace tarvelin {

struct EmpListItem {
    std::string Text;
    int Number = 0;  // the record number in the file, or the working entry
};

struct EmpEditorState {
    // The working list; an entry is free when its emitter is 0.
    Array1<std::int16_t, MAXEMP> Emitters{};
    Array1<std::int16_t, MAXEMP> Xrays{};
    Array1<std::int16_t, MAXEMP> Absorbers{};
    Array1<float, MAXEMP> Values{};
    Array1<std::string, MAXEMP> Comments;
    float ReNormalizeFactor = 1;  // kept while the program runs

    std::string Caption, LabelAvailable, LabelCurrent;
    bool ShowReNormalize = false;
    ShownNumber ReNormalizeText;  // remembers the factor it was filled with
    std::vector<EmpListItem> Available;
    int AvailableIndex = -1;  // the selected item, -1 when none
    std::vector<EmpListItem> Current;
    int CurrentIndex = -1;
};

inline EmpEditorState EmpEditor;

// Fills the dialog for EmpWindow.EmpType (1 MACs, 2 APFs).
void EmpLoad();
// Lists every record of the open kind's data file.
void EmpLoadListAvailable();
// Adds the line of working entry `entry` to the current list.
void EmpLoadListCurrent(int entry, std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float value,
                       const std::string& comment);
// Reads record `record` (from 1) of the open kind's data file.
void EmpGetEmpParameters(int record, std::int16_t& emitter, std::int16_t& xray, std::int16_t& absorber, float& value,
                         std::string& comment);
// Refuses a combination the working list already has.
void EmpCheckEmp(std::int16_t emitter, std::int16_t xray, std::int16_t absorber);
// Puts a value into the first free working entry and lists it.
void EmpLoadArray(std::int16_t emitter, std::int16_t xray, std::int16_t absorber, float value,
                  const std::string& comment);
// "Add To Run >>", "Delete From Run" and OK.
void EmpAddEmp();
void EmpDeleteEmp();
void EmpSave();

}  // namespace tarvelin
