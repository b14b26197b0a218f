// Virtual standard intensities: the interpolation, the checks of the window's
// entries, the k-factors from the matrix correction, the stored list and its
// lines read back, and the intensity the analysis asks for.

#include <gtest/gtest.h>

#include "base/quantity_ranges.h"
#include "base/text.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "database/run_fixture.h"
#include "physics/physics_fixture.h"
#include "physics/virtual_editor.h"
#include "physics/zaf_record.h"

namespace tarvelin {
namespace {

// Drives the virtual standard editor through its global state, as the window would. Enter runs
// VirtualLoad and then fills in a valid set of entries; Create runs VirtualSave, which moves the
// entries into VirtualWork, and VirtualCreate, after which the k-ratios, the intensity, the list
// line and the row in the Virtual table can be checked. Tests of refusals spoil one entry between
// the two steps. The last test goes the other way and asks for a stored intensity as the analysis
// does. SetUp must finish first, since the entries refer to its spectrometers, crystals and
// standards.
class VirtualEditorTest : public test::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Settings.NumberOfFixedSpecs = 0;
        Settings.NumberOfTunableSpecs = 5;
        Settings.NumberOfStageMotors = 3;
        Settings.DefaultKiloVolts = 15;
        Settings.DefaultTakeOff = 40;
        test::ReadShippedTables();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
        // Spectrometer 1 carries PET and LIF.
        Tables.NumberOfCrystals[1] = 2;
        Tables.CrystalNames[1][1] = "PET";
        Tables.CrystalNames[1][2] = "LIF";
        // The compositions serve the refusals as well as the calculation. Sylvite has no Ar,
        // quartz has no K and lists Cl at 0 %, and the argon glass is the one standard that holds
        // Ar.
        test::MakeStandardDatabase(folder() + "STANDARD.MDB",
                                   {{1, "Sylvite", {{"k", 52.45f}, {"cl", 47.55f}}},
                                    {2, "Argon glass", {{"ar", 2}, {"si", 45}, {"o", 53}}},
                                    {3, "Sanidine", {{"k", 11}, {"al", 10}, {"si", 30}, {"o", 49}}},
                                    {4, "Quartz", {{"si", 46.74f}, {"o", 53.26f}, {"cl", 0}}}});
        ProgramData.StandardDatabaseFile = folder() + "STANDARD.MDB";
        VirtualEditor = {};
    }

    // The window's entries for Ar ka on spectrometer 1 (PET) from Cl in
    // sylvite and K in sanidine.
    void Enter(const std::string& kilovolts = "15") {
        // Must come first: it fills the Standards list that Focus searches, and the assignments
        // below then replace whatever it put into the boxes.
        VirtualLoad();
        auto& e = VirtualEditor;
        e.ComboElement = "ar";
        e.ComboXRay = "ka";
        e.ComboMotor = "1";
        e.ComboCrystal = "PET";
        e.TextKilovolts = kilovolts;
        e.ComboFitElement1 = "cl";
        e.ComboFitElement2 = "k";
        e.TextFitIntensity1 = "120";
        e.TextFitIntensity2 = "80";
        Focus(e.ListStandard, 2);
        Focus(e.ListFitStandard1, 1);
        Focus(e.ListFitStandard2, 3);
    }
    // The window's lists hold a position in Standards, not a standard number, so the number has to
    // be looked up. An unknown number leaves -1, which is no position in the list.
    static void Focus(int& list, int number) {
        list = -1;
        for (std::size_t i = 0; i < VirtualEditor.Standards.size(); ++i)
            if (VirtualEditor.Standards[i].Number == number) list = static_cast<int>(i);
    }
    static void Create() {
        // VirtualCreate works on the record that VirtualSave fills from the boxes, so the order
        // matters. An entry refused in either call ends in Abort.
        VirtualSave();
        VirtualCreate();
    }

    test::Restore<VirtualEditorState> editor_{VirtualEditor};
    test::Restore<StandardIndexTable> standardIndex_{StandardIndex};
    test::Restore<ProgramFlags> flags_{Flags};
    test::Restore<ZAFRecord> zaf_{ZAF};
};

