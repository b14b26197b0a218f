// Builds the X-ray line database XRAY.MDB from xraylib.
//
// Usage: tarvelin_xray_database <XRAY.MDB>
//
// The database holds the File record of an x-ray line database and one table,
// Xray, with one row per emission line and order of reflection and one per
// absorption edge, for the elements Z = 3 to 95. Rows are written element by
// element; within an element the lines in the order of xraylib's IUPAC line
// list (K, then L1, L2, L3, then M1 to M5), each line's orders one after the
// other, then the element's edges K, L1, L2, L3, M1 to M5.
//
// Where every number comes from:
// - Line energies: xraylib LineEnergy (keV), every K, L and M line xraylib
//   knows whose radiative rate (RadRate) is above 0 and whose energy is
//   above 0 and at most 50 keV, the highest voltage the line window takes.
//   xraylib has no K lines of lithium and beryllium; their Ka is the Ka1 of
//   J. A. Bearden, "X-Ray Wavelengths", Rev. Mod. Phys. 39 (1967) 78, as the
//   X-ray Data Booklet (A. C. Thompson et al., LBNL, 3rd ed. 2009, Table 1-2)
//   lists it (Li 54.3 eV, Be 108.5 eV), as in XLINE.DAT.
// - Edge energies: xraylib EdgeEnergy of the K, L1-L3 and M1-M5 shells.
// - Wavelengths: 12.39854 keV angstroms / energy (hc, as the program's
//   12398.54 eV angstroms). Order n of a line is listed at n times its
//   wavelength, where a crystal spectrometer sees it, with the line's own
//   energy; orders 1 to 10 while n x wavelength is at most 200 angstroms, the
//   longest wavelength the line window shows. Edges are listed in first
//   order only, with intensity 0.
// - Names: the Siegbahn names microprobe analysts use, in lower case, as
//   xraylib's Siegbahn macros pair them with IUPAC names (after R. Jenkins,
//   R. Manne, R. Robin and C. Senemaud, "IUPAC nomenclature system for X-ray
//   spectroscopy", X-Ray Spectrom. 20 (1991) 149): ka1 KL3, ka2 KL2, kb1 KM3,
//   kb3 KM2, la1 L3M5, lb1 L2M4, lg1 L2N4, ma1 M5N7, mb M4N6, mg M3N5 and the
//   rest of the table below; Mzeta1 M5N3 and Mzeta2 M4N2 from the same paper
//   ("mz1", "mz2"); L-eta L2M1 as "ln". A line without a Siegbahn name keeps
//   its IUPAC name in lower case ("l3n7"). Edges are named as the program's
//   edge names: k, l1, l2, l3, m1 .. m5.
// - Intensities, on the scale the interference estimate compares them with
//   (its analysed-line table: Ka 150, La 100, Ma 200): within each family of
//   an element (K, L or M) the strongest line is 150 (K), 100 (L) or 200 (M),
//   and every other line of the family stands to it as its weight
//       w = n_s x omega_s x R
//   where R is the line's radiative rate (xraylib RadRate, the fraction of
//   radiative decays of its initial subshell s), omega_s the fluorescence
//   yield of s (xraylib FluorYield) and n_s the vacancies of s after
//   Coster-Kronig transitions (xraylib CosKronTransProb f_ij), as in
//   W. Bambynek et al., "X-ray fluorescence yields, Auger, and Coster-Kronig
//   transition probabilities", Rev. Mod. Phys. 44 (1972) 716:
//       n_j = N_j + sum over i < j of f_ij n_i
//   with the primary vacancies N_j taken in proportion to the electrons of
//   subshell j (xraylib ElectronConfig), a simplification that leaves out
//   the subshells' different ionisation cross sections at a given voltage.
//   When xraylib has no yield for a subshell that emits a line of the
//   family, the family's weights leave the yields out (w = n_s x R).
//   Order n of a line is listed at the first order's intensity divided by n:
//   a convention of this program, not a measured reflectivity (which depends
//   on the crystal); the interference estimate suppresses higher orders
//   further for pulse-height discrimination.
// - XrayReference: "XRLIB" for xraylib values, "BEARD" for Bearden's.
//
// The file is written beside the target and renamed over it when complete.

#include <xraylib.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/program_data.h"
#include "base/text.h"
#include "database/engine.h"
#include "database/file_info.h"
#include "physics/xray_database.h"
#include "xray_line_names.h"

