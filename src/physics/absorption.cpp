// The absorption correction.
//
// Sources, by model (IABS):
//   1 Philibert (1963), in X-Ray Optics and X-Ray Microanalysis, Academic Press, p. 379, with
//     Heinrich's sigma = 4.5e5 / (E0^1.65 - Ec^1.65), Heinrich (1969), NBS Tech. Note 521 (FRAME)
//   2 Heinrich (1972), Anal. Chem. 44, 350 (quadratic form)
//   3 Heinrich (1989), Microbeam Analysis 1989, San Francisco Press, p. 223 (duplex form)
//   4 Love and Scott (1983), J. Phys. D 16, 1209 (mean depth of the Love-Cox-Scott model)
//   5, 6 Sewell, Love and Scott (1985), J. Phys. D 18, 1233, 1245 and 1269
//   7 to 11, 14, 15: Gaussian phi(rho z) (physics/phi_rho_z.cpp); 15 with the alpha of
//     Bastin and Heijligers (1991), PROZA, in Electron Probe Quantitation, Plenum, p. 145
//   12, 13 Pouchou and Pichoir (1991), in Electron Probe Quantitation, Plenum, p. 31

#include "physics/absorption.h"

#include <cmath>

#include "base/errors.h"
#include "base/program_data.h"
#include "physics/phi_rho_z.h"
#include "physics/zaf_checks.h"