// Dividing each fit intensity by its k-ratio gives pure intensities of 100 at Z 17 and 300 at Z
// 19, a slope of 100 per step. Z 18 therefore gives 200 and Z 20 gives 400, and the k-ratio of
// 0.25 scales them to 50 and 100.
TEST(VirtualIntensityTest, ThePureIntensityIsInterpolatedInAtomicNumberThenScaled) {
    const struct {
        int element;
        float expected;
    } cases[] = {
        {18, 200 * 0.25f},  // halfway between 100 and 300
        {20, 400 * 0.25f},  // beyond the second fit element, on the same line
        {16, 0},            // below the first: 100 - 100
    };
    for (const auto& c : cases) {
        VirtualRecord v;
        v.VirElement = static_cast<std::int16_t>(c.element);
        v.VirFitElement1 = 17;
        v.VirFitElement2 = 19;
        v.VirFitIntensity1 = 50;
        v.VirFitKRatio1 = 0.5f;  // pure 100
        v.VirFitIntensity2 = 180;
        v.VirFitKRatio2 = 0.6f;  // pure 300
        v.VirKRatio = 0.25f;
        VirtualCalculateIntensity(v);
        EXPECT_FLOAT_EQ(v.VirIntensity, c.expected) << c.element;
    }
}

TEST_F(VirtualEditorTest, AnIntensityIsCalculatedFromTheStandardsKFactorsAndStored) {
    Enter();
    Create();
    const VirtualRecord& v = VirtualEditor.VirtualWork;
    EXPECT_GT(v.VirKRatio, 0.0f);
    EXPECT_LT(v.VirKRatio, 0.05f);  // 2 % argon
    // Sylvite holds 47.55 % Cl and sanidine 11 % K, so the two k-ratios lie far apart. The loose
    // bounds leave room for the matrix correction but would still catch the two fit standards
    // being swapped.
    EXPECT_GT(v.VirFitKRatio1, 0.3f);
    EXPECT_LT(v.VirFitKRatio2, 0.2f);
    // Works the expected intensity out again from the k-ratios in the record, so the test holds
    // the interpolation to 0.1 % without fixing the values the matrix correction gives.
    const float p1 = 120 / v.VirFitKRatio1, p2 = 80 / v.VirFitKRatio2;
    EXPECT_NEAR(v.VirIntensity, (p1 + (p2 - p1) * (18 - 17) / (19 - 17)) * v.VirKRatio, 1e-3f * v.VirIntensity);
    ASSERT_EQ(VirtualEditor.ListVirtual.size(), 1u);
    // A list line opens with element, line, spectrometer, crystal and standard number, the order
    // in which VirtualParse takes them back.
    EXPECT_EQ(VirtualEditor.ListVirtual[0].substr(0, 14), "Ar ka 1 PET 2 ");

    // The same key with another standard replaces it.
    Focus(VirtualEditor.ListStandard, 2);
    // Just the fit intensity differs from the first entry. It is not part of the key, so the
    // second Create leaves one row and not two.
    VirtualEditor.TextFitIntensity1 = "240";
    Create();
    EXPECT_EQ(Rows("Virtual"), 1);
}

// A record shown again and saved with its boxes left alone keeps its own
// kilovolts and fit intensities, not the rounded texts the boxes show; a box
// typed into takes what was typed.
TEST_F(VirtualEditorTest, BoxesLeftAloneKeepTheRecordsValues) {
    Enter();
    Create();
    VirtualRecord& v = VirtualEditor.VirtualWork;
    // These go straight into the work record, with more digits than a box shows. VirtualUpdate
    // then writes the boxes from the record, the reverse of VirtualSave.
    v.VirKilovolts = 15.123456f;
    v.VirFitIntensity1 = 120.12345f;
    v.VirFitIntensity2 = 80.654321f;
    VirtualUpdate();
    EXPECT_EQ(VirtualEditor.TextKilovolts, "15.1235");
    VirtualSave();
    // Compared exactly, since reading the box again would give 15.1235 instead of 15.123456.
    EXPECT_EQ(VirtualEditor.VirtualWork.VirKilovolts, 15.123456f);
    EXPECT_EQ(VirtualEditor.VirtualWork.VirFitIntensity1, 120.12345f);
    EXPECT_EQ(VirtualEditor.VirtualWork.VirFitIntensity2, 80.654321f);
    // One box is changed and the others are not, which shows that the choice between typed text
    // and held value is made per box.
    VirtualEditor.TextFitIntensity2 = "81";
    VirtualSave();
    EXPECT_EQ(VirtualEditor.VirtualWork.VirFitIntensity2, 81.0f);
    EXPECT_EQ(VirtualEditor.VirtualWork.VirKilovolts, 15.123456f);
}

