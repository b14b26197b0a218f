#pragma once
// The absorption correction: 1/f(chi) of every emitting row for the pure
// element (set-up pass, PureAbsorption) or the specimen (composition pass,
// Absorption), by one of fifteen published models (IABS). Models 1 to 6 are
// closed expressions computed here; 7 to 15 are phi(rho z) models
// (physics/phi_rho_z.h), for which this prepares the inputs.

#include "physics/zaf_record.h"

namespace tarvelin {

// Lenard-type parameter E0^1.65 - Ec^1.65 (keV) shared by models 1 to 3.
double AbsorptionLenardG(double e0, double ec);
// Model 1 (Philibert, FRAME): 1/f for Philibert's h and Heinrich's sigma.
double PhilibertInverseF(double chi, double h, double sigma);
// Model 2 (Heinrich quadratic): 1/f for gamma = 1.2e-6 g.
double HeinrichQuadraticInverseF(double chi, double gamma);
// Model 3 (Heinrich duplex): 1/f for g and the mean atomic number z.
double HeinrichDuplexInverseF(double chi, double g, double ec, double z);
// Models 4 and 5: 1/f of an exponential phi(rho z) of mean depth rhoZ (g/cm2).
double ExponentialDepthInverseF(double chi, double rhoZ);
// Model 4 (Love-Scott 1983): mean depth of ionisation.
double LoveScottMeanDepth(double j, double e0, double u0, double m, double eta);
// Models 5 and 6 (Sewell-Love-Scott): mean depth of element (z, a, J, eta).
double SewellLoveScottMeanDepth(double j, double e0, double u0, double z, double a, double eta);
// Model 6: 1/f of the quadrilateral phi(rho z).
double SewellLoveScottQuadrilateralInverseF(double chi, double rhoZ, double z, double eta, double u0);
// Model 15 (PROZA): alpha of element (zj, aj) for an emitter line (e0, ec, ji).
double ProzaAlpha(double zj, double aj, double e0, double ec, double ji);

void ZAFAbs(int mode, ZAFRecord& zaf);

}  // namespace tarvelin
