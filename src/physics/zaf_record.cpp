#include "physics/zaf_record.h"

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/search.h"

namespace tarvelin {

void ZAFInitZAF(ZAFRecord& zaf) {
    RunTimeGuard("ZAFInitZAF", [&] { static_cast<ZAFSetUpFields&>(zaf) = ZAFSetUpFields{}; });
}

void ZAFInitZAF() { ZAFInitZAF(ZAF); }

void ZAFGetOxygenChannel(SampleRecord& sample) {
    sample.OxygenChannel = 0;
    sample.OxygenChannel = RunTimeGuard("ZAFGetOxygenChannel", [&] {
        return IPOS1(sample.ChannelCount, Tables.ElementSymbols[8], Span1<const std::string>(sample.Symbol));
    });
}

float ZAFMatrixMAC(int row, const ZAFRecord& zaf) {
    double sum = 0;
    for (int j = 1; j <= zaf.RowCount; ++j) sum += static_cast<double>(zaf.Fraction[j]) * zaf.MAC[row][j];
    return static_cast<float>(sum);
}

}  // namespace tarvelin
