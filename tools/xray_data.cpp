// Writes the X-ray physical data files of the program folder from xraylib.
//
// Usage: tarvelin_xray_data <output folder>
//
// Where every number comes from:
// - XEDGE.DAT: 102 records of 188 bytes; record Z + 2 holds the K, L1, L2, L3,
//   M1 .. M5 absorption edge energies of element Z in eV, xraylib EdgeEnergy
//   (keV) times 1000. Records 1 and 2 and the bytes after the leading values
//   are zero.
// - XLINE.DAT: same records; the Ka, Kb, La, Lb, Ma, Mb emission energies in
//   eV from xraylib LineEnergy of KA_LINE (the intensity-weighted KL2/KL3
//   mean), KB_LINE, LA1_LINE (L3M5), LB1_LINE (L2M4), MA1_LINE (M5N7) and
//   MB_LINE (M4N6).
// - XFLUR.DAT: same records; the fluorescent yields of the shells the lines
//   are emitted from, xraylib FluorYield of K (Ka, Kb), L3 (La), L2 (Lb),
//   M5 (Ma) and M4 (Mb).
// - LINEMU.DAT and CITZMU.DAT: 100 records of 2400 bytes, record n for the
//   emitting element Z = n, 600 singles absorber-major: value
//   (Za - 1) x 6 + line is xraylib CS_Total (photoelectric + coherent +
//   incoherent, cm2/g) of absorber Za at the emitter line's xraylib energy.
//   Both tables carry the same values; a line or absorber xraylib does not
//   know is 0, which the program treats as "not tabulated".
// - ABSORB.DAT: per element the nine edge energies (keV, as in XEDGE.DAT),
//   C = atomic weight (xraylib AtomicWeight) / 0.602214076, which turns
//   barns/atom into cm2/g, and least-squares fits of ln(cross section in
//   barns/atom) against ln(E in keV), E from 1 to 150 keV, to xraylib
//   CSb_Photo (photoelectric), CSb_Rayl (coherent) and CSb_Compt
//   (incoherent): a cubic above the K edge (K0..K3); a quadratic over the
//   three L intervals (L0..L2), each interval's data multiplied first by the
//   jump factor the reader divides by (1, 1.16, 1.16 x 1.14); a line over
//   the five M intervals (M0, M1) with the reader's M factors; a line below
//   the M5 edge (N0, N1); cubics for the coherent and incoherent cross
//   sections over the whole range. An interval that lies wholly below 1 keV,
//   where the program computes nothing, gets zero coefficients.

#include <xraylib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 100;
constexpr int kRecordBytes = 188;
constexpr int kMacRecordValues = 600;
constexpr double kLowestEnergy = 1.0;    // keV; the program computes nothing below
constexpr double kHighestEnergy = 150.0;  // keV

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

double Line(int z, int line) { return Xrl([&](xrl_error** e) { return LineEnergy(z, kLines[line], e); }); }

void PutSingle(std::vector<char>& bytes, std::size_t offset, double v) {
    const float f = static_cast<float>(v);
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);  // little-endian
}

bool WriteBytes(const std::string& name, const std::vector<char>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::cerr << "cannot write " << name << "\n";
    return static_cast<bool>(out);
}

// Records Z + 2 of 188 bytes, `values` singles from `value(z, k)`.
bool WriteElementRecords(const std::string& name, int values, const std::function<double(int, int)>& value) {
    std::vector<char> bytes(static_cast<std::size_t>(kElements + 2) * kRecordBytes, 0);
    for (int z = 1; z <= kElements; ++z)
        for (int k = 0; k < values; ++k)
            PutSingle(bytes, static_cast<std::size_t>(z + 1) * kRecordBytes + 4 * k, value(z, k));
    return WriteBytes(name, bytes);
}

