// Writes the X-ray physical data files of the program folder from xraylib and
// the program's element table.
//
// Usage: tarvelin_xray_data <ELEMENTS.DAT> <output folder>
//
// Where every number comes from:
// - Atomic weights: ELEMENTS.DAT, the program's one table of them. Every
//   cross section is taken from xraylib per atom (barns/atom) and turned into
//   cm2/g with these weights: C = atomic weight / 0.602214076 (Avogadro's
//   number 6.02214076e23 /mol, exact in the SI since 2019, times 1e-24
//   cm2/barn), so the tables, the fits and the program agree.
// - XEDGE.DAT: 102 records of 188 bytes; record Z + 2 holds the K, L1, L2, L3,
//   M1 .. M5 absorption edge energies of element Z in eV, xraylib EdgeEnergy
//   (keV) times 1000. Records 1 and 2 and the bytes after the leading values
//   are zero.
// - XLINE.DAT: same records; the Ka, Kb, La, Lb, Ma, Mb emission energies in
//   eV from xraylib LineEnergy of KA_LINE (the intensity-weighted KL2/KL3
//   mean), KB_LINE, LA1_LINE (L3M5), LB1_LINE (L2M4), MA1_LINE (M5N7) and
//   MB_LINE (M4N6). xraylib has no K lines below boron; the Ka of lithium and
//   beryllium are the Ka1 energies of J. A. Bearden, "X-Ray Wavelengths",
//   Rev. Mod. Phys. 39 (1967) 78, as the X-ray Data Booklet (A. C. Thompson
//   et al., Lawrence Berkeley National Laboratory, 3rd ed. 2009, Table 1-2)
//   lists them: Li Ka1 54.3 eV, Be Ka1 108.5 eV.
// - XFLUR.DAT: same records; the fluorescent yields of the shells the lines
//   are emitted from, xraylib FluorYield of K (Ka, Kb), L3 (La), L2 (Lb),
//   M5 (Ma) and M4 (Mb).
// - LINEMU.DAT and CITZMU.DAT: 100 records of 2400 bytes, record n for the
//   emitting element Z = n, 600 singles absorber-major: value
//   (Za - 1) x 6 + line is xraylib CSb_Total (photoelectric + coherent +
//   incoherent, barns/atom) of absorber Za at the emitter line's energy,
//   divided by C of Za. Both tables carry the same values; a line, or an
//   energy or absorber where xraylib has no cross section (below 0.1 keV,
//   so Li Ka; Z above 98), is 0, which the program treats as "not tabulated".
// - ABSORB.DAT: per element the nine edge energies (keV, as in XEDGE.DAT),
//   C, and least-squares fits of ln(cross section in barns/atom) against
//   ln(E in keV) to xraylib CSb_Photo (photoelectric), CSb_Rayl (coherent)
//   and CSb_Compt (incoherent), E from 1 to 150 keV. See FitElement for the
//   intervals and the fits. Energies between an edge and the place where
//   xraylib's cross section actually jumps (they differ by up to a few per
//   cent for some M edges) belong to neither side and are left out.
//
// - MAC30.DAT: the MAC table layout of LINEMU.DAT; value (Za - 1) x 6 + line
//   is Heinrich's parameterisation (physics/heinrich_mac.h) for absorber Za
//   at the emitter line's energy of XLINE.DAT, with the edges of XEDGE.DAT
//   and xraylib's N1 edge, and the atomic weight of ELEMENTS.DAT. 0 where the
//   expression has no value: absorbers outside 3..95, lines without energy.
//
// The generator prints, per interval of the program's McMaster calculation,
// the median and worst relative error of the total MAC it gives against
// xraylib, so that a change of the fits shows in the build log.

#include <xraylib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "element_table.h"
#include "physics/heinrich_mac.h"

