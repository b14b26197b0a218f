/*
 * Gives the X-ray tests a known starting state and the means to make their input. SetUp resets the
 * global settings, tables and log and then reads the shipped tables into them; ElementRecords and
 * MacTable build the bytes of binary data files, both through PutSingle. SetRows and SetRow fill
 * the record that the calculations work on.
 */
#include "physics/physics_fixture.h"

#include <cstdint>
#include <cstring>

#include "base/config_readers.h"
#include "base/table_reader.h"

namespace tarvelin::test {

namespace {

// Writes the float low byte first whatever the byte order of the host. The four bytes must already
// exist, since nothing here grows the string.
void PutSingle(std::string& bytes, std::size_t offset, float value) {
    std::uint32_t u = 0;
    std::memcpy(&u, &value, 4);
    for (std::size_t b = 0; b < 4; ++b) bytes[offset + b] = static_cast<char>((u >> (8 * b)) & 0xFF);
}

}  // namespace

std::string ElementRecords(const std::map<int, std::vector<float>>& values) {
    std::string bytes(102 * 188, '\0');
    // Element z starts at byte (z + 1) x 188, so the first value of z = 14 is at 2820. A record
    // has room for 47 values; a longer list would run into the next element.
    for (const auto& [z, v] : values)
        for (std::size_t k = 0; k < v.size(); ++k) PutSingle(bytes, static_cast<std::size_t>(z + 1) * 188 + 4 * k, v[k]);
    return bytes;
}

std::string MacTable(const std::vector<MacEntry>& entries) {
    int last = 0;
    for (const auto& e : entries) last = std::max(last, e.ze);
    std::string bytes(static_cast<std::size_t>(last) * 2400, '\0');
    for (const auto& e : entries)
        PutSingle(bytes, static_cast<std::size_t>(e.ze - 1) * 2400 + static_cast<std::size_t>((e.za - 1) * 6 + e.line - 1) * 4,
                  e.mac);
    return bytes;
}

SampleRecord FeWavescanSample() {
    SampleRecord sample;
    sample.Types = 3;
    sample.KiloVolts = 15;
    sample.TakeOffs = 40;
    sample.ChannelCount = sample.AnalyzedChannelCount = 1;
    sample.Symbol[1] = "Fe";
    sample.Xray[1] = "ka";
    sample.Motor[1] = 1;
    sample.Crystal[1] = "LIF";
    sample.Crystal2d[1] = 4.0267f;
    sample.K[1] = 0.000058f;
    sample.NumCat[1] = 1;
    sample.OnPeak[1] = 48100;
    sample.HiPeak[1] = 48600;
    sample.LoPeak[1] = 47600;
    return sample;
}

void PhysicsTest::SetUp() {
    ProgramFolderTest::SetUp();
    // The shipped installation: five tunable spectrometers, a three-axis stage.
    Settings = ProgramSettings{};
    // Set before ReadShippedTables runs, because the tables are read for the number of
    // spectrometers given here.
    Settings.NumberOfTunableSpecs = 5;
    Settings.NumberOfStageMotors = 3;
    Tables = ConfigTables{};
    ProgramData = ProgramDataState{};
    RunOptions = RunOptionSet{};
    EmpValues = EmpiricalValueLists{};
    Spectrometers = SpectrometerState{};
    McMasterTable = McMasterCoefficientTable{};
    Log = LogWindowState{};
    ReadShippedTables();
    ASSERT_TRUE(op().boxes.empty());
}

void ReadShippedTables() {
    InitVocabularies();
    const struct {
        const char* file;
        void (*reader)(TableReader&);
    } tables[] = {{"CRYSTALS.DAT", InitCrystals}, {"ELEMENTS.DAT", InitElements}, {"MOTORS.DAT", InitMotors},
                  {"SCALERS.DAT", InitScalers}};
    for (const auto& t : tables) {
        TableReader in = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + t.file);
        t.reader(in);
    }
}

std::string PhysicsTest::Logged() { return op().logWindow + Log.WindowPending + Log.LogBuffer; }

void PhysicsTest::SetRows(const std::vector<std::pair<int, int>>& rows, int emitterCount) {
    int row = 0;
    for (const auto& [z, lineCode] : rows) SetRow(++row, z, lineCode);
    record->EmitterCount = static_cast<std::int16_t>(emitterCount);
    record->RowCount = static_cast<std::int16_t>(row);
}

// Fills the row's arrays only; a test that adds rows one at a time must set EmitterCount and
// RowCount itself, as SetRows does.
void PhysicsTest::SetRow(int row, int z, int lineCode, float kiloVolts) {
    auto& r = *record;
    r.AtomicNumber[row] = static_cast<float>(z);
    r.LineCode[row] = static_cast<std::int16_t>(lineCode);
    r.KiloVolts[row] = kiloVolts;
}

}  // namespace tarvelin::test
