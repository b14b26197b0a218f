#pragma once
// The column side of interface type 7: the accelerating voltage, beam
// current and beam size of an acquisition with the commands sent around it,
// named column conditions kept in .PCC files and sent to the column line by
// line, the filament standby, the magnification and the auto focus. All of
// it goes as text lines over connection 0 of the remote-login link.

#include <array>
#include <cstdint>
#include <string>

#include "base/one_based.h"
#include "drivers/last_conditions.h"

namespace tarvelin {

inline constexpr int kJeolColumnItems = 33;
inline constexpr int kJeolKilovoltEntries = 160;

// The column items in the order of a .PCC file, each code padded to five
// characters as the file holds it, and whether loading sends it.
struct JeolColumnItem {
    const char* code;  // "LAMP "
    bool sent;
};
extern const std::array<JeolColumnItem, kJeolColumnItems> kJeolColumnItemTable;

// One value per column item, in table order, each as the instrument wrote it
// after the item's code, beginning with the blank that separated them.
struct JeolColumnCondition {
    std::array<std::string, kJeolColumnItems> values;
};

struct JeolRloginColumnState {
    VendorLastConditions JeolRloginLastConditions;
    bool JeolRloginMicroscopeOff = false;
    bool JeolRloginStandbyOn = false;
    // The voltages the instrument accepts, and the same in whole tenths of a
    // kilovolt, which is how a request is compared with them.
    Array1<float, kJeolKilovoltEntries> JeolRloginKilovoltTable{};
    Array1<std::int32_t, kJeolKilovoltEntries> KilovoltTenths{};
};
inline JeolRloginColumnState JeolRloginColumn;

// Builds the table of accelerating voltages: 0.1 to 10.0 by 0.1, then 10.5
// to 40.0 by 0.5.
void JeolRloginBuildKilovoltTable();
bool JeolRloginKilovoltIsValid(float kiloVolts);

void JeolRloginSetConditions(float takeoff, float kiloVolts, float beamCurrent, float beamSize);
void JeolRloginGetConditions(float& takeoff, float& kiloVolts, float& beamCurrent, float& beamSize);
void JeolRloginStopAllCounters();
void JeolRloginSetColumnCondition(float takeoff, float kiloVolts, float beamCurrent, float beamSize,
                                  const std::string& name);
void JeolRloginGetColumnCondition(const std::string& name);
// Mode 1 reads the file into `condition`, mode 2 writes it from there.
void JeolRloginReadWriteColumnCondition(std::int16_t mode, const std::string& name, JeolColumnCondition& condition);
// The file a column-condition name stands for.
std::string JeolRloginColumnConditionFile(const std::string& name);
// Whether a value may go into a .PCC file and on to the column's command
// line: a blank, then printable characters none of which a shell would act
// on or a file field would end at.
bool JeolColumnValueIsSafe(const std::string& value);
void JeolRloginFilamentStandby(std::int16_t mode);
void JeolRloginSetMagnification(float magnification);
void JeolRloginGetMagnification(float& magnification);
void JeolRloginAutoFocus();
// A number as the column commands carry it: 15, 15.5, 2E-08.
std::string JeolRloginGeneral(float value);

}  // namespace tarvelin
