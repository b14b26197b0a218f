#pragma once
// The fiducial sets of the open run: three reference points of a mount with
// their X, Y, Z and W stage coordinates, which the samples' stage positions
// refer to. A set's positions never change once stored.

#include <cstdint>
#include <string>

#include "database/position_fiducial.h"

namespace tarvelin {

// Mode 1 loads set `setNumber` into `description` and `points` (a point
// without a row keeps its values); mode 2 stores them, refusing positions
// that differ from those already stored for the set.
void DataFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points);

// True when a stored coordinate of the set differs from the given one by a
// relative 1e-5 or more; false when the run has no rows for the set.
bool DataFiducialsAreDifferent(std::int16_t setNumber, const FiducialPoints& points);

// True when a sample of the run refers to the set.
bool DataFiducialReferenced(std::int16_t setNumber);

}  // namespace tarvelin
