#pragma once
// Phi(rho z) absorption models: the depth distribution of X-ray generation
// gives both the ionisations (its integral) and f(chi) (emitted over
// generated). Two families:
//   - Gaussian phi(rho z) = gamma0 exp(-alpha^2 (rho z)^2)
//                           - (gamma0 - phi0) exp(-alpha^2 (rho z)^2 - beta rho z)
//     with the surface ionisation phi0 from ZAFPhi (ZAFPhiCal, IABS 7..11, 14, 15);
//   - the Pouchou-Pichoir models, full (two parabolas) and simplified
//     (exponential form) (ZAFPap, IABS 12 and 13).

#include "physics/row_terms.h"
#include "physics/zaf_record.h"

namespace tarvelin {

// exp(x^2) erfc(x) for x >= 0, by the five-term rational approximation of
// Abramowitz and Stegun 7.1.26 without its factor exp(-x^2).
float ZAFErrorFunction(float x);

// Surface ionisation phi(0) by the expression IPHI selects; `lineCode` is
// the emitter row's line (used by selection 6).
double SurfaceIonizationPhi0(int iphi, int lineCode, double u0, double eta, double z, double ec);

// Selection 2, phi(0) = 1 + eta / (1 + eta) (i(U0) + g(U0) ln(1 + eta)), in
// its two parts: the cubics in 1 / U0, which no composition changes, and
// phi(0) from them and the specimen's eta.
struct ReuterPhi0Cubics {
    double I = 0, G = 0;
};
ReuterPhi0Cubics ReuterPhi0OfOvervoltage(double u0);
double ReuterPhi0(const ReuterPhi0Cubics& cubics, double eta, double lnOnePlusEta);

// The Gaussian parameters of one emitter.
struct GaussianPhiRhoZ {
    double alpha = 0, beta = 0, gamma0 = 0, phi0 = 0;
    // Generated intensity, the integral of phi(rho z) (g/cm2).
    double Generated() const;
    // Emitted intensity for the absorption parameter chi (cm2/g).
    double Emitted(double chi) const;
};

// What an emitter row's Gaussian phi(rho z) holds that no composition
// changes, kept with the row's E0 and Ec: ln U0, the default gamma0
// 5 pi U0 / (ln U0 (U0 - 1)) (ln U0 - 5 + 5 U0^-0.2) and E0^1.25.
struct PhiRhoZRowTerms {
    KeptRowKey<2> Key;
    double LnU0 = 0, DefaultGamma0 = 0, E0Power = 0;
    // The cubics of selection 2's phi(0), kept with the U0 they were given.
    KeptRowKey<1> ReuterKey;
    ReuterPhi0Cubics Reuter;
};
inline PerRow<PhiRhoZRowTerms> PhiRhoZKept;

// PROZA's fitted inverse of exp(x^2) erfc(x) at N in (0, 1).
double ProzaInverseErrorFunction(double n);
// PROZA's gamma0 at overvoltage U0, mean atomic number Z and edge energy Ec (keV).
double ProzaGamma0(double u0, double z, double ec);

// Inputs of the Pouchou-Pichoir models for one emitter row.
struct PapInputs {
    double Zm = 0;      // mean atomic number
    double Zn = 0;      // logarithmic mean atomic number
    double Zb = 0;      // backscatter mean atomic number (simplified model)
    double RoverS = 0;  // R / S
    double J = 0;       // mean ionisation potential, keV
    double eta = 0;     // backscatter coefficient
    double chi = 0;     // absorption parameter, cm2/g
    double M = 0;       // mean Z / A
};

// The area F of the phi(rho z) of Pouchou and Pichoir (ionisations per
// unit mass depth), from R / S and the row's ionisation data.
double PapArea(double rOverS, double a, double ionizationConstant, double ec, double u0, double m);
// phi(0) of Pouchou and Pichoir.
double PapPhi0(double u0, double eta);

// --- Passes over the record.
void ZAFPhi(int row, float u0, float eta, float z, float ec, float& phi0, const ZAFRecord& zaf);
void ZAFPhiCal(int mode, ZAFRecord& zaf);
// Returns f(chi) of the row: mode 1 the full model, mode 2 the simplified.
float ZAFPap(int mode, int row, const PapInputs& in, const ZAFRecord& zaf);

}  // namespace tarvelin