TEST_F(VirtualEditorTest, TheKFactorsAreThoseOfTheRecordsKilovolts) {
    Enter("15");
    Create();
    // A copy and not a reference, because the next Create writes its results into the same
    // VirtualWork.
    const VirtualRecord at15 = VirtualEditor.VirtualWork;
    Enter("20");
    Create();
    const VirtualRecord at20 = VirtualEditor.VirtualWork;
    EXPECT_EQ(at20.VirKilovolts, 20.0f);
    EXPECT_NE(at20.VirFitKRatio1, at15.VirFitKRatio1);
    EXPECT_NE(at20.VirKRatio, at15.VirKRatio);
    // Kilovolts belong to the key, so the entry at 20 kV is added beside the one at 15 kV. A
    // changed fit intensity alone would have replaced the row.
    EXPECT_EQ(Rows("Virtual"), 2);
    EXPECT_EQ(Rows("Virtual", "VirKilovolts = ?", {20.0f}), 1);
}

// An element listed at 0 % is found in the standard, so the check for a missing element does not
// catch it. Its k-ratio would be 0, and the pure intensity is the fit intensity divided by that
// k-ratio.
TEST_F(VirtualEditorTest, AFitStandardWithoutItsElementAboveZeroIsRefused) {
    Enter();
    Focus(VirtualEditor.ListFitStandard1, 4);  // quartz lists Cl at 0 %
    EXPECT_THROW(Create(), Abort);
    EXPECT_EQ(LastBox().text, "Element Cl is not present in fit standard  4 (0 weight percent), so no pure element "
                              "intensity can be calculated from it");
    EXPECT_EQ(Rows("Virtual"), 0);
}

