/*
 * Turns a sample's count data into log tables, one block of channels at a time. TypeCounts takes a
 * mode through a series of gates: mode 0 writes the header sections, then samples without data
 * lines, or without off-peak counts for that mode, stop early, and the rest reach CountsTable.
 * TypeNewCounts shares the row and cell helpers but builds a shorter table from CorrectedCounts
 * alone. In the corrected and background grids the beam current is the column after the last
 * analysed channel, so one averaging call covers both. Channels, lines and points are numbered
 * from 1, while the vectors are read from 0.
 */
#include "analysis/sample_counts_printout.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/log_tables.h"
#include "analysis/sample_setup_printout.h"
#include "analysis/statistics_printouts.h"
#include "analysis/volatile_correction.h"
#include "analysis/wave_printouts.h"
#include "base/channel_search.h"
#include "base/clock.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/sample_rows.h"
#include "database/samples.h"
#include "database/volatile.h"
#include "physics/statistics.h"

namespace tarvelin {

namespace {

constexpr std::string_view kSampleCountsPrintoutTitle = "TypeCounts";
// Runs after this version store the volatile acquisition type; their
// assigned-calibration samples print their counts in mode 0 only.
constexpr float kSampleCountsPrintoutVolatileTypeVersion = 4.83f;
constexpr std::string_view kSlopeFormat = "#.00e+00";
constexpr std::string_view kCountFormat = "######.0";

std::string L8(std::string_view text) { return FormatText(text, "@@@@@@@@!"); }
std::string L24(std::string_view text) { return FormatText(text, FmtL24); }
std::string L22(std::string_view text) { return FormatText(text, FmtL22); }

std::string BeamCell(float v) { return LogCell(v, ProgramData.FmtBeamCurrent); }

bool Debug() { return Flags.DebugMode; }
bool SampleCountsPrintoutDetailed() { return RunOptions.UseDetailedFlag; }

// An axis position of the stage, after the tunable spectrometers.
const std::string& AxisLabel(int axis) {
    // Stage motors follow the spectrometers in the motor numbering: with 5 tunable spectrometers,
    // axis 1 is motor 6. The range is checked before the label table is read.
    const int motor = Settings.NumberOfTunableSpecs + axis;
    if (motor < 1 || motor > MAXMOTOR) ThrowRunTimeError(kSubscriptOutOfRange);
    return Tables.MotorLabels[motor];
}

std::string SampleListName(int position) {
    // Positions run from 1 to MAXSAMPLE, so a setup number of 0 raises the subscript error instead
    // of reading a name.
    if (position < 1 || position > MAXSAMPLE) ThrowRunTimeError(kSubscriptOutOfRange);
    return SampleIndex.SampleNames[position];
}

// X and Y, and Z and W when the stage has them, eight characters each.
std::string StagePoint(const Array1<float, MAXAXES>& p) {
    std::string text = MiscAutoFormat(p[1]) + MiscAutoFormat(p[2]);
    if (Settings.NumberOfStageMotors > 2) text += MiscAutoFormat(p[3]);
    if (Settings.NumberOfStageMotors > 3) text += MiscAutoFormat(p[4]);
    return text;
}

// --- Header sections of mode 0 ---

void LineCounts(const SampleRecord& s) {
    IOWriteLog("");
    IOWriteLog(TypeLoadDescription(s));
    IOWriteLog("Number of Data Lines: " + FormatText(StrNoBlank(static_cast<int>(s.DataRows)), FmtA2) +
               std::string(14, ' ') + " Number of 'Good' Data Lines: " +
               FormatText(StrNoBlank(static_cast<int>(s.GoodDataRows)), FmtA2));
}

std::string StageLinePart(const SampleRecord& s, int line) {
    std::string text = FormatText(StrNoBlank(static_cast<int>(s.Number[line])), FmtA5);
    // Status -1 prints "G " alone and 0 prints "B " alone. The tests are independent, not an if
    // and else, so any other value would print both letters.
    if (s.Status[line] != 0) text += "G ";
    if (s.Status[line] != -1) text += "B ";
    for (int axis = 1; axis <= Settings.NumberOfStageMotors; ++axis)
        text += MiscAutoFormatM(s.StagePositions[line][axis]) + " ";
    return text;
}

void StageCoordinates(const SampleRecord& s) {
    // Besides needing data lines, this section depends on the detailed option alone; debug mode
    // does not switch it on.
    if (s.DataRows <= 0 || !SampleCountsPrintoutDetailed()) return;
    IOWriteLog("");
    IOWriteLog("Stage (or Beam Deflection) Coordinate Positions:");
    std::string labels;
    for (int axis = 1; axis <= Settings.NumberOfStageMotors; ++axis)
        labels += FormatText(AxisLabel(axis), FmtA10) + " ";
    // The axis labels are written twice because each row below holds two data lines side by side.
    IOWriteLog(" " + labels + std::string(Spaces6) + " " + labels);
    // Lines are taken in pairs: with 5 data lines the rows hold 1 and 2, 3 and 4, then 5 alone,
    // which is why the second half is checked against DataRows.
    for (int line = 1; line <= s.DataRows; line += 2) {
        std::string text = StageLinePart(s, line);
        if (line + 1 <= s.DataRows) text += StageLinePart(s, line + 1);
        IOWriteLog(text);
    }
}

void BeamDeflection(const SampleRecord& s) {
    if (!SampleCountsPrintoutDetailed() || !s.BeamDeflectionFlags) return;
    IOWriteLog("");
    IOWriteLog("Beam Deflection at " + Str(s.Magnification) + " Magnification (" + StrPlain(s.BeamXSize) + " x " +
               StrPlain(s.BeamYSize) + " microns)");
    IOWriteLog("Beam Center Stage Position: " + StagePoint(s.BeamCenter));
}

void FitPoints(const VolatileFitPoints& fit) {
    IOWriteLog(L8("Point") + L24("Elapsed Time (sec)") + L22("Log (natural) Counts"));
    // Points are numbered from 1 in the log but stored from 0, so point 1 comes from Times[0] and
    // Logarithms[0].
    for (int k = 1; k <= fit.PointCount(); ++k) {
        const auto at = static_cast<std::size_t>(k - 1);
        IOWriteLog(L8(StrPlain(k)) + L24(StrPlain(fit.Times[at])) + L22(StrPlain(fit.Logarithms[at])));
    }
}

std::string CalibrationHeading() { return L8("Line") + L24("DateTime") + L22("On Peak Counts"); }

// Prints the calibration data of every line with a nonzero status first, then goes over the same
// lines again to fit and print each one. Names, numbers and statuses are read from `s`; `copy` is
// there only to receive the slope of each fit.
void SelfCalibration(const SampleRecord& s, SampleRecord& copy, int chan) {
    const std::int16_t row = SampleGetRowOfSample(s);
    std::vector<double> dateTimes, counts;
    for (int line = 1; line <= s.DataRows; ++line) {
        if (s.Status[line] == 0) continue;
        // The same two vectors serve every line. The returned n, not the size of the vectors,
        // bounds the loop that prints them.
        const int n = DataVolatileGetData(row, static_cast<std::int16_t>(line), static_cast<std::int16_t>(chan),
                                          dateTimes, counts);
        IOWriteLog("");
        IOWriteLog("Volatile (Self) Calibration Data for Line " + Str(static_cast<int>(s.Number[line])) +
                   ", Element: " + s.Symbol[chan]);
        IOWriteLog(CalibrationHeading());
        const std::string number = L8(StrNoBlank(static_cast<int>(s.Number[line])));
        for (int k = 0; k < n; ++k) {
            const auto at = static_cast<std::size_t>(k);
            IOWriteLog(number + L24(GeneralDateText(dateTimes[at])) +
                       L22(FormatNumber(static_cast<float>(counts[at]), kCountFormat)));
        }
    }
    for (int line = 1; line <= s.DataRows; ++line) {
        if (s.Status[line] == 0) continue;
        VolatileFitPoints fit;
        std::int16_t lineNumber = 0;
        // Each line's fit puts its slope into the same element of the copy, so the slope has to be
        // printed before the next line is fitted.
        VolatileCalculateFitSelf(fit, lineNumber, line, chan, copy);
        IOWriteLog("");
        IOWriteLog("Volatile (Self) Fit Data (slope = " + FormatNumber(copy.VolatileFitSlope[chan], kSlopeFormat) +
                   ") for Line " + Str(static_cast<int>(lineNumber)) + ", Element: " + s.Symbol[chan]);
        FitPoints(fit);
    }
}

// The calibration lives in another sample of the run, named by its number. That number is turned
// into a row, the sample is read from the file, and the matching channel is looked up before
// anything is printed, so a bad assignment fails without leaving a half-written section for this
// channel.
void AssignedCalibration(const SampleRecord& s, SampleRecord& copy, int chan) {
    const std::int16_t number = s.VolatileCorrectionUnks[chan];
    std::int16_t row = 0;
    // `row` starts at 0 and is still 0 if no sample has that number, which is the case refused
    // next.
    SampleGetRow(row, number, 2, 1);
    if (row == 0)
        Fail(kSampleCountsPrintoutTitle, " Volatile assignment number " + Str(static_cast<int>(number)) + " for " +
                                             TypeLoadString(s) + " is not a valid unknown sample number");
    auto calibration = std::make_unique<SampleRecord>();
    DataGetMDBSample(row, *calibration);
    const SampleRecord& c = *calibration;
    const std::string label = SampleGetString2(c);
    // The element may sit on a different channel in the calibration sample: chan could be 3 here
    // and ip 5 there. Arrays of `c` are therefore indexed by ip, and the slope in the copy by
    // chan. A result of 0 means that there is no matching channel.
    const int ip = IPOS5(false, chan, s, c);
    if (ip == 0)
        Fail(kSampleCountsPrintoutTitle, " Volatile element " + s.Symbol[chan] +
                                             " was not found in the assigned volatile calibration sample " + label);
    IOWriteLog("");
    IOWriteLog("Volatile (Assigned) Calibration Data from " + label + " for Element: " + c.Symbol[ip]);
    IOWriteLog(CalibrationHeading());
    for (int line = 1; line <= c.DataRows; ++line) {
        if (c.Status[line] == 0) continue;
        IOWriteLog(L8(StrNoBlank(static_cast<int>(c.Number[line]))) + L24(GeneralDateText(c.DateTime[line])) +
                   L22(FormatNumber(c.OnCount[ip][line], kCountFormat)));
    }
    VolatileFitPoints fit;
    // The fit is given the sample number, not the record loaded above, which serves only the data
    // table.
    VolatileCalculateFit(number, fit, chan, copy);
    IOWriteLog("");
    IOWriteLog("Volatile (Assigned) Fit Data (slope = " + FormatNumber(copy.VolatileFitSlope[chan], kSlopeFormat) +
               "):");
    FitPoints(fit);
}

void VolatileCalibrations(const SampleRecord& s) {
    // Both debug mode and the volatile correction option are needed; otherwise no calibration is
    // read and no copy is made.
    if (!Debug() || !RunOptions.UseVolElFlag) return;
    // The fits write the slopes; the printout leaves the caller's record alone.
    std::unique_ptr<SampleRecord> copy;
    for (int chan = 1; chan <= s.AnalyzedChannelCount; ++chan) {
        if (s.VolatileCorrectionUnks[chan] == 0) continue;
        // The copy is made at the first channel that has an assignment and reused for later ones,
        // so a sample without assignments costs no copy of the record.
        if (!copy) copy = std::make_unique<SampleRecord>(s);
        // A channel assigned to the sample's own number is calibrated from the sample itself, line
        // by line; any other nonzero number names a separate calibration sample.
        if (s.VolatileCorrectionUnks[chan] == s.Numbers)
            SelfCalibration(s, *copy, chan);
        else
            AssignedCalibration(s, *copy, chan);
    }
}

void FiducialReference(const SampleRecord& s) {
    if (s.FiducialSetNumbers <= 0) return;
    IOWriteLog("");
    IOWriteLog("Sample Coordinates Referenced to Fiducial Set " + Str(static_cast<int>(s.FiducialSetNumbers)) + " " +
               s.FidDescription);
    for (int i = 1; i <= 3; ++i) IOWriteLog(Str(i) + " " + StagePoint(s.FidPositions[i]));
}

// The setup sources are tested independently, so a sample with both a setup number and a file
// setup gets a paragraph for each. Only the two volatile acquisition types exclude one another.
// TypeSampleSetup runs in every case.
void SetupOrigin(const SampleRecord& s) {
    if (s.SetupNumbers > 0) {
        IOWriteLog("");
        IOWriteLog("Sample Based On Sample Setup Number:" + Str(static_cast<int>(s.SetupNumbers)) + " (" +
                   SampleListName(s.SetupNumbers) + ")");
    }
    if (s.MultipleSetupCount > 0) {
        IOWriteLog("");
        IOWriteLog("Sample Based On Multiple Sample Setup Numbers:");
        // The loop stops at the smaller of the recorded count and the vector's size, so a count of
        // 4 with 3 stored numbers prints 3 and does not read past the end.
        for (int k = 0; k < s.MultipleSetupCount && k < static_cast<int>(s.MultipleSetupNumbers.size()); ++k) {
            const int number = s.MultipleSetupNumbers[static_cast<std::size_t>(k)];
            IOWriteLog(Str(number) + " (" + SampleListName(number) + ")");
        }
    }
    if (!s.FileSetupNames.empty()) {
        IOWriteLog("");
        IOWriteLog("Sample Based On File Setup: " + s.FileSetupNames + " (" +
                   StrPlain(static_cast<int>(s.FileSetupNumbers)) + ")");
    }
    if (s.VolatileAcquisitionTypes == 1) {
        IOWriteLog("");
        IOWriteLog("Sample is a Volatile Self-Calibration Acquisition Type Sample");
    } else if (s.VolatileAcquisitionTypes == 2) {
        IOWriteLog("");
        IOWriteLog("Sample is a Volatile Assigned-Calibration Acquisition Type Sample");
    }
    TypeSampleSetup(s);
}

void ConditionArrays(const SampleRecord& s) {
    if (s.AnalyzedChannelCount < 1) return;
    IOWriteLog("");
    IOWriteLog("Condition Arrays:");
    // The callback gets a range of channels and writes a complete small table for it, element row
    // included, so wide samples continue in further blocks.
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last);
        LogRow("KILO: ", first, last, [&](int i) { return LogCell(s.KiloVoltsArray[i], Fmt8d2); });
        LogRow("CURR: ", first, last, [&](int i) { return LogCell(s.BeamCurrentArray[i], Fmt8d2); });
        LogRow("SIZE: ", first, last, [&](int i) { return LogCell(s.BeamSizeArray[i], Fmt8d2); });
    });
}

