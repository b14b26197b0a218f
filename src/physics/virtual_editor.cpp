/*
 * Edits virtual standards: the intensity of an element is estimated from the intensities of two
 * fit elements, along a straight line in atomic number. The shared state is VirtualEditor, which
 * holds the work record, the texts and selections of the form, and the list of stored entries.
 * VirtualLoad sets defaults and fills the list, VirtualUpdate copies the record to the form, and
 * VirtualSave checks the form and copies it back. VirtualCreate reads the record and not the form,
 * so edits must go through VirtualSave first; it then calculates, stores and reloads the list.
 * Selecting a stored entry parses its text line back into the record.
 */
#include "physics/virtual_editor.h"

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "base/analysis_record.h"
#include "base/config_tables.h"
#include "base/errors.h"
#include "base/file_info_globals.h"
#include "base/globals.h"
#include "base/hardware_lookups.h"
#include "base/log.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/quantity_ranges.h"
#include "base/sample_record.h"
#include "base/search.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/typed_number.h"
#include "physics/spectrometer_positions.h"
#include "physics/zaf_iteration.h"
#include "physics/zaf_record.h"

namespace tarvelin {

namespace {

// The index in the symbol table is used as the atomic number throughout; the callers take 0 as no
// match.
std::int16_t ElementOf(const std::string& text) {
    return IPOS1(MAXELM, Trim(text), Tables.ElementSymbols);
}
std::int16_t XrayOf(const std::string& text) { return IPOS1(MAXRAY, Trim(text), Vocabularies.XrayNames); }
// A number outside the table gives an empty text, so a record with no element yet can still be
// shown.
std::string VirtualEditorSymbolOf(int z) { return z >= 1 && z <= MAXELM ? Tables.ElementSymbols[z] : std::string(); }
std::string DisplayOf(int z) { return z >= 1 && z <= MAXELM ? Tables.ElementDisplaySymbols[z] : std::string(); }

// The scaler of tunable spectrometer `motor`.
int VirtualEditorScalerOf(int motor) { return Settings.NumberOfFixedSpecs + motor; }
// Tunable spectrometers are numbered after the fixed ones: with 2 fixed, motor 1 is scaler 3. A
// motor below 1 has no crystals, which keeps motor 0 from picking up the last fixed spectrometer.
int CrystalCount(int motor) {
    const int scaler = VirtualEditorScalerOf(motor);
    if (motor < 1 || scaler < 1 || scaler > MAXSPEC) return 0;
    return std::min<int>(Tables.NumberOfCrystals[scaler], MAXCRYS);
}
// The result is the position on this one spectrometer, so an index has no meaning without its
// motor. A blank name returns 0 before the search and cannot match a blank table entry.
std::int16_t CrystalIndex(int motor, const std::string& name) {
    const std::string t = Trim(name);
    if (t.empty()) return 0;
    for (int c = 1; c <= CrystalCount(motor); ++c)
        if (MiscStringsAreSame(Tables.CrystalNames[VirtualEditorScalerOf(motor)][c], t))
            return static_cast<std::int16_t>(c);
    return 0;
}
std::string CrystalName(int motor, int crystal) {
    return crystal >= 1 && crystal <= CrystalCount(motor) ? Tables.CrystalNames[VirtualEditorScalerOf(motor)][crystal]
                                                          : std::string();
}

std::optional<double> Number(const std::string& text) { return TypedNumber(text); }

// The result is a row of the standards list, counted from 0, or -1 when the number is not listed;
// VirtualSave treats -1 as nothing selected.
int FocusOf(std::int16_t number) {
    const auto& list = VirtualEditor.Standards;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Number == number) return static_cast<int>(i);
    return -1;
}

void RefillList() {
    VirtualEditor.ListVirtual = DataVirtualLoad();
    // The selection is dropped because after a reload the old row may hold another entry or none.
    VirtualEditor.ListVirtualIndex = -1;
}

// The standard k-factor of `element` in standard `number` at the record's
// conditions; `line` is the line computed for that element (empty: its
// default). `fit` names a fit standard, whose element must be present above 0 %.
float VirtualGetZAF(std::int16_t number, std::int16_t element, const std::string& line, bool fit) {
    static constexpr std::string_view title = "VirtualGetZAF";
    const VirtualRecord& v = VirtualEditor.VirtualWork;
    auto standard = std::make_unique<SampleRecord>();
    StandardGetMDBStandard(number, *standard);
    SampleRecord& t = *standard;
    // The intensity is stored for these conditions, so the k-factors are
    // computed at them and not at the run's defaults.
    const float kilovolts = v.VirKilovolts;
    const float takeOff = v.VirTakeoff > 0 ? v.VirTakeoff : Settings.DefaultTakeOff;
    t.KiloVolts = kilovolts;
    t.TakeOffs = takeOff;
    int chan = 0;
    // The conditions are written for each channel as well as for the whole sample, so the two
    // cannot disagree. The search takes the first analysed channel with the symbol; a channel past
    // the analysed ones does not count.
    for (int i = 1; i <= t.ChannelCount; ++i) {
        t.KiloVoltsArray[i] = kilovolts;
        t.TakeOffArray[i] = takeOff;
        if (chan == 0 && i <= t.AnalyzedChannelCount && MiscStringsAreSame(t.Symbol[i], VirtualEditorSymbolOf(element)))
            chan = i;
    }
    if (chan == 0)
        Fail(title, "Element " + DisplayOf(element) + " was not found in standard " + Str(static_cast<int>(number)));
    if (!line.empty()) t.Xray[chan] = line;
    // Written as a negation so that NaN is refused along with zero and negative percentages.
    if (fit && !(t.ElmPercent[chan] > 0))
        Fail(title, "Element " + DisplayOf(element) + " is not present in fit standard " +
                        Str(static_cast<int>(number)) + " (0 weight percent), so no pure element intensity can be " +
                        "calculated from it");
    // The copy is taken after the conditions and the line are set, so both samples handed to
    // ZAFStd agree. Each channel of the copy is assigned to this same standard, which makes the
    // standard its own reference.
    auto calc = std::make_unique<SampleRecord>(t);
    for (int i = 1; i <= calc->ChannelCount; ++i) calc->StdAssign[i] = t.Numbers;
    auto analysis = std::make_unique<AnalysisRecord>();
    InitStandards(*analysis);
    // The calculation works on its own copy of the shared ZAF record, and the large records live
    // on the heap to spare the stack.
    auto zaf = std::make_unique<ZAFRecord>(ZAF);
    ZAFStd(1, *analysis, *calc, t, *zaf);
    const float k = analysis->StdKFactors[chan];
    // A fit k-factor is later a divisor and must be above 0. The virtual element's k-factor only
    // multiplies, so 0 is accepted there and gives an intensity of 0.
    if (!std::isfinite(k) || (fit && !(k > 0)))
        Fail(title, "Invalid k-factor for element " + DisplayOf(element) + " in standard " +
                        Str(static_cast<int>(number)));
    return k;
}

}  // namespace

