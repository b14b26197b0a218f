#pragma once
// Fiducial sets of the position database: three reference points of a mount
// with their X, Y, Z and W stage coordinates and a description.

#include <cstdint>
#include <string>

#include "base/sample_record.h"

namespace tarvelin {

// Three points (1 to 3) of four axes (1 to 4: X, Y, Z, W).
using FiducialPoints = decltype(SampleRecord::FidPositions);

// Mode 1 reads fiducial set `setNumber` from the position database into
// `description` and `points`; a point without a row keeps its values.
// Failures are shown titled "PositionFiducial" and throw Abort.
void PositionFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points);

}  // namespace tarvelin