// One row per data line of channels first..last.
template <class Cell>
void LineRows(const SampleRecord& s, int first, int last, Cell&& cell) {
    for (int line = 1; line <= s.DataRows; ++line)
        LogRow(LogLineLabel(s, line), first, last, [&](int i) { return cell(i, line); });
}

void CountFactors(const SampleRecord& s) {
    // Count factors are printed for samples of type 2 only, and only in debug mode.
    if (s.Types != 2 || s.AnalyzedChannelCount < 1 || !Debug()) return;
    IOWriteLog("");
    IOWriteLog("Unknown Count Factors:");
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last);
        LineRows(s, first, last,
                 [&](int i, int line) { return LogField(StrPlain(s.UnknownCountFactor[line][i])); });
    });
    IOWriteLog("");
    IOWriteLog("Unknown Max Counts (\"----\" indicates default max count):");
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last);
        LineRows(s, first, last, [&](int i, int line) {
            const std::int32_t count = s.UnknownMaxCount[line][i];
            return LogField(count == ProgramData.DefaultMaxCount ? "----" : StrPlain(static_cast<int>(count)));
        });
    });
}

// A point of a channel's integrated scan; 0 for a channel without one.
float IntegratedPointValue(const Grid3<float>& grid, int point, int chan, int line) {
    // Callers pass the number of points as the index of the last point. A channel without a scan
    // has 0 points, so its stop value asks for point 0 and gets 0 instead of an index below the
    // grid's first.
    if (point < 1 || grid.Empty()) return 0;
    return grid(point, chan, line);
}

