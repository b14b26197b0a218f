// The atomic-number correction and its four components.
//
// Sources of the expressions, by selection:
//   J   1 Berger and Seltzer (1964), NAS-NRC Publ. 1133, p. 205
//       2 Duncumb, Shields-Mason and Da Casa (1969), Proc. 5th ICXOM, Springer, p. 146
//       3 Ruste and Zeller (1977), C. R. Acad. Sci. Paris B284, 507
//       4 Springer (1967), Neues Jahrb. Mineral. Abh. 106, 241
//       5 Wilson (1941), Phys. Rev. 60, 749
//       6 Heinrich and Yakowitz (1970), Mikrochim. Acta, 123
//       7 Bloch (1933), Z. Phys. 81, 363, as used by Love and Scott (1978), J. Phys. D 11, 1369
//       8 Armstrong (1991), in Electron Probe Quantitation, Plenum, p. 261 (Springer below Z 30, Berger-Seltzer above)
//       9 Joy (1995), Monte Carlo Modeling for Electron Microscopy and Microanalysis, Oxford (Wilson below Z 13)
//   eta 1 Heinrich (1966), in The Electron Microprobe, Wiley, p. 296 (polynomials by beam energy)
//       2 Love and Scott (1978), J. Phys. D 11, 1369
//       3 Pouchou and Pichoir (1991), in Electron Probe Quantitation, Plenum, p. 31
//       4 Hunger and Kuchler (1979), Phys. Stat. Sol. (a) 56, K45, with the August-Wernisch modification
//   S   1 Duncumb and Reed (1968), NBS Spec. Publ. 298, p. 133 (FRAME)
//       2 Philibert and Tixier (1968), NBS Spec. Publ. 298, p. 13
//       4 Love, Cox and Scott (1978), J. Phys. D 11, 7
//       5 Pouchou and Pichoir (1991), in Electron Probe Quantitation, Plenum, p. 31
//       6 the integral of the Gaussian phi(rho z) of the absorption model
//   R   1 Duncumb and Reed (1968), FRAME-I; 2, 3 Duncumb and Reed (COR-II) as extended by Heinrich (1969)
//       4 Love and Scott (1978), J. Phys. D 11, 1369
//       5 Myklebust, Newbury and Yakowitz (1976), NBS Spec. Publ. 460, p. 105
//       7 Pouchou and Pichoir (1991), in Electron Probe Quantitation, Plenum, p. 31
//       8 August, Razka and Wernisch (1987), Scanning 9, 107
//       9 Springer (1966), Mikrochim. Acta, 587

#include "physics/atomic_number.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "base/errors.h"
#include "base/program_data.h"
#include "physics/conversions.h"
#include "physics/zaf_checks.h"

