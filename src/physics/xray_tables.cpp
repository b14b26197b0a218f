/*
 * Builds the x-ray reference tables as text and writes the one asked for to the log. XrayGetTable
 * puts the questions to the operator and calls the matching builder; the builders return their
 * text and ask nothing, so they can be used without the prompts. The emission, edge and yield
 * tables share XrayTablesElementTable, which walks the elements and gets each cell from a
 * callback, while the MAC and spectrometer tables lay out their own rows. Columns are laid out
 * nine characters wide, the last one blank, and a missing value is left blank.
 */
#include "physics/xray_tables.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "physics/element_checks.h"
#include "physics/mac_tables.h"
#include "physics/spectrometer_positions.h"
#include "physics/xray_data.h"

namespace tarvelin {

namespace {

constexpr const char* kXrayTablesCrLf = "\r\n";

std::string Column(std::string_view text) { return FormatText(text, FmtA8) + " "; }

// A number column; a missing value is blank.
std::string Cell(float value, bool missing, std::string_view pattern) {
    // The blank cell is as wide as a filled one, so the columns to its right stay under their
    // headings.
    return missing ? std::string(Spaces8) + " " : Column(FormatNumber(value, pattern));
}

// A table of one row per element: `cell(z, k)` for columns 1..count.
std::string XrayTablesElementTable(const std::string& heading, const std::vector<std::string>& columns,
                                   const std::function<std::string(int, int)>& cell) {
    std::string text = std::string(kXrayTablesCrLf) + heading + kXrayTablesCrLf + Column("Element");
    for (const auto& c : columns) text += Column(c);
    text += kXrayTablesCrLf;
    for (int z = 1; z <= MAXELM; ++z) {
        text += Column(ElementDisplaySymbol(z));
        // The callback gets k counted from 1, so it has to subtract 1 to index a record.
        for (int k = 1; k <= static_cast<int>(columns.size()); ++k) text += cell(z, k);
        text += kXrayTablesCrLf;
    }
    return text;
}

// The headings must follow the order of the values in a record, since column k shows value k - 1.
// Alpha and beta lines alternate, which the spectrometer table relies on when it steps by two.
const std::vector<std::string> kLineColumns = {"Ka", "Kb", "La", "Lb", "Ma", "Mb"};

// An energy table of a line or edge file in keV or angstroms.
std::string EnergyTable(const char* title, const std::string& file, int values, const std::string& what, int unit,
                        const std::vector<std::string>& columns) {
    return RunTimeGuard(title, [&] {
        // The cell callback holds this file by reference, so it must stay open until the whole
        // table is built.
        SingleRecordFile in(file, kXrayRecordBytes);
        // Only unit 2 means angstroms; any other value gives keV.
        const bool angstroms = unit == 2;
        const std::string heading = "Table of " + what + (angstroms ? " Angstroms" : " Energies (KeV)");
        return XrayTablesElementTable(heading, columns, [&](int z, int k) {
            // The element's record is read again for each column; column 2 of the emission table,
            // Kb, takes index 1.
            const float eV = ReadElementRecord(in, z, values)[static_cast<std::size_t>(k - 1)];
            // Zero stands for a line or edge without a value. It is caught before the conversion,
            // where it would be the divisor.
            if (eV == 0) return Cell(0, true, Fmt8d5);
            // The file holds electron volts: 8000 is shown as 8 keV. In angstroms the energy is
            // the divisor, so a higher energy gives a shorter wavelength.
            return angstroms ? Cell(kAngstromElectronVolts / eV, false, Fmt8d4) : Cell(eV / 1000, false, Fmt8d5);
        });
    });
}

}  // namespace

std::string XrayGetEmissionTable(int unit) {
    return EnergyTable("XrayGetEmissionTable", Files.XLineFile, kLineValues, "Emission", unit, kLineColumns);
}

std::string XrayGetEdgeTable(int unit) {
    // EdgeNames counts from 1 and the headings from 0, so the names are copied across; the first
    // edge becomes the first column.
    std::vector<std::string> edges;
    for (int k = 1; k <= MAXEDG; ++k) edges.push_back(Vocabularies.EdgeNames[k]);
    return EnergyTable("XrayGetEdgeTable", Files.XEdgeFile, kEdgeValues, "Edge", unit, edges);
}

std::string XrayGetFluorescentYieldTable() {
    return RunTimeGuard("XrayGetFluorescentYieldTable", [&] {
        SingleRecordFile in(Files.XFlurFile, kXrayRecordBytes);
        return XrayTablesElementTable("Table of Fluorescent Yields", kLineColumns, [&](int z, int k) {
            const float yield = ReadElementRecord(in, z, kLineValues)[static_cast<std::size_t>(k - 1)];
            return Cell(yield, yield == 0, Fmt8d4);
        });
    });
}

std::string XrayGetMACTable(std::string_view emitterSymbol) {
    constexpr const char* title = "XrayGetMACTable";
    if (Flags.DebugMode) IOWriteLog("Now loading MACs...");
    ZAFSetMACFile();
    const std::int16_t ze =
        RunTimeGuard(title, [&] { return IPOS1(MAXELM, emitterSymbol, Span1<const std::string>(Tables.ElementSymbols)); });
    // Stops an unknown symbol here, so that ze is a valid element number when it selects the
    // record below.
    if (ze == 0) Fail(title, InvalidSymbolText("element", emitterSymbol), MsgBoxStyle::Stop);
    return RunTimeGuard(title, [&] {
        SingleRecordFile table(ProgramData.MACFile, kMACRecordBytes);
        // One record holds the values of one emitter for all absorbers, so a single read serves
        // the whole table.
        const std::vector<float> record = table.Read(ze, kMACRecordValues);
        std::string text = std::string(kXrayTablesCrLf) + "Table of MACs (mass absorption coefficients) from " +
                           ProgramData.MACFile + kXrayTablesCrLf + "Emitting Element: " + ElementDisplaySymbol(ze) +
                           kXrayTablesCrLf + Column("Absorber");
        for (const auto& c : kLineColumns) text += Column(c);
        text += kXrayTablesCrLf;
        for (int za = 1; za <= MAXELM; ++za) {
            text += Column(ElementDisplaySymbol(za));
            for (int line = 1; line <= MAXRAY; ++line) {
                const float mac = record[static_cast<std::size_t>((za - 1) * MAXRAY + line - 1)];
                text += Cell(mac, mac <= 0, Fmt8d2);
            }
            text += kXrayTablesCrLf;
        }
        return text;
    });
}

std::string XrayGetSpectrometerTable() {
    constexpr const char* title = "XrayGetSpectrometerTable";
    // Every crystal of the instrument once, in order of spacing.
    std::vector<std::string> names;
    std::vector<float> spacings;
    float twoD = 0, k = 0;
    std::string element, xray;
    // Fixed spectrometers take the lower numbers and tunable ones follow, so tunable m is found at
    // NumberOfFixedSpecs + m, as in the search further down.
    const int scalers = Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs;
    RunTimeGuard(title, [&] {
        for (int s = 1; s <= scalers; ++s)
            for (int c = 1; c <= Tables.NumberOfCrystals[s]; ++c) {
                const std::string& name = Tables.CrystalNames[s][c];
                // Skips a crystal already collected from another spectrometer, and every further
                // one once MAXCRYSTYPE names are held.
                if (names.size() >= static_cast<std::size_t>(MAXCRYSTYPE) ||
                    IPOS1(static_cast<int>(names.size()), name, Span1<const std::string>(names)) != 0)
                    continue;
                MiscGetCrystalParameters(name, twoD, k, element, xray);
                names.push_back(name);
                spacings.push_back(twoD);
            }
    });
    const int n = static_cast<int>(names.size());
    std::vector<std::string> sorted(names.size());
    std::vector<float> sortedSpacings(names.size());
    // Names are reordered together with their spacings only, so the other crystal parameters are
    // looked up again by name afterwards.
    MiscSortStringArray(1, n, Span1<const std::string>(names), Span1<std::string>(sorted),
                        Span1<const float>(spacings), Span1<float>(sortedSpacings));

    struct Crystal {
        std::string name;
        float twoD = 0, k = 0;
        int spectrometer = 0;  // a tunable spectrometer that carries it; 0 none
    };
    std::vector<Crystal> crystals;
    for (const auto& name : sorted) {
        Crystal c{name};
        MiscGetCrystalParameters(name, c.twoD, c.k, element, xray);
        // Each crystal's positions in the units and travel of a
        // spectrometer that carries it: spectrometers differ in both.
        for (int m = 1; m <= Settings.NumberOfTunableSpecs && c.spectrometer == 0; ++m)
            if (MiscGetCrystalIndex(CheckedInt16(Settings.NumberOfFixedSpecs + m), name) > 0) c.spectrometer = m;
        // A crystal that no tunable spectrometer carries is kept with spectrometer 0: its column
        // stays, but the position loop does not run for it and its cells are blank.
        crystals.push_back(c);
    }

    return RunTimeGuard(title, [&] {
        // "Alpha" fills one column, so n - 1 blank columns bring "Beta" over the second block:
        // four crystals give 27 blanks. Without crystals max keeps the count at 0, as a negative
        // one would turn into a huge size.
        const std::string gap(static_cast<std::size_t>(9 * std::max(n - 1, 0)), ' ');
        std::string text = std::string(kXrayTablesCrLf) + "Table of Emission Line Spectrometer Positions" +
                           kXrayTablesCrLf + std::string(Spaces8) + " " + Column("Alpha") + gap + "  " +
                           Column("Beta") + gap + kXrayTablesCrLf + Column("Element");
        for (const auto& c : crystals) text += Column(c.name);
        text += "  ";
        for (const auto& c : crystals) text += Column(c.name);
        text += kXrayTablesCrLf;

        SingleRecordFile lines(Files.XLineFile, kXrayRecordBytes);
        for (int z = 1; z <= MAXELM; ++z) {
            const std::vector<float> eV = ReadElementRecord(lines, z, kLineValues);
            // The last of the lines (ka, la, ma or kb, lb, mb) that the
            // crystal's spectrometer reaches.
            auto block = [&](int firstLine) {
                std::string cells;
                for (const auto& c : crystals) {
                    std::string cell(9, ' ');
                    for (int line = firstLine; line <= MAXRAY && c.spectrometer > 0; line += 2) {
                        const float energy = eV[static_cast<std::size_t>(line - 1)];
                        if (energy <= 0) continue;
                        const float p = XrayCalculatePositions(0, c.spectrometer, 1, c.twoD, c.k,
                                                               kAngstromElectronVolts / energy);
                        if (MiscMotorInBounds(CheckedInt16(c.spectrometer), p)) cell = MiscAutoFormat(p) + " ";
                    }
                    cells += cell;
                }
                return cells;
            };
            text += Column(ElementDisplaySymbol(z)) + block(1) + "  " + block(2) + kXrayTablesCrLf;
        }
        return text;
    });
}

void XrayGetTable(int kind) {
    constexpr const char* title = "XrayGetTable";
    std::string text;
    if (kind == 1 || kind == 2) {
        const MsgBoxAnswer answer =
            Operator().MsgBox("Display the x-ray table values in angstrom units?",
                              MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2, title);
        if (answer == MsgBoxAnswer::Cancel) return;
        const int unit = answer == MsgBoxAnswer::Yes ? 2 : 1;
        // Created only after the answer, so the busy state does not cover the time the question
        // waits for the operator.
        Hourglass busy;
        text = kind == 1 ? XrayGetEmissionTable(unit) : XrayGetEdgeTable(unit);
    } else if (kind == 3) {
        Hourglass busy;
        text = XrayGetFluorescentYieldTable();
    } else if (kind == 4) {
        const auto symbol = Operator().InputBox("Enter the emitter element symbol for MAC table", title,
                                                Trim(Tables.ElementDisplaySymbols[8]));
        // A cancelled box and a blank entry are treated alike: the call ends and nothing is
        // logged.
        if (!symbol || Trim(*symbol).empty()) return;
        Hourglass busy;
        text = XrayGetMACTable(*symbol);
    } else {
        // Any other kind returns before the log call, so it does not write an empty text.
        return;
    }
    IOWriteLog(text);
}

}  // namespace tarvelin
