#pragma once
// Reference tables of the X-ray physical data printed to the log from the
// main window's Xray menu: emission and edge energies or wavelengths,
// fluorescent yields, the MACs of one emitter from the table in use, and the
// spectrometer positions of every element's alpha and beta lines on every
// crystal of the instrument. Each builder returns the whole table as text
// (lines ending in CR LF, columns of 8 characters and a blank) and fails
// after its message without writing anything.

#include <string>
#include <string_view>

namespace tarvelin {

// The menu worker: kind 1 emission table, 2 edge table (both after asking
// for angstroms or keV), 3 fluorescent yields, 4 the MACs of an emitter the
// operator names. Writes the table to the log.
void XrayGetTable(int kind);

// unit 1 keV, 2 angstroms.
std::string XrayGetEmissionTable(int unit);
std::string XrayGetEdgeTable(int unit);
std::string XrayGetFluorescentYieldTable();
std::string XrayGetMACTable(std::string_view emitterSymbol);
std::string XrayGetSpectrometerTable();

}  // namespace tarvelin
