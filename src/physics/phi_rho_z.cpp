// Phi(rho z) absorption models.
//
// Sources:
//   Gaussian models: Packwood and Brown (1981), X-Ray Spectrom. 10, 138 (IABS 7, 9 with
//     Armstrong's alpha, Microbeam Analysis 1982, p. 175); Bastin, van Loo and Heijligers
//     (1984), X-Ray Spectrom. 13, 91 (IABS 8); Bastin and Heijligers (1986), Scanning 8, 45
//     (IABS 10); Riveros, Castellano and Trincavelli (1987), X-Ray Spectrom. 16, 163 (IABS 11);
//     Packwood (1991), in Electron Probe Quantitation, Plenum, p. 83 (IABS 14); Bastin and
//     Heijligers (1991), PROZA, in Electron Probe Quantitation, Plenum, p. 145 (IABS 15).
//   phi(0): Reuter (1972), Proc. 6th ICXOM, p. 121; Love, Cox and Scott (1978), J. Phys. D 11, 23;
//     Riveros et al. (1987); Pouchou and Pichoir (1991); Karduck and Rehbach (1991), in Electron
//     Probe Quantitation, p. 191; August and Wernisch (1991), X-Ray Spectrom. 20, 131; Packwood (1991).
//   Pouchou and Pichoir (1991), "Quantitative analysis of homogeneous or stratified microvolumes
//     applying the model PAP", in Electron Probe Quantitation, Plenum, p. 31 (full model, IABS 12,
//     and its simplified form, IABS 13).
//   Error function: Abramowitz and Stegun (1964), Handbook of Mathematical Functions, 7.1.26.

#include "physics/phi_rho_z.h"

#include <cmath>
#include <tuple>

#include "base/errors.h"
#include "base/program_data.h"
#include "physics/atomic_number.h"
#include "physics/zaf_checks.h"

namespace tarvelin {

namespace {

// Works out how much of an emission line's generated x-ray intensity leaves the sample, from depth
// distributions that have closed-form integrals. ZAFPhiCal walks the emitter rows, takes element
// or specimen inputs, sets the Gaussian's alpha, beta and gamma0 by model, gets phi(0) through
// ZAFPhi and stores generated over emitted intensity in the record. ZAFPap is a separate path that
// returns emitted over generated, the reciprocal, and leaves storing it to its caller. PapArea
// serves both paths. The record's backscatter, ionization and absorption values must be filled
// beforehand, and terms that depend on voltage and edge energy stay in PhiRhoZKept between passes.
constexpr double kPi = 3.14159;  // as the published expressions were evaluated

// pow or log of the last arguments it was asked for: in a composition pass
// the emitter rows share the specimen's mean Z and J (and mostly E0).
class SharedPower {
public:
    // Holds a single pair of arguments, so calls that alternate between two pairs would recompute
    // each time. Give each distinct use its own object.
    double operator()(double x, double y) {
        key_.Keep("a power shared by the rows of a pass (KeptRowKey)", {x, y}, value_, [&] { return std::pow(x, y); });
        return value_;
    }

private:
    KeptRowKey<2> key_;
    double value_ = 0;
};

class SharedLog {
public:
    double operator()(double x) {
        key_.Keep("a logarithm shared by the rows of a pass (KeptRowKey)", {x}, value_, [&] { return std::log(x); });
        return value_;
    }

private:
    KeptRowKey<1> key_;
    double value_ = 0;
};

}  // namespace

// Returns the bracketed polynomial without the factor exp(-x^2), so the result is exp(x^2) times
// erfc(x), not erf(x). It is 1 at x = 0, about 0.4276 at x = 1, and falls towards 0 as x grows.
// Leaving the exponential out lets the Gaussian integrals below use it directly, with no large
// exp(x^2) to multiply back in. The fit is meant for x of 0 or more.
float ZAFErrorFunction(float x) {
    return RunTimeGuard("ZAFErrorFunction", [&] {
        const float t = 1.0f / (1.0f + 0.3275911f * x);
        const float a1 = 0.254829592f, a2 = -0.284496736f, a3 = 1.421413741f, a4 = -1.453152027f,
                    a5 = 1.061405429f;
        const float v = t * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5))));
        // Catches a zero denominator, near x = -3.05, and a NaN handed in by the caller.
        if (!std::isfinite(v)) ThrowRunTimeError(kDivisionByZero);
        return v;
    });
}

