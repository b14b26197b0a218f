/*
 * Backs two windows that edit the spectrometer positions, scan limits and peaking settings of a
 * sample: a list of its analyzed channels and a dialog for one of them. All calls share the global
 * PeakEditor. GetPeakLoad fills its Sample and Current, GetPeakSetPeakLoadElement picks a channel
 * and fills Form, and the two text setters carry each edit to the box in the other unit.
 * GetPeakSetPeakSave checks Form and writes it to Current; only GetPeakSaveAll passes Current on
 * to the program's parameters. The loading calls must therefore come first, since the channel,
 * motor and stored values behind the boxes are taken from them.
 */
#include "acquisition/peak_editor.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "acquisition/crystal_positions.h"
#include "acquisition/current_acquisition.h"
#include "acquisition/moves.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/format_strings.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/instrument_state.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "base/waits.h"
#include "database/current_parameters.h"
#include "database/transactions.h"
#include "database/samples.h"
#include "instrument/realtime.h"
#include "physics/spectrometer_positions.h"
#include "setup/peak_save.h"

namespace tarvelin {
namespace {

// Indexed by box number, so the order must match the box constants; the same holds for the
// angstrom names and the captions below.
const std::array<std::string, kPeakBoxes> kSpecNames = {
    "TextSpecOnPeak",     "TextSpecHiPeak",     "TextSpecLoPeak",    "TextSpecWaveHiPeak", "TextSpecWaveLoPeak",
    "TextSpecPeakHiPeak", "TextSpecPeakLoPeak", "TextSpecStartSize", "TextSpecStopSize"};
const std::array<std::string, kPeakBoxes> kAngNames = {
    "TextAngOnPeak",     "TextAngHiPeak",     "TextAngLoPeak",    "TextAngWaveHiPeak", "TextAngWaveLoPeak",
    "TextAngPeakHiPeak", "TextAngPeakLoPeak", "TextAngStartSize", "TextAngStopSize"};

// Besides labelling the boxes, these texts name the offending box in the refusals of
// GetPeakSetPeakSave.
const std::array<std::string, kPeakBoxes> kCaptions = {"On Peak",       "Hi Peak",         "Lo Peak",
                                                       "Wavescan High", "Wavescan Low",    "Peakscan High",
                                                       "Peakscan Low",  "Peak Start Size", "Peak Stop Size"};

// The largest finite single. Typed numbers are compared with it before they are narrowed, because
// converting a double beyond the range of float is undefined behaviour.
constexpr double kPeakEditorMostSingle = std::numeric_limits<float>::max();

// Step sizes are distances, not positions, so they are converted with the relative modes whatever
// the form's Relative flag says, and no on-peak shift touches them.
bool IsStep(int box) { return box == kStartSize || box == kStopSize; }
// High limits are the odd boxes: hi-peak, wavescan high, peak-scan high.
bool IsHigh(int box) { return box == kHiPeak || box == kWaveHiPeak || box == kPeakHiPeak; }

// A box while the operator types: 0, which converts and shifts nothing,
// unless the whole text is a number a single carries.
float TypedBoxValue(const ShownNumber& box) {
    // The size test comes before the cast, so a text such as 1e300 gives 0 and not an overflowing
    // conversion.
    const std::optional<double> v = ShownValue(box);
    return v && std::fabs(*v) <= kPeakEditorMostSingle ? static_cast<float>(*v) : 0.0f;
}

void Refresh() {
    // The window hook may be unset, in which case the state changes without a redraw.
    if (PeakEditor.Refresh) PeakEditor.Refresh();
}

// Reads the sample with the current Channel unchecked, so callers need a channel that
// GetPeakSetPeakLoadElement accepted.
std::int16_t Motor() { return PeakEditor.Sample.Motor[PeakEditor.Channel]; }

// The current-parameter array of each twin box.
PerChannel<float> CurrentParameterArrays::*CurrentMember(int box) {
    // Returning a pointer to member lets the same box number address the editor's copy and the
    // program's parameters alike, which GetPeakSaveAll uses to copy box by box. An index outside
    // the listed ones ends up at the stop size.
    switch (box) {
        case kOnPeak: return &CurrentParameterArrays::CurOnPeak;
        case kHiPeak: return &CurrentParameterArrays::CurHiPeak;
        case kLoPeak: return &CurrentParameterArrays::CurLoPeak;
        case kWaveHiPeak: return &CurrentParameterArrays::CurWaveScanHiPeak;
        case kWaveLoPeak: return &CurrentParameterArrays::CurWaveScanLoPeak;
        case kPeakHiPeak: return &CurrentParameterArrays::CurPeakScanHiPeak;
        case kPeakLoPeak: return &CurrentParameterArrays::CurPeakScanLoPeak;
        case kStartSize: return &CurrentParameterArrays::CurPeakingStartSize;
        default: return &CurrentParameterArrays::CurPeakingStopSize;
    }
}

// The editor's array of each twin box.
PerChannel<float>& CurrentOf(int box) { return PeakEditor.Current.*CurrentMember(box); }

// Rounds halves to the even integer, as the points and attempts are stored.
std::int16_t RoundPeakEven(float v) { return static_cast<std::int16_t>(std::nearbyint(v)); }

// Counts nested text changes for as long as it lives. The destructor lowers the count on early
// returns and exceptions too; a copy would lower it twice, hence the deleted copy operations.
struct ChangeDepth {
    ChangeDepth() { ++PeakEditor.changeDepth; }
    ~ChangeDepth() { --PeakEditor.changeDepth; }
    ChangeDepth(const ChangeDepth&) = delete;
    ChangeDepth& operator=(const ChangeDepth&) = delete;
};

}  // namespace

// The checked at() throws for a bad index; a negative box turns into a huge unsigned number and
// throws as well.
const std::string& PeakBoxCaption(int box) { return kCaptions.at(static_cast<std::size_t>(box)); }
const std::string& PeakSpecBoxName(int box) { return kSpecNames.at(static_cast<std::size_t>(box)); }
const std::string& PeakAngBoxName(int box) { return kAngNames.at(static_cast<std::size_t>(box)); }

// --- The dialog's events.

void SetPeakSpecText(int box, const std::string& text) {
    SetPeakForm& f = PeakEditor.Form;
    ShownNumber& t = f.Spec[static_cast<std::size_t>(box)];
    // An unchanged text ends the chain of changes here, so a conversion that yields what the box
    // already shows triggers nothing further.
    if (t == text) return;
    t = text;
    // A conversion writes the twin, whose own Change acts only in the other
    // unit; the depth keeps a faulty cascade from running away.
    if (PeakEditor.changeDepth > 8) return;
    // Taken only after the depth test and held until return, so the conversions and proposals
    // started below run one level deeper.
    ChangeDepth depth;
    // The on-peak box is not converted. A change there moves the six limit boxes instead, and that
    // happens in either unit.
    if (box == kOnPeak) {
        GetPeakSetPeakUpdate();
    } else if (!f.Angstrom) {
        // Mode 3 converts a distance and mode 1 a position, both from spectrometer units to
        // angstroms. With angstroms chosen this branch is skipped, which keeps a converted value
        // from being converted back over the operator's text.
        GetPeakSetPeakConvert(IsStep(box) || f.Relative ? 3 : 1, box);
    }
}

void SetPeakAngText(int box, const std::string& text) {
    SetPeakForm& f = PeakEditor.Form;
    std::string& t = f.Ang[static_cast<std::size_t>(box)];
    if (t == text) return;
    t = text;
    // The text is stored in every case, but the on-peak angstrom box is for display and drives
    // nothing. Otherwise only the chosen unit converts: modes 4 and 2 are the reverse of 3 and 1
    // in SetPeakSpecText.
    if (box == kOnPeak || !f.Angstrom || PeakEditor.changeDepth > 8) return;
    ChangeDepth depth;
    GetPeakSetPeakConvert(IsStep(box) || f.Relative ? 4 : 2, box);
}

void SetPeakChooseAngstrom(bool angstrom) {
    if (PeakEditor.Form.Angstrom == angstrom) return;
    PeakEditor.Form.Angstrom = angstrom;
    // Only the enabled boxes change; no text is converted here, because each edit has already been
    // carried to its twin.
    GetPeakSetPeakEnable();
}

void SetPeakChooseRelative(bool relative) {
    // Needed for correct values, not just speed: a repeated call would shift the limits by the
    // on-peak value a second time.
    if (PeakEditor.Form.Relative == relative) return;
    // Set before the shift, since the shift writes boxes whose conversions read this flag to
    // choose between position and distance modes.
    PeakEditor.Form.Relative = relative;
    if (relative)
        GetPeakSetPeakRelative();
    else
        GetPeakSetPeakAbsolute();
}

namespace {

// Fills spectrometer box `box` with `value`, as the operator's typing would
// set its text, and lets it remember the value it shows.
void FillPeakSpec(int box, double value) {
    const std::string text = MiscAutoFormat(static_cast<float>(value));
    // Goes through the setter so that the twin box, or the limits in the case of the on-peak box,
    // follow the new text.
    SetPeakSpecText(box, text);
    // Assigned last and even when the text was already the same, so the box ends up holding the
    // full value behind its rounded text. ShiftLimits and the save can then work without the
    // rounding of the display.
    PeakEditor.Form.Spec[static_cast<std::size_t>(box)] = ShownNumber::Of(value, text);
}

// Proposes `value` in spectrometer box `box`, worked out from the other
// boxes: no stored value stands behind its text.
void ProposePeakSpec(int box, float value) {
    const std::string text = MiscAutoFormat(value);
    SetPeakSpecText(box, text);
    // Replaces whatever value the box remembered, so a later shift or save goes by the proposed
    // text alone.
    PeakEditor.Form.Spec[static_cast<std::size_t>(box)] = ShownNumber(text);
}

}  // namespace

// --- The list window.

void GetPeakLoad() {
    PeakEditorState& e = PeakEditor;
    InitSample(e.Sample);
    // Takes the last sample of the run. With no samples the freshly initialised record has no
    // analyzed channels and the next test refuses it.
    if (SampleIndex.NumberOfSamples > 0) DataGetMDBSample(SampleIndex.NumberOfSamples, e.Sample);
    if (e.Sample.AnalyzedChannelCount <= 0) Fail("GetPeakLoad", "No analyzed elements in current sample");
    DataCurrent(1, e.Sample);
    // The editor starts from the run's parameters with the defaults of the
    // positions the run has none for; the program keeps the run's own.
    const auto stored = std::make_unique<CurrentParameterArrays>(CurrentParameters);
    // The defaults are filled into the global parameters, so these are set aside first, copied to
    // the editor once filled, and then put back. Changing that order would either lose the
    // defaults or leak them into the run before anything is saved.
    CurrentGetDefaults(e.Sample);
    e.Current = CurrentParameters;
    CurrentParameters = *stored;
    // Needs Current in place, because the list is built from it.
    GetPeakLoadList(1);
    e.View = 1;
    // Without stage motors the increment fields are cleared and disabled, and GetPeakSaveAll then
    // neither checks them nor touches the run options behind them.
    if (Settings.NumberOfStageMotors <= 0) {
        e.StageEnabled = false;
        e.CheckWavescanXIncrement = e.CheckPeakingXIncrement = false;
        e.TextWavescanXIncrement.clear();
        e.TextWavescanXIncrementInterval.clear();
    } else {
        e.StageEnabled = true;
        e.CheckWavescanXIncrement = RunOptions.UseWavescanXIncrement;
        e.CheckPeakingXIncrement = RunOptions.UsePeakingXIncrement;
        e.TextWavescanXIncrement =
            ShownNumber::Of(RunOptions.WavescanXIncrementSize, Str(RunOptions.WavescanXIncrementSize));
        e.TextWavescanXIncrementInterval =
            ShownNumber::Of(RunOptions.WavescanXIncrementInterval, Str(RunOptions.WavescanXIncrementInterval));
    }
}

void GetPeakLoadList(int view) {
    PeakEditorState& e = PeakEditor;
    SampleRecord& s = e.Sample;
    const CurrentParameterArrays& c = PeakEditor.Current;
    e.View = view;
    // The sample takes over the edited on-peak positions before the offsets are worked out, so the
    // Offset column belongs to the positions shown beside it. GetPeakMoveOnPeak also drives to
    // these values.
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) s.OnPeak[i] = c.CurOnPeak[i];
    RunTimeGuard("GetPeakLoadList", [&] { XrayGetOffsets(1, s); });
    static const std::array<std::array<const char*, 4>, 4> headers = {{
        {"On-Peak", "Hi-Peak", "Lo-Peak", "Offset"},
        {"Wave-Hi", "Wave-Lo", "Wave-Pts", ""},
        {"Peak-Hi", "Peak-Lo", "Peak-Pts", ""},
        {"Start", "Stop", "P/B Min", "Try Max"},
    }};
    const auto& h = headers.at(static_cast<std::size_t>(std::clamp(view, 1, 4) - 1));
    // Starts the grid anew with the header as row 0, so that row i below is channel i.
    // GetPeakSetPeakLoadElement relies on this when it takes a row as a channel.
    e.Grid.assign(1, {"Channel", "Element", "Spectro", "Crystal", h[0], h[1], h[2], h[3]});
    const auto fmt = [](float v) { return MiscAutoFormat(v); };
    const auto count = [](int v) { return FormatNumber(static_cast<float>(v), FmtI8); };
    for (int i = 1; i <= s.AnalyzedChannelCount; ++i) {
        // The last four cells start empty; the scan views fill just three of them, matching their
        // blank fourth heading.
        std::array<std::string, 8> row{std::to_string(i), s.Symbol[i] + " " + s.Xray[i], std::to_string(s.Motor[i]),
                                       s.Crystal[i]};
        switch (view) {
            case 2: row[4] = fmt(c.CurWaveScanHiPeak[i]), row[5] = fmt(c.CurWaveScanLoPeak[i]),
                    row[6] = count(c.CurWaveScanPoint[i]);
                break;
            case 3: row[4] = fmt(c.CurPeakScanHiPeak[i]), row[5] = fmt(c.CurPeakScanLoPeak[i]),
                    row[6] = count(c.CurPeakScanPoint[i]);
                break;
            case 4: row[4] = fmt(c.CurPeakingStartSize[i]), row[5] = fmt(c.CurPeakingStopSize[i]),
                    row[6] = fmt(c.CurMinimumPeakToBackground[i]), row[7] = count(c.CurMaximumPeakAttempt[i]);
                break;
            default: row[4] = fmt(c.CurOnPeak[i]), row[5] = fmt(c.CurHiPeak[i]), row[6] = fmt(c.CurLoPeak[i]),
                     row[7] = fmt(s.PeakOffset[i]);
                break;
        }
        e.Grid.push_back(row);
    }
}

