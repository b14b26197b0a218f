// Set-up of the matrix-correction record and the totals of a composition.

#include "physics/zaf_setup.h"

#include <cmath>
#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/config_tables.h"
#include "base/empirical_values.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/repeated_work.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "physics/absorption.h"
#include "physics/atomic_number.h"
#include "physics/conversions.h"
#include "physics/fluorescence.h"
#include "physics/kept_zaf_fields.h"
#include "physics/mac_tables.h"
#include "physics/xray_data.h"
#include "physics/zaf_printouts.h"

namespace tarvelin {

namespace {

// Prepares the record that the matrix correction works on and totals a finished composition. A
// set-up first refuses selections that cannot work together, then copies the sample's channels
// into rows, resolving zero defaults, and finally loads the x-ray data and runs the pure-element
// pass, which a later specimen pass builds on. Within a batch, the outcome of that last stage is
// kept under a byte key of its inputs and put back when the same rows return. The fluorescence
// tables are global, so a replay must restore them together with the record. The totals work
// separately, on the analysis record, and remember the oxygen they added so that a repeated call
// does not count it twice.
void RefuseOutOfRange(std::string_view title, std::string_view what, int value, const QuantityRange& list) {
    if (list.Holds(value)) return;
    Fail(title, std::string(what) + " selection " + StrNoBlank(value) + " is out of range (" + StrNoBlank(list.Low) +
                    " to " + StrNoBlank(list.High) + ")");
}

std::string Quoted(const std::string& caption) { return "\"" + caption + "\""; }

// Selections 12 and 13 lie between the two ranges but are not Gaussian, so a plain 7 to 15 test
// would be wrong. Expects a selection already checked for range.
bool GaussianAbsorption(int iabs) { return (iabs >= 7 && iabs <= 11) || iabs == 14 || iabs == 15; }

}  // namespace

void ZAFCheckSelections(std::string_view title) { ZAFCheckSelections(title, ZAFCurrentSelections()); }

void ZAFCheckSelections(std::string_view title, const ZAFSelections& o) {
    const VocabularyLists& v = Vocabularies;
    using namespace quantity;
    // The ranges are checked before the pairings because a message further down uses IABS as an
    // index into the list of names.
    RefuseOutOfRange(title, "The mean ionization potential", o.IMIP, kMeanIonizationSelection);
    RefuseOutOfRange(title, "The backscatter coefficient", o.IBSC, kBackscatterCoefficientSelection);
    RefuseOutOfRange(title, "The stopping power", o.IZED, kStoppingPowerSelection);
    RefuseOutOfRange(title, "The backscatter correction", o.IBKS, kBackscatterSelection);
    RefuseOutOfRange(title, "The absorption correction", o.IABS, kAbsorptionSelection);
    RefuseOutOfRange(title, "The fluorescence correction", o.IFLU, kFluorescenceSelection);
    RefuseOutOfRange(title, "The electron fraction", o.IELC, kElectronFractionSelection);
    // The phi(pz) equation matters to the Gaussian absorptions alone; with another absorption an
    // out-of-range IPHI is let through.
    if (GaussianAbsorption(o.IABS)) RefuseOutOfRange(title, "The phi(pz) equation", o.IPHI, kPhiRhoZSelection);

    if (o.IZED == 3) {
        Fail(title, "The stopping power " + Quoted(v.IZEDNames[3]) +
                        " computes no correction. Please choose another stopping power in the ZAF selections.");
    }
    if (o.IBKS == 6) {
        Fail(title, "The backscatter correction " + Quoted(v.IBKSNames[6]) +
                        " computes no correction. Please choose another backscatter correction in the ZAF selections.");
    }
    if (o.IBKS == 0 && o.IZED != 6) {
        Fail(title, "The backscatter correction " + Quoted(v.IBKSNames[0]) + " can only be used with the stopping power " +
                        Quoted(v.IZEDNames[6]) + ", which takes the backscatter loss from the phi(pz) integral. " +
                        "Please choose another backscatter correction or stopping power in the ZAF selections.");
    }
    // For example, IZED 6 with IABS 9 passes, while IZED 6 with IABS 12 is refused here.
    if (o.IZED == 6 && !GaussianAbsorption(o.IABS)) {
        Fail(title, "The stopping power " + Quoted(v.IZEDNames[6]) + " needs a Gaussian phi(pz) absorption correction, " +
                        "which " + Quoted(v.IABSNames[o.IABS]) +
                        " is not. Please choose another absorption correction or stopping power in the ZAF selections.");
    }
    // IABS 15 is Gaussian and so passes the IZED 6 test above, but it is held to IZED 5 here; 15
    // with 6 is therefore refused as well.
    if ((o.IABS == 12 || o.IABS == 13 || o.IABS == 15) && o.IZED != 5) {
        Fail(title, "The absorption correction " + Quoted(v.IABSNames[o.IABS]) +
                        " needs the ionization data of the stopping power " + Quoted(v.IZEDNames[5]) +
                        ". Please choose that stopping power or another absorption correction in the ZAF selections.");
    }
}

namespace {

// Runs the correction components over the record, each one told by `mode` which pass it is in. The
// order matters because later components read what earlier ones stored, and it depends on the
// stopping power in force.
void ComponentPasses(int mode, ZAFRecord& zaf) {
    // Only the specimen pass: the pure-element pass loads the MACs.
    std::optional<ZAFSpecimenMACsOfPass> specimenMACs;
    if (mode == 0) {
        ZAFBsc(0, zaf);
        ZAFMip(0, zaf);
    } else {
        // Held in an optional outside the branch so that it is built for the specimen pass alone,
        // yet lives until the function returns. As a local of this branch it would be gone before
        // absorption and fluorescence run.
        specimenMACs.emplace(zaf);
        ZAFMip(1, zaf);
        ZAFBsc(1, zaf);
    }
    // The Gaussian phi(rho z) integral must be current before the stopping
    // power of the phi(rho z) integration reads it.
    if (RunOptions.IZED == 6) {
        ZAFAbs(mode, zaf);
        ZAFStp(mode, zaf);
        ZAFBks(mode, zaf);
    } else {
        ZAFStp(mode, zaf);
        ZAFBks(mode, zaf);
        ZAFAbs(mode, zaf);
    }
    ZAFFlu(mode, zaf);
}

}  // namespace

void ZAFPureElementPass(ZAFRecord& zaf) { ComponentPasses(0, zaf); }
void ZAFSpecimenPass(ZAFRecord& zaf) { ComponentPasses(1, zaf); }

// Covers all MAXCHAN1 rows, not just those in use, so that a sample with fewer channels than the
// last one leaves no old line codes behind. Other fields of the rows keep their values.
void ZAFClearRows(ZAFRecord& zaf) {
    RunTimeGuard("ZAFClearRows", [&] {
        for (int i = 1; i <= MAXCHAN1; ++i) {
            zaf.LineCode[i] = 0;
            zaf.AtomicNumber[i] = 0;
            zaf.AtomicWeight[i] = 0;
        }
    });
}

// EmitterCount must be set first and is not changed: with 5 emitters the oxygen goes to row 6 and
// RowCount becomes 6. A second call writes the same row again instead of adding another.
void ZAFAddOxygenRow(float kiloVolts, ZAFRecord& zaf) {
    RunTimeGuard("ZAFAddOxygenRow", [&] {
        const int o = zaf.EmitterCount + 1;
        zaf.RowCount = static_cast<std::int16_t>(o);
        zaf.KiloVolts[o] = kiloVolts;
        zaf.AtomicNumber[o] = Tables.ElementAtomicNumbers[8];
        zaf.LineCode[o] = 0;
        zaf.AtomicWeight[o] = Tables.ElementAtomicWeights[8];
        // The ratio is the weight of oxygen that comes with each unit weight of the row's element;
        // oxygen itself brings none.
        zaf.OxygenRatio[o] = 0;
    });
}

namespace {

// The fields of the record that the composition passes and the iteration
// own: a set-up writes some of them in some selections only, and leaves the
// others as the last iteration did.
auto CompositionFields(ZAFRecord& z) {
    // A tuple of references, so one list serves both to copy the fields out and to assign them
    // back. A field's position here is also its bit in KeptSetUp's Written, and the tuple type and
    // the count follow from this list.
    return std::tie(z.LineNumber, z.Iteration, z.Total, z.MeanZOverA, z.MeanIonizationPotential, z.KRatio,
                    z.Fraction, z.Fluorescence, z.Absorption, z.AtomicNumberFactor, z.SampleStoppingPower,
                    z.SampleBackscatter, z.SampleBackscatterCoefficient);
}
using CompositionValues = decltype(std::apply([](auto&... f) { return std::make_tuple(f...); },
                                              CompositionFields(std::declval<ZAFRecord&>())));
constexpr std::size_t kCompositionFields = std::tuple_size_v<CompositionValues>;

// Returns values, not references, so the snapshot stays as it was when the record is overwritten
// afterwards.
CompositionValues CompositionOf(ZAFRecord& z) {
    return std::apply([](auto&... f) { return std::make_tuple(f...); }, CompositionFields(z));
}

// What the pure-element pass of one sample's set-up leaves: the record, the
// fluorescence tables the composition passes read, and which of the
// composition fields it wrote.
struct KeptSetUp {
    ZAFRecord Zaf;
    FluorescenceTables Flu;
    std::bitset<kCompositionFields> Written;
    // Tells this set-up from every other kept since the program started,
    // also from one kept later at the same address.
    std::uint64_t Serial = 0;
};

// The kept set-up whose fluorescence tables FluTables holds, and the count
// of set-up passes then. A sample of the same set-up as the last one then
// takes back only what its composition passes wrote, not the whole tables.
struct FluTablesSource {
    // 0 means that no kept set-up is the source; the serials handed out start at 1.
    std::uint64_t Serial = 0;
    // If the global count has moved on since, another set-up pass has run and FluTables can no
    // longer be taken to hold this source's tables.
    std::uint64_t SetUps = 0;
};
FluTablesSource FluTablesFrom;

// Brings the global fluorescence tables to the state this set-up left them in, by the short way if
// they still stem from it and by a full copy otherwise.
void TakeFluTables(const KeptSetUp& set) {
    if (set.Serial != 0 && FluTablesFrom.Serial == set.Serial && FluTablesFrom.SetUps == FluTablesSetUps) {
        // MACSmp is the part that the composition passes overwrite; the rest still stands from the
        // last time. A further table written by those passes would have to be restored here too.
        FluTables.MACSmp = set.Flu.MACSmp;
        return;
    }
    FluTables = set.Flu;
    // Noted after the full copy, so that the next sample with the same set-up can take the short
    // way.
    FluTablesFrom = {set.Serial, FluTablesSetUps};
}

// Compares each composition field before and after the set-up and sets its bit if the two differ.
// A whole array counts as one field.
template <std::size_t... I>
void MarkWritten(const CompositionValues& before, ZAFRecord& after, std::bitset<kCompositionFields>& written,
                 std::index_sequence<I...>) {
    const auto now = CompositionFields(after);
    ((written[I] = !(std::get<I>(before) == std::get<I>(now))), ...);
}

template <std::size_t... I>
void KeepUnwritten(const CompositionValues& before, ZAFRecord& zaf, const std::bitset<kCompositionFields>& written,
                   std::index_sequence<I...>) {
    // The tuple holds references, so assigning to its elements changes `zaf` itself.
    auto now = CompositionFields(zaf);
    ((written[I] ? void() : void(std::get<I>(now) = std::get<I>(before))), ...);
}

// The record as the set-up kept in `set` would leave `zaf`: its fields, and
// the composition fields it did not write as `zaf` holds them.
void TakeSetUp(const KeptSetUp& set, ZAFRecord& zaf) {
    // Must be taken before the next line, which overwrites the whole record, composition fields
    // included.
    const CompositionValues before = CompositionOf(zaf);
    zaf = set.Zaf;
    KeepUnwritten(before, zaf, set.Written, std::make_index_sequence<kCompositionFields>{});
}

// A batch's samples share a few conditions.
RepeatedWorkMemo<std::unique_ptr<KeptSetUp>>& SetUpMemo() {
    static RepeatedWorkMemo<std::unique_ptr<KeptSetUp>> kept(64);
    return kept;
}

// The x-ray data, MACs and pure-element pass of the rows set up.
void PureElementSetUp(ZAFRecord& zaf) {
    ZAFReadLn(zaf);
    ZAFReadMu(zaf);
    ZAFPureElementPass(zaf);
    // Warns in the log of strongly absorbed lines; the set-up goes on regardless.
    RunTimeGuard("ZAFSetZAF", [&] {
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            const int code = zaf.LineCode[i];
            // Rows without a line code of 1 to 6 are passed over before the division, so a zero
            // absorption there raises no error.
            if (code < 1 || code > 6) continue;
            // Dividing a float by zero would quietly give infinity, so the error is raised
            // explicitly.
            if (zaf.PureAbsorption[i] == 0) ThrowRunTimeError(std::string(kDivisionByZero));
            // f(x) is the reciprocal of the stored factor: 2.0 gives 0.5 and no warning, 4.0 gives
            // 0.25 and a warning. The limit is crossed above 2.5.
            const float fchi = 1.0f / zaf.PureAbsorption[i];
            if (fchi < 0.4f) {
                const int z = static_cast<int>(zaf.AtomicNumber[i]);
                IOWriteLog("WARNING in ZAFSetZAF- the f(x) of " + FormatText(Tables.ElementDisplaySymbols[z], FmtA2) +
                           " is " + FormatText(FormatNumber(fchi, Fmt8d4), FmtA8));
            }
        }
    });
}

}  // namespace