bool WriteMacTable(const std::string& name) {
    std::vector<char> bytes(static_cast<std::size_t>(kElements) * kMacRecordValues * 4, 0);
    for (int ze = 1; ze <= kElements; ++ze)
        for (int line = 0; line < 6; ++line) {
            const double energy = Line(ze, line);
            if (energy <= 0) continue;
            for (int za = 1; za <= kElements; ++za) {
                const double mac = Xrl([&](xrl_error** e) { return CS_Total(za, energy, e); });
                const std::size_t value = static_cast<std::size_t>(za - 1) * 6 + line;
                PutSingle(bytes, (static_cast<std::size_t>(ze - 1) * kMacRecordValues + value) * 4, mac);
            }
        }
    return WriteBytes(name, bytes);
}

// Least-squares polynomial of the given degree through (x, y).
std::vector<double> Fit(const std::vector<double>& x, const std::vector<double>& y, int degree) {
    const int n = degree + 1;
    std::vector<double> coefficients(static_cast<std::size_t>(n), 0.0);
    if (static_cast<int>(x.size()) < n) return coefficients;
    std::vector<std::vector<double>> a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n + 1), 0));
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<double> p(static_cast<std::size_t>(2 * n), 1.0);
        for (int k = 1; k < 2 * n; ++k) p[static_cast<std::size_t>(k)] = p[static_cast<std::size_t>(k - 1)] * x[i];
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) a[r][c] += p[static_cast<std::size_t>(r + c)];
            a[r][n] += p[static_cast<std::size_t>(r)] * y[i];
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

// Sample points of ln(cross section x factor) against ln E over [lo, hi), kept within the fit range.
void Sample(double lo, double hi, double factor, const std::function<double(double)>& crossSection,
            std::vector<double>& x, std::vector<double>& y) {
    lo = std::max(lo, kLowestEnergy);
    hi = std::min(hi, kHighestEnergy);
    if (!(hi > lo)) return;
    const double a = std::log(lo * 1.0005), b = std::log(hi * 0.9995);
    if (!(b > a)) return;
    constexpr int points = 40;
    for (int i = 0; i <= points; ++i) {
        const double lnE = a + (b - a) * i / points;
        const double sigma = crossSection(std::exp(lnE));
        if (sigma <= 0) continue;
        x.push_back(lnE);
        y.push_back(std::log(sigma * factor));
    }
}

// A degree lowered where the points span too little of ln E to fix it.
int Degree(const std::vector<double>& x, int wanted) {
    if (x.size() < 2) return 0;
    const double span = x.back() - x.front();
    if (span < 0.15) return std::min(wanted, 1);
    return wanted;
}

struct Coefficients {
    std::array<double, 9> edges{};
    double C = 1, N0 = 0, N1 = 0, M0 = 0, M1 = 0, L0 = 0, L1 = 0, L2 = 0, K0 = 0, K1 = 0, K2 = 0, K3 = 0;
    std::array<double, 4> coh{}, inc{};
};