namespace tarvelin {

namespace {

// Springer's mean ionisation potential, eV; the exponent -2/3 is used as this double.
double SpringerJ(double z) { return z * (9.0 * (1.0 + std::pow(z, -0.6666666666666666)) + 0.03 * z); }

// The Berger-Seltzer expression in the form of the upper branches of 8 and 9.
double BergerSeltzerUpperJ(double z) { return z * (9.76 + 58.5 * std::pow(z, -1.19)); }

// Horner's scheme, with c[0] the constant term. For coefficients 1, 2, 3 at x = 2 the value goes
// 3, then 3 x 2 + 2 = 8, then 8 x 2 + 1 = 17.
double Polynomial(const double* c, int terms, double x) {
    double v = 0;
    for (int k = terms - 1; k >= 0; --k) v = v * x + c[k];
    return v;
}

}  // namespace

// Returns eV, while the record holds keV, so the callers divide by 1000. The branch of selections
// 8 and 9 is chosen by branchZ and not by z, which lets a caller vary z around an element without
// jumping from one expression to the other.
double MeanIonizationPotentialEV(int imip, double z, double branchZ) {
    switch (imip) {
        case 1: return 9.76 * z + 58.5 * std::pow(z, -0.19);
        case 2: return z * (14.0 * (1.0 - std::exp(-0.1 * z)) + 75.5 / std::pow(z, z / 7.5) - z / (100.0 + z));
        case 3: return z * (10.04 + 8.25 * std::exp(-z / 11.22));
        case 4: return SpringerJ(z);
        case 5: return 11.5 * z;
        case 6: return z * (9.94 + 19.52 / z);
        case 7: return 13.5 * z;
        case 8: return branchZ < 30 ? SpringerJ(z) : BergerSeltzerUpperJ(z);
        case 9: return branchZ < 13 ? 11.5 * z : BergerSeltzerUpperJ(z);
        // An unknown selection throws, so a new one needs its case here and, if it switches
        // expressions by element, an entry in MeanIonizationPotentialBranches.
        default: ThrowRunTimeError(kInvalidCall);
    }
}

// Names the selections for which branchZ matters; it must stay in step with the switch above.
bool MeanIonizationPotentialBranches(int imip) { return imip == 8 || imip == 9; }

// Coefficient of a pure element of atomic number z at beam energy e0 in keV. Selection 3 does not
// depend on the energy, which ZAFBsc makes use of.
double BackscatterCoefficientEta(int ibsc, double z, double e0) {
    switch (ibsc) {
        case 1: {
            // Heinrich's coefficient sets; the energy tests are strict.
            static const double c11[7] = {-0.007447, 0.0113, 3.298e-4, -2.045e-5, 3.994e-7, -3.468e-9, 1.128e-11};
            static const double c16[7] = {-0.01322, 0.01191, 2.676e-4, -1.765e-5, 3.426e-7, -2.931e-9, 9.364e-12};
            static const double c21[7] = {-0.01392, 0.01104, 3.201e-4, -1.848e-5, 3.36e-7, -2.68e-9, 7.907e-12};
            static const double cHi[7] = {-0.01629, 0.009371999, 4.598e-4, -2.49e-5, 4.944e-7, -4.478e-9, 1.53e-11};
            // At 15 keV the second set applies, and at exactly 11 keV too, because 11 < 11 is
            // false. The value steps at these limits and is not interpolated.
            const double* c = e0 < 11 ? c11 : e0 < 16 ? c16 : e0 < 21 ? c21 : cHi;
            const double eta = Polynomial(c, 7, z);
            // The polynomial can fall below zero for the lightest elements: at Z = 1 and 15 keV it
            // gives about -0.001. The small positive floor keeps a negative coefficient out of the
            // backscatter factors.
            return eta <= 0 ? 0.000001 : eta;
        }
        case 2:
            // The energy factor is 1 at 20 keV, where the logarithm vanishes, so the first cubic
            // is the coefficient at that voltage.
            return ((-52.3791 + 150.48371 * z - 1.67373 * z * z + 0.00716 * z * z * z) / 10000.0) *
                   (1.0 + ((30.289 * z - 1112.8 - 0.15498 * z * z) / 10000.0) * std::log(e0 / 20.0));
        case 3: return PouchouPichoirEta(z);
        case 4: {
            const double l = std::log(z);
            return (0.1904 - 0.2236 * l + 0.1292 * l * l - 0.01491 * l * l * l) * (0.0002167 * z + 0.9987) *
                   std::pow(e0, 0.1382 - 0.9211 / std::sqrt(z));
        }
        default: ThrowRunTimeError(kInvalidCall);
    }
}

// Takes a mean atomic number that need not be whole. A pure element passes its own Z, a specimen
// the mean formed in ZAFBsc.
double PouchouPichoirEta(double zb) { return 0.00175 * zb + 0.37 * (1.0 - std::exp(-0.015 * std::pow(zb, 1.3))); }

// Logarithmic integral li(x), summed as Euler's constant + ln|ln x| + the series of y^n / (n n!)
// with y = ln x. It is defined here for positive x other than 1. The negated comparison also
// rejects NaN, which would pass a plain x <= 0 test.
float ZAFFNLint(float x) {
    if (!(x > 0)) ThrowRunTimeError(kInvalidCall);
    const double y = std::log(static_cast<double>(x));
    if (y == 0) ThrowRunTimeError(kInvalidCall);  // ln 0
    float sum = static_cast<float>(0.577216 + std::log(std::fabs(y)));
    double power = 1;  // y^n / n!
    for (int n = 1; n <= 1000; ++n) {
        // Builds y^n / n! from the previous term, so neither the power nor the factorial is formed
        // alone and overflows. For y = 2 the terms go 2, 2, 1.333.
        power *= y / n;
        const float before = sum;
        sum += static_cast<float>(power / n);
        // Stops once a term no longer moves the float sum by 0.00005, but not before the third
        // term.
        if (n >= 3 && std::fabs(sum - before) < 0.00005f) break;
    }
    return sum;
}

double DuncumbReedStoppingPower(double z, double a, double j, double e0, double ec) {
    // The argument of the logarithm is 1.166 E / J with E the mean of e0 and ec; 583 is half of
    // 1166 and the 1000 turns J from keV into eV. For e0 = 15, ec = 7 and J = 0.286 it is 12826 /
    // 286 = 44.8.
    return (2.0 * z / (a * (e0 + ec))) * std::log(583.0 * (e0 + ec) / (1000.0 * j));
}

// v is 1.166 Ec / J. Neither v nor v u0 may equal 1, because ZAFFNLint throws there. The callers
// divide Z/A by the result, so it acts as an inverse stopping power.
double PhilibertTixierL(double u0, double v) {
    const float liVU0 = ZAFFNLint(static_cast<float>(v * u0));
    const float liV = ZAFFNLint(static_cast<float>(v));
    return u0 - 1.0 - (std::log(v) / v) * (static_cast<double>(liVU0) - static_cast<double>(liV));
}

// Depends on the overvoltage alone, so ZAFStp can keep it while the composition iterates. It
// equals (1 / (sqrt(U0) + 1))^1.07, about 0.309 at U0 = 4, but in this form U0 = 1 gives 0 / 0;
// ZAFStp checks U0 - 1 first.
double LoveScottOvervoltageTerm(double u0) { return std::pow((std::sqrt(u0) - 1.0) / (u0 - 1.0), 1.07); }

// The part that changes with composition: m is Z/A and j the ionization potential, of an element
// or of the specimen. j and ec enter as a ratio and must share a unit.
double LoveScottStoppingPowerOfTerm(double m, double j, double ec, double overvoltageTerm) {
    return m / (1.0 + 16.05 * std::sqrt(j / ec) * overvoltageTerm);
}

double LoveScottStoppingPower(double m, double j, double ec, double u0) {
    return LoveScottStoppingPowerOfTerm(m, j, ec, LoveScottOvervoltageTerm(u0));
}

// Line codes are taken in pairs, 1 with 2 and 3 with 4; any other code falls into the last branch
// without an error. The members m, p, w and n feed Constant(), while m is also used alone as the
// exponent in the stopping power.
IonizationData PouchouPichoirIonization(int lineCode, double z) {
    IonizationData d;
    if (lineCode == 1 || lineCode == 2) {
        d.m = 0.86 + 0.12 * std::exp(-z * z / 25.0);
        // f stays 0 below Z 12, follows the fifth-degree polynomial from 12 to 33 and is fixed at
        // 0.14 above. So p is 1 at Z = 8 and 0.86 at Z = 40.
        double f = 0;
        if (z > 33) {
            f = 0.14;
        } else if (z >= 12) {
            f = 2.0988 - 0.569943 * z + 0.05759217 * z * z - 0.0026994591 * z * z * z + 6.008776e-5 * std::pow(z, 4) -
                5.14088e-7 * std::pow(z, 5);
        }
        d.p = 1.0 - f;
        d.w = std::exp(2.373 * std::log(z) - 8.902);
        d.n = 2;
    } else if (lineCode == 3 || lineCode == 4) {
        d.m = 0.82;
        d.p = 0.979 - 0.00187 * z;
        d.w = std::exp(2.946 * std::log(z) - 13.94);
        d.n = 4;
    } else {
        d.m = 0.78;
        d.p = 1;
        d.w = 0.5 * std::exp(2.946 * std::log(z / 2.0) - 13.94);
        d.n = 6;
    }
    return d;
}

// Returns the reciprocal of the integral with the ionization constant in it, for an element or,
// with mean j and mean Z/A, for the specimen. Energies and j are in keV. At u0 = 1 each term of
// sigma is zero and the reciprocal has no finite value, hence the check of ln U0 in ZAFStp.
double PouchouPichoirStoppingPower(double m, double ionizationConstant, double a, double e0, double u0, double j,
                                   double mZA) {
    const double v0 = e0 / j;
    const double d[3] = {6.6e-6, 1.12e-5 * (1.35 - 0.45 * j * j), 2.2e-6 / j};
    const double p[3] = {0.78, 0.1, j / 4.0 - 0.5};
    const double lnU0 = std::log(u0);
    double sigma = 0;
    for (int k = 0; k < 3; ++k) {
        // t may be negative: with m = 0.86 and j = 0.3 the third exponent is 0.075 - 0.5 = -0.425
        // and t = -0.285. It must not be zero, since the term is divided by its square.
        const double t = 1.0 + p[k] - m;
        const double ut = std::pow(u0, t);
        sigma += d[k] * std::pow(v0 / u0, p[k]) * (t * ut * lnU0 - ut + 1.0) / (t * t);
    }
    return 1.0 / (66892.0 * ionizationConstant / a * (u0 / (v0 * mZA)) * sigma);
}

// b, c and d depend on the overvoltage only; the atomic number enters through the logarithm, whose
// argument must stay positive.
double DuncumbReedFrameR(double u0, double z) {
    const double b = 0.00873 * u0 * u0 * u0 - 0.1669 * u0 * u0 + 0.9662 * u0 + 0.4523;
    const double c = 0.002703 * u0 * u0 * u0 - 0.05182 * u0 * u0 + 0.302 * u0 - 0.1836;
    const double d = 0.887 - 3.44 / u0 + 9.33 / (u0 * u0) - 6.43 / (u0 * u0 * u0);
    return b - c * std::log(d * z + 25.0);
}

double DuncumbReedCorIIR(double u0, double z) {
    static const double p[5][6] = {
        {-0.581, 2.162, -5.137, 9.213, -8.619, 2.962},
        {-1.609, -8.298, 28.791, -47.744, 46.54, -17.676},
        {5.4, 19.184, -75.733, 120.05, -110.7, 41.792},
        {-5.725, -21.645, 88.128, -136.06, 117.75, -42.445},
        {2.095, 8.947, -36.51, 55.694, -46.079, 15.851},
    };
    // The columns of p are powers of 1/U0 and the rows powers 1 to 5 of Z/100. At U0 = 1 each row
    // sums to nearly zero, the first being -0.581 + 2.162 - 5.137 + 9.213 - 8.619 + 2.962 = 0, so
    // R approaches 1 where no backscattered electron could still ionize.
    const double w = 1.0 / u0;
    double r = 1;
    double zPower = 1, scale = 1;
    for (int k = 0; k < 5; ++k) {
        zPower *= z;
        scale *= 100.0;
        // For Z = 29 the first two rows are weighted by 0.29 and 0.0841.
        r += Polynomial(p[k], 6, w) * zPower / scale;
    }
    return r;
}

double DuncumbReedCorIIAtomicWeightR(double u0, double z, double a) {
    const double r2 = DuncumbReedCorIIR(u0, z);
    // Scales the loss 1 - R by the true atomic weight over a quadratic in Z that approximates it.
    // At Z = 29 the quadratic gives 63.2, so an atomic weight of 63.55 raises the loss by about
    // 0.6 percent.
    return 1.0 - (1.0 - r2) * a / (2.058183 * z - 0.7585 + 0.005077 * z * z);
}

LoveScottIG LoveScottBackscatterIG(double u0) {
    const double x = std::log(u0);
    LoveScottIG ig;
    ig.I = 0.33148 * x + 0.05596 * x * x - 0.06339 * x * x * x + 0.00947 * x * x * x * x;
    ig.G = (2.87898 * x - 1.51307 * x * x + 0.81313 * x * x * x - 0.08241 * x * x * x * x) / u0;
    return ig;
}

double LoveScottBackscatterR(double eta, const LoveScottIG& ig) {
    return 1.0 - eta * std::pow(ig.I + eta * ig.G, 1.67);
}

// The one factor here that takes the beam energy as well as the overvoltage.
double MyklebustR(double u0, double z, double e0) {
    return 1.0 - 0.00815168 * z + 3.61325e-5 * z * z + 0.00958267 * z * std::exp(-u0) + 0.001141 * e0;
}

double PouchouPichoirR(double eta, double u0) {
    // wm is the mean reduced energy of the backscattered electrons and q the exponent that follows
    // from it. For eta = 0.3, wm is about 0.680 and q about 1.13. wm must stay below 1, where q
    // has its pole.
    const double wm = 0.595 + eta / 3.7 + std::pow(eta, 4.55);
    const double q = (2.0 * wm - 1.0) / (1.0 - wm);
    // Zero at U0 = 1, as is the numerator of gu, so the overvoltage has to be above 1.
    const double ju = 1.0 + u0 * (std::log(u0) - 1.0);
    const double gu = (u0 - 1.0 - (1.0 - std::pow(u0, -(q + 1.0))) / (1.0 + q)) / ((2.0 + q) * ju);
    return 1.0 - eta * wm * (1.0 - gu);
}

double AugustRazkaWernischR(double u0, double z) {
    // a[i][m], i the power of Z, m the power of (1/U0 - 1); held as doubles.
    static const double a[5][5] = {
        {0.005580848699, 0.03401533559, 0.09916651666, 0.1030099792, 0.03630169747},
        {0.0002709177328, -0.0001601761397, -0.0004615018255, -0.0003113053618, 0},
        {-5.531081141e-6, 2.473523226e-6, -4.332933627e-7, 0, 0},
        {5.955796251e-8, -3.020861042e-8, 0, 0, 0},
        {-3.210316856e-10, 0, 0, 0, 0},
    };
    // Zero at U0 = 1 and negative above it. Every term carries at least the first power of x, so R
    // is exactly 1 at U0 = 1.
    const double x = 1.0 / u0 - 1.0;
    double r = 1;
    for (int l = 1; l <= 5; ++l) {
        for (int m = 1; m <= l; ++m) {
            // Walks the coefficient triangle by total degree: for l = 3 the pairs (i, m) are (3,
            // 1), (2, 2) and (1, 3). The zeros that fill the rest of the table are never read.
            const int i = l - m + 1;
            r += a[i - 1][m - 1] * std::pow(z, i) * std::pow(x, m);
        }
    }
    return r;
}

double SpringerR(double u0, double z) {
    static const double b[5][5] = {
        {100.88, -0.7607, -0.0035702, 1.6329e-4, -9.6521e-7},
        {-0.61134, 0.60271, 0.016222, -4.5936e-4, 2.5267e-6},
        {-0.91447, 2.9326, -0.17636, 0.0028558, -1.3294e-5},
        {-0.70753, -4.6855, 0.29116, -0.0046797, 2.1597e-5},
        {1.3735, 1.9015, -0.12703, 0.0021144, -9.8423e-6},
    };
    const double w = 1.0 / u0;
    double r = 0, wPower = 1;
    for (int k = 0; k < 5; ++k) {
        // Rows of b are powers of 1/U0 and columns powers of Z. The table is in percent, hence the
        // division by 100 at the end.
        r += Polynomial(b[k], 5, z) * wPower;
        wPower *= w;
    }
    return r / 100.0;
}

// --- The passes over the record.

void ZAFMip(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFMip", [&] {
        const int imip = RunOptions.IMIP;
        // Mode 0 stores the potential of each row's element, converted to keV. Any other mode
        // averages these over the specimen, so mode 0 has to run first and again after a change of
        // rows.
        if (mode == 0) {
            for (int i = 1; i <= zaf.RowCount; ++i) {
                const double z = zaf.AtomicNumber[i];
                zaf.IonizationPotential[i] =
                    ZAFChecked(MeanIonizationPotentialEV(imip, z, z) / 1000.0, "the mean ionization potential", i, zaf);
            }
            return;
        }
        double m = 0, sum = 0;
        for (int j = 1; j <= zaf.RowCount; ++j) {
            // Each element's share of Z/A is its weight in the mean of ln J, and the sum of the
            // shares is the specimen's mean Z/A.
            const double cza = static_cast<double>(zaf.Fraction[j]) * zaf.AtomicNumber[j] / zaf.AtomicWeight[j];
            m += cza;
            AtomicNumberRowTerms& kept = AtomicNumberKept[j];
            const double jj = zaf.IonizationPotential[j];
            // The key holds the one input the logarithm depends on. If the kept value ever came to
            // depend on more, the key would have to hold that too.
            kept.JKey.Keep("ln J of a row (KeptRowKey)", {jj}, kept.LnJ, [&] { return std::log(jj); });
            sum += cza * kept.LnJ;
        }
        zaf.MeanZOverA = ZAFChecked(m, "the mean Z/A of the specimen", 0, zaf);
        // Tested before the division by m in the next statement; fractions that are all zero would
        // end here.
        ZAFCheckDivisor(m, "the mean Z/A of the specimen", 0, zaf);
        // The mean is geometric: two elements of equal weight with J of 0.1 and 0.4 keV give 0.2,
        // not 0.25.
        zaf.MeanIonizationPotential = ZAFChecked(std::exp(sum / m), "the mean ionization potential of the specimen", 0, zaf);
    });
}