// Joins the inputs of PureElementSetUp into one string of bytes in a fixed order. Whatever new
// setting or row field that set-up comes to read must be appended here as well, or a batch would
// be answered with a set-up made under another value.
std::string ZAFSetUpKey(const ZAFRecord& zaf) {
    std::string key;
    // Room for the whole key at once, and for what a standard's key adds to
    // it: it is made for every sample and standard.
    key.reserve(1024);
    // The choices the physics reads, so that a change between two samples of
    // a batch is never answered from what the old choices gave.
    AppendKeyBytes(key, ZAFCurrentSelections());
    AppendKeyBytes(key, RunOptions.UseMACFlag);
    AppendKeyBytes(key, Settings.DefaultTakeOff);
    // The files enter by name, not by content, so a file changed in place under the same name does
    // not alter the key.
    for (const std::string* file : {&ProgramData.MACFile, &Files.XEdgeFile, &Files.XLineFile, &Files.XFlurFile})
        AppendKeyText(key, *file);
    const auto& emp = EmpValues;
    // Goes over the whole table of empirical MACs, used or not, so a change to any entry gives a
    // new key.
    for (int i = 1; i <= MAXEMP; ++i) {
        AppendKeyBytes(key, emp.EmpMACEmitters[i]);
        AppendKeyBytes(key, emp.EmpMACXrays[i]);
        AppendKeyBytes(key, emp.EmpMACAbsorbers[i]);
        AppendKeyBytes(key, emp.EmpMACValues[i]);
    }
    // Both counts are needed: five emitters with an oxygen row and six emitters without one both
    // have six rows, but differ in EmitterCount.
    AppendKeyBytes(key, zaf.EmitterCount);
    AppendKeyBytes(key, zaf.RowCount);
    for (int i = 1; i <= zaf.RowCount; ++i) {
        AppendKeyBytes(key, zaf.TakeOffCosecant[i]);
        AppendKeyBytes(key, zaf.KiloVolts[i]);
        AppendKeyBytes(key, zaf.AtomicNumber[i]);
        AppendKeyBytes(key, zaf.AtomicWeight[i]);
        AppendKeyBytes(key, zaf.LineCode[i]);
        AppendKeyBytes(key, zaf.OxygenRatio[i]);
    }
    return key;
}