void GetPeakSaveAll() {
    constexpr std::string_view title = "GetPeakSave";
    PeakEditorState& e = PeakEditor;
    // The stage step is checked before anything is written, so that a
    // refusal leaves the run as it was.
    float size = RunOptions.WavescanXIncrementSize, interval = RunOptions.WavescanXIncrementInterval;
    if (e.StageEnabled) {
        const QuantityRange& step = quantity::kWavescanIncrement;
        const QuantityRange& wait = quantity::kWavescanIncrementInterval;
        size = CheckedShownSingle(title, step.Box("Increment Size (microns)"), e.TextWavescanXIncrement,
                                  "Increment of " + Trim(e.TextWavescanXIncrement.Text()) +
                                      " microns is out of range! (must be " + step.RangeText() + ")");
        interval = CheckedShownSingle(title, wait.Box("Increment Interval (seconds)"), e.TextWavescanXIncrementInterval,
                                      "Increment Interval of " + Trim(e.TextWavescanXIncrementInterval.Text()) +
                                          " seconds is out of range! (must be " + wait.RangeText() + ")");
    }
    // The editor's parameters become the program's with the save that stores
    // them; a refused save leaves the program's as the file holds them and
    // the window on the operator's edit.
    const SaveScope scope;
    CurrentParameterArrays& cur = CurrentParameters;
    const CurrentParameterArrays& edited = e.Current;
    // Only the analyzed channels are copied, so entries of the program's arrays beyond them keep
    // their values.
    for (int i = 1; i <= e.Sample.AnalyzedChannelCount && i <= MAXCHAN; ++i) {
        for (int b = 0; b < kPeakBoxes; ++b) (cur.*CurrentMember(b))[i] = (edited.*CurrentMember(b))[i];
        cur.CurWaveScanPoint[i] = edited.CurWaveScanPoint[i];
        cur.CurPeakScanPoint[i] = edited.CurPeakScanPoint[i];
        cur.CurMinimumPeakToBackground[i] = edited.CurMinimumPeakToBackground[i];
        cur.CurMinimumPeakCount[i] = edited.CurMinimumPeakCount[i];
        cur.CurMaximumPeakAttempt[i] = edited.CurMaximumPeakAttempt[i];
    }
    GetPeakSave(e.Sample);
    // The run options change only after GetPeakSave has returned, so a save that throws leaves
    // them as they were. The values written are the ones checked at the top.
    if (e.StageEnabled) {
        RunOptions.UseWavescanXIncrement = e.CheckWavescanXIncrement;
        RunOptions.UsePeakingXIncrement = e.CheckPeakingXIncrement;
        RunOptions.WavescanXIncrementSize = size;
        RunOptions.WavescanXIncrementInterval = interval;
    }
}