void IntegratedIntensities(const SampleRecord& s) {
    if (!s.IntegratedChannelsFlag) return;
    IOWriteLog("");
    IOWriteLog("Sample Contains Integrated Intensity Data");
    IOWriteLog(s.IntegratedIntensitiesUseFlags ? "Use Integrated Intensity Data For Calculations Flag is On"
                                               : "Use Integrated Intensity Data For Calculations Flag is Off");
    // The two lines about the data and its use flag are printed for any sample with integrated
    // channels; the parameter tables below need debug mode and are left out for type 3.
    if (s.Types == 3 || s.AnalyzedChannelCount < 1 || !Debug()) return;
    IOWriteLog("");
    IOWriteLog("Integrated Intensity Channel Parameters:");
    // An empty grid counts as 0 points for every channel, which IntegratedPointValue then turns
    // into a stop value of 0.
    auto increments = [&](int i, int line) { return s.InteIncrements.Empty() ? 0 : static_cast<int>(s.InteIncrements(i, line)); };
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last);
        LogRow("INIT: ", first, last, [&](int i) { return MiscAutoFormat(s.IntegratedIntensitiesInitialStepSize[i]); });
        LogRow("MINI: ", first, last, [&](int i) { return MiscAutoFormat(s.IntegratedIntensitiesMinimumStepSize[i]); });
        auto section = [&](std::string_view title, auto&& cell) {
            IOWriteLog("");
            IOWriteLog(title);
            LineRows(s, first, last, cell);
        };
        section("Integrated Number of Points:",
                [&](int i, int line) { return LogField(StrPlain(increments(i, line))); });
        section("Integrated Start Positions:",
                [&](int i, int line) { return MiscAutoFormat(IntegratedPointValue(s.IntePositions, 1, i, line)); });
        // The stop position is the last stored point: with 40 points it is point 40, while the
        // start is always point 1.
        section("Integrated Stop Positions:", [&](int i, int line) {
            return MiscAutoFormat(IntegratedPointValue(s.IntePositions, increments(i, line), i, line));
        });
        section("Integrated Start Intensities:",
                [&](int i, int line) { return MiscAutoFormat(IntegratedPointValue(s.InteIntensities, 1, i, line)); });
        section("Integrated Stop Intensities:", [&](int i, int line) {
            return MiscAutoFormat(IntegratedPointValue(s.InteIntensities, increments(i, line), i, line));
        });
        section("Integrated Peak Intensities:", [&](int i, int line) {
            return MiscAutoFormat(s.InteOnCount.Empty() ? 0.0f : s.InteOnCount(i, line));
        });
    });
}

