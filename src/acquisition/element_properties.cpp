/*
 * Runs the dialog that edits one channel of the element editor's work sample. Loading turns the
 * channel's stored values into boxes, lists and enabled states. A change of element, line,
 * spectrometer or crystal runs a chain of proposals that can end in new peak positions, PHA
 * settings and step sizes. Saving reads the boxes into a copy of the sample and queues changes to
 * the default tables, and both take effect only after the checks. The form, the editor and the
 * tables are shared globals, so the form must be loaded for the channel before a change or a save.
 */
#include "acquisition/element_properties.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "acquisition/channel_lookups.h"
#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/table_reader.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "database/run_options.h"
#include "database/transactions.h"
#include "instrument/realtime_beam.h"
#include "physics/interference.h"
#include "physics/spectrometer_positions.h"

namespace tarvelin {

// The index is the number stored in ElmOffPeakCorrectionType, so the order is part of the data.
// ModelFieldEnables relies on it too: 4 opens the exponential base, 5 and 6 the two slopes and 7
// the polynomial coefficients.
const std::array<const char*, 8> kOffPeakTypeCaptions = {"Linear",      "Average",    "High Only",  "Low Only",
                                                         "Exponential", "Slope (Hi)", "Slope (Lo)", "Polynomial"};

namespace {

constexpr std::string_view kElementPropertiesSaveTitle = "GetElmSetElmSave";

// Returns the one global form by reference. Loading assigns a new value to that same object, so a
// reference taken earlier shows the new contents afterwards.
ElementPropertiesForm& F() { return ElementForm; }
SampleRecord& Work() { return ElementEditor.ElementWorkSample; }
int Chan() { return ElementEditor.ElementEditChannel; }
int PropertiesFixed() { return Settings.NumberOfFixedSpecs; }
int ScalerCount() { return Settings.NumberOfFixedSpecs + Settings.NumberOfTunableSpecs; }

// The scaler the spectrometer text names: its position among the scaler
// labels (any case, blanks around it aside), else the tunable spectrometer
// of that number where the labels are not numbers themselves ("2" for
// "Sp2"); 0 when none. Up to NumberOfFixedSpecs it is a fixed spectrometer;
// beyond, tunable spectrometer (position - NumberOfFixedSpecs).
int ScalerOf(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return 0;
    // Labels are tried before counting, so a label that is itself a number wins over the tunable
    // spectrometer of that number.
    if (const int s = IPOS1(ScalerCount(), t, Tables.ScalerLabels); s > 0) return s;
    const bool digits = t.find_first_not_of("0123456789") == std::string::npos;
    // At most two digits get through, which also keeps std::stoi below from meeting a number too
    // large for an int.
    if (!digits || t.size() > 2) return 0;
    const int m = std::stoi(t);
    // With 2 fixed and 5 tunable spectrometers, "3" gives 2 + 3 = 5, while "0" and "6" give 0.
    return m >= 1 && m <= Settings.NumberOfTunableSpecs ? PropertiesFixed() + m : 0;
}
// The crystal of `scaler` the text names (any case, blanks around it aside),
// 0 when none.
int CrystalOf(int scaler, const std::string& text) {
    // The range test comes first because `scaler` indexes the tables on the next line, and
    // ScalerOf returns 0 for text it cannot place.
    if (scaler < 1 || scaler > ScalerCount() || Trim(text).empty()) return 0;
    return IPOS1(Tables.NumberOfCrystals[scaler], Trim(text), Tables.CrystalNames[scaler]);
}
// Text that names no scaler counts as not fixed, since its 0 lies below the range.
bool IsFixedText(const std::string& text) {
    const int s = ScalerOf(text);
    return s >= 1 && s <= PropertiesFixed();
}

// Gives the index into the element tables, or 0 for a blank or unknown symbol. Callers must test
// for 0 before they index a table with it.
int ElementPropertiesElementIndex(const std::string& text) {
    return Trim(text).empty() ? 0 : IPOS1(MAXELM, text, Tables.ElementSymbols);
}
// 1..6 for a line, 7 for the empty line, 0 for anything else.
int ElementPropertiesXrayIndex(const std::string& text) {
    return Trim(text).empty() ? 7 : IPOS1(6, text, Vocabularies.XrayNames);
}

std::string ElementPropertiesAuto(float v) { return Trim(MiscAutoFormat(v)); }
// A box filled with a value, shown with a pattern or in the automatic format.
ShownNumber Fmt(float v, std::string_view pattern) { return ShownBoxNumber(v, pattern); }
// Keeps `v` behind its rounded text, so that a box the operator leaves alone gives back the stored
// number and not the rounded one.
ShownNumber ElementPropertiesShown(float v) { return ShownNumber::Of(v, ElementPropertiesAuto(v)); }
// A value the dialog works out and proposes (a position from the crystal, a
// step from the off-peak span): no stored value stands behind its text.
ShownNumber ElementPropertiesProposed(float v) { return ShownNumber(ElementPropertiesAuto(v)); }
// The dead time, stored in seconds, shown in microseconds.
constexpr float kElementPropertiesMicroseconds = 1000000.0f;
ShownNumber ElementPropertiesDeadTime(float seconds) {
    return ShownNumber::Of(static_cast<double>(seconds) * kElementPropertiesMicroseconds,
                           BoxNumber(seconds * kElementPropertiesMicroseconds, Fmt8d2));
}
// A box's number as the proposals read it while the operator types: what
// is no number yet reads 0. The save reads every box through the checker.
float Num(const ShownNumber& box) {
    // The magnitude test comes before the cast because converting a double beyond the range of a
    // float is undefined. Such a number reads 0, like text that is no number.
    const std::optional<double> v = ShownValue(box);
    return v && std::fabs(*v) <= std::numeric_limits<float>::max() ? static_cast<float>(*v) : 0.0f;
}

// The configuration tables count from 1 and the returned list from 0, so table entry i lands at
// position i - 1. Code that picks from such a list by a table index has to subtract 1.
std::vector<std::string> ListOf(int n, const auto& entries) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(entries[i]);
    return out;
}

// Replaces the four lists but leaves the chosen entries alone, so a caller that changes the
// spectrometer must also set the choices. `scaler` must be a valid position from 1 on, as it
// indexes the tables unchecked.
void FillDetectorLists(int scaler) {
    auto& f = F();
    f.Crystals = ListOf(Tables.NumberOfCrystals[scaler], Tables.CrystalNames[scaler]);
    f.SlitSizes = ListOf(Tables.NumberOfSlitSizes[scaler], Tables.SlitSizeStrings[scaler]);
    f.SlitPositions = ListOf(Tables.NumberOfSlitPositions[scaler], Tables.SlitPositionStrings[scaler]);
    f.DetectorModes = ListOf(Tables.NumberOfDetectorModes[scaler], Tables.DetectorModeStrings[scaler]);
}

void Enable(std::initializer_list<const char*> controls, bool on) {
    for (const char* c : controls) F().Enabled[c] = on;
}

// The fields that go off together when no off-peak model applies, that is for MAN backgrounds and
// wavescans.
constexpr std::initializer_list<const char*> kModelFields = {
    "OptionOffPeakCorrectionType", "TextExponentialBase", "TextSlopeHighCoefficient", "TextSlopeLowCoefficient",
    "TextPolynomialCoefficient"};

// Only narrows: a field that is already off stays off, whatever the type. With type 5 the high
// slope keeps its state and the other three go off. A caller that wants a newly chosen type's
// field to open must therefore switch the group on first.
void ModelFieldEnables() {
    const int t = F().OffPeakType;
    F().Enabled["TextExponentialBase"] = F().IsEnabled("TextExponentialBase") && t == 4;
    F().Enabled["TextSlopeHighCoefficient"] = F().IsEnabled("TextSlopeHighCoefficient") && t == 5;
    F().Enabled["TextSlopeLowCoefficient"] = F().IsEnabled("TextSlopeLowCoefficient") && t == 6;
    F().Enabled["TextPolynomialCoefficient"] = F().IsEnabled("TextPolynomialCoefficient") && t == 7;
}

// Runs a reaction on absolute positions, back in relative entry afterwards
// when that is the operator's setting.
void OnAbsolute(const std::function<void()>& reaction) {
    // The reactions write absolute off-peak positions. The return to offsets has to wait until
    // after the reaction, because it may have moved the on-peak position from which the offsets
    // are counted.
    GetElmSetElmSelectAbsolute();
    reaction();
    if (Settings.EnterPositionsRelative) GetElmSetElmSelectRelative();
}

}  // namespace