// --- The properties dialog.

bool GetPeakSetPeakLoadElement(int row) {
    PeakEditorState& e = PeakEditor;
    // The channel is stored before the tests, so after a refused row it may point outside the
    // sample. GetPeakSetPeakUpdate and GetPeakSetPeakRow test it again for that reason.
    e.Channel = row;
    // Row 0 is the grid's header.
    if (row <= 0 || row > e.Sample.AnalyzedChannelCount) return false;
    // A channel without a motor has no spectrometer, hence no travel or limits to edit.
    if (e.Sample.Motor[row] == 0) return false;
    GetPeakSetPeakLoad();
    return true;
}

void GetPeakSetPeakLoad() {
    PeakEditorState& e = PeakEditor;
    const SampleRecord& s = e.Sample;
    const int chan = e.Channel;
    const CurrentParameterArrays& c = PeakEditor.Current;
    // Drops the texts and remembered values of the channel shown before. The enabled flags go with
    // them and are set again below.
    e.Form = {};
    SetPeakForm& f = e.Form;
    f.FrameCaption = "Enter Peak and Scan Properties For: " + s.Symbol[chan] + " " + s.Xray[chan] + " " +
                     Str(static_cast<int>(s.Motor[chan])) + " " + s.Crystal[chan] + " ";
    GetPeakSetPeakEnable();
    std::string line = s.Xray[chan];
    float keV = 0, angstroms = 0;
    XrayGetKevLambda(s.Symbol[chan], line, keV, angstroms);
    f.Ang[kOnPeak] = MiscAutoFormat(angstroms);
    // The on-peak box must come first. Its change makes GetPeakSetPeakUpdate propose all six
    // limits, shifted by whatever rounding its text brought; the following passes overwrite those
    // proposals with the stored values.
    for (int b = 0; b < kPeakBoxes; ++b) FillPeakSpec(b, CurrentOf(b)[chan]);
    f.WavePoints = FormatNumber(static_cast<float>(c.CurWaveScanPoint[chan]), FmtI8);
    f.PeakPoints = FormatNumber(static_cast<float>(c.CurPeakScanPoint[chan]), FmtI8);
    f.MinPB = ShownNumber::Of(c.CurMinimumPeakToBackground[chan], MiscAutoFormat(c.CurMinimumPeakToBackground[chan]));
    f.MinPeakCounts = ShownNumber::Of(c.CurMinimumPeakCount[chan], MiscAutoFormat(c.CurMinimumPeakCount[chan]));
    f.MaxTry = FormatNumber(static_cast<float>(c.CurMaximumPeakAttempt[chan]), FmtI8);
    // Comes last because the boxes are filled with absolute positions. Switching to relative then
    // turns the limits into offsets, which needs the on-peak box and all limits in place.
    SetPeakChooseRelative(Settings.EnterPositionsRelative);
}

