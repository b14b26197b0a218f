#pragma once
// "Update Sample Dead Time Constants": one scaler's dead time replaced in
// samples already stored in the run. The window shows the state below and
// writes the operator's choices into it.

#include <cstdint>
#include <string>
#include <vector>

#include "base/typed_number.h"

namespace tarvelin {

struct GetDeadState {
    // ListSelected: every sample of the run by its label, with its run row.
    std::vector<std::string> Items;
    std::vector<std::int16_t> Rows;
    std::vector<bool> Selected;
    // ComboScaler's items (the scaler labels) and the chosen item's
    // position, which is the scaler (0 the first, -1 none).
    std::vector<std::string> Scalers;
    int ScalerIndex = -1;
    ShownNumber DeadTimeText;  // microseconds
    int LastScaler = 1;        // kept while the program runs
};

inline GetDeadState GetDead;

// Fills the state: every sample listed and the last one selected, the
// scaler labels listed and the last scaler used shown.
void GetDeadLoad();
// "Select All".
void GetDeadSelectAll();
// Shows the default dead time of the chosen scaler in microseconds;
// nothing when no scaler is chosen.
void GetDeadSetDeadTime();
// "Update": the dead time stored for the chosen scaler in every selected
// sample. Refusals are warnings titled "GetDeadSave" and raise a refusal.
void GetDeadSave();

}  // namespace tarvelin
