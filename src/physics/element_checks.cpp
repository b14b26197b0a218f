/*
 * Checks that a sample's element symbols and x-ray lines can be analysed and derives the element
 * data of its channels. ElementGetData is the full path: it runs the symbol check, the load and
 * the line check in that order, or writes back the result kept from an earlier sample with the
 * same inputs. The order matters, because the load and the line check look up tables by element
 * position, and the line check divides the channel voltages that the load has filled in. Results
 * are handed over in the sample record itself, and refusals leave as exceptions, so a refused
 * sample may be partly changed.
 */
#include "physics/element_checks.h"

#include <memory>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/repeated_work.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/kept_record_fields.h"
#include "physics/type_helpers.h"
#include "physics/xray_data.h"

namespace tarvelin {

namespace {

// Goes into XrayLineNumber together with a blank Xray. TakeElementData reads it back to tell which
// channels had no emission energy written.
constexpr std::int16_t kNoLine = 7;

// With no analyzed channels the EDS count starts at channel 1, so a single flagged channel
// anywhere in use is enough to go on.
bool NothingToAnalyze(const SampleRecord& sample) {
    return sample.AnalyzedChannelCount == 0 && ElementGetEDSElements(sample) == 0;
}

std::string NothingToAnalyzeText(const SampleRecord& sample) {
    return "No analyzed elements have been entered for sample " + TypeLoadString(sample);
}

// Everything of the record and the program the check and load read, besides
// the element table and the line and edge files, which stay as they are
// while work is repeated.
std::string ElementDataKey(const SampleRecord& s) {
    std::string key;
    // Room for the whole key at once: it is made for every sample and standard.
    key.reserve(1024);
    AppendKeyText(key, Files.XLineFile);
    AppendKeyText(key, Files.XEdgeFile);
    // The defaults belong in the key because ElementLoadArrays puts them where the sample has 0.
    // Without them, a result made under an old default would be replayed after the setting
    // changed.
    AppendKeyBytes(key, Settings.DefaultTakeOff);
    AppendKeyBytes(key, Settings.DefaultKiloVolts);
    AppendKeyBytes(key, s.ChannelCount);
    AppendKeyBytes(key, s.AnalyzedChannelCount);
    AppendKeyBytes(key, s.TakeOffs);
    AppendKeyBytes(key, s.KiloVolts);
    // Symbols are taken up to MAXCHAN, not ChannelCount, because ElementCheckElement also refuses
    // an illegal symbol past the channels in use.
    for (int chan = 1; chan <= MAXCHAN; ++chan) AppendKeyText(key, s.Symbol[chan]);
    for (int chan = 1; chan <= s.ChannelCount; ++chan) {
        AppendKeyText(key, s.Xray[chan]);
        AppendKeyBytes(key, s.TakeOffArray[chan]);
        AppendKeyBytes(key, s.KiloVoltsArray[chan]);
        AppendKeyBytes(key, s.NumCat[chan]);
        AppendKeyBytes(key, s.NumOxd[chan]);
        AppendKeyBytes(key, s.EDSWeightPercentsElementFlag[chan]);
    }
    return key;
}

// What the check and load leave in the record. A channel without a usable
// line keeps the emission energy it had.
struct ElementData {
    float TakeOffs = 0;
    float KiloVolts = 0;
    PerChannel<std::string> OxideLabel{};
    PerChannel<std::string> ElementLabel{};
    PerChannel<float> AtomicWeight{};
    PerChannel<SampleRecord::Int> AtomicNumber{};
    PerChannel<float> TakeOffArray{};
    PerChannel<float> KiloVoltsArray{};
    PerChannel<SampleRecord::Int> XrayLineNumber{};
    PerChannel<std::string> Xray{};
    // True where EmissionEnergy holds a value to write back; elsewhere PutElementData leaves the
    // record's own energy alone.
    PerChannel<bool> EmissionSet{};
    PerChannel<float> EmissionEnergy{};
};

ElementData TakeElementData(const SampleRecord& s) {
    ElementData d;
    d.TakeOffs = s.TakeOffs;
    d.KiloVolts = s.KiloVolts;
    d.OxideLabel = s.OxideLabel;
    d.ElementLabel = s.ElementLabel;
    d.AtomicWeight = s.AtomicWeight;
    d.AtomicNumber = s.AtomicNumber;
    // Past ChannelCount the check and load write only labels, weights and numbers, and those
    // arrays are copied whole above.
    for (int chan = 1; chan <= s.ChannelCount; ++chan) {
        d.TakeOffArray[chan] = s.TakeOffArray[chan];
        d.KiloVoltsArray[chan] = s.KiloVoltsArray[chan];
        d.XrayLineNumber[chan] = s.XrayLineNumber[chan];
        d.Xray[chan] = s.Xray[chan];
        d.EmissionEnergy[chan] = s.EmissionEnergy[chan];
        // A check that went through wrote the energy of every channel with a line.
        d.EmissionSet[chan] = s.XrayLineNumber[chan] != kNoLine;
    }
    return d;
}

void PutElementData(const ElementData& d, SampleRecord& s) {
    s.TakeOffs = d.TakeOffs;
    s.KiloVolts = d.KiloVolts;
    s.OxideLabel = d.OxideLabel;
    s.ElementLabel = d.ElementLabel;
    s.AtomicWeight = d.AtomicWeight;
    s.AtomicNumber = d.AtomicNumber;
    // ChannelCount is part of the key, so the record being filled has the same number of channels
    // as the one the data was taken from.
    for (int chan = 1; chan <= s.ChannelCount; ++chan) {
        s.TakeOffArray[chan] = d.TakeOffArray[chan];
        s.KiloVoltsArray[chan] = d.KiloVoltsArray[chan];
        s.XrayLineNumber[chan] = d.XrayLineNumber[chan];
        s.Xray[chan] = d.Xray[chan];
        if (d.EmissionSet[chan]) s.EmissionEnergy[chan] = d.EmissionEnergy[chan];
    }
}

// A re-analysis checks the same few channel sets, its standards' and its
// samples', again and again.
RepeatedWorkMemo<ElementData>& ElementDataMemo() {
    static RepeatedWorkMemo<ElementData> kept(256);
    return kept;
}

void CheckAndLoad(SampleRecord& sample) {
    // ElementCheckElement makes the same test, but only after the symbols. Testing here first
    // means an empty sample is reported as empty even if it also holds an illegal symbol.
    if (NothingToAnalyze(sample)) Fail("ElementGetData", NothingToAnalyzeText(sample));
    ElementCheckElement(sample);
    ElementLoadArrays(sample);
    ElementCheckXray(1, sample);
}

}  // namespace

std::int16_t ElementPosition(std::string_view symbol) {
    return IPOS1(MAXELM, symbol, Span1<const std::string>(Tables.ElementSymbols));
}

std::int16_t LinePosition(std::string_view line) {
    return IPOS1(MAXRAY, line, Span1<const std::string>(Vocabularies.XrayNames));
}

// The table is indexed directly, so the caller must pass a position that exists in it.
std::string ElementDisplaySymbol(int z) { return Trim(Tables.ElementDisplaySymbols[z]); }

void ElementGetData(SampleRecord& sample) {
    // The debug log lines are written on every call, so nothing is replayed then.
    if (RepeatedWorkGeneration() == 0 || Flags.DebugMode) {
        CheckAndLoad(sample);
        return;
    }
    // The key must be made before CheckAndLoad, which changes fields the key reads: zero take-offs
    // and voltages are filled in and unusable lines are blanked.
    std::string key = ElementDataKey(sample);
    if (const ElementData* kept = ElementDataMemo().Find(key)) {
        // The copy has to be taken before PutElementData overwrites the sample, since the
        // comparison reruns the work from the incoming state. It is null when checking is off, so
        // the lambda below relies on being run only when checking is on.
        const std::unique_ptr<SampleRecord> entry = KeptResultsChecked() ? std::make_unique<SampleRecord>(sample) : nullptr;
        PutElementData(*kept, sample);
        CheckKept("The element checks of a sample (ElementDataKey)", [&](KeptComparison& c) {
            CheckAndLoad(*entry);
            c.Compare("sample", sample, *entry);
        });
        return;
    }
    // Must exist before the work starts, so that it covers all of CheckAndLoad.
    const OutwardEvents events;
    CheckAndLoad(sample);
    // A replay restores record fields only and could not repeat a message such as the low
    // overvoltage warning. A refused sample never gets here, because the exception skips the
    // keeping, and so it is checked afresh next time.
    if (events.None()) ElementDataMemo().Keep(std::move(key), TakeElementData(sample));
}

void ElementCheckElement(const SampleRecord& sample) {
    for (int chan = 1; chan <= MAXCHAN; ++chan) {
        const std::string symbol = Trim(sample.Symbol[chan]);
        if (symbol.empty() || ElementPosition(symbol) != 0) continue;
        Fail("ElementCheckElement", "Element " + symbol + " is not a legal element on channel " + Str(chan) +
                                        " for sample " + TypeLoadString(sample));
    }
    if (NothingToAnalyze(sample)) Fail("ElementCheckElement", NothingToAnalyzeText(sample));
    RunTimeGuard("ElementCheckElement", [&] {
        // Only analyzed channels need a legal line; ElementCheckXray gives the later ones kNoLine
        // without complaint.
        for (int chan = 1; chan <= sample.AnalyzedChannelCount; ++chan)
            if (LinePosition(sample.Xray[chan]) == 0)
                Fail("ElementCheckElement", "X-ray " + Trim(sample.Xray[chan]) + " is not a legal xray line on channel " +
                                                Str(chan) + " for sample " + TypeLoadString(sample));
    });
}

void ElementLoadArrays(SampleRecord& sample) {
    if (Flags.DebugMode) IOWriteLog("\r\nLoading element arrays...");
    RunTimeGuard("ElementLoadArrays", [&] {
        for (int chan = 1; chan <= MAXCHAN; ++chan) {
            sample.OxideLabel[chan].clear();
            sample.ElementLabel[chan].clear();
            if (chan > sample.ChannelCount) continue;
            // Zero means not set, and the sample is filled before its channels so that they can
            // inherit from it. With a default of 15 kV, a sample at 0 and channels at 0 and 20,
            // the sample becomes 15 and the channels 15 and 20.
            if (sample.TakeOffs == 0) sample.TakeOffs = Settings.DefaultTakeOff;
            if (sample.KiloVolts == 0) sample.KiloVolts = Settings.DefaultKiloVolts;
            if (sample.TakeOffArray[chan] == 0) sample.TakeOffArray[chan] = sample.TakeOffs;
            if (sample.KiloVoltsArray[chan] == 0) sample.KiloVoltsArray[chan] = sample.KiloVolts;
            // Needed only to satisfy the call; the atomic number is stored by the second loop.
            std::int16_t z = 0;
            ElementGetSymbols(sample.Symbol[chan], sample.NumCat[chan], sample.NumOxd[chan], z,
                              sample.OxideLabel[chan], sample.ElementLabel[chan]);
        }
        // Reached only when ElementGetSymbols accepted the symbols of all channels in use, so the
        // position found below is not 0.
        for (int chan = 1; chan <= MAXCHAN; ++chan) {
            sample.AtomicWeight[chan] = 0;
            sample.AtomicNumber[chan] = 0;
            if (chan > sample.ChannelCount) continue;
            const std::int16_t z = ElementPosition(sample.Symbol[chan]);
            sample.AtomicNumber[chan] = Tables.ElementAtomicNumbers[z];
            sample.AtomicWeight[chan] = Tables.ElementAtomicWeights[z];
        }
    });
}

void ElementCheckXray(int mode, SampleRecord& sample) {
    if (Flags.DebugMode) IOWriteLog("Checking x-ray lines...");
    // Declared outside the guarded work because it is read after the loop, once all channels have
    // been seen.
    std::string failures;
    RunTimeGuard("ElementCheckXray", [&] {
        SingleRecordFile edges(Files.XEdgeFile, kXrayRecordBytes);
        SingleRecordFile lines(Files.XLineFile, kXrayRecordBytes);
        for (int chan = 1; chan <= sample.ChannelCount; ++chan) {
            auto noLine = [&] {
                sample.XrayLineNumber[chan] = kNoLine;
                sample.Xray[chan].clear();
            };
            // The other channels are still checked, and the refusal names
            // every failing one.
            auto failed = [&](const std::string& text) {
                // In mode 1 the joined text goes to Fail at the end, so logging here is left to
                // the other modes.
                if (mode != 1) IOWriteLog(text);
                failures += (failures.empty() ? "" : "\r\n") + text;
                // The line is blanked in the caller's record, so a second call on the same record
                // would treat this channel as having no line and not report it again.
                noLine();
            };
            if (chan > sample.AnalyzedChannelCount) {
                noLine();
                continue;
            }
            const std::int16_t line = LinePosition(sample.Xray[chan]);
            if (line == 0) {
                noLine();
                continue;
            }
            sample.XrayLineNumber[chan] = line;
            const std::int16_t z = ElementPosition(sample.Symbol[chan]);
            // Hydrogen and helium have no usable line; they are passed over without counting as a
            // failure.
            if (z == 1 || z == 2) {
                noLine();
                continue;
            }
            const std::string name = Trim(sample.Symbol[chan]) + " " + Trim(sample.Xray[chan]);
            const float emission = ReadElementRecord(lines, z, kLineValues)[static_cast<std::size_t>(line - 1)];
            if (emission <= 0) {
                failed("No x-ray emission data for " + name);
                continue;
            }
            // Stored before the edge and overvoltage tests, so a channel that fails those still
            // has its energy changed. Kept results are not affected, since a failure in mode 1
            // throws before anything is kept.
            sample.EmissionEnergy[chan] = emission;
            const float edge =
                ReadElementRecord(edges, z, kEdgeValues)[static_cast<std::size_t>(ZAFEdgeOfLine(line) - 1)];
            if (edge <= 0) {
                failed("No x-ray absorption edge data for " + name);
                continue;
            }
            // The edge file holds eV and the voltage is in kV. An edge of 7112 gives 7.112 keV, so
            // 15 kV is an overvoltage of about 2.11 and passes, 7.5 kV gives about 1.05 and only
            // warns, and 7 kV gives about 0.98 and fails.
            const float edgeKeV = edge / 1000;
            const float overvoltage = sample.KiloVoltsArray[chan] / edgeKeV;
            if (overvoltage <= 1) {
                failed("Error: Overvoltage of " + name + ", edge energy " + Str(edgeKeV) + " KeV, is " +
                       Str(overvoltage) + ". Please increase the operating voltage and try again.");
            } else if (overvoltage <= 1.1f) {
                IOWriteLog("Warning: Overvoltage of " + name + ", edge energy " + Str(edgeKeV) + " KeV, is " +
                           Str(overvoltage));
            }
        }
    });
    if (failures.empty()) return;
    if (mode == 1) Fail("ElementCheckXray", failures, MsgBoxStyle::Exclamation);
    // Told in the log only.
    throw Refusal{{}, "ElementCheckXray", failures, MsgBoxStyle::Exclamation};
}

void ElementGetSymbols(std::string_view symbol, int cations, int oxygens, std::int16_t& atomicNumber,
                       std::string& oxideFormula, std::string& displaySymbol) {
    // The outputs are cleared first, so after a refusal they hold 0 and blanks. For the same
    // reason the symbol must not be a view into either output string.
    atomicNumber = 0;
    oxideFormula.clear();
    displaySymbol.clear();
    const std::int16_t z = RunTimeGuard("ElementGetSymbols", [&] { return ElementPosition(symbol); });
    if (z == 0) Fail("ElementGetSymbols", "Element " + Trim(symbol) + " is not a legal element symbol");
    atomicNumber = z;
    displaySymbol = Trim(Tables.ElementDisplaySymbols[z]);
    oxideFormula = displaySymbol;
    // A count of 1 is left unwritten, as in a chemical formula. For Al with 2 and 3 the label
    // grows from Al to Al2, Al2O and Al2O3; with 0 oxygens it stops at Al2.
    if (cations > 1) oxideFormula += std::to_string(cations);
    if (oxygens > 0) oxideFormula += "O";
    if (oxygens >= 2) oxideFormula += std::to_string(oxygens);
}

std::int16_t ElementGetEDSElements(const SampleRecord& sample) {
    return RunTimeGuard("ElementGetEDSElements", [&] {
        std::int16_t count = 0;
        // With 3 analyzed channels of 5, only channels 4 and 5 are looked at; when all channels
        // are analyzed the loop does not run and the count is 0.
        for (int chan = sample.AnalyzedChannelCount + 1; chan <= sample.ChannelCount; ++chan)
            if (sample.EDSWeightPercentsElementFlag[chan]) ++count;
        return count;
    });
}

}  // namespace tarvelin