void GetPeakSetPeakConvert(int mode, int box) {
    SetPeakForm& f = PeakEditor.Form;
    const bool fromSpec = mode == 1 || mode == 3;
    const auto i = static_cast<std::size_t>(box);
    // Zero stands for an empty box, unfinished typing such as a lone minus sign, or a real 0; in
    // each case the twin keeps its text.
    const float v = fromSpec ? TypedBoxValue(f.Spec[i]) : TypedBoxValue(f.Ang[i]);
    if (v == 0) return;
    float result = 0;
    try {
        result = XrayConvertSpecAng(mode, PeakEditor.Channel, v, PeakEditor.Sample);
    } catch (const Abort&) {
        return;  // the conversion said why; the twin keeps its text
    }
    // An infinite or undefined result is dropped, so such a value never appears as text in a box.
    if (!std::isfinite(result)) return;
    if (fromSpec)
        SetPeakAngText(box, MiscAutoFormat(result));
    else
        SetPeakSpecText(box, MiscAutoFormat(result));
}

void GetPeakSetPeakUpdate() {
    PeakEditorState& e = PeakEditor;
    const int chan = e.Channel;
    if (chan < 1 || chan > e.Sample.AnalyzedChannelCount) return;
    // The proposals below are absolute positions, so the form must be in absolute entry before
    // they are written.
    SetPeakChooseRelative(false);
    // Measured from the stored on-peak position and not from the previous text, so successive
    // keystrokes do not add up. With 50000 stored, typing 50100 gives a shift of 100, and a stored
    // high limit of 50500 is proposed as 50600.
    const float shift = TypedBoxValue(e.Form.Spec[kOnPeak]) - e.Current.CurOnPeak[chan];
    const std::int16_t motor = Motor();
    for (int b = kHiPeak; b <= kPeakLoPeak; ++b) {
        float v = CurrentOf(b)[chan] + shift;
        // A limit pushed beyond the travel is set to the end of the travel on its own side, so
        // high boxes go to the motor's high limit and low boxes to its low limit.
        if (!MiscMotorInBounds(motor, v)) v = IsHigh(b) ? Tables.MotHiLimit[motor] : Tables.MotLoLimit[motor];
        // Replaces anything typed into the limit box since the channel was loaded, as the proposal
        // is built from Current.
        ProposePeakSpec(b, v);
    }
}