namespace {

constexpr int kElements = 100;
constexpr int kRecordBytes = 188;
constexpr int kMacRecordValues = 600;
constexpr double kLowestEnergy = 1.0;     // keV; the program computes nothing below
constexpr double kHighestEnergy = 150.0;  // keV
constexpr double kAvogadroBarnsToCm2 = 0.602214076;

// A value of xraylib, or 0 where it has none.
double Xrl(const std::function<double(xrl_error**)>& f) {
    xrl_error* error = nullptr;
    const double v = f(&error);
    if (error) {
        xrl_error_free(error);
        return 0;
    }
    return std::isfinite(v) ? v : 0;
}

double Edge(int z, int shell) { return Xrl([&](xrl_error** e) { return EdgeEnergy(z, shell, e); }); }

const int kLines[6] = {KA_LINE, KB_LINE, LA1_LINE, LB1_LINE, MA1_LINE, MB_LINE};
const int kYieldShells[6] = {K_SHELL, K_SHELL, L3_SHELL, L2_SHELL, M5_SHELL, M4_SHELL};

// Ka1 of Li and Be (keV): Bearden (1967) as listed in the X-ray Data Booklet
// (2009), Table 1-2.
double PublishedLightKa(int z) {
    switch (z) {
    case 3: return 0.0543;
    case 4: return 0.1085;
    default: return 0;
    }
}

// Emission energy of line 0..5 (Ka .. Mb) of element z in keV, 0 when none.
double Line(int z, int line) {
    const double energy = Xrl([&](xrl_error** e) { return LineEnergy(z, kLines[line], e); });
    if (energy <= 0 && line == 0) return PublishedLightKa(z);
    return energy;
}

double Photo(int z, double e) { return Xrl([&](xrl_error** err) { return CSb_Photo(z, e, err); }); }
double Coherent(int z, double e) { return Xrl([&](xrl_error** err) { return CSb_Rayl(z, e, err); }); }
double Incoherent(int z, double e) { return Xrl([&](xrl_error** err) { return CSb_Compt(z, e, err); }); }

// C of each element, 1-based: barns/atom divided by C is cm2/g.
std::vector<double> CFactors(const std::vector<tarvelin::tools::ElementEntry>& elements) {
    std::vector<double> c(kElements + 1, 0.0);
    for (int z = 1; z <= kElements; ++z) {
        const double weight = elements[static_cast<std::size_t>(z - 1)].Weight;
        if (!(weight > 0)) throw std::runtime_error("no atomic weight for element " + std::to_string(z));
        c[static_cast<std::size_t>(z)] = weight / kAvogadroBarnsToCm2;
    }
    return c;
}

void PutSingle(std::vector<char>& bytes, std::size_t offset, double v) {
    const float f = static_cast<float>(v);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);  // little-endian
}

bool WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::cerr << "cannot write " << name << "\n";
    return static_cast<bool>(out);
}

bool WriteBytes(const std::string& name, const std::vector<char>& bytes) {
    return WriteBytes(name, std::string(bytes.begin(), bytes.end()));
}

// Records Z + 2 of 188 bytes, `values` singles from `value(z, k)`.
bool WriteElementRecords(const std::string& name, int values, const std::function<double(int, int)>& value) {
    std::vector<char> bytes(static_cast<std::size_t>(kElements + 2) * kRecordBytes, 0);
    for (int z = 1; z <= kElements; ++z)
        for (int k = 0; k < values; ++k)
            PutSingle(bytes, static_cast<std::size_t>(z + 1) * kRecordBytes + 4 * k, value(z, k));
    return WriteBytes(name, bytes);
}

bool WriteMacTable(const std::string& name, const std::vector<double>& c) {
    std::vector<char> bytes(static_cast<std::size_t>(kElements) * kMacRecordValues * 4, 0);
    for (int ze = 1; ze <= kElements; ++ze)
        for (int line = 0; line < 6; ++line) {
            const double energy = Line(ze, line);
            if (energy <= 0) continue;
            for (int za = 1; za <= kElements; ++za) {
                const double barns = Xrl([&](xrl_error** e) { return CSb_Total(za, energy, e); });
                const std::size_t value = static_cast<std::size_t>(za - 1) * 6 + line;
                PutSingle(bytes, (static_cast<std::size_t>(ze - 1) * kMacRecordValues + value) * 4,
                          barns / c[static_cast<std::size_t>(za)]);
            }
        }
    return WriteBytes(name, bytes);
}

