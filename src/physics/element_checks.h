#pragma once
// The checks every sample passes before it is analysed, plotted, listed or
// acquired, and the per-channel element data they derive: atomic number and
// weight, display symbol, oxide formula label, x-ray line number, emission
// energy, and the channel's take-off and voltage. They work on the caller's
// working copy of the sample.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/sample_record.h"

namespace tarvelin {

// The whole check and load: ElementCheckElement, ElementLoadArrays and
// ElementCheckXray (mode 1). Fails when the sample has neither analysed nor
// EDS-flagged channels.
void ElementGetData(SampleRecord& sample);

// Every non-blank symbol must be an element, the sample must have something
// to analyse, and every analysed channel's line must be one of the six.
void ElementCheckElement(const SampleRecord& sample);

// Fills the labels, atomic numbers and weights of the channels and puts the
// default take-off and voltage where the sample or a channel has none.
void ElementLoadArrays(SampleRecord& sample);

// Checks each channel's line against the emission and edge files and its
// overvoltage; a channel that fails, or has no usable line, gets line
// number 7 and a blank line. Mode 1 reports each failure in a box, any other
// mode in the log; the check goes over every channel and fails at the end
// when any channel failed.
void ElementCheckXray(int mode, SampleRecord& sample);

// The atomic number, the oxide formula label ("Al2O3", "SiO2", "FeO", "Cu")
// and the display symbol of an element symbol with its cations and oxygens.
void ElementGetSymbols(std::string_view symbol, int cations, int oxygens, std::int16_t& atomicNumber,
                       std::string& oxideFormula, std::string& displaySymbol);

// The position (1-based) of an element symbol in the element table, which is
// its atomic number, or 0 when the symbol is no element.
std::int16_t ElementPosition(std::string_view symbol);

// The position (1-based) of an x-ray line name among the line names, or 0
// when the name is no line.
std::int16_t LinePosition(std::string_view line);

// The display symbol of element `z` (1 to 100), without blanks.
std::string ElementDisplaySymbol(int z);

// The number of channels after the analysed ones flagged for EDS weight percents.
std::int16_t ElementGetEDSElements(const SampleRecord& sample);

}  // namespace tarvelin
