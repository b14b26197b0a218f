// The Oxford ISIS EDS driver (EDS type 3) over the ISIS library layer. The
// acquisition interface is opened by each start and closed by the get that
// completes it or by a stop; the quantitative interface lives inside a get.

#include <string>

#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/text.h"
#include "instrument/eds.h"
#include "instrument/eds_vendor.h"
#include "instrument/fault_guard.h"
#include "instrument/library_layer.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// Runs acquisitions on an Oxford ISIS system through the library that Oxford() supplies, and loads
// the quantitative results into the sample. EDSState.OxfordAcquisitionOpen ties the routines
// together: start sets it once the interface is open, CloseAcquisition clears it, and stop does
// nothing without it. A get is repeated until done comes back true. Apart from the revision and
// status calls, library codes go through OxfordCheck, where a non-zero one ends the routine with a
// message.
const std::string kOxfordCrLf = "\r\n";

class UnavailableOxford final : public OxfordLibrary {
public:
    // OxfordEDSInit tests this before its first library routine, so a missing DLL is not reported
    // as a wrong revision number.
    bool Available() override { return false; }
    std::int32_t ISIS_Ext_Revision(std::int32_t, std::int32_t&) override { return -1; }
    std::int32_t ISIS_Xray_An_Init_Automation() override { return -1; }
    std::int32_t ISIS_Xray_Acquisition_Start() override { return -1; }
    std::int32_t ISIS_Xray_Acquisition_Status(std::int32_t&) override { return -1; }
    std::int32_t ISIS_Xray_Acquisition_Stop() override { return -1; }
    std::int32_t ISIS_Xray_An_End_Automation() override { return -1; }
    std::int32_t ISIS_Quant_Initialise(std::int32_t) override { return -1; }
    std::int32_t ISIS_Read_Quant_Results(OxfordQuantResults&, std::int32_t) override { return -1; }
    std::int32_t ISIS_Quant_End_Automation() override { return -1; }
};

[[noreturn]] void OxfordFail(std::string_view title, const std::string& text) {
    IOMsgBox(text, MsgBoxStyle::Stop, title);
}

// Fails with `text` + the code + ")" unless the routine returned 0.
void OxfordCheck(std::string_view title, std::int32_t code, const std::string& text) {
    // The text passed in has to end with an open bracket: "Unable to start ISIS acquisition ("
    // with code 5 is shown as "Unable to start ISIS acquisition (5)".
    if (code != 0) OxfordFail(title, text + StrNoBlank(static_cast<int>(code)) + ")");
}

void CloseAcquisition(std::string_view title) {
    OxfordCheck(title, Oxford().ISIS_Xray_An_End_Automation(), "Unable to close ISIS acquisition interface (");
    // Cleared only after the library has accepted the close; if it refuses, the flag stays set and
    // a later stop tries again.
    EDSState.OxfordAcquisitionOpen = false;
}

}  // namespace

OxfordLibrary& Oxford() { return LibraryLayer<OxfordLibrary, UnavailableOxford>::Get(); }

std::unique_ptr<OxfordLibrary> SetOxfordLibrary(std::unique_ptr<OxfordLibrary> library) {
    return LibraryLayer<OxfordLibrary, UnavailableOxford>::Install(std::move(library));
}

void OxfordEDSInit() {
    constexpr std::string_view title = "OxfordEDSInit";
    IOMsgBoxGuard(title, [&] {
        if (!Oxford().Available()) OxfordFail(title, "ISIS interface 16 bit DLL missing (isis_ext.dll)");
        std::int32_t returned = 0;
        if (Oxford().ISIS_Ext_Revision(kOxfordExpectedRevision, returned) != 0)
            OxfordFail(title, "Incompatible revision number returned for external interface (expected" +
                                  Str(kOxfordExpectedRevision) + ", returned " + StrNoBlank(static_cast<int>(returned)) +
                                  ")");
    });
}