// Each choice returns 1 plus a backscatter contribution, 1 being the surface value with no
// electrons returning. Choice 5 works from z and ec and ignores eta; the others give 1 when eta is
// 0. u0 must be above 1, since some choices divide by u0 - 1 or ln u0. Choice 1 with u0 = 2 and
// eta = 0.5 gives 1 + 2.8 x 0.55 x 0.5 = 1.77.
double SurfaceIonizationPhi0(int iphi, int lineCode, double u0, double eta, double z, double ec) {
    switch (iphi) {
        case 1: return 1.0 + 2.8 * (1.0 - 0.9 / u0) * eta;
        case 2: return ReuterPhi0(ReuterPhi0OfOvervoltage(u0), eta, std::log(1.0 + eta));
        case 3: return 1.0 + eta * u0 * std::log(u0) / (u0 - 1.0);
        case 4: return PapPhi0(u0, eta);
        case 5: {
            const double b = (1.0 + 0.05 / ec) * (-0.01 + 0.04805 * z - 5.1599e-4 * z * z + 2.0802e-6 * z * z * z);
            return 1.0 + b * std::pow(1.0 - 1.0 / std::sqrt(u0), (1.0 + 0.005 * z / ec) * (0.68 + 3.7 / z));
        }
        case 6: {
            // The exponent m depends on the line code, and for codes 1 and 2 also on z: about
            // 0.904 at z = 5, settling to 0.86 for heavier elements.
            const double m = (lineCode == 1 || lineCode == 2) ? 0.86 + 0.12 * std::exp(-(z / 5.0) * (z / 5.0))
                             : (lineCode == 3 || lineCode == 4) ? 0.82
                                                                 : 0.78;
            const double c = 0.52 + 1.28 * eta - 0.72 * eta * eta;
            const double p = 67.2945 + 279.67 * c - 383.52 * c * c + 179.276 * c * c * c;
            const double e = 24.3 - 78.4 * c + 127.44 * c * c - 68.733 * c * c * c;
            const double d = 1.0 / (1.3956 - 3.7819 * c + 4.5441 * c * c - 2.0704 * c * c * c);
            const double h = eta / (0.5 + 8.34 / (p + 1.0) - e / (d + 1.0));
            const double lnU0 = std::log(u0);
            // T(t) is the integral of u^(t-1) ln(u0/u) for u from 1 to u0, written in closed form.
            auto T = [&](double t) { return (-t * lnU0 - 1.0 + std::pow(u0, t)) / (t * t); };
            const double t1 = m - p - 1.0, t2 = m - d - 1.0;
            // The factor u0^-m here cancels against u0^m in the return, so m acts on the result
            // through t1 and t2.
            const double s = h * std::pow(u0, -m) * (T(t2) + 8.34 * T(t1) - e * T(t1));
            return 1.0 + 2.0 * s * std::pow(u0, m) / lnU0;
        }
        case 7: return 1.0 + 0.75 * kPi * eta * (1.0 - std::exp((1.0 - u0) / 2.0));
        // ZAFPhi returns before reaching this for a selection outside 1 to 7; a direct caller gets
        // the error.
        default: ThrowRunTimeError(kInvalidCall);
    }
}

ReuterPhi0Cubics ReuterPhi0OfOvervoltage(double u0) {
    ReuterPhi0Cubics c;
    c.I = 3.43378 - 10.7872 / u0 + 10.97628 / (u0 * u0) - 3.62286 / (u0 * u0 * u0);
    c.G = -0.59299 + 21.55329 / u0 - 30.55248 / (u0 * u0) + 9.59218 / (u0 * u0 * u0);
    return c;
}

// lnOnePlusEta must be ln(1 + eta) of the same eta; it is passed in so that rows sharing an eta
// can share the logarithm.
double ReuterPhi0(const ReuterPhi0Cubics& cubics, double eta, double lnOnePlusEta) {
    return 1.0 + (eta / (1.0 + eta)) * (cubics.I + cubics.G * lnOnePlusEta);
}

// Integrates gamma0 exp(-(alpha x)^2) - (gamma0 - phi0) exp(-(alpha x)^2 - beta x) over depth x
// from 0 to infinity. Completing the square in the second term gives the scaled function at beta /
// (2 alpha). With beta = 0 the result is k phi0 / alpha, a plain Gaussian of height phi0.
double GaussianPhiRhoZ::Generated() const {
    const double k = std::sqrt(kPi) / 2.0;
    const double d = gamma0 - phi0;
    return k * (gamma0 - d * ZAFErrorFunction(static_cast<float>(beta / (2.0 * alpha)))) / alpha;
}

