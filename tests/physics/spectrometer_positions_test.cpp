// Spectrometer positions, wavelengths and energies on the shipped
// spectrometers: travel 15000 to 85000 units of sin(theta) x 100000 on the
// reference crystal TAP (2d 25.757), off-peak divisor 100, wavescan 40, peak
// scan 200, peaking steps 40 and 2, offset warning divisor 400.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/current_crystals.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/number_format.h"
#include "physics/physics_fixture.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {
namespace {

// Position is sin(theta) x 100000, so by Bragg's law one unit is 2d / 100000 = 25.757 / 100000
// angstroms in first order.
constexpr double kUnit = 0.00025757;  // angstroms per unit on TAP

// Holds a sample whose channels sit on spectrometer 1 with TAP, and a line file small enough to
// work the expected values out by hand. GoogleTest builds a new fixture for each test, so no
// channel carries over.
class PositionsTest : public test::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Energies are in eV and start with ka. Si has that one line, and the two zeros of Fe
        // stand for lines without data, which KevLambdaOfALine relies on. The base SetUp runs
        // first because the file goes into its program folder.
        WriteFile("XLINE.DAT", test::ElementRecords({{14, {1740}}, {26, {6400, 7058, 705, 718, 0, 0}}}));
    }
    // Channel `chan` on spectrometer 1 with TAP.
    void Channel(int chan, const char* symbol, const char* xray, float onPeak, float hiPeak = 0, float loPeak = 0) {
        sample.Symbol[chan] = symbol;
        sample.Xray[chan] = xray;
        sample.Motor[chan] = 1;
        sample.Crystal[chan] = "TAP";
        sample.Crystal2d[chan] = 25.757f;
        sample.K[chan] = 0.000332f;
        sample.OnPeak[chan] = onPeak;
        sample.HiPeak[chan] = hiPeak;
        sample.LoPeak[chan] = loPeak;
        // Both counts become this channel's number, so channels have to be added in ascending
        // order; going back to a lower one would drop those above it.
        sample.AnalyzedChannelCount = sample.ChannelCount = static_cast<std::int16_t>(chan);
    }
    SampleRecord sample;
};

TEST_F(PositionsTest, PositionsByMode) {
    // Off-peak and scan distances widen toward low positions by this root. The travel is 70000
    // units, so the divisors 100, 40 and 200 give the 700, 1750 and 350 in the table, each
    // multiplied by 1.41421.
    const double f = std::sqrt(2.0);  // TAP on-peak 42500: (85000 / 42500)^0.5
    struct Case {
        int mode;
        // The value is a wavelength in angstroms for mode 0 and an on-peak position for the
        // others. At 84900 the high off-peak would be about 85600, and at 15200 the low one about
        // 13545, so both are held at the limits.
        float twoD, value;
        double expected;
        const char* what;
    } cases[] = {
        {0, 25.757f, 8.34f, 8.34 / kUnit, "on-peak of a wavelength on the reference crystal"},
        {0, 8.742f, 2.5f, 2.5 / (kUnit * 8.742 / 25.757), "on-peak on PET"},
        {1, 25.757f, 42500, 42500 + 700 * f, "high off-peak"},
        {2, 25.757f, 42500, 42500 - 700 * f, "low off-peak"},
        {3, 25.757f, 42500, 42500 + 1750 * f, "wavescan high"},
        {4, 25.757f, 42500, 42500 - 1750 * f, "wavescan low"},
        {5, 25.757f, 42500, 42500 + 350 * f, "peak scan high"},
        {6, 25.757f, 42500, 42500 - 350 * f, "peak scan low"},
        {7, 25.757f, 42500, 84860, "full-range high end"},
        {8, 25.757f, 42500, 15140, "full-range low end"},
        {7, 25.757f, 0, 84860, "the full range needs no on-peak"},
        {8, 25.757f, 0, 15140, "the full range needs no on-peak"},
        {9, 25.757f, 42500, 40 * f, "peaking start"},
        {10, 25.757f, 42500, 10 * f, "peaking stop"},
        {1, 25.757f, 84900, 85000, "beyond the high limit: the limit"},
        {2, 25.757f, 15200, 15000, "beyond the low limit: the limit"},
        {9, 30.0f, 85000, 40 * std::pow(30.0 / 25.757, 0.3333), "2d 30 is not doubled"},
        {9, 30.01f, 85000, 80 * std::pow(30.01 / 25.757, 0.3333), "2d above 30 doubles the width"},
        {11, 25.757f, 42500, 0, "no such mode"},
    };
    // The tolerance is relative, about 0.43 units at 42500, with a small fixed part so that the
    // expected 0 of mode 11 can be compared too.
    for (const auto& c : cases)
        EXPECT_NEAR(XrayCalculatePositions(c.mode, 1, 1, c.twoD, 0, c.value), c.expected, 1e-5 * c.expected + 1e-3)
            << c.what;
    EXPECT_TRUE(op().boxes.empty());
}