// Both refusals come before anything in the editor is touched. The standard index is loaded before
// the defaults because three of them are taken from it.
void VirtualLoad() {
    static constexpr std::string_view title = "VirtualLoad";
    if (FileInfo.RunFileVersion <= 5.36f)
        Fail(title, "Data file version number is too old for this feature. Create a new file and try again.");
    if (Settings.NumberOfTunableSpecs == 0) Fail(title, "No tunable spectrometers present");
    auto& e = VirtualEditor;
    auto& v = e.VirtualWork;
    StandardGetMDBIndex();
    e.Standards = StandardLoadList();
    // A row past the end of the index gives 0. With only two standards in the index the second fit
    // standard therefore stays 0, and VirtualCreate refuses it until one is chosen.
    auto indexNumber = [](int row) {
        return row <= StandardIndex.StandardIndexCount ? StandardIndex.StandardIndexNumbers[row] : std::int16_t{0};
    };
    // Only fields that are still 0 get a default, so choices already in the work record survive a
    // new load. Line and crystal get none here; VirtualUpdate fills their form fields from the
    // element's defaults.
    if (v.VirMotor == 0) v.VirMotor = 1;
    // Atomic number 18 lies midway between the default fit elements 17 and 19, so the defaults
    // describe an interpolation.
    if (v.VirElement == 0) v.VirElement = 18;
    if (v.VirFitElement1 == 0) v.VirFitElement1 = 17;
    if (v.VirFitElement2 == 0) v.VirFitElement2 = 19;
    if (v.VirTakeoff == 0) v.VirTakeoff = Settings.DefaultTakeOff;
    if (v.VirKilovolts == 0) v.VirKilovolts = Settings.DefaultKiloVolts;
    if (v.VirStandard == 0) v.VirStandard = indexNumber(2);
    if (v.VirFitStandard1 == 0) v.VirFitStandard1 = indexNumber(1);
    if (v.VirFitStandard2 == 0) v.VirFitStandard2 = indexNumber(3);
    RefillList();
    // The last stored entry, if there is one, replaces the defaults just set.
    if (!e.ListVirtual.empty()) {
        e.ListVirtualIndex = static_cast<int>(e.ListVirtual.size()) - 1;
        VirtualGet();
    }
    // VirtualGet has already refreshed the form when the list has entries; this call is what fills
    // it when the list is empty.
    VirtualUpdate();
}