// Heinrich's MACs at every line of every emitter in absorbers 3..95.
bool WriteHeinrichTable(const std::string& name, const std::vector<tarvelin::tools::ElementEntry>& elements) {
    static const int shells[10] = {K_SHELL,  L1_SHELL, L2_SHELL, L3_SHELL, M1_SHELL,
                                   M2_SHELL, M3_SHELL, M4_SHELL, M5_SHELL, N1_SHELL};
    std::vector<tarvelin::HeinrichEdges> edges(kElements + 1);
    for (int z = 1; z <= kElements; ++z)
        for (int k = 0; k < 10; ++k) edges[static_cast<std::size_t>(z)][static_cast<std::size_t>(k)] = Edge(z, shells[k]) * 1000;
    std::vector<char> bytes(static_cast<std::size_t>(kElements) * kMacRecordValues * 4, 0);
    for (int ze = 1; ze <= kElements; ++ze)
        for (int line = 0; line < 6; ++line) {
            const double energy = Line(ze, line) * 1000;
            if (energy <= 0) continue;
            for (int za = 3; za <= 95; ++za) {
                const double mac = tarvelin::HeinrichMAC(za, elements[static_cast<std::size_t>(za - 1)].Weight,
                                                         edges[static_cast<std::size_t>(za)], energy);
                const std::size_t value = static_cast<std::size_t>(za - 1) * 6 + line;
                PutSingle(bytes, (static_cast<std::size_t>(ze - 1) * kMacRecordValues + value) * 4, mac);
            }
        }
    return WriteBytes(name, bytes);
}

// ---------------------------------------------------------------- the program's McMaster calculation

struct Coefficients {
    std::array<double, 9> edges{};
    double C = 1, N0 = 0, N1 = 0, M0 = 0, M1 = 0, L0 = 0, L1 = 0, L2 = 0, K0 = 0, K1 = 0, K2 = 0, K3 = 0;
    std::array<double, 4> coh{}, inc{};
};

// The absorbers the program computes nothing for.
bool Refused(int z) {
    for (int r : {84, 85, 87, 88, 89, 91, 93, 95, 96, 97, 98, 99, 100})
        if (z == r) return true;
    return false;
}

// The interval the program picks for energy e: the first of 1..9 (K, L1 ..
// M5) whose edge e reaches, an edge of 0 always reached; 10 below them all.
int Interval(const std::array<double, 9>& edges, double e) {
    for (int k = 1; k <= 9; ++k)
        if (e >= edges[static_cast<std::size_t>(k - 1)]) return k;
    return 10;
}

// What the program divides the expression of interval k by.
double Divisor(int z, int k) {
    switch (k) {
    case 3: return 1.16;
    case 4: return 1.16 * 1.14;
    case 6: return 1.0393 + 0.00047132 * z;
    case 7: return 1.0711 + 0.0017851 * z;
    case 8: return 1.3809 + 0.003106 * z;
    case 9: return 2.343 - 0.0009287 * z;
    default: return 1;
    }
}

double Polynomial(const double* c, int terms, double x) {
    double v = 0;
    for (int k = terms - 1; k >= 0; --k) v = v * x + c[k];
    return v;
}

// The program's photoelectric cross-section at e (barns/atom).
double ProgramPhoto(const Coefficients& c, int z, double e) {
    const int k = Interval(c.edges, e);
    const double x = std::log(e);
    double exponent = 0;
    if (k == 1) {
        const double p[4] = {c.K0, c.K1, c.K2, c.K3};
        exponent = Polynomial(p, 4, x);
    } else if (k <= 4) {
        const double p[3] = {c.L0, c.L1, c.L2};
        exponent = Polynomial(p, 3, x);
    } else if (k <= 9) {
        const double p[2] = {c.M0, c.M1};
        exponent = Polynomial(p, 2, x);
    } else {
        const double p[2] = {c.N0, c.N1};
        exponent = Polynomial(p, 2, x);
    }
    return std::exp(exponent) / Divisor(z, k);
}

// The program's total (barns/atom; divided by C it is what the program uses).
double ProgramTotal(const Coefficients& c, int z, double e) {
    const double x = std::log(e);
    return ProgramPhoto(c, z, e) + std::exp(Polynomial(c.coh.data(), 4, x)) + std::exp(Polynomial(c.inc.data(), 4, x));
}

