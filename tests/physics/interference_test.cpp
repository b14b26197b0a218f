// The interference estimate: the overlap of a line with a channel, the
// suppression of higher orders, the lines that count, and a known overlap
// found in the shipped line database.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/errors.h"
#include "base/files.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "physics/interference.h"
#include "physics/physics_fixture.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_database.h"
#include "physics/xray_lines.h"

namespace tarvelin {
namespace {

// Each test starts with V on channel 1 and Ti on channel 2, on different spectrometers, and with
// the shipped XRAY.MDB in the folder unless the test replaces it through WriteDatabase.
class InterferenceTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XRAY.MDB"}) CopyShippedFile(f);
        // Interf2LoadElement takes none of these settings as arguments, so the tests that call it
        // rest on the values given here. The PHA discrimination of 4 is the divisor behind the
        // percentages in the higher-order test.
        RunOptions.InterfSearchRange = 0.05f;
        RunOptions.InterfLifPeakWidth = 0.08f;
        RunOptions.InterfMinimumOverlap = 0.1f;
        RunOptions.InterfPHADiscrimination = 4;
        sample.KiloVolts = 15;
        sample.TakeOffs = 40;
        Channel(1, "V", 1);
        Channel(2, "Ti", 2);
    }

    // An analysed Ka channel on LiF at its calculated on-peak.
    void Channel(int chan, const char* symbol, int motor) {
        sample.Symbol[chan] = symbol;
        sample.Xray[chan] = "ka";
        sample.Motor[chan] = static_cast<std::int16_t>(motor);
        sample.Crystal[chan] = "LIF";
        sample.Crystal2d[chan] = 4.0267f;
        sample.K[chan] = 0.000058f;
        sample.NumCat[chan] = 1;
        // The counts become the number of the channel just set, so channels must be set in
        // ascending order. After SetUp both counts are 2, which is why channel 3 is refused in
        // Refusals.
        sample.AnalyzedChannelCount = sample.ChannelCount = static_cast<std::int16_t>(chan);
        std::string line = "ka";
        float keV = 0, angstroms = 0;
        XrayGetKevLambda(symbol, line, keV, angstroms);
        // Mode 4 turns a wavelength into a spectrometer position, and ChannelLambda goes the other
        // way with mode 1. The off-peaks then sit 1 % to either side of the result.
        sample.OnPeak[chan] = XrayConvertSpecAng(4, chan, angstroms, sample);
        sample.HiPeak[chan] = sample.OnPeak[chan] * 1.01f;
        sample.LoPeak[chan] = sample.OnPeak[chan] * 0.99f;
    }

    // A line database of its own rows in place of the shipped one.
    void WriteDatabase(const std::vector<XrayLineRow>& rows) {
        const std::string path = folder() + "XRAY.MDB";
        // SetUp has already copied the shipped database to this path. It is removed so that the
        // new one holds the given rows and nothing else.
        std::filesystem::remove(path);
        Database db = Database::Create(path);
        db.CreateTable(XrayTableDef());
        FileInfoAddTable(db, DatabaseKind::Xray, 6.09f);
        Recordset rs = db.OpenTable("Xray");
        for (const auto& r : rows) XrayAddRow(rs, r);
    }

    // Going back from the stored on-peak gives rows that lie on the channel's own peak, with any
    // rounding of the position included.
    float ChannelLambda(int chan) { return XrayConvertSpecAng(1, chan, sample.OnPeak[chan], sample); }

    test::Restore<XrayLineWindowGlobals> savedLines_{XrayLines};
    test::Restore<XrayWindowControls> savedWindow_{XrayWindow};
    SampleRecord sample;
};

// The overlap is exp(-d^2 / 2w^2) for a distance d and a width w. Equal wavelengths give 1, and
// 0.008 apart at a width of 0.008 gives exp(-0.5), about 0.607, in either direction. A width of 0
// has no such value and aborts.
TEST_F(InterferenceTest, OverlapIsGaussianInWidths) {
    EXPECT_FLOAT_EQ(Interf2GetOverlap(2.5f, 2.5f, 0.008f), 1);
    EXPECT_NEAR(Interf2GetOverlap(2.5f, 2.508f, 0.008f), std::exp(-0.5), 1e-5);
    EXPECT_NEAR(Interf2GetOverlap(2.508f, 2.5f, 0.008f), std::exp(-0.5), 1e-5);
    EXPECT_THROW(Interf2GetOverlap(2.5f, 2.5f, 0), Abort);
}