void ZAFMip2(int row, float z, float& j, const ZAFRecord& zaf) {
    RunTimeGuard("ZAFMip2", [&] {
        // The potential is taken at the given z, but the branch follows the row's own atomic
        // number, so a z shifted across a branch limit stays on the element's expression.
        j = ZAFChecked(MeanIonizationPotentialEV(RunOptions.IMIP, z, zaf.AtomicNumber[row]) / 1000.0,
                       "the mean ionization potential", row, zaf);
    });
}

void ZAFBsc(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFBsc", [&] {
        // Mode 0 gives each element's coefficient at its own row's voltage; otherwise the
        // specimen's coefficient is formed for each row.
        const int ibsc = RunOptions.IBSC;
        if (mode == 0) {
            for (int i = 1; i <= zaf.RowCount; ++i) {
                zaf.BackscatterCoefficient[i] =
                    ZAFChecked(BackscatterCoefficientEta(ibsc, zaf.AtomicNumber[i], zaf.KiloVolts[i]),
                               "the backscatter coefficient", i, zaf);
            }
            return;
        }
        if (ibsc == 3) {
            double zb = 0;
            // The specimen's mean atomic number is the square of the mean square root. Equal parts
            // of Z 4 and 16 give (0.5 x 2 + 0.5 x 4)^2 = 9, where a plain mean would give 10.
            for (int j = 1; j <= zaf.RowCount; ++j) zb += zaf.Fraction[j] * std::sqrt(static_cast<double>(zaf.AtomicNumber[j]));
            const float value = ZAFChecked(PouchouPichoirEta(zb * zb), "the backscatter coefficient of the specimen", 0, zaf);
            // The expression has no energy term, so one value serves every row whatever its
            // voltage.
            for (int i = 1; i <= zaf.RowCount; ++i) zaf.SampleBackscatterCoefficient[i] = value;
            return;
        }
        // The electrons that excite line i arrive at line i's beam energy:
        // with channels at their own voltages, each element of the matrix
        // backscatters at that energy, not at the voltage of its own row.
        // The sum is a function of that energy alone, so a row at the
        // previous row's energy takes its value.
        for (int i = 1; i <= zaf.RowCount; ++i) {
            const float e0 = zaf.KiloVolts[i];
            // Comparing the bits accepts nothing but an identical energy, so the copied value is
            // exactly what a new sum would give.
            if (i > 1 && std::bit_cast<std::uint32_t>(e0) == std::bit_cast<std::uint32_t>(zaf.KiloVolts[i - 1])) {
                zaf.SampleBackscatterCoefficient[i] = zaf.SampleBackscatterCoefficient[i - 1];
                continue;
            }
            double eta = 0;
            for (int j = 1; j <= zaf.RowCount; ++j) {
                // The coefficient kept by mode 0 is valid at the element's own voltage, so it is
                // used when that equals the line's and computed anew otherwise.
                const double etaJ = zaf.KiloVolts[j] == e0
                                        ? zaf.BackscatterCoefficient[j]
                                        : ZAFChecked(BackscatterCoefficientEta(ibsc, zaf.AtomicNumber[j], e0),
                                                     "the backscatter coefficient", j, zaf);
                eta += static_cast<double>(zaf.Fraction[j]) * etaJ;
            }
            zaf.SampleBackscatterCoefficient[i] = ZAFChecked(eta, "the backscatter coefficient of the specimen", i, zaf);
        }
    });
}

