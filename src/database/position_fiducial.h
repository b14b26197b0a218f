#pragma once
// Fiducial sets of the position database: three reference points of a mount
// with their X, Y, Z and W stage coordinates and a description, which the
// position samples' points refer to. A set is written once and never edited
// in place; re-located points make a new set or move the set's points.
//
// Those that say so refuse an empty Files.PositionDatabaseFile ("Position
// data file name is blank") instead of taking the default file; the others
// take the program folder's POSITION.MDB. Failures are shown titled with the
// operation's name and raise a refusal, nothing written.

#include <cstdint>
#include <string>
#include <vector>

#include "base/sample_record.h"
#include "base/trans3d.h"
#include "database/position_samples.h"

namespace tarvelin {

// Three points (1 to 3) of four axes (1 to 4: X, Y, Z, W).
using FiducialPoints = decltype(SampleRecord::FidPositions);

// Mode 1 reads set `setNumber` into `description` and `points` (a set without
// all three points is refused and leaves them alone); mode 2 writes it as a
// new set. Refuses an empty file name.
void PositionFiducial(std::int16_t mode, std::int16_t setNumber, std::string& description, FiducialPoints& points);

// Moves every stage point, boundary point and beam-deflection centre of the
// samples of the set by the transform, in one transaction; shows the number
// of points moved. Refuses an empty file name.
void PositionFiducialTransform(std::int16_t setNumber, const Trans3dVector& translation,
                               const Trans3dMatrix& rotation);

// The items of the fiducial set lists: "Fid  0 No Fiducial Set" (data 0)
// first, then each set with its description. Refuses an empty file name.
std::vector<PositionListEntry> PositionFiducialSets();

// A transform of a set's points, from its recorded to its re-located points.
struct FiducialTransform {
    Trans3dVector Translation{};
    Trans3dMatrix Rotation{};
};

// Replaces the stored points of set `setNumber` by `points`, in one
// transaction with what goes with it: first, when `fromSet` differs, every
// sample of `fromSet` moves to `setNumber`; last, with a transform, every
// stage point, boundary point and beam-deflection centre of the set's
// samples moves by it (the number moved is shown after the commit). A
// failure at any step leaves the set, its samples and their points as they
// were. Refuses an empty file name.
void PositionFiducialReplace(std::int16_t fromSet, std::int16_t setNumber, const std::string& description,
                             const FiducialPoints& points, const FiducialTransform* transform);

// Deletes the set's rows; samples that refer to it keep the number. Refuses
// an empty file name.
void PositionFiducialDelete(std::int16_t setNumber);

// Moves every sample of set `oldSet` to `newSet`; a new set of 0 changes
// nothing.
void PositionFiducialUpdateSet(std::int16_t oldSet, std::int16_t newSet);

// True when a position sample refers to the set. Refuses an empty file name.
bool PositionFiducialReferenced(std::int16_t setNumber);

// The highest set number plus 1; 1 when there are none.
void PositionGetNewSet(std::int16_t& setNumber);

// Refuses a set number that has no rows.
void PositionCheckSet(std::int16_t setNumber);

}  // namespace tarvelin