// --- Tables of the counts printout ---

void CountTimeTable(int mode, const SampleRecord& s) {
    // The titles begin at mode 2, hence the index mode - 2: mode 3 picks titles[1], the Hi-Peak
    // one. The function must not be called with a mode below 2, and TypeCounts keeps to that.
    static const char* const titles[] = {"Raw On-Peak X-ray Count Times:", "Raw Hi-Peak X-ray Count Times:",
                                         "Raw Lo-Peak X-ray Count Times:"};
    const ChannelByLine<float>& times = mode == 2 ? s.OnCountTime : mode == 3 ? s.HiCountTime : s.LoCountTime;
    IOWriteLog("");
    IOWriteLog(titles[mode - 2]);
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last, mode == 2 ? "  Date and Time " : "");
        for (int line = 1; line <= s.DataRows; ++line)
            LogRow(LogLineLabel(s, line), first, last, [&](int i) { return LogCell(times[i][line], Fmt8d2); },
                   mode == 2 ? "  " + GeneralDateText(s.DateTime[line]) : std::string());
        std::string tail;
        // Only the on-peak table has a date column, so only its average row ends with the average
        // date and time.
        if (mode == 2) {
            CountAverageRecord counts;
            MathCountAverage(counts, s);
            tail = "  " + GeneralDateText(counts.AverageDateTime);
        }
        AverageRecord average;
        MathArrayAverage(average, times, s.DataRows, s.AnalyzedChannelCount, s);
        IOWriteLog("");
        LogRow("AVER: ", first, last, [&](int i) { return LogCell(average.Averages[i], Fmt8d2); }, tail);
    });
}