// Builds a fresh form and assigns it as a whole, so nothing of the previously shown channel is
// left over. The rest is then filled in the global form, because FillDetectorLists, the relative
// conversion and the enables all work on that and not on a local copy.
void GetElmSetElmLoadForm() {
    const SampleRecord& s = Work();
    const int c = Chan();
    ElementPropertiesForm f;
    f.FrameCaption = "Enter Element Properties For: " + s.Symbol[c] + " " + s.Xray[c];
    f.Elements = ListOf(MAXELM, Tables.ElementSymbols);
    f.XRays = ListOf(7, Vocabularies.XrayNames);
    for (int i = 1; i <= 9; ++i) f.CationList.push_back(std::to_string(i));
    for (int i = 0; i <= 9; ++i) f.OxygenList.push_back(std::to_string(i));
    f.Motors = ListOf(ScalerCount(), Tables.ScalerLabels);
    f.Element = s.Symbol[c];
    f.XRay = s.Xray[c];
    // A cation count of 0 is shown as blank, which GetElmSetElmElementUpdate takes as a request
    // for the element's default. An oxygen count of 0 is a real value, so that box is blank only
    // when the channel has no element.
    f.Cations = s.NumCat[c] > 0 ? std::to_string(s.NumCat[c]) : "";
    f.Oxygens = s.Symbol[c].empty() ? "" : std::to_string(s.NumOxd[c]);
    f.Charge = Fmt(s.AtomicCharge[c], Fmt8d3);
    f.DisableQuant = s.DisableQuantFlag[c] == 1;
    f.DisableAcq = AcquisitionDisabled(s, c);
    const int type = s.ElmOffPeakCorrectionType[c];
    // A stored type outside 0 to 7 is shown as 0, because the type has to be a valid index into
    // the eight captions.
    f.OffPeakType = type >= 0 && type <= 7 ? type : 0;
    f.ExponentialBase = Fmt(s.BackgroundExponentialBase[c], Fmt8d4);
    f.SlopeHigh = Fmt(s.BackgroundSlopeCoefficients[1][c], Fmt8d4);
    f.SlopeLow = Fmt(s.BackgroundSlopeCoefficients[2][c], Fmt8d4);
    // The form counts the coefficients from 0 and the sample from 1, hence the k + 1.
    for (int k = 0; k < 3; ++k)
        f.Polynomial[static_cast<std::size_t>(k)] = ElementPropertiesShown(s.BackgroundPolynomialCoefficients[k + 1][c]);
    // The local form is moved from here and must not be read again; everything below goes through
    // `g`, the global form.
    ElementForm = std::move(f);
    auto& g = F();
    // Motor 0 is a fixed spectrometer and has no place among the tunable scalers, so the crystal
    // and detector lists stay empty for it here.
    if (s.Motor[c] >= 1 && s.Motor[c] <= Settings.NumberOfTunableSpecs) FillDetectorLists(PropertiesFixed() + s.Motor[c]);
    if (!Trim(s.Xray[c]).empty()) {
        // A tunable spectrometer is shown by its scaler label: with 2 fixed ones, motor 3 reads
        // label 5. A fixed channel has motor 0 and is named by its element label, or by its symbol
        // when that is empty.
        g.Motor = s.Motor[c] > 0 ? Tables.ScalerLabels[PropertiesFixed() + s.Motor[c]]
                                 : (s.ElementLabel[c].empty() ? s.Symbol[c] : s.ElementLabel[c]);
        g.Crystal = s.Crystal[c];
    }
    // The sample stores absolute positions, so the form starts in absolute entry. The conversion
    // below returns at once if the flag is already set, so it must be false before the boxes are
    // filled.
    g.Relative = false;
    g.OnPeak = ElementPropertiesShown(s.OnPeak[c]);
    g.HiPeak = ElementPropertiesShown(s.HiPeak[c]);
    g.LoPeak = ElementPropertiesShown(s.LoPeak[c]);
    if (Settings.EnterPositionsRelative) GetElmSetElmSelectRelative();
    g.MAN = s.BackgroundType[c] != 0;
    g.DeadTime = ElementPropertiesDeadTime(s.DeadTime[c]);
    g.BaseLine = Fmt(s.BaseLine[c], Fmt8d2);
    g.Window = Fmt(s.Window[c], Fmt8d2);
    g.Gain = Fmt(s.Gain[c], Fmt8d2);
    g.Bias = Fmt(s.Bias[c], Fmt8d0);
    g.InteDiff = s.InteDiffMode[c] != 0;
    g.SlitSize = s.DetectorSlitSize[c];
    g.SlitPosition = s.DetectorSlitPosition[c];
    g.DetectorMode = s.DetectorMode[c];
    // A wavescan (type 3) reuses the integrated intensity controls for its variable step, so only
    // the captions change.
    if (s.Types == 3) {
        g.IntegratedLabel = "Variable Step Wavescan";
        g.IntegratedCheckCaption = "Use Variable Step Size";
    }
    g.Integrated = s.IntegratedIntensitiesUseIntegratedFlag[c];
    const float d = std::fabs(s.HiPeak[c] - s.LoPeak[c]);
    // A step of 0 counts as not set and is filled from the off-peak span: a span of 1 gives 0.1
    // and 0.005. This writes to the work sample itself, and `s` refers to the same sample, so the
    // boxes below show the filled steps. With no span they stay 0.
    if (Work().IntegratedIntensitiesInitialStepSize[c] == 0) Work().IntegratedIntensitiesInitialStepSize[c] = d / 10;
    if (Work().IntegratedIntensitiesMinimumStepSize[c] == 0) Work().IntegratedIntensitiesMinimumStepSize[c] = d / 200;
    g.InitialStep = ElementPropertiesShown(s.IntegratedIntensitiesInitialStepSize[c]);
    g.MinimumStep = ElementPropertiesShown(s.IntegratedIntensitiesMinimumStepSize[c]);
    g.SpecifiedAPF = ElementPropertiesShown(s.SpecifiedAreaPeakFactor[c]);
    // Reads the spectrometer, line, MAN choice and correction type from the form, so it has to
    // follow their loading. It also clears the whole map, so anything set in the map earlier is
    // lost.
    GetElmSetElmSetEnable();
    const float v = FileInfo.RunFileVersion;
    if (v <= 5.05f) g.Enabled["TextCharge"] = false;
    if (v <= 5.2f) Enable({"CheckIntegratedIntensities", "TextIntegratedIntensitiesInitial", "TextIntegratedIntensitiesMinimum"}, false);
    if (v <= 5.35f) g.Enabled["TextSpecifiedAPF"] = false;
    if (v < 6.01f) g.Enabled["CheckDisableQuant"] = false;
}