namespace {
// Moves the six limit boxes of the entry unit by `sign` x the on-peak value.
void ShiftLimits(float sign) {
    SetPeakForm& f = PeakEditor.Form;
    // Reads the unit the operator is entering; the setters called below carry the result to the
    // other one.
    const auto value = [&](int b) {
        const auto i = static_cast<std::size_t>(b);
        return f.Angstrom ? TypedBoxValue(f.Ang[i]) : TypedBoxValue(f.Spec[i]);
    };
    // With sign -1 an on-peak value of 50000 turns a high limit of 50500 into the offset 500, and
    // with sign +1 the offset 500 becomes 50500 again.
    const float onPeak = value(kOnPeak);
    // The range stops before the two step sizes, which are the same in absolute and relative
    // entry.
    for (int b = kHiPeak; b <= kPeakLoPeak; ++b) {
        const float v = value(b) + sign * onPeak;
        // On the way back to absolute, a sum of exactly zero leaves the box's text alone.
        if (sign > 0 && v == 0) continue;
        // Copied out before the box is written, because writing replaces the remembered value. A
        // box the operator typed into has none and is shifted by its text.
        const std::optional<double> kept = f.Spec[static_cast<std::size_t>(b)].Kept();
        if (f.Angstrom)
            SetPeakAngText(b, MiscAutoFormat(v));
        else if (kept)
            // A box left alone stays so: its offset from the on-peak position
            // and back is exact in double precision, both ends singles.
            FillPeakSpec(b, *kept + sign * static_cast<double>(onPeak));
        else
            SetPeakSpecText(b, MiscAutoFormat(v));
    }
}
}  // namespace

void GetPeakSetPeakRelative() { ShiftLimits(-1); }
void GetPeakSetPeakAbsolute() { ShiftLimits(1); }

void GetPeakSetPeakEnable() {
    SetPeakForm& f = PeakEditor.Form;
    f.SpecEnabled.fill(!f.Angstrom);
    f.AngEnabled.fill(f.Angstrom);
    // The on-peak angstrom box stays locked in both units, since it shows the wavelength of the
    // x-ray line and is never converted to a position.
    f.AngEnabled[kOnPeak] = false;
}