// The same integral with the absorption factor exp(-chi x) inside, which adds chi to the linear
// exponent of both terms. At chi = 0 it comes back to Generated, because the scaled function is 1
// at 0.
double GaussianPhiRhoZ::Emitted(double chi) const {
    const double k = std::sqrt(kPi) / 2.0;
    const double d = gamma0 - phi0;
    return k *
           (gamma0 * ZAFErrorFunction(static_cast<float>(chi / (2.0 * alpha))) -
            d * ZAFErrorFunction(static_cast<float>((beta + chi) / (2.0 * alpha)))) /
           alpha;
}

// Inverts ZAFErrorFunction by piecewise fits: given n, it returns the x at which that function is
// n. For n = 0.5 the band above 0.306 gives 4.852357 exp(-1.8404), about 0.770, and
// ZAFErrorFunction(0.770) is about 0.5. The bands cover 0 < n < 1 without gaps; other values, NaN
// included, reach the throw.
double ProzaInverseErrorFunction(double n) {
    if (n >= 0.9 && n < 1) return 0.9628832 - 0.964244 * n;
    if (n > 0.8 && n < 0.9) return 1.122405 - 1.141942 * n;
    if (n > 0.7 && n <= 0.8) return 13.4381 * std::exp(-5.180503 * n);
    if (n > 0.57 && n <= 0.7) return 5.909606 * std::exp(-4.015891 * n);
    if (n > 0.306 && n <= 0.57) return 4.852357 * std::exp(-3.680818 * n);
    if (n > 0.102 && n <= 0.306) return (1.0 - 0.5379956 * n) / (1.685638 * n);
    if (n > 0.056 && n <= 0.102) return (1.0 - 1.043744 * n) / (1.60482 * n);
    if (n > 0.03165 && n <= 0.056) return (1.0 - 2.749786 * n) / (1.447465 * n);
    if (n > 0 && n <= 0.03165) return (1.0 - 4.894396 * n) / (1.341313 * n);
    ThrowRunTimeError(kInvalidCall);
}

double ProzaGamma0(double u0, double z, double ec) {
    double gamma0 = 0;
    if (u0 > 6) {
        gamma0 = 2.814333 * std::pow(u0, 0.262702 * std::pow(z, -0.1614454));
    } else {
        gamma0 = 3.98352 * std::pow(u0, -0.0516861) * (1.2276233 - std::pow(u0, -1.225558 * std::pow(z, -0.1424549)));
    }
    // A correction for soft lines that joins smoothly: the factor is about 1.0001 at ec = 0.7 and
    // about 1.025 at ec = 0.5.
    if (ec < 0.7) gamma0 *= ec / (1.05975 * ec - 0.041878);
    return gamma0;
}

// The area under the phi(rho z) curve: R/S divided by an ionization cross-section that varies as
// ln(u0) / (u0^m ec^2). Callers must rule out u0 = 1, where the logarithm is 0, and a zero
// ionization constant.
double PapArea(double rOverS, double a, double ionizationConstant, double ec, double u0, double m) {
    return rOverS * a / (66892.0 * ionizationConstant) * ec * ec * std::pow(u0, m) / std::log(u0);
}

// Gives 1 when either eta is 0 or u0 is 1. For u0 = 2 and eta = 0.5 it is 1 + 3.3 x 0.445 x 0.435,
// about 1.64.
double PapPhi0(double u0, double eta) {
    return 1.0 + 3.3 * (1.0 - std::pow(u0, 2.3 * eta - 2.0)) * std::pow(eta, 1.2);
}

