/*
 * Works as a cascade over the shared SetupRunWindow state, where a selection at one level reloads
 * everything below it. Listing a folder selects its last run, which sets Files.RunFileName and
 * fills the sample list, and selecting a sample there loads the template. SetupRunSave reads the
 * focused rows and the template those steps left, so it depends on them having run first. An
 * accepted OK records the run file and row in RunOptions; mode 1 then also saves the template as a
 * new sample, and mode 2 offers to apply the setup to positions.
 */
#include "setup/setup_run_window.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "analysis/element_editor.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/count_time_limits.h"
#include "database/file_setups.h"
#include "database/run_options.h"
#include "physics/type_helpers.h"
#include "setup/new_sample.h"
#include "setup/sample_setup_window.h"

namespace tarvelin {

namespace {

// The reference databases and composition libraries kept beside the runs;
// any other database that is not a run is left out by its kind.
bool ReferenceDatabase(const std::string& upperName) {
    static const char* const names[] = {"STANDARD.MDB", "SETUP.MDB", "POSITION.MDB", "XRAY.MDB",
                                        "USER.MDB",     "ORE.MDB",   "SRM.MDB"};
    // The comparison is exact, so the caller must pass the name already in upper case.
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return upperName == n; });
}

// Reads Files.RunFileName when called, so the run must be selected before this text is built.
std::string NoSamplesText() { return "No samples to load file setup from in " + Files.RunFileName; }

// Fixed-width columns of a run list line.
std::string SetupRunWindowColumn(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    // The result has exactly `width` characters: at width 17, "RUN1.MDB" gains nine blanks and a
    // 20-character name loses its last three, which keeps the next column aligned.
    text.resize(width, ' ');
    return text;
}

bool AnalysedOrEDS(const SampleRecord& s) {
    if (s.AnalyzedChannelCount > 0) return true;
    // Channels count from 1. With no analysed channel, a single channel flagged for EDS weight
    // percents is enough.
    for (int c = 1; c <= s.ChannelCount; ++c)
        if (s.EDSWeightPercentsElementFlag[c]) return true;
    return false;
}

}  // namespace

void SetupRunLoad() {
    auto& w = SetupRunWindow;
    static const char* const captions[] = {"Find File", "Load File Setup", "Select File Setup"};
    static const char* const help[] = {"FormSETUPRUNFindFile", "FormSETUPRUNLoadFileSetup",
                                       "FormSETUPRUNSelectFileSetup"};
    // Keeps the index inside the two arrays: a mode of 5 would show the third caption.
    // SetupRunMode itself is not changed.
    const int mode = std::clamp<int>(w.SetupRunMode, 0, 2);
    w.Caption = captions[mode];
    w.HelpContext = help[mode];
    w.FrameUserDataDirectory = Trim(Settings.UserDataDirectory);
    SetupRunLoadFileList();
}

void SetupRunLoadFileList() {
    auto& w = SetupRunWindow;
    const std::string folder = Trim(w.FrameUserDataDirectory);
    // Everything is emptied before the folder is tested, so an abort below leaves no rows of the
    // previous folder to click on.
    w.ListSamples.clear();
    w.ListSamplesIndex = -1;
    w.ListElements.clear();
    w.LabelNameTitle.clear();
    w.LabelDescription.clear();
    w.ListRun.clear();
    w.ListRunIndex = -1;
    w.SetupRunFileList.clear();
    QDir dir(QString::fromStdString(folder));
    // The empty name needs its own test because QDir takes an empty path as the current directory,
    // which exists.
    if (folder.empty() || !dir.exists()) throw Abort{};
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.mdb")}, QDir::Files | QDir::Readable, QDir::NoSort);
    RunTimeGuard("SetupRunLoadFileList", [&] {
        for (const QFileInfo& file : files) {
            // The name filter ignores case on some platforms only.
            const std::string upper = UCase(file.fileName().toStdString());
            // The length test comes first: on a shorter name the unsigned subtraction would wrap
            // and substr would throw.
            if (upper.size() < 4 || upper.substr(upper.size() - 4) != ".MDB") continue;
            if (ReferenceDatabase(upper)) continue;
            const std::string path = file.absoluteFilePath().toStdString();
            bool isRun = false;
            // An Abort from one file skips that file only; any other exception ends the listing.
            try {
                isRun = DataFileSetupCheckType(path, "TARVELIN");
            } catch (const Abort&) {
                // not a database the program can read: not listed
            }
            if (!isRun) continue;
            w.SetupRunFileList.push_back(path);
            const std::string line = SetupRunWindowColumn(file.fileName().toStdString(), 17) + " " +
                                     SetupRunWindowColumn(GeneralDateText(DaysFromDateTime(file.lastModified())), 22) +
                                     " " + std::to_string(file.size());
            // The path was pushed just before, so size() is its 1-based number: the first run
            // accepted gets Data 1 and sits at [0].
            w.ListRun.push_back({line, static_cast<int>(w.SetupRunFileList.size())});
        }
        // Only the rows are sorted. SetupRunFileList keeps its order, and Data still leads each
        // row to its path.
        std::stable_sort(w.ListRun.begin(), w.ListRun.end(),
                         [](const SetupRunListRow& a, const SetupRunListRow& b) { return a.Text < b.Text; });
    });
    if (!w.ListRun.empty()) SetupRunGetSelectedFile(static_cast<int>(w.ListRun.size()) - 1);
}

void SetupRunGetSelectedFile(int index) {
    auto& w = SetupRunWindow;
    if (index < 0 || index >= static_cast<int>(w.ListRun.size())) return;
    w.ListRunIndex = index;
    // The path is found through Data, not the row position: after sorting, row 0 may hold Data 3
    // and so mean entry [2].
    Files.RunFileName = w.SetupRunFileList[static_cast<std::size_t>(w.ListRun[static_cast<std::size_t>(index)].Data - 1)];
    SetupRunLoadSampleList();
}