namespace {

constexpr int kFirstElement = 3;
constexpr int kLastElement = 95;
constexpr double kHighestEnergy = 50.0;      // keV
constexpr double kLongestWavelength = 200.0;  // angstroms
constexpr int kHighestOrder = 10;
constexpr double kAngstromKeV = 12.39854;

struct XrlLine {
    int macro;
    const char* iupac;
};

#define TARVELIN_LINE_ENTRY(name) {name##_LINE, #name},
const XrlLine kLines[] = {TARVELIN_XRL_LINES(TARVELIN_LINE_ENTRY)};
#undef TARVELIN_LINE_ENTRY

// Siegbahn names by IUPAC line (xraylib.h's Siegbahn macros; Jenkins et al. 1991).
const std::map<int, std::string> kSiegbahn = {
    {KL3_LINE, "ka1"},   {KL2_LINE, "ka2"},   {KL1_LINE, "ka3"},   {KM3_LINE, "kb1"},   {KN3_LINE, "kb2"},
    {KM2_LINE, "kb3"},   {KN5_LINE, "kb4"},   {KM5_LINE, "kb5"},   {L3M5_LINE, "la1"},  {L3M4_LINE, "la2"},
    {L2M4_LINE, "lb1"},  {L3N5_LINE, "lb2"},  {L1M3_LINE, "lb3"},  {L1M2_LINE, "lb4"},  {L3O45_LINE, "lb5"},
    {L3N1_LINE, "lb6"},  {L3O1_LINE, "lb7"},  {L1M5_LINE, "lb9"},  {L1M4_LINE, "lb10"}, {L3N4_LINE, "lb15"},
    {L2M3_LINE, "lb17"}, {L2N4_LINE, "lg1"},  {L1N2_LINE, "lg2"},  {L1N3_LINE, "lg3"},  {L1O3_LINE, "lg4"},
    {L2N1_LINE, "lg5"},  {L2O4_LINE, "lg6"},  {L2O1_LINE, "lg8"},  {L2M1_LINE, "ln"},   {L3M1_LINE, "ll"},
    {L3M3_LINE, "ls"},   {L3M2_LINE, "lt"},   {L3N6_LINE, "lu"},   {L2N6_LINE, "lv"},   {M5N7_LINE, "ma1"},
    {M5N6_LINE, "ma2"},  {M4N6_LINE, "mb"},   {M3N5_LINE, "mg"},   {M5N3_LINE, "mz1"},  {M4N2_LINE, "mz2"},
};

// The subshells of each family in xraylib's shell numbering, and the
// Coster-Kronig transitions f_ij between them (i before j).
struct Family {
    char letter;
    std::vector<int> shells;
    double scale;
    std::map<std::pair<int, int>, int> costerKronig;  // (i, j) indexes into shells
};

const Family kFamilies[] = {
    {'K', {K_SHELL}, 150.0, {}},
    {'L', {L1_SHELL, L2_SHELL, L3_SHELL}, 100.0, {{{0, 1}, FL12_TRANS}, {{0, 2}, FL13_TRANS}, {{1, 2}, FL23_TRANS}}},
    {'M',
     {M1_SHELL, M2_SHELL, M3_SHELL, M4_SHELL, M5_SHELL},
     200.0,
     {{{0, 1}, FM12_TRANS},
      {{0, 2}, FM13_TRANS},
      {{0, 3}, FM14_TRANS},
      {{0, 4}, FM15_TRANS},
      {{1, 2}, FM23_TRANS},
      {{1, 3}, FM24_TRANS},
      {{1, 4}, FM25_TRANS},
      {{2, 3}, FM34_TRANS},
      {{2, 4}, FM35_TRANS},
      {{3, 4}, FM45_TRANS}}},
};

const int kEdgeShells[9] = {K_SHELL, L1_SHELL, L2_SHELL, L3_SHELL, M1_SHELL, M2_SHELL, M3_SHELL, M4_SHELL, M5_SHELL};
const char* const kEdgeNames[9] = {"k", "l1", "l2", "l3", "m1", "m2", "m3", "m4", "m5"};

// A value of xraylib, or 0 where it has none.
template <class F>
double Xrl(F&& f) {
    xrl_error* error = nullptr;
    const double v = f(&error);
    if (error) {
        xrl_error_free(error);
        return 0;
    }
    return std::isfinite(v) ? v : 0;
}

// The element symbol xraylib gives, "" when none.
std::string Symbol(int z) {
    xrl_error* error = nullptr;
    char* s = AtomicNumberToSymbol(z, &error);
    if (error) xrl_error_free(error);
    std::string text = s ? s : "";
    if (s) xrlFree(s);
    return text;
}

struct Row {
    int z = 0, order = 1;
    std::string line, edge, reference;
    double energy = 0, intensity = 0;
};

// The family (index into kFamilies) and subshell index of a line's initial
// shell, from its IUPAC name: "KL3" K, "L2M4" L2, "M5N7" M5.
std::pair<int, int> InitialShell(const std::string& iupac) {
    if (iupac[0] == 'K') return {0, 0};
    return {iupac[0] == 'L' ? 1 : 2, iupac[1] - '1'};
}

std::string LineName(const XrlLine& l) {
    const auto it = kSiegbahn.find(l.macro);
    return it != kSiegbahn.end() ? it->second : tarvelin::LCase(l.iupac);
}

// Vacancies of each subshell of a family after Coster-Kronig transitions,
// from primary vacancies in proportion to the subshells' electrons.
std::vector<double> Vacancies(int z, const Family& f) {
    std::vector<double> n(f.shells.size(), 0.0);
    for (std::size_t j = 0; j < f.shells.size(); ++j) {
        n[j] = Xrl([&](xrl_error** e) { return ElectronConfig(z, f.shells[j], e); });
        for (std::size_t i = 0; i < j; ++i) {
            const auto it = f.costerKronig.find({static_cast<int>(i), static_cast<int>(j)});
            if (it == f.costerKronig.end()) continue;
            n[j] += Xrl([&](xrl_error** e) { return CosKronTransProb(z, it->second, e); }) * n[i];
        }
    }
    return n;
}

void AddOrders(std::vector<Row>& rows, Row first) {
    const double lambda = kAngstromKeV / first.energy;
    for (int order = 1; order <= kHighestOrder && order * lambda <= kLongestWavelength; ++order) {
        Row r = first;
        r.order = order;
        r.intensity = first.intensity / order;
        rows.push_back(r);
    }
}

std::vector<Row> ElementRows(int z) {
    std::vector<Row> rows;
    if (z == 3 || z == 4) {
        // Bearden's Ka1 (keV); xraylib has no K lines of Li and Be.
        AddOrders(rows, Row{z, 1, "ka", "", "BEARD", z == 3 ? 0.0543 : 0.1085, 150.0});
    }
    for (std::size_t fi = 0; fi < std::size(kFamilies); ++fi) {
        const Family& family = kFamilies[fi];
        struct Candidate {
            Row row;
            int shell;
            double rate;
        };
        std::vector<Candidate> candidates;
        for (const XrlLine& l : kLines) {
            const std::string iupac = l.iupac;
            const auto [f, shell] = InitialShell(iupac);
            if (f != static_cast<int>(fi)) continue;
            const double rate = Xrl([&](xrl_error** e) { return RadRate(z, l.macro, e); });
            const double energy = Xrl([&](xrl_error** e) { return LineEnergy(z, l.macro, e); });
            if (!(rate > 0) || !(energy > 0) || energy > kHighestEnergy) continue;
            candidates.push_back({Row{z, 1, LineName(l), "", "XRLIB", energy, 0}, shell, rate});
        }
        if (candidates.empty()) continue;
        const std::vector<double> vacancies = Vacancies(z, family);
        std::vector<double> yields(family.shells.size(), 0.0);
        bool allYields = true;
        for (const Candidate& c : candidates) {
            const auto s = static_cast<std::size_t>(c.shell);
            yields[s] = Xrl([&](xrl_error** e) { return FluorYield(z, family.shells[s], e); });
            if (!(yields[s] > 0)) allYields = false;
        }
        std::vector<double> weights;
        double strongest = 0;
        for (const Candidate& c : candidates) {
            const auto s = static_cast<std::size_t>(c.shell);
            const double w = vacancies[s] * (allYields ? yields[s] : 1.0) * c.rate;
            weights.push_back(w);
            strongest = std::max(strongest, w);
        }
        if (!(strongest > 0)) continue;  // no electrons in the emitting subshells
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            Row r = candidates[i].row;
            r.intensity = family.scale * weights[i] / strongest;
            if (r.intensity > 0) AddOrders(rows, r);
        }
    }
    for (int e = 0; e < 9; ++e) {
        const double energy = Xrl([&](xrl_error** err) { return EdgeEnergy(z, kEdgeShells[e], err); });
        if (!(energy > 0) || energy > kHighestEnergy || kAngstromKeV / energy > kLongestWavelength) continue;
        rows.push_back(Row{z, 1, kEdgeNames[e], "ABS", "XRLIB", energy, 0});
    }
    return rows;
}