void FaradayTable(const SampleRecord& s) {
    IOWriteLog("");
    IOWriteLog("Faraday Currents:");
    auto beams = std::make_unique<ChannelByLine<float>>();
    // The beam currents are stored by line and then channel, whereas the averaging reads channel
    // and then line. They are turned round here so that the same routine can be used.
    for (int line = 1; line <= s.DataRows; ++line)
        for (int i = 1; i <= s.AnalyzedChannelCount; ++i) (*beams)[i][line] = s.OnBeamCountsArray[line][i];
    AverageRecord average;
    MathArrayAverage(average, *beams, s.DataRows, s.AnalyzedChannelCount, s);
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last);
        LineRows(s, first, last, [&](int i, int line) { return BeamCell(s.OnBeamCountsArray[line][i]); });
        IOWriteLog("");
        LogRow("AVER: ", first, last, [&](int i) { return BeamCell(average.Averages[i]); });
        LogRow("SDEV: ", first, last, [&](int i) { return BeamCell(average.StdDevs[i]); });
    });
}

std::string BackgroundModelText(const SampleRecord& s, int i) {
    static const char* const models[] = {"LINEAR", "AVERAGE", "HIGH", "LOW ", "EXPONEN", "SLOPEHI", "SLOPELO", "POLYNOM"};
    // The order of the tests decides the text: integrated intensities win over the background
    // type, and the off-peak model counts only for type 0. Model 4 then gives "EXPONEN", and a
    // model outside 0 to 7 gives an empty cell.
    if (s.IntegratedIntensitiesUseIntegratedFlag[i]) return "INTEGRA";
    if (s.BackgroundType[i] != 0) return "NONE";
    const int model = s.ElmOffPeakCorrectionType[i];
    return model >= 0 && model <= 7 ? models[model] : "";
}

