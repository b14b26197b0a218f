/*
 * Logs the standard intensities behind a sample's analysis as fixed-width tables with one column
 * per analysed channel. The single entry point runs the work under RunTimeGuard: copies of the two
 * records go through UpdateAnalyze with a fresh AnalysisContext, and the tables are then read from
 * that context's drift arrays. UpdateGetMaxSets gives the number of value rows, once for the
 * assigned standards and once for the interference standards, and every table row is put together
 * by LabelRow.
 */
#include "analysis/standard_listing.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/analysis_context.h"
#include "analysis/standard_drift.h"
#include "analysis/standard_preparation.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/text.h"
#include "database/sample_rows.h"

namespace tarvelin {

namespace {

constexpr std::string_view kListingTitle = "UpdateTypeIntensities";
constexpr std::string_view kListingCrLf = "\r\n";

// An 8-character label and one 8-column field per analysed channel.
void LabelRow(std::string_view label, const SampleRecord& s, const std::function<std::string(int)>& field) {
    // The label fills the first eight columns, as Spaces8 does in ValueRows, so labelled and
    // unlabelled rows line up; a longer or shorter label would shift every field.
    std::string row(label);
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) row += field(i);
    IOWriteLog(row);
}

std::string StandardListingRight(std::string_view text, std::string_view width) { return FormatText(text, width); }

std::string Number8(int v) { return StandardListingRight(Str(v), FmtA8); }

void ElementRow(const SampleRecord& s) {
    LabelRow("ELMXRY: ", s, [&](int i) { return StandardListingRight(s.Symbol[i] + " " + s.Xray[i], FmtA8); });
}

void StandardRows(const SampleRecord& s, bool integrated) {
    ElementRow(s);
    // Two columns of motor and six of crystal make up the eight of one channel field.
    LabelRow("MOTCRS: ", s, [&](int i) {
        return StandardListingRight(Trim(Str(static_cast<int>(s.Motor[i]))), FmtA2) +
               StandardListingRight(s.Crystal[i], FmtA6);
    });
    if (integrated)
        LabelRow("INTEGR: ", s, [&](int i) { return Number8(s.IntegratedIntensitiesUseIntegratedFlag[i] ? -1 : 0); });
    LabelRow("STDASS: ", s, [&](int i) { return Number8(s.StdAssign[i]); });
    LabelRow("STDVIR: ", s, [&](int i) { return Number8(s.StdAssignsFlag[i]); });
}

// `value` is asked by channel first and set second; with `sets` at 0 nothing is printed.
void ValueRows(int sets, const SampleRecord& s, const std::function<float(int, int)>& value) {
    for (int n = 1; n <= sets; ++n)
        LabelRow(Spaces8, s, [&](int i) { return StandardListingRight(FormatNumber(value(i, n), Fmt8d1), FmtA8); });
}

void TypeIntensities(const SampleRecord& original, const SampleRecord& originalStandard) {
    // The listing rebuilds every standard array: on a scratch analysis, so
    // the results the window shows stay those of the last analysis.
    auto context = std::make_unique<AnalysisContext>();
    // UpdateAnalyze takes both records by non-const reference, so it works on copies and the
    // caller's records stay unchanged.
    auto sample = std::make_unique<SampleRecord>(original);
    auto standard = std::make_unique<SampleRecord>(originalStandard);
    context->Analysis.ReloadFlag = true;
    UpdateAnalyze(*context, *sample, *standard);

    const SampleRecord& s = *sample;
    const StandardDriftArrays& d = context->Drift;
    const std::string label = SampleGetString(SampleGetRowOfSample(s));

    IOWriteLog(std::string(kListingCrLf) + "Assigned average standard intensities for sample " + label);
    IOWriteLog(std::string(kListingCrLf) + "Drift array background intensities for standards:");
    StandardRows(s, true);
    // The heading and set-up rows are already in the log when this count is known, so a refusal
    // for missing standard data comes after them.
    const int sets = UpdateGetMaxSets(1, s, d);
    if (sets == 0)
        Fail(kListingTitle, "No assigned standard data for sample " + label + ". Assign standards first and try again.");
    ValueRows(sets, s, [&](int i, int n) { return d.StdDriftBackgrounds[i][n]; });

    IOWriteLog(std::string(kListingCrLf) + "Drift array standard intensities (background corrected):");
    StandardRows(s, false);
    ValueRows(sets, s, [&](int i, int n) { return d.StdDriftCounts[i][n]; });
    IOWriteLog("");
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i)
        if (s.StdAssignsFlag[i] == 1)
            IOWriteLog("WARNING- Using Virtual Standard Intensity For " + s.Symbol[i] + " " + s.Xray[i]);

    IOWriteLog(std::string(kListingCrLf) + "Drift array interference standard intensities:");
    // Zero interference sets are no failure: the assignments of each slot are still printed,
    // without value rows.
    const int intfSets = UpdateGetMaxSets(2, s, d);
    for (int k = 1; k <= MAXINTF; ++k) {
        IOWriteLog(std::string(kListingCrLf) + DriftSlotOrdinal(k) + " assigned interference elements");
        ElementRow(s);
        LabelRow("INTFELM:", s, [&](int i) { return StandardListingRight(s.IntfElement[k][i] + " ", FmtA8); });
        LabelRow("INTFSTD:", s, [&](int i) { return Number8(s.IntfStd[k][i]); });
        // The drift array is indexed channel, slot, set, while the sample's interference
        // assignments above are indexed slot, channel.
        ValueRows(intfSets, s, [&](int i, int n) { return d.IntfDriftCounts[i][k][n]; });
    }
}

}  // namespace

void UpdateTypeIntensities(const SampleRecord& sample, const SampleRecord& standard) {
    RunTimeGuard(kListingTitle, [&] { TypeIntensities(sample, standard); });
}

}  // namespace tarvelin
