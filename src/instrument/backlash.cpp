#include <cmath>

#include "instrument/instrument_state.h"
#include "instrument/realtime.h"
#include "shell/config_tables.h"
#include "shell/message_boxes.h"
#include "shell/operator.h"
#include "shell/search.h"

namespace tarvelin {

void RealTimeCheckBacklash(std::int16_t motor, float target) {
    try {
        const float factor = Tables.MotorBacklash[motor];
        const float p = Instrument.MotorPositions[motor];
        const float tol = Tables.MotorTolerances[motor];
        bool& doneFlag = Instrument.MotorBacklashDoneFlags[motor];
        // A factor of 0 is a motor without backlash (the W axis may have
        // one): no move of it ever counts as a backlash approach.
        if (factor == 0) {
            doneFlag = false;
            return;
        }
        const float d = std::fabs(target - p);
        const float b = std::fabs((Tables.MotHiLimit[motor] - Tables.MotLoLimit[motor]) / factor);
        const bool longEnough = MiscDifferenceIsSmall(d, b, tol) || d > b;
        if ((factor > 0 && target < p && longEnough) || (factor < 0 && target > p && longEnough))
            doneFlag = true;
        else if (!MiscDifferenceIsSmall(target, p, tol / 10))
            doneFlag = false;
    } catch (const std::exception& e) {
        IOMsgBox(e.what(), MsgBoxStyle::Stop, "RealTimeCheckBacklash");
    }
}

}  // namespace tarvelin
