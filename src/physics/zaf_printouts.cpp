/*
 * Formats a ZAFRecord as log tables and leaves the record unchanged. The listings walk the channel
 * rows, pass over those without an analysed line where factors or coefficients are shown, and
 * build each text line from cells padded by A8 and N8, so headings and values stay aligned only
 * while both use the same width. The empirical listings share ListEmpirical, which looks the
 * values up for each emitter and absorber pair instead of taking them from the record. Each
 * listing runs in a RunTimeGuard under its own name.
 */
#include "physics/zaf_printouts.h"

#include <string>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/empirical.h"

namespace tarvelin {

namespace {

std::string A8(std::string_view text) { return FormatText(text, FmtA8); }
std::string N8(float v, std::string_view pattern) { return A8(FormatNumber(v, pattern)); }

// An atomic number outside 1..MAXELM, such as the 0 of a cleared row, gives "?" and never indexes
// the symbol table.
std::string SymbolOf(const ZAFRecord& zaf, int row) {
    const int z = static_cast<int>(zaf.AtomicNumber[row]);
    return z >= 1 && z <= MAXELM ? Tables.ElementDisplaySymbols[z] : std::string("?");
}

// Rows by difference, specified or by stoichiometry have codes above 6 and no X-ray line, so they
// must be kept away from the line-name lookup and the factor columns.
bool IsEmitterRow(const ZAFRecord& zaf, int row) {
    const int code = zaf.LineCode[row];
    return code >= 1 && code <= 6;
}

std::string SymbolAndLine(const ZAFRecord& zaf, int row) {
    return A8(SymbolOf(zaf, row) + " " + Vocabularies.XrayNames[zaf.LineCode[row]]);
}

// An absorber is listed once: an oxide sample whose oxygen is a channel as
// well carries oxygen in a second row, the stoichiometric one, with the same
// coefficients.
bool FirstRowOfElement(const ZAFRecord& zaf, int row) {
    // Only earlier rows are compared, so the first of several equal ones stays. With atomic
    // numbers 14, 8, 8, row 2 is listed and row 3 is not.
    for (int d = 1; d < row; ++d)
        if (zaf.AtomicNumber[d] == zaf.AtomicNumber[row]) return false;
    return true;
}

std::string NameColumns(const ZAFRecord& zaf, int emitter, int absorber) {
    return A8(SymbolOf(zaf, emitter)) + A8(Vocabularies.XrayNames[zaf.LineCode[emitter]]) + A8(SymbolOf(zaf, absorber));
}

// One line per emitter and absorber row whose empirical value of `kind` in
// the run is listed (`listed`), the value written by `format`.
template <class Listed, class Format>
void ListEmpirical(const ZAFRecord& zaf, std::int16_t kind, Listed listed, Format format) {
    for (int a = 1; a <= zaf.EmitterCount; ++a) {
        if (!IsEmitterRow(zaf, a)) continue;
        for (int d = 1; d <= zaf.RowCount; ++d) {
            if (!FirstRowOfElement(zaf, d)) continue;
            // Both are declared inside the loop so that no value or comment of one pair can carry
            // over to the next.
            float value = 0;
            std::string comment;
            EmpLoadMACAPF(kind, static_cast<std::int16_t>(zaf.AtomicNumber[a]), zaf.LineCode[a],
                          static_cast<std::int16_t>(zaf.AtomicNumber[d]), value, comment);
            if (listed(value)) IOWriteLog(NameColumns(zaf, a, d) + "  " + format(value) + "    " + comment);
        }
    }
}

std::string Header(std::string_view last) { return A8("Z-LINE") + A8("X-RAY") + A8("Z-ABSOR") + A8(last); }

}  // namespace

void ZAFPrintMAC() { ZAFPrintMAC2(ZAF); }
void ZAFPrintAPF() { ZAFPrintAPF2(ZAF); }

void ZAFPrintMAC2(const ZAFRecord& zaf) {
    RunTimeGuard("ZAFPrintMAC2", [&] {
        IOWriteLog("");
        IOWriteLog("Current Mass Absorption Coefficients From:");
        const int type = Settings.MACTypeFlag;
        // A type outside 1..5 logs an empty line rather than reading past the names.
        IOWriteLog(type >= 1 && type <= 5 ? Vocabularies.MACTypeNames[type] : std::string());
        IOWriteLog("");
        IOWriteLog(Header("MAC"));
        for (int a = 1; a <= zaf.EmitterCount; ++a) {
            if (!IsEmitterRow(zaf, a)) continue;
            for (int d = 1; d <= zaf.RowCount; ++d)
                if (FirstRowOfElement(zaf, d))
                    IOWriteLog(NameColumns(zaf, a, d) + "  " + FormatNumber(zaf.MAC[a][d], FmtE4));
        }
        IOWriteLog("");
        IOWriteLog("Empirical Mass Absorption Coefficients From:");
        IOWriteLog(Files.EmpMACFile);
        IOWriteLog(Header("MAC"));
        ListEmpirical(zaf, EmpKind::MAC, [](float value) { return value > 0; },
                      [](float value) { return FormatNumber(value, FmtE4); });
    });
}

void ZAFPrintAPF2(const ZAFRecord& zaf) {
    RunTimeGuard("ZAFPrintAPF2", [&] {
        IOWriteLog("");
        IOWriteLog("Empirical Area peak Factors From:");
        IOWriteLog(Files.EmpAPFFile);
        IOWriteLog("");
        IOWriteLog(Header("APF"));
        // An area-peak factor of 1 changes nothing, so only other values are listed.
        ListEmpirical(zaf, EmpKind::APF, [](float value) { return value != 1; },
                      [](float value) { return N8(value, Fmt8d4); });
    });
}

void ZAFPrintStd(const ZAFRecord& zaf) {
    if (!Flags.DebugMode) return;
    // Runs before the guard below because ZAFPrintMAC2 brings its own. It needs DebugZAFFlag on
    // top of debug mode.
    if (ProgramData.DebugZAFFlag) ZAFPrintMAC2(zaf);
    RunTimeGuard("ZAFPrintStd", [&] {
        IOWriteLog("");
        IOWriteLog(" ELEMENT  ABSFAC  ZEDFAC  FINFAC STP-POW BKS-COR ");
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!IsEmitterRow(zaf, i)) continue;
            // The diagonal holds the row's line in its own pure element. ZEDFAC is R/S, and FINFAC
            // multiplies it by the absorption factor: with absorption 1.2, R 0.9 and S 3, the
            // columns show 1.2, 0.3, 0.36, 3 and 0.9.
            const float r = zaf.Backscatter[i][i], s = zaf.StoppingPower[i][i];
            IOWriteLog(SymbolAndLine(zaf, i) + N8(zaf.PureAbsorption[i], Fmt8d4) + N8(r / s, Fmt8d4) +
                       N8(zaf.PureAbsorption[i] * r / s, Fmt8d4) + N8(s, Fmt8d4) + N8(r, Fmt8d4));
        }
    });
}

