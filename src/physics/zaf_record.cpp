/*
 * Clears the correction record, finds a sample's oxygen channel and sums specimen MACs. While a
 * ZAFSpecimenMACsOfPass lives, ZAFMatrixMAC keeps its sums there, reached through one file-wide
 * pointer.
 */
#include "physics/zaf_record.h"

#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/kept_check.h"
#include "base/search.h"

namespace tarvelin {

void ZAFInitZAF(ZAFRecord& zaf) {
    // Assigning through the base reference resets the base fields alone.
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
    // Passes nest: the newest is current and its destructor restores the one before, so they must
    // end in reverse order.
    currentPass = this;
}

ZAFSpecimenMACsOfPass::~ZAFSpecimenMACsOfPass() { currentPass = previous_; }

float ZAFMatrixMAC(int row, const ZAFRecord& zaf) {
    // Records are matched by address, so a copy of the record is summed afresh.
    ZAFSpecimenMACsOfPass* pass = currentPass && currentPass->zaf_ == &zaf ? currentPass : nullptr;
    const auto sum = [&] {
        double total = 0;
        for (int j = 1; j <= zaf.RowCount; ++j) total += static_cast<double>(zaf.Fraction[j]) * zaf.MAC[row][j];
        return static_cast<float>(total);
    };
    if (pass && pass->summed_[row]) {
        // Hands CheckKept the kept value and a fresh sum, which differ if a fraction or MAC
        // changed during the pass.
        CheckKept("The specimen MACs of a pass", [&](KeptComparison& c) {
            c.Compare("the MAC of row " + std::to_string(row), pass->mac_[row], sum());
        });
        return pass->mac_[row];
    }
    const float mac = sum();
    if (pass) {
        pass->mac_[row] = mac;
        pass->summed_[row] = true;
    }
    return mac;
}

}  // namespace tarvelin
