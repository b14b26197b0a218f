#pragma once
// Mass absorption coefficients (MACs, cm2/g) of an emission line in an
// absorbing element: the five interchangeable MAC tables, the McMaster
// expressions over the coefficients of ABSORB.DAT, and the loading of the MAC
// matrix of the matrix-correction record.
//
// A value comes from the run's empirical MACs first, then from the table in
// use (MACTypeFlag), then from the McMaster expressions at the line's energy;
// where none gives one the record holds 1.0 and the log says so.
//
// MAC table layout (all five alike): records of 2400 bytes, record Z for the
// emitting element Z (no header records), 600 little-endian singles,
// absorber-major: value (Za - 1) x 6 + line for absorber Za and line 1..6.
// A value of 0 or below is "not tabulated".

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/file_stamp.h"
#include "base/one_based.h"
#include "physics/xray_data.h"
#include "physics/zaf_record.h"

namespace tarvelin {

inline constexpr int kMACRecordBytes = 2400;
inline constexpr int kMACRecordValues = 600;

// The table file of MACTypeFlag 1..5 (LINEMU, CITZMU, MCMASTER, MAC30,
// MACQVR); empty for any other value.
std::string MACTableFileName(int macTypeFlag);

// Sets MACFile to the program folder's table of MACTypeFlag; any other value
// leaves it as it was.
void ZAFSetMACFile();

// The emitter records of MAC tables, each read once while the object lives:
// one set-up reads each table as it was when the set-up first used it, and a
// record once, however many values it takes from it.
class MACTableRecords {
public:
    // The tabulated MAC of emitter ze's line (1..6) in absorber za from
    // `file`; 0 or below when it is not tabulated.
    float Value(const std::string& file, int ze, int line, int za);

    // Forgets what was read of `file` unless the file is still as it was
    // then and was written long enough ago to tell a later change.
    void Check(const std::string& file);

private:
    std::map<std::string, SingleRecordFile> files_;
    std::map<std::pair<std::string, int>, std::vector<float>> records_;
    std::map<std::string, FileStamp> stamps_;  // of the files read, when settled
};

// The table records the set-ups of the whole program share: the tables do
// not change while the program runs, and a set-up checks the one it uses
// before it takes values from it.
MACTableRecords& ProgramMACTableRecords();

// The McMaster coefficients of one element, as ABSORB.DAT gives them.
struct McMasterElement {
    double C = 0;                 // divisor from barns/atom to cm2/g
    std::array<double, 9> Edges{};  // keV: K, L1, L2, L3, M1 .. M5
    double K0 = 0, K1 = 0, K2 = 0, K3 = 0;
    double L0 = 0, L1 = 0, L2 = 0;
    double M0 = 0, M1 = 0;
    double N0 = 0, N1 = 0;
    std::array<double, 4> Coh{};  // Coh0 .. Coh3
    std::array<double, 4> Inc{};  // Inc0 .. Inc3
};

// ABSORB.DAT in memory, read on the first calculation that needs it and
// kept until the program ends.
struct McMasterCoefficientTable {
    bool Loaded = false;
    Array1<McMasterElement, 100> Elements{};
};

inline McMasterCoefficientTable McMasterTable;

// The McMaster cross-sections of an absorber at one energy, in cm2/g; all 0
// when no value can be given.
struct McMasterMAC {
    float Photoelectric = 0;
    float Coherent = 0;
    float Incoherent = 0;
    float Total = 0;
};

// The McMaster expressions for absorber z at `energy` keV: nothing below
// 1 keV or for the 13 elements without coefficients.
McMasterMAC AbsorbGetMAC(int z, float energy);

// One MAC of emitter row i's line (1..6) in the element of absorber row j by
// the empirical, table, calculation order; 0 when no source gives one. The
// table records come from `records` when given, else the table is read for
// this one value.
float ZAFLoadMac(int emitterRow, int line, int absorberRow, const ZAFRecord& zaf, MACTableRecords* records = nullptr);

// Fills MAC for every emitting row (line codes 1..6) and every absorber row,
// the oxygen row included; a MAC that no source gives is stored as 1 and
// logged, and the pairs are listed once at the end and kept in MissingMACs.
void ZAFReadMu(ZAFRecord& zaf);

}  // namespace tarvelin
