#pragma once
// The assigned-calibration acquisition of volatile elements: a dedicated
// unknown whose channels are counted one after another, each on a fresh
// stage spot, in short consecutive intervals; interval t of every channel
// becomes data line t, so later unknowns can follow the loss of intensity
// under the beam.

#include <array>
#include <cstdint>
#include <string_view>

#include "acquisition/sample_machine.h"
#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// The states of a volatile channel; the first six are the sample machine's.
inline constexpr std::array<std::string_view, 10> kVolatileStateNames = {
    "Move Crystal Flip", "Wait Move Crystal Flip", "Flip Crystal",    "Wait Flip Crystal", "Set PHA",
    "Set Column",        "Move On Peak",           "Wait Move On Peak", "Start On Counts", "Wait On Counts",
};

// An assigned calibration counts every channel, one at a time, a disabled
// one too.
inline bool VolatileChannelCounted(std::int16_t, const SampleRecord&) { return true; }

struct VolatileEngineState {
    std::int16_t VolatileChannel = 1;   // the channel being acquired
    std::int16_t VolatileState = 1;     // index into kVolatileStateNames
    std::int16_t VolatileInterval = 1;  // also the data line being filled
    std::int64_t StateSinceMs = 0;
    float CountTime = 0;
    // The sample with the intervals measured so far. A line goes into the
    // run only once every channel has its interval, so that a line is
    // stored whole or not at all; until then it lives here.
    SampleRecord Lines;
    bool LinesLoaded = false;
};

inline VolatileEngineState VolatileEngine;

// Creates the calibration sample (named VolatileSampleName) and starts it.
// Refusals and failures are shown titled "AcquireStartVolatile" (Abort).
void AcquireStartVolatile(AnalysisRecord& analysis, SampleRecord& sample, SampleRecord& standard);
// One tick: one step of the current channel, or the end once every channel
// has all its intervals.
void AcquireDoVolatile(SampleRecord& sample);
// One step of channel `c` on spectrometer `s` (0 a fixed channel) and counter `n`.
void AcquireDoVolatileElement(std::int16_t s, std::int16_t n, std::int16_t c, StateNameList list,
                              SampleRecord& sample);

}  // namespace tarvelin