void VirtualUpdate() {
    auto& e = VirtualEditor;
    const VirtualRecord& v = e.VirtualWork;
    e.ComboElement = VirtualEditorSymbolOf(v.VirElement);
    e.ComboXRay = v.VirXray >= 1 && v.VirXray <= MAXRAY ? Vocabularies.XrayNames[v.VirXray] : std::string();
    e.ComboMotor = v.VirMotor > 0 ? StrNoBlank(static_cast<int>(v.VirMotor)) : std::string();
    e.ComboCrystal = CrystalName(v.VirMotor, v.VirCrystal);
    e.ComboFitElement1 = VirtualEditorSymbolOf(v.VirFitElement1);
    e.ComboFitElement2 = VirtualEditorSymbolOf(v.VirFitElement2);
    // The shown text may be rounded, so the value itself is handed over with it.
    const auto shown = [](float value) { return ShownNumber::Of(value, Trim(MiscAutoFormat(value))); };
    e.TextKilovolts = shown(v.VirKilovolts);
    e.TextFitIntensity1 = shown(v.VirFitIntensity1);
    e.TextFitIntensity2 = shown(v.VirFitIntensity2);
    e.ListStandard = FocusOf(v.VirStandard);
    e.ListFitStandard1 = FocusOf(v.VirFitStandard1);
    e.ListFitStandard2 = FocusOf(v.VirFitStandard2);
    // These two read the element, line, motor and crystal fields just written, so they must come
    // last. They fill in only what the record left blank or what does not fit the spectrometer.
    VirtualElementUpdate();
    VirtualMotorUpdate();
}

void VirtualElementUpdate() {
    auto& e = VirtualEditor;
    const std::int16_t z = ElementOf(e.ComboElement);
    if (z == 0) return;
    // An element that differs from the one in the work record brings its own default line, since
    // the old line belonged to another element. During VirtualUpdate the two agree, so a stored
    // line is kept.
    if (Trim(e.ComboXRay).empty() || z != e.VirtualWork.VirElement) e.ComboXRay = Tables.ElementDefaultXrays[z];
}

void VirtualMotorUpdate() {
    auto& e = VirtualEditor;
    const std::optional<double> m = Number(e.ComboMotor);
    // A missing or out-of-range number becomes motor 0, which has no crystals and so empties the
    // list. A fraction is cut while typing: 1.5 lists the crystals of spectrometer 1, and
    // VirtualSave refuses it later.
    const int motor = m && *m >= 1 && *m <= Settings.NumberOfTunableSpecs ? static_cast<int>(*m) : 0;
    e.CrystalItems.clear();
    for (int c = 1; c <= CrystalCount(motor); ++c) e.CrystalItems.push_back(CrystalName(motor, c));
    // A crystal the new spectrometer lacks is cleared first, which lets the element's default take
    // its place below. One that is available there is kept.
    if (CrystalIndex(motor, e.ComboCrystal) == 0) e.ComboCrystal.clear();
    const std::int16_t z = ElementOf(e.ComboElement);
    if (z == 0 || !Trim(e.ComboCrystal).empty()) return;
    // The default is taken only if this spectrometer has it; otherwise the field stays blank and
    // VirtualSave asks for a crystal.
    if (CrystalIndex(motor, Tables.ElementDefaultCrystals[z]) > 0)
        e.ComboCrystal = CrystalName(motor, CrystalIndex(motor, Tables.ElementDefaultCrystals[z]));
}

