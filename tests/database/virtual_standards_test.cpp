/*
 * Stores, finds, deletes and lists intensities in the Virtual table of a run. The kilovolts are
 * part of what identifies a row, but the standard is treated differently by each call: saving and
 * deleting ignore it, while DataVirtualGet has to match it. The tests save variants of one silicon
 * record that differ in those two values, then check row counts, restored fields and messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/number_format.h"
#include "base/program_data.h"
#include "database/virtual_standards.h"
#include "run_fixture.h"

namespace tarvelin {
namespace {

class VirtualStandardsTest : public test::RunTest {
protected:
    // The two fits hold different values, so columns swapped between them on the way to the file
    // and back would show.
    static VirtualRecord SiKa(std::int16_t standard, float kilovolts = 15) {
        VirtualRecord v;
        v.VirTakeoff = 40;
        v.VirKilovolts = kilovolts;
        v.VirElement = 14;
        v.VirXray = 1;
        v.VirMotor = 1;
        v.VirCrystal = 1;
        v.VirStandard = standard;
        v.VirKRatio = 0.25f;
        v.VirIntensity = 123.4f;
        v.VirFitElement1 = 14;
        v.VirFitElement2 = 26;
        v.VirFitIntensity1 = 300.5f;
        v.VirFitIntensity2 = 12.25f;
        v.VirFitKRatio1 = 0.5f;
        v.VirFitKRatio2 = 0.125f;
        v.VirFitStandard1 = 3;
        v.VirFitStandard2 = 7;
        return v;
    }
};

TEST_F(VirtualStandardsTest, ASaveReplacesTheRowOfTheFiveKeysWhateverItsStandard) {
    DataVirtualSave(SiKa(12));
    DataVirtualSave(SiKa(14));
    // The second save replaced the first at 15 kV, so with this one at 20 kV two rows remain.
    DataVirtualSave(SiKa(12, 20));  // another kV is another row
    EXPECT_EQ(Rows("Virtual"), 2);

    VirtualRecord found = SiKa(14);
    // Zeroed first, so the values checked below can come only from the stored row.
    found.VirIntensity = found.VirKRatio = 0;
    found.VirFitElement1 = found.VirFitElement2 = found.VirFitStandard1 = found.VirFitStandard2 = 0;
    DataVirtualGet(found);
    EXPECT_EQ(found.VirIntensity, 123.4f);
    EXPECT_EQ(found.VirKRatio, 0.25f);
    EXPECT_EQ(found.VirFitElement1, 14);
    EXPECT_EQ(found.VirFitElement2, 26);
    EXPECT_EQ(found.VirFitStandard1, 3);
    EXPECT_EQ(found.VirFitStandard2, 7);
    EXPECT_EQ(found.VirFitIntensity2, 12.25f);

    Tables.ElementSymbols[14] = "Si";
    Vocabularies.XrayNames[1] = "ka";
    // Standard 12 is still stored at 20 kV, but at 15 kV it gave way to 14, so this lookup fails
    // and must leave the record's intensity at 1.
    VirtualRecord missing = SiKa(12);
    missing.VirIntensity = 1;
    EXPECT_THROW(DataVirtualGet(missing), Abort);
    EXPECT_EQ(LastBox().text, "No virtual intensity found for Si ka spectrometer  1");
    EXPECT_EQ(missing.VirIntensity, 1.0f);
}

TEST_F(VirtualStandardsTest, DeletingRemovesOnlyItsKeysAndTheListShowsEachRow) {
    DataVirtualSave(SiKa(12));
    DataVirtualSave(SiKa(12, 20));
    DataVirtualDelete(SiKa(1, 25));  // nothing stored at 25 kV
    EXPECT_EQ(Rows("Virtual"), 2);
    // Standard 99 was never saved; the 20 kV row goes all the same, leaving the 15 kV one.
    DataVirtualDelete(SiKa(99, 20));
    EXPECT_EQ(Rows("Virtual"), 1);
    EXPECT_TRUE(op().boxes.empty());

    Tables.ElementDisplaySymbols[14] = "Si";
    Tables.ElementDisplaySymbols[26] = "Fe";
    Vocabularies.XrayNames[1] = "ka";
    // Crystal names are indexed by motor, which counts on from the fixed spectrometers: tunable
    // spectrometer 1 is at NumberOfFixedSpecs + 1.
    Tables.CrystalNames[Settings.NumberOfFixedSpecs + 1][1] = "TAP";
    const auto items = DataVirtualLoad();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], "Si ka 1 TAP 12 15   Fit1: Si 3 " + MiscAutoFormat(300.5f) + "   Fit2: Fe 7 " +
                            MiscAutoFormat(12.25f) + "   Int: " + MiscAutoFormat(123.4f) + " cps/nA");
    // The expected line is itself built with MiscAutoFormat, so the width of 8 is checked
    // separately.
    EXPECT_EQ(MiscAutoFormat(123.4f).size(), 8u);
}

TEST_F(VirtualStandardsTest, ARunWithoutTheTableIsLeftAloneSilently) {
    OpenRun(5.36f, "OLD.MDB");
    VirtualRecord v = SiKa(12);
    // 7 differs from the 123.4 that SiKa sets, so a changed intensity would be noticed.
    v.VirIntensity = 7;
    DataVirtualSave(v);
    DataVirtualGet(v);
    DataVirtualDelete(v);
    EXPECT_TRUE(DataVirtualLoad().empty());
    EXPECT_EQ(v.VirIntensity, 7.0f);
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