// Works in three stages: check the selections, fill the rows from the sample, then either replay a
// kept pure-element set-up or compute it and keep it. ZAFSetUpKey reads the rows, so the second
// stage must be complete before the third begins.
void ZAFSetZAF(SampleRecord& sample, ZAFRecord& zaf) {
    // Comes before any change, so a refused selection leaves `zaf` and the sample as they were.
    ZAFCheckSelections("ZAFSetZAF");
    RunTimeGuard("ZAFSetZAF", [&] {
        // The defaults below belong to this set-up only: the sample keeps
        // its own values.
        const SampleRecord& s = sample;
        if (Flags.DebugMode) {
            IOWriteLog("");
            IOWriteLog("Loading element correction parameters...");
        }
        float takeOffs = s.TakeOffs;
        // A take-off is looked for in the channel first, then in the sample, then in the settings;
        // 0 means not given at each level.
        if (takeOffs == 0) takeOffs = Settings.DefaultTakeOff;
        if (Flags.DebugMode) {
            IOWriteLog("TakeOff = " + Str(takeOffs) + ", kilovolts = " + Str(s.KiloVolts));
            IOWriteLog("OxideOrElemental = " + Str(static_cast<int>(s.OxideOrElementals)));
        }
        // Starts at zero, so a channel with no oxygen given, in a sample not run as oxide, ends
        // with an oxygen ratio of 0.
        Array1<float, MAXCHAN1> cationRatio{};
        ZAFClearRows(zaf);
        ZAFGetOxygenChannel(sample);

        zaf.RowCount = s.ChannelCount;
        for (int i = 1; i <= s.ChannelCount; ++i) {
            // An analyzed channel must carry its own voltage. Channels after those may hold 0 and
            // take the sample's voltage below.
            if (i <= s.AnalyzedChannelCount && s.KiloVoltsArray[i] == 0) {
                Fail("ZAFSetZAF", "Kilovolt array is not loaded properly");
            }
            float takeOff = s.TakeOffArray[i];
            if (takeOff == 0) takeOff = takeOffs;
            // Converts degrees to radians and stores the cosecant: a take-off of 40 gives about
            // 1.556.
            zaf.TakeOffCosecant[i] = static_cast<float>(1.0 / std::sin(takeOff * 3.14159 / 180.0));
            float kiloVolts = s.KiloVoltsArray[i];
            if (kiloVolts == 0) kiloVolts = s.KiloVolts;
            zaf.KiloVolts[i] = kiloVolts;
            zaf.AtomicNumber[i] = s.AtomicNumber[i];
            zaf.AtomicWeight[i] = s.AtomicWeight[i];
            zaf.LineCode[i] = s.XrayLineNumber[i];
            if (s.NumOxd[i] != 0 || s.OxideOrElementals == 1) {
                // In oxide mode this applies to every channel, even one with no oxygen, since the
                // cation count is the divisor below.
                if (s.NumCat[i] < 1) {
                    Fail("ZAFSetZAF", "Element " + s.Symbol[i] + " has no cations specified", MsgBoxStyle::Stop);
                }
                // Oxygen atoms per cation: Al2O3 has 3 oxygens and 2 cations, giving 1.5. The
                // casts avoid an integer division, which would give 1.
                cationRatio[i] = static_cast<float>(s.NumOxd[i]) / static_cast<float>(s.NumCat[i]);
            }
        }
        // Set before the oxygen row is added, which is placed by this count and raises RowCount
        // alone.
        zaf.EmitterCount = zaf.RowCount;
        const float oxygenWeight = Tables.ElementAtomicWeights[8];
        if (s.OxideOrElementals == 1) ZAFAddOxygenRow(s.KiloVolts, zaf);
        for (int i = 1; i <= zaf.EmitterCount; ++i) {
            if (zaf.AtomicWeight[i] == 0) Fail("ZAFSetZAF", "Element " + s.Symbol[i] + " has no atomic weight");
            // Turns the atom ratio into a weight ratio. For Al2O3, 1.5 * 15.999 / 26.982 is about
            // 0.889 of oxygen per unit weight of aluminium.
            zaf.OxygenRatio[i] = cationRatio[i] * oxygenWeight / zaf.AtomicWeight[i];
        }
    });

    // The rest depends only on the rows just set up and the choices in force;
    // the debug printouts are written on every call, so nothing is replayed then.
    const bool keep = RepeatedWorkGeneration() != 0 && !Flags.DebugMode && !ProgramData.DebugZAFFlag;
    const std::string key = keep ? ZAFSetUpKey(zaf) : std::string();
    if (const std::unique_ptr<KeptSetUp>* kept = keep ? SetUpMemo().Find(key) : nullptr) {
        // The copy must be made before TakeSetUp changes the record, because the check computes
        // from the rows as they came in. It is made only when kept results are being checked.
        const std::unique_ptr<ZAFRecord> entry = KeptResultsChecked() ? std::make_unique<ZAFRecord>(zaf) : nullptr;
        TakeSetUp(**kept, zaf);
        TakeFluTables(**kept);
        CheckKept("The set-up of the matrix correction (ZAFSetUpKey)", [&](KeptComparison& c) {
            // On the record as the hit found it, with the tables it found
            // put back afterwards.
            struct PutBack {
                // Saves the replayed tables before the recomputation overwrites the global ones.
                // The destructor puts them back even if the recomputation throws.
                std::unique_ptr<FluorescenceTables> Tables = std::make_unique<FluorescenceTables>(FluTables);
                ~PutBack() { FluTables = *Tables; }
            } found;
            PureElementSetUp(*entry);
            c.Compare("ZAF", *RowsInUse(zaf, zaf.RowCount), *RowsInUse(*entry, entry->RowCount));
            c.Compare("FluTables", *RowsInUse(*found.Tables, zaf.RowCount), *RowsInUse(FluTables, entry->RowCount));
        });
    } else {
        // Created before the set-up runs, so that it covers everything the set-up does.
        const OutwardEvents events;
        const CompositionValues before = keep ? CompositionOf(zaf) : CompositionValues{};
        PureElementSetUp(zaf);
        // A set-up with an outward event is not kept: a replay skips the steps that caused the
        // event and so would not repeat it.
        if (keep && events.None()) {
            auto set = std::make_unique<KeptSetUp>();
            set->Zaf = zaf;
            set->Flu = FluTables;
            static std::uint64_t serials = 0;
            // Raised before use, so the first serial is 1 and 0 stays free to mean none.
            set->Serial = ++serials;
            // FluTables holds exactly this set-up's tables now, so a hit on it by the next sample
            // needs only MACSmp restored.
            FluTablesFrom = {set->Serial, FluTablesSetUps};
            MarkWritten(before, zaf, set->Written, std::make_index_sequence<kCompositionFields>{});
            SetUpMemo().Keep(key, std::move(set));
        }
    }
    // Runs after a replay as well as after a fresh set-up.
    ZAFPrintStd(zaf);
}