void ZAFPhi(int row, float u0, float eta, float z, float ec, float& phi0, const ZAFRecord& zaf) {
    RunTimeGuard("ZAFPhi", [&] {
        const int iphi = RunOptions.IPHI;
        // The caller must therefore initialise phi0; ZAFPhiCal passes 0, and that value stands.
        if (iphi < 1 || iphi > 7) return;  // left as it was
        double value = 0;
        if (iphi == 2) {
            // A row keeps its U0 from pass to pass, and the rows of a pass
            // at one voltage share the specimen's eta.
            static SharedLog lnOnePlusEta;
            PhiRhoZRowTerms& kept = PhiRhoZKept[row];
            // The key is u0 alone because the cubics use nothing else; a further input to them
            // would have to join the key. The tuple's order must match the order of the tied
            // fields.
            kept.ReuterKey.Keep("the phi(0) cubics of a row (KeptRowKey)", {u0}, std::tie(kept.Reuter.I, kept.Reuter.G), [&] {
                const ReuterPhi0Cubics cubics = ReuterPhi0OfOvervoltage(u0);
                return std::tuple(cubics.I, cubics.G);
            });
            value = ReuterPhi0(kept.Reuter, eta, lnOnePlusEta(1.0 + eta));
        } else {
            value = SurfaceIonizationPhi0(iphi, zaf.LineCode[row], u0, eta, z, ec);
        }
        phi0 = ZAFChecked(value, "phi(0)", row, zaf);
    });
}