TypedBox VirtualSpectrometerBox() {
    // At least 1, so that the range never reads 1 to 0 when there is no tunable spectrometer.
    const int tunable = std::max<int>(Settings.NumberOfTunableSpecs, 1);
    return {.Caption = "Spectrometer", .Low = 1, .High = static_cast<double>(tunable)};
}

void VirtualSave() {
    static constexpr std::string_view title = "VirtualSave";
    auto& e = VirtualEditor;
    // Every field is checked on a copy: a refusal leaves the work record as
    // it was.
    VirtualRecord v = e.VirtualWork;
    // The typed numbers first, each naming its box.
    v.VirKilovolts = CheckedShownSingle(title, quantity::kKilovolts.Box("Kilovolts"), e.TextKilovolts);
    // A blank intensity is none yet: it stays 0, which the calculation
    // refuses; anything else typed must be a number.
    const auto intensity = [&](std::string_view caption, const ShownNumber& text) {
        // Trimming first makes a field of blanks count as empty.
        if (Trim(text.Text()).empty()) return 0.0f;
        return CheckedShownSingle(
            title, {.Caption = std::string(caption), .Low = 0, .High = std::numeric_limits<float>::max()}, text);
    };
    v.VirFitIntensity1 = intensity("Fit intensity 1", e.TextFitIntensity1);
    v.VirFitIntensity2 = intensity("Fit intensity 2", e.TextFitIntensity2);
    const std::int16_t z = ElementOf(e.ComboElement);
    if (z == 0) Fail(title, "Invalid vitual element");
    v.VirElement = z;
    const std::int16_t x = XrayOf(e.ComboXRay);
    if (x == 0) Fail(title, "Invalid virtual xray");
    std::string line = Vocabularies.XrayNames[x];
    float keV = 0, angstroms = 0;
    // The energy and wavelength are not used afterwards. The line enters the copy only if this
    // call returns.
    XrayGetKevLambda(VirtualEditorSymbolOf(z), line, keV, angstroms);
    v.VirXray = x;
    const TypedBox spectrometer = VirtualSpectrometerBox();
    const double m = CheckedTypedNumber(title, spectrometer, e.ComboMotor);
    // The range check alone would let 1.5 through, and the cast below would silently turn it into
    // spectrometer 1.
    if (m != std::floor(m))
        Fail(title, spectrometer.Caption + " " + Trim(e.ComboMotor) +
                        " is not a whole number (must be a whole number " + spectrometer.RangeText() + ")");
    v.VirMotor = static_cast<std::int16_t>(m);
    // Looked up on the motor just accepted, so the motor has to be settled before the crystal.
    const std::int16_t c = CrystalIndex(v.VirMotor, e.ComboCrystal);
    if (c == 0) Fail(title, "Invalid crystal or crystal not available for this spectrometer");
    float twoD = 0, k = 0;
    std::string crystalElement, crystalXray;
    // As with the line above, the returned values are dropped and the crystal is stored only after
    // the call has returned.
    MiscGetCrystalParameters(CrystalName(v.VirMotor, c), twoD, k, crystalElement, crystalXray);
    v.VirCrystal = c;
    const std::int16_t f1 = ElementOf(e.ComboFitElement1), f2 = ElementOf(e.ComboFitElement2);
    if (f1 == 0 || f2 == 0) Fail(title, "Invalid fit element");
    v.VirFitElement1 = f1;
    v.VirFitElement2 = f2;
    // With no row selected the standard already in the record is kept.
    auto focused = [&](int index, std::int16_t& out) {
        if (index >= 0 && index < static_cast<int>(e.Standards.size()))
            out = e.Standards[static_cast<std::size_t>(index)].Number;
    };
    focused(e.ListStandard, v.VirStandard);
    focused(e.ListFitStandard1, v.VirFitStandard1);
    focused(e.ListFitStandard2, v.VirFitStandard2);
    // The only write to the work record, reached after the last check has passed.
    e.VirtualWork = v;
}