// Recomputes the enabled states from nothing: after the map is cleared, each block below only
// switches controls off, so the conditions add up. It depends on the form's line and spectrometer
// as well as on the sample's data, and has to run again when one of them changes.
void GetElmSetElmSetEnable() {
    auto& f = F();
    const SampleRecord& s = Work();
    const bool data = s.DataRows > 0;
    const bool noLine = Trim(f.XRay).empty();
    const bool wavescan = s.Types == 3;
    f.Enabled.clear();
    ModelFieldEnables();
    if (IsFixedText(f.Motor))
        Enable({"ComboElement", "ComboXRay", "ComboCrystal", "TextOnPeak", "TextHiPeak", "TextLoPeak", "OptionOffPeak",
                "OptionMAN", "OptionAbsolute", "OptionRelative", "OptionOffPeakCorrectionType",
                "TextSlopeHighCoefficient", "TextSlopeLowCoefficient", "TextPolynomialCoefficient",
                "CheckIntegratedIntensities", "TextIntegratedIntensitiesInitial", "TextIntegratedIntensitiesMinimum",
                "CommandHighInterferences", "CommandLowInterferences"},
               false);
    // Once the sample holds data, the element and line say what was measured in this channel, so
    // neither may change.
    if (data && !noLine) Enable({"ComboElement", "ComboXRay"}, false);
    if (data || ElementEditor.GetElmMode == 1) Enable({"CommandDelete"}, false);
    // A channel without a line must not gain one after data were taken. Its element is locked only
    // within the sample's channel count; past that, an element without a line can still be
    // entered.
    if (data && noLine) {
        Enable({"ComboXRay"}, false);
        if (Chan() <= s.ChannelCount) Enable({"ComboElement"}, false);
    }
    // Acquisition settings can be edited only for a channel that has a line and before there are
    // data. The save applies the same two conditions before it reads the spectrometer, crystal,
    // positions and PHA boxes.
    if (data || noLine)
        Enable({"ComboMotor", "ComboCrystal", "OptionOffPeak", "OptionMAN", "OptionAbsolute", "OptionRelative",
                "TextOnPeak", "TextHiPeak", "TextLoPeak", "TextBaseLine", "TextWindow", "TextGain", "TextBias",
                "CheckInteDiffMode", "ComboSlitSize", "ComboSlitPosition", "ComboDetectorMode",
                "CheckIntegratedIntensities", "TextIntegratedIntensitiesInitial", "TextIntegratedIntensitiesMinimum",
                "CheckDisableAcq"},
               false);
    if (noLine)
        Enable({"OptionOffPeakCorrectionType", "TextExponentialBase", "TextSlopeHighCoefficient",
                "TextSlopeLowCoefficient", "TextPolynomialCoefficient", "OptionAbsolute", "OptionRelative",
                "TextDeadTime", "CommandHighInterferences", "CommandLowInterferences"},
               false);
    // This changes the form and not just the enabled states: the correction type goes back to 0,
    // Linear, because off-peak models have no meaning for MAN backgrounds and wavescans.
    if (f.MAN || s.BackgroundType[Chan()] == 1 || wavescan) {
        f.OffPeakType = 0;
        Enable(kModelFields, false);
        Enable({"TextHiPeak", "TextLoPeak"}, false);
    }
    if (wavescan) Enable({"OptionOffPeak", "OptionMAN", "OptionAbsolute", "OptionRelative"}, false);
    if (noLine || wavescan) Enable({"CheckDisableQuant"}, false);
    if (noLine) Enable({"TextSpecifiedAPF"}, false);
}

// Reacts to the choice of background and correction type. It changes single entries and does not
// clear the map, so locks on other controls, such as those for measured data, stay as they are.
void GetElmSetElmBackgroundUpdate() {
    auto& f = F();
    // The group is opened first because ModelFieldEnables can only close fields. Going from type 4
    // to type 5 would otherwise leave the high slope shut.
    Enable(kModelFields, true);
    Enable({"TextHiPeak", "TextLoPeak", "CheckIntegratedIntensities", "TextIntegratedIntensitiesInitial",
            "TextIntegratedIntensitiesMinimum"},
           true);
    if (f.MAN || Work().Types == 3) {
        f.OffPeakType = 0;
        Enable(kModelFields, false);
        Enable({"TextHiPeak", "TextLoPeak", "CheckIntegratedIntensities", "TextIntegratedIntensitiesInitial",
                "TextIntegratedIntensitiesMinimum"},
               false);
        return;
    }
    f.Enabled["TextExponentialBase"] = true;
    ModelFieldEnables();
}

void GetElmSetElmElementUpdate() {
    auto& f = F();
    const int e = ElementPropertiesElementIndex(f.Element);
    // While a symbol is still being typed it may match no element; nothing is filled in then.
    if (e == 0) return;
    const SampleRecord& s = Work();
    // The comparison is with the symbol stored in the channel, not with the box's previous text.
    // For an element equal to the stored one, only blank or zero boxes are filled; for another
    // one, existing entries are replaced as well.
    const bool differs = !MiscStringsAreSame(Trim(f.Element), Trim(s.Symbol[Chan()]));
    // The line has the extra condition that there are no data, as a measured channel must keep its
    // line.
    if (s.DataRows == 0 && (Trim(f.XRay).empty() || differs)) f.XRay = Tables.ElementDefaultXrays[e];
    if (Trim(f.Cations).empty() || differs) f.Cations = std::to_string(Tables.ElementCations[e]);
    if (Trim(f.Oxygens).empty() || differs) f.Oxygens = std::to_string(Tables.ElementOxygens[e]);
    if (Num(f.Charge) == 0 || differs) f.Charge = Fmt(Tables.ElementCharges[e], Fmt8d3);
}