// Mode 0 treats each emitter as a pure element and fills PureAbsorption; mode 1 uses the
// specimen's composition and fills Absorption. Rows that are not emitters keep what they held.
// Model 15 also reads stopping power, backscatter and depth parameters, so these must be computed
// first for the same mode.
void ZAFPhiCal(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFPhiCal", [&] {
        const int iabs = RunOptions.IABS;
        // The specimen's sums are the same for every emitter row of a pass,
        // and so is its J unless the selection branches on the emitter's own
        // atomic number.
        double cza = 0, ca = 0, c = 0;
        // cza / ca below is the atomic-fraction mean atomic number and c / ca the mean atomic
        // weight. Half by weight of Z = 12, A = 24 and half of Z = 26, A = 56 give 0.4821 /
        // 0.02976 = 16.2 and 1 / 0.02976 = 33.6.
        if (mode == 1) {
            for (int k = 1; k <= zaf.RowCount; ++k) {
                cza += static_cast<double>(zaf.Fraction[k]) * zaf.AtomicNumber[k] / zaf.AtomicWeight[k];
                ca += static_cast<double>(zaf.Fraction[k]) / zaf.AtomicWeight[k];
                c += zaf.Fraction[k];
            }
        }
        const bool jOfEmitter = MeanIonizationPotentialBranches(RunOptions.IMIP);
        bool jKnown = false;
        float jz = 0;
        // Two power objects, because a model can raise z to different exponents for alpha and
        // beta, and one object would lose its value between the two.
        SharedPower alphaZPower, betaZPower;
        SharedLog alphaLog;
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!ZAFIsEmitter(i, zaf)) continue;
            const double e0 = zaf.KiloVolts[i], ec = zaf.CriticalEnergy[i];
            const double u0 = e0 / ec;
            PhiRhoZRowTerms& kept = PhiRhoZKept[i];
            // e0 and ec fix all three terms, so a change of composition leaves them valid.
            // Anything added here that depends on composition would go stale unless the key grows
            // with it.
            kept.Key.Keep("the phi(rho z) terms of a row (KeptRowKey)", {e0, ec},
                          std::tie(kept.LnU0, kept.DefaultGamma0, kept.E0Power), [&] {
                              const double lnU0 = std::log(u0);
                              // The default gamma0. With ln U0 = 2, so U0 = 7.389, it is about
                              // 9.083 x 0.3516 = 3.19.
                              return std::tuple(lnU0,
                                                5.0 * kPi * u0 / (lnU0 * (u0 - 1.0)) * (lnU0 - 5.0 + 5.0 * std::pow(u0, -0.2)),
                                                std::pow(e0, 1.25));
                          });
            // Both quantities are 0 at U0 = 1. The kept terms may already be non-finite by then,
            // since floating-point division does not stop the program, so these checks must come
            // before the terms are used.
            ZAFCheckDivisor(kept.LnU0, "ln U0 of the phi(rho z)", i, zaf);
            ZAFCheckDivisor(u0 - 1.0, "U0 - 1 of the phi(rho z)", i, zaf);

            // 1. Inputs.
            double z, a, j, eta, mu;
            if (mode == 0) {
                z = zaf.AtomicNumber[i];
                a = zaf.AtomicWeight[i];
                j = zaf.IonizationPotential[i];
                eta = zaf.BackscatterCoefficient[i];
                // The diagonal entry is the element's absorption of its own line.
                mu = zaf.MAC[i][i];
            } else {
                ZAFCheckDivisor(ca, "the atomic-fraction sum of the specimen", i, zaf);
                z = cza / ca;
                a = c / ca;
                // A flag rather than a test for the first row, since leading rows may be skipped
                // as non-emitters. When the selection branches on the emitter, J is worked out
                // anew for each row.
                if (!jKnown || jOfEmitter) {
                    ZAFMip2(i, static_cast<float>(z), jz, zaf);
                    jKnown = true;
                }
                j = jz;
                eta = zaf.SampleBackscatterCoefficient[i];
                mu = ZAFMatrixMAC(i, zaf);
            }
            // The cosecant turns absorption per unit depth into absorption along the slanted path
            // to the detector.
            const double chi = mu * zaf.TakeOffCosecant[i];
            const double lnU0 = kept.LnU0;
            const double e0Power = kept.E0Power;  // E0^1.25

            // Models 14 and 15 use the weight-fraction mean atomic number in the specimen.
            if (mode == 1 && (iabs == 14 || iabs == 15)) {
                // Must follow the J calculation above, which takes the atomic-fraction mean. The
                // 50:50 example would now give z = 19 instead of 16.2, while a stays as it was.
                z = 0;
                for (int k = 1; k <= zaf.RowCount; ++k) z += static_cast<double>(zaf.Fraction[k]) * zaf.AtomicNumber[k];
            }

            // 2. The default gamma0.
            GaussianPhiRhoZ g;
            const double defaultGamma0 = kept.DefaultGamma0;

            // 3. alpha, beta and gamma0.
            double rOverS = 0;
            // Each accepted model sets alpha and gamma0 here, and all but 15 set beta too. The
            // square roots and powers need e0 above ec, and the logarithm's argument must be above
            // 1.
            switch (iabs) {
                case 7:
                    g.alpha = 395000.0 * alphaZPower(z, 0.95) / (a * e0Power) *
                              std::sqrt(alphaLog(1.166 * e0 / j) / (e0 - ec));
                    g.beta = 0.4 * g.alpha * betaZPower(z, 0.6);
                    g.gamma0 = defaultGamma0;
                    break;
                case 8:
                    g.alpha = 175000.0 / (e0Power * std::pow(u0 - 1.0, 0.55)) *
                              std::sqrt(alphaLog(1.166 * e0 / j) / ec);
                    g.beta = 0.4 * g.alpha * (betaZPower(z, 1.7) / a) * std::pow(u0 - 1.0, 0.3);
                    g.gamma0 = 0.98 * defaultGamma0 * std::exp(0.001 * z);
                    break;
                case 9:
                    g.alpha = 297000.0 * alphaZPower(z, 1.05) / (a * e0Power) *
                              std::sqrt(alphaLog(1.166 * e0 / j) / (e0 - ec));
                    // Set ahead of beta, which divides by gamma0 - 1.
                    g.gamma0 = defaultGamma0;
                    g.beta = 8.5e5 * z * z / (a * e0 * e0 * (g.gamma0 - 1.0));
                    break;
                case 10:
                    g.alpha = 175000.0 / (e0Power * std::pow(u0 - 1.0, 0.55)) *
                              std::sqrt(alphaLog(1.166 * e0 / j) / ec);
                    // The exponent itself depends on z, about 1.77 at z = 26, which is why the
                    // kept power is keyed on both arguments.
                    g.beta = g.alpha * betaZPower(z, z / (0.4765 + 0.5473 * z)) / a;
                    // Below U0 = 3 a rational fit starts from 1 at U0 = 1 and reaches about 2.55
                    // at 3. From 3 upwards the default expression is used with U0 + 1 in place of
                    // U0, giving about 2.65 at 3.
                    if (u0 < 3) {
                        g.gamma0 = 1.0 + (u0 - 1.0) / (0.3384 + 0.4742 * (u0 - 1.0));
                    } else {
                        const double l = std::log(u0 + 1.0);
                        g.gamma0 = 5.0 * kPi * (u0 + 1.0) / (l * u0) * (l - 5.0 + 5.0 * std::pow(u0 + 1.0, -0.2));
                    }
                    break;
                case 11:
                    g.alpha = 2.14e5 * alphaZPower(z, 1.16) / (a * e0Power) *
                              std::sqrt(alphaLog(1.166 * e0 / j) / (e0 - ec));
                    g.beta = 10900.0 * betaZPower(z, 1.5) / (a * (e0 - ec));
                    g.gamma0 = (1.0 + eta) * u0 * lnU0 / (u0 - 1.0);
                    break;
                case 14: {
                    if (mode == 0) {
                        g.alpha = ((z - 1.3) / z) * 450000.0 * std::sqrt(z / a) * std::pow(e0, -0.75) *
                                  std::sqrt((z / a) * std::log(1.166 * (e0 + ec) / (2.0 * j)) / (e0 * e0 - ec * ec));
                    } else {
                        // Averages Z/A and the stopping logarithm over the elements, each with its
                        // own ionization potential, instead of using the specimen's J. For a
                        // single element of fraction 1 the sums reduce to the mode 0 expression.
                        double m = 0, l = 0;
                        for (int k = 1; k <= zaf.RowCount; ++k) {
                            const double za = static_cast<double>(zaf.AtomicNumber[k]) / zaf.AtomicWeight[k];
                            m += zaf.Fraction[k] * za;
                            l += zaf.Fraction[k] * za * std::log(1.166 * (e0 + ec) / (2.0 * zaf.IonizationPotential[k]));
                        }
                        g.alpha = ((z - 1.3) / z) * 450000.0 * std::sqrt(m) * std::pow(e0, -0.75) *
                                  std::sqrt(l / (e0 * e0 - ec * ec));
                    }
                    g.beta = 0.4 * g.alpha * std::pow(z, 0.6);
                    g.gamma0 = 10.0 * kPi * u0 / (u0 - 1.0) * (1.0 + (10.0 / lnU0) * (std::pow(u0, -0.1) - 1.0));
                    break;
                }
                case 15: {
                    if (mode == 0) {
                        g.alpha = zaf.DepthParameter[i][i];
                        ZAFCheckDivisor(zaf.StoppingPower[i][i], "the stopping power", i, zaf);
                        rOverS = static_cast<double>(zaf.Backscatter[i][i]) / zaf.StoppingPower[i][i];
                    } else {
                        // A harmonic mean of the elements' alphas for this emitter, weighted by
                        // fraction x Z / A. Equal weights with alphas of 2000 and 3000 give 2400,
                        // not 2500.
                        double num = 0, den = 0;
                        for (int k = 1; k <= zaf.RowCount; ++k) {
                            // One element's term; it hides the specimen sum of the same name
                            // declared outside the loop.
                            const double cza = static_cast<double>(zaf.Fraction[k]) * zaf.AtomicNumber[k] / zaf.AtomicWeight[k];
                            ZAFCheckDivisor(zaf.DepthParameter[k][i], "the PROZA alpha", i, zaf);
                            num += cza / zaf.DepthParameter[k][i];
                            den += cza;
                        }
                        ZAFCheckDivisor(num, "the PROZA alpha of the specimen", i, zaf);
                        g.alpha = den / num;
                        ZAFCheckDivisor(zaf.SampleStoppingPower[i], "the stopping power", i, zaf);
                        rOverS = static_cast<double>(zaf.SampleBackscatter[i]) / zaf.SampleStoppingPower[i];
                    }
                    // beta waits until step 5, because it needs phi(0).
                    g.gamma0 = ProzaGamma0(u0, z, ec);
                    break;
                }
                default: ThrowRunTimeError(kInvalidCall);
            }

            // 4. phi(0).
            float phi0 = 0;
            ZAFPhi(i, static_cast<float>(u0), static_cast<float>(eta), static_cast<float>(z), static_cast<float>(ec),
                   phi0, zaf);
            g.phi0 = phi0;

            // 5. PROZA: beta from the area of the distribution.
            if (iabs == 15) {
                ZAFCheckDivisor(zaf.IonizationConstant[i], "the ionization constant", i, zaf);
                // The emitter's own atomic weight and ionization constants apply in both modes;
                // the specimen enters through R/S.
                const double f = PapArea(rOverS, zaf.AtomicWeight[i], zaf.IonizationConstant[i], ec, u0,
                                         zaf.IonizationExponent[i]);
                ZAFCheckDivisor(g.gamma0 - g.phi0, "gamma0 - phi0", i, zaf);
                // Sets Generated equal to the area f and solves for the scaled error function of
                // beta / (2 alpha), which is n.
                double n = (g.gamma0 - 2.0 * g.alpha * f / std::sqrt(kPi)) / (g.gamma0 - g.phi0);
                // No positive beta matches the area when n falls outside 0 to 1. alpha is then
                // replaced by the value that makes n exactly 0.5, which keeps the area f and gives
                // up the averaged alpha. The negated test also catches NaN.
                if (!(n > 0 && n < 1)) {
                    g.alpha = (g.phi0 + g.gamma0) * std::sqrt(kPi) / (4.0 * f);
                    n = 0.5;
                }
                // Undoes the argument beta / (2 alpha); for n = 0.5, beta is about 1.54 alpha.
                g.beta = 2.0 * g.alpha * ProzaInverseErrorFunction(n);
            }

            // 6. Generated and emitted intensities.
            ZAFCheckDivisor(g.alpha, "alpha of the phi(rho z)", i, zaf);
            const double generated = g.Generated();
            const double emitted = g.Emitted(chi);
            zaf.PhiRhoZIntegral[i] = ZAFChecked(generated, "the phi(rho z) integral", i, zaf);
            ZAFCheckDivisor(emitted, "the emitted intensity", i, zaf);
            // Generated over emitted, so absorption makes it larger than 1.
            const float inverseF = ZAFChecked(generated / emitted, "the absorption factor", i, zaf);
            if (mode == 0) {
                zaf.PureAbsorption[i] = inverseF;
            } else {
                zaf.Absorption[i] = inverseF;
            }
        }
    });
}