// Works on the record alone. The cheap checks come first and each protects a later step: the motor
// is proved valid before its crystals are counted, and the fit elements are proved different
// before their atomic numbers are subtracted in a divisor.
void VirtualCreate() {
    static constexpr std::string_view title = "VirtualCreate";
    const VirtualRecord& v = VirtualEditor.VirtualWork;
    if (v.VirElement < 1 || v.VirElement > MAXELM) Fail(title, "Invalid virtual element");
    if (v.VirXray < 1 || v.VirXray > MAXRAY) Fail(title, "Invalid virtual x-ray");
    if (v.VirMotor < 1 || v.VirMotor > Settings.NumberOfTunableSpecs) Fail(title, "Invalid spectrometer number");
    if (v.VirCrystal < 1 || v.VirCrystal > CrystalCount(v.VirMotor)) Fail(title, "Invalid spectrometer crystal");
    // A fit element equal to the virtual one would mean its intensity is already known, leaving
    // nothing to estimate.
    if (v.VirElement == v.VirFitElement1 || v.VirElement == v.VirFitElement2)
        Fail(title, "Virtual element is same as one of the fit elements");
    if (v.VirFitElement1 < 1 || v.VirFitElement1 > MAXELM || v.VirFitElement2 < 1 || v.VirFitElement2 > MAXELM)
        Fail(title, "Invalid fit element");
    if (v.VirFitElement1 == v.VirFitElement2) Fail(title, "Fit elements are the same");
    if (v.VirStandard <= 0) Fail(title, "Invalid virtual standard");
    if (v.VirFitStandard1 <= 0 || v.VirFitStandard2 <= 0) Fail(title, "Invalid fit standard");
    if (v.VirFitIntensity1 <= 0 || v.VirFitIntensity2 <= 0) Fail(title, "Invalid fit intensity");
    const struct {
        std::int16_t standard, element;
    } checks[] = {{v.VirStandard, v.VirElement}, {v.VirFitStandard1, v.VirFitElement1},
                  {v.VirFitStandard2, v.VirFitElement2}};
    // Each of the three elements must occur in its own standard before a calculation is started.
    // This looks through all channels, while VirtualGetZAF accepts only the analysed ones and
    // reports a miss itself.
    for (const auto& c : checks) {
        auto s = std::make_unique<SampleRecord>();
        StandardGetMDBStandard(c.standard, *s);
        bool found = false;
        for (int i = 1; i <= s->ChannelCount; ++i)
            found = found || MiscStringsAreSame(s->Symbol[i], VirtualEditorSymbolOf(c.element));
        if (!found)
            Fail(title, "Element " + DisplayOf(c.element) + " was not found in standard " +
                            Str(static_cast<int>(c.standard)));
    }
    VirtualCalculate();
    // `v` refers to the work record that VirtualCalculate has just updated, so the new k-ratios
    // and intensity are stored with it. A failure in the calculation leaves before this line and
    // nothing is stored.
    DataVirtualSave(v);
    RefillList();
}