// ---------------------------------------------------------------- fitting

// Energies near an edge where xraylib's edge energy and the jump of its
// cross section disagree: there the two sides cannot be told apart.
class EdgeZones {
public:
    explicit EdgeZones(int z, const std::array<double, 9>& edges) {
        std::vector<double> sorted;
        for (double e : edges)
            if (e > 0) sorted.push_back(e);
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const double edge = sorted[i];
            if (edge < kLowestEnergy * 0.95 || edge > kHighestEnergy * 1.05) continue;
            // The search stays halfway to the neighbouring edges.
            double lo = edge * 0.96, hi = edge * 1.04;
            if (i > 0) lo = std::max(lo, std::sqrt(edge * sorted[i - 1]));
            if (i + 1 < sorted.size()) hi = std::min(hi, std::sqrt(edge * sorted[i + 1]));
            double jumpAt = edge, largest = 1;
            constexpr int steps = 1600;
            double before = Photo(z, lo);
            for (int s = 1; s <= steps; ++s) {
                const double e = lo * std::pow(hi / lo, static_cast<double>(s) / steps);
                const double after = Photo(z, e);
                if (before > 0 && after / before > largest) {
                    largest = after / before;
                    jumpAt = e;
                }
                before = after;
            }
            // A tenth of a per cent more on each side for the step of the search.
            zones_.push_back({std::min(edge, jumpAt) * 0.999, std::max(edge, jumpAt) * 1.001});
        }
    }
    bool Contains(double e) const {
        for (const auto& [lo, hi] : zones_)
            if (e >= lo && e <= hi) return true;
        return false;
    }

private:
    std::vector<std::pair<double, double>> zones_;
};

// Points of ln E, each with what the fitted polynomial must give there.
struct Points {
    std::vector<double> x, y, weight;
    void Add(double lnE, double value, double w) {
        x.push_back(lnE);
        y.push_back(value);
        weight.push_back(w);
    }
};

// The energies of interval k of an element within the fit range, evenly
// spaced in ln E, and the step between them; those in an edge zone are left
// out.
struct IntervalSample {
    std::vector<double> energies;
    double lnStep = 0;
};

IntervalSample SampleInterval(const std::array<double, 9>& edges, const EdgeZones& zones, int k, int count) {
    double lo = k <= 9 ? edges[static_cast<std::size_t>(k - 1)] : 0;
    double hi = k == 1 ? kHighestEnergy : edges[static_cast<std::size_t>(k - 2)];
    lo = std::max(lo, kLowestEnergy);
    hi = std::min(hi, kHighestEnergy);
    IntervalSample sample;
    if (!(hi > lo)) return sample;
    const double a = std::log(lo), b = std::log(hi);
    sample.lnStep = (b - a) / count;
    for (int i = 0; i < count; ++i) {
        const double e = std::exp(a + sample.lnStep * (i + 0.5));
        if (Interval(edges, e) == k && !zones.Contains(e)) sample.energies.push_back(e);
    }
    return sample;
}

// Weighted least-squares polynomial with `terms` coefficients through the points.
std::vector<double> Fit(const Points& p, int terms) {
    const int n = terms;
    std::vector<double> coefficients(static_cast<std::size_t>(n), 0.0);
    if (static_cast<int>(p.x.size()) < n) return coefficients;
    std::vector<std::vector<double>> a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n + 1), 0));
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        std::vector<double> powers(static_cast<std::size_t>(2 * n), 1.0);
        for (int k = 1; k < 2 * n; ++k) powers[static_cast<std::size_t>(k)] = powers[static_cast<std::size_t>(k - 1)] * p.x[i];
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) a[r][c] += p.weight[i] * powers[static_cast<std::size_t>(r + c)];
            a[r][n] += p.weight[i] * powers[static_cast<std::size_t>(r)] * p.y[i];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        if (a[c][c] == 0) return std::vector<double>(static_cast<std::size_t>(n), 0.0);
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k <= n; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < n; ++r) coefficients[static_cast<std::size_t>(r)] = a[r][n] / a[r][r];
    return coefficients;
}

