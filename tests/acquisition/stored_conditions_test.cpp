// Conditions a run file holds as an earlier version, a hand edit or another
// program wrote them, where they live: the run's options, a sample's own
// conditions and a combined-conditions sample's channels. Each loads as
// stored; one the instrument cannot be set to is refused when an
// acquisition starts at it, naming the sample, the quantity, the value and
// its range, before anything is sent; nothing else is blocked. The files are
// damaged with SQL after the program wrote them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sample_conditions.h"
#include "database/sample_rows.h"
#include "sample_acquisition_fixture.h"

namespace tarvelin {
namespace {

class StoredConditions : public test::SampleAcquisitionTest {
protected:
    // The start of an acquisition on the run's last sample: its refusal, or
    // "" when it started, measured its line and stored it.
    std::string StartOn(std::int16_t row) {
        Settle();
        op().boxes.clear();
        const long lines = Rows("Line");
        try {
            Start();
        } catch (const Abort&) {
            EXPECT_FALSE(Flags.SampleInProgress);
            EXPECT_EQ(Rows("Line"), lines);
            EXPECT_EQ(op().boxes.size(), 1u);
            if (op().boxes.empty()) return "no box";
            EXPECT_EQ(op().boxes.back().title, "AcquireStartSample");
            return op().boxes.back().text;
        }
        RunToEnd();
        EXPECT_EQ(Row(row).DataRows, 1);
        for (const test::ShownBox& b : op().boxes) ADD_FAILURE() << b.title << ": " << b.text;
        return "";
    }

    static std::string Refusal(std::int16_t row, const std::string& what) {
        return "Sample " + SampleGetString(row) + " " + what +
               ". Please set the sample's analytical conditions again, or start a new sample, and try again.";
    }
};

// A sample's own conditions, stored in its row and, as every sample that
// does not combine conditions holds them, in its channels.
TEST_F(StoredConditions, ASamplesConditionsTheInstrumentCannotBeSetToAreRefusedByNameAtTheStart) {
    const struct Case {
        const char* sample;   // column of table Sample
        const char* channel;  // the same in table Element
        const char* stored;
        const char* refused;  // after "holds "; empty when the acquisition runs
    } cases[] = {
        {"KiloVolts", "KilovoltsArray", "150", "kilovolts 150 kV, which the instrument cannot be set to (must be "
                                               "between 1 and 100)"},
        {"KiloVolts", "KilovoltsArray", "0", "kilovolts 0 kV, which the instrument cannot be set to (must be "
                                             "between 1 and 100)"},
        {"BeamCurrents", "BeamCurrentArray", "1500",
         "beam current 1500 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {"BeamCurrents", "BeamCurrentArray", "0.05",
         "beam current 0.05 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {"BeamCurrents", "BeamCurrentArray", "-20",
         "beam current -20 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {"BeamSizes", "BeamSizeArray", "600",
         "beam size 600 um, which the instrument cannot be set to (must be between 0 and 500)"},
        {"BeamSizes", "BeamSizeArray", "-5",
         "beam size -5 um, which the instrument cannot be set to (must be between 0 and 500)"},
        {"TakeOffs", "TakeoffArray", "91",
         "takeoff 91 degrees, which the instrument cannot be set to (must be between 1 and 90)"},
        // The ends themselves are sent.
        {"KiloVolts", "KilovoltsArray", "100", ""},
        {"BeamCurrents", "BeamCurrentArray", "0.1", ""},
        {"BeamCurrents", "BeamCurrentArray", "1000", ""},
        {"BeamSizes", "BeamSizeArray", "0", ""},
        {"BeamSizes", "BeamSizeArray", "500", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.stored);
        const std::int16_t row = Add(Sample(2, "Basalt"));
        const std::string r = std::to_string(row);
        AlterFile("UPDATE Sample SET " + std::string(c.sample) + " = " + c.stored + " WHERE RowOrder = " + r);
        AlterFile("UPDATE Element SET " + std::string(c.channel) + " = " + c.stored + " WHERE ElementToRow = " + r);
        const std::string refusal = StartOn(row);
        EXPECT_EQ(refusal, *c.refused ? Refusal(row, std::string("holds ") + c.refused) : "");
    }
}

// The magnification is sent where the automation deflects the beam onto its
// point: a stored one the column cannot be set to is refused, naming the
// sample, before anything is sent; without deflection it is never sent and
// blocks nothing.
TEST_F(StoredConditions, AStoredMagnificationTheColumnCannotBeSetToIsRefusedByNameWhereItIsSent) {
    const struct Case {
        const char* stored;
        bool deflected;
        const char* refused;
    } cases[] = {
        {"-400", true, "magnification -400, which the instrument cannot be set to (must be between 10 and 100000)"},
        {"5", true, "magnification 5, which the instrument cannot be set to (must be between 10 and 100000)"},
        {"100001", true,
         "magnification 100001, which the instrument cannot be set to (must be between 10 and 100000)"},
        {"-400", false, ""},
    };
    Settings.MagnificationPresent = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.deflected ? " deflected" : ""));
        const std::int16_t row = Add(Sample(2, "Basalt"));
        AlterFile("UPDATE Sample SET Magnification = " + std::string(c.stored) +
                  " WHERE RowOrder = " + std::to_string(row));
        RunOptions.UseBeamDeflection = c.deflected;
        Flags.AutomateInProgress = c.deflected;
        if (c.deflected) {
            Settle();
            op().boxes.clear();
            const SampleRecord s = Row(row);
            EXPECT_THROW(AcquireCheckSendable(s, "AcquireStartSample"), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes.back().text, Refusal(row, std::string("holds ") + c.refused));
            Flags.AutomateInProgress = false;
            continue;
        }
        EXPECT_EQ(StartOn(row), "");
    }
    RunOptions.UseBeamDeflection = false;
}

