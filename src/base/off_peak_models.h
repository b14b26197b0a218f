#pragma once
// The number of the off-peak background models a channel may use
// (SampleRecord.ElmOffPeakCorrectionType 0..MAXMODEL): what the model window
// offers, the calculation fits and a stored sample may hold.
// physics/background_models.h names and fits them.

namespace tarvelin {

inline constexpr int MAXMODEL = 7;  // highest model number

}  // namespace tarvelin