void CoefficientRows(const SampleRecord& s, int first, int last) {
    bool any = false;
    // The test covers this block's channels only, so one block can show the coefficient rows while
    // the next omits them. Models 0 to 3 have no coefficients to show.
    for (int i = first; i <= last; ++i) any = any || s.ElmOffPeakCorrectionType[i] > 3;
    if (!any) return;
    // The models differ in how many coefficients they hold: the polynomial has three, the slope
    // models two and the exponential one. Cells without one give 0, so a model 5 channel shows 0
    // in the COEF3 row.
    auto coefficient = [&](int k, int i) -> float {
        const int model = s.ElmOffPeakCorrectionType[i];
        if (model == 7) return s.BackgroundPolynomialCoefficients[k][i];
        if (k == 1 && model == 4) return s.BackgroundExponentialBase[i];
        if (k <= 2 && (model == 5 || model == 6)) return s.BackgroundSlopeCoefficients[k][i];
        return 0;
    };
    LogRow("COEF1:", first, last, [&](int i) { return LogCell(coefficient(1, i), Fmt8d4); });
    LogRow("COEF2:", first, last, [&](int i) { return LogCell(coefficient(2, i), Fmt8d4); });
    LogRow("COEF3:", first, last, [&](int i) { return LogCell(coefficient(3, i), Fmt8d4); });
}

