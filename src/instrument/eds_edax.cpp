// The EDAX EDS driver (EDS type 1) over the EDAX library layer.

#include <array>
#include <string>

#include "base/config_tables.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/text.h"
#include "instrument/eds.h"
#include "instrument/eds_vendor.h"
#include "instrument/fault_guard.h"
#include "instrument/library_layer.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// Drives an EDAX system through the library that Edax() supplies: set-up, start, polling and stop.
// EDSState.EdaxSetupDone links set-up and start, since a completed set-up decides the mode and
// preset time a start asks for. A get polls the status and, once it is zero, reads the spectrum,
// has the library quantify it, checks the returned lists and loads the weight percents into the
// sample. Codes that a routine refuses go to EdaxFail, which does not return, so later steps can
// rely on earlier ones.
const std::string kEdsEdaxCrLf = "\r\n";

// The library is not part of this system: every routine reports a failure.
class UnavailableEdax final : public EdaxLibrary {
public:
    // With this answer EdaxEDSInit reports the missing DLL; without that test the -1 of EdsSetup
    // would be shown as an error number out of range.
    bool Available() override { return false; }
    std::int16_t EdsSetup(EdaxSetupValues&) override { return -1; }
    std::int16_t EdsStart(std::int16_t, std::int16_t, std::int16_t, float) override { return -1; }
    std::int16_t EdsStatus() override { return -1; }
    std::int16_t EdsStop() override { return -1; }
    std::int16_t EdsMema(EdaxAcquisitionValues&, std::vector<std::int32_t>&) override { return -1; }
    std::int16_t EdsConc(const EdaxAcquisitionValues&, const std::vector<std::int32_t>&,
                         const std::vector<std::int32_t>&, EdaxQuantResults&) override {
        return -1;
    }
};

template <std::size_t N>
std::string TextOf(const std::array<const char*, N>& texts, int code) {
    // The bounds test comes before the index, so a negative code or one past the table gives an
    // empty string: with the five set-up texts, 4 still has a text and 5 gives nothing.
    return code >= 0 && code < static_cast<int>(N) ? texts[static_cast<std::size_t>(code)] : "";
}

// In these three tables the position is the library's return code, so the order must be kept. A
// text added at an end also needs the limit raised in the routine that tests the code: 4 here, 3
// for EdsMema, 11 for EdsConc.
constexpr std::array<const char*, 5> kSetupTexts = {
    "No error", "Need c:\\edax32\\sys\\dxedax.cfg", "Need c:\\edax32\\sys\\dxedax.oxi",
    "Need c:\\edax32\\eds\\dxedax.qzf", "Need c:\\edax32\\eds\\dxuser.std"};
constexpr std::array<const char*, 4> kMemaTexts = {"No error", "Error in read EDAM Spc", "Error in read max peak",
                                                   "Error in read live time"};
constexpr std::array<const char*, 12> kConcTexts = {
    "No error",           "Kv can not be zero",  "Takeoff can not be zero", "Abs Edge can not be zero",
    "Kv is too low",      "Error in BG calc",    "Error in peak strip",     "Error in ZAF Calc",
    "Error in normalize calc", "Live time is zero", "Max elem is 23",       "No intensity data"};

[[noreturn]] void EdaxFail(std::string_view title, const std::string& text) {
    IOMsgBox(text, MsgBoxStyle::Exclamation, title);
}

// The debug listing must not itself fail on a code the tables lack.
std::string PrintedSymbol(int z) { return z >= 1 && z <= MAXELM ? Tables.ElementDisplaySymbols[z] : "?"; }
std::string LineName(int code) { return code >= 1 && code <= 7 ? Vocabularies.XrayNames[code] : "?"; }

}  // namespace

EdaxLibrary& Edax() { return LibraryLayer<EdaxLibrary, UnavailableEdax>::Get(); }

std::unique_ptr<EdaxLibrary> SetEdaxLibrary(std::unique_ptr<EdaxLibrary> library) {
    return LibraryLayer<EdaxLibrary, UnavailableEdax>::Install(std::move(library));
}

std::string EdaxSetupText(int code) { return TextOf(kSetupTexts, code); }
std::string EdaxMemaText(int code) { return TextOf(kMemaTexts, code); }
std::string EdaxConcText(int code) { return TextOf(kConcTexts, code); }

void EdaxEDSInit() {
    constexpr std::string_view title = "EdaxEDSInit";
    IOMsgBoxGuard(title, [&] {
        if (!Edax().Available()) EdaxFail(title, "Edax DLL is missing");
        EdaxSetupValues v;
        const int r = Edax().EdsSetup(v);
        // Refusing everything outside 0 to 4 first guarantees that EdaxSetupText has a text for
        // the report below.
        if (r < 0 || r > 4) EdaxFail(title, "EDS Init error is out of range = " + StrNoBlank(r));
        const std::string report = "Setup : Error = " + EdaxSetupText(r) + kEdsEdaxCrLf +
                                   "Version # = " + FormatNumber(v.version, "####0") + kEdsEdaxCrLf +
                                   "KeV = " + FormatNumber(v.kiloVolts, "###.00") + kEdsEdaxCrLf +
                                   "Tilt = " + FormatNumber(v.tilt, "###.00") + kEdsEdaxCrLf +
                                   "Take-Off = " + FormatNumber(v.takeOff, "###.00") + kEdsEdaxCrLf +
                                   "PeakID Num = " + FormatNumber(static_cast<float>(v.peakIdCount), "####0");
        if (r > 0 || Flags.DebugMode) IOWriteLog(report);
        // The reason goes to the operator too: a set-up that fails silently
        // leaves nobody knowing which EDAX file is missing.
        if (r > 0) EdaxFail(title, "Edax EDS setup failed: " + EdaxSetupText(r));
        // Reached only when EdsSetup returned 0; from here on a start asks for mode 2.
        EDSState.EdaxSetupDone = true;
    });
}