// Each case spoils one argument of an otherwise valid call. The negative position makes 85000 /
// -20000 = -4.25, which has no real square root.
TEST_F(PositionsTest, PositionFailures) {
    struct Case {
        int mode, spectrometer, order;
        float twoD, value;
        const char* text;
    } cases[] = {
        {1, 0, 1, 25.757f, 42500, "No spectrometer number specified"},
        {1, 1, 1, 25.757f, 0, "OnPos position is zero"},
        {0, 1, 1, 25.757f, 0, "Lambda position is zero"},
        {1, 1, 0, 25.757f, 42500, "Crystal order is zero"},
        {1, 1, 1, 0, 42500, "Crystal 2d is zero"},
        {1, 1, 1, 25.757f, -20000, "Negative result prior to square root"},
    };
    for (const auto& c : cases) {
        // The boxes pile up over the loop, so the newest one at the back belongs to this call.
        EXPECT_THROW(XrayCalculatePositions(c.mode, c.spectrometer, c.order, c.twoD, 0, c.value), Abort) << c.text;
        EXPECT_EQ(op().boxes.back().title, "XrayCalculatePositions");
        EXPECT_EQ(op().boxes.back().text, c.text);
    }
}

TEST_F(PositionsTest, ChannelConversionsRoundTrip) {
    Channel(1, "si", "ka", 27000);
    sample.PeakOffset[1] = 12.5f;
    // The angstroms per unit after the crystal's K is applied, about 0.000257484. With the offset,
    // 40000 converts to about 10.3026 and without it to 10.2994, a difference far above the 1e-5
    // tolerance.
    const double w = kUnit * (1 - 0.000332);
    const float angstroms = XrayConvertSpecAng(1, 1, 40000, sample);
    EXPECT_NEAR(angstroms, (40000 + 12.5) * w, 1e-5);
    // Mode 2 undoes mode 1 and takes the offset off again, so the position that went in has to
    // come back.
    EXPECT_NEAR(XrayConvertSpecAng(2, 1, angstroms, sample), 40000, 0.01);
    EXPECT_NEAR(XrayConvertSpecAng(3, 1, 40000, sample), 40000 * w, 1e-5) << "no offset";
    EXPECT_NEAR(XrayConvertSpecAng(4, 1, 10.3f, sample), 10.3 / w, 0.01) << "no offset";
    EXPECT_NEAR(XrayConvertSpecAng(5, 1, 1, sample), w, 1e-9) << "the angstroms per unit";

    sample.Motor[1] = 0;
    EXPECT_THROW(XrayConvertSpecAng(1, 1, 40000, sample), Abort);
    EXPECT_EQ(op().boxes.back().text, "No spectrometer number");
}

// With the multiple-peak calibration the offset is the calibration's
// quadratic, moved to be exact at the stored on-peak.
TEST_F(PositionsTest, CalibratedConversion) {
    Settings.UseMultiplePeakCalibrationOffset = true;
    // The on-peak is deliberately off the calibration curve, so the conversion has to shift the
    // curve to meet it.
    Channel(1, "si", "ka", 27700);
    const int tap = 1;  // TAP is spectrometer 1's first crystal
    Tables.CoeCoefficient1[1][tap][0] = 10;
    Tables.CoeCoefficient2[1][tap][0] = 0.001f;
    const float theoretical = XrayGetTheoritical(1, sample);
    // The actual position is the theoretical one minus the calibration offset. Where no
    // coefficients apply, the position comes back unchanged, as the next two checks show.
    EXPECT_FLOAT_EQ(XrayCalculateActualPosition(0, 1, "TAP", theoretical),
                    theoretical - (10 + 0.001f * theoretical));
    EXPECT_FLOAT_EQ(XrayCalculateActualPosition(1, 1, "TAP", 30000), 30000) << "no coefficients for kb";
    EXPECT_FLOAT_EQ(XrayCalculateActualPosition(0, 2, "TAP", 30000), 30000) << "TAP is not on spectrometer 2";

    // With the theoretical position near 27674 the curve predicts about 27636. The stored 27700 is
    // some 64 higher, so the intercept drops from 10 to about -54, and at 30000 the offset is
    // about -54 + 30 = -24 units.
    const double predicted = theoretical - (10 + 0.001 * theoretical);
    const double intercept = 10 - (27700 - predicted);
    const double w = kUnit * (1 - 0.000332);
    EXPECT_NEAR(XrayConvertSpecAng(1, 1, 30000, sample), (30000 + intercept + 0.001 * 30000) * w, 1e-4);

    sample.Crystal[1] = "LIF";  // not on spectrometer 1
    EXPECT_THROW(XrayConvertSpecAng(1, 1, 30000, sample), Abort);
    EXPECT_EQ(op().boxes.back().title, "XrayConvertSpecAng");
}

