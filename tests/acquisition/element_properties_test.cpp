// The Element Properties form: its save with every check, its reactions and
// enables, and the empirical PHA defaults of EMPPHA.DAT.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "acquisition/element_properties.h"
#include "acquisition_fixture.h"
#include "analysis/element_editor.h"
#include "base/config_readers.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/file_info_globals.h"
#include "base/table_reader.h"

namespace tarvelin {
namespace {

// Fe ka on spectrometer 1 (label "Sp1"), LIF, of a sample without data.
class ElementPropertiesTest : public test::AcquisitionTest {
protected:
    void SetUp() override {
        AcquisitionTest::SetUp();
        LoadShippedTables();
        for (int m = 1; m <= 2; ++m) Tables.MotUnitsToAngstromMicron[m] = 0.00025757f;
        for (int s = 2; s <= 3; ++s) Tables.ScalerOffPeakDivisors[s] = 100;
        FileInfo.RunFileVersion = 12;
        Files.EmpPHAFile = folder() + "EMPPHA.DAT";
        InitSample(sample);
        sample.Types = 2;
        const int c = AddChannel(sample, "Fe", 1, 1, "LIF");
        sample.OnPeak[c] = 50000;
        sample.HiPeak[c] = 50500;
        sample.LoPeak[c] = 49500;
        sample.NumCat[c] = 2;
        sample.NumOxd[c] = 3;
        sample.DeadTime[c] = 3e-6f;
        sample.BaseLine[c] = 1;
        sample.Window[c] = 4;
        sample.Gain[c] = 32;
        sample.Bias[c] = 1700;
        sample.IntegratedIntensitiesInitialStepSize[c] = 100;
        sample.IntegratedIntensitiesMinimumStepSize[c] = 5;
        Load();
    }
    void Load() {
        GetElmSetElmLoad(1, sample);
        GetElmSetElmLoadForm();
    }

