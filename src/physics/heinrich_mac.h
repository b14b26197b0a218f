#pragma once
// The mass absorption coefficient by Heinrich's parameterisation, from which
// the MAC30.DAT table is generated at build time.

#include <array>

namespace tarvelin {

// Absorption edge energies of the absorber in eV: K, L1, L2, L3, M1 .. M5,
// N1; an edge the element does not have is 0.
using HeinrichEdges = std::array<double, 10>;

// The MAC (cm2/g) of absorber z, of atomic weight `atomicWeight` g/mol, at
// the photon energy `energy` eV; 0 where the expression gives no value: an
// absorber outside 3..95, an energy or weight of 0 or below, or an
// expression that comes out not positive or not finite.
double HeinrichMAC(int z, double atomicWeight, const HeinrichEdges& edges, double energy);

}  // namespace tarvelin