void ZAFQsCalc(int /*mode*/, ZAFRecord& /*zaf*/) {}

void ZAFStp(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFStp", [&] {
        const int ized = RunOptions.IZED;
        if (ized == 3) {
            ZAFQsCalc(mode, zaf);
            return;
        }
        if (mode == 1) {
            // Rows that are skipped below as non-emitters would otherwise keep the value of an
            // earlier composition.
            for (int i = 1; i <= zaf.EmitterCount; ++i) zaf.SampleStoppingPower[i] = 0;
        }
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!ZAFIsEmitter(i, zaf)) continue;
            // Energies belong to the emitting line i. In selection 1 they are combined with Z, A
            // and J of every matrix element j; the other selections use just the emitter's own
            // entry [i][i] in mode 0.
            const double e0 = zaf.KiloVolts[i], ec = zaf.CriticalEnergy[i], u0 = zaf.Overvoltage[i];
            const double zi = zaf.AtomicNumber[i], ai = zaf.AtomicWeight[i], ji = zaf.IonizationPotential[i];
            const char* what = "the stopping power";
            switch (ized) {
                case 1:
                    if (mode == 0) {
                        for (int j = 1; j <= zaf.RowCount; ++j) {
                            zaf.StoppingPower[i][j] = ZAFChecked(
                                DuncumbReedStoppingPower(zaf.AtomicNumber[j], zaf.AtomicWeight[j], zaf.IonizationPotential[j], e0, ec),
                                what, i, zaf);
                        }
                    } else {
                        double s = 0;
                        // This selection averages the elements' stopping powers by weight
                        // fraction, while the others evaluate one expression with specimen means.
                        for (int j = 1; j <= zaf.RowCount; ++j) s += static_cast<double>(zaf.Fraction[j]) * zaf.StoppingPower[i][j];
                        zaf.SampleStoppingPower[i] = ZAFChecked(s, what, i, zaf);
                    }
                    break;
                case 2:
                    if (mode == 0) {
                        const double v = 1.166 * ec / ji;
                        zaf.StoppingPower[i][i] = ZAFChecked((zi / ai) / PhilibertTixierL(u0, v), what, i, zaf);
                    } else {
                        const double m = zaf.MeanZOverA;
                        // The specimen's mean Z/A comes from ZAFMip, which must have run for this
                        // composition.
                        ZAFCheckDivisor(m, "the mean Z/A of the specimen", i, zaf);
                        double lnV = 0;
                        for (int j = 1; j <= zaf.RowCount; ++j) {
                            // Averages ln V with the same Z/A weights as ZAFMip uses for ln J, so
                            // the exponential below is 1.166 Ec over the specimen's mean J.
                            lnV += static_cast<double>(zaf.Fraction[j]) * zaf.AtomicNumber[j] / zaf.AtomicWeight[j] *
                                   std::log(1.166 * ec / zaf.IonizationPotential[j]);
                        }
                        lnV /= m;
                        zaf.SampleStoppingPower[i] = ZAFChecked(m / PhilibertTixierL(u0, std::exp(lnV)), what, i, zaf);
                    }
                    break;
                case 4:
                    ZAFCheckDivisor(u0 - 1.0, "U0 - 1 of the stopping power", i, zaf);
                    if (mode == 0) {
                        zaf.StoppingPower[i][i] = ZAFChecked(LoveScottStoppingPower(zi / ai, ji, ec, u0), what, i, zaf);
                    } else {
                        AtomicNumberRowTerms& kept = AtomicNumberKept[i];
                        // U0 does not change while the composition iterates, so the power is not
                        // taken again in each pass.
                        kept.U0Key.Keep("the Love-Scott overvoltage term of a row (KeptRowKey)", {u0}, kept.LoveScottTerm,
                                          [&] { return LoveScottOvervoltageTerm(u0); });
                        zaf.SampleStoppingPower[i] = ZAFChecked(
                            LoveScottStoppingPowerOfTerm(zaf.MeanZOverA, zaf.MeanIonizationPotential, ec, kept.LoveScottTerm),
                            what, i, zaf);
                    }
                    break;
                case 5:
                    ZAFCheckDivisor(std::log(u0), "ln U0 of the stopping power", i, zaf);
                    if (mode == 0) {
                        const IonizationData d = PouchouPichoirIonization(zaf.LineCode[i], zi);
                        // The exponent and constant belong to the line and not to the matrix; the
                        // specimen pass reads them back, so mode 0 has to come first.
                        zaf.IonizationExponent[i] = ZAFChecked(d.m, "the ionization exponent", i, zaf);
                        zaf.IonizationConstant[i] = ZAFChecked(d.Constant(), "the ionization constant", i, zaf);
                        zaf.MeanIonizationPotential = zaf.IonizationPotential[i];
                        zaf.StoppingPower[i][i] = ZAFChecked(
                            PouchouPichoirStoppingPower(zaf.IonizationExponent[i], zaf.IonizationConstant[i], ai, e0, u0, ji, zi / ai),
                            what, i, zaf);
                    } else {
                        // Same expression as for the element, with the specimen's J and Z/A in
                        // place of the element's.
                        zaf.SampleStoppingPower[i] = ZAFChecked(
                            PouchouPichoirStoppingPower(zaf.IonizationExponent[i], zaf.IonizationConstant[i], ai, e0, u0,
                                                        zaf.MeanIonizationPotential, zaf.MeanZOverA),
                            what, i, zaf);
                    }
                    break;
                case 6:
                    if (mode == 0) {
                        // The integral already holds stopping and backscatter together. It is
                        // stored as the backscatter term with a stopping power of 1, and ZAFBks
                        // leaves that term alone for selections 0 and 6.
                        zaf.Backscatter[i][i] = ZAFChecked(1000.0 * zaf.PhiRhoZIntegral[i], "the phi(rho z) integral", i, zaf);
                        zaf.StoppingPower[i][i] = 1;
                    } else {
                        zaf.SampleBackscatter[i] = ZAFChecked(1000.0 * zaf.PhiRhoZIntegral[i], "the phi(rho z) integral", i, zaf);
                        zaf.SampleStoppingPower[i] = 1;
                    }
                    break;
                default: ThrowRunTimeError(kInvalidCall);
            }
        }
    });
}

