#pragma once
// The X-ray data tests start from the shipped configuration tables (five
// tunable spectrometers) in a temporary program folder; each test writes the
// small data files it needs there, or copies the shipped ones.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/empirical_values.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "physics/mac_tables.h"
#include "physics/zaf_record.h"
#include "support/fixtures.h"

namespace tarvelin::test {

// A line, edge or yield file: record z + 2 of 188 bytes holds `values[z]`.
std::string ElementRecords(const std::map<int, std::vector<float>>& values);

// A MAC table: value (za - 1) x 6 + line of record ze, for ze up to the
// highest emitter given.
struct MacEntry {
    int ze, line, za;
    float mac;
};
std::string MacTable(const std::vector<MacEntry>& entries);

// A wavescan of Fe ka on LIF (spectrometer 1) at 15 kV and 40 degrees: on-peak
// 48100, off-peaks 47600 and 48600.
SampleRecord FeWavescanSample();

// The vocabularies and the shipped crystal, element, motor and scaler tables,
// read for the spectrometers the settings give.
void ReadShippedTables();

class PhysicsTest : public ProgramFolderTest {
protected:
    void SetUp() override;

    // Everything the log received, flushed or not.
    std::string Logged();

    // A fresh record on the heap (it is large).
    std::unique_ptr<ZAFRecord> record = std::make_unique<ZAFRecord>();

    // Adds row `row` of element z on a line code at `kiloVolts`.
    void SetRow(int row, int z, int lineCode, float kiloVolts = 15);
    // Rows 1.. of (z, line code) at 15 kV, the first `emitterCount` the channels.
    void SetRows(const std::vector<std::pair<int, int>>& rows, int emitterCount);

private:
    Restore<ProgramSettings> savedSettings_{Settings};
    Restore<ConfigTables> savedTables_{Tables};
    Restore<ProgramDataState> savedData_{ProgramData};
    Restore<VocabularyLists> savedVocabularies_{Vocabularies};
    Restore<RunOptionSet> savedOptions_{RunOptions};
    Restore<EmpiricalValueLists> savedEmpirical_{EmpValues};
    Restore<SpectrometerState> savedSpectrometers_{Spectrometers};
    Restore<McMasterCoefficientTable> savedMcMaster_{McMasterTable};
    Restore<LogWindowState> savedLog_{Log};
};

}  // namespace tarvelin::test
