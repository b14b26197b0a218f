#include "physics/heinrich_mac.h"

#include <cmath>

namespace tarvelin {

namespace {

enum Edge { K, L1, L2, L3, M1, M2, M3, M4, M5, N1 };

// The coefficients of one energy region: C, n, a and b of the expression.
struct Region {
    double C = 0, n = 0, a = 0, b = 0;
};

// At or above edge e: false when the element does not have it.
bool Above(const HeinrichEdges& edges, Edge e, double energy) { return edges[e] > 0 && energy >= edges[e]; }

}  // namespace

// K. F. J. Heinrich, "Mass absorption coefficients for electron probe
// microanalysis", in Proc. 11th Int. Congr. X-ray Optics and Microanalysis,
// J. D. Brown and R. H. Packwood (eds), University of Western Ontario,
// London (Canada), 1986 (published 1987), pp. 67-119:
//
//   mu = C (12397 / E)^n Z^4 / A (1 - exp((b - E) / a))
//
// with C, n, a and b polynomials in Z for the region between absorption
// edges in which E falls (b = 0 where the paper gives none). E in eV; 12397
// is the paper's h c in eV x Angstrom. An edge the element lacks (0) bounds
// no region.
double HeinrichMAC(int z, double atomicWeight, const HeinrichEdges& edges, double energy) {
    if (z < 3 || z > 95 || !(atomicWeight > 0) || !(energy > 0) || !std::isfinite(energy)) return 0;
    const double Z = z;
    Region r;
    // The energy at which the exponential factor is taken; below the N1
    // edge the paper holds it at the edge.
    double cutoffEnergy = energy;
    double ramp = 1;

    if (Above(edges, K, energy)) {
        if (z < 6) {
            r.C = 1.808599e-3 * Z - 2.87536e-4;
            r.a = (-14.15422 * Z + 155.6055) * Z + 24.4545;
            r.b = 18.2 * Z - 103;
            r.n = (-0.01273815 * Z + 0.02652873) * Z + 3.34745;
        } else {
            r.C = 5.253e-3 + 1.33257e-3 * Z - 7.5937e-5 * Z * Z + 1.69357e-6 * Z * Z * Z - 1.3975e-8 * Z * Z * Z * Z;
            r.a = ((-0.152624 * Z + 6.52) * Z + 47) * Z;
            r.n = 3.112 - 0.0121 * Z;
        }
    } else if (Above(edges, L3, energy) || Above(edges, L2, energy) || Above(edges, L1, energy)) {
        r.C = -0.0924e-3 + 0.141478e-3 * Z - 0.00524999e-3 * Z * Z + 9.85296e-8 * Z * Z * Z -
              9.07306e-10 * Z * Z * Z * Z + 3.19245e-12 * Z * Z * Z * Z * Z;
        r.a = (((-1.16286e-4 * Z + 0.01253775) * Z + 0.067429) * Z + 17.8096) * Z;
        r.n = (-4.982e-5 * Z + 1.889e-3) * Z + 2.7575;
        if (!Above(edges, L1, energy)) {
            if (Above(edges, L2, energy))
                r.C *= 0.858;
            else
                r.C *= 0.8933 - 8.29e-3 * Z + 6.38e-5 * Z * Z;
        }
    } else if (Above(edges, M5, energy) || Above(edges, M4, energy) || Above(edges, M3, energy) ||
               Above(edges, M2, energy) || Above(edges, M1, energy)) {
        if (Above(edges, M1, energy)) {
            // Between the M1 and L3 edges.
            r.n = ((4.4509e-6 * Z - 1.08246e-3) * Z + 0.084597) * Z + 0.5385;
            r.C = z < 30 ? (((7.2773258e-9 * Z - 1.1641145e-6) * Z + 6.9602789e-5) * Z - 1.8517159e-3) * Z + 1.889757e-2
                         : (((1.497763e-10 * Z - 4.0585911e-8) * Z + 4.0424792e-6) * Z - 1.73663566e-4) * Z + 3.0039e-3;
            r.a = (((-1.8641019e-4 * Z + 2.63199611e-2) * Z - 0.822863477) * Z + 10.2575657) * Z;
            r.b = z < 61 ? (((-1.683474e-4 * Z + 0.018972278) * Z - 0.536839169) * Z + 5.654) * Z
                         : (((3.1779619e-3 * Z - 0.699473097) * Z + 51.114164) * Z - 1232.4022) * Z;
        } else {
            // Between the M5 and M1 edges, one expression scaled per sub-shell.
            r.a = (4.62 - 0.04 * Z) * Z;
            r.n = 3 - 0.004 * Z;
            r.b = ((3.78e-4 * Z - 0.052) * Z + 2.51) * edges[M4];
            r.C = (((-1.29086e-9 * Z + 2.209365e-7) * Z - 7.83544e-6) * Z + 7.7708e-5) *
                  (((4.865e-6 * Z - 0.0006561) * Z + 0.0162) * Z + 1.406);
            if (Above(edges, M2, energy))
                r.C *= (-0.0001285 * Z + 0.01955) * Z + 0.584;
            else if (Above(edges, M3, energy))
                r.C *= 0.001366 * Z + 1.082;
            else if (Above(edges, M4, energy))
                r.C *= 0.95;
            else
                r.C *= (4.0664e-4 * Z - 0.048) * Z + 1.6442;
        }
    } else {
        // Below the M5 edge.
        r.C = 1.08 * ((((-6.69827e-9 * Z + 1.707073e-6) * Z - 1.4653e-4) * Z + 4.3156e-3));
        r.a = ((5.39309e-3 * Z - 0.61239) * Z + 19.64) * Z;
        r.b = 4.5 * Z - 113;
        r.n = 0.3736 + 0.02401 * Z;
        // Below the N1 edge the paper takes the exponential factor at the
        // edge, and above its cut-off Ec lets the value fall linearly
        // towards Ec from 1.02 times it at the edge.
        if (edges[N1] > 0 && energy < edges[N1]) {
            cutoffEnergy = edges[N1];
            const double Ec = (0.252 * Z - 31.1812) * Z + 1042;
            if (energy > Ec && edges[N1] > Ec) ramp = 1.02 * (energy - Ec) / (edges[N1] - Ec);
        }
    }

    const double mu = r.C * std::pow(12397.0 / energy, r.n) * Z * Z * Z * Z / atomicWeight *
                      (1 - std::exp((r.b - cutoffEnergy) / r.a)) * ramp;
    return std::isfinite(mu) && mu > 0 ? mu : 0;
}

}  // namespace tarvelin
