#include "physics/mac_tables.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/kept_check.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "database/empirical.h"
#include "physics/element_checks.h"
#include "physics/xray_data.h"

namespace tarvelin {

namespace {

std::string SymbolA2(int z) { return FormatText(ElementDisplaySymbol(z), FmtA2); }

// The absorbers ABSORB.DAT holds no coefficients for.
bool HasNoMcMasterCoefficients(int z) {
    static constexpr int kMissing[] = {84, 85, 87, 88, 89, 91, 93, 95, 96, 97, 98, 99, 100};
    return std::find(std::begin(kMissing), std::end(kMissing), z) != std::end(kMissing);
}

// Reads ABSORB.DAT: five blocks, each listing elements 1..100 in order:
// nine edges; C N0 N1 M0 M1; L0 L1 L2 K0 K1; K2 K3 Coh0 Coh1 Coh2;
// Coh3 Inc0 Inc1 Inc2 Inc3. The table is published only when complete.
void LoadMcMasterTable() {
    if (McMasterTable.Loaded) return;
    McMasterCoefficientTable table;
    try {
        TableReader in = TableReader::Open(Files.AbsorbFile);
        auto& e = table.Elements;
        for (int z = 1; z <= 100; ++z)
            for (double& edge : e[z].Edges) edge = in.ReadDouble();
        for (int z = 1; z <= 100; ++z)
            for (double* v : {&e[z].C, &e[z].N0, &e[z].N1, &e[z].M0, &e[z].M1}) *v = in.ReadDouble();
        for (int z = 1; z <= 100; ++z)
            for (double* v : {&e[z].L0, &e[z].L1, &e[z].L2, &e[z].K0, &e[z].K1}) *v = in.ReadDouble();
        for (int z = 1; z <= 100; ++z)
            for (double* v : {&e[z].K2, &e[z].K3, &e[z].Coh[0], &e[z].Coh[1], &e[z].Coh[2]}) *v = in.ReadDouble();
        for (int z = 1; z <= 100; ++z)
            for (double* v : {&e[z].Coh[3], &e[z].Inc[0], &e[z].Inc[1], &e[z].Inc[2], &e[z].Inc[3]})
                *v = in.ReadDouble();
    } catch (const RunTimeError& e) {
        // A read failure names the file and line already; the others need the file.
        const std::string text = e.what();
        if (text.find(Files.AbsorbFile) != std::string::npos) throw;
        ThrowRunTimeError(text + ": " + Files.AbsorbFile);
    }
    table.Loaded = true;
    McMasterTable = std::move(table);
}

}  // namespace

std::string MACTableFileName(int macTypeFlag) {
    static const char* const kFiles[] = {"LINEMU.DAT", "CITZMU.DAT", "MCMASTER.DAT", "MAC30.DAT", "MACQVR.DAT"};
    if (macTypeFlag < 1 || macTypeFlag > 5) return {};
    return kFiles[macTypeFlag - 1];
}

void ZAFSetMACFile() {
    const std::string name = MACTableFileName(Settings.MACTypeFlag);
    if (!name.empty()) ProgramData.MACFile = Files.ProgramPath + name;
}

float MACTableRecords::Value(const std::string& file, int ze, int line, int za) {
    if (ze < 1 || ze > MAXELM || za < 1 || za > MAXELM || line < 1 || line > MAXRAY)
        ThrowRunTimeError(kSubscriptOutOfRange);
    auto found = records_.find({file, ze});
    if (found == records_.end()) {
        auto table = files_.find(file);
        if (table == files_.end()) table = files_.emplace(file, SingleRecordFile(file, kMACRecordBytes)).first;
        found = records_.emplace(std::pair{file, ze}, table->second.Read(ze, kMACRecordValues)).first;
    } else {
        // Against the record read anew from the file's bytes, which the
        // files' own memo checks.
        CheckKept("The MAC table records kept while their file is unchanged", [&](KeptComparison& c) {
            const auto table = files_.find(file);
            if (table == files_.end())
                c.Differs(file, "a record kept without its file");
            else
                c.Compare(file + " record " + std::to_string(ze), found->second,
                          table->second.Read(ze, kMACRecordValues));
        });
    }
    return found->second[static_cast<std::size_t>((za - 1) * MAXRAY + line - 1)];
}

void MACTableRecords::Check(const std::string& file) {
    const std::optional<FileStamp> stamp = SettledStampOfFile(file);
    const auto kept = stamps_.find(file);
    if (stamp && kept != stamps_.end() && kept->second == *stamp) return;
    files_.erase(file);
    std::erase_if(records_, [&](const auto& r) { return r.first.first == file; });
    stamps_.erase(file);
    if (stamp) stamps_.emplace(file, *stamp);
}

MACTableRecords& ProgramMACTableRecords() {
    static MACTableRecords records;
    return records;
}

McMasterMAC AbsorbGetMAC(int z, float energy) {
    // W. H. McMaster, N. Kerr Del Grande, J. H. Mallett and J. H. Hubbell,
    // "Compilation of X-ray cross sections", UCRL-50174 Sec. II Rev. 1,
    // Lawrence Radiation Laboratory (1969): ln(sigma) as a polynomial in
    // ln(E) per absorption-edge interval, in barns/atom, divided by C for
    // cm2/g. The L and M sub-intervals share one fit scaled by the edge jump
    // ratios the program has always used.
    return RunTimeGuard("AbsorbGetMAC", [&] {
        McMasterMAC out;
        if (z < 1 || z > MAXELM)
            ThrowRunTimeError("Atomic number " + StrNoBlank(z) + " is out of range (1 to 100)");
        if (energy < 1) {
            if (Flags.DebugMode)
                IOWriteLog("WARNING in AbsorbGetMAC- energy " + FormatText(FormatNumber(energy, Fmt8d3), FmtA8) +
                           " is too low.");
            return out;
        }
        if (HasNoMcMasterCoefficients(z)) {
            if (Flags.DebugMode) IOWriteLog("WARNING in AbsorbGetMAC- unable to fit " + SymbolA2(z) + " as absorber.");
            return out;
        }
        LoadMcMasterTable();
        const McMasterElement& c = McMasterTable.Elements[z];

        // The interval: the first edge at or below the energy; an edge held
        // as 0 does not exist and is always passed.
        int k = 10;
        for (int j = 1; j <= 9; ++j)
            if (energy >= c.Edges[static_cast<std::size_t>(j - 1)]) {
                k = j;
                break;
            }
        const double x = std::log(static_cast<double>(energy));
        // P photoelectric, Co coherent, In incoherent, barns/atom.
        double P = 0;
        if (k == 1) {
            P = std::exp(c.K0 + c.K1 * x + c.K2 * x * x + c.K3 * x * x * x);
        } else if (k <= 4) {
            P = std::exp(c.L0 + c.L1 * x + c.L2 * x * x);
            if (k >= 3) P /= 1.16;
            if (k == 4) P /= 1.14;
        } else if (k <= 9) {
            P = std::exp(c.M0 + c.M1 * x);
            if (k == 6) P /= 1.0393 + 0.00047132 * z;
            if (k == 7) P /= 1.0711 + 0.0017851 * z;
            if (k == 8) P /= 1.3809 + 0.003106 * z;
            if (k == 9) P /= 2.343 - 0.0009287 * z;
        } else {
            P = std::exp(c.N0 + c.N1 * x);
        }
        const double Co = std::exp(c.Coh[0] + c.Coh[1] * x + c.Coh[2] * x * x + c.Coh[3] * x * x * x);
        const double In = std::exp(c.Inc[0] + c.Inc[1] * x + c.Inc[2] * x * x + c.Inc[3] * x * x * x);

        // C turns barns/atom into cm2/g: it must be positive, and the
        // results must be numbers a correction can use.
        if (!(c.C > 0))
            ThrowRunTimeError("The conversion factor C of " + ElementDisplaySymbol(z) + " is not above 0 in " + Files.AbsorbFile);
        const double values[] = {P / c.C, Co / c.C, In / c.C, (P + Co + In) / c.C};
        for (double v : values)
            if (!std::isfinite(v) || v > 3.402823466e38)
                ThrowRunTimeError(std::string(kOverflow) + ": the McMaster expressions of " + ElementDisplaySymbol(z) +
                                  " at " + StrNoBlank(energy) + " keV");
        out.Photoelectric = static_cast<float>(values[0]);
        out.Coherent = static_cast<float>(values[1]);
        out.Incoherent = static_cast<float>(values[2]);
        out.Total = static_cast<float>(values[3]);
        return out;
    });
}

float ZAFLoadMac(int emitterRow, int line, int absorberRow, const ZAFRecord& zaf, MACTableRecords* records) {
    return RunTimeGuard("ZAFLoadMac", [&]() -> float {
        ZAFSetMACFile();
        const int ze = static_cast<int>(zaf.AtomicNumber[emitterRow]);
        const int za = static_cast<int>(zaf.AtomicNumber[absorberRow]);
        const std::string& lineName = Vocabularies.XrayNames[line];
        auto names = [&] { return SymbolA2(ze) + " " + FormatText(lineName, FmtA2) + " in " + SymbolA2(za); };

        if (RunOptions.UseMACFlag) {
            float empirical = 0;
            std::string comment;
            EmpLoadMACAPF(EmpKind::MAC, CheckedInt16(ze), CheckedInt16(line), CheckedInt16(za), empirical, comment);
            if (empirical > 0) {
                if (Flags.DebugMode) IOWriteLog("WARNING in ZAFLoadMac- Loading empirical MAC for " + names());
                return empirical;
            }
        }

        MACTableRecords once;
        const float tabled = (records ? *records : once).Value(ProgramData.MACFile, ze, line, za);
        if (tabled > 0) return tabled;

        const float total = AbsorbGetMAC(za, zaf.LineEnergy[emitterRow][line]).Total;
        if (total > 0 && Flags.DebugMode)
            IOWriteLog("WARNING in ZAFLoadMac- MAC calculated for " + names() + " using McMaster expressions.");
        return total;
    });
}

void ZAFReadMu(ZAFRecord& zaf) {
    RunTimeGuard("ZAFReadMu", [&] {
        zaf.MissingMACs.clear();
        const auto& names = Vocabularies;
        if (ProgramData.DebugZAFFlag) {
            // Lines just below an edge of an absorber are where tabulated
            // MACs are least reliable.
            for (int i = 1; i <= zaf.EmitterCount; ++i) {
                const int l = zaf.LineCode[i];
                if (!IsEmitterLine(l)) continue;
                const float low = zaf.LineEnergy[i][l] - 0.1f, high = zaf.LineEnergy[i][l] + 0.03f;
                for (int j = 1; j <= zaf.RowCount; ++j)
                    for (int k = 1; k <= MAXEDG; ++k) {
                        const float edge = zaf.EdgeEnergy[j][k];
                        if (edge != 0 && low < edge && edge < high)
                            IOWriteLog("WARNING in ZAFReadMu- " + SymbolA2(static_cast<int>(zaf.AtomicNumber[i])) +
                                       " " + FormatText(names.XrayNames[l], FmtA2) + " is close to the " +
                                       FormatText(names.EdgeNames[k], FmtA2) + " edge of " +
                                       SymbolA2(static_cast<int>(zaf.AtomicNumber[j])));
                    }
            }
            IOWriteLog("Now loading MACs for primary lines...");
        }

        ZAFSetMACFile();
        MACTableRecords& records = ProgramMACTableRecords();
        records.Check(ProgramData.MACFile);
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            const int l = zaf.LineCode[i];
            if (!IsEmitterLine(l)) continue;
            for (int j = 1; j <= zaf.RowCount; ++j) {
                const float mac = ZAFLoadMac(i, l, j, zaf, &records);
                if (mac != 0) {
                    zaf.MAC[i][j] = mac;
                    continue;
                }
                zaf.MAC[i][j] = 1;
                zaf.MissingMACs.emplace_back(i, j);
                IOWriteLog("WARNING in ZAFReadMu- MAC not loaded for " +
                           ElementDisplaySymbol(static_cast<int>(zaf.AtomicNumber[i])) + " " + names.XrayNames[l] + " in " +
                           ElementDisplaySymbol(static_cast<int>(zaf.AtomicNumber[j])) +
                           ", will assume a MAC value of 1.0 for this line.");
            }
        }

        // A MAC of 1.0 makes every absorption factor of that line wrong; the
        // per-pair lines scroll away, so the set-up names them once more.
        if (!zaf.MissingMACs.empty()) {
            std::string pairs;
            for (const auto& [i, j] : zaf.MissingMACs) {
                if (!pairs.empty()) pairs += ", ";
                pairs += ElementDisplaySymbol(static_cast<int>(zaf.AtomicNumber[i])) + " " + names.XrayNames[zaf.LineCode[i]] +
                         " in " + ElementDisplaySymbol(static_cast<int>(zaf.AtomicNumber[j]));
            }
            IOWriteLog("WARNING in ZAFReadMu- " + StrNoBlank(static_cast<int>(zaf.MissingMACs.size())) +
                       " MAC(s) of this sample were found in no table or calculation and assumed to be 1.0: " +
                       pairs);
        }
    });
}

}  // namespace tarvelin
