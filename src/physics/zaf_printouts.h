#pragma once
// Listings of the matrix-correction record for the log: the mass absorption
// coefficients in use, the run's empirical area-peak factors, the
// pure-element factors of a set-up and the composition and factors of one
// correction. Columns are 8 characters wide, right-aligned.

#include "physics/zaf_record.h"

namespace tarvelin {

// The Run menu's "List Current MACs" and "List Current APFs" (global record).
void ZAFPrintMAC();
void ZAFPrintAPF();

void ZAFPrintMAC2(const ZAFRecord& zaf);
void ZAFPrintAPF2(const ZAFRecord& zaf);
// Pure-element factors; writes only in debug mode.
void ZAFPrintStd(const ZAFRecord& zaf);
void ZAFPrintSmp(const ZAFRecord& zaf);

}  // namespace tarvelin