// Puts the chosen spectrometer's defaults into the form. The order matters: scaler defaults come
// first, then the crystal, whose update may replace the PHA boxes, then the detector choices from
// the new lists, and last the enabled states.
void GetElmSetElmMotorUpdate() {
    auto& f = F();
    const int s = ScalerOf(f.Motor);
    // Text that names no spectrometer leaves all the other boxes as they are, which also covers a
    // label typed halfway.
    if (s == 0) return;
    const bool fixed = s <= PropertiesFixed();
    // A fixed spectrometer dictates the element, the line and its first crystal. It cannot move,
    // so there are no peak positions, and without off-peak positions the background has to be MAN.
    if (fixed) {
        f.Element = Tables.FixedSpecElements[s];
        f.XRay = Tables.FixedSpecXrays[s];
        f.Crystal = Tables.NumberOfCrystals[s] > 0 ? Tables.CrystalNames[s][1] : "";
        f.OnPeak.clear();
        f.HiPeak.clear();
        f.LoPeak.clear();
        f.MAN = true;
        const int e = ElementPropertiesElementIndex(f.Element);
        if (e > 0) {
            f.Cations = std::to_string(Tables.ElementCations[e]);
            f.Oxygens = std::to_string(Tables.ElementOxygens[e]);
        }
    }
    // Has to come before the crystal update below: the empirical PHA defaults start from the
    // numbers in these boxes and keep those for which their table has no entry.
    f.DeadTime = ElementPropertiesDeadTime(Tables.ScalerDeadTimes[s]);
    f.BaseLine = Fmt(Tables.ScalerBaselines[s], Fmt8d2);
    f.Window = Fmt(Tables.ScalerWindows[s], Fmt8d2);
    f.Gain = Fmt(Tables.ScalerGains[s], Fmt8d2);
    f.Bias = Fmt(Tables.ScalerBiases[s], Fmt8d0);
    f.InteDiff = Tables.ScalerInteDiffModes[s] != 0;
    // The detector choices at the end are picked from these lists, so the lists must already be
    // those of the new spectrometer.
    FillDetectorLists(s);
    if (!fixed) {
        const float on = Num(f.OnPeak);
        // Taken as distances so that both entry modes share the code below. With the on-peak at
        // 120 and the high off-peak at 121.5 the offset is 1.5, in relative entry simply the box's
        // number.
        const float hiOffset = f.Relative ? Num(f.HiPeak) : Num(f.HiPeak) - on;
        const float loOffset = f.Relative ? Num(f.LoPeak) : Num(f.LoPeak) - on;
        const std::string before = f.Crystal;
        const int e = ElementPropertiesElementIndex(f.Element);
        if (e > 0) {
            // The element's default crystal is taken only if this spectrometer has it; otherwise
            // the crystal text stays, and the save checks it by name. New positions are worked out
            // only if the crystal text changes here.
            const int at = IPOS1(Tables.NumberOfCrystals[s], Tables.ElementDefaultCrystals[e], Tables.CrystalNames[s]);
            if (at > 0) f.Crystal = Tables.CrystalNames[s][at];
        }
        if (f.Crystal == before) {
            f.HiPeak = ElementPropertiesProposed(f.Relative ? hiOffset : on + hiOffset);
            f.LoPeak = ElementPropertiesProposed(f.Relative ? loOffset : on + loOffset);
        } else {
            GetElmSetElmCrystalUpdate();
        }
    }
    // Turns a table index, which counts from 1, into a list entry: index 2 takes list[1]. An index
    // of 0 or past the end gives an empty choice and reads nothing outside the list.
    const auto pick = [](int index, const std::vector<std::string>& list) {
        return index >= 1 && index <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index - 1)]
                                                                    : std::string();
    };
    f.SlitSize = pick(Tables.DefaultSlitSizeIndexes[s], f.SlitSizes);
    f.SlitPosition = pick(Tables.DefaultSlitPositionIndexes[s], f.SlitPositions);
    f.DetectorMode = pick(Tables.DefaultDetectorModeIndexes[s], f.DetectorModes);
    // Comes last because a fixed spectrometer has just set the MAN choice and the line, and the
    // enabled states are worked out from both.
    GetElmSetElmSetEnable();
}

// Works from the crystal to the positions: the crystal gives its spacing and k, the element and
// line give the wavelength, and these give the on-peak position, from which the two off-peaks and
// the steps follow. It writes absolute positions, so callers run it in absolute entry. A missing
// spectrometer, crystal, element or line ends it early and leaves the positions alone.
void GetElmSetElmCrystalUpdate() {
    auto& f = F();
    const int s = ScalerOf(f.Motor);
    if (s == 0) return;
    // Becomes 0 for a fixed spectrometer, for which no position is computed further down.
    const int m = s - PropertiesFixed() > 0 ? s - PropertiesFixed() : 0;
    const int index = MiscGetCrystalIndex(static_cast<std::int16_t>(s), f.Crystal);
    if (index == 0) return;
    // The crystal as configured, however it was typed.
    const std::string crystal = Trim(Tables.CrystalNames[s][index]);
    float twoD = 0, k = 0;
    std::string crystalElement, crystalXray;
    MiscGetCrystalParameters(crystal, twoD, k, crystalElement, crystalXray);
    // Stands before the test for an element and line, so the conversion follows the crystal even
    // when no position can be worked out yet.
    RealTimeUpdateConversion(static_cast<std::int16_t>(m), crystal);
    const int x = ElementPropertiesXrayIndex(f.XRay);
    if (ElementPropertiesElementIndex(f.Element) == 0 || x < 1 || x > 6) return;
    std::string line = Trim(f.XRay);
    float keV = 0, angstroms = 0;
    XrayGetKevLambda(Trim(f.Element), line, keV, angstroms);
    if (Settings.UseEmpiricalPHADefaults) {
        // The current box numbers go in as starting values, so a parameter without an empirical
        // entry comes back unchanged.
        float baseline = Num(f.BaseLine), window = Num(f.Window), gain = Num(f.Gain), bias = Num(f.Bias);
        GetElmSetElmGetEmpPHA(m, crystal, keV, baseline, window, gain, bias);
        f.BaseLine = ShownNumber(BoxNumber(baseline, Fmt8d2));
        f.Window = ShownNumber(BoxNumber(window, Fmt8d2));
        f.Gain = ShownNumber(BoxNumber(gain, Fmt8d2));
        f.Bias = ShownNumber(BoxNumber(bias, Fmt8d0));
    }
    float on = 0, hi = 0, lo = 0;
    if (m > 0) {
        // The first argument selects the position and also decides what the last one must be: for
        // 0, the on-peak, it is the wavelength; for 1 and 2, the high and low off-peaks, it is the
        // on-peak position.
        on = XrayCalculatePositions(0, m, 1, twoD, k, angstroms);
        // The correction has to come before the off-peaks, which are worked out from the corrected
        // position and so move with it. The line number is passed counting from 0, hence x - 1.
        if (Settings.UseMultiplePeakCalibrationOffset) on = XrayCalculateActualPosition(x - 1, m, crystal, on);
        hi = XrayCalculatePositions(1, m, 1, twoD, k, on);
        lo = XrayCalculatePositions(2, m, 1, twoD, k, on);
    }
    f.OnPeak = ElementPropertiesProposed(on);
    f.HiPeak = ElementPropertiesProposed(hi);
    f.LoPeak = ElementPropertiesProposed(lo);
    // The absolute distance: a high off-peak below the on-peak position
    // must not give negative step sizes.
    f.InitialStep = ElementPropertiesProposed(std::fabs(hi - lo) / 10);
    f.MinimumStep = ElementPropertiesProposed(std::fabs(hi - lo) / 200);
}

