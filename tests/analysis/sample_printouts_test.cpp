// The log printouts of a sample's counts: the layout, the header sections,
// the setup, wavescan, combined-condition and statistics tables.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run_header.h"
#include "analysis/sample_counts_printout.h"
#include "analysis/sample_setup_printout.h"
#include "analysis/statistics_printouts.h"
#include "analysis/wave_printouts.h"
#include "base/analysis_record.h"
#include "base/config_tables.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/run_lists.h"
#include "physics/type_helpers.h"
#include "support/comma_locale.h"

namespace tarvelin {
namespace {

using Lines = std::vector<std::string>;

// Si, Fe and Mg ka (Mg with its acquisition disabled) on lines 7, 8 and 9,
// line 8 deleted: corrected counts 1000 x channel + 10 x line (5000 on the
// deleted line), Faraday current 20, 99 and 22, absorbed current 5.
class CountsPrintoutTest : public test::AnalysisTest {
protected:
    // Channel and line numbers count from 1 here, as in the arrays of the record. The sample from
    // SmallSample already has three channels and three lines; this adds the values that the
    // expected texts further down spell out digit by digit, so a change to a number here has to be
    // carried into those texts.
    void SetUp() override {
        AnalysisTest::SetUp();
        Flags = {};
        FileInfo.RunFileVersion = 6.09f;
        RunOptions.UseDetailedFlag = true;
        ProgramData.FmtBeamCurrent = "####.000";
        ProgramData.NominalBeam = 20;
        Settings.NumberOfTunableSpecs = 1;
        // The motor labels carry on after the one tunable spectrometer, so the first stage axis
        // finds its label at index 2 and the third at index 4. Raising the number of spectrometers
        // would shift the three labels.
        Settings.NumberOfStageMotors = 3;
        Tables.MotorLabels[2] = "X";
        Tables.MotorLabels[3] = "Y";
        Tables.MotorLabels[4] = "Z";
        SampleRecord& r = *s;
        r.Numbers = 4;
        r.Names = "Olivine";
        r.BeamCurrents = 20;
        r.BeamSizes = 0;
        r.Symbol[3] = "Mg";
        // A disabled channel prints with "-D" after its name, as in "Mg ka-D", but its counts are
        // still listed and averaged. The table of combined conditions writes plain "Mg ka".
        r.DisableAcqFlag[3] = 1;
        // Status 0 marks the second line as deleted: it prints as "8B" instead of "8G" and stays
        // out of the averages. GoodDataRows has to agree with the status values, as the header
        // states 2 good lines of 3.
        r.Status[2] = 0;
        r.GoodDataRows = 2;
        // The extra place after the channels holds the beam. With three channels that is index 4:
        // the Faraday current in CorrectedCounts and the absorbed current in BackgroundCounts.
        r.CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        r.BackgroundCounts.Redim(MAXCHAN + 1, MAXROW);
        const float beams[] = {20, 99, 22};
        for (int j = 1; j <= 3; ++j) {
            // Line numbers 7, 8 and 9 differ from the row indexes 1, 2 and 3, so a printout that
            // wrote the index instead of the stored number would fail.
            r.Number[j] = static_cast<std::int16_t>(6 + j);
            r.DateTime[j] = test::Hours(j);
            for (int i = 1; i <= 3; ++i) {
                r.CorrectedCounts(i, j) = j == 2 ? 5000.0f : static_cast<float>(1000 * i + 10 * j);
                r.BackgroundCounts(i, j) = static_cast<float>(50 + i);
                r.OnCountTime[i][j] = 10;
                r.HiCountTime[i][j] = r.LoCountTime[i][j] = 5;
                // The index order changes here: the count factors and maximum counts of an unknown
                // are stored by line and then channel, while the count times above are stored by
                // channel and then line.
                r.UnknownCountFactor[j][i] = 1;
                // 100000000 is the default maximum count, which the tables print as "----" instead
                // of a number.
                r.UnknownMaxCount[j][i] = 100000000;
                r.LastCountFactor[i] = 1;
                r.LastMaxCount[i] = 100000000;
                r.LastHiCountTime[i] = r.LastLoCountTime[i] = 5;
            }
            r.OnBeamCount[j] = beams[j - 1];
            r.CorrectedCounts(4, j) = beams[j - 1];
            r.BackgroundCounts(4, j) = 5;
            // Quarters are exact in a float, so the printed digits carry no rounding noise: axis 1
            // of the first line is 11 / 4 = 2.750000.
            for (int axis = 1; axis <= 3; ++axis) r.StagePositions[j][axis] = static_cast<float>(axis * 10 + j) / 4;
        }
    }

    // Every header section that prints without the debug mode.
    void EveryHeader() {
        // Works on the record that SetUp prepared and must run before the print call. The names
        // for setups 1 and 2 go into the global SampleIndex, where the printout looks them up by
        // number.
        SampleRecord& r = *s;
        r.BeamDeflectionFlags = true;
        r.Magnification = 2000;
        r.BeamXSize = 0.5f;
        r.BeamYSize = 0.25f;
        for (int axis = 1; axis <= 3; ++axis) r.BeamCenter[axis] = 10.0f * static_cast<float>(axis);
        r.FiducialSetNumbers = 3;
        r.FidDescription = "Mount 2";
        // Point i has the coordinates i + axis / 2, so point 1 prints as 1.5, 2.0 and 2.5.
        for (int i = 1; i <= 3; ++i)
            for (int axis = 1; axis <= 3; ++axis) r.FidPositions[i][axis] = static_cast<float>(i) + axis / 2.0f;
        r.SetupNumbers = 2;
        SampleIndex.SampleNames[2] = "Forsterite";
        // Setup 2 is named both by the single setup above and by this list, so "Forsterite" is
        // expected in two sections, while "Fayalite" appears in the list alone.
        r.MultipleSetupCount = 2;
        r.MultipleSetupNumbers = {1, 2};
        SampleIndex.SampleNames[1] = "Fayalite";
        r.FileSetupNames = "/data/runs/OLD.MDB";
        r.FileSetupNumbers = 12;
        // Type 1 brings the self-calibration sentence. Type 2 is the assigned kind, which newer
        // runs leave out of the modes above 0.
        r.VolatileAcquisitionTypes = 1;
        // Without debug mode this flag adds two sentences and no integrated tables, so the
        // integrated arrays need no size or values here. DebugSectionsOfAnUnknown fills them
        // before it prints those tables.
        r.IntegratedChannelsFlag = true;
    }
    // A wavescan of Si, Fe and Mg over three points: positions 100 + point
    // (angstroms 7 + point / 10), count times 2.
    void Wavescan() {
        SampleRecord& r = *s;
        // Type 3 makes the record a wavescan: the description then starts with "Wa" instead of
        // "Un".
        r.Types = 3;
        for (int i = 1; i <= 3; ++i) {
            // The two stored times serve a wavescan without points: 1.5 for the normal kind and
            // 0.25 for the quick one. Once there are points, the WVTIM row shows their own count
            // time of 2 instead.
            r.LastWaveCountTime[i] = 1.5f;
            r.LastQuickCountTime[i] = 0.25f;
            for (int j = 1; j <= 3; ++j) {
                // A wavescan keeps the position of a point in the high-peak count array, so the
                // first point prints as 101.000.
                r.HiCount[i][j] = static_cast<float>(100 + j);
                r.LoCount[i][j] = 7 + j / 10.0f;
                r.OnCountTime[i][j] = 2;
                // The beam column of a wavescan comes from this array and not from the beam row of
                // the corrected counts, which still holds 20, 99 and 22. It prints with one
                // decimal, so 20.25, 20.5 and 20.75 become 20.3, 20.5 and 20.8.
                r.OnBeamCount[j] = 20 + static_cast<float>(j) / 4;
            }
        }
    }
    // Conditions per channel: 15, 20 and 25 kV, Faraday currents 10 x line + channel.
    void Combined() {
        SampleRecord& r = *s;
        // The flag moves the conditions from the description line into a table by channel and adds
        // a table of Faraday currents.
        r.CombinedConditionsFlag = true;
        for (int i = 1; i <= 3; ++i) {
            r.KiloVoltsArray[i] = static_cast<float>(10 + 5 * i);
            r.BeamCurrentArray[i] = 20;
            r.BeamSizeArray[i] = 1;
            // Stored by line and then channel: the first line holds 11, 12 and 13. With the
            // deleted line, channel 1 would still average 21, but its deviation would be 10
            // instead of 14.142, so it is the deviation that shows the line was left out.
            for (int j = 1; j <= 3; ++j) r.OnBeamCountsArray[j][i] = static_cast<float>(10 * j + i);
        }
        // One channel with a method unlike the others is enough to bring the METH and STRI rows
        // for the whole block.
        r.ColumnConditionMethodArray[2] = 1;
        r.ColumnConditionStringArray[2] = "Spot5um";
    }

