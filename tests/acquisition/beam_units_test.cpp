// The beam current through the whole road on the simulated instrument (Fe ka
// and Si ka): standards at 20 nA and an unknown at 40 nA acquired with the beam read on
// every line, on none or on some, saved, rewritten and reopened, analysed
// against a nominal beam of 30 nA. Whatever the counts-to-current factor and
// wherever the set current stands in for a reading, every element, detection
// limit and one-sigma error comes out as with every beam read.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_driver.h"
#include "analysis/detection_limits.h"
#include "base/random.h"
#include "base/sample_conditions.h"
#include "physics/line_results.h"
#include "physics/type_helpers.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

constexpr float kStandardBeam = 20;  // nA
constexpr float kUnknownBeam = 40;
constexpr float kNominalBeam = 30;
constexpr int kLines = 3;

// What an analysis of the unknown gives, by channel and line.
struct Results {
    std::vector<float> weights, limits, sigmas;
};

class BeamUnits : public test::SampleAcquisitionTest {
protected:
    // A new run holding the two standards, with the nominal beam and drift
    // correction on.
    void OpenBeamRun(const std::string& name) {
        OpenRun(ProgramData.ProgramVersion, name);
        SampleIndex = {};
        ProgramData.NominalBeam = kNominalBeam;
        RunOptions.UseBeamDriftCorrectionFlag = true;
        RunOptions.StdUnkMeasureFaradayFlag = true;
        DataRun(2);
        ListTwoStandards();
    }

    // Fe ka on spectrometer 1 (LIF) and Si ka on spectrometer 2 (PET), both
    // with off-peak backgrounds.
    static SampleRecord Analysed(std::int16_t type, const std::string& name, std::int16_t number = 0) {
        SampleRecord s = Sample(type, name, number);
        s.AnalyzedChannelCount = s.ChannelCount = 1;
        AddChannel(s, "Si", 2, 1, "PET");
        s.BackgroundType[2] = 0;
        return s;
    }

    void MeasureBeam(bool read) {
        RunOptions.StdUnkMeasureFaradayFlag = read;
        DataRun(2);
    }

    void AcquireLine() {
        Start();
        RunToEnd();
        ASSERT_FALSE(Flags.SampleInProgress);
        Settle();
    }

    // The standards, then the unknown with its lines; the unknown's row.
    std::int16_t AcquireAll(bool standardsRead, const std::vector<bool>& unknownRead) {
        MeasureBeam(standardsRead);
        for (const auto& [name, number] : {std::pair{"Quartz", 101}, std::pair{"Iron", 102}}) {
            Add(Analysed(1, name, static_cast<std::int16_t>(number)));
            AcquireLine();
        }
        SampleRecord unknown = Analysed(2, "glass");
        unknown.BeamCurrents = kUnknownBeam;
        SampleConditionsToChannels(unknown);
        const std::int16_t row = Add(unknown);
        for (const bool read : unknownRead) {
            MeasureBeam(read);
            AcquireLine();
        }
        return row;
    }

    Results Analyse(SampleRecord& s) {
        AnalyzeSingle(records.Context, s, records.StandardSample);
        AnalysisContext& context = records.Context;
        auto totals = std::make_unique<ChannelByLine<float>>();
        auto betas = std::make_unique<ChannelByLine<float>>();
        auto stdCounts = std::make_unique<ChannelByLine<float>>();
        AnalyzeGetCorrectionFactorsError(*totals, *betas, *stdCounts, context.LineResults);
        auto rates = std::make_unique<ChannelByLine<float>>();
        auto kratios = std::make_unique<ChannelByLine<float>>();
        auto corrected = std::make_unique<ChannelByLine<float>>();
        ConvertSigmaIntensityKratio(*rates, *kratios, *corrected, context, s);
        Results r;
        for (int l = 1; l <= s.DataRows; ++l)
            for (int ch = 1; ch <= s.AnalyzedChannelCount; ++ch) {
                r.weights.push_back(context.Analysis.LineWtPercents(ch, l));
                r.sigmas.push_back((*corrected)[ch][l]);
            }
        ConvertDetectionLimits(0, *totals, *stdCounts, context.Analysis, s);
        for (int l = 1; l <= s.DataRows; ++l)
            for (int ch = 1; ch <= s.AnalyzedChannelCount; ++ch)
                r.limits.push_back(context.Analysis.LineConvertedPercents(ch, l));
        return r;
    }
};

void ExpectSame(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_GT(want[i], 0) << what << " " << i;
        EXPECT_NEAR(got[i], want[i], 2e-5f * want[i]) << what << " " << i << " (channel by line)";
    }
}

// On which lines of the unknown the beam is read.
enum Read { Every, None, Some };

std::string Described(float factor, Read unknown, bool standardsRead) {
    return "factor " + std::to_string(factor) + ", unknown read on " +
           (unknown == Every ? "every line" : unknown == None ? "no line" : "lines 1 and 3") +
           (standardsRead ? ", standards read" : ", standards not read");
}