namespace {

// Moves an off-peak text between an offset and a position by `shift`. A
// text that is no number (or an on-peak position that is none) stays as
// typed, so that the save refuses it by its box instead of storing the
// on-peak position for it.
void ShiftOffPeak(ShownNumber& text, const std::optional<double>& on, double sign) {
    const std::optional<double> v = ShownValue(text);
    // Both numbers are needed. Without the on-peak position there is nothing to count the offset
    // from.
    if (!v || !on) return;
    // In double precision, from the on-peak position as a single, so that a
    // box left alone comes back exactly.
    const double shifted = *v + sign * static_cast<float>(*on);
    // A result that no float can hold is dropped and the text stays, because the conversions below
    // would be undefined for it.
    if (std::fabs(shifted) > std::numeric_limits<float>::max()) return;
    // A box that still keeps a value gets the shifted value along with its text, so a round trip
    // loses nothing: 121.5 with the on-peak at 120 becomes 1.5 and then 121.5 again. A typed box
    // has only its text, so only the text is replaced.
    if (text.Kept())
        text = ShownNumber::Of(shifted, ElementPropertiesAuto(static_cast<float>(shifted)));
    else
        text = ElementPropertiesAuto(static_cast<float>(shifted));
}

}  // namespace

void GetElmSetElmSelectAbsolute() {
    auto& f = F();
    // Makes a second call harmless; otherwise the on-peak position would be added twice.
    if (!f.Relative) return;
    const std::optional<double> on = ShownValue(f.OnPeak);
    ShiftOffPeak(f.HiPeak, on, 1);
    ShiftOffPeak(f.LoPeak, on, 1);
    f.Relative = false;
}

// Only the off-peaks change their meaning. The on-peak box holds an absolute position in both
// modes, which is why it can serve as the reference in either direction.
void GetElmSetElmSelectRelative() {
    auto& f = F();
    if (f.Relative) return;
    const std::optional<double> on = ShownValue(f.OnPeak);
    ShiftOffPeak(f.HiPeak, on, -1);
    ShiftOffPeak(f.LoPeak, on, -1);
    f.Relative = true;
}

void GetElmSetElmChangeElement(const std::string& text) {
    // The box's own refresh (on losing focus, or its list's case) is no
    // change of the element: it keeps the symbol as stored and its positions.
    if (MiscStringsAreSame(Trim(text), Trim(F().Element))) return;
    F().Element = text;
    // The element comes first because it may fill in the default line, and both the enabled states
    // and the positions depend on that line.
    OnAbsolute([] {
        GetElmSetElmElementUpdate();
        GetElmSetElmSetEnable();
        GetElmSetElmCrystalUpdate();
    });
}

void GetElmSetElmChangeXRay(const std::string& text) {
    if (MiscStringsAreSame(Trim(text), Trim(F().XRay))) return;
    F().XRay = text;
    OnAbsolute([] {
        GetElmSetElmSetEnable();
        // Without a line there is no wavelength to work out positions from, so the boxes keep what
        // they show.
        if (!Trim(F().XRay).empty()) GetElmSetElmCrystalUpdate();
    });
}

// A spectrometer or crystal typed as one of the list's entries (in any case,
// a tunable spectrometer also by its number) is that entry: the reactions
// and the save take it as the entry chosen from the list. The field keeps
// the text as typed, so that the box's completion goes on while the
// operator types; any other text is refused by name on save.
void GetElmSetElmChangeMotor(const std::string& text) {
    const int scaler = ScalerOf(text);
    // Must be settled before the next line overwrites the old text. The scaler test needs a scaler
    // above 0, because two unknown texts both give 0 and are not the same spectrometer.
    const bool same = MiscStringsAreSame(Trim(text), Trim(F().Motor)) || (scaler > 0 && scaler == ScalerOf(F().Motor));
    F().Motor = text;
    if (same) return;
    OnAbsolute([] { GetElmSetElmMotorUpdate(); });
}

void GetElmSetElmChangeCrystal(const std::string& text) {
    // A crystal name is looked up among the crystals of the spectrometer currently named. If that
    // names none, the comparison below falls back to the plain text.
    const int scaler = ScalerOf(F().Motor);
    const int crystal = scaler > 0 ? CrystalOf(scaler, text) : 0;
    const bool same =
        MiscStringsAreSame(Trim(text), Trim(F().Crystal)) || (crystal > 0 && crystal == CrystalOf(scaler, F().Crystal));
    F().Crystal = text;
    if (same) return;
    OnAbsolute([] { GetElmSetElmCrystalUpdate(); });
}

// Empties the form only; the channel itself stays until the save, which takes a blank element as
// the deletion of the channel.
void GetElmSetElmDelete() {
    auto& f = F();
    for (std::string* t : {&f.Element, &f.XRay, &f.Cations, &f.Oxygens, &f.Interference, &f.Motor, &f.Crystal,
                           &f.SlitSize, &f.SlitPosition, &f.DetectorMode})
        t->clear();
    for (ShownNumber* t : {&f.OnPeak, &f.HiPeak, &f.LoPeak, &f.BaseLine, &f.Window, &f.Gain, &f.Bias, &f.DeadTime})
        *t = ShownNumber();
    f.InteDiff = false;
    f.OffPeakType = 0;
    f.MAN = false;
}

namespace {

// Carries one fact from GetElmSetElmSave to GetElmSetElmSaveElement: the channel's APF was entered
// away from 1. Each save resets it at its start, so an earlier save that was refused cannot leave
// it set.
bool gApfSwitched = false;

// Does not return, so the code after a refusal can rely on the condition that was checked.
[[noreturn]] void PropertiesRefuse(const std::string& text) { Fail(kElementPropertiesSaveTitle, text); }

// A box of the dialog within its quantity's range; else the refusal naming
// the box, the text typed and the range.
float ElementPropertiesChecked(const QuantityRange& q, std::string_view caption, const ShownNumber& typed) {
    return CheckedShownSingle(kElementPropertiesSaveTitle, q.Box(caption), typed);
}

// A whole number of the dialog (cations, oxygens): the typed number rounded,
// as the list shows them, and the rounded number held to the range.
int ElementPropertiesCheckedWhole(const QuantityRange& q, std::string_view caption, const std::string& typed) {
    return static_cast<int>(CheckedTypedWhole(kElementPropertiesSaveTitle, q.Box(caption), typed));
}

// A number of the dialog of any size a single holds, checked afterwards
// against a range of its own.
float ElementPropertiesCheckedSingle(std::string_view caption, const ShownNumber& typed) {
    // The lower bound is -max and not numeric_limits::min, which for a float is the smallest
    // positive normal number.
    constexpr double most = std::numeric_limits<float>::max();
    return CheckedShownSingle(kElementPropertiesSaveTitle,
                              {.Caption = std::string(caption), .Low = -most, .High = most}, typed);
}

// Checks a detector list entry of the channel's scaler; returns the entry
// as configured (its index in `index`), or the typed text when the
// instrument has no such selection.
std::string CheckDetector(bool present, const std::string& typed, int scaler, int count, const auto& list,
                          int& index, const std::string& caption) {
    // Cleared on entry because the save uses one variable for three checks in a row. Without this,
    // a selection the instrument lacks would leave the previous index in place and store it as a
    // default of the wrong kind.
    index = 0;
    if (!present) return typed;
    index = IPOS1(count, Trim(typed), list[scaler]);
    if (index == 0)
        PropertiesRefuse(caption + " " + Trim(typed) + " is not valid for this spectrometer, try a different spectrometer number or " +
               LCase(caption));
    return list[scaler][index];
}

}  // namespace