// Fewer terms where the points span too little of ln E to fix more.
int Terms(const Points& p, int wanted) {
    if (p.x.size() < 2) return 1;
    const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.end());
    if (*hi - *lo < 0.15) return std::min(wanted, 2);
    return std::min<int>(wanted, static_cast<int>(p.x.size()));
}

// The polynomial of one expression of the program, shared by the intervals
// `ks` through their divisors: a least-squares fit of ln(cross section x
// divisor) to xraylib's photoelectric cross section in which every energy of
// the intervals counts alike (each interval weighs as much as its width in
// ln E). Fitting the widest interval alone leaves the narrow ones below it
// far off wherever the fixed divisors differ from the real jumps; weighing
// the intervals equally spoils the wide one, where most lines fall.
std::vector<double> FitPhoto(int z, const std::array<double, 9>& edges, const EdgeZones& zones,
                             std::initializer_list<int> ks, int wanted) {
    Points p;
    for (int k : ks) {
        // Each point weighs the step of ln E it stands for.
        const IntervalSample sample = SampleInterval(edges, zones, k, 40);
        for (double e : sample.energies) {
            const double sigma = Photo(z, e);
            if (sigma > 0) p.Add(std::log(e), std::log(sigma * Divisor(z, k)), sample.lnStep);
        }
    }
    std::vector<double> c = Fit(p, Terms(p, wanted));
    c.resize(static_cast<std::size_t>(wanted), 0.0);
    return c;
}

std::array<double, 4> FitWhole(int z, double (*cross)(int, double)) {
    Points p;
    for (int i = 0; i <= 40; ++i) {
        const double lnE = std::log(kLowestEnergy) + (std::log(kHighestEnergy) - std::log(kLowestEnergy)) * i / 40;
        const double sigma = cross(z, std::exp(lnE));
        if (sigma > 0) p.Add(lnE, std::log(sigma), 1);
    }
    const auto f = Fit(p, Terms(p, 4));
    std::array<double, 4> out{};
    for (std::size_t k = 0; k < 4 && k < f.size(); ++k) out[k] = f[k];
    return out;
}

// The coefficients of element z: a cubic above the K edge (K0..K3); one
// quadratic (L0..L2) for the three L intervals through the program's jump
// divisors 1, 1.16 and 1.16 x 1.14; one line (M0, M1) for the five M
// intervals through its M divisors; a line below the M5 edge (N0, N1);
// cubics for the coherent and incoherent cross sections over the whole
// range. An expression whose intervals lie wholly below 1 keV, where the
// program computes nothing, keeps zero coefficients.
Coefficients FitElement(int z, double c) {
    Coefficients out;
    for (int k = 0; k < 9; ++k) out.edges[static_cast<std::size_t>(k)] = Edge(z, k);
    out.C = c;
    if (z > 98) return out;  // xraylib has no cross sections
    const EdgeZones zones(z, out.edges);
    const auto k = FitPhoto(z, out.edges, zones, {1}, 4);
    out.K0 = k[0], out.K1 = k[1], out.K2 = k[2], out.K3 = k[3];
    const auto l = FitPhoto(z, out.edges, zones, {2, 3, 4}, 3);
    out.L0 = l[0], out.L1 = l[1], out.L2 = l[2];
    const auto m = FitPhoto(z, out.edges, zones, {5, 6, 7, 8, 9}, 2);
    out.M0 = m[0], out.M1 = m[1];
    const auto n = FitPhoto(z, out.edges, zones, {10}, 2);
    out.N0 = n[0], out.N1 = n[1];
    out.coh = FitWhole(z, Coherent);
    out.inc = FitWhole(z, Incoherent);
    return out;
}

// ---------------------------------------------------------------- fit quality