Coefficients FitElement(int z) {
    Coefficients c;
    for (int k = 0; k < 9; ++k) c.edges[static_cast<std::size_t>(k)] = Edge(z, k);
    const double weight = Xrl([&](xrl_error** e) { return AtomicWeight(z, e); });
    c.C = weight > 0 ? weight / 0.602214076 : 1;
    auto photo = [z](double e) { return Xrl([&](xrl_error** err) { return CSb_Photo(z, e, err); }); };
    auto coherent = [z](double e) { return Xrl([&](xrl_error** err) { return CSb_Rayl(z, e, err); }); };
    auto incoherent = [z](double e) { return Xrl([&](xrl_error** err) { return CSb_Compt(z, e, err); }); };
    const auto& e = c.edges;
    // An edge xraylib does not know lies at 0: its interval is empty.
    auto below = [&](int k) { return e[static_cast<std::size_t>(k)]; };

    {  // Above K.
        std::vector<double> x, y;
        Sample(below(0) > 0 ? below(0) : kLowestEnergy, kHighestEnergy, 1, photo, x, y);
        const auto k = Fit(x, y, Degree(x, 3));
        c.K0 = k[0];
        c.K1 = k.size() > 1 ? k[1] : 0;
        c.K2 = k.size() > 2 ? k[2] : 0;
        c.K3 = k.size() > 3 ? k[3] : 0;
    }
    {  // L1 to K, L2 to L1, L3 to L2.
        // Most lines fall between L1 and K, so that interval alone fixes the
        // curve where it spans enough; the narrow L2 and L3 intervals follow
        // through the reader's jump factors.
        std::vector<double> x, y;
        Sample(below(1), below(0), 1, photo, x, y);
        if (x.size() < 10 || x.back() - x.front() < 0.3) {
            Sample(below(2), below(1), 1.16, photo, x, y);
            Sample(below(3), below(2), 1.16 * 1.14, photo, x, y);
        }
        const auto l = Fit(x, y, Degree(x, 2));
        c.L0 = l[0];
        c.L1 = l.size() > 1 ? l[1] : 0;
        c.L2 = l.size() > 2 ? l[2] : 0;
    }
    {  // M1 to L3 ... M5 to M4.
        const double factors[5] = {1, 1.0393 + 0.00047132 * z, 1.0711 + 0.0017851 * z, 1.3809 + 0.003106 * z,
                                   2.343 - 0.0009287 * z};
        std::vector<double> x, y;
        for (int k = 0; k < 5; ++k) Sample(below(4 + k), below(3 + k), factors[k], photo, x, y);
        const auto m = Fit(x, y, Degree(x, 1));
        c.M0 = m[0];
        c.M1 = m.size() > 1 ? m[1] : 0;
    }
    if (below(8) > kLowestEnergy) {  // Below M5.
        std::vector<double> x, y;
        Sample(kLowestEnergy, below(8), 1, photo, x, y);
        const auto n = Fit(x, y, Degree(x, 1));
        c.N0 = n[0];
        c.N1 = n.size() > 1 ? n[1] : 0;
    }
    for (auto [cross, out] : {std::pair{std::function<double(double)>(coherent), &c.coh},
                              std::pair{std::function<double(double)>(incoherent), &c.inc}}) {
        std::vector<double> x, y;
        Sample(kLowestEnergy, kHighestEnergy, 1, cross, x, y);
        const auto f = Fit(x, y, Degree(x, 3));
        for (std::size_t k = 0; k < 4; ++k) (*out)[k] = k < f.size() ? f[k] : 0;
    }
    return c;
}

bool WriteAbsorb(const std::string& name) {
    std::vector<Coefficients> all;
    for (int z = 1; z <= kElements; ++z) all.push_back(FitElement(z));
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    char buffer[64];
    auto put = [&](double v) {
        std::snprintf(buffer, sizeof buffer, " %.9e", v);
        out << buffer;
    };
    for (const auto& c : all) {
        for (double edge : c.edges) put(edge);
        out << "\r\n";
    }
    for (const auto& c : all) {
        for (double v : {c.C, c.N0, c.N1, c.M0, c.M1}) put(v);
        out << "\r\n";
    }
    for (const auto& c : all) {
        for (double v : {c.L0, c.L1, c.L2, c.K0, c.K1}) put(v);
        out << "\r\n";
    }
    for (const auto& c : all) {
        for (double v : {c.K2, c.K3, c.coh[0], c.coh[1], c.coh[2]}) put(v);
        out << "\r\n";
    }
    for (const auto& c : all) {
        for (double v : {c.coh[3], c.inc[0], c.inc[1], c.inc[2], c.inc[3]}) put(v);
        out << "\r\n";
    }
    out.close();
    if (!out) std::cerr << "cannot write " << name << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = true;
    ok &= WriteElementRecords(folder + "XEDGE.DAT", 9, [](int z, int k) { return Edge(z, k) * 1000; });
    ok &= WriteElementRecords(folder + "XLINE.DAT", 6, [](int z, int k) { return Line(z, k) * 1000; });
    ok &= WriteElementRecords(folder + "XFLUR.DAT", 6, [](int z, int k) {
        // A yield only where the line itself exists.
        if (Line(z, k) <= 0) return 0.0;
        return Xrl([&](xrl_error** e) { return FluorYield(z, kYieldShells[k], e); });
    });
    ok &= WriteMacTable(folder + "LINEMU.DAT");
    ok &= WriteMacTable(folder + "CITZMU.DAT");
    ok &= WriteAbsorb(folder + "ABSORB.DAT");
    return ok ? 0 : 1;
}