    // The log split into its lines.
    Lines Logged() {
        // Hides the function of the base class, which gives the log as one string. A piece of text
        // after the last line end is dropped, and an empty log gives an empty list.
        const std::string text = AnalysisTest::Logged();
        Lines lines;
        std::size_t from = 0;
        // The search for the next line end runs after the loop body, when `from` already stands
        // behind the one just handled. Two line ends in a row therefore give an empty line, which
        // the tests count on.
        for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
            lines.push_back(text.substr(from, at - from));
            from = at + 2;
        }
        return lines;
    }
    void Clear() {
        // Empties the log window together with the two buffers of the log, so that a case in a
        // loop reads what it printed itself and nothing left over from the case before.
        op().logWindow.clear();
        Log.LogBuffer.clear();
        Log.WindowPending.clear();
    }
    // Lines of the log that start with one of `labels`, in order, cut to
    // the label; and the lines that end in ":" (the titles).
    Lines Labels(const Lines& labels) {
        // The result follows the order of the log and not of `labels`, and a label comes back as
        // often as lines start with it. No label passed in may be the beginning of another, or one
        // line would be reported twice; "ONTIM:" and "ONTIME" stay apart by their last character.
        Lines out;
        for (const std::string& line : Logged())
            for (const std::string& l : labels)
                if (line.rfind(l, 0) == 0) out.push_back(l);
        return out;
    }
    Lines Titles() {
        Lines out;
        // The test for an empty line comes first because back() needs at least one character. A
        // heading with a space after its colon, such as "Last (Current) On and Off Peak Count
        // Times: ", does not count as a title.
        for (const std::string& line : Logged())
            if (!line.empty() && line.back() == ':' && line[0] != ' ') out.push_back(line);
        return out;
    }

