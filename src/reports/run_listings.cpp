/*
 * Writes listings of the open run to the log: the channel parameters of its last sample, its
 * samples with their times, the average intensities of its standards and the compositions of the
 * standards in its list. Each listing loads its records first and prints them from there, the
 * tables with one column per channel. The two listings that walk through standards collect the
 * ones they cannot use in a LeftOutSamples and name them at the end, so one bad standard does not
 * stop the rest. SummarySections also reads the global CurrentParameters, so DataCurrent must have
 * run for the same sample.
 */
#include "reports/run_listings.h"

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_driver.h"
#include "analysis/count_corrections.h"
#include "analysis/log_tables.h"
#include "analysis/run_header.h"
#include "analysis/standard_drift.h"
#include "analysis/standard_preparation.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/utf8.h"
#include "base/waits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/standards.h"
#include "physics/element_checks.h"
#include "physics/statistics.h"
#include "physics/type_helpers.h"
#include "physics/xray_data.h"

namespace tarvelin {

namespace {

// A unknown's count limit of this value means no limit.
constexpr std::int32_t kRunListingsNoMaximumCount = 100000000;

// `text` cut to `width` characters and padded with blanks to it, counted
// in characters so that a name typed in any script stays whole.
std::string FitCharacters(std::string_view text, std::size_t width) {
    // Padding by bytes would come out short for names outside ASCII: five characters stored in ten
    // bytes need 13 blanks to fill a width of 18, not 8.
    std::string out(Utf8Left(text, width));
    const std::size_t length = Utf8Length(out);
    if (length < width) out.append(width - length, ' ');
    return out;
}

std::string Auto(float v) { return MiscAutoFormat(v); }
// Takes a double because that holds every 32-bit integer exactly; a float would round large count
// limits.
std::string Int8(double v) { return LogField(FormatNumber(v, FmtI8)); }

const CurrentParameterArrays& Cur() { return CurrentParameters; }

// The sample and the current parameters are read with the same channel number, so both must
// describe the same sample, or a column would mix two channels.
void SummarySections(const SampleRecord& s) {
    using Cell = std::function<std::string(int)>;
    struct Row {
        const char* Label;
        Cell Value;
    };
    auto section = [&](const std::vector<Row>& rows) {
        // All rows of a section are printed for one block of channels before the next block
        // starts, so the rows of a channel stay together.
        LogForEachBlock(1, s, [&](int first, int last) {
            IOWriteLog("");
            for (const Row& row : rows) {
                // A row without a cell function stands for an empty line; calling the empty
                // function would throw.
                if (!row.Value) {
                    IOWriteLog("");
                    continue;
                }
                LogRow(row.Label, first, last, row.Value);
            }
        });
    };
    const auto& c = Cur();
    auto type = [&](int i) { return static_cast<int>(s.ElmOffPeakCorrectionType[i]); };
    auto onOff = [](int v) { return LogField(v == 0 ? "OFF" : v == 1 ? "MAN" : StrPlain(v)); };
    auto bgType = [&](int i) -> std::string {
        // Tested first: for an integrated channel the correction type is not looked at, whatever
        // it holds.
        if (s.IntegratedIntensitiesUseIntegratedFlag[i]) return LogField("INTEGRA");
        static const char* const kinds[] = {"LINEAR", "AVERAGE", "HIGH", "LOW", "EXPONEN", "SLOPEHI", "SLOPELO",
                                            "POLYNOM"};
        const int t = type(i);
        // The table has eight names, for the types 0 to 7; another value would read outside it.
        // The error reaches the RunTimeGuard in TarvFormTypeSummary.
        if (t < 0 || t > 7) ThrowRunTimeError(kSubscriptOutOfRange);
        return LogField(kinds[t]);
    };
    // Returns the cell function for one coefficient row: k = 0 is the exponential base, 1 to 3 are
    // the coefficients. Values the channel's type does not use print as zero, so a type 4 channel
    // shows only EXBASE. The limit of k to 2 for types 5 and 6 keeps the BCOEF3 row from reading a
    // third slope coefficient.
    auto coefficient = [&](int k) {
        // k and type are captured by value because both would be gone or out of reach once this
        // call has returned; s outlives the printing.
        return [&s, type, k](int i) {
            float v = 0;
            const int t = type(i);
            if (k == 0 && t == 4) v = s.BackgroundExponentialBase[i];
            if (k >= 1 && k <= 2 && (t == 5 || t == 6)) v = s.BackgroundSlopeCoefficients[k][i];
            if (k >= 1 && t == 7) v = s.BackgroundPolynomialCoefficients[k][i];
            return LogCell(v, Fmt8d4);
        };
    };
    section({
        {"ELEM: ", [&](int i) { return LogField(s.Symbol[i]); }},
        {"XRAY: ", [&](int i) { return LogField(s.Xray[i]); }},
        {"MOTOR:", [&](int i) { return LogField(StrPlain(static_cast<int>(s.Motor[i]))); }},
        {"CRYST:", [&](int i) { return LogField(s.Crystal[i]); }},
        {"BGTYP:", bgType},
        {"EXBASE", coefficient(0)},
        {"BCOEF1", coefficient(1)},
        {"BCOEF2", coefficient(2)},
        {"BCOEF3", coefficient(3)},
        {"ORDER:", [&](int i) { return LogField(StrPlain(static_cast<int>(c.CurOrderNumber[i]))); }},
        {"STBGD:", [&](int i) { return onOff(c.CurStdBackgroundType[i]); }},
        {"UNBGD:", [&](int i) { return onOff(c.CurUnkBackgroundType[i]); }},
        {"ONTIM:", [&](int i) { return LogCell(c.CurOnCountTime[i], Fmt8d2); }},
        {"HITIM:", [&](int i) { return LogCell(c.CurHiCountTime[i], Fmt8d2); }},
        {"LOTIM:", [&](int i) { return LogCell(c.CurLoCountTime[i], Fmt8d2); }},
        {"UNFAC:", [&](int i) { return LogCell(c.CurUnknownCountFactor[i], Fmt8d2); }},
        {"MAXCT:", [&](int i) {
             const std::int32_t v = c.CurUnknownMaxCount[i];
             return v == kRunListingsNoMaximumCount ? LogField("----") : Int8(v);
         }},
    });
    // The offsets keep their sign: an on-peak of 120.5 with off-peaks at 121.3 and 119.9 gives 0.8
    // and -0.6.
    section({
        {"ONPEAK", [&](int i) { return Auto(c.CurOnPeak[i]); }},
        {"HIPEAK", [&](int i) { return Auto(c.CurHiPeak[i]); }},
        {"LOPEAK", [&](int i) { return Auto(c.CurLoPeak[i]); }},
        {"HI-OFF", [&](int i) { return Auto(c.CurHiPeak[i] - c.CurOnPeak[i]); }},
        {"LO-OFF", [&](int i) { return Auto(c.CurLoPeak[i] - c.CurOnPeak[i]); }},
    });
    // The factor brings the dead time into the two decimals of the field: 0.0000015 prints as 1.50
    // where it would read 0.00 unscaled.
    section({
        {"DEAD: ", [&](int i) { return LogCell(c.CurDeadTime[i] * 1000000.0f, Fmt8d2); }},
        {"BASE: ", [&](int i) { return LogCell(c.CurBaseline[i], Fmt8d2); }},
        {"WINDOW", [&](int i) { return LogCell(c.CurWindow[i], Fmt8d2); }},
        {"GAIN: ", [&](int i) { return LogCell(c.CurGain[i], Fmt8d2); }},
        {"BIAS: ", [&](int i) { return LogCell(c.CurBias[i], Fmt8d0); }},
        {"", nullptr},
        {"SSIZE:", [&](int i) { return LogField(c.CurDetectorSlitSize[i] + " "); }},
        {"SPOSI:", [&](int i) { return LogField(c.CurDetectorSlitPosition[i] + " "); }},
        {"DMODE:", [&](int i) { return LogField(c.CurDetectorMode[i] + " "); }},
    });
    // A vector of its own, since the number of interference rows added below depends on the
    // sample.
    std::vector<Row> elements = {
        {"ATNUM:", [&](int i) { return Int8(s.AtomicNumber[i]); }},
        {"ATWT: ", [&](int i) { return LogCell(s.AtomicWeight[i], Fmt8d3); }},
        // A channel without an emission energy has no wavelength to show.
        {"ANGSTR", [&](int i) {
             return s.EmissionEnergy[i] > 0 ? Auto(kAngstromElectronVolts / s.EmissionEnergy[i]) : LogField("----");
         }},
        {"ENERGY", [&](int i) { return Auto(s.EmissionEnergy[i]); }},
        {"OXSYMB", [&](int i) { return LogField(s.OxideLabel[i]); }},
        {"STDASS", [&](int i) { return Int8(s.StdAssign[i]); }},
    };
    const int setSlots = UpdateGetMaxInterf(s);
    for (int k = 1; k <= setSlots; ++k) {
        // k is captured by value: the cells run only in section(), after the loop has ended, and a
        // reference to it would dangle.
        elements.push_back({"INTELM", [&s, k](int i) { return LogField(s.IntfElement[k][i]); }});
        elements.push_back({"INTSTD", [&s, k](int i) { return Int8(s.IntfStd[k][i]); }});
    }
    section(elements);
    section({
        {"WAVEHI", [&](int i) { return Auto(c.CurWaveScanHiPeak[i]); }},
        {"WAVELO", [&](int i) { return Auto(c.CurWaveScanLoPeak[i]); }},
        {"WAVEPT", [&](int i) { return Int8(c.CurWaveScanPoint[i]); }},
        {"PEAKHI", [&](int i) { return Auto(c.CurPeakScanHiPeak[i]); }},
        {"PEAKLO", [&](int i) { return Auto(c.CurPeakScanLoPeak[i]); }},
        {"PEAKPT", [&](int i) { return Int8(c.CurPeakScanPoint[i]); }},
        {"STRSIZ", [&](int i) { return Auto(c.CurPeakingStartSize[i]); }},
        {"STPSIZ", [&](int i) { return Auto(c.CurPeakingStopSize[i]); }},
        {"MINP/B", [&](int i) { return Auto(c.CurMinimumPeakToBackground[i]); }},
        {"MINCTS", [&](int i) { return Auto(c.CurMinimumPeakCount[i]); }},
    });
}

}  // namespace

void TarvFormTypeSummary() {
    constexpr std::string_view title = "TarvFormTypeSummary";
    DataRun(1);
    TypeInfo();
    TypeZAFSelections();
    // Tested after the calls above, so a run without samples still gets what they write.
    if (SampleIndex.NumberOfSamples <= 0) return;
    auto sample = std::make_unique<SampleRecord>();
    // The last row counts as the current sample.
    DataGetMDBSample(SampleIndex.NumberOfSamples, *sample);
    ElementGetData(*sample);
    // Must come before SummarySections, which takes most of its rows from CurrentParameters.
    DataCurrent(1, *sample);
    RunTimeGuard(title, [&] {
        IOWriteLog("Current Sample:");
        IOWriteLog(TypeLoadDescription(*sample));
        SummarySections(*sample);
    });
}

void SampleOutputNames() {
    constexpr std::string_view title = "SampleOutputNames";
    TypeInfo();
    RunTimeGuard(title, [&] {
        IOWriteLog("");
        IOWriteLog("Samples in " + Files.RunFileName);
    });
    // Read once for the whole run; the table is indexed by run row, so it has to reach up to the
    // last one.
    const std::vector<SampleLineTimes> times = DataGetMDBLineTimes();
    RunTimeGuard(title, [&] {
        for (int row = 1; row <= SampleIndex.NumberOfSamples; ++row) {
            // Skipped rows keep their number, so the listed numbers can have gaps.
            if (!SampleIndex.HoldsSample(row)) continue;
            // The fixed width of 64 characters lets the times start in the same column on each
            // line.
            std::string text = FitCharacters(
                Trim(FormatText(StrPlain(row), FmtA5) + "  " + SampleGetString(static_cast<std::int16_t>(row))), 64);
            const SampleLineTimes& t = times.at(static_cast<std::size_t>(row));
            if (t.DataRows > 0)
                text += "  (" + GeneralDateText(t.FirstDateTime) + "  to  " + GeneralDateText(t.LastDateTime) + ")";
            IOWriteLog(text);
        }
        IOWriteLog("");
    });
}

void TarvFormTypeIntensities() {
    constexpr std::string_view title = "TarvFormTypeIntensities";
    auto sample = std::make_unique<SampleRecord>();
    auto cache = std::make_unique<AnalysisSetupCache>();
    // Runs before the loop and again after it. Passing a blank sample through UpdateChangedSample
    // makes the cache forget the last real setup, so the first standard listed is compared with a
    // blank one.
    auto reset = [&] {
        InitSample(*sample);
        UpdateChangedSample(*sample, *cache);
    };
    reset();
    // A Cancel left over from an earlier operation would otherwise end the listing at its first
    // standard.
    StatusCancelFlagOf(ProgressWindow::AnalysisStatus) = false;
    IOWriteLog("");
    IOWriteLog("Listing all standard average intensities in file " + Files.RunFileName + "...");
    auto average = std::make_unique<CountAverageRecord>();
    LeftOutSamples leftOut;
    for (int r = 1; r <= SampleIndex.NumberOfSamples; ++r) {
        const auto row = static_cast<std::int16_t>(r);
        if (SampleIndex.SampleTypes[row] != 1) continue;
        StatusFormLabel(ProgressWindow::AnalysisStatus, "Loading Count Data for " + SampleGetString(row));
        // Lets a click on Cancel be handled before the next line asks for it. Cancelling leaves by
        // Abort, and the lines already logged stay.
        MiscDoEvents(1);
        if (StatusFormCancelled(ProgressWindow::AnalysisStatus)) throw Abort{};
        if (!leftOut.Load(row, *sample)) continue;
        // A standard nothing was acquired for has nothing to leave out.
        if (sample->DataRows <= 0) continue;
        // Tested before the corrections, so that a standard with every line deleted is named for
        // that reason and not as one the corrections refused.
        if (sample->GoodDataRows <= 0) {
            leftOut.EveryLineDeleted(*sample);
            continue;
        }
        // The corrections can lower GoodDataRows, which is why it is tested again below before an
        // average is taken.
        if (!leftOut.Run(TypeLoadString(*sample), [&] { DataCorrectData(0, *sample); })) continue;
        // A standard whose every line the corrections refused has no average
        // to list: it is named rather than silently missing.
        if (sample->GoodDataRows <= 0) {
            leftOut.NoAnalysableLine(*sample);
            continue;
        }
        MathCountAverage(*average, *sample);
        RunTimeGuard(title, [&] {
            const SampleRecord& s = *sample;
            const int n = s.AnalyzedChannelCount;
            // The headings are repeated only when the channel setup differs from that of the
            // standard listed before, so standards with the same setup share one heading.
            if (UpdateChangedSample(s, *cache)) {
                IOWriteLog("");
                LogRow("ELMXRY: ", 1, n, [&](int i) { return LogField(s.Symbol[i] + " " + s.Xray[i]); });
                LogRow("MOTCRS: ", 1, n, [&](int i) {
                    // Two characters for the spectrometer and six for the crystal fill one column
                    // of eight.
                    return FormatText(StrPlain(static_cast<int>(s.Motor[i])), FmtA2) + FormatText(s.Crystal[i], FmtA6);
                });
            }
            // Five and three characters make the eight of the label "ELMXRY: ", so the averages
            // stand under their headings.
            std::string text = FormatText(FormatNumber(static_cast<float>(s.Numbers), FmtI5), FmtA5) +
                               FormatText(FormatNumber(static_cast<float>(s.Sets), FmtI3), FmtA3);
            for (int i = 1; i <= n; ++i) text += LogCell(average->Averages[i], Fmt8d1);
            text += "  " + FitCharacters(Trim(s.Names), 18) + "  " + GeneralDateText(average->AverageDateTime);
            IOWriteLog(text);
        });
    }
    reset();
    leftOut.Tell(title);
}

void TarvFormTypeStandards() {
    auto sample = std::make_unique<SampleRecord>();
    TypeStandards(*sample);
}

// The caller's sample is only working space: each standard overwrites it, and the last one is left
// in it.
void TypeStandards(SampleRecord& sample) {
    LeftOutSamples left;
    for (int i = 1; i <= RunStandardList.NumberOfStandards; ++i) {
        InitSample(sample);
        // Number and name are set before the load because TypeLoadString builds the name for the
        // list of left-out standards from them, and a refused load may supply neither.
        sample.Numbers = RunStandardList.StandardNumbers[i];
        sample.Names = RunStandardList.StandardNames[i];
        left.Run(
            TypeLoadString(sample),
            [&] {
                StandardGetMDBStandard(RunStandardList.StandardNumbers[i], sample);
                // Set after the load, so that the defaults hold whatever conditions the loaded
                // record brings.
                sample.TakeOffs = Settings.DefaultTakeOff;
                sample.KiloVolts = Settings.DefaultKiloVolts;
                TypeStandard(sample);
            },
            "the standards database refused it");
    }
    left.Tell("TarvFormTypeStandards");
}

// Expects a standard already loaded into the sample. ElementLoadArrays runs first because the
// printing only reads the record, through a const reference.
void TypeStandard(SampleRecord& sample) {
    ElementLoadArrays(sample);
    RunTimeGuard("TypeStandard", [&] {
        const SampleRecord& s = sample;
        IOWriteLog("");
        IOWriteLog(TypeLoadDescription(s));
        LogRow("ELEM: ", 1, s.ChannelCount, [&](int i) { return LogField(s.ElementLabel[i]); });
        LogRow("ELWT: ", 1, s.ChannelCount, [&](int i) { return LogCell(s.ElmPercent[i], Fmt8d3); });
    });
}

}  // namespace tarvelin
