/*
 * Stores the concentrations an EDS system returns as the weight percents of the sample line now
 * being acquired. EDSLoadWeightPercents checks the whole result list first, then gets the line to
 * fill from EDSLineBeingAcquired, which also brings the weight percent table to its full size, and
 * only then writes values. A bad atomic number, a concentration that is not finite or a full
 * sample is refused before that, so a refusal leaves the stored concentrations as they were.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "base/config_tables.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/text.h"
#include "instrument/eds.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

int EDSLineBeingAcquired(std::string_view title, SampleRecord& sample) {
    // The line being acquired is only counted when it is saved, so a sample
    // that already holds its last line has no line to receive results.
    if (sample.DataRows < 0 || sample.DataRows >= MAXROW)
        IOMsgBox("Sample " + sample.Names + " already holds" + Str(static_cast<int>(sample.DataRows)) +
                     " data lines, the most a sample can hold: its EDS results cannot be stored. Start a new sample.",
                 MsgBoxStyle::Exclamation, title);
    if (sample.WeightPercent.Rows() != MAXCHAN || sample.WeightPercent.Columns() != MAXROW) {
        // Keep whatever earlier lines hold when the table is sized for the first time.
        Grid2<float> sized(MAXCHAN, MAXROW);
        // Copies only the part both tables share; a table with no rows or columns yet copies
        // nothing.
        for (int c = 1; c <= std::min(MAXCHAN, sample.WeightPercent.Rows()); ++c)
            for (int l = 1; l <= std::min(MAXROW, sample.WeightPercent.Columns()); ++l)
                sized(c, l) = sample.WeightPercent(c, l);
        sample.WeightPercent = std::move(sized);
    }
    // With 4 saved lines the result is 5; the check above keeps it from 1 to MAXROW.
    return sample.DataRows + 1;
}

void EDSCheckConcentration(std::string_view title, int atomicNumber, float concentration) {
    // Refuses NaN and both infinities; a negative concentration passes.
    if (!std::isfinite(concentration))
        IOMsgBox("The EDS system returned a concentration of " + ReadingText(concentration) + " for atomic number" +
                     Str(atomicNumber) + " (must be a finite number)",
                 MsgBoxStyle::Exclamation, title);
}

void EDSLoadWeightPercents(std::string_view title, SampleRecord& sample, const std::vector<EDSElementResult>& results,
                           const EDSLoadWording& wording) {
    // Comes before the symbol lookups below, which use the atomic number as a table index.
    for (const EDSElementResult& r : results)
        if (r.atomicNumber < 1 || r.atomicNumber > MAXELM)
            IOMsgBox("The EDS system returned atomic number" + Str(static_cast<int>(r.atomicNumber)) +
                         ", which is not an element from 1 to" + Str(MAXELM),
                     MsgBoxStyle::Exclamation, title);
    for (const EDSElementResult& r : results) EDSCheckConcentration(title, r.atomicNumber, r.concentration);
    const int line = EDSLineBeingAcquired(title, sample);
    // Only the channels after the analyzed ones are visited, and of those only the ones flagged
    // for EDS weight percents.
    for (int chan = sample.AnalyzedChannelCount + 1; chan <= sample.ChannelCount; ++chan) {
        if (!sample.EDSWeightPercentsElementFlag[chan]) continue;
        bool found = false;
        // The search does not stop at a match: if two results name the same element, both are
        // traced and the later one is kept.
        for (std::size_t i = 0; i < results.size(); ++i) {
            const EDSElementResult& r = results[i];
            if (!MiscStringsAreSame(Tables.ElementSymbols[r.atomicNumber], sample.Symbol[chan])) continue;
            sample.WeightPercent(chan, line) = r.concentration;
            found = true;
            std::string trace = "WDS" + Str(chan) + ", EDS" + Str(static_cast<int>(i + 1)) + ", " +
                                Tables.ElementDisplaySymbols[r.atomicNumber] + ", at" + Str(r.concentration);
            RealTimeTrace(wording.symbolFirstInTrace ? sample.Symbol[chan] + ", " + trace : trace);
        }
        if (!found) {
            // An element the system did not return must not keep the value of
            // an earlier line, which would pass for a measurement.
            sample.WeightPercent(chan, line) = ProgramData.NotAnalyzedValue;
            IOWriteLog(std::string(wording.warningPrefix) + sample.Symbol[chan] + " was not analyzed using EDS");
        }
    }
}

}  // namespace tarvelin