    // Three channels and three data lines. Tests that need another shape build their own record
    // and leave this one alone.
    std::unique_ptr<SampleRecord> s = test::SmallSample(3, 3);

private:
    // The members are built before SetUp runs, so these four take the globals as they were before
    // the fixture changes them.
    test::Restore<ProgramFlags> flags_{Flags};
    test::Restore<FileInfoGlobals> fileInfo_{FileInfo};
    test::Restore<ConfigTables> tables_{Tables};
    test::Restore<SampleIndexTable> index_{SampleIndex};
};

// Which tables each print mode writes, by its titles and row labels.
TEST_F(CountsPrintoutTest, ModesPrintTheirTablesByFlags) {
    // `titles` is compared in full and in order, so an extra table fails a case just as a missing
    // one does.
    struct Case {
        int mode;
        bool allMAN, debug, detailed;
        Lines titles;
        Lines rows;
    };
    const std::string on0 = "On-Peak (off-peak corrected) or MAN On-Peak X-ray Counts (and Faraday Current):";
    const Lines stats0 = {"ELEM: ", "BGD:  ", "MOTOR:", "CRYST:", "ORDER:", "AVER: ", "SDEV: ",
                          "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "};
    // An all-MAN sample has no off-peak data, so modes 1 and 3 print nothing for it, and mode 2
    // names the absorbed instead of the Faraday current. Debug mode adds the tables of count times
    // in modes 2 and 4. Without it, modes 1 and 3 end before the SERR and %RSD rows, while modes 0
    // and 2 print them anyway.
    const Case cases[] = {
        {0, false, false, false, {on0}, {"ELEM: ", "BGD:  ", "MOTOR:", "CRYST:", "ORDER:", "AVER: ", "SDEV: ",
                                          "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}},
        {0, false, true, true,
         {"Stage (or Beam Deflection) Coordinate Positions:", "On and Off Peak Positions:", "Condition Arrays:", "Unknown Count Factors:", "Unknown Max Counts (\"----\" indicates default max count):", on0},
         {}},
        {1, false, false, false, {"Off-Peak (calculated) X-ray Counts (and Absorbed Current):"},
         {"ELEM: ", "TYPE: ", "AVER: ", "SDEV: "}},
        {1, false, true, false, {"Off-Peak (calculated) X-ray Counts (and Absorbed Current):"},
         {"ELEM: ", "TYPE: ", "AVER: ", "SDEV: ", "SERR: ", "%RSD: "}},
        {1, true, true, true, {}, {}},
        {2, false, false, false, {"Raw On-Peak X-ray Counts (and Faraday Current):"},
         {"ELEM: ", "AVER: ", "SDEV: ", "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}},
        {2, true, false, false, {"Raw On-Peak X-ray Counts (and Absorbed):"},
         {"ELEM: ", "AVER: ", "SDEV: ", "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}},
        {2, false, true, false, {"Raw On-Peak X-ray Count Times:", "Raw On-Peak X-ray Counts (and Faraday Current):"},
         {"ELEM: ", "AVER: ", "ELEM: ", "AVER: ", "SDEV: ", "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}},
        {3, false, false, true, {"Raw Hi-Peak X-ray Counts:"}, {"ELEM: ", "AVER: ", "SDEV: ", "1SIG: ", "SIGR: "}},
        {3, true, false, true, {}, {}},
        {4, false, true, false, {"Raw Lo-Peak X-ray Count Times:", "Raw Lo-Peak X-ray Counts:"},
         {"ELEM: ", "AVER: ", "ELEM: ", "AVER: ", "SDEV: ", "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}},
    };
    for (const Case& c : cases) {
        Clear();
        // Every case sets all three flags, because the record and the globals are shared and would
        // otherwise keep the values of the previous case.
        s->AllMANFlag = c.allMAN;
        Flags.DebugMode = c.debug;
        RunOptions.UseDetailedFlag = c.detailed;
        TypeCounts(c.mode, *s);
        const std::string what = "mode " + std::to_string(c.mode) + (c.allMAN ? " all MAN" : "") +
                                 (c.debug ? " debug" : "") + (c.detailed ? " detailed" : "");
        EXPECT_EQ(Titles(), c.titles) << what;
        // An empty row list has two meanings. In mode 0 the rows are not checked, since the debug
        // case prints many tables with the same labels; in the other modes it demands that no
        // labelled row was printed.
        if (c.mode > 0 || !c.rows.empty()) {
            EXPECT_EQ(Labels({"ELEM: ", "BGD:  ", "TYPE: ", "MOTOR:", "CRYST:", "ORDER:", "AVER: ", "SDEV: ",
                              "1SIG: ", "SIGR: ", "SERR: ", "%RSD: "}),
                      c.rows)
                << what;
        }
    }
}

// The background model of each channel and, when a block holds a model
// with coefficients, the three coefficient rows.
TEST_F(CountsPrintoutTest, OffPeakModelsAndCoefficients) {
    // Correction type 4 prints as EXPONEN and type 3 as LOW. Channel 2 is on background type 1,
    // has no off-peak model and prints NONE. The exponential channel alone brings the three COEF
    // rows, with its base 1.5 as the first coefficient and zeros for its neighbours.
    s->ElmOffPeakCorrectionType[1] = 4;
    s->BackgroundExponentialBase[1] = 1.5f;
    s->BackgroundType[2] = 1;
    s->ElmOffPeakCorrectionType[3] = 3;
    TypeCounts(1, *s);
    const Lines lines = Logged();
    // The slice below reaches up to index 7 and the last check reads index 7 itself, so at least
    // eight lines have to be there.
    ASSERT_GT(lines.size(), 7u);
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 7),
              (Lines{"ELEM:    Si ka   Fe ka Mg ka-D  BEAM  ", "TYPE:  EXPONEN    NONE    LOW ",
                     "COEF1:  1.5000   .0000   .0000", "COEF2:   .0000   .0000   .0000",
                     "COEF3:   .0000   .0000   .0000"}));
    // The first data line shows the background counts 50 + channel, and the absorbed current 5 in
    // the beam column.
    EXPECT_EQ(lines[7], "    7G    51.0    52.0    53.0   5.000");
}

// Blocks of 8 channels, each with its heading, rows, statistics and an empty
// line after it; the extended format prints one block and no empty lines.
TEST_F(CountsPrintoutTest, ChannelBlocksAndTheExtendedFormat) {
    // Seventeen is two full blocks and one channel more, so the last heading has a single field.
    auto r = test::SmallSample(17, 2);
    r->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    struct Case {
        bool extended;
        std::vector<std::size_t> fields;  // channel fields of each heading
        int emptyAfterBlocks;
    };
    const Case cases[] = {{false, {8, 8, 1}, 3}, {true, {17}, 0}};
    for (const Case& c : cases) {
        Clear();
        Settings.ExtendedFormat = c.extended;
        TypeNewCounts(*r);
        std::vector<std::size_t> fields;
        int empty = 0;
        const Lines lines = Logged();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // A block heading is known by what stands before it: the table title for the first
            // block, and an empty line after a %RSD row for the later ones. This keeps the
            // headings of the setup tables, which also start with "ELEM: ", out of the count.
            // After the 6 characters of the label a channel takes 8, so 70 characters mean (70 -
            // 6) / 8 = 8 channels.
            if (lines[k].rfind("ELEM: ", 0) == 0 && lines[k - 1] == "Off-Peak Corrected or MAN On-Peak X-ray Counts:")
                fields.push_back((lines[k].size() - 6) / 8);
            else if (lines[k].rfind("ELEM: ", 0) == 0 && k > 0 && lines[k - 1].empty() &&
                     lines[k - 2].rfind("%RSD: ", 0) == 0)
                fields.push_back((lines[k].size() - 6) / 8);
            // Counts the empty lines that follow a %RSD row directly: one per block makes 3 in the
            // normal format, and the single extended block has none.
            if (lines[k].empty() && k > 0 && lines[k - 1].rfind("%RSD: ", 0) == 0) ++empty;
        }
        EXPECT_EQ(fields, c.fields) << c.extended;
        EXPECT_EQ(empty, c.emptyAfterBlocks) << c.extended;
    }
}

// Runs after version 4.83 print an assigned-calibration sample in mode 0 only.
TEST_F(CountsPrintoutTest, AssignedCalibrationSamplesOfNewRunsPrintModeZeroOnly) {
    struct Case {
        float version;
        int volatileType, mode;
        bool prints;
    };
    // Version 4.83 itself still prints in mode 1 and 4.84 no longer does, which pins the limit
    // from both sides. Types 0 and 1 are not held back even in new runs.
    const Case cases[] = {{4.83f, 2, 1, true}, {4.84f, 2, 1, false}, {4.84f, 2, 4, false},
                          {4.84f, 2, 0, true}, {4.84f, 1, 2, true},  {6.09f, 0, 3, true}};
    for (const Case& c : cases) {
        Clear();
        FileInfo.RunFileVersion = c.version;
        s->VolatileAcquisitionTypes = static_cast<std::int16_t>(c.volatileType);
        TypeCounts(c.mode, *s);
        EXPECT_EQ(!Logged().empty(), c.prints) << c.version << " type " << c.volatileType << " mode " << c.mode;
    }
}

// The setup rows of an unknown's count factors, maximum counts and volatile
// assignments print when the channels differ, in debug mode, or for a
// single channel; and only for runs new enough to store them.
TEST_F(CountsPrintoutTest, SetupRowsOfFactorsMaximaAndAssignments) {
    // `factor`, `maxCount` and `assignment` say whether channel 2 gets a value unlike that of the
    // other channels.
    struct Case {
        int channels, type;
        float version;
        bool factor, maxCount, assignment, debug;
        Lines rows;
    };
    // A differing factor brings the three time rows along with UNFAC. Version 3.5 is too old for
    // the maximum counts, and 2.44 for the factors as well, yet the volatile assignments still
    // print there. Type 1 is not an unknown and gets none of these rows, not even in debug mode.
    const Case cases[] = {
        {3, 2, 6.09f, false, false, false, false, {}},
        {1, 2, 6.09f, false, false, false, false, {"UNFAC:", "ONTIME", "HITIME", "LOTIME", "MAXCNT", "VOL#: "}},
        {3, 2, 6.09f, true, false, false, false, {"UNFAC:", "ONTIME", "HITIME", "LOTIME"}},
        {3, 2, 6.09f, false, true, false, false, {"MAXCNT"}},
        {3, 2, 6.09f, false, false, true, false, {"VOL#: "}},
        {3, 2, 6.09f, false, false, false, true, {"UNFAC:", "ONTIME", "HITIME", "LOTIME", "MAXCNT", "VOL#: "}},
        {3, 2, 3.5f, false, true, false, false, {}},
        {3, 2, 2.44f, true, true, true, false, {"VOL#: "}},
        {3, 1, 6.09f, true, true, true, true, {}},
    };
    for (const Case& c : cases) {
        Clear();
        auto r = test::SmallSample(c.channels, 1);
        r->Types = static_cast<std::int16_t>(c.type);
        for (int i = 1; i <= c.channels; ++i) {
            // In the case with one channel, index 2 is never reached and all values stay at their
            // defaults, so the rows that print there come from the single-channel rule alone.
            r->LastCountFactor[i] = c.factor && i == 2 ? 2.0f : 1.0f;
            r->LastMaxCount[i] = c.maxCount && i == 2 ? 5000 : 100000000;
            r->VolatileCorrectionUnks[i] = static_cast<std::int16_t>(c.assignment && i == 2 ? 3 : 0);
        }
        FileInfo.RunFileVersion = c.version;
        Flags.DebugMode = c.debug;
        TypeSampleSetup(*r);
        EXPECT_EQ(Labels({"UNFAC:", "ONTIME", "HITIME", "LOTIME", "MAXCNT", "VOL#: "}), c.rows)
            << c.channels << " channels, version " << c.version;
        const Lines lines = Logged();
        // These rows do not depend on the type, version or flags of the case. "ELEM: " is expected
        // twice because the peak positions and the count times each have their own heading.
        EXPECT_EQ(Labels({"ELEM: ", "BGD:  ", "SPEC: ", "CRYST:", "ORDER:", "ONTIM:", "HITIM:", "LOTIM:"}),
                  (Lines{"ELEM: ", "ELEM: ", "BGD:  ", "SPEC: ", "CRYST:", "ORDER:", "ONTIM:", "HITIM:", "LOTIM:"}));
    }
}

TEST_F(CountsPrintoutTest, SetupValuesAndItsOtherRows) {
    // The factor multiplies the count time of its channel: 10 x 1.5 gives the 15.00 in the ONTIME
    // row, while the other two stay at 10.00.
    s->LastCountFactor[2] = 1.5f;
    // One maximum unlike the default prints the row; the channels still at the default show "----"
    // in it.
    s->LastMaxCount[1] = 5000;
    s->AllMANFlag = true;
    // With the specified area peak factors in use, the APF*: row prints the 1.25 of channel 1, and
    // 1.000 for the two channels that were given none.
    RunOptions.UseAPFFlag = true;
    RunOptions.UseAPFOption = 1;
    s->SpecifiedAreaPeakFactor[1] = 1.25f;
    TypeSampleSetup(*s);
    const Lines lines = Logged();
    // Gives the first line with the label, so "ELEM: " finds the heading of the first table. A
    // missing row comes back as an empty string and fails the comparison instead of stopping the
    // test.
    auto row = [&](const std::string& label) {
        for (const std::string& l : lines)
            if (l.rfind(label, 0) == 0) return l;
        return std::string();
    };
    EXPECT_EQ(row("UNFAC:"), "UNFAC:       1     1.5       1");
    EXPECT_EQ(row("ONTIME"), "ONTIME   10.00   15.00   10.00");
    EXPECT_EQ(row("MAXCNT"), "MAXCNT    5000    ----    ----");
    EXPECT_EQ(row("APF*: "), "APF*:    1.250   1.000   1.000");
    EXPECT_EQ(row("ELEM: "), "ELEM:    Si ka   Fe ka Mg ka-D");
    // The offset is the high-peak position less the on-peak position: 110 - 100 = 10.
    EXPECT_EQ(row("HI-OFF"), "HI-OFF 10.0000 10.0000 10.0000");
    // Every analysed channel on a MAN background: no off-peak times.
    EXPECT_EQ(Labels({"ONTIM:", "HITIM:", "LOTIM:", "HITIME", "LOTIME"}), (Lines{"ONTIM:"}));

    // A wavescan has neither background nor count-time rows.
    Clear();
    // The all-MAN flag and the factors from above are still set; the sample type alone takes the
    // background and time rows away here.
    s->Types = 3;
    TypeSampleSetup(*s);
    EXPECT_EQ(Labels({"BGD:  ", "ONTIM:", "SPEC: "}), (Lines{"SPEC: "}));
}

TEST(SetupComparisons, OverZeroOneAndThreeElements) {
    PerChannel<std::int16_t> same{}, differs{};
    PerChannel<std::int32_t> same2{}, differs2{};
    PerChannel<float> ones{}, notOnes{};
    // The arrays count from 1, and the odd value sits in element 3. A comparison over one element
    // therefore sees equal values and does not reach the difference.
    for (int i = 1; i <= 3; ++i) {
        same[i] = 0;
        differs[i] = static_cast<std::int16_t>(i == 3);
        same2[i] = 7;
        differs2[i] = i == 3 ? 8 : 7;
        ones[i] = 1;
        notOnes[i] = i == 3 ? 2.0f : 1.0f;
    }
    // Over no elements nothing differs, and "all one" and "all zero" hold trivially. A single
    // element counts as different although it has nothing to differ from, which is what makes the
    // setup rows print for a sample with one channel. Over three elements the odd last one
    // decides.
    struct Case {
        int n;
        bool different, different2, different3, allOne, allZero;
    };
    // Over `differs` and friends, except allOne over `notOnes` and allZero over `differs`.
    const Case cases[] = {{0, false, false, false, true, true}, {1, true, true, true, true, true},
                          {3, true, true, true, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(TypeSampleSetupIsDifferent(differs, c.n), c.different) << c.n;
        EXPECT_EQ(TypeSampleSetupIsDifferent2(differs2, c.n), c.different2) << c.n;
        EXPECT_EQ(TypeSampleSetupIsDifferent3(notOnes, c.n), c.different3) << c.n;
        EXPECT_EQ(TypeSampleSetupAllOne(notOnes, c.n), c.allOne) << c.n;
        EXPECT_EQ(TypeSampleSetupAllZero(differs, c.n), c.allZero) << c.n;
    }
    // Equal elements: different only for exactly one.
    EXPECT_FALSE(TypeSampleSetupIsDifferent(same, 3));
    EXPECT_FALSE(TypeSampleSetupIsDifferent2(same2, 3));
    EXPECT_FALSE(TypeSampleSetupIsDifferent3(ones, 3));
    EXPECT_TRUE(TypeSampleSetupAllOne(ones, 3));
    EXPECT_TRUE(TypeSampleSetupAllZero(same, 3));
}

// The column-condition rows of the combined conditions.
TEST_F(CountsPrintoutTest, MethodAndStringRowsOfCombinedConditions) {
    // `method2` is the method of channel 2 and has no effect in the case with one channel.
    struct Case {
        int channels;
        int method2;
        bool detailed, sameLine;
        Lines rows;
    };
    // Either the detailed flag or the same-line flag is enough to print the table; with both off
    // nothing appears. Among several channels the METH and STRI rows need a differing method,
    // while a single channel gets them in any case.
    const Case cases[] = {
        {3, 0, true, false, {"ELEM: ", "TAKE: ", "KILO: ", "CURR: ", "SIZE: "}},
        {1, 0, true, false, {"ELEM: ", "TAKE: ", "KILO: ", "CURR: ", "SIZE: ", "METH: ", "STRI: "}},
        {3, 1, true, false, {"ELEM: ", "TAKE: ", "KILO: ", "CURR: ", "SIZE: ", "METH: ", "STRI: "}},
        {3, 1, false, true, {"ELEM: ", "TAKE: ", "KILO: ", "CURR: ", "SIZE: ", "METH: ", "STRI: "}},
        {3, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        Clear();
        auto r = test::SmallSample(c.channels, 1);
        r->CombinedConditionsFlag = true;
        // Channel 2 exists only in the larger samples. The name is set even where the method stays
        // 0, and the first case shows that a name without a method does not bring the two rows.
        if (c.channels > 1) {
            r->ColumnConditionMethodArray[2] = static_cast<std::int16_t>(c.method2);
            r->ColumnConditionStringArray[2] = "LongConditionName";
        }
        RunOptions.UseDetailedFlag = c.detailed;
        Settings.PrintAnalyzedAndSpecifiedOnSameLineFlag = c.sameLine;
        TypeCombined(0, *r);
        EXPECT_EQ(Labels({"ELEM: ", "TAKE: ", "KILO: ", "CURR: ", "SIZE: ", "METH: ", "STRI: "}), c.rows)
            << c.channels << " channels, method " << c.method2;
        if (c.method2 == 1 && c.detailed) {
            const Lines lines = Logged();
            // The table opens with a line of one space and not with an empty line, so a test that
            // looks for empty lines will not find it.
            EXPECT_EQ(lines[0], " ");
            // The name is cut to the 8 characters of its column, "LongCond", and the channels on
            // either side without a name keep 8 blanks.
            EXPECT_EQ(lines.back(), "STRI:         LongCond        ");
        }
    }
}

TEST_F(CountsPrintoutTest, CorrectionSelectionsByMethod) {
    test::Restore<VocabularyLists> vocabularies{Vocabularies};
    // Fills the name lists from which both the printout and the expected lines are taken. The test
    // therefore checks which entries are chosen and in what order, but not their wording.
    InitVocabularies();
    struct Case {
        int correction, iabs;
        bool phi;  // the phi-rho-z line of an absorption above 6
    };
    // Absorption 9 lies above 6 and brings the phi line, 3 does not. Correction 4 ends after the
    // method and the absorption coefficient table, so its 9 has no effect.
    const Case cases[] = {{0, 9, true}, {0, 3, false}, {2, 9, true}, {4, 9, false}};
    for (const Case& c : cases) {
        Clear();
        RunOptions.CorrectionFlag = static_cast<std::int16_t>(c.correction);
        RunOptions.IABS = static_cast<std::int16_t>(c.iabs);
        TypeZAFSelections();
        const Lines lines = Logged();
        const RunOptionSet& o = RunOptions;
        const VocabularyLists& v = Vocabularies;
        Lines expected = {"", "Correction Method:", v.CorrectionFlagNames[o.CorrectionFlag],
                          v.MACTypeNames[Settings.MACTypeFlag]};
        // The kind of alpha factor matters to correction 2 alone, and its line stands before the
        // empty line of the next section.
        if (c.correction == 2) expected.push_back(v.EmpiricalAlphaFlagNames[o.EmpiricalAlphaFlag]);
        if (c.correction != 4) {
            expected.insert(expected.end(), {"", "Current ZAF or Phi-Rho-Z Selection:", v.IZAFNames[o.IZAF], "",
                                             "Correction Selections:", v.IABSNames[o.IABS], v.IZEDNames[o.IZED],
                                             v.IBSCNames[o.IBSC], v.IMIPNames[o.IMIP]});
            // The phi line belongs between the mean ionisation and fluorescence lines; the order
            // in which `expected` is filled is the order the log must have.
            if (c.phi) expected.push_back(v.IPHINames[o.IPHI]);
            expected.insert(expected.end(), {v.IFLUNames[o.IFLU], ""});
        }
        EXPECT_EQ(lines, expected) << c.correction << " " << c.iabs;
    }
}

TEST_F(CountsPrintoutTest, OptionSentences) {
    struct Case {
        // The function receives both records because the oxygen equivalent of the halogens is a
        // result in the analysis record, while the other settings belong to the sample.
        std::function<void(SampleRecord&, AnalysisRecord&)> set;
        Lines lines;
    };
    // A sample without options prints nothing at all, not even the empty line that opens the other
    // cases. That line comes once, however many sentences follow, as the last case shows with two.
    const Case cases[] = {
        {[](SampleRecord&, AnalysisRecord&) {}, {}},
        {[](SampleRecord& r, AnalysisRecord&) { r.OxideOrElementals = 1; },
         {"", "Oxygen Calculated by Cation Stoichiometry and Included in the Matrix Correction"}},
        {[](SampleRecord& r, AnalysisRecord& a) {
             r.OxideOrElementals = 1;
             a.OxygenFromHalogens = 0.5f;
         },
         {"", "Oxygen Calculated by Cation Stoichiometry and Included in the Matrix Correction",
          "Oxygen Equivalent from Halogens (F/Cl/Br/I), Not Subtracted in the Matrix Correction"}},
        {[](SampleRecord& r, AnalysisRecord&) {
             r.OxideOrElementals = 1;
             // Adds a fourth channel after the three of the sample and names it as the oxygen
             // channel. Its specified 1.5 percent appears in the sentence as 1.500.
             r.ChannelCount = 4;
             r.OxygenChannel = 4;
             r.ElmPercent[4] = 1.5f;
         },
         {"", "Oxygen Calculated by Cation Stoichiometry and Included in the Matrix Correction",
          "Oxygen Calculated by Cation Stoichiometry Also Includes 1.500 Oxygen as a Specified Concentration"}},
        {[](SampleRecord& r, AnalysisRecord&) {
             r.DifferenceElementFlags = true;
             // Symbols are given in lower case here and print with a capital first letter, so "fe"
             // becomes "Fe".
             r.DifferenceElements = "fe";
         },
         {"", "Element Fe is Calculated by Difference from 100%"}},
        {[](SampleRecord& r, AnalysisRecord&) {
             r.StoichiometryElementFlags = true;
             r.StoichiometryElements = "si";
             // A ratio below one prints without the zero before the point, as " .5", and a whole
             // one without decimals, as " 2".
             r.StoichiometryRatios = 0.5f;
             r.RelativeElementFlags = true;
             r.RelativeElements = "mg";
             r.RelativeToElements = "fe";
             r.RelativeRatios = 2;
         },
         {"", "Element Si is Calculated  .5 Atoms Relative To 1.0 Atom of Oxygen",
          "Element Mg is Calculated  2 Atoms Relative To 1.0 Atom of Fe"}},
    };
    for (const Case& c : cases) {
        Clear();
        auto r = test::SmallSample(3, 1);
        AnalysisRecord a;
        c.set(*r, a);
        TypeSampleFlags(a, *r);
        EXPECT_EQ(Logged(), c.lines);
    }
}

// (average, time, beam, nominal beam, dead time) -> one sigma. The mean
// rate 400 gives a square root of 20.
TEST_F(CountsPrintoutTest, OneSigmaOfTheMeanRate) {
    // `kind` picks the count times: 1 on-peak, 2 high, 3 low, and 0 the mean of high and low. The
    // two results are kept apart because the functions disagree where the time is 0 and where
    // there is a dead time.
    struct Case {
        int kind;
        float time, beam, nominal, deadTime;
        float adjusted;  // TypeAdjustSquareRoots
        float counting;  // TypeCalculateOneSigma (kinds 1 to 3)
    };
    // Where the beam is 40 against a nominal 20, the ratio is 2 and the first function gives 20 /
    // sqrt(4 x 2) = 7.07. The second reaches the same value through the counts: sqrt(400 x 4 x 2)
    // = 56.57, divided by the time 4 and the ratio 2. Only the second takes the dead time into
    // account.
    const Case cases[] = {
        {1, 4, 20, 20, 0, 10, 10},                       // 20 / sqrt 4; sqrt(400 x 4) / 4
        {1, 4, 80, 20, 0, 5, 5},                         // a beam of 4 x nominal halves both
        {1, 4, 80, 0, 0, 10, 10},                        // nominal 0: no beam normalisation
        {1, 0, 20, 20, 0, 20, 0},                        // no time: the unadjusted root; no counts
        {2, 16, 20, 20, 0, 5, 5},                        // high off-peak times
        {3, 25, 20, 20, 0, 4, 4},                        // low off-peak times
        {0, 9, 20, 20, 0, 20.0f / std::sqrt(12.5f), 0},  // the mean of high 9 and low 16
        {1, 4, 40, 20, 0, 20.0f / std::sqrt(8.0f), 20.0f / std::sqrt(8.0f)},
        {1, 4, 20, 20, 0.5f, 10, 20.0f / std::sqrt(2.0f)},  // dead-time factor 2: sqrt(800) x 2 / 4
    };
    // Both corrections have to be on, as the beam and dead-time cases expect these values to
    // change the result.
    RunOptions.UseDeadtimeCorrectionFlag = true;
    RunOptions.UseBeamDriftCorrectionFlag = true;
    for (const Case& c : cases) {
        auto r = test::SmallSample(1, 2);
        r->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
        ProgramData.NominalBeam = c.nominal;
        r->DeadTime[1] = c.deadTime;
        for (int j = 1; j <= 2; ++j) {
            // Both lines hold the same 400, so the mean is exactly 400 and the expected numbers
            // need no allowance for scatter.
            r->CorrectedCounts(1, j) = 400;
            // With one channel the beam row is index 2, directly after it.
            r->CorrectedCounts(2, j) = c.beam;
            r->OnBeamCount[j] = c.beam;
            r->OnCountTime[1][j] = r->HiCountTime[1][j] = r->LoCountTime[1][j] = c.time;
            // Unequal times show that kind 0 takes the mean, (9 + 16) / 2 = 12.5, and not just one
            // of the two. The 9 given in the case reaches the on-peak time alone.
            if (c.kind == 0) {
                r->HiCountTime[1][j] = 9;
                r->LoCountTime[1][j] = 16;
            }
        }
        AverageRecord average;
        MathArrayAverage(average, r->CorrectedCounts, 2, 2, *r);
        // Both functions start from the square root of the mean, so a wrong value here would make
        // the checks below meaningless and ends the test.
        ASSERT_FLOAT_EQ(average.Sigmas[1], 20);
        // Each function overwrites the sigmas it is given, so each works on its own copy of the
        // average.
        AverageRecord adjusted = average;
        TypeAdjustSquareRoots(c.kind, adjusted, *r);
        EXPECT_NEAR(adjusted.Sigmas[1], c.adjusted, 1e-4) << "kind " << c.kind << " time " << c.time;
        // Kind 0 has an expected value for the square-root adjustment alone.
        if (c.kind == 0) continue;
        AverageRecord counting = average;
        TypeCalculateOneSigma(c.kind, 1, 1, counting, *r);
        EXPECT_NEAR(counting.Sigmas[1], c.counting, 1e-4) << "kind " << c.kind << " time " << c.time;
    }
}

// Five lines give three stage lines, the last with line 5 alone.
TEST_F(CountsPrintoutTest, StageCoordinatesTwoLinesToALine) {
    auto r = test::SmallSample(1, 5);
    r->CorrectedCounts.Redim(MAXCHAN + 1, MAXROW);
    // The fourth line is deleted but keeps its place in the pairs and prints as "4B".
    r->Status[4] = 0;
    for (int j = 1; j <= 5; ++j)
        for (int axis = 1; axis <= 3; ++axis) r->StagePositions[j][axis] = static_cast<float>(j) + axis / 10.0f;
    TypeCounts(0, *r);
    const Lines lines = Logged();
    // Looks for the table by its title, because the description and the warnings above it take up
    // a number of lines that this test does not care about.
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != "Stage (or Beam Deflection) Coordinate Positions:") ++at;
    ASSERT_LT(at + 4, lines.size());
    EXPECT_EQ(lines[at + 1], "          X          Y          Z                 X          Y          Z ");
    EXPECT_EQ(lines[at + 2], "    1G   1.100000   1.200000   1.300000     2G   2.100000   2.200000   2.300000 ");
    EXPECT_EQ(lines[at + 3], "    3G   3.100000   3.200000   3.300000     4B   4.100000   4.200000   4.300000 ");
    EXPECT_EQ(lines[at + 4], "    5G   5.100000   5.200000   5.300000 ");
    EXPECT_EQ(lines[at + 5], "");
}

// The beam centre and the fiducial points show the axes the stage has.
TEST_F(CountsPrintoutTest, BeamCentreAndFiducialsByStageAxes) {
    s->BeamDeflectionFlags = true;
    s->Magnification = 400;
    s->BeamXSize = 0.5f;
    s->BeamYSize = 25;
    // Four axes are filled for both cases, so in the first one the values 3 and 4 are there and
    // must be left out because the stage has two motors.
    for (int axis = 1; axis <= 4; ++axis) s->BeamCenter[axis] = static_cast<float>(axis);
    s->FiducialSetNumbers = 2;
    s->FidDescription = "Mount A";
    for (int i = 1; i <= 3; ++i)
        for (int axis = 1; axis <= 4; ++axis) s->FidPositions[i][axis] = static_cast<float>(10 * i + axis);
    struct Case {
        int axes;
        std::string centre, fiducial1;
    };
    const Case cases[] = {
        {2, "Beam Center Stage Position:  1.00000 2.00000", " 1  11.0000 12.0000"},
        {4, "Beam Center Stage Position:  1.00000 2.00000 3.00000 4.00000", " 1  11.0000 12.0000 13.0000 14.0000"},
    };
    for (const Case& c : cases) {
        Clear();
        // Replaces the three motors that SetUp chose. The fourth axis also needs a label, which
        // stands at index 5, behind the spectrometer and the first three axes.
        Settings.NumberOfStageMotors = static_cast<std::int16_t>(c.axes);
        Tables.MotorLabels[5] = "W";
        TypeCounts(0, *s);
        const Lines lines = Logged();
        // Returns the line that follows the given one. The loop stops one line early so that there
        // is a next line to return, and a missing heading shows up as "(missing)" in the failure.
        auto after = [&](const std::string& line) {
            for (std::size_t k = 0; k + 1 < lines.size(); ++k)
                if (lines[k] == line) return lines[k + 1];
            return std::string("(missing)");
        };
        EXPECT_EQ(after("Beam Deflection at  400 Magnification (0.5 x 25 microns)"), c.centre) << c.axes;
        EXPECT_EQ(after("Sample Coordinates Referenced to Fiducial Set  2 Mount A"), c.fiducial1) << c.axes;
    }
}

TEST_F(CountsPrintoutTest, DebugSectionsOfAnUnknown) {
    Flags.DebugMode = true;
    s->UnknownCountFactor[1][2] = 2.5f;
    s->UnknownMaxCount[3][1] = 25000;
    s->IntegratedChannelsFlag = true;
    s->IntegratedIntensitiesUseFlags = true;
    // The integrated arrays have to be given their size before the loop writes to them. Positions
    // and intensities have the point as their first index, then the channel and the line.
    s->InteIncrements.Redim(MAXCHAN, MAXROW);
    s->IntePositions.Redim(3, MAXCHAN, MAXROW);
    s->InteIntensities.Redim(3, MAXCHAN, MAXROW);
    s->InteOnCount.Redim(MAXCHAN, MAXROW);
    for (int j = 1; j <= 3; ++j) {
        // Three points in channel 1 make the third one the stop: position 103 and intensity 30.
        // The other two channels have no points and print zeros.
        s->InteIncrements(1, j) = 3;
        for (int p = 1; p <= 3; ++p) {
            s->IntePositions(p, 1, j) = static_cast<float>(100 + p);
            s->InteIntensities(p, 1, j) = static_cast<float>(10 * p);
        }
        // The integrated peak intensity is read from here and not worked out from the points, so
        // it gets a value, 55, that none of them has.
        s->InteOnCount(1, j) = 55;
    }
    TypeCounts(0, *s);
    const Lines lines = Logged();
    // Returns up to `n` lines after a title and stops at the end of the log. A title that was not
    // found comes back inside the result, so the failure names it.
    auto rowsAfter = [&](const std::string& title, std::size_t n) {
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k] == title) return Lines(lines.begin() + static_cast<long>(k + 1), lines.begin() + static_cast<long>(std::min(lines.size(), k + 1 + n)));
        return Lines{"(missing " + title + ")"};
    };
    // These rows come from the arrays by channel, which SetUp does not fill. Current and size
    // therefore print as .00 although the sample as a whole has a beam current of 20.
    EXPECT_EQ(rowsAfter("Condition Arrays:", 4),
              (Lines{"ELEM:    Si ka   Fe ka Mg ka-D", "KILO:    15.00   15.00   15.00", "CURR:      .00     .00     .00",
                     "SIZE:      .00     .00     .00"}));
    EXPECT_EQ(rowsAfter("Unknown Count Factors:", 4),
              (Lines{"ELEM:    Si ka   Fe ka Mg ka-D", "    7G       1     2.5       1", "    8B       1       1       1",
                     "    9G       1       1       1"}));
    EXPECT_EQ(rowsAfter("Unknown Max Counts (\"----\" indicates default max count):", 4),
              (Lines{"ELEM:    Si ka   Fe ka Mg ka-D", "    7G    ----    ----    ----", "    8B    ----    ----    ----",
                     "    9G   25000    ----    ----"}));
    EXPECT_EQ(rowsAfter("Sample Contains Integrated Intensity Data", 1),
              (Lines{"Use Integrated Intensity Data For Calculations Flag is On"}));
    EXPECT_EQ(rowsAfter("Integrated Number of Points:", 1), (Lines{"    7G       3       0       0"}));
    EXPECT_EQ(rowsAfter("Integrated Stop Positions:", 1), (Lines{"    7G 103.000 .000000 .000000"}));
    EXPECT_EQ(rowsAfter("Integrated Stop Intensities:", 1), (Lines{"    7G 30.0000 .000000 .000000"}));
    EXPECT_EQ(rowsAfter("Integrated Peak Intensities:", 1), (Lines{"    7G 55.0000 .000000 .000000"}));
}

// A value that is not a number stops the printout under its name; what was
// written stays and the record is as it was.
TEST_F(CountsPrintoutTest, ANonFiniteValueStopsThePrintout) {
    // `title` is the name of the print function expected on the message box, and `lastLine` the
    // last line that was complete before the bad value was met.
    struct Case {
        std::function<void(SampleRecord&)> spoil;
        std::function<void(const SampleRecord&)> print;
        const char* title;
        const char* lastLine;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The deleted line 8 is printed but not averaged.
    const Case cases[] = {
        {[&](SampleRecord& r) { r.CorrectedCounts(2, 2) = nan; }, [](const SampleRecord& r) { TypeCounts(0, r); },
         "TypeCounts", "    7G  1010.0  2010.0  3010.0  20.000"},
        {[&](SampleRecord& r) { r.CorrectedCounts(4, 2) = -inf; }, [](const SampleRecord& r) { TypeNewCounts(r); },
         "TypeNewCounts", "    7G  1010.0  2010.0  3010.0  20.000"},
        {[&](SampleRecord& r) { r.OnCountTime[1][1] = inf; }, [](const SampleRecord& r) { TypeWaveCounts(1, r); },
         "TypeWaveCounts", "ORDER:               1               2               3"},
    };
    for (const Case& c : cases) {
        Clear();
        // The boxes are emptied for each case as well, because exactly one is expected after the
        // print call.
        op().boxes.clear();
        // Each case spoils its own copy, so the bad value of one case does not reach the next.
        auto r = std::make_unique<SampleRecord>(*s);
        if (std::string(c.title) == "TypeWaveCounts") r->Types = 3;
        c.spoil(*r);
        // Taken after the value was spoiled and before the print call, so the comparison at the
        // end shows what the printout did and not what the test did.
        const auto before = std::make_unique<SampleRecord>(*r);
        EXPECT_THROW(c.print(*r), Abort) << c.title;
        ASSERT_EQ(op().boxes.size(), 1u) << c.title;
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, "Overflow");
        const Lines lines = Logged();
        ASSERT_FALSE(lines.empty());
        // The row with the bad value leaves no partial text behind: the log ends with the last
        // full row before it.
        EXPECT_EQ(lines.back(), c.lastLine) << c.title;
        // A NaN is not equal to itself, so two NaNs in the same place are accepted through isnan.
        // The infinities compare as equal and need no such care.
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i)
                EXPECT_TRUE(r->CorrectedCounts(i, j) == before->CorrectedCounts(i, j) ||
                            (std::isnan(r->CorrectedCounts(i, j)) && std::isnan(before->CorrectedCounts(i, j))));
        EXPECT_EQ(r->OnCountTime[1][1], before->OnCountTime[1][1]);
        EXPECT_EQ(r->Status, before->Status);
    }
}

// The operator's locale writes a decimal comma; the log keeps the point.
TEST_F(CountsPrintoutTest, ACommaDecimalLocaleChangesNoByte) {
    // Debug mode adds the longest set of tables, so more kinds of number pass through the comma
    // locale.
    Flags.DebugMode = true;
    TypeCounts(0, *s);
    const Lines plain = Logged();
    Clear();
    {
        // The locale lasts to the end of this block, so the log is read and compared after it has
        // gone.
        test::CommaDecimalLocale comma;
        TypeCounts(0, *s);
    }
    EXPECT_EQ(Logged(), plain);
    // Two empty logs would also be equal; this makes sure there was something to compare.
    EXPECT_GT(plain.size(), 50u);
}

// Hand-checked: statistics over lines 7 and 9 (line 8 deleted): channel 1
// 1010 and 1030 give 1020, deviation 14.1, standard error 10 and 1.4 %; the
// counting sigma sqrt(1020 x 10 s) / 10 s = 10.1 and SIGR 14.1 / 10.1 = 1.40;
// the beam 20 and 22 gives 21 and 1.414.
TEST_F(CountsPrintoutTest, CountsWithEveryHeaderSection) {
    EveryHeader();
    TypeCounts(0, *s);
    // The other channels follow the same way: Mg has sqrt(3020 x 10) / 10 = 17.4 and SIGR 14.1 /
    // 17.4 = .81. The standard error is 14.1 / sqrt(2) = 10.0 for two good lines. The beam column
    // has an average and a deviation but no entry in the rows below them.
    EXPECT_EQ(Logged(), (Lines{
        "",
        "Un    4 Olivine",
        "TakeOff =  40   KiloVolts =  15    Beam Current =  20   Beam Size =  0",
        "Number of Data Lines:  3               Number of 'Good' Data Lines:  2",
        "WARNING- Deadtime Correction is disabled",
        "WARNING- Beam Drift Correction is disabled",
        "",
        "Stage (or Beam Deflection) Coordinate Positions:",
        "          X          Y          Z                 X          Y          Z ",
        "    7G   2.750000   5.250000   7.750000     8B   3.000000   5.500000   8.000000 ",
        "    9G   3.250000   5.750000   8.250000 ",
        "",
        "Beam Deflection at  2000 Magnification (0.5 x 0.25 microns)",
        "Beam Center Stage Position:  10.0000 20.0000 30.0000",
        "",
        "Sample Coordinates Referenced to Fiducial Set  3 Mount 2",
        " 1  1.50000 2.00000 2.50000",
        " 2  2.50000 3.00000 3.50000",
        " 3  3.50000 4.00000 4.50000",
        "",
        "Sample Based On Sample Setup Number: 2 (Forsterite)",
        "",
        "Sample Based On Multiple Sample Setup Numbers:",
        " 1 (Fayalite)",
        " 2 (Forsterite)",
        "",
        "Sample Based On File Setup: /data/runs/OLD.MDB (12)",
        "",
        "Sample is a Volatile Self-Calibration Acquisition Type Sample",
        "",
        "On and Off Peak Positions:",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "ONPEAK 100.000 100.000 100.000",
        "OFFSET .000000 .000000 .000000",
        "HIPEAK 110.000 110.000 110.000",
        "LOPEAK 90.0000 90.0000 90.0000",
        "HI-OFF 10.0000 10.0000 10.0000",
        "LO-OFF -10.000 -10.000 -10.000",
        "",
        "Last (Current) On and Off Peak Count Times: ",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "BGD:       OFF     OFF     OFF",
        "SPEC:        1       1       1",
        "CRYST:     TAP     TAP     TAP",
        "ORDER:       1       2       3",
        "ONTIM:   10.00   10.00   10.00",
        "HITIM:    5.00    5.00    5.00",
        "LOTIM:    5.00    5.00    5.00",
        "",
        "Sample Contains Integrated Intensity Data",
        "Use Integrated Intensity Data For Calculations Flag is Off",
        "",
        "On-Peak (off-peak corrected) or MAN On-Peak X-ray Counts (and Faraday Current):",
        "ELEM:    Si ka   Fe ka Mg ka-D  BEAM  ",
        "BGD:       OFF     OFF     OFF",
        "MOTOR:       1       1       1",
        "CRYST:     TAP     TAP     TAP",
        "ORDER:       1       2       3",
        "    7G  1010.0  2010.0  3010.0  20.000",
        "    8B  5000.0  5000.0  5000.0  99.000",
        "    9G  1030.0  2030.0  3030.0  22.000",
        "",
        "AVER:   1020.0  2020.0  3020.0  21.000",
        "SDEV:     14.1    14.1    14.1   1.414",
        "1SIG:     10.1    14.2    17.4",
        "SIGR:     1.40    1.00     .81",
        "SERR:     10.0    10.0    10.0",
        "%RSD:      1.4      .7      .5",
        "",
    }));
}

// The one sigma of new counts: sqrt(1020) / sqrt(21 / 20) / sqrt(10) = 9.9.
TEST_F(CountsPrintoutTest, NewCounts) {
    TypeNewCounts(*s);
    // This table prints the beam values without a BEAM heading, and has no SIGR row. The one sigma
    // of Si is 9.9 here and 10.1 in the mode 0 table, because here it is divided by the root of
    // the beam ratio 21 / 20. The stage positions and the two warnings are absent as well.
    EXPECT_EQ(Logged(), (Lines{
        "",
        "Un    4 Olivine",
        "TakeOff =  40   KiloVolts =  15    Beam Current =  20   Beam Size =  0",
        "",
        "On and Off Peak Positions:",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "ONPEAK 100.000 100.000 100.000",
        "OFFSET .000000 .000000 .000000",
        "HIPEAK 110.000 110.000 110.000",
        "LOPEAK 90.0000 90.0000 90.0000",
        "HI-OFF 10.0000 10.0000 10.0000",
        "LO-OFF -10.000 -10.000 -10.000",
        "",
        "Last (Current) On and Off Peak Count Times: ",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "BGD:       OFF     OFF     OFF",
        "SPEC:        1       1       1",
        "CRYST:     TAP     TAP     TAP",
        "ORDER:       1       2       3",
        "ONTIM:   10.00   10.00   10.00",
        "HITIM:    5.00    5.00    5.00",
        "LOTIM:    5.00    5.00    5.00",
        "",
        "Off-Peak Corrected or MAN On-Peak X-ray Counts:",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "    7G  1010.0  2010.0  3010.0  20.000",
        "    8B  5000.0  5000.0  5000.0  99.000",
        "    9G  1030.0  2030.0  3030.0  22.000",
        "",
        "AVER:   1020.0  2020.0  3020.0  21.000",
        "SDEV:     14.1    14.1    14.1   1.414",
        "1SIG:      9.9    13.9    17.0",
        "SERR:     10.0    10.0    10.0",
        "%RSD:      1.4      .7      .5",
        "",
    }));
}

// With points in positions; without points the quick and the normal count
// times, and neither stage position nor counts.
TEST_F(CountsPrintoutTest, WavescanWithAndWithoutPoints) {
    Wavescan();
    TypeWaveCounts(1, *s);
    // No data rows means a wavescan without points. The stage position and the counts fall away,
    // and the time comes from the last settings: type 2 takes the quick 0.25, type 1 the normal
    // 1.5.
    s->DataRows = 0;
    s->WavescanAcquisitionTypes = 2;
    // The first argument chooses the unit in the heading: 1 gives "Spectro" and 2 gives "Angstro".
    TypeWaveCounts(2, *s);
    s->WavescanAcquisitionTypes = 1;
    TypeWaveCounts(1, *s);
    // The log is not cleared between the three calls, so the expected text holds the three
    // printouts one after another.
    EXPECT_EQ(Logged(), (Lines{
        "",
        "Wa    4 Olivine",
        "TakeOff =  40   KiloVolts =  15    Beam Current =  20   Beam Size =  0",
        "",
        "Stage position of first data point:",
        "    7G  2.75000  5.25000  7.75000 ",
        "",
        "ELEM:  Spectro   Si ka Spectro   Fe ka Spectro Mg ka-D  BEAM  ",
        "SPEC:                1               1               1",
        "CRYST:             TAP             TAP             TAP",
        "ORDER:               1               2               3",
        "WVTIM:            2.00            2.00            2.00",
        "",
        "Corrected Wavescan Positions and Counts:",
        "    7G 101.000  1010.0 101.000  2010.0 101.000  3010.0    20.3",
        "    8B 102.000  5000.0 102.000  5000.0 102.000  5000.0    20.5",
        "    9G 103.000  1030.0 103.000  2030.0 103.000  3030.0    20.8",
        "",
        "Wa    4 Olivine",
        "TakeOff =  40   KiloVolts =  15    Beam Current =  20   Beam Size =  0",
        "",
        "ELEM:  Angstro   Si ka Angstro   Fe ka Angstro Mg ka-D  BEAM  ",
        "SPEC:                1               1               1",
        "CRYST:             TAP             TAP             TAP",
        "ORDER:               1               2               3",
        "WVTIM:             .25             .25             .25",
        "",
        "Wa    4 Olivine",
        "TakeOff =  40   KiloVolts =  15    Beam Current =  20   Beam Size =  0",
        "",
        "ELEM:  Spectro   Si ka Spectro   Fe ka Spectro Mg ka-D  BEAM  ",
        "SPEC:                1               1               1",
        "CRYST:             TAP             TAP             TAP",
        "ORDER:               1               2               3",
        "WVTIM:            1.50            1.50            1.50",
    }));
}

// Per-channel conditions replace the description's condition line; the
// Faraday currents of the channels average over lines 7 and 9.
TEST_F(CountsPrintoutTest, CombinedConditionSample) {
    Combined();
    TypeCounts(0, *s);
    // The CURR row shows the set current of 20 for each channel, while the measured currents have
    // the table below it. The BEAM column of the counts still comes from the beam row of the
    // corrected counts, so it reads the same as without combined conditions.
    EXPECT_EQ(Logged(), (Lines{
        "",
        "Un    4 Olivine",
        "Number of Data Lines:  3               Number of 'Good' Data Lines:  2",
        "WARNING- Deadtime Correction is disabled",
        "WARNING- Beam Drift Correction is disabled",
        "",
        "Stage (or Beam Deflection) Coordinate Positions:",
        "          X          Y          Z                 X          Y          Z ",
        "    7G   2.750000   5.250000   7.750000     8B   3.000000   5.500000   8.000000 ",
        "    9G   3.250000   5.750000   8.250000 ",
        "",
        "On and Off Peak Positions:",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "ONPEAK 100.000 100.000 100.000",
        "OFFSET .000000 .000000 .000000",
        "HIPEAK 110.000 110.000 110.000",
        "LOPEAK 90.0000 90.0000 90.0000",
        "HI-OFF 10.0000 10.0000 10.0000",
        "LO-OFF -10.000 -10.000 -10.000",
        "",
        "Last (Current) On and Off Peak Count Times: ",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "BGD:       OFF     OFF     OFF",
        "SPEC:        1       1       1",
        "CRYST:     TAP     TAP     TAP",
        "ORDER:       1       2       3",
        "ONTIM:   10.00   10.00   10.00",
        "HITIM:    5.00    5.00    5.00",
        "LOTIM:    5.00    5.00    5.00",
        " ",
        "ELEM:    Si ka   Fe ka   Mg ka",
        "TAKE:     40.0    40.0    40.0",
        "KILO:     15.0    20.0    25.0",
        "CURR:     20.0    20.0    20.0",
        "SIZE:      1.0     1.0     1.0",
        "METH:        0       1       0",
        "STRI:          Spot5um        ",
        "",
        "Faraday Currents:",
        "ELEM:    Si ka   Fe ka Mg ka-D",
        "    7G  11.000  12.000  13.000",
        "    8B  21.000  22.000  23.000",
        "    9G  31.000  32.000  33.000",
        "",
        "AVER:   21.000  22.000  23.000",
        "SDEV:   14.142  14.142  14.142",
        "",
        "On-Peak (off-peak corrected) or MAN On-Peak X-ray Counts (and Faraday Current):",
        "ELEM:    Si ka   Fe ka Mg ka-D  BEAM  ",
        "BGD:       OFF     OFF     OFF",
        "MOTOR:       1       1       1",
        "CRYST:     TAP     TAP     TAP",
        "ORDER:       1       2       3",
        "    7G  1010.0  2010.0  3010.0  20.000",
        "    8B  5000.0  5000.0  5000.0  99.000",
        "    9G  1030.0  2030.0  3030.0  22.000",
        "",
        "AVER:   1020.0  2020.0  3020.0  21.000",
        "SDEV:     14.1    14.1    14.1   1.414",
        "1SIG:     10.1    14.2    17.4",
        "SIGR:     1.40    1.00     .81",
        "SERR:     10.0    10.0    10.0",
        "%RSD:      1.4      .7      .5",
        "",
    }));
}

}  // namespace
}  // namespace tarvelin