TEST_F(BeamUnits, EveryElementComesOutAsWithEveryBeamReadWhateverTheFactor) {
    struct Case {
        float factor;  // Faraday counts per nA
        Read unknown;  // on which lines of the unknown the beam is read
        bool standardsRead;
    };
    std::vector<Case> cases;
    // The reference first, at a factor other than 1.
    for (const float factor : {100.0f, 2.0f, 1.0f})
        for (const Read unknown : {Every, None, Some})
            for (const bool standardsRead : {true, false}) cases.push_back({factor, unknown, standardsRead});

    Results reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(Described(c.factor, c.unknown, c.standardsRead));
        Settings.FaradayCountsToCurrentFactor = c.factor;
        OpenBeamRun("BEAM" + std::to_string(&c - cases.data()) + ".MDB");
        // The simulated unknown's composition is drawn at its first start.
        Randomize(11);
        std::vector<bool> read(kLines, c.unknown == Every);
        if (c.unknown == Some) read = {true, false, true};
        const std::int16_t row = AcquireAll(c.standardsRead, read);

        // Rewritten whole, as every editor of a stored sample does, and reopened.
        SampleRecord stored = Row(row);
        DataReplaceAddSample(1, row, stored);
        SampleRecord s = Row(row);
        ASSERT_EQ(s.DataRows, kLines);
        for (int l = 1; l <= kLines; ++l) {
            // A reading is held in nA; the file keeps it in Faraday counts.
            EXPECT_FLOAT_EQ(s.OnBeamCount[l], read[l - 1] ? kUnknownBeam : 0) << "line " << l;
            EXPECT_FLOAT_EQ(s.OnBeamCount[l], stored.OnBeamCount[l]) << "line " << l;
            EXPECT_FLOAT_EQ(SampleLineBeam(s, l, 1), kUnknownBeam) << "line " << l;
        }
        {
            Database db = OpenFile();
            Recordset rs = db.Select("SELECT Line.OnBeamCount FROM Line WHERE Line.LineToRow = ? AND Line.LineOrder = 1",
                                     {row});
            ASSERT_FALSE(rs.Eof());
            EXPECT_FLOAT_EQ(rs.Single("OnBeamCount"), read[0] ? kUnknownBeam * c.factor : 0);
        }
        ProgramData.NominalBeam = 0;
        DataRun(1);
        EXPECT_FLOAT_EQ(ProgramData.NominalBeam, kNominalBeam);

        const Results got = Analyse(s);
        if (&c == cases.data()) {
            reference = got;
            continue;
        }
        ExpectSame(got.weights, reference.weights, "weight percent");
        ExpectSame(got.limits, reference.limits, "detection limit");
        ExpectSame(got.sigmas, reference.sigmas, "one-sigma of the concentration");
    }
}

// On the counting interface with a factor of 1 the readings are count rates
// ("cps"), to which no set current converts: a set current stands in only
// where nothing compared with it was read, and a sample that mixes lines
// read and not read, or one read where its standards were not (or the other
// way round), is refused naming the sample and the unit. At a factor of 100
// (nA) every case comes out as with every beam read.
TEST_F(BeamUnits, WithReadingsInCountsASetCurrentNeverStandsBesideAReading) {
    struct Case {
        float factor;
        Read unknown;
        bool standardsRead;
        bool refused;
    };
    const Case cases[] = {
        // The reference first: every beam read, in nA.
        {100, Every, true, false}, {100, None, true, false}, {100, Some, true, false},
        {100, Every, false, false}, {100, None, false, false}, {100, Some, false, false},
        {1, Every, true, false},   {1, None, false, false},  {1, Some, true, true},
        {1, Some, false, true},    {1, None, true, true},    {1, Every, false, true},
    };
    Results reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(Described(c.factor, c.unknown, c.standardsRead));
        Settings.FaradayCountsToCurrentFactor = c.factor;
        // The units the counting interface (type 1) gives at this factor.
        ProgramData.FaradayCurrentUnits = c.factor == 1 ? "cps" : "nA";
        OpenBeamRun("CPS" + std::to_string(&c - cases) + ".MDB");
        Randomize(11);
        std::vector<bool> read(kLines, c.unknown == Every);
        if (c.unknown == Some) read = {true, false, true};
        const std::int16_t row = AcquireAll(c.standardsRead, read);
        SampleRecord s = Row(row);
        op().boxes.clear();
        if (c.refused) {
            EXPECT_THROW(Analyse(s), Abort);
            ASSERT_FALSE(op().boxes.empty());
            const std::string text = op().boxes.back().text;
            EXPECT_NE(text.find("Sample " + TypeLoadString(s) + " has"), std::string::npos) << text;
            EXPECT_NE(text.find("reading in cps"), std::string::npos) << text;
            op().boxes.clear();
            continue;
        }
        const Results got = Analyse(s);
        if (&c == cases) {
            reference = got;
            continue;
        }
        ExpectSame(got.weights, reference.weights, "weight percent");
        ExpectSame(got.limits, reference.limits, "detection limit");
    }
}

}  // namespace
}  // namespace tarvelin
