#include "base/main_form.h"

#include <utility>

#include "base/activity_start.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/run_walk.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "base/text.h"

namespace tarvelin {

namespace {
MainWindowInterface gNoWindow;
MainWindowInterface* gWindow = nullptr;
// Constant-initialised: the shell's static initialiser may run first.
constinit UserStartStopProcedure gUserStartStop = nullptr;

bool AnyAcquisition() {
    const ProgramFlags& f = Flags;
    return f.QuickscanInProgress || f.VolatileInProgress || f.SampleInProgress || f.WavescanInProgress ||
           f.NominalBeamInProgress;
}
}  // namespace

MainWindowInterface& MainWindow() { return gWindow ? *gWindow : gNoWindow; }

MainWindowInterface* SetMainWindow(MainWindowInterface* window) { return std::exchange(gWindow, window); }

UserStartStopProcedure SetUserStartStopProcedure(UserStartStopProcedure procedure) {
    return std::exchange(gUserStartStop, procedure);
}

void SaveUserStartStop(std::int16_t mode) {
    if (!gUserStartStop) ThrowRunTimeError(kInvalidCall);
    gUserStartStop(mode);
}

void TarvFormUpdateForm() {
    RunTimeGuard("TarvFormUpdateForm", [] {
        MainFormState& m = MainForm;
        const bool run = !Files.RunFileName.empty();
        m.Command1Enabled.fill(run);
        if (!Flags.RealTimeMode) m.Command1Enabled[0] = m.Command1Enabled[2] = false;
        if (AnyAcquisition() || Flags.AutomateInProgress) m.Command1Enabled[0] = true;

        m.menuFileNew = m.menuFileOpen = m.menuFileFindFile = !run;
        m.menuFileSaveAs = m.menuFileCompact = m.menuFileClose = m.menuFileFileInformation = run;
        if (RunFileHeld())
            m.menuFileNew = m.menuFileOpen = m.menuFileFindFile = m.menuFileSaveAs = m.menuFileCompact =
                m.menuFileClose = m.menuFileFileInformation = false;

        m.RunItemsEnabled = run;
        TarvFormMenuUpdateEnables();

        m.Caption = run ? "Tarvelin [" + Files.RunFileName + "]" : "Tarvelin (Tarvelin)";
        if (Settings.NumberOfStageMotors <= 0) m.Command1Enabled[2] = false;
        m.menuXraySpectrometerTable = Settings.NumberOfTunableSpecs > 0;
    });
    MainWindow().Refresh();
}

void TarvFormMenuUpdateEnables() {
    RunTimeGuard("TarvFormMenuUpdateEnables",
                 [] { MainForm.MenuFileArrayEnabled = Files.RunFileName.empty() && !RunFileHeld(); });
}

bool RunFileHeld() {
    // Nothing closes, replaces or rewrites the run under an activity, the
    // automation between its points (a move, or no flag but its own) too:
    // the tick would go on writing into a run that is gone, and the flags of
    // what it served would outlive it. Nor under a walk, which would go on
    // reading a run that is gone.
    return AnyActivityOrStart() || RunWalkRunning();
}

void RunWalkChanged() noexcept {
    try {
        TarvFormUpdateForm();
    } catch (...) {
        // Reported by the update; the commands refuse under a walk anyway.
    }
}

void RefuseUnderRunWalk(std::string_view title) {
    if (!RunWalkRunning()) return;
    // Shown here rather than raised as a refusal: the command came in through
    // the walk's own event processing, and a walk holding its samples'
    // refusals must not take this one for its sample's.
    Operator().MsgBox(
        "An analysis, export or plot is reading the current Tarvelin file. Please wait until it has finished, or "
        "stop it, and try again",
        MsgBoxStyle::Exclamation, title);
    throw Abort{};
}

void TarvFormMenuInitFileArray(std::int16_t mode) {
    if (mode == 1) {
        std::vector<std::string> names;
        RunTimeGuard("TarvFormMenuInitFileArray", [&] {
            for (int k = Settings.MaxMenuFileArray; k >= 1; --k) names.push_back(ReadMenuFileArrayKey(k));
        });
        for (const std::string& name : names)
            if (!name.empty()) TarvFormMenuUpdateFileArray(name);
        MainWindow().Refresh();
        return;
    }
    const std::vector<std::string> entries = MainForm.MenuFileArray;
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!entries[i].empty()) WriteMenuFileArrayKey(static_cast<int>(i), entries[i]);
}

void TarvFormMenuUpdateFileArray(const std::string& fileName) {
    RunTimeGuard("TarvFormMenuUpdateFileArray", [&] {
        MainFormState& m = MainForm;
        if (Trim(fileName).empty() || Settings.MaxMenuFileArray <= 1) return;
        for (std::size_t i = 1; i < m.MenuFileArray.size(); ++i)
            if (m.MenuFileArray[i] == fileName) return;
        m.MenuFileArraySeparatorVisible = true;
        // The new name lands in entry 1; a full list drops its last file.
        const bool grow = m.MenuFileArrayCount() + 1 < Settings.MaxMenuFileArray;
        m.MenuFileArray.insert(m.MenuFileArray.begin() + 1, fileName);
        if (!grow) m.MenuFileArray.pop_back();
    });
    MainWindow().Refresh();
}

void TarvFormMenuClearFileArray() {
    MainForm.MenuFileArray.assign(1, "-");
    MainForm.MenuFileArraySeparatorVisible = false;
}

}  // namespace tarvelin
