#pragma once
// The atomic-number correction: how many ionisations the beam makes in the
// specimen compared with the pure element. Four components, each with the
// published expressions an analyst can choose between:
//   ZAFMip  mean ionisation potential J       (selection IMIP 1..9)
//   ZAFBsc  electron backscatter coefficient  (IBSC 1..4)
//   ZAFStp  stopping-power factor S           (IZED 1..6)
//   ZAFBks  backscatter factor R              (IBKS 0..9, IELC)
// Mode 0 is the set-up pass (pure elements and emitter-element pairs), mode 1
// the composition pass (the specimen at the record's current fractions).
//
// The expressions themselves are plain functions of their physical
// quantities, in keV and weight fractions, so each can be checked on its own.

#include "physics/row_terms.h"
#include "physics/zaf_record.h"

namespace tarvelin {

// --- Mean ionisation potential, in eV (the record keeps keV).
// `branchZ` picks the branch of selections 8 and 9 (the row's own atomic number).
double MeanIonizationPotentialEV(int imip, double z, double branchZ);
// True for the selections whose J reads `branchZ`; for the others J is a
// function of z alone, the same for every row at one z.
bool MeanIonizationPotentialBranches(int imip);

// --- Backscatter coefficient eta of a pure element at beam energy e0 (keV).
double BackscatterCoefficientEta(int ibsc, double z, double e0);
// Specimen eta of selection 3 from its backscatter mean atomic number Zb.
double PouchouPichoirEta(double zb);

// --- Logarithmic integral li(x), summed as the correction sums it.
float ZAFFNLint(float x);

// --- Stopping-power expressions.
// Duncumb-Reed (FRAME): S of element (z, a, J) for an emitter edge ec at e0.
double DuncumbReedStoppingPower(double z, double a, double j, double e0, double ec);
// Philibert-Tixier: L(V) = U0 - 1 - (ln V / V)(li(V U0) - li(V)).
double PhilibertTixierL(double u0, double v);
// Love-Scott: S = M / (1 + 16.05 sqrt(J / Ec) ((sqrt(U0) - 1) / (U0 - 1))^1.07).
double LoveScottStoppingPower(double m, double j, double ec, double u0);
// The same S from its overvoltage term ((sqrt(U0) - 1) / (U0 - 1))^1.07,
// which no composition changes.
double LoveScottOvervoltageTerm(double u0);
double LoveScottStoppingPowerOfTerm(double m, double j, double ec, double overvoltageTerm);

// Pouchou-Pichoir ionisation cross-section data of an emitter line.
struct IonizationData {
    double m = 0;         // exponent of the cross-section
    double p = 0, w = 0;  // line fraction and fluorescent yield of the family
    double n = 0;         // electrons in the shell
    double Constant() const { return 0.38 * w * p * n; }
};
IonizationData PouchouPichoirIonization(int lineCode, double z);
// S_PAP for an emitter of atomic weight a with ionisation data (m, constant),
// in a target of mean ionisation potential j (keV) and mean Z/A m_za.
double PouchouPichoirStoppingPower(double m, double ionizationConstant, double a, double e0, double u0,
                                   double j, double mZA);

// --- Backscatter-factor expressions, R of an emitter of overvoltage u0.
double DuncumbReedFrameR(double u0, double z);
double DuncumbReedCorIIR(double u0, double z);
double DuncumbReedCorIIAtomicWeightR(double u0, double z, double a);
struct LoveScottIG {
    double I = 0, G = 0;
};
LoveScottIG LoveScottBackscatterIG(double u0);
double LoveScottBackscatterR(double eta, const LoveScottIG& ig);
double MyklebustR(double u0, double z, double e0);
double PouchouPichoirR(double eta, double u0);
double AugustRazkaWernischR(double u0, double z);
double SpringerR(double u0, double z);

// --- The component passes over the record.
// What the composition passes of the atomic-number correction read of a row
// that no composition changes: ln J of the row's element (kept with J) and
// the Love-Scott overvoltage term of an emitter row (kept with U0).
struct AtomicNumberRowTerms {
    KeptRowKey<1> JKey;
    double LnJ = 0;
    KeptRowKey<1> U0Key;
    double LoveScottTerm = 0;
};
inline PerRow<AtomicNumberRowTerms> AtomicNumberKept;

void ZAFMip(int mode, ZAFRecord& zaf);
// J in keV at atomic number z (any real value), branch by the row's own Z.
void ZAFMip2(int row, float z, float& j, const ZAFRecord& zaf);
void ZAFBsc(int mode, ZAFRecord& zaf);
void ZAFStp(int mode, ZAFRecord& zaf);
// The numerical-integration stopping power computes nothing; the selection
// that names it is refused before a correction starts.
void ZAFQsCalc(int mode, ZAFRecord& zaf);
void ZAFBks(int mode, ZAFRecord& zaf);

}  // namespace tarvelin