// Checks the form and stores it in the channel. Past the handling of a blank element, the checks
// refuse by leaving the function before the work sample is replaced and the queued table changes
// run, so those two steps must stay at the end.
void GetElmSetElmSave() {
    auto& ed = ElementEditor;
    auto& f = F();
    const int c = Chan();
    gApfSwitched = false;
    // Everything is checked on a copy; the channel and the defaults change
    // only when every field passed.
    auto t = std::make_unique<SampleRecord>(ed.ElementWorkSample);
    // From here on `s` is the copy, while the editor's work sample still holds the old channel.
    // The comparison of old and new symbol near the end depends on that difference.
    SampleRecord& s = *t;
    // Changes to the shared default tables wait here. They run after the copy has been moved away,
    // so each one must capture its values by copy and none may refer to `s` or to a local by
    // reference.
    std::vector<std::function<void()>> commits;

    const int e = ElementPropertiesElementIndex(f.Element);
    const bool noLine = Trim(f.XRay).empty();
    if (e == 8 && !noLine) s.OxideOrElementals = 2;
    // In this mode a channel past the analyzed ones may not gain a line. The form is reloaded
    // before the refusal, so the boxes show the stored channel again and not the rejected entry.
    if (ed.GetElmMode == 1 && c > s.AnalyzedChannelCount && !noLine) {
        GetElmSetElmLoadForm();
        Fail(kElementPropertiesSaveTitle,
             "You cannot add an analyzed elment to the sample from this window. Please exit and open the Acquire "
             "window instead and then click the New Sample or Elements/Cation button.",
             MsgBoxStyle::Exclamation);
    }
    // A blank element deletes the channel. This path skips the copy, checks no other box and
    // leaves the default tables alone.
    if (Trim(f.Element).empty()) {
        ed.ElementWorkSample.Symbol[c].clear();
        GetElmUpdate(c);
        return;
    }
    if (e == 0) PropertiesRefuse("Element " + f.Element + " is an invalid element symbol");
    s.Symbol[c] = f.Element;
    const int x = ElementPropertiesXrayIndex(f.XRay);
    if (x == 0) PropertiesRefuse("Xray " + f.XRay + " is an invalid xray symbol");
    s.Xray[c] = f.XRay;
    if (x <= 6) {
        std::string line = Trim(f.XRay);
        float keV = 0, angstroms = 0;
        XrayGetKevLambda(Trim(f.Element), line, keV, angstroms);
        const std::string xray = f.XRay;
        commits.push_back([e, xray] { Tables.ElementDefaultXrays[e] = xray; });
    }
    const int cations = ElementPropertiesCheckedWhole(quantity::kCations, "Cations", f.Cations);
    const int oxygens = ElementPropertiesCheckedWhole(quantity::kOxygens, "Oxygens", f.Oxygens);
    const float charge = ElementPropertiesChecked(quantity::kAtomicCharge, "Atomic charge", f.Charge);
    s.NumCat[c] = static_cast<std::int16_t>(cations);
    s.NumOxd[c] = static_cast<std::int16_t>(oxygens);
    s.AtomicCharge[c] = charge;
    // The accepted values become the element's defaults, which GetElmSetElmElementUpdate proposes
    // the next time this element is entered.
    commits.push_back([e, cations, oxygens, charge] {
        Tables.ElementCations[e] = static_cast<std::int16_t>(cations);
        Tables.ElementOxygens[e] = static_cast<std::int16_t>(oxygens);
        Tables.ElementCharges[e] = charge;
    });
    s.DisableQuantFlag[c] = f.DisableQuant ? 1 : 0;
    s.DisableAcqFlag[c] = f.DisableAcq ? 1 : 0;
    s.ElmOffPeakCorrectionType[c] = static_cast<std::int16_t>(f.OffPeakType);
    s.BackgroundExponentialBase[c] =
        ElementPropertiesChecked(quantity::kBackgroundExponent, "Exponent", f.ExponentialBase);
    s.BackgroundSlopeCoefficients[1][c] =
        ElementPropertiesChecked(quantity::kBackgroundSlope, "Slope (Hi) coefficient", f.SlopeHigh);
    s.BackgroundSlopeCoefficients[2][c] =
        ElementPropertiesChecked(quantity::kBackgroundSlope, "Slope (Lo) coefficient", f.SlopeLow);
    static constexpr std::array<std::string_view, 3> kPolynomialCaptions = {
        "Polynomial coefficient 1", "Polynomial coefficient 2", "Polynomial coefficient 3"};
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        s.BackgroundPolynomialCoefficients[k][c] =
            ElementPropertiesChecked(quantity::kPolynomialCoefficient, kPolynomialCaptions[i], f.Polynomial[i]);
    }

    // With data present these settings describe how the data were measured, so the boxes are not
    // read and the copied values stay. Without a line there is no spectrometer to set.
    if (s.DataRows == 0 && !noLine) {
        const int scaler = ScalerOf(f.Motor);
        // A blank spectrometer and an unknown one are both refused, but separately, so that the
        // message can either ask for a choice or name the wrong text.
        if (scaler == 0 && Trim(f.Motor).empty()) {
            std::string choices;
            for (const std::string& label : ListOf(ScalerCount(), Tables.ScalerLabels))
                choices += (choices.empty() ? "" : ", ") + Trim(label);
            PropertiesRefuse("No spectrometer is chosen for " + Trim(f.Element) + " " + Trim(f.XRay) +
                   ": choose a spectrometer number or fixed element symbol (" + choices + ")");
        }
        if (scaler == 0) {
            std::string choices;
            for (const std::string& label : ListOf(ScalerCount(), Tables.ScalerLabels))
                choices += (choices.empty() ? "" : ", ") + Trim(label);
            PropertiesRefuse("Invalid spectrometer number or fixed element symbol " + Trim(f.Motor) + ", try again (" +
                   choices + ")");
        }
        // The sample stores 0 for each fixed spectrometer and counts the tunable ones from 1. With
        // 2 fixed ones, scaler 2 gives motor 0 and scaler 5 gives motor 3.
        const int motor = scaler <= PropertiesFixed() ? 0 : scaler - PropertiesFixed();
        s.Motor[c] = static_cast<std::int16_t>(motor);
        // A fixed spectrometer gets type 1, MAN, whatever the option says, as it has no off-peak
        // positions to measure.
        s.BackgroundType[c] = motor == 0 || f.MAN ? 1 : 0;
        const int crystal = CrystalOf(scaler, f.Crystal);
        if (crystal == 0) {
            std::string choices;
            for (const std::string& name : ListOf(Tables.NumberOfCrystals[scaler], Tables.CrystalNames[scaler]))
                choices += (choices.empty() ? "" : ", ") + Trim(name);
            PropertiesRefuse("Crystal name " + Trim(f.Crystal) + " is not valid for spectrometer " +
                   Trim(Tables.ScalerLabels[scaler]) + " (" + choices +
                   "), try a different spectrometer number or crystal name");
        }
        // Stores the name as configured, not as typed, so that later comparisons by name do not
        // depend on the operator's spelling.
        s.Crystal[c] = Tables.CrystalNames[scaler][crystal];
        std::string crystalElement, crystalXray;
        MiscGetCrystalParameters(s.Crystal[c], s.Crystal2d[c], s.K[c], crystalElement, crystalXray);
        float on = 0, hi = 0, lo = 0;
        if (motor > 0) {
            // The travel limits and the stored values are absolute, so offsets must be converted
            // before the boxes are read. This changes the form itself, and the messages below
            // therefore quote absolute positions.
            GetElmSetElmSelectAbsolute();
            // The boxes are first read with the full range of a float; the spectrometer's travel
            // is tested afterwards, so that the refusal can name the crystal and the limits. The
            // positions of a fixed spectrometer are not read and are stored as 0.
            on = ElementPropertiesCheckedSingle("On peak spectrometer position", f.OnPeak);
            hi = ElementPropertiesCheckedSingle("Hi off peak spectrometer position", f.HiPeak);
            lo = ElementPropertiesCheckedSingle("Low off peak spectrometer position", f.LoPeak);
            const auto m = static_cast<std::int16_t>(motor);
            const std::string limits = s.Crystal[c] + " crystal (must be " + MiscMotorTravelText(m, true) + ")";
            const auto typed = [](const std::string& text) { return " " + Trim(text) + " "; };
            if (!MiscMotorInBounds(m, on))
                PropertiesRefuse("On peak spectrometer position" + typed(f.OnPeak) + "is out of range for " + limits);
            if (!MiscMotorInBounds(m, hi))
                PropertiesRefuse("Hi off peak spectrometer position" + typed(f.HiPeak) + "is out of range for " + limits);
            if (!MiscMotorInBounds(m, lo))
                PropertiesRefuse("Low off peak spectrometer position" + typed(f.LoPeak) + "is out of range for " + limits);
        }
        s.OnPeak[c] = on;
        s.HiPeak[c] = hi;
        s.LoPeak[c] = lo;
        const float baseline = ElementPropertiesChecked(quantity::kPHABaseline, "PHA baseline", f.BaseLine);
        const float window = ElementPropertiesChecked(quantity::kPHAWindow, "PHA window", f.Window);
        const float gain = ElementPropertiesChecked(quantity::kPHAGain, "PHA gain", f.Gain);
        const float bias = ElementPropertiesChecked(quantity::kPHABias, "Detector bias", f.Bias);
        s.BaseLine[c] = baseline;
        s.Window[c] = window;
        s.Gain[c] = gain;
        s.Bias[c] = bias;
        s.InteDiffMode[c] = f.InteDiff ? 1 : 0;
        // Is given the copy and not the work sample, which still holds the channel's old
        // spectrometer. The motor has to be stored in the copy before this call.
        const int sc = RealTimeGetScalerNumber(static_cast<std::int16_t>(c), s);
        const bool diff = f.InteDiff;
        commits.push_back([sc, baseline, window, gain, bias, diff] {
            Tables.ScalerBaselines[sc] = baseline;
            Tables.ScalerWindows[sc] = window;
            Tables.ScalerGains[sc] = gain;
            Tables.ScalerBiases[sc] = bias;
            Tables.ScalerInteDiffModes[sc] = diff ? 1 : 0;
        });
    }
    if (!noLine) {
        // Stands outside the block for samples without data, so the dead time can still be
        // corrected after a measurement. The box holds microseconds, and the factor brings the
        // number back to seconds: 1.5 is stored as 0.0000015.
        s.DeadTime[c] =
            CheckedShownScaledSingle(kElementPropertiesSaveTitle, quantity::kDeadTime.Box("Deadtime micro-seconds"),
                                     f.DeadTime, kElementPropertiesMicroseconds);
        const int sc = RealTimeGetScalerNumber(static_cast<std::int16_t>(c), s);
        const float dt = s.DeadTime[c];
        commits.push_back([sc, dt] { Tables.ScalerDeadTimes[sc] = dt; });

        // A channel without a line has no spectrometer to check against.
        int index = 0;
        s.DetectorSlitSize[c] =
            CheckDetector(Settings.DetectorSlitSizePresent, f.SlitSize, sc, Tables.NumberOfSlitSizes[sc],
                          Tables.SlitSizeStrings, index,
                          "Slit size");
        // The index is 0 only when the instrument has no such selection, since an unknown entry
        // has already been refused. The spectrometer's default then stays as it was.
        if (index > 0) commits.push_back([sc, index] { Tables.DefaultSlitSizeIndexes[sc] = static_cast<std::int16_t>(index); });
        s.DetectorSlitPosition[c] = CheckDetector(
            Settings.DetectorSlitPositionPresent, f.SlitPosition, sc, Tables.NumberOfSlitPositions[sc],
            Tables.SlitPositionStrings, index,
            "Slit position");
        if (index > 0)
            commits.push_back([sc, index] { Tables.DefaultSlitPositionIndexes[sc] = static_cast<std::int16_t>(index); });
        s.DetectorMode[c] = CheckDetector(
            Settings.DetectorModePresent, f.DetectorMode, sc, Tables.NumberOfDetectorModes[sc],
            Tables.DetectorModeStrings, index,
            "Detector mode");
        if (index > 0)
            commits.push_back([sc, index] { Tables.DefaultDetectorModeIndexes[sc] = static_cast<std::int16_t>(index); });
    } else {
        s.DetectorSlitSize[c] = Trim(f.SlitSize);
        s.DetectorSlitPosition[c] = Trim(f.SlitPosition);
        s.DetectorMode[c] = Trim(f.DetectorMode);
    }
    // Tests the copy, so the spectrometer, background and positions must already be in it. With
    // the on-peak at 50 and off-peaks at 51 and 52, the peak lies outside the span between them
    // and the scan is refused. An off-peak equal to the on-peak counts as neither above nor below.
    if (f.Integrated) {
        if (s.Motor[c] == 0) PropertiesRefuse("Fixed element channels are not valid for integrated intensity scans");
        if (s.BackgroundType[c] == 1) PropertiesRefuse("MAN backgrounds are not valid for integrated intensity scans");
        const bool bothBelow = s.HiPeak[c] < s.OnPeak[c] && s.LoPeak[c] < s.OnPeak[c];
        const bool bothAbove = s.HiPeak[c] > s.OnPeak[c] && s.LoPeak[c] > s.OnPeak[c];
        if (bothBelow || bothAbove) PropertiesRefuse("Same side off peaks are not valid for integrated intensity scans");
    }
    s.IntegratedIntensitiesUseIntegratedFlag[c] = f.Integrated;
    float initial = 0, minimum = 0;
    // The steps' range follows the off-peak span, and only an integrated scan
    // steps; elsewhere a step left from an older span must not block a save.
    if (f.Integrated && s.BackgroundType[c] == 0) {
        // A span of 1.2 allows an initial step from 0.002 to 0.4 and a minimum step from 0.0002 to
        // 0.4. The proposed steps of a tenth and a two-hundredth of the span, here 0.12 and 0.006,
        // lie inside both ranges.
        const float d = std::fabs(s.HiPeak[c] - s.LoPeak[c]);
        initial = CheckedShownSingle(
            kElementPropertiesSaveTitle,
            {.Caption = "Integrated intensity initial step size", .Low = d / 600, .High = d / 3}, f.InitialStep);
        minimum = CheckedShownSingle(
            kElementPropertiesSaveTitle,
            {.Caption = "Integrated intensity minimum step size", .Low = d / 6000, .High = d / 3}, f.MinimumStep);
    } else {
        // A step is never negative; 0 is a step not yet set, which the
        // editor fills from the off-peak span once there is one.
        constexpr double most = std::numeric_limits<float>::max();
        const auto step = [&](std::string_view caption, const ShownNumber& typed) {
            return CheckedShownSingle(kElementPropertiesSaveTitle,
                                      {.Caption = std::string(caption), .Low = 0, .High = most}, typed);
        };
        initial = step("Integrated intensity initial step size", f.InitialStep);
        minimum = step("Integrated intensity minimum step size", f.MinimumStep);
    }
    s.IntegratedIntensitiesInitialStepSize[c] = initial;
    s.IntegratedIntensitiesMinimumStepSize[c] = minimum;
    const float apf = ElementPropertiesChecked(quantity::kAreaPeakFactor, "Specified APF", f.SpecifiedAPF);
    // Must stand before the assignment below, since the copy still holds the old factor here. Only
    // a change from exactly 1 to another value counts.
    if (s.SpecifiedAreaPeakFactor[c] == 1 && apf != 1) gApfSwitched = true;
    s.SpecifiedAreaPeakFactor[c] = apf;

    // What was assigned for the channel's old element measures none of the
    // new one.
    const std::string& before = ed.ElementWorkSample.Symbol[c];
    // A channel that had no element before has nothing assigned that would need clearing, and a
    // difference in case alone is no new element.
    if (!Trim(before).empty() && !MiscStringsAreSame(before, s.Symbol[c])) {
        auto scratch = std::make_unique<SampleRecord>();
        // Works on the copy before anything is stored, so if it raises, the work sample and the
        // tables are still as they were.
        GetElmChangedElement(s, c, *scratch, kElementPropertiesSaveTitle);
    }

    // The copy is moved from and must not be read again. `before` refers into the sample replaced
    // here, so it no longer holds the old symbol either. The table changes and the editor's update
    // follow, as they need the accepted state.
    ed.ElementWorkSample = std::move(s);
    for (auto& commit : commits) commit();
    GetElmUpdate(c);
}