// Median and worst relative error of the program's total MAC against
// xraylib in each of its ten intervals, over every element it computes.
void ReportFitQuality(const std::vector<Coefficients>& all) {
    static const char* names[10] = {"above K", "L1 to K", "L2 to L1", "L3 to L2", "M1 to L3",
                                    "M2 to M1", "M3 to M2", "M4 to M3", "M5 to M4", "below M5"};
    std::cout << "ABSORB.DAT: relative error of the total MAC against xraylib per interval, 1 to 150 keV,"
                 " edge zones left out\n";
    for (int k = 1; k <= 10; ++k) {
        std::vector<double> errors;
        double worst = -1, worstEnergy = 0;
        int worstZ = 0;
        for (int z = 1; z <= kElements; ++z) {
            if (Refused(z) || z > 98) continue;
            const Coefficients& c = all[static_cast<std::size_t>(z - 1)];
            const EdgeZones zones(z, c.edges);
            for (double e : SampleInterval(c.edges, zones, k, 25).energies) {
                const double reference = Xrl([&](xrl_error** err) { return CSb_Total(z, e, err); });
                if (reference <= 0) continue;
                const double error = std::fabs(ProgramTotal(c, z, e) / reference - 1);
                errors.push_back(error);
                if (error > worst) worst = error, worstZ = z, worstEnergy = e;
            }
        }
        std::cout << "  " << names[k - 1] << ": ";
        if (errors.empty()) {
            std::cout << "no energies\n";
            continue;
        }
        std::nth_element(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(errors.size() / 2), errors.end());
        char line[160];
        std::snprintf(line, sizeof line, "median %.1f %%, worst %.1f %% (Z %d at %.3f keV), %zu points\n",
                      100 * errors[errors.size() / 2], 100 * worst, worstZ, worstEnergy, errors.size());
        std::cout << line;
    }
}

// A number as ABSORB.DAT holds it: a blank, then ten significant digits with
// a point and an exponent, whatever the locale.
std::string AbsorbNumber(double v) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 9).ptr;
    return " " + std::string(buffer, end);
}

bool WriteAbsorb(const std::string& name, const std::vector<double>& c) {
    std::vector<Coefficients> all;
    for (int z = 1; z <= kElements; ++z) all.push_back(FitElement(z, c[static_cast<std::size_t>(z)]));
    ReportFitQuality(all);
    std::string out;
    auto block = [&](const std::function<std::vector<double>(const Coefficients&)>& values) {
        for (const auto& e : all) {
            for (double v : values(e)) out += AbsorbNumber(v);
            out += "\r\n";
        }
    };
    block([](const Coefficients& e) { return std::vector<double>(e.edges.begin(), e.edges.end()); });
    block([](const Coefficients& e) { return std::vector<double>{e.C, e.N0, e.N1, e.M0, e.M1}; });
    block([](const Coefficients& e) { return std::vector<double>{e.L0, e.L1, e.L2, e.K0, e.K1}; });
    block([](const Coefficients& e) { return std::vector<double>{e.K2, e.K3, e.coh[0], e.coh[1], e.coh[2]}; });
    block([](const Coefficients& e) { return std::vector<double>{e.coh[3], e.inc[0], e.inc[1], e.inc[2], e.inc[3]}; });
    return WriteBytes(name, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <ELEMENTS.DAT> <output folder>\n";
        return 2;
    }
    std::vector<double> c;
    std::vector<tarvelin::tools::ElementEntry> elements;
    try {
        elements = tarvelin::tools::ReadElementTable(argv[1]);
        c = CFactors(elements);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    const std::string folder = std::string(argv[2]) + "/";
    bool ok = true;
    ok &= WriteElementRecords(folder + "XEDGE.DAT", 9, [](int z, int k) { return Edge(z, k) * 1000; });
    ok &= WriteElementRecords(folder + "XLINE.DAT", 6, [](int z, int k) { return Line(z, k) * 1000; });
    ok &= WriteElementRecords(folder + "XFLUR.DAT", 6, [](int z, int k) {
        // A yield only where the line itself exists.
        if (Line(z, k) <= 0) return 0.0;
        return Xrl([&](xrl_error** e) { return FluorYield(z, kYieldShells[k], e); });
    });
    ok &= WriteMacTable(folder + "LINEMU.DAT", c);
    // Table 2's own coefficients (Heinrich 1966, Henke and Ebisu 1974) are
    // not available here: its file holds table 1's, as the MAC window and
    // the README say.
    ok &= WriteMacTable(folder + "CITZMU.DAT", c);
    ok &= WriteHeinrichTable(folder + "MAC30.DAT", elements);
    ok &= WriteAbsorb(folder + "ABSORB.DAT", c);
    return ok ? 0 : 1;
}