void GetPeakSetWavescanFullRange() {
    PeakEditorState& e = PeakEditor;
    SetPeakForm& f = e.Form;
    const int chan = e.Channel;
    const std::int16_t motor = Motor();
    float twoD = 0, k = 0;
    std::string element, xray;
    MiscGetCrystalParameters(e.Sample.Crystal[chan], twoD, k, element, xray);
    // Both are zero for absolute entry, so the subtractions below have an effect only when offsets
    // are being entered.
    const float onSpec = f.Relative ? TypedBoxValue(f.Spec[kOnPeak]) : 0;
    const float onAng = f.Relative ? TypedBoxValue(f.Ang[kOnPeak]) : 0;
    const float hi = XrayCalculatePositions(7, motor, 1, twoD, k, TypedBoxValue(f.Spec[kOnPeak]));
    const float lo = XrayCalculatePositions(8, motor, 1, twoD, k, TypedBoxValue(f.Spec[kOnPeak]));
    if (f.Angstrom) {
        const int mode = f.Relative ? 3 : 1;
        SetPeakAngText(kWaveHiPeak, MiscAutoFormat(XrayConvertSpecAng(mode, chan, hi, e.Sample) - onAng));
        SetPeakAngText(kWaveLoPeak, MiscAutoFormat(XrayConvertSpecAng(mode, chan, lo, e.Sample) - onAng));
    } else {
        // Written as proposals, as the values are computed from the on-peak box and not read from
        // stored parameters.
        ProposePeakSpec(kWaveHiPeak, hi - onSpec);
        ProposePeakSpec(kWaveLoPeak, lo - onSpec);
    }
}

void GetPeakUpdateOnPeak() {
    constexpr std::string_view title = "GetPeakUpdateOnPeak";
    PeakEditorState& e = PeakEditor;
    const int chan = e.Channel;
    const std::int16_t motor = Motor();
    // Refreshes the reading before it is used, so the question and the new on-peak value show the
    // same position.
    RealTimeGetMotorPosition(motor);
    const float position = Instrument.MotorPositions[motor];
    const SampleRecord& s = e.Sample;
    const std::string question = "Are you sure that you want to update the " + s.Symbol[chan] + " " + s.Xray[chan] +
                                 " on spectrometer " + std::to_string(motor) + " " + s.Crystal[chan] +
                                 " on peak position at " + MiscAutoFormat(s.OnPeak[chan]) +
                                 " with the current spectrometer position of " + MiscAutoFormat(position) + "?";
    const MsgBoxAnswer answer =
        Operator().MsgBox(question, MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2, title);
    // Any answer but Yes leaves the sample and the form untouched.
    if (answer != MsgBoxAnswer::Yes) return;
    e.Sample.OnPeak[chan] = position;
    // Both switches come before the fill: the limits convert to angstroms only in spectrometer
    // entry, and the position is absolute.
    SetPeakChooseAngstrom(false);
    SetPeakChooseRelative(false);
    // Also carries the limits along through GetPeakSetPeakUpdate. With 50000 stored and 50020
    // read, a stored limit of 50500 becomes 50520. Current itself changes only when the dialog is
    // saved.
    FillPeakSpec(kOnPeak, position);
}

void GetPeakMoveOnPeak() {
    constexpr std::string_view title = "GetPeakMoveOnPeak";
    PeakEditorState& e = PeakEditor;
    const int chan = e.Channel;
    const std::int16_t motor = Motor();
    const SampleRecord& s = e.Sample;
    MoveLoadCurrent();
    // The target is the sample's on-peak position, set by GetPeakLoadList or GetPeakUpdateOnPeak.
    // A position merely typed in the dialog is not used.
    MoveLoadMotor(motor, s.OnPeak[chan]);
    MoveLoadCrystal(motor, s.Crystal[chan]);
    // Starts the move only after both the position and the crystal have been loaded as targets.
    MoveStartMove(true);
    {
        Hourglass busy;
        // Enables the button again however the wait ends, by return or by exception. It is
        // declared after busy and so is destroyed first, which means the redraw happens before the
        // hourglass object goes.
        struct Reenable {
            ~Reenable() {
                PeakEditor.Form.UpdateOnPeakEnabled = true;
                Refresh();
            }
        } reenable;
        e.Form.UpdateOnPeakEnabled = false;
        Refresh();
        MoveWaitForMove(title, "The move of " + Tables.MotorLabels[motor]);
    }
    // Reached only when the wait returned normally, so a move that ended in an exception is not
    // recorded.
    RecalbUpdateElementXrayPositions(motor, s.Symbol[chan], s.Xray[chan], s.Crystal[chan]);
    RecalbAppendSampleToELMFile(s);
}

std::string GetPeakSetPeakRow() {
    const PeakEditorState& e = PeakEditor;
    // Guards the array access when no valid row has been picked; the caller then gets an empty
    // name.
    if (e.Channel < 1 || e.Channel > MAXCHAN) return {};
    return Trim(e.Sample.Symbol[e.Channel] + " " + e.Sample.Xray[e.Channel]);
}

std::string GetPeakPositionRange(float& low, float& high) {
    // The limits come back through the two references and the return value is their wording for
    // refusals, so the numbers tested and the text shown have one source.
    const std::int16_t motor = Motor();
    const QuantityRange travel = MiscMotorTravel(motor);
    low = static_cast<float>(travel.Low);
    high = static_cast<float>(travel.High);
    return MiscMotorTravelText(motor, true);
}

