#pragma once
// The fiducial sets of the open run: three reference points of a mount with
// their X, Y, Z and W stage coordinates, which the samples' stage positions
// refer to. A set's positions never change once stored.

#include <cstdint>
#include <string>

#include "database/position_fiducial.h"
#include "database/run_file_write.h"

namespace tarvelin {

// Mode 1 loads set `setNumber` into `description` and `points` (a point
// without a row keeps its values); mode 2 stores them, refusing positions
// that differ from those already stored for the set.
void DataFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points);
// Mode 2's write, for a save that stores the sample referring to the set
// with it: the positions are checked against the stored ones now, and
// written when the save writes. The description and points are copied.
RunFileWrite DataFiducialWrite(std::int16_t setNumber, const std::string& description, const FiducialPoints& points);

// True when a stored coordinate of the set differs from the given one by a
// relative 1e-5 or more; false when the run has no rows for the set.
bool DataFiducialsAreDifferent(std::int16_t setNumber, const FiducialPoints& points);

// True when a sample of the run refers to the set.
bool DataFiducialReferenced(std::int16_t setNumber);

}  // namespace tarvelin