void GetElmSetElmSaveElement() {
    // One save: the channel goes into the editor (its samples and the grid's
    // row), and the element defaults into the tables, before the run option
    // is written; a refusal puts them all back, so that a Cancel after it
    // stores nothing of it.
    {
        const SaveScope scope;
        // Both are registered before the save changes them, so that what is put back on a refusal
        // is their state from before.
        SaveScopeHolds(ElementEditor);
        SaveScopeHolds(Tables);
        GetElmSetElmSave();
        const bool apf = gApfSwitched;
        GetElmSaveAll();
        // The save reloads the run options; an APF entered away from 1 keeps
        // the option on in the run.
        if (apf && RunOptions.UseAPFOption != 1) {
            RunOptions.UseAPFOption = 1;
            DataRun(2);
        }
    }
    // Runs after the scope has closed, so the list is refreshed only from a save that went
    // through; a refusal leaves the function earlier.
    GetElmLoadList(ElementEditor.ElementWorkSample);
}

// The save comes first because the interferences are worked out from the work sample and not from
// the boxes. If the save is refused, the text shown before stays.
void GetElmSetElmInterferences(int mode) {
    GetElmSetElmSaveElement();
    F().Interference = Interf2LoadElement(mode, ElementEditor.ElementEditChannel, ElementEditor.ElementWorkSample);
}

