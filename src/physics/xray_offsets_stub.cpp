#include "physics/xray_offsets.h"

namespace tarvelin {

// Stands in until the X-ray line data are read: no theoretical position is
// known yet, so every tunable channel gets no offset rather than one left
// over from the sample the record held before.
void XrayGetOffsets(std::int16_t /*mode*/, SampleRecord& sample) {
    for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
        if (sample.Motor[chan] > 0) sample.PeakOffset[chan] = 0;
}

}  // namespace tarvelin