// Sets up `value` and, for modes 0 to 2, `beam` as readers over whichever arrays the mode uses,
// then prints all modes through one block loop. The statistics are worked out once for all
// channels before the loop; only the sigmas are added block by block.
void CountsTable(int mode, const SampleRecord& s) {
    static const char* const titles[] = {
        "On-Peak (off-peak corrected) or MAN On-Peak X-ray Counts (and Faraday Current):",
        "Off-Peak (calculated) X-ray Counts (and Absorbed Current):", "", "Raw Hi-Peak X-ray Counts:",
        "Raw Lo-Peak X-ray Counts:"};
    const int n = s.AnalyzedChannelCount;
    if (n <= 0) return;
    IOWriteLog("");
    // Mode 2 chooses between two titles here, which is why its place in the table above is an
    // empty string.
    IOWriteLog(mode != 2        ? titles[mode]
               : s.AllMANFlag ? "Raw On-Peak X-ray Counts (and Absorbed):"
                              : "Raw On-Peak X-ray Counts (and Faraday Current):");
    const bool withBeam = mode <= 2;
    AverageRecord average;
    std::function<float(int, int)> value;
    std::function<float(int)> beam;
    // These two grids carry the beam in column n + 1, so averaging n + 1 columns also gives the
    // beam's average and deviation. With 6 channels the beam is column 7.
    if (mode <= 1) {
        const Grid2<float>& grid = mode == 0 ? s.CorrectedCounts : s.BackgroundCounts;
        value = [&grid](int i, int line) { return grid(i, line); };
        beam = [&grid, n](int line) { return grid(n + 1, line); };
        MathArrayAverage(average, grid, s.DataRows, n + 1, s);
    } else {
        const ChannelByLine<float>& counts = mode == 2 ? s.OnCount : mode == 3 ? s.HiCount : s.LoCount;
        value = [&counts](int i, int line) { return counts[i][line]; };
        // The beam shown has to agree with the title chosen above: HiBeamCount goes with
        // "Absorbed" when AllMANFlag is set, OnBeamCount with "Faraday Current" otherwise. In
        // modes 3 and 4 `beam` stays empty.
        if (mode == 2) beam = [&s](int line) { return s.AllMANFlag ? s.HiBeamCount[line] : s.OnBeamCount[line]; };
        MathArrayAverage(average, counts, s.DataRows, n, s);
    }
    LogForEachBlock(1, s, [&](int first, int last) {
        LogElementRow(s, first, last, withBeam ? "  BEAM  " : "");
        if (mode == 0)
            LogRow("BGD:  ", first, last, [&](int i) {
                if (s.IntegratedIntensitiesUseIntegratedFlag[i]) return LogField("INTEGRA");
                return LogField(s.BackgroundType[i] == 0 ? "OFF" : s.BackgroundType[i] == 1 ? "MAN" : "");
            });
        if (mode == 1) {
            LogRow("TYPE: ", first, last, [&](int i) { return LogField(BackgroundModelText(s, i)); });
            CoefficientRows(s, first, last);
        }
        if (mode == 0) {
            LogRow("MOTOR:", first, last, [&](int i) { return LogCell(s.Motor[i], FmtI8); });
            LogRow("CRYST:", first, last, [&](int i) { return LogField(s.Crystal[i]); });
            LogRow("ORDER:", first, last, [&](int i) { return LogCell(s.Order[i], FmtI8); });
        }
        // `beam` is called only when withBeam holds; calling the empty function in modes 3 and 4
        // would throw.
        for (int line = 1; line <= s.DataRows; ++line)
            LogRow(LogLineLabel(s, line), first, last, [&](int i) { return LogCell(value(i, line), Fmt8d1); },
                   withBeam ? BeamCell(beam(line)) : std::string());
        IOWriteLog("");
        // Mode 2 prints a beam value per line but no beam statistics, because its averages cover
        // channels 1 to n only.
        const bool beamStats = mode <= 1;
        LogRow("AVER: ", first, last, [&](int i) { return LogCell(average.Averages[i], Fmt8d1); },
               beamStats ? BeamCell(average.Averages[n + 1]) : std::string());
        LogRow("SDEV: ", first, last, [&](int i) { return LogCell(average.StdDevs[i], Fmt8d1); },
               beamStats ? BeamCell(average.StdDevs[n + 1]) : std::string());
        if (mode != 1) {
            // The first argument selects the kind of count: 1 for on-peak (modes 0 and 2), 2 for
            // high (mode 3), 3 for low (mode 4). The call must come before the two rows below,
            // which read average.Sigmas.
            TypeCalculateOneSigma(mode == 3 ? 2 : mode == 4 ? 3 : 1, first, last, average, s);
            LogRow("1SIG: ", first, last, [&](int i) { return LogCell(average.Sigmas[i], Fmt8d1); });
            LogRow("SIGR: ", first, last, [&](int i) {
                const float sigma = average.Sigmas[i];
                // The ratio compares the observed scatter with the expected one: a deviation of 12
                // against a sigma of 8 gives 1.50. A sigma of 0 gives 0 instead of a division by
                // zero.
                return LogCell(sigma != 0 ? average.StdDevs[i] / sigma : 0.0f, Fmt8d2);
            });
        }
        if (mode == 0 || mode == 2 || Debug()) {
            LogRow("SERR: ", first, last, [&](int i) { return LogCell(average.StdErrs[i], Fmt8d1); });
            // RelStdDevs holds fractions, so 0.015 is printed as 1.5.
            LogRow("%RSD: ", first, last, [&](int i) { return LogCell(100 * average.RelStdDevs[i], Fmt8d1); });
        }
        if (!Settings.ExtendedFormat) IOWriteLog("");
    });
}

}  // namespace

// The tests are independent: with the drift correction switched off and a nominal beam of zero,
// both beam drift lines appear.
void TypeCorrectionWarnings() {
    if (!RunOptions.UseDeadtimeCorrectionFlag) IOWriteLog("WARNING- Deadtime Correction is disabled");
    if (!RunOptions.UseBeamDriftCorrectionFlag) IOWriteLog("WARNING- Beam Drift Correction is disabled");
    if (ProgramData.NominalBeam == 0) IOWriteLog("WARNING- Beam Drift Correction is disabled (nominal beam is zero)");
}