void SetupRunLoadSampleList() {
    auto& w = SetupRunWindow;
    w.ListSamples.clear();
    w.ListSamplesIndex = -1;
    w.ListElements.clear();
    w.LabelNameTitle.clear();
    w.LabelDescription.clear();
    // Stays -1 unless the call below sets it to a list index; the last row is then focused
    // instead, index 9 of ten samples.
    int lastUnknown = -1;
    for (const FileSetupListItem& item : DataFileSetupLoadSampleList(Files.RunFileName, lastUnknown))
        w.ListSamples.push_back({item.Text, item.RowOrder});
    // The template still holds the sample loaded before, but SetupRunSave refuses an empty sample
    // list before reading it.
    if (w.ListSamples.empty()) return;
    SetupRunGetSelectedFileSample(lastUnknown >= 0 ? lastUnknown : static_cast<int>(w.ListSamples.size()) - 1);
}

void SetupRunGetSelectedFileSample(int index) {
    auto& w = SetupRunWindow;
    if (w.ListSamples.empty() || index < 0 || index >= static_cast<int>(w.ListSamples.size()))
        Fail("SetupRunGetSelectedFileSample", NoSamplesText());
    w.ListSamplesIndex = index;
    std::string user, title;
    auto row = static_cast<std::int16_t>(w.ListSamples[static_cast<std::size_t>(index)].Data);
    // Replaces the whole template, so element edits made through SetupRunDisplayElement are lost
    // when a sample is selected again.
    DataFileSetupLoad(Files.RunFileName, user, title, row, w.SetupRunWorkSample);
    RunTimeGuard("SetupRunGetSelectedFileSample", [&] {
        w.ListElements = SetupLoadList(w.SetupRunWorkSample);
        w.LabelDescription = TypeLoadDescription(w.SetupRunWorkSample);
        w.LabelNameTitle = user + "\r\n" + title;
    });
}

void SetupRunDisplayElement(int chan) {
    auto& w = SetupRunWindow;
    if (w.SetupRunMode != 1 || chan < 1) return;
    GetElmSetElmLoad(chan, w.SetupRunWorkSample);
    // The dialog's values reach the template only through GetElmReturn, so leaving here keeps the
    // channel as it was. Accepted edits go into the sample SetupRunSave creates.
    if (!ShowElementProperties()) return;
    GetElmReturn(w.SetupRunWorkSample);
}

void SetupRunChangeFolder() {
    auto& w = SetupRunWindow;
    std::string start = Trim(w.FrameUserDataDirectory);
    const std::string chosen = BrowseBrowseForFolderByPath(start, "Browse for Folders");
    // An empty answer from the folder browser lists the directory from the settings.
    w.FrameUserDataDirectory = chosen.empty() ? Settings.UserDataDirectory : chosen;
    SetupRunLoadFileList();
}

void SetupRunSave() {
    auto& w = SetupRunWindow;
    constexpr std::string_view title = "SetupRunSave";
    // Nothing to take: the window closes as after a Cancel.
    if (w.ListRun.empty() || w.ListRunIndex < 0) {
        Flags.CancelFlag = true;
        return;
    }
    // Set before the checks below, since the refusal for an empty sample list names this file.
    Files.RunFileName =
        w.SetupRunFileList[static_cast<std::size_t>(w.ListRun[static_cast<std::size_t>(w.ListRunIndex)].Data - 1)];
    if (w.ListSamples.empty() || w.ListSamplesIndex < 0) Fail(title, NoSamplesText());
    if (Trim(Files.RunFileName).empty()) Fail(title, "No Tarvelin database file was selected for loading the file setup");
    const auto row = static_cast<std::int16_t>(w.ListSamples[static_cast<std::size_t>(w.ListSamplesIndex)].Data);
    if (row == 0) Fail(title, "No sample was selected for loading the file setup");
    // The new sample, or each automated one, takes the setup's count times
    // and factors.
    CheckNextStartCounts(title, w.SetupRunWorkSample, RunOptions.UseAlternatingOnAndOffPeakAcquisition);
    // The template is checked before the setup becomes the pending one: a
    // refused OK, and a Cancel after it, leave the pending setup as it was.
    // Only the channel list is put in order here: the browsed run is never
    // written, and its run options are not loaded over the open run's.
    if (w.SetupRunMode == 1) {
        if (!AnalysedOrEDS(w.SetupRunWorkSample))
            Fail(title, "No analyzed elements in sample from selected file setup");
        GetElmSaveSampleOnly(w.SetupRunWorkSample);
    }
    // The refusals above have all passed by now, so file and row change together.
    RunOptions.FileSetupName = Files.RunFileName;
    RunOptions.FileSetupNumber = row;
    if (w.SetupRunMode == 2) {
        const std::string question = "File setup " + RunOptions.FileSetupName + " (" + Str(row) + "), loaded." +
                                     "\r\n\r\n" + "Do you want to apply this file setup to " +
                                     "the currently selected position sample(s)?" + "\r\n\r\n" +
                                     "Click No to only apply this file setup to the next position " +
                                     "sample that is created.";
        // The setup is already pending when this is asked: No, the default button, skips only the
        // update of the selected positions.
        if (Operator().MsgBox(question, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              title) == MsgBoxAnswer::Yes)
            SetupPositionUpdateSelectedSetups(3);
    }
    if (w.SetupRunMode != 1) return;
    NewSaveSample(w.SetupRunWorkSample);
}

}  // namespace tarvelin
