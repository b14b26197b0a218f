#pragma once
// The per-run copies of what the program otherwise takes from the
// installation, so that a run can be reopened and processed elsewhere: the
// standards chosen for the run that have not been acquired yet (table
// Standard), the spectrometers' crystal names (Crystal), the motors' limits
// and unit factors (Motor) and the wavelength calibration coefficients
// (Coefficient). Each procedure loads with mode 1 and saves with mode 2;
// failures are shown titled with the procedure's name and raise a refusal, and a
// load that fails changes nothing in memory.

#include <cstdint>
#include <string>

#include "database/run_file_write.h"

namespace tarvelin {

// How many motors the next save of the motor table writes, and the run file
// that count belongs to: a count made for one run is never used for another.
struct MotorTableState {
    std::int16_t MotorSaveCount = 0;
    std::string RunFileName;
};

inline MotorTableState MotorSave;

// 1 adds the stored standards the run's list lacks; 2 offers to store the
// list when some of its standards have not been acquired (Cancel throws
// Abort and changes nothing); 3 stores the list without asking. Runs older
// than 2.86 have no such table.
void DataStandard(std::int16_t mode);
// 1 replaces the crystal counts and names of every spectrometer by the run's;
// 2 stores them. Only runs above 5.36 have them.
void DataCrystal(std::int16_t mode);
// 1 compares the run's motor table with the installation's and, as the
// operator chooses, keeps the installation's values (Yes) or takes the run's
// (No); 2 stores the motor table in memory.
void DataMotor(std::int16_t mode);
// 1 replaces the wavelength calibration coefficients by the run's; 2 stores
// the non-zero ones. Only runs above 5.32 have them.
void DataCoefficient(std::int16_t mode);

// The same stores (mode 2) as writes of a save that writes several tables
// in one transaction (DataReplaceSamples, DataStoreNewFile). The standard
// list's question is asked when the write is made, before any transaction
// begins; a run without the table writes nothing.
RunFileWrite DataStandardWrite();
RunFileWrite DataMotorWrite();
RunFileWrite DataCrystalWrite();
RunFileWrite DataCoefficientWrite();

}  // namespace tarvelin