void EdaxEDSStart(SampleRecord& sample) {
    constexpr std::string_view title = "EdaxEDSStart";
    IOMsgBoxGuard(title, [&] {
        if (sample.AnalyzedChannelCount >= sample.ChannelCount) EdaxFail(title, "No EDS elements were specified");
        bool anyEDS = false;
        // Channels count from 1 and the candidates are those after the analyzed ones: with 3
        // analyzed of 6, channels 4, 5 and 6 are looked at, and one flagged channel is enough.
        for (int chan = sample.AnalyzedChannelCount + 1; chan <= sample.ChannelCount; ++chan)
            anyEDS = anyEDS || sample.EDSWeightPercentsElementFlag[chan];
        if (!anyEDS) EdaxFail(title, "No elements were specified as EDS");
        // RealTimeEDSStart initialises the driver first when needed, which normally leads to mode
        // 2 with option 0 and preset time 0. Mode 1 serves a start with no completed set-up and
        // carries its own time: a DefaultOnPeakCountTime of 10 is sent as 40.
        const std::int16_t mode = EDSState.EdaxSetupDone ? 2 : 1;
        const std::int16_t option = mode == 1 ? 4 : 0;
        const float presetTime = mode == 1 ? Settings.DefaultOnPeakCountTime * 4 : 0.0f;
        const int r = Edax().EdsStart(mode, 1, option, presetTime);
        if (r > 0) EdaxFail(title, "Error number " + StrNoBlank(r) + " returned from Edax");
        RealTimeTrace(mode == 2
                          ? kEdsEdaxCrLf + "Edax EDS started with default preset time..."
                          : kEdsEdaxCrLf + "Edax EDS started with count time of " + StrNoBlank(presetTime) + "...");
    });
}

void EdaxEDSGet(bool& done, SampleRecord& sample) {
    constexpr std::string_view title = "EdaxEDSGet";
    IOMsgBoxGuard(title, [&] {
        done = false;
        // A status other than 0 leaves done false; RealTimeEDSGet then keeps EDSAcquisitionDone
        // false, so its next call asks again.
        if (Edax().EdsStatus() != 0) return;

        EdaxAcquisitionValues values{};
        std::vector<std::int32_t> spectrum(kEdaxSpectrumChannels);
        const int mema = Edax().EdsMema(values, spectrum);
        if (mema >= 1 && mema <= 3) EdaxFail(title, "EDS Mema Error = " + EdaxMemaText(mema));
        if (mema != 0) EdaxFail(title, "EDS Mema error number is out of range = " + StrNoBlank(mema));
        RealTimeTrace("EdsMema = " + EdaxMemaText(mema));

        const std::vector<std::int32_t> zeros(kEdaxSpectrumChannels, 0);
        EdaxQuantResults q;
        const int conc = Edax().EdsConc(values, spectrum, zeros, q);
        if (conc >= 1 && conc <= 11) EdaxFail(title, "EDS Conc error = " + EdaxConcText(conc));
        if (conc != 0) EdaxFail(title, "EDS Conc error is out of range = " + StrNoBlank(conc));
        const int n = q.elementCount;
        const auto holds = [n](const auto& list) { return list.size() >= static_cast<std::size_t>(n); };
        // The loop below indexes all four lists up to the count the library gave, so each must be
        // at least that long: a count of 3 with only two intensities is refused.
        if (n < 0 || n > kEdaxMaxElements || !holds(q.atomicNumbers) || !holds(q.lineCodes) ||
            !holds(q.intensities) || !holds(q.concentrations))
            EdaxFail(title, "Number of elements returned from Edax is out of range: " + std::string("nElem = ") +
                                StrNoBlank(n));

        RealTimeTrace("EdsConc = " + EdaxConcText(conc));
        RealTimeTrace(kEdsEdaxCrLf + "Getting Edax EDS data from EDAM...");
        // Results are gathered here first and the sample is not handed on until the loop has
        // ended, so a failure at one element leaves the sample unloaded and done still false.
        std::vector<EDSElementResult> results;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            EDSCheckConcentration(title, q.atomicNumbers[i], q.concentrations[i]);
            RealTimeTrace(PrintedSymbol(q.atomicNumbers[i]) + " " + LineName(q.lineCodes[i]) + " I=" +
                          FormatNumber(q.intensities[i], "#####.00") + " C=" +
                          FormatNumber(q.concentrations[i], "#####.00"));
            results.push_back({q.atomicNumbers[i], q.concentrations[i]});
        }
        RealTimeTrace(kEdsEdaxCrLf + "Loading Edax EDS data into WDS arrays...");
        EDSLoadWeightPercents(title, sample, results, {"WARNING in EdaxEDSGet- element ", false});
        RealTimeTrace("");
        done = true;
    });
}

// A stop leaves EdaxSetupDone as it is, so a later start can still use mode 2 without a new
// set-up.
void EdaxEDSStop() {
    constexpr std::string_view title = "EdaxEDSStop";
    IOMsgBoxGuard(title, [&] {
        RealTimeTrace("Stopping Edax EDS data...");
        const int r = Edax().EdsStop();
        if (r > 0) EdaxFail(title, "Error number " + StrNoBlank(r) + " returned from Edax");
        RealTimeTrace("Edax EDS data completed");
    });
}

}  // namespace tarvelin
