/*
 * Builds small samples for the matrix-correction tests and makes one the standard of another.
 * Sample fills the channels first and loads their element data last, Standardize runs ZAFStd on an
 * unknown and a standard through the record kept by the base fixture, and Select writes the global
 * options for the expressions. A test has to call Select before the calculation it is meant to
 * steer.
 */
#include "physics/matrix_fixture.h"

#include "base/program_data.h"
#include "physics/element_checks.h"

namespace tarvelin::test {

void MatrixTest::SetUp() {
    PhysicsTest::SetUp();
    for (const char* f : {"XLINE.DAT", "XEDGE.DAT", "XFLUR.DAT", "LINEMU.DAT", "ABSORB.DAT"}) CopyShippedFile(f);
    Flags = ProgramFlags{};
}

SampleRecord MatrixTest::Sample(std::initializer_list<Channel> channels, float kiloVolts, float takeOff, int oxide) {
    return Sample(std::vector<Channel>(channels), kiloVolts, takeOff, oxide);
}

SampleRecord MatrixTest::Sample(const std::vector<Channel>& channels, float kiloVolts, float takeOff, int oxide) {
    SampleRecord s;
    InitSample(s);
    s.Numbers = 1;
    s.Types = 2;
    s.Names = "test";
    s.KiloVolts = kiloVolts;
    s.TakeOffs = takeOff;
    s.OxideOrElementals = static_cast<std::int16_t>(oxide);
    s.Number[1] = 7;
    int chan = 0;
    for (const Channel& c : channels) {
        ++chan;
        s.Symbol[chan] = c.symbol;
        s.Xray[chan] = c.xray;
        s.ElmPercent[chan] = c.percent;
        s.NumCat[chan] = static_cast<std::int16_t>(c.cations);
        s.NumOxd[chan] = static_cast<std::int16_t>(c.oxygens);
        s.StdAssign[chan] = 1;
        // The analysed count is the number of the last channel with an x-ray, not a tally, so a
        // specified channel listed before an analysed one would be counted too.
        if (std::string(c.xray).empty()) continue;
        s.AnalyzedChannelCount = static_cast<std::int16_t>(chan);
    }
    s.ChannelCount = static_cast<std::int16_t>(chan);
    ElementGetData(s);
    return s;
}

AnalysisRecord MatrixTest::Standardize(SampleRecord& unknown, SampleRecord standard) {
    AnalysisRecord a;
    InitStandards(a);
    // The standard is passed by value, so these changes leave the caller's sample alone. Number 1
    // matches the StdAssign that Sample gives each channel.
    standard.Types = 1;
    standard.Numbers = 1;
    ZAFStd(1, a, unknown, standard, *record);
    return a;
}

void MatrixTest::Select(int imip, int ibsc, int iphi, int iabs, int ized, int ibks, int iflu) {
    RunOptions.IMIP = static_cast<std::int16_t>(imip);
    RunOptions.IBSC = static_cast<std::int16_t>(ibsc);
    RunOptions.IPHI = static_cast<std::int16_t>(iphi);
    RunOptions.IABS = static_cast<std::int16_t>(iabs);
    RunOptions.IZED = static_cast<std::int16_t>(ized);
    RunOptions.IBKS = static_cast<std::int16_t>(ibks);
    RunOptions.IFLU = static_cast<std::int16_t>(iflu);
}

}  // namespace tarvelin::test