void OxfordEDSStart(SampleRecord&) {
    constexpr std::string_view title = "OxfordEDSStart";
    IOMsgBoxGuard(title, [&] {
        OxfordCheck(title, Oxford().ISIS_Xray_An_Init_Automation(), "Unable to open ISIS acquisition interface (");
        // Set between the two calls on purpose of order: if the acquisition then fails to start,
        // the interface is already open, and the flag lets a stop close it.
        EDSState.OxfordAcquisitionOpen = true;
        OxfordCheck(title, Oxford().ISIS_Xray_Acquisition_Start(), "Unable to start ISIS acquisition (");
    });
}

void OxfordEDSGet(bool& done, SampleRecord& sample) {
    constexpr std::string_view title = "OxfordEDSGet";
    IOMsgBoxGuard(title, [&] {
        done = false;
        std::int32_t status = 0;
        const std::int32_t code = Oxford().ISIS_Xray_Acquisition_Status(status);
        // A failed call takes precedence in the message: code -1 is shown as (-1) whatever the
        // status, while code 0 with status 3 is shown as (3).
        if (code != 0 || status == 3)
            OxfordFail(title, "Acquisition status undefined error (" + StrNoBlank(static_cast<int>(code != 0 ? code : status)) + ")");
        // Status 0 means not finished: the interface stays open for the next get to ask again.
        if (status == 0) return;

        CloseAcquisition(title);
        OxfordCheck(title, Oxford().ISIS_Quant_Initialise(0), "Unable to open ISIS quantitative interface (");
        OxfordQuantResults q;
        OxfordCheck(title, Oxford().ISIS_Read_Quant_Results(q, 1), "ISIS quantitative results error (");
        // The quantitative interface is closed before the count is judged, so a refused count does
        // not leave it open.
        OxfordCheck(title, Oxford().ISIS_Quant_End_Automation(), "Unable to close ISIS quantitative interface (");
        const std::int32_t n = q.elementCount;
        if (n < 0 || n > kOxfordMaxElements || q.atomicNumbers.size() < static_cast<std::size_t>(n) ||
            q.concentrations.size() < static_cast<std::size_t>(n))
            OxfordFail(title, "Number of elements returned from ISIS is out of range (" + StrNoBlank(static_cast<int>(n)) + ")");

        RealTimeTrace(kOxfordCrLf + "Oxford EDS data:");
        std::vector<EDSElementResult> results;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            EDSCheckConcentration(title, q.atomicNumbers[i], q.concentrations[i]);
            RealTimeTrace("Z=" + StrNoBlank(static_cast<int>(q.atomicNumbers[i])) + ", C=" +
                          FormatNumber(q.concentrations[i], "#####.00"));
            // The number is narrowed from 32 to 16 bits, so it is tested first: 65562 would
            // otherwise wrap to 26, a real element, whereas here it becomes 0.
            const std::int32_t z = q.atomicNumbers[i];
            // Out-of-range numbers are refused by the load below, before anything is written.
            results.push_back({static_cast<std::int16_t>(z < 0 || z > 32767 ? 0 : z), q.concentrations[i]});
        }
        RealTimeTrace(kOxfordCrLf + "Loading Oxford EDS data into WDS arrays...");
        EDSLoadWeightPercents(title, sample, results, {"WARNING in OxfordEDSGet- element ", false});
        RealTimeTrace("");
        done = true;
    });
}

void OxfordEDSStop() {
    constexpr std::string_view title = "OxfordEDSStop";
    IOMsgBoxGuard(title, [&] {
        // A get that completed has closed the acquisition already; stopping
        // it again would only report the library's complaint.
        if (!EDSState.OxfordAcquisitionOpen) return;
        // If this fails the flag is still set, so another stop repeats both the stop and the
        // close.
        OxfordCheck(title, Oxford().ISIS_Xray_Acquisition_Stop(), "Unable to stop ISIS acquisition (");
        CloseAcquisition(title);
    });
}

}  // namespace tarvelin