// Each case spoils a single entry of an otherwise valid set, so the message can come from that
// entry alone. The spectrometer cases tell apart a value out of range, text that is no number, a
// fraction and a blank box. The upper limit of 5 is the number of tunable spectrometers set in
// SetUp.
TEST_F(VirtualEditorTest, InvalidEntriesAreRefusedWithTheirMessage) {
    const struct {
        const char* what;
        // Applied after Enter and before Create, and it may change a box or move the focus of a
        // list.
        std::function<void(VirtualEditorState&)> change;
        std::string text;
    } cases[] = {
        {"element", [](auto& e) { e.ComboElement = "xx"; }, "Invalid vitual element"},
        {"line", [](auto& e) { e.ComboXRay = "kz"; }, "Invalid virtual xray"},
        {"spectrometer", [](auto& e) { e.ComboMotor = "6"; },
         "Spectrometer 6 is out of range (must be between 1 and 5)"},
        {"spectrometer 0", [](auto& e) { e.ComboMotor = "0"; },
         "Spectrometer 0 is out of range (must be between 1 and 5)"},
        {"spectrometer 2abc", [](auto& e) { e.ComboMotor = "2abc"; },
         "Spectrometer 2abc is not a number (must be between 1 and 5)"},
        {"spectrometer 2.5", [](auto& e) { e.ComboMotor = "2.5"; },
         "Spectrometer 2.5 is not a whole number (must be a whole number between 1 and 5)"},
        {"spectrometer blank", [](auto& e) { e.ComboMotor = ""; },
         "Spectrometer is blank (must be between 1 and 5)"},
        {"crystal", [](auto& e) { e.ComboCrystal = "TAP"; },
         "Invalid crystal or crystal not available for this spectrometer"},
        {"kV 0.5", [](auto& e) { e.TextKilovolts = "0.5"; },
         "Kilovolts 0.5 is out of range (must be " + quantity::kKilovolts.RangeText() + ")"},
        {"kV beyond", [](auto& e) { e.TextKilovolts = StrPlain(quantity::kKilovolts.High + 10); },
         "Kilovolts " + StrPlain(quantity::kKilovolts.High + 10) + " is out of range (must be " +
             quantity::kKilovolts.RangeText() + ")"},
        {"kV text", [](auto& e) { e.TextKilovolts = "15kV"; },
         "Kilovolts 15kV is not a number (must be " + quantity::kKilovolts.RangeText() + ")"},
        {"fit intensity text", [](auto& e) { e.TextFitIntensity1 = "12abc"; },
         "Fit intensity 1 12abc is not a number (must be between 0 and 3.4E+38)"},
        {"fit element", [](auto& e) { e.ComboFitElement2 = "q"; }, "Invalid fit element"},
        {"same fit elements", [](auto& e) { e.ComboFitElement2 = "cl"; }, "Fit elements are the same"},
        {"virtual is a fit element", [](auto& e) { e.ComboFitElement1 = "ar"; },
         "Virtual element is same as one of the fit elements"},
        {"fit intensity", [](auto& e) { e.TextFitIntensity2 = "0"; }, "Invalid fit intensity"},
        {"standard lacks its element", [](auto& e) { Focus(e.ListStandard, 1); },
         "Element Ar was not found in standard  1"},
        {"fit standard lacks its element", [](auto& e) { Focus(e.ListFitStandard2, 4); },
         "Element K was not found in standard  4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes all the boxes and list positions that the cases touch, so the bad entry of the
        // previous case does not carry over into this one.
        Enter();
        c.change(VirtualEditor);
        EXPECT_THROW(Create(), Abort);
        EXPECT_EQ(LastBox().text, c.text);
    }
    // Checked once after the loop: none of the refused entries may have left a row behind.
    EXPECT_EQ(Rows("Virtual"), 0);
}

TEST_F(VirtualEditorTest, AListLineReadsBackAndEachBadWordIsRefused) {
    Enter();
    Create();
    const std::string line = VirtualEditor.ListVirtual[0];
    VirtualRecord back;
    // The list line carries no take-off, so VirtualParse must leave this field as it finds it. The
    // odd value 52.5 would show a default being written over it.
    back.VirTakeoff = 52.5f;
    VirtualParse(line, back);
    const VirtualRecord& v = VirtualEditor.VirtualWork;
    EXPECT_EQ(back.VirElement, 18);
    EXPECT_EQ(back.VirXray, 1);
    EXPECT_EQ(back.VirMotor, 1);
    // The line names the crystal, while the record stores its position among the crystals of that
    // spectrometer: PET is 1 and LIF is 2 on spectrometer 1.
    EXPECT_EQ(back.VirCrystal, 1);
    EXPECT_EQ(back.VirStandard, 2);
    EXPECT_EQ(back.VirKilovolts, 15.0f);
    EXPECT_EQ(back.VirFitElement1, 17);
    EXPECT_EQ(back.VirFitStandard1, 1);
    EXPECT_FLOAT_EQ(back.VirFitIntensity1, v.VirFitIntensity1);
    EXPECT_EQ(back.VirFitElement2, 19);
    EXPECT_EQ(back.VirFitStandard2, 3);
    EXPECT_EQ(back.VirTakeoff, 52.5f);

    // Each line is the valid one with one word spoiled. Zero is refused for the spectrometer, the
    // standards, the kilovolts and the fit intensities, just as an unknown name is for an element,
    // line or crystal.
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"Xx ka 1 PET 2 15   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA", "Virtual element was invalid- unable to load"},
        {"Ar kz 1 PET 2 15   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA", "Virtual x-ray was invalid- unable to load"},
        {"Ar ka 0 PET 2 15   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual spectrometer was invalid- unable to load"},
        {"Ar ka 1 TAP 2 15   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA", "Virtual crystal was invalid- unable to load"},
        {"Ar ka 1 PET 0 15   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual standard was invalid- unable to load"},
        {"Ar ka 1 PET 2 0   Fit1: Cl 1 120   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual kilovolts is invalid- unable to load"},
        {"Ar ka 1 PET 2 15   Fit1: Qq 1 120   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual fit element was invalid- unable to load"},
        {"Ar ka 1 PET 2 15   Fit1: Cl 0 120   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual fit standard was invalid- unable to load"},
        {"Ar ka 1 PET 2 15   Fit1: Cl 1 0   Fit2: K 3 80   Int: 5 cps/nA",
         "Virtual fit intensity was invalid- unable to load"},
        {"Ar ka 1 PET 2 15   Fit1: Cl 1 120   Fit2: K 3 0   Int: 5 cps/nA",
         "Virtual fit intensity was invalid- unable to load"},
    };
    for (const auto& c : cases) {
        VirtualRecord r;
        EXPECT_THROW(VirtualParse(c.line, r), Abort) << c.line;
        EXPECT_EQ(LastBox().text, c.text) << c.line;
        // The record is filled after the whole line has passed. The last case has a valid Ar at
        // the start and fails at the second fit intensity, and still the element stays 0.
        EXPECT_EQ(r.VirElement, 0) << c.line;
    }
}

