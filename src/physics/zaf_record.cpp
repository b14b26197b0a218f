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

namespace {
constinit ZAFSpecimenMACsOfPass* currentPass = nullptr;
}  // namespace

ZAFSpecimenMACsOfPass::ZAFSpecimenMACsOfPass(const ZAFRecord& zaf) : zaf_(&zaf), previous_(currentPass) {
    currentPass = this;
}

ZAFSpecimenMACsOfPass::~ZAFSpecimenMACsOfPass() { currentPass = previous_; }

float ZAFMatrixMAC(int row, const ZAFRecord& zaf) {
    ZAFSpecimenMACsOfPass* pass = currentPass && currentPass->zaf_ == &zaf ? currentPass : nullptr;
    if (pass && pass->summed_[row]) return pass->mac_[row];
    double sum = 0;
    for (int j = 1; j <= zaf.RowCount; ++j) sum += static_cast<double>(zaf.Fraction[j]) * zaf.MAC[row][j];
    const float mac = static_cast<float>(sum);
    if (pass) {
        pass->mac_[row] = mac;
        pass->summed_[row] = true;
    }
    return mac;
}

}  // namespace tarvelin