// The checks run in a fixed order, and each early return ends the printout without an error, so
// callers may ask for any mode from 0 to 4 and get nothing where it does not apply.
void TypeCounts(int mode, const SampleRecord& sample) {
    RunTimeGuard(kSampleCountsPrintoutTitle, [&] {
        const SampleRecord& s = sample;
        // The check comes before any output, and CountsTable relies on it when it indexes its five
        // titles by mode.
        if (mode < 0 || mode > 4) ThrowRunTimeError(kInvalidCall);
        if (FileInfo.RunFileVersion > kSampleCountsPrintoutVolatileTypeVersion && s.VolatileAcquisitionTypes == 2 &&
            mode > 0)
            return;
        if (mode == 0) {
            LineCounts(s);
            TypeCorrectionWarnings();
            StageCoordinates(s);
            BeamDeflection(s);
            VolatileCalibrations(s);
            FiducialReference(s);
            SetupOrigin(s);
            if (s.CombinedConditionsFlag)
                TypeCombined(0, s);
            else if (Debug())
                ConditionArrays(s);
        }
        // The test stands after the header, so mode 0 still describes a sample that has no data
        // lines.
        if (s.DataRows == 0) return;
        if (mode == 0) {
            CountFactors(s);
            IntegratedIntensities(s);
        }
        // With AllMANFlag set the off-peak modes 1, 3 and 4 print nothing; modes 0 and 2 go on.
        if (s.AllMANFlag && (mode == 1 || mode == 3 || mode == 4)) return;
        const bool analysed = s.AnalyzedChannelCount > 0;
        if (Debug() && analysed && mode >= 2) CountTimeTable(mode, s);
        if (mode == 0) TypeSpecified(s);
        // With combined conditions the beam can differ between channels, so the single beam column
        // of CountsTable is preceded by a table with one current per channel.
        if (mode == 0 && analysed && s.CombinedConditionsFlag) FaradayTable(s);
        CountsTable(mode, s);
    });
}

// Takes no mode and does not look at the debug or detailed options itself. The setup and
// conditions are written before the test for data lines, so a sample without any still gets them.
void TypeNewCounts(const SampleRecord& sample) {
    RunTimeGuard("TypeNewCounts", [&] {
        const SampleRecord& s = sample;
        const int n = s.AnalyzedChannelCount;
        IOWriteLog("");
        IOWriteLog(TypeLoadDescription(s));
        TypeSampleSetup(s);
        if (s.CombinedConditionsFlag) TypeCombined(0, s);
        if (s.DataRows == 0) return;
        IOWriteLog("");
        IOWriteLog("Off-Peak Corrected or MAN On-Peak X-ray Counts:");
        AverageRecord average;
        MathArrayAverage(average, s.CorrectedCounts, s.DataRows, n + 1, s);
        // This works on the averages just calculated and has to precede the block loop, whose 1SIG
        // row reads average.Sigmas.
        TypeAdjustSquareRoots(1, average, s);
        LogForEachBlock(1, s, [&](int first, int last) {
            LogElementRow(s, first, last);
            for (int line = 1; line <= s.DataRows; ++line)
                LogRow(LogLineLabel(s, line), first, last,
                       [&](int i) { return LogCell(s.CorrectedCounts(i, line), Fmt8d1); },
                       BeamCell(s.CorrectedCounts(n + 1, line)));
            IOWriteLog("");
            LogRow("AVER: ", first, last, [&](int i) { return LogCell(average.Averages[i], Fmt8d1); },
                   BeamCell(average.Averages[n + 1]));
            LogRow("SDEV: ", first, last, [&](int i) { return LogCell(average.StdDevs[i], Fmt8d1); },
                   BeamCell(average.StdDevs[n + 1]));
            LogRow("1SIG: ", first, last, [&](int i) { return LogCell(average.Sigmas[i], Fmt8d1); });
            LogRow("SERR: ", first, last, [&](int i) { return LogCell(average.StdErrs[i], Fmt8d1); });
            LogRow("%RSD: ", first, last, [&](int i) { return LogCell(100 * average.RelStdDevs[i], Fmt8d1); });
            if (!Settings.ExtendedFormat) IOWriteLog("");
        });
    });
}

}  // namespace tarvelin
