#pragma once
// Virtual standard intensities: for one element, x-ray line, spectrometer,
// crystal and kV, the intensity a standard that was not measured would give,
// from a fit through two measured standards, kept in the run's table Virtual.
// Runs of version 5.36 and older have no such table: every procedure then
// returns at once, showing nothing and changing nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

struct VirtualRecord {
    float VirTakeoff = 0;
    float VirKilovolts = 0;
    std::int16_t VirElement = 0;  // atomic number
    std::int16_t VirXray = 0;     // 1 to 6: ka kb la lb ma mb
    std::int16_t VirMotor = 0;
    std::int16_t VirCrystal = 0;  // crystal position on the spectrometer
    std::int16_t VirStandard = 0;
    float VirKRatio = 0;
    float VirIntensity = 0;  // counts per second per nA
    std::int16_t VirFitElement1 = 0;
    std::int16_t VirFitElement2 = 0;
    float VirFitIntensity1 = 0;
    float VirFitIntensity2 = 0;
    float VirFitKRatio1 = 0;
    float VirFitKRatio2 = 0;
    std::int16_t VirFitStandard1 = 0;
    std::int16_t VirFitStandard2 = 0;
};

// Stores `virt`, replacing the row with its element, line, spectrometer,
// crystal and kV, whatever that row's standard.
void DataVirtualSave(const VirtualRecord& virt);
// Fills the intensity, k-ratio and fit fields of `virt` from the row with its
// five key values and its standard.
void DataVirtualGet(VirtualRecord& virt);
// Removes the rows with the five key values of `virt`.
void DataVirtualDelete(const VirtualRecord& virt);
// One list item per stored row.
std::vector<std::string> DataVirtualLoad();

}  // namespace tarvelin

namespace tarvelin {

struct SampleRecord;

// The virtual standard intensity of analysed channel `chan` of `sample`: the
// stored intensity for its element, line, spectrometer, crystal, kV and
// assigned standard, per nA, times the nominal beam current.
float VirtualCalculate2(int chan, const SampleRecord& sample);

}  // namespace tarvelin
