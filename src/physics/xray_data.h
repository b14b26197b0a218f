#pragma once
// The emission-line, absorption-edge and fluorescent-yield files of the
// program folder (XLINE.DAT, XEDGE.DAT, XFLUR.DAT) and the loading of their
// values into the rows of the matrix-correction record.
//
// The three files share one layout: records of 188 bytes, the data of
// element Z in record Z + 2 (records 1 and 2 hold nothing), values 32-bit
// IEEE singles, little-endian, packed from the start of the record. Edges
// (k l1 l2 l3 m1 .. m5) and lines (ka kb la lb ma mb) are in eV, yields are
// fractions; 0 means the element has no such edge or line, or no yield.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "physics/zaf_record.h"

namespace tarvelin {

inline constexpr int kXrayRecordBytes = 188;
inline constexpr int kEdgeValues = 9;
inline constexpr int kLineValues = 6;

// 12398.54 eV angstroms: hc, the wavelength of a 1 eV photon. Held in single
// precision as the program has always used it.
inline constexpr float kAngstromElectronVolts = 12398.54f;

// A read-only file of fixed-length records of little-endian singles, as it
// was when the object was made. Every failure (a missing file, a record past
// the end, a value that is not a finite number) is a run-time error naming
// the file, for the reading procedure to report under its name.
//
// Every matrix-correction set-up reads these files, so their contents are
// kept between set-ups (a few files of each program folder, a few hundred
// kilobytes) and read again only when a file changes.
class SingleRecordFile {
public:
    SingleRecordFile(std::string fileName, int recordBytes);

    // The first `count` values of record `record` (counted from 1).
    std::vector<float> Read(int record, int count);

    const std::string& Name() const { return name_; }

private:
    std::string name_;
    int recordBytes_;
    std::shared_ptr<const std::string> bytes_;
};

// The first `count` values of element z (1..100) from a line, edge or yield
// file: record z + 2.
std::vector<float> ReadElementRecord(SingleRecordFile& file, int z, int count);

// The edge (1..9) from which a line (1..6 = ka kb la lb ma mb) is emitted:
// K for ka and kb, L3 for la, L2 for lb, M5 for ma, M4 for mb.
int ZAFEdgeOfLine(int line);

// Fills the edge and line energies (keV), the yields, the critical energy
// and the overvoltage of rows 1..RowCount from the three files, and logs the
// analysed rows whose overvoltage is below 1.1. The rows' atomic numbers,
// line codes and kilovolts must be set.
void ZAFReadLn(ZAFRecord& zaf);

// The fallback fluorescent yield of line code 1..6 of element z, for a yield
// the yield file gives as 0; 0 for any other line code.
float ZAFCalculateFlurYield(int z, int lineCode);

}  // namespace tarvelin
