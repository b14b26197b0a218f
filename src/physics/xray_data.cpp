#include "physics/xray_data.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_stamp.h"
#include "base/files.h"
#include "base/kept_check.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/table_reader.h"
#include "base/text.h"

namespace tarvelin {

namespace {

struct KeptFile {
    FileStamp Stamp;
    std::shared_ptr<const std::string> Bytes;
};

// The record files read, by name. Only a settled file is kept, and only
// while its stamp stays the same.
std::map<std::string, KeptFile>& KeptFiles() {
    static std::map<std::string, KeptFile> files;
    return files;
}

// More than one program folder's worth of record files.
constexpr std::size_t kMostKeptFiles = 32;

std::shared_ptr<const std::string> FileBytes(const std::string& name) {
    auto& kept = KeptFiles();
    const std::optional<FileStamp> stamp = SettledStampOfFile(name);
    if (stamp) {
        if (auto it = kept.find(name); it != kept.end() && it->second.Stamp == *stamp) {
            CheckKept("The record files kept while their stamp is unchanged", [&](KeptComparison& c) {
                std::ifstream in(name, std::ios::binary);
                const std::string fresh{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                c.Compare(name, *it->second.Bytes, fresh);
            });
            return it->second.Bytes;
        }
    }
    kept.erase(name);
    std::ifstream in(name, std::ios::binary);
    if (!in) ThrowRunTimeError(std::string(kFileNotFound) + ": " + name);
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The stamp was taken before the read: a change made during the read
    // leaves the file with another stamp, so what was read is not used again.
    if (stamp) {
        if (kept.size() >= kMostKeptFiles) kept.clear();
        kept[name] = {*stamp, bytes};
    }
    return bytes;
}

}  // namespace

SingleRecordFile::SingleRecordFile(std::string fileName, int recordBytes)
    : name_(std::move(fileName)), recordBytes_(recordBytes), bytes_(FileBytes(name_)) {}

std::vector<float> SingleRecordFile::Read(int record, int count) {
    if (record < 1 || count < 0 || 4 * count > recordBytes_) ThrowRunTimeError(kSubscriptOutOfRange);
    const std::size_t start = static_cast<std::size_t>(record - 1) * static_cast<std::size_t>(recordBytes_);
    const std::size_t length = static_cast<std::size_t>(4 * count);
    if (start > bytes_->size() || bytes_->size() - start < length)
        ThrowRunTimeError(std::string(kInputPastEndOfFile) + ": record " + StrNoBlank(record) + " of " + name_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(bytes_->data()) + start;
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::size_t v = 0; v < values.size(); ++v) {
        // Little-endian whatever the machine.
        std::uint32_t u = 0;
        for (std::size_t b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(bytes[4 * v + b]) << (8 * b);
        std::memcpy(&values[v], &u, 4);
        if (!std::isfinite(values[v]))
            ThrowRunTimeError("Invalid number in record " + StrNoBlank(record) + " of " + name_);
    }
    return values;
}

std::vector<float> ReadElementRecord(SingleRecordFile& file, int z, int count) {
    if (z < 1 || z > MAXELM)
        ThrowRunTimeError("Atomic number " + StrNoBlank(z) + " is out of range (1 to 100) in " + file.Name());
    return file.Read(z + 2, count);
}

int ZAFEdgeOfLine(int line) {
    static constexpr int kEdge[MAXRAY] = {1, 1, 4, 3, 9, 8};
    if (line < 1 || line > MAXRAY) ThrowRunTimeError(kSubscriptOutOfRange);
    return kEdge[line - 1];
}

void ZAFReadLn(ZAFRecord& zaf) {
    RunTimeGuard("ZAFReadLn", [&] {
        SingleRecordFile edges(Files.XEdgeFile, kXrayRecordBytes);
        SingleRecordFile lines(Files.XLineFile, kXrayRecordBytes);
        SingleRecordFile yields(Files.XFlurFile, kXrayRecordBytes);
        for (int i = 1; i <= zaf.RowCount; ++i) {
            const int z = static_cast<int>(zaf.AtomicNumber[i]);
            const auto e = ReadElementRecord(edges, z, kEdgeValues);
            for (int k = 1; k <= kEdgeValues; ++k) zaf.EdgeEnergy[i][k] = e[k - 1] / 1000;
            const auto l = ReadElementRecord(lines, z, kLineValues);
            for (int j = 1; j <= kLineValues; ++j) zaf.LineEnergy[i][j] = l[j - 1] / 1000;
            const auto y = ReadElementRecord(yields, z, kLineValues);
            for (int j = 1; j <= kLineValues; ++j) {
                float yield = y[j - 1];
                if (yield == 0) yield = ZAFCalculateFlurYield(z, j);
                zaf.FluorescentYield[i][j] = yield < 0 ? 0 : yield;
            }

            // The oxygen row is excited on Ka; the rows that are not analysed
            // on the element's default line, Ka when that is no line.
            const int code = zaf.LineCode[i];
            int line = code;
            if (code == ZAFLineCode::Oxygen) {
                line = 1;
            } else if (code > ZAFLineCode::LastLine) {
                line = IPOS1(MAXRAY, Tables.ElementDefaultXrays[z], Span1<const std::string>(Vocabularies.XrayNames));
                if (line == 0) line = 1;
            }
            const int edge = ZAFEdgeOfLine(line);
            const float critical = zaf.EdgeEnergy[i][edge];
            // The overvoltage divides by the edge: an edge the file does not
            // hold must stop the load rather than give an infinite overvoltage.
            if (!(critical > 0))
                ThrowRunTimeError("No x-ray absorption edge data for " + Trim(Tables.ElementDisplaySymbols[z]) + " " +
                                  Vocabularies.XrayNames[line] + " (" + Vocabularies.EdgeNames[edge] + " edge) in " +
                                  Files.XEdgeFile + ", so the overvoltage of row " + StrNoBlank(i) +
                                  " cannot be calculated");
            zaf.CriticalEnergy[i] = critical;
            zaf.Overvoltage[i] = zaf.KiloVolts[i] / critical;

            if (IsEmitterLine(code) && zaf.Overvoltage[i] < 1.1f)
                IOWriteLog("Warning: Overvoltage of " + Trim(Tables.ElementDisplaySymbols[z]) + " " +
                           Vocabularies.XrayNames[code] + " is only " + Str(zaf.Overvoltage[i]));
        }
    });
}

float ZAFCalculateFlurYield(int z, int lineCode) {
    // Empirical polynomial fits in Z to tabulated fluorescent yields of the
    // K, L3 and L2 shells, and a straight line for the M shells, carried over
    // unchanged; they stand in only where the yield file has no value. For
    // the yields themselves compare W. Bambynek et al., "X-ray fluorescence
    // yields, Auger, and Coster-Kronig transition probabilities", Rev. Mod.
    // Phys. 44 (1972) 716.
    auto polynomial = [z](std::initializer_list<double> coefficients) {
        double sum = 0, power = 1;
        for (double c : coefficients) {
            sum += c * power;
            power *= z;
        }
        return static_cast<float>(sum);
    };
    switch (lineCode) {
        case 1:
        case 2:
            return polynomial({-0.02805120355, 0.02238036235, -0.004761377724, 4.119476258e-4, -1.465794432e-5,
                               2.713177255e-7, -2.775617967e-9, 1.493469918e-11, -3.308086081e-14});
        case 3:
            return polynomial({-0.06742420934, 0.008123020763, -3.246758117e-4, 5.481143052e-6, -2.392032369e-8});
        case 4:
            return polynomial({0.5630566911, -0.1299455199, 0.01210454893, -5.98756947e-4, 1.734156803e-5,
                               -3.023765803e-7, 3.12096042e-9, -1.750253258e-11, 4.095475997e-14});
        case 5:
        case 6:
            return polynomial({-0.163, 0.00237});
        default:
            return 0;
    }
}

}  // namespace tarvelin