void ZAFBks(int mode, ZAFRecord& zaf) {
    RunTimeGuard("ZAFBks", [&] {
        const int ibks = RunOptions.IBKS;
        if (ibks == 0 || ibks == 6) return;
        const char* what = "the backscatter factor";
        // Selections 4 and 7 work from one eta for the specimen. The others form a factor for each
        // matrix element and average them.
        const bool summed = ibks != 4 && ibks != 7;
        if (mode == 1) {
            // Done after the early return above, so the integral stored by ZAFStp is not wiped
            // out.
            for (int i = 1; i <= zaf.EmitterCount; ++i) zaf.SampleBackscatter[i] = 0;
        }
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!ZAFIsEmitter(i, zaf)) continue;
            const double u0 = zaf.Overvoltage[i], e0 = zaf.KiloVolts[i];
            if (mode == 0) {
                if (summed) {
                    for (int j = 1; j <= zaf.RowCount; ++j) {
                        const double zj = zaf.AtomicNumber[j], aj = zaf.AtomicWeight[j];
                        double r = 0;
                        // The overvoltage is that of line i and the atomic number that of matrix
                        // element j, giving one factor for each pair.
                        switch (ibks) {
                            case 1: r = DuncumbReedFrameR(u0, zj); break;
                            case 2: r = DuncumbReedCorIIR(u0, zj); break;
                            case 3: r = DuncumbReedCorIIAtomicWeightR(u0, zj, aj); break;
                            case 5: r = MyklebustR(u0, zj, e0); break;
                            case 8: r = AugustRazkaWernischR(u0, zj); break;
                            case 9: r = SpringerR(u0, zj); break;
                            default: ThrowRunTimeError(kInvalidCall);
                        }
                        zaf.Backscatter[i][j] = ZAFChecked(r, what, i, zaf);
                    }
                } else if (ibks == 4) {
                    const LoveScottIG ig = LoveScottBackscatterIG(u0);
                    // Kept for the specimen pass, which changes eta but not the overvoltage.
                    zaf.LoveScottI[i] = ZAFChecked(ig.I, what, i, zaf);
                    zaf.LoveScottG[i] = ZAFChecked(ig.G, what, i, zaf);
                    zaf.Backscatter[i][i] = ZAFChecked(LoveScottBackscatterR(zaf.BackscatterCoefficient[i], ig), what, i, zaf);
                } else {
                    zaf.Backscatter[i][i] = ZAFChecked(PouchouPichoirR(zaf.BackscatterCoefficient[i], u0), what, i, zaf);
                }
                continue;
            }
            // Set by the specimen pass of ZAFBsc, which has to run before this one for selections
            // 4 and 7.
            const double eta = zaf.SampleBackscatterCoefficient[i];
            double r = 0;
            if (summed) {
                // Weights: the weight fractions, or the electron fractions
                // (Z^0.85 / A weighting) when chosen.
                Array1<float, MAXCHAN1> weights{};
                if (RunOptions.IELC == 1) {
                    ConvertWeightToElectron2(zaf.RowCount, 0.85f, zaf.AtomicNumber, zaf.AtomicWeight, zaf.Fraction, weights);
                } else {
                    for (int j = 1; j <= zaf.RowCount; ++j) weights[j] = zaf.Fraction[j];
                }
                for (int j = 1; j <= zaf.RowCount; ++j) r += static_cast<double>(weights[j]) * zaf.Backscatter[i][j];
            } else if (ibks == 4) {
                r = LoveScottBackscatterR(eta, LoveScottIG{zaf.LoveScottI[i], zaf.LoveScottG[i]});
            } else {
                r = PouchouPichoirR(eta, u0);
            }
            zaf.SampleBackscatter[i] = ZAFChecked(r, what, i, zaf);
        }
    });
}

}  // namespace tarvelin