// A combined-conditions sample sends each channel's own conditions as its
// spectrometer reaches it: a channel the instrument cannot be set to refuses
// the start, named; one whose acquisition is disabled is never sent and
// blocks nothing.
TEST_F(StoredConditions, ACombinedChannelTheInstrumentCannotBeSetToIsRefusedByNameAtTheStart) {
    const struct Case {
        const char* column;
        const char* stored;
        int channel;
        bool disabled;
        const char* refused;
    } cases[] = {
        {"KilovoltsArray", "150", 1, false,
         "channel 1 (Fe ka) holds kilovolts 150 kV, which the instrument cannot be set to (must be between 1 and "
         "100)"},
        {"BeamCurrentArray", "-20", 2, false,
         "channel 2 (Mn ka) holds beam current -20 nA, which the instrument cannot be set to (must be between 0.1 "
         "and 1000)"},
        {"BeamSizeArray", "600", 2, false,
         "channel 2 (Mn ka) holds beam size 600 um, which the instrument cannot be set to (must be between 0 and "
         "500)"},
        {"KilovoltsArray", "150", 1, true, ""},
        {"KilovoltsArray", "20", 1, false, ""},
    };
    Spectrometers.CurrentCrystals[2] = "LIF";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.stored + " channel " + std::to_string(c.channel));
        SampleRecord s;
        InitSample(s);
        s.Types = 2;
        s.Names = "Combined";
        s.TakeOffs = 40;
        s.KiloVolts = 15;
        s.BeamCurrents = 20;
        s.BeamSizes = 1;
        AddChannel(s, "Fe", 1, 1, "LIF");
        AddChannel(s, "Mn", 2, 1, "LIF");
        const std::int16_t row = Add(s);
        const std::string r = std::to_string(row);
        AlterFile("UPDATE Sample SET CombinedConditionsFlag = -1 WHERE RowOrder = " + r);
        AlterFile("UPDATE Element SET " + std::string(c.column) + " = " + c.stored + ", DisableAcqFlag = " +
                  (c.disabled ? "1" : "0") + " WHERE ElementToRow = " + r +
                  " AND ElementOrder = " + std::to_string(c.channel));
        const std::string refusal = StartOn(row);
        EXPECT_EQ(refusal, *c.refused ? Refusal(row, c.refused) : "");
    }
}

// The run's default conditions load as stored, and a sample made at them is
// refused by name when acquired; a nominal beam that is no beam current
// loads as not measured and does not block the acquisition. One that is no
// number is refused as the run's options load, naming the file, the table,
// the column and the value, and changes nothing.
TEST_F(StoredConditions, RunOptionsLoadAsStoredOrNotMeasuredAndOnlyASampleMadeAtUnsendableOnesIsRefused) {
    const struct Case {
        const char* sql;
        const char* refused;
        const char* atLoad = "";  // the column the load refuses
    } cases[] = {
        {"UPDATE Run SET DefaultKilovolts = 150",
         "holds kilovolts 150 kV, which the instrument cannot be set to (must be between 1 and 100)"},
        {"UPDATE Run SET DefaultBeamCurrent = 0.05",
         "holds beam current 0.05 nA, which the instrument cannot be set to (must be between 0.1 and 1000)"},
        {"UPDATE Run SET DefaultKilovolts = NULL", "", "DefaultKilovolts"},
        {"UPDATE Run SET DefaultBeamSize = 'nan'", "", "DefaultBeamSize"},
        {"UPDATE Run SET NominalBeam = NULL", "", "NominalBeam"},
        {"UPDATE Run SET NominalBeam = 'nan'", "", "NominalBeam"},
        {"UPDATE Run SET NominalBeam = 9e39", "", "NominalBeam"},
        {"UPDATE Run SET NominalBeam = -20", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Settings.DefaultKiloVolts = 15;
        Settings.DefaultBeamCurrent = 20;
        Settings.DefaultBeamSize = 1;
        ProgramData.NominalBeam = 20;
        DataRun(2);
        AlterFile(c.sql);
        if (*c.atLoad) {
            op().boxes.clear();
            EXPECT_THROW(DataRun(1), Abort);
            ASSERT_EQ(op().boxes.size(), 1u);
            EXPECT_EQ(op().boxes[0].text.rfind(Files.RunFileName + ": table Run, column " + c.atLoad + " holds ", 0),
                      0u)
                << op().boxes[0].text;
            EXPECT_EQ(Settings.DefaultKiloVolts, 15);
            EXPECT_EQ(Settings.DefaultBeamSize, 1);
            EXPECT_EQ(ProgramData.NominalBeam, 20);
            op().boxes.clear();
            continue;
        }
        DataRun(1);
        // A new sample takes the run's conditions.
        SampleRecord s = Sample(2, "New");
        s.KiloVolts = 0;
        s.BeamCurrents = 0;
        s.BeamSizes = ProgramData.NotAnalyzedValue;
        DataMakeNewSample(s.Types, s);
        SampleConditionsToChannels(s);
        DataReplaceAddSample(0, SampleIndex.NumberOfSamples, s);
        CurrentUpdateCurrent(s);
        const std::int16_t row = SampleIndex.NumberOfSamples;
        const std::string refusal = StartOn(row);
        EXPECT_EQ(refusal, *c.refused ? Refusal(row, c.refused) : "");
        EXPECT_GE(ProgramData.NominalBeam, 0);
    }
}

}  // namespace
}  // namespace tarvelin