TEST_F(PositionsTest, KevLambdaOfALine) {
    // Two blanks ask for the element's default line, which the call writes back into this string.
    // It has to be a variable for that reason.
    std::string line = "  ";
    float keV = 0, angstroms = 0;
    XrayGetKevLambda("fe", line, keV, angstroms);
    EXPECT_EQ(line, "ka") << "the default line goes back to the caller";
    EXPECT_FLOAT_EQ(keV, 6.4f);
    // Wavelength in angstroms is 12398.54 / eV, here about 1.9373, while the energy is returned in
    // keV.
    EXPECT_FLOAT_EQ(angstroms, 12398.54f / 6400);

    struct Case {
        const char* symbol;
        const char* line;
        std::string text;
    } cases[] = {
        {"zz", "ka", "Invalid element symbol \"zz\""},
        {"fe", "kc", "Invalid xray symbol \"kc\""},
        {"fe", "ma", "No x-ray data found in " + folder() + "XLINE.DAT for fe ma"},
    };
    for (const auto& c : cases) {
        // A copy, because the call takes the line by reference and may change it.
        std::string l = c.line;
        EXPECT_THROW(XrayGetKevLambda(c.symbol, l, keV, angstroms), Abort);
        EXPECT_EQ(op().boxes.back().title, "XrayGetKevLambda");
        EXPECT_EQ(op().boxes.back().text, c.text);
    }
}

TEST_F(PositionsTest, ConvertUsesTheCrystalInPosition) {
    Spectrometers.CurrentCrystals[2] = "PET";
    // The crystal comes from the spectrometer's current one, not from a sample. For PET a unit is
    // 8.742 / 100000 x (1 - 0.000144) angstroms, so 30000 + 100 gives about 2.63096.
    EXPECT_NEAR(XrayConvert(2, 30000, 100), 30100 * kUnit * 8.742 * (1 - 0.000144) / 25.757, 1e-5);

    struct Case {
        int spectrometer;
        float position;
        const char* crystal;
        std::string text;
    } cases[] = {
        {6, 30000, "PET", "Bad spectrometer number"},
        {2, 0, "PET", "Bad spectrometer position"},
        {2, 30000, "QTZ", "Crystal QTZ in position on spectrometer 2 is not in the crystal list from " +
                              folder() + "CRYSTALS.DAT"},
        {2, 30000, "", "No crystal is in position on spectrometer 2"},
    };
    for (const auto& c : cases) {
        // Only spectrometer 2 is given a crystal. The first two cases use the valid PET, so they
        // can fail only on the number, 6 being one above the five configured, or on the position.
        Spectrometers.CurrentCrystals[2] = c.crystal;
        EXPECT_THROW(XrayConvert(c.spectrometer, c.position, 0), Abort) << c.text;
        EXPECT_EQ(op().boxes.back().title, "XrayConvert");
        EXPECT_EQ(op().boxes.back().text, c.text);
    }
}

TEST_F(PositionsTest, OffsetsAndTheirWarnings) {
    // The ka position of Si worked out from its energy, about 27674. The offset is this minus the
    // on-peak, so an on-peak 200 higher gives -200, beyond the warning limit of 70000 / 400 = 175.
    const double calculated = 12398.54 / 1740 / (kUnit * (1 - 0.000332));
    const float on = static_cast<float>(calculated + 200);
    Channel(1, "si", "ka", on, on + 100, on - 1000);  // offset beyond 70000 / 400; high off-peak close
    // The ratio is the distance between the off-peaks over that from the on-peak to their
    // midpoint: 5 / 12.5 = 0.4 here and 28 / 16 = 1.75 for channel 3. Only the small ratio is
    // expected to warn.
    Channel(2, "si", "ka", 10, 20, 25);               // same side, span 5 at 12.5: ratio 0.4
    Channel(3, "si", "ka", 10, 12, 40);               // same side, ratio 28 / 16
    Channel(4, "si", "ka", 10, 40, 5);                // both sides
    // Has to follow Channel, which sets the motor to 1. The 7 is a marker that shows the offset
    // was not recalculated.
    sample.Motor[4] = 0;                              // no tunable spectrometer: kept
    sample.PeakOffset[4] = 7;

    XrayGetOffsets(1, sample);
    EXPECT_NEAR(sample.PeakOffset[1], -200, 0.05);
    EXPECT_NEAR(sample.PeakOffset[2], calculated - 10, 0.05);
    EXPECT_EQ(sample.PeakOffset[4], 7);
    EXPECT_EQ(Logged(), "") << "mode 1 writes no warnings";

    // Mode 0 writes the warnings. Channels 1 to 3 each get one for the on-peak and one for the
    // high off-peak; channel 4 gets none.
    XrayGetOffsets(0, sample);
    const std::string log = Logged();
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    // The message gives on-peak minus calculated, the opposite sign of the stored offset, so
    // channel 1 reads about +200.
    EXPECT_EQ(count("Warning: On-peak position offset for si ka on spectrometer  1 is " +
                    MiscAutoFormat(-sample.PeakOffset[1]) + "\r\n"),
              1)
        << log;
    EXPECT_EQ(count("Warning: On-peak position offset for"), 3);
    EXPECT_EQ(count("Warning: Hi off-peak is close to on-peak position for si ka on spectrometer  1\r\n"), 3);
    EXPECT_EQ(count("Warning: Lo off-peak is close to on-peak position for"), 2) << "not channel 1";
    EXPECT_EQ(count("Warning: Large same side off-peak extrapolation for si ka on spectrometer  1\r\n"), 1);
}

}  // namespace
}  // namespace tarvelin