// Replaces the four values in place from the table of empirical PHA settings for this spectrometer
// and crystal. Each value without a matching row comes back as it was passed in.
void GetElmSetElmGetEmpPHA(int motor, const std::string& crystal, float keV, float& baseline, float& window,
                           float& gain, float& bias) {
    // A fixed spectrometer has no entry to look up, and an energy of 0 has no logarithm, so in
    // these cases the caller's values stay.
    if (motor == 0 || Trim(crystal).empty() || keV == 0) return;
    // The order must match the names further down, because the same index k picks the name and the
    // value.
    float values[4] = {baseline, window, gain, bias};
    RunTimeGuard("GetElmSetElmGetEmpPHA", [&] {
        if (Files.EmpPHAFile.empty()) Files.EmpPHAFile = Files.ProgramPath + "EMPPHA.DAT";
        TableReader in = TableReader::Open(Files.EmpPHAFile);
        while (!in.AtEnd()) {
            // A row is read in full before it is judged: spectrometer, crystal, energy break,
            // parameter name and four coefficients. Skipping a row earlier would leave the reader
            // in its middle and shift every later field.
            const int spectrometer = in.ReadInt16();
            const std::string name = in.ReadText();
            const float energyBreak = in.ReadSingle();
            const std::string parameter = in.ReadText();
            float coefficients[4];
            for (float& v : coefficients) v = in.ReadSingle();
            if (spectrometer != motor || !MiscStringsAreSame(name, crystal)) continue;
            // A row can hold two lines, one on either side of an energy break. With a break at 5
            // keV, an energy of 6.4 uses the third and fourth coefficients and exactly 5 still
            // uses the first two. A break of 0 means the first pair applies to all energies.
            const bool second = energyBreak > 0 && keV > energyBreak;
            const float slope = coefficients[second ? 2 : 0], intercept = coefficients[second ? 3 : 1];
            // A pair of zeros counts as no entry; otherwise it would set the parameter to 0 in
            // place of the caller's value.
            if (slope == 0 && intercept == 0) continue;
            // value = slope x ln(E) + intercept, E the line energy in keV.
            const float value = slope * std::log(keV) + intercept;
            static const char* const names[] = {"Baseline", "Window", "Gain", "Bias"};
            // The parameter name must match exactly, case included, unlike the crystal name; a row
            // with another name changes nothing. If several rows fit, the last one in the file
            // wins. At 1 keV the logarithm is 0, so the value is the intercept itself.
            for (int k = 0; k < 4; ++k)
                if (parameter == names[k]) values[k] = value;
        }
    });
    baseline = values[0];
    window = values[1];
    gain = values[2];
    bias = values[3];
}

}  // namespace tarvelin