void VirtualCalculate() {
    VirtualRecord& v = VirtualEditor.VirtualWork;
    const std::string line = v.VirXray >= 1 && v.VirXray <= MAXRAY ? Vocabularies.XrayNames[v.VirXray] : std::string();
    // Results go to a copy, so if one of the three k-factors or the fit fails, the record does not
    // end up with a mix of old and new values.
    VirtualRecord work = v;
    work.VirKRatio = VirtualGetZAF(v.VirStandard, v.VirElement, line, false);
    // Only the virtual element passes its line; the empty text leaves each fit element on the line
    // its standard was loaded with.
    work.VirFitKRatio1 = VirtualGetZAF(v.VirFitStandard1, v.VirFitElement1, {}, true);
    work.VirFitKRatio2 = VirtualGetZAF(v.VirFitStandard2, v.VirFitElement2, {}, true);
    VirtualCalculateIntensity(work);
    v = work;
    // The log below is extra output for debug mode; the results are already in the record.
    if (!Flags.DebugMode) return;
    IOWriteLog("Element: " + DisplayOf(v.VirElement));
    IOWriteLog("Xray: " + line);
    IOWriteLog("Spectrometer: " + Str(static_cast<int>(v.VirMotor)));
    IOWriteLog("Crystal: " + CrystalName(v.VirMotor, v.VirCrystal));
    IOWriteLog("Standard: " + Str(static_cast<int>(v.VirStandard)));
    IOWriteLog("Takeoff: " + Str(v.VirTakeoff));
    IOWriteLog("Kilovolts: " + Str(v.VirKilovolts));
    IOWriteLog("");
    IOWriteLog("Fit Element 1: " + DisplayOf(v.VirFitElement1));
    IOWriteLog("Fit Standard 1: " + Str(static_cast<int>(v.VirFitStandard1)));
    IOWriteLog("Fit Intensity 1: " + Str(v.VirFitIntensity1));
    IOWriteLog("Fit Element 2: " + DisplayOf(v.VirFitElement2));
    IOWriteLog("Fit Standard 2: " + Str(static_cast<int>(v.VirFitStandard2)));
    IOWriteLog("Fit Intensity 2: " + Str(v.VirFitIntensity2));
    IOWriteLog("");
    IOWriteLog("K-ratio: " + Str(v.VirKRatio));
    IOWriteLog("Fit K-ratio 1: " + Str(v.VirFitKRatio1));
    IOWriteLog("Fit K-ratio 2: " + Str(v.VirFitKRatio2));
    IOWriteLog("");
    // The divisions need no test here, because both fit k-ratios were required to be above 0
    // before the results were stored. The virtual k-ratio may be 0, hence the condition two lines
    // on.
    IOWriteLog("Fit Intensity 1 (pure): " + Str(v.VirFitIntensity1 / v.VirFitKRatio1));
    IOWriteLog("Fit Intensity 2 (pure): " + Str(v.VirFitIntensity2 / v.VirFitKRatio2));
    if (v.VirKRatio != 0) IOWriteLog("Interpolated Virtual Intensity (pure): " + Str(v.VirIntensity / v.VirKRatio));
    IOWriteLog("Interpolated Virtual Intensity: " + Str(v.VirIntensity));
}

// Dividing a fit intensity by its k-ratio gives the intensity of the pure element. With fit
// elements 17 and 19, intensities 50 and 90 and k-ratios 0.5 and 0.6, the pure values are 100 and
// 150. Element 18 lies halfway, at 125, and a k-ratio of 0.4 brings it to 50 in its standard.
void VirtualCalculateIntensity(VirtualRecord& v) {
    static constexpr std::string_view title = "VirtualCalculateIntensity";
    // Equal fit elements would make the divisor of the slope 0.
    if (v.VirFitElement2 == v.VirFitElement1) Fail(title, "Unable to calculate virtual intensity fit");
    if (!(v.VirFitKRatio1 > 0) || !(v.VirFitKRatio2 > 0)) Fail(title, "Unable to calculate virtual intensity fit");
    const float p1 = v.VirFitIntensity1 / v.VirFitKRatio1;
    const float p2 = v.VirFitIntensity2 / v.VirFitKRatio2;
    // Nothing requires the virtual element to lie between the two: outside them the same line
    // extrapolates.
    const float pv = p1 + (p2 - p1) * static_cast<float>(v.VirElement - v.VirFitElement1) /
                              static_cast<float>(v.VirFitElement2 - v.VirFitElement1);
    const float intensity = pv * v.VirKRatio;
    // Very small k-ratios can push the quotients past the float range; such a result is refused
    // and the old intensity kept.
    if (!std::isfinite(intensity)) Fail(title, "Unable to calculate virtual intensity fit");
    v.VirIntensity = intensity;
}