// Takes back oxygen added by an earlier call, clears the totals, sums weights and atoms, adds the
// stoichiometric oxygen in oxide mode, and then forms the averages from the sums.
void ZAFCalZbar(float stoichiometricOxygen, AnalysisRecord& analysis, const SampleRecord& sample) {
    RunTimeGuard("ZAFCalZbar", [&] {
        AnalysisRecord& a = analysis;
        const int k = sample.OxygenChannel;
        // Take out the oxygen an earlier call added, unless the channel was
        // written anew since.
        if (a.OxygenChannelAddedTo > 0 && a.OxygenChannelAddedTo == k &&
            a.WtPercents[k] == a.OxygenChannelAfterAdding) {
            a.WtPercents[k] -= a.OxygenChannelAddedOxygen;
        }
        // Cleared even when nothing was taken out; otherwise a call outside oxide mode would leave
        // a stale note, and a later call could subtract oxygen that is no longer there.
        a.OxygenChannelAddedTo = 0;
        a.OxygenChannelAddedOxygen = 0;
        a.OxygenChannelAfterAdding = 0;

        a.TotalPercent = a.TotalOxygen = a.CalculatedOxygen = a.ExcessOxygen = 0;
        a.Zbar = a.MeanAtomicWeight = a.OxygenFromHalogens = a.HalogenCorrectedOxygen = 0;
        a.ChargeBalance = 0;
        a.FeCharge = 0;

        const int n = sample.ChannelCount;
        PerChannel<double> atoms{};
        double total = 0, atomSum = 0;
        for (int i = 1; i <= n; ++i) {
            if (sample.AtomicWeight[i] == 0) ThrowRunTimeError(kDivisionByZero);
            total += a.WtPercents[i];
            // Weight percent over atomic weight gives relative atom numbers, which the mean atomic
            // weight needs.
            atoms[i] = static_cast<double>(a.WtPercents[i]) / sample.AtomicWeight[i];
            atomSum += atoms[i];
        }
        const float oxygenWeight = Tables.ElementAtomicWeights[8];
        const bool oxide = sample.OxideOrElementals == 1;
        const double o = stoichiometricOxygen;
        if (oxide) {
            if (oxygenWeight == 0) ThrowRunTimeError(kDivisionByZero);
            a.CalculatedOxygen = stoichiometricOxygen;
            a.TotalOxygen = stoichiometricOxygen;
            if (k > 0) {
                a.WtPercents[k] += a.CalculatedOxygen;
                a.OxygenChannelAddedTo = static_cast<std::int16_t>(k);
                a.OxygenChannelAddedOxygen = a.CalculatedOxygen;
                // Stored after the addition and compared for exact equality by the next call: a
                // different value means the channel was rewritten and holds none of the added
                // oxygen.
                a.OxygenChannelAfterAdding = a.WtPercents[k];
                // The atom count must follow the percent raised above, or the mean atomic weight
                // would miss this oxygen.
                atoms[k] += a.CalculatedOxygen / oxygenWeight;
                // With 1.0 percent in the channel and 40 calculated, this is 41, and the excess
                // worked out below is 1.0.
                a.TotalOxygen = a.WtPercents[k];
            }
            // The sum was formed before the channel was raised, so the oxygen is counted once
            // here, with or without an oxygen channel.
            total += o;
            atomSum += o / oxygenWeight;
        }
        a.TotalPercent = static_cast<float>(total);
        // For an empty composition both averages stay at the 0 set above instead of being divided
        // by zero.
        if (total != 0 && atomSum != 0) {
            double zbar = 0, weight = 0;
            for (int i = 1; i <= n; ++i) {
                // Weighted by weight fraction: SiO2 with 46.74 percent Si and 53.26 percent O
                // gives 14 * 0.4674 + 8 * 0.5326, about 10.80.
                zbar += sample.AtomicNumber[i] * a.WtPercents[i] / total;
                // Weighted by atom fraction, unlike Z-bar: SiO2 gives about 20.03, its formula
                // weight of 60.08 spread over 3 atoms.
                weight += sample.AtomicWeight[i] * atoms[i] / atomSum;
            }
            // Only without an oxygen channel; with one, the loop has already counted this oxygen.
            if (oxide && k == 0) {
                zbar += Tables.ElementAtomicNumbers[8] * o / total;
                weight += oxygenWeight * (o / oxygenWeight) / atomSum;
            }
            a.Zbar = static_cast<float>(zbar);
            a.MeanAtomicWeight = static_cast<float>(weight);
        }
        // Outside oxide mode both terms are still 0, so the excess is 0 even if oxygen was
        // measured.
        a.ExcessOxygen = a.TotalOxygen - a.CalculatedOxygen;
        a.OxygenFromHalogens = ConvertHalogensToOxygen(n, sample.Symbol, a.WtPercents);
        // With the option on, this equals the total oxygen; with it off, the halogen equivalent is
        // subtracted, so 41 with 0.4 from halogens gives 40.6.
        a.HalogenCorrectedOxygen =
            RunOptions.UseOxygenFromHalogensCorrection ? a.TotalOxygen : a.TotalOxygen - a.OxygenFromHalogens;
        a.ChargeBalance = ConvertChargeBalance(n, sample.AtomicWeight, a.WtPercents, sample.AtomicCharge);
        const int fe = IPOS1(n, Tables.ElementSymbols[26], Span1<const std::string>(sample.Symbol));
        // Without iron among the channels the charge stays at the 0 set at the start.
        if (fe > 0) a.FeCharge = sample.AtomicCharge[fe];
    });
}

// Formats totals already stored and computes nothing, so ZAFCalZbar must have run on the record
// first. The halogen oxygen and the charges are not shown here.
void ZAFCalZbarLoadText(ZAFTotalsView& view, const AnalysisRecord& analysis) {
    RunTimeGuard("ZAFCalZbarLoadText", [&] {
        auto caption = [](float v) { return FormatText(FormatNumber(v, Fmt8d3), FmtA8); };
        view.SetLabelCaption("LabelTotal", caption(analysis.TotalPercent));
        view.SetLabelCaption("LabelAtomic", caption(analysis.MeanAtomicWeight));
        view.SetLabelCaption("LabelZbar", caption(analysis.Zbar));
        view.SetLabelCaption("LabelCalculated", caption(analysis.CalculatedOxygen));
        view.SetLabelCaption("LabelTotalOxygen", caption(analysis.TotalOxygen));
        view.SetLabelCaption("LabelExcess", caption(analysis.ExcessOxygen));
    });
}

}  // namespace tarvelin