    SampleRecord sample;

private:
    test::Restore<ElementEditorState> editor_{ElementEditor};
    test::Restore<ElementPropertiesForm> form_{ElementForm};
    test::Restore<VocabularyLists> vocabularies_{Vocabularies};
    test::Restore<FileInfoGlobals> info_{FileInfo};
    test::Restore<ProgramFiles> files_{Files};
};

TEST_F(ElementPropertiesTest, TheFormShowsTheChannel) {
    const auto& f = ElementForm;
    EXPECT_EQ(f.FrameCaption, "Enter Element Properties For: Fe ka");
    EXPECT_EQ(f.Motor, "Sp1");
    EXPECT_EQ(f.Crystal, "LIF");
    EXPECT_EQ(std::stof(f.HiPeak), 50500.0f);
    EXPECT_EQ(f.DeadTime, "3.00");
    EXPECT_EQ(f.Bias, "1700.");
    EXPECT_EQ(f.Crystals, (std::vector<std::string>{"PET", "LIF"}));
}

TEST_F(ElementPropertiesTest, EachRefusedFieldNamesItsLimitsAndChangesNothing) {
    const struct Case {
        std::string ElementPropertiesForm::*field;
        const char* value;
        const char* message;  // the start of the refusal; nullptr when stored
    } cases[] = {
        {&ElementPropertiesForm::Element, "Xx", "Element Xx is an invalid element symbol"},
        {&ElementPropertiesForm::XRay, "kc", "Xray kc is an invalid xray symbol"},
        {&ElementPropertiesForm::Cations, "0", "Invalid number of cations"},
        {&ElementPropertiesForm::Oxygens, "10", "Invalid number of oxygens"},
        {&ElementPropertiesForm::Charge, "10.5", "Invalid atomic charge (must be between -10 and 10)"},
        {&ElementPropertiesForm::Charge, "-10", nullptr},
        {&ElementPropertiesForm::ExponentialBase, "-6", nullptr},
        {&ElementPropertiesForm::ExponentialBase, "6.5", "Invalid exponent (must be between -6 and 6)"},
        {&ElementPropertiesForm::Motor, "Sp9", "Invalid spectrometer number or fixed element symbol, try again"},
        {&ElementPropertiesForm::Motor, " ",
         "No spectrometer is chosen for Fe ka: choose a spectrometer number or fixed element symbol (Si, Sp1, Sp2)"},
        {&ElementPropertiesForm::Crystal, "TAP", "Crystal name is not valid for this spectrometer"},
        {&ElementPropertiesForm::OnPeak, "95000",
         "On peak spectrometer position is out of range for LIF crystal (must be between  20000 and  90000)"},
        {&ElementPropertiesForm::LoPeak, "10000", "Low off peak spectrometer position is out of range for LIF"},
        {&ElementPropertiesForm::BaseLine, "10.5", "Invalid PHA baseline (must be between 0 and 10)"},
        {&ElementPropertiesForm::Gain, "1001", "Invalid PHA gain (must be between 0 and 1000)"},
        {&ElementPropertiesForm::Bias, "2001", "Invalid detector bias (must be between 0 and 2000)"},
        {&ElementPropertiesForm::DeadTime, "0.05", "Invalid deadtime micro-seconds (must be between 0.1 and 20)"},
        {&ElementPropertiesForm::DeadTime, "20", nullptr},
        {&ElementPropertiesForm::InitialStep, "1", "Invalid integrated intensity initial step size (must be between  1.666667 and  333.3333)"},
        {&ElementPropertiesForm::MinimumStep, "334", "Invalid integrated intensity minimum step size"},
    };
    for (const Case& c : cases) {
        Load();
        const SampleRecord before = ElementEditor.ElementWorkSample;
        const auto cations = Tables.ElementCations;
        ElementForm.*c.field = c.value;
        op().boxes.clear();
        if (c.message) {
            EXPECT_THROW(GetElmSetElmSave(), Abort) << c.value;
            ASSERT_FALSE(op().boxes.empty()) << c.value;
            EXPECT_EQ(op().boxes.back().title, "GetElmSetElmSave");
            EXPECT_EQ(op().boxes.back().text.rfind(c.message, 0), 0u) << op().boxes.back().text;
            const SampleRecord& after = ElementEditor.ElementWorkSample;
            EXPECT_EQ(after.OnPeak[1], before.OnPeak[1]) << c.value;
            EXPECT_EQ(after.Symbol[1], before.Symbol[1]) << c.value;
            EXPECT_EQ(after.AtomicCharge[1], before.AtomicCharge[1]) << c.value;
            EXPECT_EQ(after.DeadTime[1], before.DeadTime[1]) << c.value;
            EXPECT_EQ(Tables.ElementCations, cations) << c.value;
        } else {
            EXPECT_NO_THROW(GetElmSetElmSave()) << c.value;
            EXPECT_TRUE(op().boxes.empty()) << c.value;
        }
    }
    Load();
    ElementForm.DeadTime = "20";
    GetElmSetElmSave();
    EXPECT_FLOAT_EQ(ElementEditor.ElementWorkSample.DeadTime[1], 2e-5f);
    EXPECT_FLOAT_EQ(Tables.ScalerDeadTimes[2], 2e-5f);
}

TEST_F(ElementPropertiesTest, IntegratedIntensitiesRefuseSameSideOffPeaksAndMAN) {
    const struct Case {
        const char* hi;
        const char* lo;
        bool man;
        const char* message;
    } cases[] = {
        {"50500", "50300", false, "Same side off peaks are not valid for integrated intensity scans"},
        {"49500", "49700", false, "Same side off peaks are not valid for integrated intensity scans"},
        {"50500", "49500", true, "MAN backgrounds are not valid for integrated intensity scans"},
    };
    for (const Case& c : cases) {
        Load();
        ElementForm.HiPeak = c.hi;
        ElementForm.LoPeak = c.lo;
        ElementForm.MAN = c.man;
        ElementForm.Integrated = true;
        EXPECT_THROW(GetElmSetElmSave(), Abort);
        EXPECT_EQ(op().boxes.back().text, c.message);
    }
    // Off-peaks 100 apart: the initial step lies in [d/600, d/3].
    Load();
    ElementForm.HiPeak = "50050";
    ElementForm.LoPeak = "49950";
    ElementForm.InitialStep = "40";
    EXPECT_THROW(GetElmSetElmSave(), Abort);
    EXPECT_EQ(op().boxes.back().text,
              "Invalid integrated intensity initial step size (must be between  .1666667 and  33.33333)");
}

TEST_F(ElementPropertiesTest, RelativeEntryIsStoredAbsoluteAndDataKeepTheSpectrometer) {
    Settings.EnterPositionsRelative = true;
    Load();
    EXPECT_EQ(std::stof(ElementForm.HiPeak), 500.0f);
    EXPECT_EQ(std::stof(ElementForm.LoPeak), -500.0f);
    ElementForm.HiPeak = "600";
    GetElmSetElmSave();
    EXPECT_EQ(ElementEditor.ElementWorkSample.HiPeak[1], 50600.0f);
    EXPECT_EQ(ElementEditor.ElementWorkSample.LoPeak[1], 49500.0f);

    Settings.EnterPositionsRelative = false;
    sample.DataRows = 1;
    Load();
    EXPECT_FALSE(ElementForm.IsEnabled("ComboMotor"));
    EXPECT_FALSE(ElementForm.IsEnabled("CommandDelete"));
    EXPECT_TRUE(ElementForm.IsEnabled("TextCharge"));
    ElementForm.Motor = "Sp2";
    ElementForm.OnPeak = "60000";
    ElementForm.Gain = "5000";  // not checked: not stored
    ElementForm.Charge = "2";
    GetElmSetElmSave();
    const SampleRecord& s = ElementEditor.ElementWorkSample;
    EXPECT_EQ(s.Motor[1], 1);
    EXPECT_EQ(s.OnPeak[1], 50000.0f);
    EXPECT_EQ(s.Gain[1], 32.0f);
    EXPECT_EQ(s.AtomicCharge[1], 2.0f);
}

TEST_F(ElementPropertiesTest, AnEmptyElementRemovesTheChannelAndOxygenMakesResultsElemental) {
    GetElmSetElmDelete();
    GetElmSetElmSave();
    EXPECT_EQ(ElementEditor.ElementWorkSample.Symbol[1], "");

    Load();
    GetElmSetElmChangeElement("O");
    ElementForm.XRay = "ka";
    ElementForm.Crystal = "PET";
    ElementForm.OnPeak = "50000";
    ElementForm.HiPeak = "50500";
    ElementForm.LoPeak = "49500";
    ElementForm.InitialStep = "100";
    ElementForm.MinimumStep = "5";
    GetElmSetElmSave();
    EXPECT_EQ(ElementEditor.ElementWorkSample.OxideOrElementals, 2);
}

TEST_F(ElementPropertiesTest, TheAnalysisAddsNoAnalysedChannel) {
    ElementEditor.GetElmMode = 1;
    GetElmSetElmLoad(2, sample);
    GetElmSetElmLoadForm();
    EXPECT_FALSE(ElementForm.IsEnabled("CommandDelete"));
    ElementForm.Element = "Mn";
    ElementForm.XRay = "ka";
    EXPECT_THROW(GetElmSetElmSave(), Abort);
    EXPECT_EQ(op().boxes.back().text.rfind("You cannot add an analyzed elment to the sample from this window.", 0), 0u);
    EXPECT_EQ(ElementForm.Element, "");  // reloaded from the channel
    EXPECT_EQ(ElementEditor.ElementWorkSample.Symbol[2], "");
}

TEST_F(ElementPropertiesTest, ReactionsProposeAndEnable) {
    // Spectrometer 1 to 2, both with LIF: LIF and the offsets stay.
    GetElmSetElmChangeMotor("Sp2");
    EXPECT_EQ(ElementForm.Crystal, "LIF");
    EXPECT_EQ(std::stof(ElementForm.HiPeak), 50500.0f);
    EXPECT_EQ(std::stof(ElementForm.LoPeak), 49500.0f);

    // A fixed spectrometer: its element and line, MAN, no positions.
    GetElmSetElmChangeMotor("Si");
    EXPECT_EQ(ElementForm.Element, "Si");
    EXPECT_EQ(ElementForm.XRay, "ka");
    EXPECT_TRUE(ElementForm.MAN);
    EXPECT_EQ(ElementForm.OnPeak, "");
    for (const char* c : {"ComboElement", "ComboXRay", "ComboCrystal", "TextOnPeak"})
        EXPECT_FALSE(ElementForm.IsEnabled(c)) << c;

    // MAN selects Linear and disables the model; Off Peak enables it again.
    Load();
    ElementForm.OffPeakType = 4;
    ElementForm.MAN = true;
    GetElmSetElmBackgroundUpdate();
    EXPECT_EQ(ElementForm.OffPeakType, 0);
    EXPECT_FALSE(ElementForm.IsEnabled("TextHiPeak"));
    ElementForm.MAN = false;
    GetElmSetElmBackgroundUpdate();
    EXPECT_TRUE(ElementForm.IsEnabled("TextHiPeak"));

    // A typed element proposes its defaults; an unknown one changes nothing.
    GetElmSetElmChangeElement("Qq");
    EXPECT_EQ(ElementForm.XRay, "ka");
    GetElmSetElmChangeElement("mg");
    EXPECT_EQ(ElementForm.Cations, std::to_string(Tables.ElementCations[12]));
    EXPECT_EQ(ElementForm.XRay, Tables.ElementDefaultXrays[12]);

    // An empty line disables the acquisition fields.
    GetElmSetElmChangeXRay("");
    EXPECT_FALSE(ElementForm.IsEnabled("ComboMotor"));
    EXPECT_FALSE(ElementForm.IsEnabled("TextDeadTime"));
}

TEST_F(ElementPropertiesTest, EmpiricalPHADefaults) {
    const auto run = [&](const std::string& file, int motor, const char* crystal, float keV) {
        WriteFile("EMPPHA.DAT", file);
        float values[4] = {1, 4, 32, 1700};
        GetElmSetElmGetEmpPHA(motor, crystal, keV, values[0], values[1], values[2], values[3]);
        return std::vector<float>(values, values + 4);
    };
    const std::string gain = "1,LIF,6,Gain,100,50,0,0\n";
    EXPECT_NEAR(run(gain, 1, "LIF", 5.9f)[2], 100 * std::log(5.9f) + 50, 1e-3);
    EXPECT_NEAR(run(gain, 1, "LIF", 5.9f)[2], 227.5f, 0.1);
    EXPECT_EQ(run(gain, 1, "LIF", 6.4f)[2], 32.0f);  // above the break, no second segment
    EXPECT_EQ(run("1,lif,0,Bias,0,1650,0,0\n1,LIF,0,Bias,0,1750,0,0\n", 1, "LIF", 3)[3], 1750.0f);
    EXPECT_EQ(run("1,LIF,0,gain,0,99,0,0\n", 1, "LIF", 3)[2], 32.0f);
    EXPECT_EQ(run("2,LIF,0,Gain,0,99,0,0\n", 1, "LIF", 3)[2], 32.0f);
    // A bad field after a good record changes nothing.
    EXPECT_THROW(run("1,LIF,0,Bias,0,1650,0,0\n1,LIF,x,Gain,0,99,0,0\n", 1, "LIF", 3), Abort);
    EXPECT_EQ(op().boxes.back().title, "GetElmSetElmGetEmpPHA");
    float bias = 1700, other = 0;
    std::filesystem::remove(Files.EmpPHAFile);
    GetElmSetElmGetEmpPHA(0, "LIF", 3, other, other, other, bias);  // a fixed spectrometer never reads
    EXPECT_EQ(bias, 1700.0f);
}

}  // namespace
}  // namespace tarvelin