void ZAFPrintSmp(const ZAFRecord& zaf) {
    RunTimeGuard("ZAFPrintSmp", [&] {
        Array1<float, MAXCHAN1> atomic{};
        double sum = 0;
        // Fraction over atomic weight gives relative atom counts, scaled to 100 over all rows, the
        // oxygen row included. For SiO2, 0.4674/28.086 and 0.5326/15.999 give about 33.3 and 66.7.
        // A sum of zero yields zeros instead of a division by zero.
        for (int j = 1; j <= zaf.RowCount; ++j) sum += static_cast<double>(zaf.Fraction[j]) / zaf.AtomicWeight[j];
        for (int j = 1; j <= zaf.RowCount; ++j) {
            atomic[j] = sum > 0 ? static_cast<float>(zaf.Fraction[j] / zaf.AtomicWeight[j] * 100.0 / sum) : 0.0f;
        }
        IOWriteLog("");
        IOWriteLog("SAMPLE: " + Str(static_cast<int>(zaf.LineNumber)) + ", ITERATIONS: " + Str(static_cast<int>(zaf.Iteration)));
        IOWriteLog(" ELEMENT K-VALUE ELEMWT% OXIDWT% ATOMIC% KILOVOL");
        const std::string blank8(8, ' ');
        for (int j = 1; j <= zaf.RowCount; ++j) {
            const float wt = 100.0f * zaf.Fraction[j];
            // Adds the oxygen bound to the element: 46.74 % Si with a ratio of 1.1393 becomes
            // about 99.99 % oxide.
            const float oxide = 100.0f * zaf.Fraction[j] * (1.0f + zaf.OxygenRatio[j]);
            const int code = zaf.LineCode[j];
            // The stoichiometric oxygen row lies past the channels, so its code 0 is tested
            // together with its position.
            const bool oxygenRow = j == zaf.RowCount && j > zaf.EmitterCount && code == 0;
            if (code < 7 && !oxygenRow) {
                IOWriteLog(SymbolAndLine(zaf, j) + N8(zaf.KRatio[j], Fmt8d5) + N8(wt, Fmt8d3) + N8(oxide, Fmt8d3) +
                           N8(atomic[j], Fmt8d3) + N8(zaf.KiloVolts[j], Fmt8d1));
            } else if (oxygenRow) {
                // The oxide column stays blank because the other rows' oxide percents already
                // contain this oxygen.
                IOWriteLog(A8(SymbolOf(zaf, j) + "   ") + blank8 + N8(wt, Fmt8d3) + blank8 + N8(atomic[j], Fmt8d3));
            } else if (static_cast<int>(zaf.AtomicNumber[j]) == 8) {
                // Oxygen held by a channel without an analysed line gets dashes for its oxide
                // percent.
                IOWriteLog(A8(SymbolOf(zaf, j) + "   ") + blank8 + N8(wt, Fmt8d3) + A8("-----") + N8(atomic[j], Fmt8d3));
            } else {
                IOWriteLog(A8(SymbolOf(zaf, j) + "   ") + blank8 + N8(wt, Fmt8d3) + N8(oxide, Fmt8d3) +
                           N8(atomic[j], Fmt8d3));
            }
        }
        // The label's 10 characters and 6 blanks fill the first two columns, which puts the total
        // under ELEMWT%. The atomic total is a fixed 100, not a sum.
        IOWriteLog("   TOTAL: " + std::string(6, ' ') + N8(100.0f * zaf.Total, Fmt8d3) + N8(100.0f * zaf.Total, Fmt8d3) +
                   N8(100.0f, Fmt8d3));
        IOWriteLog("");
        IOWriteLog(" ELEMENT  ABSCOR  FLUCOR  ZEDCOR  ZAFCOR STP-POW BKS-COR ");
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (!IsEmitterRow(zaf, i)) continue;
            // These factors turn a k-ratio into a fraction, so fluorescence enters as 1/(1 + F).
            // With an absorption ratio of 1.04, F 0.02 and an atomic-number factor of 1.01, ZAFCOR
            // is 1.04 x 1.01 x 0.9804, about 1.0298.
            const float aa = zaf.Absorption[i] / zaf.PureAbsorption[i];
            const float f = 1.0f / (1.0f + zaf.Fluorescence[i]);
            IOWriteLog(SymbolAndLine(zaf, i) + N8(aa, Fmt8d4) + N8(f, Fmt8d4) + N8(zaf.AtomicNumberFactor[i], Fmt8d4) +
                       N8(aa * zaf.AtomicNumberFactor[i] * f, Fmt8d4) + N8(zaf.SampleStoppingPower[i], Fmt8d4) +
                       N8(zaf.SampleBackscatter[i], Fmt8d4));
        }
    });
}

}  // namespace tarvelin