// Mode 1 evaluates the full model with two parabolas, any other mode the simplified one with two
// exponentials. Both take the area from PapArea and the surface value from PapPhi0, regardless of
// the phi(0) selection. The record is read but not changed.
float ZAFPap(int mode, int row, const PapInputs& in, const ZAFRecord& zaf) {
    return RunTimeGuard("ZAFPap", [&] {
        const double e0 = zaf.KiloVolts[row], ec = zaf.CriticalEnergy[row];
        const double u0 = e0 / ec;
        const double a = zaf.AtomicWeight[row], m = zaf.IonizationExponent[row];
        ZAFCheckDivisor(std::log(u0), "ln U0 of the Pouchou-Pichoir model", row, zaf);
        ZAFCheckDivisor(zaf.IonizationConstant[row], "the ionization constant", row, zaf);
        const double f = PapArea(in.RoverS, a, zaf.IonizationConstant[row], ec, u0, m);
        const double phi0 = PapPhi0(u0, in.eta);
        const double x = in.chi;
        // The full model's closed form divides by chi, so it cannot be evaluated at 0 even though
        // the ratio tends to 1 there.
        ZAFCheckDivisor(x, "chi of the Pouchou-Pichoir model", row, zaf);

        double result = 0;
        if (mode == 1) {
            const double j = in.J;
            const double d[3] = {6.6e-6, 1.12e-5 * (1.35 - 0.45 * j * j), 2.2e-6 / j};
            const double p[3] = {0.78, 0.1, 0.25 * j - 0.5};
            double r0 = 0;
            for (int k = 0; k < 3; ++k) {
                // Each term is the integral of a power E^p[k] from ec to e0, so the range r0
                // shrinks to 0 as e0 approaches ec. 1 + p[k] is positive for any positive j.
                r0 += std::pow(j, 1.0 - p[k]) * d[k] * (std::pow(e0, 1.0 + p[k]) - std::pow(ec, 1.0 + p[k])) / (1.0 + p[k]);
            }
            r0 /= in.M;
            const double zn = in.Zn, zm = in.Zm;
            const double q0 = 1.0 - 0.535 * std::exp(-std::pow(21.0 / zn, 1.2)) - 2.5e-4 * std::pow(zn / 20.0, 3.5);
            const double rx = (q0 + (1.0 - q0) * std::exp(-(u0 - 1.0) * zm / 40.0)) * (1.0 + std::pow(u0, -std::pow(zm, 0.45))) * r0;
            // The depth of the peak is rx times three factors. The first is at most 0.52 and the
            // others lie between 0 and 1 for u0 above 1, so the peak stays within the upper part
            // of the range.
            const double rm = (0.11 + 0.41 * std::exp(-std::pow(zm / 12.75, 0.75))) *
                              (1.0 - std::exp(-std::pow(u0 - 1.0, 0.35) / 1.19)) *
                              (1.0 - std::exp(-(u0 - 0.5) * std::pow(zm, 0.4) / 4.0)) * rx;
            ZAFCheckDivisor(rx - rm, "Rx - Rm of the Pouchou-Pichoir model", row, zaf);
            const double fr = f - phi0 * rx / 3.0;
            // rc is the depth where the two parabolas meet, chosen so that the total area is f.
            // The absolute value keeps the root real if the product turns negative.
            const double rc = 1.5 * (fr / phi0 - std::sqrt(std::fabs((rx - rm) * fr * ((rx - rm) * f - phi0 * rx * (rm + rx / 3.0)))) /
                                                     (phi0 * (rx - rm)));
            // The first parabola is a1 (z - rm)^2 + b1 down to rc, the second a2 (z - rx)^2 from
            // rc to rx, where it reaches 0. b1 makes the curve start at phi0, a2 matches the
            // slopes at rc, and this a1 matches the values there.
            const double a1 = phi0 / (rm * (rc - rx * (rc / rm - 1.0)));
            const double b1 = phi0 - a1 * rm * rm;
            ZAFCheckDivisor(rc - rx, "Rc - Rx of the Pouchou-Pichoir model", row, zaf);
            const double a2 = a1 * (rc - rm) / (rc - rx);
            // Both parabolas multiplied by exp(-x z) and integrated over their own depth ranges;
            // the generated intensity below is the same pair without the exponential.
            const double emitted =
                -(a1 / x) * (((rc - rm) * (rc - rm + 2.0 / x) + 2.0 / (x * x)) * std::exp(-x * rc) - rm * (rm - 2.0 / x) - 2.0 / (x * x)) -
                (b1 / x) * (std::exp(-x * rc) - 1.0) -
                (a2 / x) * (2.0 / (x * x) * std::exp(-x * rx) - ((rc - rx) * (rc - rx + 2.0 / x) + 2.0 / (x * x)) * std::exp(-x * rc));
            const double generated = a1 / 3.0 * (std::pow(rc - rm, 3) + std::pow(rm, 3)) + b1 * rc + a2 / 3.0 * std::pow(rx - rc, 3);
            ZAFCheckDivisor(generated, "the generated intensity", row, zaf);
            result = emitted / generated;
        } else {
            const double zb = in.Zb;
            const double bigX = 1.0 + 1.3 * std::log(zb);
            const double y = 0.2 + zb / 200.0;
            double rbar = f / (1.0 + bigX * std::log(1.0 + y * (1.0 - std::pow(u0, -0.42))) / std::log(1.0 + y));
            // Caps rbar so that f / rbar is at least phi0. Without it, 1 - rbar phi0 / f could go
            // negative under the square root for b; at the cap that term is 0.
            if (phi0 > f / rbar) rbar = f / phi0;
            const double g = 0.22 * std::log(4.0 * zb) * (1.0 - 2.0 * std::exp(-zb * (u0 - 1.0) / 15.0));
            const double h = 1.0 - 10.0 * (1.0 - 1.0 / (1.0 + u0 / 10.0)) / (zb * zb);
            const double p = g * std::pow(h, 4) * f / (rbar * rbar);
            const double b = std::sqrt(2.0) * (1.0 + std::sqrt(1.0 - rbar * phi0 / f)) / rbar;
            const double aa = (p + b * (2.0 * phi0 - b * f)) / (b * f * (2.0 - b * rbar) - phi0);
            // Relative distance between the two decay constants, so that aa equals b (1 +
            // epsilon). The expressions below use epsilon rather than aa, and therefore stay
            // consistent when it is adjusted.
            double epsilon = (aa - b) / b;
            // a close to b makes the two exponentials one: B and A divide by
            // epsilon, while the emitted intensity has a finite limit there, so
            // epsilon is kept at 1e-6 from 0 rather than dividing by (nearly) 0.
            if (std::fabs(epsilon) < 1e-6) epsilon = epsilon < 0 ? -1e-6 : 1e-6;
            ZAFCheckDivisor(epsilon, "epsilon of the simplified Pouchou-Pichoir model", row, zaf);
            const double bigB = (b * b * f * (1.0 + epsilon) - p - phi0 * b * (2.0 + epsilon)) / epsilon;
            // Chosen so that the emitted expression equals f at x = 0, which is why dividing by f
            // afterwards gives a ratio of 1 without absorption.
            const double bigA = (bigB / b + phi0 - b * f) * (1.0 + epsilon) / epsilon;
            const double emitted =
                (phi0 + bigB / (b + x) - bigA * b * epsilon / (b * (1.0 + epsilon) + x)) / (b + x);
            result = emitted / f;
        }
        return ZAFChecked(result, "f(chi) of the Pouchou-Pichoir model", row, zaf);
    });
}

}  // namespace tarvelin