TEST_F(InterferenceTest, TitaniumKbetaOnVanadiumKalpha) {
    const std::string report = Interf2LoadElement(0, 1, sample);
    EXPECT_NE(report.find("For  V ka      LIF at"), std::string::npos) << report;
    EXPECT_NE(report.find("Interference by Ti kb1"), std::string::npos) << report;
    // The analysed element's own lines do not count on its own peak...
    EXPECT_EQ(report.find("Interference by V  "), std::string::npos) << report;
    // ...but they do beside it, on an off-peak.
    sample.HiPeak[1] = sample.OnPeak[1] * 1.0015f;
    // A first argument of 1 asks about the high off-peak, where 0 asked about the on-peak. The
    // off-peak was moved to 0.15 % above the peak, near enough for the tail of V ka to count.
    const std::string high = Interf2LoadElement(1, 1, sample);
    EXPECT_NE(high.find("Interference by V  ka"), std::string::npos) << high;
    EXPECT_NE(high.find(") wt. %:"), std::string::npos) << high;
}

TEST_F(InterferenceTest, HigherOrdersAreSuppressedMoreAndForeignElementsIgnored) {
    const float lambda = ChannelLambda(1);
    // All three rows share the channel's wavelength, so every overlap is 1 and only order,
    // intensity and element tell them apart. The energy of order n is n times 12.39854 / lambda.
    WriteDatabase({
        {22, 2, "Ti", "ka1", "", "TEST", lambda, 12.39854f * 2 / lambda, 100},
        {22, 3, "Ti", "ka1", "", "TEST", lambda, 12.39854f * 3 / lambda, 100},
        {24, 1, "Cr", "ka1", "", "TEST", lambda, 12.39854f / lambda, 150},
    });
    const std::string report = Interf2LoadElement(0, 1, sample);
    // 100 x 100 % x overlap 1 / 4 against 150 x 0.1 %: 16666.7 %; order III once more / 4.
    EXPECT_NE(report.find("Interference by Ti ka1      II   at"), std::string::npos) << report;
    EXPECT_NE(report.find("=  16666.7%"), std::string::npos) << report;
    // Order II gives 100 x 100 / 4 = 2500, and 2500 / 0.15 = 16666.7. Order III is divided by 4
    // again: 625 / 0.15 = 4166.7.
    EXPECT_NE(report.find("=   4166.7%"), std::string::npos) << report;
    // Cr is on no channel of the sample, so its line is left out although it overlaps fully.
    EXPECT_EQ(report.find("Cr"), std::string::npos) << report;
}

TEST_F(InterferenceTest, Refusals) {
    // Motor 0 marks a fixed spectrometer. The change is made on a copy because the cases below
    // need the sample intact.
    SampleRecord fixed = sample;
    fixed.Motor[1] = 0;
    EXPECT_THROW(Interf2LoadElement(0, 1, fixed), Abort);
    ASSERT_FALSE(op().boxes.empty());
    EXPECT_EQ(op().boxes.back().text, "Cannot calculate interferences for a fixed spectrometer element");
    // Each case spoils one argument and keeps the others at accepted values, so the message can
    // come only from that argument.
    struct Case {
        float width, overlap, pha;
        int chan;
        const char* message;
    } cases[] = {
        {0, 0.1f, 4, 1, "Lif Peak Width is out of range"},
        {10.1f, 0.1f, 4, 1, "Lif Peak Width is out of range"},
        {0.08f, 0, 4, 1, "Minimum Overlap is out of range"},
        {0.08f, 0.1f, 100.5f, 1, "PHA Discrimination is out of range"},
        {0.08f, 0.1f, 4, 3, "Channel number is out of range"},
    };
    for (const auto& c : cases) {
        // Without this, boxes from earlier refusals would still be in the list and the count of
        // one would fail.
        op().boxes.clear();
        EXPECT_THROW(Interf2Calculate(0, c.chan, 0.05f, c.width, c.overlap, c.pha, sample), Abort) << c.message;
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].text, c.message);
        EXPECT_EQ(op().boxes[0].title, "Interf2Calculate");
    }
}

}  // namespace
}  // namespace tarvelin