namespace tarvelin {

// Turns mass absorption into a factor 1/f(chi) for each emitting row, in two passes over one
// shared ZAFRecord. The set-up pass (mode 0) stores the pure-element factors and, depending on the
// model, per-row tables that the composition pass (mode 1) reads back, so set-up must come first
// and with the same model. The small functions are bare formulas with no tests of their own;
// ZAFAbs chooses one by IABS, gathers its inputs and checks divisors before calling it. The
// Gaussian models leave early through ZAFPhiCal.
double AbsorptionLenardG(double e0, double ec) { return std::pow(e0, 1.65) - std::pow(ec, 1.65); }

// Zero chi gives exactly 1, no absorption. With h = 0.1, sigma = 3000 and chi = 300 the factors
// are 1.0091 and 1.1, so 1/f is about 1.11. Sigma must not be zero.
double PhilibertInverseF(double chi, double h, double sigma) {
    return (1.0 + (h / (1.0 + h)) * chi / sigma) * (1.0 + chi / sigma);
}

// With gamma = 1e-4 and chi = 1000, v is 1.1 and 1/f is 1.21. Nothing is divided, so zero chi or
// zero gamma simply gives 1.
double HeinrichQuadraticInverseF(double chi, double gamma) {
    const double v = 1.0 + gamma * chi;
    return v * v;
}

// Here g is a divisor inside h, so a zero g has to be stopped by the caller. With t = 0.1 and h =
// 0.25 the result is 1.21 / 1.025, about 1.18.
double HeinrichDuplexInverseF(double chi, double g, double ec, double z) {
    const double h = 0.18 + 2.0 / g + 8e-6 * ec + 0.005 * std::sqrt(z);
    const double t = 1.65e-6 * g * chi;
    return (1.0 + t) * (1.0 + t) / (1.0 + h * t);
}

// The reciprocal of the average of exp(-chi t) over depths t from 0 to 2 rhoZ. For chi = 500 and
// rhoZ = 2e-4, x is 0.2 and the result about 1.103. At x = 0 this is 0/0, not its limit of 1,
// which is why ZAFAbs checks both chi and rhoZ first.
double ExponentialDepthInverseF(double chi, double rhoZ) {
    const double x = 2.0 * chi * rhoZ;
    return x / (1.0 - std::exp(-x));
}

// The argument m is Z/A, for one element or as a specimen mean, and divides the range rhoM. At u0
// = 1 the logarithm and therefore the depth are zero, which the caller's divisor check on the
// depth covers.
double LoveScottMeanDepth(double j, double e0, double u0, double m, double eta) {
    const double rhoM = (7.870001e-6 * std::sqrt(j) * std::pow(e0, 1.5) + 7.35e-7 * e0 * e0) / m;
    const double lnU0 = std::log(u0);
    return rhoM * (0.49269 - 1.0987 * eta + 0.78557 * eta * eta) * lnU0 /
           (0.70256 - 1.09865 * eta + 1.0046 * eta * eta + lnU0);
}

// The energies e0 and u0 belong to the emitting line, while j, z, a and eta belong to the element
// the electrons travel through. At high overvoltage the depth tends to the range divided by 2.4 +
// 0.07 z, which is 4.22 for z = 26.
double SewellLoveScottMeanDepth(double j, double e0, double u0, double z, double a, double eta) {
    const double lnU0 = std::log(u0);
    return ((7.870001e-6 * std::sqrt(j) * std::pow(e0, 1.5) + 7.35e-7 * e0 * e0) / (z / a)) * lnU0 /
           ((2.4 + 0.07 * z) * lnU0 + 1.04 + 0.48 * eta);
}

double SewellLoveScottQuadrilateralInverseF(double chi, double rhoZ, double z, double eta, double u0) {
    const double a = 2.2 + 0.00188 * z;
    const double v = 0.01 + 0.00719 * z;
    // At u0 = 1 the two exponentials cancel and h is 1, a flat top; with a positive exponent on
    // u0, h climbs towards a as the overvoltage grows.
    const double h = a - (a - 1.0) * std::exp(v) * std::exp(-v * std::pow(u0, 1.23 - 1.25 * eta));
    const double rzm = rhoZ * (0.29 + (0.662 + 0.443 * std::pow(u0, 0.2)) / std::sqrt(z));
    const double d = h * (rzm - 3.0 * rhoZ);
    // The profile runs straight from 1 at the surface to h at rzm, then down to 0 at rzr. This is
    // the root of the quadratic that makes its mean depth equal rhoZ. While rzm is below 3 rhoZ
    // the constant term is negative, so the square root is real and rzr positive.
    const double rzr = (std::sqrt(d * d - 4.0 * h * rzm * (rzm - 3.0 * rhoZ)) - d) / (2.0 * h);
    // After the next statement s holds the integral of exp(-chi t) over the two straight pieces,
    // multiplied by chi^2 (rzr - rzm). Both statements are parts of one closed form and have to
    // change together.
    double s = (std::exp(-chi * rzm) * (rzr - h * rzr) + h * rzr - rzr) / rzm;
    s = s - std::exp(-chi * rzm) + h * std::exp(-chi * rzr) + chi * (rzr - rzm) - h + 1.0;
    // Removes the chi^2 (rzr - rzm) scale and divides by the profile's area, (rzm + h rzr) / 2.
    // Zero chi cannot be evaluated here, so the caller checks it.
    const double f = 2.0 * s / ((rzr - rzm) * (rzm + h * rzr) * chi * chi);
    return 1.0 / f;
}

// Needs e0 above ec for the square root and 1.166 e0 above ji for the logarithm. ZAFAbs tests the
// first condition before calling.
double ProzaAlpha(double zj, double aj, double e0, double ec, double ji) {
    return 216140.0 * std::pow(zj, 1.163) / (std::sqrt(e0 / ec - 1.0) * std::pow(e0, 1.25) * aj) *
           std::sqrt(std::log(1.166 * e0 / ji) / ec);
}

// Mode must be 0 or 1: the specimen means are summed for 1 alone, yet later branches treat
// whatever is not 0 as the specimen. Models 12 and 13 also read stopping powers and backscatter
// factors from the record, so those must be filled before this runs.
void ZAFAbs(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFAbs", [&] {
        const int iabs = RunOptions.IABS;
        const char* what = "the absorption factor";

        if (iabs == 15 && mode == 0) {
            // The alpha table; a row whose edge lies at or above the beam
            // energy emits nothing and is never an emitter, so it gets none.
            for (int i = 1; i <= zaf.EmitterCount; ++i) {
                const double e0 = zaf.KiloVolts[i], ec = zaf.CriticalEnergy[i];
                const bool excited = ec > 0 && e0 > ec;
                // An emitter that the beam cannot excite is reported by handing a literal zero to
                // the divisor check, before the alpha formula could take the root of a negative
                // number.
                if (!excited && ZAFIsEmitter(i, zaf)) ZAFCheckDivisor(0, "E0 / Ec - 1 of the PROZA alpha", i, zaf);
                for (int j = 1; j <= zaf.RowCount; ++j) {
                    // Row j is the matrix element and column i the emitting line. The record's
                    // DepthParameter holds alphas for this model but mean depths for models 5 and
                    // 6.
                    zaf.DepthParameter[j][i] =
                        excited ? ZAFChecked(ProzaAlpha(zaf.AtomicNumber[j], zaf.AtomicWeight[j], e0, ec,
                                                        zaf.IonizationPotential[i]),
                                             "the PROZA alpha", i, zaf)
                                : 0.0f;
                }
            }
        }
        if ((iabs >= 7 && iabs <= 11) || iabs == 14 || iabs == 15) {
            ZAFPhiCal(mode, zaf);
            // The emitter loop below has no case for these models and would end in its default
            // error.
            return;
        }

        // Set-up values that every row needs before the emitters are computed.
        if (mode == 0 && iabs == 1) {
            for (int j = 1; j <= zaf.RowCount; ++j) {
                const double z = zaf.AtomicNumber[j];
                // All rows are filled, emitting or not, because the specimen mean weights h over
                // every element. For Z = 26 and A = 55.85 h is about 0.099.
                zaf.PhilibertH[j] = ZAFChecked(1.2 * zaf.AtomicWeight[j] / (z * z), "Philibert's h", j, zaf);
            }
        }
        if (mode == 0 && (iabs == 5 || iabs == 6)) {
            for (int i = 1; i <= zaf.EmitterCount; ++i) {
                if (!ZAFIsEmitter(i, zaf)) continue;
                for (int j = 1; j <= zaf.RowCount; ++j) {
                    zaf.DepthParameter[j][i] = ZAFChecked(
                        SewellLoveScottMeanDepth(zaf.IonizationPotential[j], zaf.KiloVolts[i], zaf.Overvoltage[i],
                                                 zaf.AtomicNumber[j], zaf.AtomicWeight[j], zaf.BackscatterCoefficient[j]),
                        "the Sewell-Love-Scott mean depth", i, zaf);
                }
            }
        }

        // Specimen means used by several models.
        double zMean = 0, zLogMean = 0, zRootMean = 0, hMean = 0, zaMean = 0, lnJ = 0;
        // The means are plain sums of fraction times value, so they presume fractions that add up
        // to 1. Equal parts of Z = 10 and Z = 40 give zMean 25, exp(zLogMean) 20 and zRootMean
        // squared 22.5, the three different averages that models 12 and 13 take.
        if (mode == 1) {
            for (int j = 1; j <= zaf.RowCount; ++j) {
                const double c = zaf.Fraction[j], z = zaf.AtomicNumber[j];
                zMean += c * z;
                zLogMean += c * std::log(z);
                zRootMean += c * std::sqrt(z);
                hMean += c * zaf.PhilibertH[j];
                zaMean += c * z / zaf.AtomicWeight[j];
                lnJ += c * z / zaf.AtomicWeight[j] * std::log(static_cast<double>(zaf.IonizationPotential[j]));
            }
        }

        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!ZAFIsEmitter(i, zaf)) continue;
            const double e0 = zaf.KiloVolts[i], ec = zaf.CriticalEnergy[i], u0 = zaf.Overvoltage[i];
            const double zi = zaf.AtomicNumber[i], ai = zaf.AtomicWeight[i];
            const double mac = mode == 0 ? static_cast<double>(zaf.MAC[i][i]) : ZAFMatrixMAC(i, zaf);
            const double chi = mac * zaf.TakeOffCosecant[i];
            double inverseF = 0;
            switch (iabs) {
                case 1: {
                    const double g = AbsorptionLenardG(e0, ec);
                    ZAFCheckDivisor(g, "E0^1.65 - Ec^1.65", i, zaf);
                    // LenardParameter means sigma here, gamma in model 2 and the bare energy
                    // difference in model 3. The composition pass reuses the stored value, so a
                    // change of model needs a new set-up pass.
                    if (mode == 0) zaf.LenardParameter[i] = ZAFChecked(450000.0 / g, "Heinrich's sigma", i, zaf);
                    const double h = mode == 0 ? static_cast<double>(zaf.PhilibertH[i]) : hMean;
                    inverseF = PhilibertInverseF(chi, h, zaf.LenardParameter[i]);
                    break;
                }
                case 2:
                    if (mode == 0) zaf.LenardParameter[i] = ZAFChecked(1.2e-6 * AbsorptionLenardG(e0, ec), "gamma", i, zaf);
                    inverseF = HeinrichQuadraticInverseF(chi, zaf.LenardParameter[i]);
                    break;
                case 3:
                    if (mode == 0) zaf.LenardParameter[i] = ZAFChecked(AbsorptionLenardG(e0, ec), "E0^1.65 - Ec^1.65", i, zaf);
                    ZAFCheckDivisor(zaf.LenardParameter[i], "E0^1.65 - Ec^1.65", i, zaf);
                    inverseF = HeinrichDuplexInverseF(chi, zaf.LenardParameter[i], ec, mode == 0 ? zi : zMean);
                    break;
                case 4: {
                    ZAFCheckDivisor(chi, "chi", i, zaf);
                    double rhoZ = 0;
                    if (mode == 0) {
                        rhoZ = LoveScottMeanDepth(zaf.IonizationPotential[i], e0, u0, zi / ai, zaf.BackscatterCoefficient[i]);
                    } else {
                        ZAFCheckDivisor(zaMean, "the mean Z/A of the specimen", i, zaf);
                        // The specimen's J is a logarithmic mean weighted by C Z/A, hence the
                        // division by zaMean before exp.
                        rhoZ = LoveScottMeanDepth(std::exp(lnJ / zaMean), e0, u0, zaMean, zaf.SampleBackscatterCoefficient[i]);
                    }
                    ZAFCheckDivisor(rhoZ, "the mean depth of ionization", i, zaf);
                    inverseF = ExponentialDepthInverseF(chi, rhoZ);
                    break;
                }
                case 5:
                case 6: {
                    ZAFCheckDivisor(chi, "chi", i, zaf);
                    double rhoZ = 0, z = zi, eta = zaf.BackscatterCoefficient[i];
                    if (mode == 0) {
                        rhoZ = zaf.DepthParameter[i][i];
                    } else {
                        // The specimen depth is the fraction-weighted mean of the depths that
                        // set-up stored in column i for each element.
                        for (int j = 1; j <= zaf.RowCount; ++j) rhoZ += static_cast<double>(zaf.Fraction[j]) * zaf.DepthParameter[j][i];
                        z = zMean;
                        eta = zaf.SampleBackscatterCoefficient[i];
                    }
                    ZAFCheckDivisor(rhoZ, "the mean depth of ionization", i, zaf);
                    inverseF = iabs == 5 ? ExponentialDepthInverseF(chi, rhoZ)
                                         : SewellLoveScottQuadrilateralInverseF(chi, rhoZ, z, eta, u0);
                    break;
                }
                case 12:
                case 13: {
                    PapInputs in;
                    if (mode == 0) {
                        in.Zm = in.Zn = in.Zb = zi;
                        ZAFCheckDivisor(zaf.StoppingPower[i][i], "the stopping power", i, zaf);
                        in.RoverS = static_cast<double>(zaf.Backscatter[i][i]) / zaf.StoppingPower[i][i];
                        in.J = zaf.IonizationPotential[i];
                        in.eta = zaf.BackscatterCoefficient[i];
                        in.M = iabs == 12 ? zi / ai : 1.0;
                    } else {
                        in.Zm = zMean;
                        in.Zn = std::exp(zLogMean);
                        in.Zb = zRootMean * zRootMean;
                        ZAFCheckDivisor(zaf.SampleStoppingPower[i], "the stopping power", i, zaf);
                        in.RoverS = static_cast<double>(zaf.SampleBackscatter[i]) / zaf.SampleStoppingPower[i];
                        in.J = zaf.MeanIonizationPotential;
                        in.eta = zaf.SampleBackscatterCoefficient[i];
                        in.M = zaf.MeanZOverA;
                    }
                    in.chi = chi;
                    const float f = ZAFPap(iabs == 12 ? 1 : 2, i, in, zaf);
                    ZAFCheckDivisor(f, "f(chi)", i, zaf);
                    inverseF = 1.0 / f;
                    break;
                }
                // Reached for a model number without a case, though only once an emitting row is
                // met.
                default: ThrowRunTimeError(kInvalidCall);
            }
            const float value = ZAFChecked(inverseF, what, i, zaf);
            // Separate arrays keep the pure-element factor intact however many composition passes
            // follow.
            if (mode == 0) {
                zaf.PureAbsorption[i] = value;
            } else {
                zaf.Absorption[i] = value;
            }
        }
    });
}

}  // namespace tarvelin