// Reads one list line by position: element, line, spectrometer, crystal, standard and kilovolts,
// then a label word, element, standard and intensity for each of the two fits. The order of the
// calls to `word` is the format, so a field added to the stored line needs a matching call here.
// Text after the second intensity is left unread.
void VirtualParse(const std::string& text, VirtualRecord& v) {
    static constexpr std::string_view title = "VirtualParse";
    std::string rest = text;
    // Takes the next word from `rest`; runs of blanks count as one separator because of the trim,
    // and past the end the word is empty. Surrounding quotes are removed, with the length test
    // keeping a lone quote from being taken as a pair.
    auto word = [&] {
        rest = Trim(rest);
        const std::size_t end = rest.find(' ');
        std::string w = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
        if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
        return LCase(w);
    };
    // An unreadable or infinite number becomes 0, which the test after each field then reports
    // under that field's name.
    auto number = [&](const std::string& w) {
        const std::optional<double> n = ParseNumber(w);
        return n && std::isfinite(*n) ? *n : 0.0;
    };
    // Starts from the caller's record, so fields that the line does not carry, such as the
    // takeoff, keep the value they had there.
    VirtualRecord r = v;
    r.VirElement = ElementOf(word());
    if (r.VirElement == 0) Fail(title, "Virtual element was invalid- unable to load");
    r.VirXray = XrayOf(word());
    if (r.VirXray == 0) Fail(title, "Virtual x-ray was invalid- unable to load");
    r.VirMotor = static_cast<std::int16_t>(number(word()));
    if (r.VirMotor == 0) Fail(title, "Virtual spectrometer was invalid- unable to load");
    // The crystal name is looked up on the spectrometer just read, so the motor must come before
    // it in the line.
    r.VirCrystal = CrystalIndex(r.VirMotor, word());
    if (r.VirCrystal == 0) Fail(title, "Virtual crystal was invalid- unable to load");
    r.VirStandard = static_cast<std::int16_t>(number(word()));
    if (r.VirStandard == 0) Fail(title, "Virtual standard was invalid- unable to load");
    const double kilovolts = number(word());
    if (!quantity::kKilovolts.HoldsSingle(kilovolts)) Fail(title, "Virtual kilovolts is invalid- unable to load");
    r.VirKilovolts = static_cast<float>(kilovolts);
    // The label word is skipped without a check of what it says.
    word();  // "Fit1:"
    r.VirFitElement1 = ElementOf(word());
    if (r.VirFitElement1 == 0) Fail(title, "Virtual fit element was invalid- unable to load");
    r.VirFitStandard1 = static_cast<std::int16_t>(number(word()));
    if (r.VirFitStandard1 == 0) Fail(title, "Virtual fit standard was invalid- unable to load");
    r.VirFitIntensity1 = static_cast<float>(number(word()));
    if (r.VirFitIntensity1 == 0) Fail(title, "Virtual fit intensity was invalid- unable to load");
    word();  // "Fit2:"
    r.VirFitElement2 = ElementOf(word());
    if (r.VirFitElement2 == 0) Fail(title, "Virtual fit element was invalid- unable to load");
    r.VirFitStandard2 = static_cast<std::int16_t>(number(word()));
    if (r.VirFitStandard2 == 0) Fail(title, "Virtual fit standard was invalid- unable to load");
    r.VirFitIntensity2 = static_cast<float>(number(word()));
    if (r.VirFitIntensity2 == 0) Fail(title, "Virtual fit intensity was invalid- unable to load");
    // Reached only when each field was accepted, so a refused line leaves the caller's record
    // unchanged.
    v = r;
}

// Does nothing without a valid selection. The line is parsed into a new record, so nothing from
// the entry shown before carries over, and a line that is refused leaves both the work record and
// the form as they were.
void VirtualGet() {
    auto& e = VirtualEditor;
    if (e.ListVirtualIndex < 0 || e.ListVirtualIndex >= static_cast<int>(e.ListVirtual.size())) return;
    VirtualRecord r;
    VirtualParse(e.ListVirtual[static_cast<std::size_t>(e.ListVirtualIndex)], r);
    e.VirtualWork = r;
    VirtualUpdate();
}

void VirtualDelete() {
    auto& e = VirtualEditor;
    if (e.ListVirtualIndex < 0 || e.ListVirtualIndex >= static_cast<int>(e.ListVirtual.size())) return;
    // The second button, Cancel, is the default, so pressing Enter by accident deletes nothing.
    if (Operator().MsgBox("Are you sure you want to delete the selected virtual standard intensity calculation?",
                          MsgBoxStyle::OkCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                          "VirtualDelete") != MsgBoxAnswer::Ok)
        return;
    // The list keeps only text, so the entry is parsed back into a record for DataVirtualDelete to
    // go by. This replaces the work record, and it happens only after the user has confirmed.
    VirtualParse(e.ListVirtual[static_cast<std::size_t>(e.ListVirtualIndex)], e.VirtualWork);
    DataVirtualDelete(e.VirtualWork);
}

}  // namespace tarvelin
