// The component expressions of the matrix correction against numbers
// computed independently from the published expressions.

#include <gtest/gtest.h>

#include <cmath>

#include "physics/absorption.h"
#include "physics/atomic_number.h"
#include "physics/fluorescence.h"
#include "physics/phi_rho_z.h"

namespace tarvelin {
namespace {

TEST(MeanIonizationPotential, EveryExpressionForIron) {
    const double expected[10] = {0, 285.2600272847493, 331.6237544372167, 282.1768758517872, 280.94246461566627, 299.0,
                                 277.96, 351.0, 280.94246461566627, 285.2600272847493};
    for (int imip = 1; imip <= 9; ++imip) EXPECT_NEAR(MeanIonizationPotentialEV(imip, 26, 26), expected[imip], 1e-9) << imip;
}

TEST(MeanIonizationPotential, BranchesGoByTheRowsAtomicNumber) {
    struct Case {
        int imip;
        double z;
        double eV;
    };
    const Case cases[] = {{8, 29, 313.88085143117263}, {8, 30, 323.4551063885874},
                          {9, 12, 138.0},              {9, 13, 162.81408817530732}};
    for (const Case& c : cases) EXPECT_NEAR(MeanIonizationPotentialEV(c.imip, c.z, c.z), c.eV, 1e-9) << c.imip << " " << c.z;
    // A mean atomic number of 31 in a row of zinc (30) still takes the upper branch.
    EXPECT_NEAR(MeanIonizationPotentialEV(8, 29.5, 30), 29.5 * (9.76 + 58.5 * std::pow(29.5, -1.19)), 1e-9);
}

TEST(BackscatterCoefficient, HeinrichBandsChangeAtTheirEdges) {
    // Copper: the coefficient set of each band; the energy tests are strict.
    const double below11 = 0.31692472372888003, below16 = 0.314521968458844, below21 = 0.312115184679147,
                 above = 0.30183526898930013;
    EXPECT_NEAR(BackscatterCoefficientEta(1, 29, 10.99), below11, 1e-12);
    EXPECT_NEAR(BackscatterCoefficientEta(1, 29, 11), below16, 1e-12);
    EXPECT_NEAR(BackscatterCoefficientEta(1, 29, 15.99), below16, 1e-12);
    EXPECT_NEAR(BackscatterCoefficientEta(1, 29, 16), below21, 1e-12);
    EXPECT_NEAR(BackscatterCoefficientEta(1, 29, 21), above, 1e-12);
    // Hydrogen's polynomial goes below zero; the coefficient stays positive.
    EXPECT_EQ(BackscatterCoefficientEta(1, 0.1, 15), 0.000001);
}

TEST(ErrorFunction, FollowsTheScaledComplementaryErrorFunction) {
    for (double x : {0.0, 0.25, 0.5, 1.0, 2.0, 4.0}) {
        const double exact = std::exp(x * x) * std::erfc(x);
        EXPECT_NEAR(ZAFErrorFunction(static_cast<float>(x)), exact, 2e-6 + 1e-6 * std::exp(x * x)) << x;
    }
}

TEST(LogarithmicIntegral, KnownValues) {
    EXPECT_NEAR(ZAFFNLint(2), 1.045163780, 1e-4);
    EXPECT_NEAR(ZAFFNLint(10), 6.165599505, 1e-4);
    EXPECT_NEAR(ZAFFNLint(100), 30.12614160, 1e-3);
}

TEST(StoppingAndBackscatter, ComponentValues) {
    EXPECT_NEAR(LoveScottStoppingPower(26 / 55.845, 0.286, 7.112, 2.8), 0.21920996228103565, 1e-12);
    EXPECT_NEAR(PouchouPichoirR(0.3, 2.5), 0.8864389162406019, 1e-12);
    EXPECT_NEAR(PouchouPichoirR(0.45, 10), 0.7186408974834443, 1e-12);
    // The backscatter polynomials give no loss at an overvoltage of 1 (COR-II
    // to the rounding of its published coefficients).
    for (double z : {6.0, 29.0, 79.0}) {
        EXPECT_NEAR(DuncumbReedCorIIR(1, z), 1, 1e-3) << z;
        EXPECT_NEAR(AugustRazkaWernischR(1, z), 1, 1e-12) << z;
    }
    // Pouchou-Pichoir K-shell data: p = 1 below Z 12, the polynomial from 12 to 33, 0.86 above.
    EXPECT_DOUBLE_EQ(PouchouPichoirIonization(1, 11).p, 1.0);
    EXPECT_NE(PouchouPichoirIonization(1, 12).p, 1.0);
    EXPECT_NEAR(PouchouPichoirIonization(1, 34).p, 0.86, 1e-12);
}

TEST(BackscatterFactor, EveryExpressionForIron) {
    // Iron (Z 26, A 55.845) at three overvoltages, each value worked out by hand
    // from the published expression; eta 0.28 for Love-Scott, 20 keV for
    // Myklebust. The variable of each fit (U0 itself for FRAME-I, W = 1/U0 for
    // COR-II, Springer and August-Razka-Wernisch) is what a slip would change.
    struct Case {
        double u0, frame, corII, corIIWeight, loveScott, myklebust, august, springer;
    };
    const Case cases[] = {
        {1.5, 0.9330823635038884, 0.9393265189960297, 0.939695086816224, 0.9580650046702882, 0.8908946399854883,
         0.9476478016943143, 0.9405153209607703},
        {3.0, 0.8791089570007304, 0.8750727226861037, 0.8758316073507134, 0.8886724124548044, 0.8477063092073537,
         0.8824303702765024, 0.8755303670063997},
        {8.0, 0.8613463294366619, 0.8383049830260684, 0.83928721742166, 0.8379039925206395, 0.8353854703191735,
         0.8436106285680983, 0.8351229727392321},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(DuncumbReedFrameR(c.u0, 26), c.frame, 1e-12) << c.u0;
        EXPECT_NEAR(DuncumbReedCorIIR(c.u0, 26), c.corII, 1e-12) << c.u0;
        EXPECT_NEAR(DuncumbReedCorIIAtomicWeightR(c.u0, 26, 55.845), c.corIIWeight, 1e-12) << c.u0;
        EXPECT_NEAR(LoveScottBackscatterR(0.28, LoveScottBackscatterIG(c.u0)), c.loveScott, 1e-12) << c.u0;
        EXPECT_NEAR(MyklebustR(c.u0, 26, 20), c.myklebust, 1e-12) << c.u0;
        EXPECT_NEAR(AugustRazkaWernischR(c.u0, 26), c.august, 1e-12) << c.u0;
        EXPECT_NEAR(SpringerR(c.u0, 26), c.springer, 1e-12) << c.u0;
    }
}

TEST(BackscatterFactor, FrameOneIsACubicInTheOvervoltageValidOnlyAtLowOvervoltage) {
    // FRAME-I is a cubic fit in U0 to the same Duncumb-Reed data as COR-II:
    // the two agree closely at moderate overvoltage, but the cubic terms take
    // over above about 10 and drive R through zero (iron near U0 15, boron
    // K alpha at 30 kV is U0 160). The iteration refuses such an R.
    for (double z : {6.0, 26.0, 79.0}) {
        for (double u0 : {1.5, 2.0, 3.0, 5.0}) {
            EXPECT_NEAR(DuncumbReedFrameR(u0, z), DuncumbReedCorIIR(u0, z), 0.02) << z << " " << u0;
        }
    }
    EXPECT_GT(DuncumbReedFrameR(15.0, 26), 0);
    EXPECT_LT(DuncumbReedFrameR(15.5, 26), 0);
    EXPECT_LT(DuncumbReedFrameR(160, 5), 0);
}

TEST(Absorption, ClosedModels) {
    const double g = AbsorptionLenardG(20, 7.112);
    EXPECT_NEAR(PhilibertInverseF(1000, 1.2 * 55.845 / (26 * 26), 450000 / g), 1.2838095936796412, 1e-12);
    EXPECT_NEAR(HeinrichQuadraticInverseF(1000, 1.2e-6 * g), 1.2943027457082983, 1e-12);
    EXPECT_NEAR(HeinrichDuplexInverseF(1000, g, 7.112, 26), 1.3571522038949426, 1e-12);
}

TEST(PhiRhoZ, SurfaceIonizationAndGaussianIntegrals) {
    EXPECT_NEAR(SurfaceIonizationPhi0(2, 1, 3.0, 0.3, 26, 7.112), 1.428161732658716, 1e-12);
    EXPECT_NEAR(SurfaceIonizationPhi0(4, 1, 3.0, 0.3, 26, 7.112), 1.5936285117617204, 1e-12);
    EXPECT_NEAR(SurfaceIonizationPhi0(7, 1, 3.0, 0.3, 26, 7.112), 1.4468193159422968, 1e-12);
    GaussianPhiRhoZ g{2000, 1500, 2.0, 1.4};
    // Without absorption everything generated is emitted.
    EXPECT_NEAR(g.Emitted(0), g.Generated(), 1e-6 * g.Generated());
    EXPECT_LT(g.Emitted(500), g.Generated());
}

TEST(PhiRhoZ, ProzaInverseRangesMeetWithoutGaps) {
    // On either side of every switch between its pieces: x worked by hand
    // from the published piece of that side, and the fit's purpose, that it
    // inverts the error function the Gaussian model integrates with (the
    // five-term rational form), to the fit's 1.5 %.
    struct Case {
        double at, below, on, above;  // x at 0.999 N, N and 1.001 N
    };
    const Case cases[] = {
        {0.9, 0.09568494780000014, 0.09506360000000003, 0.0941957804000001},
        {0.8, 0.21391767343634654, 0.2130329471144437, 0.20793784640000013},
        {0.7, 0.35638865583115426, 0.355388210081543, 0.3563348158894158},
        {0.57, 0.5966028514222629, 0.5953524512789263, 0.597639371078821},
        {0.306, 1.6214925751024007, 1.6195519181515547, 1.5714644070558115},
        {0.102, 5.4647819094548815, 5.458666746817371, 5.49117416739909},
        {0.056, 10.449462940394326, 10.437113752071973, 10.46569680935511},
        {0.03165, 19.93032783779506, 19.906748551063995, 19.906682791408873},
    };
    for (const Case& c : cases) {
        const double n[] = {c.at * 0.999, c.at, c.at * 1.001}, x[] = {c.below, c.on, c.above};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(ProzaInverseErrorFunction(n[k]), x[k], 1e-9 * x[k]) << n[k];
            EXPECT_NEAR(ZAFErrorFunction(static_cast<float>(x[k])), n[k], 0.015 * n[k]) << n[k];
        }
    }
    for (double n : {0.999, 0.95, 0.85, 0.75, 0.6, 0.4, 0.2, 0.08, 0.04, 0.01})
        EXPECT_NEAR(ZAFErrorFunction(static_cast<float>(ProzaInverseErrorFunction(n))), n, 0.015 * n) << n;
    for (double n = 0.001; n < 1; n += 0.001) EXPECT_TRUE(std::isfinite(ProzaInverseErrorFunction(n))) << n;
}

TEST(PhiRhoZ, ProzaGammaZeroOnEitherSideOfItsSwitches) {
    // Worked from the published fit with exp and log: U0 switches at 6, and
    // an edge below 0.7 keV multiplies by Ec / (1.05975 Ec - 0.041878).
    struct Case {
        double u0, z, ec, gamma0;
    };
    const Case cases[] = {
        {5.99, 26, 7.112, 3.5438001495308034},  // iron K, just below U0 6
        {6.01, 26, 7.112, 3.717861373196991},   // just above
        {3, 14, 1.839, 3.127172191172293},      // silicon K: an edge above 0.7 keV is left alone
        {10, 14, 1.839, 4.177721923886246},
        {2, 79, 2.206, 2.281870035508311},      // gold M
        {8, 8, 0.69, 4.162679157553679},        // an edge just below 0.7 keV
        {8, 8, 0.71, 4.158754776695724},        // and just above
        {28.195, 8, 0.532, 5.370498818611739},  // oxygen K at 15 kV
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ProzaGamma0(c.u0, c.z, c.ec), c.gamma0, 1e-9 * c.gamma0) << c.u0 << " " << c.z << " " << c.ec;
}

TEST(PhiRhoZ, GaussianIntegralsAgreeWithANumericalIntegrationOfTheCurve) {
    // phi(rho z) = gamma0 exp(-(alpha rho z)^2) - (gamma0 - phi0) exp(-(alpha rho z)^2 - beta rho z),
    // integrated by Simpson's rule to eight depths 1 / alpha, without and
    // with absorption exp(-chi rho z). The arguments of the error function
    // stay below 1.5, where its rational form holds to a few parts in 1e7.
    struct Case {
        double alpha, beta, gamma0, phi0, chi;
    };
    const Case cases[] = {
        {10000, 5000, 2.5, 1.3, 0},    {10000, 5000, 2.5, 1.3, 5000}, {10000, 5000, 2.5, 1.3, 15000},
        {3000, 6000, 1.8, 1.1, 0},     {3000, 6000, 1.8, 1.1, 3000},  {2000, 1500, 2.0, 1.4, 3000},
    };
    for (const Case& c : cases) {
        const GaussianPhiRhoZ g{c.alpha, c.beta, c.gamma0, c.phi0};
        const int steps = 20000;
        const double h = 8.0 / c.alpha / steps;
        double generated = 0, emitted = 0;
        for (int k = 0; k <= steps; ++k) {
            const double rz = k * h;
            const double w = (k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2);
            const double phi = c.gamma0 * std::exp(-c.alpha * c.alpha * rz * rz) -
                               (c.gamma0 - c.phi0) * std::exp(-c.alpha * c.alpha * rz * rz - c.beta * rz);
            generated += w * phi;
            emitted += w * phi * std::exp(-c.chi * rz);
        }
        generated *= h / 3;
        emitted *= h / 3;
        EXPECT_NEAR(g.Generated(), generated, 2e-5 * generated) << c.alpha << " " << c.beta;
        EXPECT_NEAR(g.Emitted(c.chi), emitted, 2e-5 * emitted) << c.alpha << " " << c.beta << " " << c.chi;
    }
}

TEST(Fluorescence, ReedFactors) {
    EXPECT_FLOAT_EQ(ReedLineWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(ReedLineWeight(3), 4.2f);
    EXPECT_FLOAT_EQ(ReedLineWeight(17), 18.0f);
    EXPECT_FLOAT_EQ(ReedLineWeight(2), 0.0f);

    // Jump factors (r - 1) / r, worked from Reed's fits, and for the K shell
    // against the jump ratios of Poehn, Wernisch and Hanke (1985), X-Ray
    // Spectrom. 14, 120: r = 17.54 - 0.6608 Z + 0.01427 Z^2 - 1.1e-4 Z^3.
    EXPECT_NEAR(ReedJumpFactor(1, 26), 0.8772234470785772, 1e-12);
    EXPECT_NEAR(ReedJumpFactor(3, 50), 0.82528, 1e-12);
    for (double z : {13.0, 20.0, 26.0, 33.0, 40.0, 50.0}) {
        const double r = 17.54 - 0.6608 * z + 0.01427 * z * z - 1.1e-4 * z * z * z;
        EXPECT_NEAR(ReedJumpFactor(1, z), (r - 1) / r, 0.02) << z;
    }

    // The intensity factor at x = (Uk - 1) / (U0 - 1), worked by hand on
    // either side of selection 1's switch at 2/3.
    struct Case {
        int iflu;
        double x, g;
    };
    const Case cases[] = {
        {1, 0.6, 0.44387479845015054}, {1, 0.66, 0.5165053894594518}, {1, 0.67, 0.5212189861780065},
        {1, 0.7, 0.5993829076343328},  {2, 0.5, 0.3142533436304571},  {3, 0.5, 0.3142533436304571},
    };
    const double u0 = 4;
    for (const Case& c : cases)
        EXPECT_NEAR(ReedIntensityFactor(c.iflu, 1 + c.x * (u0 - 1), u0), c.g, 1e-9) << c.iflu << " " << c.x;

    // Selection 4 is the ratio of the ionisations above the edge, the
    // integrals of ln U from 1 to Uk and to U0, here by Simpson's rule; the
    // power laws of selections 2 and 3 follow it to about a tenth.
    auto lnIntegral = [](double to) {
        const int steps = 2000;
        const double h = (to - 1) / steps;
        double sum = 0;
        for (int k = 0; k <= steps; ++k) sum += ((k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2)) * std::log(1 + k * h);
        return sum * h / 3;
    };
    for (double u : {2.0, 3.0, 5.0, 10.0}) {
        for (double x : {0.5, 0.7, 0.9}) {
            const double uk = 1 + x * (u - 1);
            const double ratio = lnIntegral(uk) / lnIntegral(u);
            EXPECT_NEAR(ReedIntensityFactor(4, uk, u), ratio, 1e-8) << u << " " << x;
            for (int iflu : {2, 3}) EXPECT_NEAR(ReedIntensityFactor(iflu, uk, u), ratio, 0.15 * ratio) << u << " " << x;
        }
    }
}

}  // namespace
}  // namespace tarvelin
