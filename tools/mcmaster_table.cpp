// Writes the McMaster MAC table MCMASTER.DAT of the program folder.
//
// Usage: tarvelin_mcmaster_table <program folder>
//
// The folder must already hold XLINE.DAT and ABSORB.DAT. Where every number
// comes from: MCMASTER.DAT has the layout of every MAC table, 100 records of
// 2400 bytes, record n for the emitting element Z = n, 600 little-endian
// singles absorber-major. Value (Za - 1) x 6 + line of record Ze is the total
// mass absorption coefficient (photoelectric + coherent + incoherent, cm2/g)
// that the program's McMaster expressions (AbsorbGetMAC: W. H. McMaster et
// al., "Compilation of X-ray cross sections", UCRL-50174 Sec. II Rev. 1,
// 1969) give with the coefficients of the folder's ABSORB.DAT, for absorber
// Za at the energy of emitter Ze's line in the folder's XLINE.DAT. It is 0,
// "not tabulated", where the line does not exist, where it lies below 1 keV
// and for the 13 absorbers the expressions have no coefficients for: the
// program's own calculation gives nothing there either.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "physics/mac_tables.h"
#include "physics/xray_data.h"

namespace {

using namespace tarvelin;

// Messages of the program's procedures go to standard error.
class ConsoleOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::cerr << title << ": " << text << "\n";
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    void SetHourglass(bool) override {}
};

void AppendSingle(std::string& bytes, float value) {
    std::uint32_t u = 0;
    std::memcpy(&u, &value, 4);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((u >> shift) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <program folder>\n";
        return 2;
    }
    SetOperator(std::make_unique<ConsoleOperator>());
    SetProgramPath(argv[1]);
    const std::string name = Files.ProgramPath + "MCMASTER.DAT";
    std::string bytes;
    try {
        SingleRecordFile lines = RunTimeGuard("tarvelin_mcmaster_table",
                                              [] { return SingleRecordFile(Files.XLineFile, kXrayRecordBytes); });
        for (int ze = 1; ze <= MAXELM; ++ze) {
            const std::vector<float> eV =
                RunTimeGuard("tarvelin_mcmaster_table", [&] { return ReadElementRecord(lines, ze, kLineValues); });
            for (int za = 1; za <= MAXELM; ++za)
                for (int line = 1; line <= MAXRAY; ++line) {
                    const float energy = eV[static_cast<std::size_t>(line - 1)] / 1000;
                    AppendSingle(bytes, energy > 0 ? AbsorbGetMAC(za, energy).Total : 0.0f);
                }
        }
    } catch (const Abort&) {
        return 1;
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "cannot write " << name << "\n";
        return 1;
    }
    return 0;
}