TEST_F(VirtualEditorTest, OldRunsAndRunsWithoutTunableSpectrometersAreRefused) {
    OpenRun(5.36f, "OLD.MDB");
    EXPECT_THROW(VirtualLoad(), Abort);
    EXPECT_EQ(LastBox().text, "Data file version number is too old for this feature. Create a new file and try again.");
    // A run of the current version passes the age check, so the next refusal comes from the
    // spectrometer count.
    OpenRun(ProgramData.ProgramVersion, "NEW.MDB");
    Settings.NumberOfTunableSpecs = 0;
    EXPECT_THROW(VirtualLoad(), Abort);
    EXPECT_EQ(LastBox().text, "No tunable spectrometers present");
}

TEST_F(VirtualEditorTest, TheAnalysisFindsTheIntensityWithAFixedSpectrometerConfigured) {
    // One fixed spectrometer first: spectrometer 1 is scaler 2.
    Settings.NumberOfFixedSpecs = 1;
    // Crystals are tabled by scaler with the fixed spectrometers first, so tunable spectrometer n
    // sits at n plus the fixed count. Here spectrometer 1 has its PET and LIF at index 2, and
    // index 1 belongs to the fixed one.
    Tables.NumberOfCrystals[1] = 1;
    Tables.CrystalNames[1][1] = "TAP";
    Tables.NumberOfCrystals[2] = 2;
    Tables.CrystalNames[2][1] = "PET";
    Tables.CrystalNames[2][2] = "LIF";
    VirtualRecord v;
    v.VirElement = 18;
    v.VirXray = 1;
    v.VirMotor = 1;
    v.VirCrystal = 1;
    v.VirKilovolts = 15;
    v.VirStandard = 2;
    v.VirIntensity = 12.5f;
    DataVirtualSave(v);
    // The record stores crystal 1 as a position. Looked up without the shift for the fixed
    // spectrometer it would read TAP here.
    ASSERT_EQ(DataVirtualLoad().at(0).substr(0, 11), "Ar ka 1 PET");

    SampleRecord s;
    InitSample(s);
    s.ChannelCount = s.AnalyzedChannelCount = 1;
    // Element, line, spectrometer, crystal, kilovolts and assigned standard repeat the stored
    // record, so that the lookup finds it.
    s.Symbol[1] = "ar";
    s.Xray[1] = "ka";
    s.Motor[1] = 1;
    s.Crystal[1] = "PET";
    s.KiloVoltsArray[1] = 15;
    s.StdAssign[1] = 2;
    ProgramData.NominalBeam = 20;
    // The stored intensity is per unit of beam current and is scaled by the nominal beam: 12.5
    // times 20 is 250.
    EXPECT_FLOAT_EQ(VirtualCalculate2(1, s), 250.0f);

    s.Crystal[1] = "TAP";  // the fixed spectrometer's crystal is not spectrometer 1's
    EXPECT_THROW(VirtualCalculate2(1, s), Abort);
    EXPECT_EQ(LastBox().text, "Invalid crystal or crystal not available for this spectrometer");
}

}  // namespace
}  // namespace tarvelin