void Build(const std::string& path) {
    using namespace tarvelin;
    Database db = Database::Create(path);
    db.CreateTable(XrayTableDef());
    FileInfoAddTable(db, DatabaseKind::Xray, ProgramData.ProgramVersion);

    long count = 0;
    Workspace::BeginTransaction();
    Recordset rs = db.OpenTable("Xray");
    for (int z = kFirstElement; z <= kLastElement; ++z) {
        const std::string symbol = Symbol(z);
        if (symbol.empty()) throw std::runtime_error("xraylib has no symbol of element " + std::to_string(z));
        for (const Row& r : ElementRows(z)) {
            const double lambda = r.order * kAngstromKeV / r.energy;
            const double energy = kAngstromKeV * r.order / lambda;
            if (!std::isfinite(lambda) || !std::isfinite(r.intensity) || !(lambda > 0))
                throw std::runtime_error("non-finite value for " + symbol + " " + r.line);
            XrayAddRow(rs, XrayLineRow{static_cast<std::int16_t>(r.z), static_cast<std::int16_t>(r.order), symbol,
                                       r.line, r.edge, r.reference, static_cast<float>(lambda),
                                       static_cast<float>(energy), static_cast<float>(r.intensity)});
            ++count;
        }
    }
    Workspace::CommitTransaction();
    db.Close();
    std::cout << "XRAY.MDB: " << count << " rows\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <XRAY.MDB>\n";
        return 2;
    }
    const std::string target = argv[1];
    const std::string scratch = target + ".new";
    try {
        std::filesystem::remove(scratch);
        Build(scratch);
        std::filesystem::rename(scratch, target);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        if (tarvelin::Workspace::Pending()) tarvelin::Workspace::RollbackTransaction();
        std::error_code ec;
        std::filesystem::remove(scratch, ec);
        return 1;
    }
    return 0;
}