void GetPeakSetPeakSave() {
    constexpr std::string_view title = "GetPeakSetPeakSave";
    PeakEditorState& e = PeakEditor;
    const int chan = e.Channel;
    const std::int16_t motor = Motor();
    // Must precede all reading of the boxes: the tests and the stored parameters are in absolute
    // positions, while the limits may still hold offsets.
    SetPeakChooseRelative(false);
    MiscDoEvents(1);
    const SetPeakForm& f = e.Form;
    const std::string number = std::to_string(motor);
    float motLo = 0, motHi = 0;
    const std::string positionRange = GetPeakPositionRange(motLo, motHi);
    // The smallest start size is one 6000th of the travel. For limits of 60000 and 240000 the
    // travel is 180000, so a start size below 30 is refused, and so is one above 180000.
    const float least = std::fabs(motHi - motLo) / 6000.0f;
    const float travel = std::fabs(motHi - motLo);
    const std::string startRange = "greater than " + MiscAutoFormat(least) + " and at most " + MiscAutoFormat(travel);
    // Every refusal names the channel's element and the box, as the grid
    // row and the dialog show them, and the text typed there.
    const std::string element = GetPeakSetPeakRow() + " ";
    const auto named = [&](const std::string& refusal, std::string_view caption, const std::string& text) {
        return refusal + ": " + element + std::string(caption) + " " + Trim(text);
    };
    // Every box is read whole first: text that is no number, or a number no
    // single carries, is refused naming the box; the ranges are then tested
    // in the dialog's own order with its own words.
    const auto read = [&](const ShownNumber& text, std::string_view caption, std::string_view range,
                          const std::string& outside) {
        const std::string named = element + std::string(caption);
        return CheckedShownSingle(title,
                                  {.Caption = named,
                                   .Low = -kPeakEditorMostSingle,
                                   .High = kPeakEditorMostSingle,
                                   .Range = std::string(range)},
                                  text, outside);
    };
    // With angstroms chosen the operator typed there: such a box that is no
    // number converts nothing, and must not let its twin's old value pass.
    if (f.Angstrom) {
        // Starts after the on-peak box, which takes no typing in angstroms. The numbers read are
        // discarded; the save works with the spectrometer twins.
        for (int b = kHiPeak; b < kPeakBoxes; ++b) {
            const std::string caption = kCaptions[static_cast<std::size_t>(b)] + " (angstroms)";
            read(f.Ang[static_cast<std::size_t>(b)], caption, "a number of angstroms",
                 element + caption + " " + Trim(f.Ang[static_cast<std::size_t>(b)]) + " is out of range");
        }
    }
    const auto positionRefusal = [&](int box) {
        return named("Spectrometer on/hi/lo/wavescan/peakscan position is out of range for spectrometer " + number +
                         " " + "(must be " + positionRange + ")",
                     kCaptions[static_cast<std::size_t>(box)], f.Spec[static_cast<std::size_t>(box)]);
    };
    // A step as the operator typed it: with angstroms chosen, the angstrom
    // box and the spectrometer units it converts to.
    const auto typedStep = [&](int box) {
        // In angstrom entry the range that failed is in spectrometer units, so the converted
        // number is given beside the typed one.
        const auto i = static_cast<std::size_t>(box);
        return f.Angstrom ? Trim(f.Ang[i]) + " angstroms (" + Trim(f.Spec[i].Text()) + ")" : Trim(f.Spec[i].Text());
    };
    const std::string stepRule = "Spectrometer peak start or stop size is out of range for spectrometer " + number +
                                 ". " + "Start size must be greater than " + MiscAutoFormat(least) +
                                 " and stop size must be less than the start size and greater than zero";
    const auto stepRefusal = [&](int box) {
        return named(stepRule, kCaptions[static_cast<std::size_t>(box)], typedStep(box));
    };
    // All nine boxes are collected here first, and nothing is written to Current until every later
    // test has passed.
    std::array<float, kPeakBoxes> v{};
    for (int b = 0; b < kPeakBoxes; ++b) {
        const auto i = static_cast<std::size_t>(b);
        v[i] = IsStep(b)
                   ? read(f.Spec[i], kCaptions[i],
                          b == kStartSize ? startRange : "less than the start size and greater than zero",
                          stepRefusal(b))
                   : read(f.Spec[i], kCaptions[i], positionRange, positionRefusal(b));
    }
    const auto inBounds = [&](int box) {
        if (!MiscMotorInBounds(motor, v[static_cast<std::size_t>(box)])) Fail(title, positionRefusal(box));
    };
    const auto ordered = [&](int hi, int lo) {
        // Equal limits are refused too, as such a scan would cover no distance.
        if (v[static_cast<std::size_t>(lo)] >= v[static_cast<std::size_t>(hi)])
            Fail(title, "Spectrometer wavescan or peakscan high limit is equal to or lower than low limit: " +
                            element + kCaptions[static_cast<std::size_t>(hi)] + " " +
                            Trim(f.Spec[static_cast<std::size_t>(hi)].Text()) + ", " +
                            kCaptions[static_cast<std::size_t>(lo)] + " " +
                            Trim(f.Spec[static_cast<std::size_t>(lo)].Text()));
    };
    // A scan of fewer than two points has no step; a peak scan keeps at most
    // 50 points, so more are refused, never cut.
    // The box as its refusal names it, with the channel's element.
    const auto box = [&](const QuantityRange& q, std::string& caption, std::string_view own) {
        // The text is written to a string of the enclosing function, so it outlives this call and
        // the range returned may refer to it. Each check finishes before the next one reuses the
        // string.
        caption = element + std::string(own);
        return q.Box(caption);
    };
    std::string caption;
    const auto points = [&](const std::string& text, const char* own, const char* what, const QuantityRange& q) {
        const double p =
            CheckedTypedNumber(title, box(q, caption, own), text,
                               named(std::string("Number of ") + what + " points must be " + q.RangeText(), own, text));
        return static_cast<std::int16_t>(std::nearbyint(p));
    };
    // On, Hi and Lo Peak are tested against the travel alone, with no order required among them.
    // Only the two scan pairs must run from low to high.
    inBounds(kOnPeak);
    inBounds(kHiPeak);
    inBounds(kLoPeak);
    // A limit beyond the travel is named before the pair's order is
    // tested, which it would otherwise hide.
    inBounds(kWaveHiPeak);
    inBounds(kWaveLoPeak);
    ordered(kWaveHiPeak, kWaveLoPeak);
    const std::int16_t wavePoints = points(f.WavePoints, "Wavescan Points", "wavescan", quantity::kWavescanPoints);
    inBounds(kPeakHiPeak);
    inBounds(kPeakLoPeak);
    ordered(kPeakHiPeak, kPeakLoPeak);
    const std::int16_t peakPoints = points(f.PeakPoints, "Peakscan Points", "peakscan", quantity::kPeakscanPoints);
    // Together these tests require stop above zero, start above stop, and start between the least
    // step and the whole travel. With a least step of 30, sizes of 100 and 10 pass, while 100 and
    // 100 are refused as a pair.
    const float start = v[kStartSize], stop = v[kStopSize];
    if (start < least) Fail(title, stepRefusal(kStartSize));
    if (stop <= 0) Fail(title, stepRefusal(kStopSize));
    // The pair is out of order: both texts are named.
    if (start <= stop)
        Fail(title, stepRefusal(kStartSize) + ", " + kCaptions[kStopSize] + " " + typedStep(kStopSize));
    // A first step beyond the whole travel would leave the spectrometer.
    if (start > travel)
        Fail(title, named("Spectrometer peak start size is out of range for spectrometer " + number + " (must be " +
                              startRange + ")",
                          kCaptions[kStartSize], typedStep(kStartSize)));
    const QuantityRange& pbRange = quantity::kMinimumPeakToBackground;
    const float pb = CheckedShownSingle(
        title, box(pbRange, caption, "Minimum P/B"), f.MinPB,
        named("Spectrometer minimum P/B is out of range for spectrometer " + number + " (must be " +
                  pbRange.RangeText() + ")",
              "Minimum P/B", f.MinPB));
    const QuantityRange& countsRange = quantity::kMinimumPeakCounts;
    const float counts = CheckedShownSingle(
        title, box(countsRange, caption, "Minimum Peak Counts (cps)"), f.MinPeakCounts,
        named("Spectrometer minimum peak Counts is out of range for spectrometer " + number + " (must be " +
                  countsRange.RangeText() + ")",
              "Minimum Peak Counts (cps)", f.MinPeakCounts));
    const QuantityRange& triesRange = quantity::kPeakingAttempts;
    // Read as a double and rounded to a whole number when stored, with halves going to the even
    // one: 2.5 becomes 2 and 3.5 becomes 4 in the default rounding mode.
    const double tries = CheckedTypedNumber(
        title, box(triesRange, caption, "Maximum Peaking Attempts"), f.MaxTry,
        named("Spectrometer maximum peak try is out of range for spectrometer " + number + " (must be " +
                  triesRange.RangeText() + ")",
              "Maximum Peaking Attempts", f.MaxTry));

    // From here on nothing is refused, so the channel's parameters change together or not at all.
    // They stay in the editor until GetPeakSaveAll stores them.
    CurrentParameterArrays& c = PeakEditor.Current;
    for (int b = 0; b < kPeakBoxes; ++b) CurrentOf(b)[chan] = v[static_cast<std::size_t>(b)];
    c.CurWaveScanPoint[chan] = wavePoints;
    c.CurPeakScanPoint[chan] = peakPoints;
    c.CurMinimumPeakToBackground[chan] = pb;
    c.CurMinimumPeakCount[chan] = counts;
    c.CurMaximumPeakAttempt[chan] = RoundPeakEven(static_cast<float>(tries));
    // Rebuilds the list in the view the operator had open, which also copies the new on-peak
    // position to the sample and renews the offsets.
    GetPeakLoadList(e.View);
}

}  // namespace tarvelin
