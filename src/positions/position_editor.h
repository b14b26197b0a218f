#pragma once
// The position sample editor's loading, setup list and checks, over the
// texts of its boxes, so that every refusal can be shown and tested without
// a display.

#include <cstdint>
#include <string>
#include <vector>

#include "base/typed_number.h"
#include "database/position_samples.h"

namespace tarvelin {

// What the editor window shows and the operator typed.
struct PositionEditFields {
    std::string SampleRow, SampleType, SampleNumber;  // read-only labels
    std::string Name, Description;
    std::vector<PositionListEntry> FiducialSets;
    int FiducialIndex = -1;  // the selected fiducial set item, -1 none
    // The number boxes remember the stored values they were filled with: left
    // alone, they give those back, not their shown text.
    ShownNumber TakeOff, KiloVolts, BeamCurrent, BeamSize;
    bool UseColumnConditionString = false;
    std::string ColumnConditionString;
    std::vector<PositionListEntry> Setups;
    int SetupIndex = -1;      // the selected setup item, -1 none
    std::string SetupNumber;  // what the setup box shows
    std::string MultipleSetups;
    std::string FileSetupName, FileSetupNumber;
    ShownNumber Magnification;
    ShownNumber BeamCenter[4];  // X, Y, Z, W
};

// The row of the sample the editor is opened for.
inline std::int16_t PositionEditRow = 0;

// The fields of the record, the fiducial sets of the position database and,
// with a run open, its sample setups.
PositionEditFields PositionEditLoad(const PositionSampleRecord& sample);

// The sample setups of the run database `fileName` ("12 description", data
// the setup number) into `fields`, the number shown kept; an empty name or a
// missing file changes nothing.
void PositionEditGetSetupNumbers(const std::string& fileName, PositionEditFields& fields);

// Checks the fields in order, the first failure shown and refused with nothing
// written; then rewrites the sample (multiple setups and the beam centre of
// axes the stage lacks as loaded) and sets AutomateReloadFlag.
void PositionEditSave(PositionSampleRecord& sample, const PositionEditFields& fields);

// The number boxes of the editor as its save names them and holds them.
// The setup number: a sample row of the open run, 0 for none (any row a
// position sample can name while no run is open).
TypedBox PositionEditSetupBox();
// The file setup number: 0 to 2000, blank for none.
TypedBox PositionEditFileSetupBox();
// The beam centre of stage axis `axis` (0 X … 3 W), within its motor's
// travel; the motor is 0 where the stage has no such axis.
TypedBox PositionEditCenterBox(int axis);
std::int16_t PositionEditCenterMotor(int axis);

}  // namespace tarvelin
