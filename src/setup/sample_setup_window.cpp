/*
 * Runs the sample-setup window over one shared state, SampleSetupWindow, whose SetupSamMode
 * decides what a selection and an OK mean. SetupSampleLoad puts the caller's sample in the window
 * and sets its identity aside, then the list is filled, and outside mode 0 the last setup is read
 * over that sample. Clicks move the focus and reread the focused setup. SetupSampleSave checks the
 * chosen setups, makes them pending and, for a new sample, merges the setup with the kept identity
 * and stores it. Load must therefore come before Save, or the identity given back is a stale one.
 */
#include "setup/sample_setup_window.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "analysis/analysis_driver.h"
#include "analysis/element_editor.h"
#include "analysis/sample_lists.h"
#include "base/errors.h"
#include "base/globals.h"
#include "base/message_boxes.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/count_time_limits.h"
#include "database/current_parameters.h"
#include "database/run_options.h"
#include "database/sample_rows.h"
#include "database/sample_setups.h"
#include "database/samples.h"
#include "database/transactions.h"
#include "physics/type_helpers.h"
#include "setup/new_sample.h"

namespace tarvelin {

namespace {

// A static inside the function is built on first use, so the positions layer can install its
// procedure during program start, whatever order the static objects are set up in.
SetupPositionUpdate& PositionUpdate() {
    static SetupPositionUpdate update;
    return update;
}

bool MultiSelect(std::int16_t mode) { return mode == 3 || mode == 5; }

// Null when nothing is focused or the index lies past the list. The pointer goes into
// ListSetupSample itself, so it must not be kept across a refill of the list.
SampleSetupListRow* Focused() {
    auto& w = SampleSetupWindow;
    if (w.ListIndex < 0 || w.ListIndex >= static_cast<int>(w.ListSetupSample.size())) return nullptr;
    return &w.ListSetupSample[static_cast<std::size_t>(w.ListIndex)];
}

void ShowSample(const SampleRecord& sample) {
    auto& w = SampleSetupWindow;
    w.LabelSampleName = TypeLoadDescription(sample);
    w.ListElements = SetupLoadList(sample);
}

// The setups chosen for a new sample bring their count times and factors
// with them: refused, before anything is taken, when the next start of a
// standard or an unknown could not count them.
void CheckSetupCounts() {
    const auto& w = SampleSetupWindow;
    std::vector<std::int16_t> rows;
    for (const auto& r : w.ListSetupSample)
        if (r.Selected) rows.push_back(r.SetupRow);
    // A single mode takes the last selected row, as SetupSampleSave does when it overwrites its
    // number for each selected row: rows 3, 5 and 8 leave 8. Both must pick alike, or the setup
    // checked is not the one taken.
    if (!MultiSelect(w.SetupSamMode) && rows.size() > 1) rows.erase(rows.begin(), rows.end() - 1);
    // Each setup is read into a scratch record, so the check leaves the window's own work sample
    // untouched.
    auto setup = std::make_unique<SampleRecord>();
    for (std::int16_t row : rows) {
        std::string description;
        DataSampleSetup(1, row, description, *setup);
        CheckNextStartCounts("SetupSampleSave", *setup, RunOptions.UseAlternatingOnAndOffPeakAcquisition);
    }
}

}  // namespace

// Hands back the procedure that was installed before, so a caller can put it back afterwards. An
// empty one uninstalls it, and the message below is shown instead.
SetupPositionUpdate SetSetupPositionUpdate(SetupPositionUpdate update) {
    return std::exchange(PositionUpdate(), std::move(update));
}

void SetupPositionUpdateSelectedSetups(std::int16_t mode) {
    if (PositionUpdate()) {
        PositionUpdate()(mode);
        return;
    }
    Operator().MsgBox("The position database is not available: no position sample was changed",
                      MsgBoxStyle::Information, "PositionUpdateSelectedSetups");
}

void SetupSampleLoad(const SampleRecord& sample) {
    auto& w = SampleSetupWindow;
    RunTimeGuard("SetupSampleLoad", [&] {
        w.SetupSampleWorkSample = sample;
        // The identity is kept apart because reading a setup replaces the whole work sample, these
        // fields with it. SetupSampleSave writes them back.
        w.SavedTypes = sample.Types;
        w.SavedNumbers = sample.Numbers;
        w.SavedSets = sample.Sets;
        w.SavedNames = sample.Names;
        w.SavedDescriptions = sample.Descriptions;
        GetElmSaveSample(w.SetupSampleWorkSample);
        ShowSample(w.SetupSampleWorkSample);
        w.TextSetupSampleDescription = w.SetupSampleWorkSample.Names;
    });
    // Outside mode 0 a list with entries ends by reading its last setup into the work sample, so
    // what was shown above lasts only in mode 0 or with an empty list.
    SetupSampleLoadList();
}

void SetupSampleLoadList() {
    auto& w = SampleSetupWindow;
    RunTimeGuard("SetupSampleLoadList", [&] {
        const bool multi = MultiSelect(w.SetupSamMode);
        w.Caption = multi ? "Multiple Sample Setup Selection" : "Sample Setup Selection";
        w.FrameCaption = multi ? "Available Sample Setups (multi-select)" : "Available Sample Setups";
        w.ListSetupSample.clear();
        // The old focus would otherwise point at an unrelated row of the refilled list, or past
        // its end.
        w.ListIndex = -1;
        for (const SampleSetupListItem& item : DataSampleSetupList(w.ListTag))
            w.ListSetupSample.push_back({item.Text, item.SetupRow, false});
        w.DescriptionEnabled = w.SetupSamMode == 0;
        w.LabelInstructionsVisible = w.SetupSamMode == 1;
        w.ListElementsEnabled = w.SetupSamMode == 1;
    });
    if (w.SetupSamMode != 0 && !w.ListSetupSample.empty()) {
        // With a single setup listed, front and back are the same row, so this has to come before
        // the selection of the last row or nothing would stay selected.
        w.ListSetupSample.front().Selected = false;
        w.ListIndex = static_cast<int>(w.ListSetupSample.size()) - 1;
        w.ListSetupSample.back().Selected = true;
        SetupRunGetSelectedSetup();
    }
}

void SetupSampleClick(int index, bool extend) {
    auto& w = SampleSetupWindow;
    if (index < 0 || index >= static_cast<int>(w.ListSetupSample.size())) return;
    SampleSetupListRow& row = w.ListSetupSample[static_cast<std::size_t>(index)];
    // Outside modes 3 and 5 `extend` is ignored and the click selects just the one row.
    if (extend && MultiSelect(w.SetupSamMode)) {
        row.Selected = !row.Selected;
    } else {
        for (auto& r : w.ListSetupSample) r.Selected = false;
        row.Selected = true;
    }
    // The focus moves even when the click has just deselected the row, so in a multi-select mode
    // the setup shown need not be one of the selected ones.
    w.ListIndex = index;
    SetupRunGetSelectedSetup();
}

void SetupRunGetSelectedSetup() {
    auto& w = SampleSetupWindow;
    SampleSetupListRow* focused = Focused();
    if (!focused) return;
    RunTimeGuard("SetupRunGetSelectedSetup", [&] {
        if (!MultiSelect(w.SetupSamMode)) {
            // Compared by address, since `focused` points into this same list: the focused row
            // becomes selected and the others are cleared.
            for (auto& r : w.ListSetupSample) r.Selected = &r == focused;
        }
        std::int16_t row = focused->SetupRow;
        std::string description;
        // The setup is read straight over the work sample. Edits made to it and not yet saved are
        // lost.
        DataSampleSetup(1, row, description, w.SetupSampleWorkSample);
        ShowSample(w.SetupSampleWorkSample);
        w.TextSetupSampleDescription = description;
    });
}

void SetupSampleSave() {
    auto& w = SampleSetupWindow;
    const std::int16_t mode = w.SetupSamMode;
    if (mode == 0) return;
    // The setups chosen for automation (modes 4 and 5) are counted by the
    // unattended run: refused now, as the others are.
    CheckSetupCounts();
    // The chosen setups become the pending ones; for a new sample (modes 1 to
    // 3) with the save of the parameters they bring, so that a refused save
    // leaves the pending setups as they were too.
    std::int16_t number = 0;
    // Both forms of the choice are gathered in one pass: the list in window order for modes 3 and
    // 5, and the last selected row for the single modes. Zero means that no row was selected.
    std::vector<std::int16_t> numbers;
    for (const auto& r : w.ListSetupSample)
        if (r.Selected) {
            number = r.SetupRow;
            numbers.push_back(r.SetupRow);
        }
    // Kept as a lambda because the moment of taking differs: at once for an empty choice and for
    // modes 4 and 5, but inside the save scope for modes 1 to 3.
    const auto takeChoice = [&] {
        auto& options = RunOptions;
        if (MultiSelect(mode)) {
            options.MultipleSetupNumbers = numbers;
            options.MultipleSetupCount = static_cast<std::int16_t>(numbers.size());
        } else {
            options.SetupNumber = number;
        }
    };
    // Nothing chosen: taken as a Cancel, so no caller loads an empty setup.
    if (MultiSelect(mode) ? numbers.empty() : number == 0) {
        // The empty choice is stored too, so an earlier selection does not stay pending: the
        // single number becomes 0, or the list becomes empty with a count of 0.
        takeChoice();
        Flags.CancelFlag = true;
        return;
    }
    if (mode == 5) {
        // Taken before the question is asked, so a No still leaves the setups pending for the next
        // position sample. No is also the default button.
        takeChoice();
        std::string listed;
        for (std::int16_t n : numbers) listed += (listed.empty() ? "" : ", ") + Str(n);
        const std::string question =
            "Multiple setup numbers: " + listed + " selected and loaded" + "\r\n\r\n" +
            "Do you want to apply these multiple setup numbers to " + "the currently selected position sample(s)?" +
            "\r\n\r\n" + "Click No to only apply these multiple setup numbers to " +
            "the next position sample that is created.";
        if (Operator().MsgBox(question, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              "SetupSampleSave") == MsgBoxAnswer::Yes)
            SetupPositionUpdateSelectedSetups(4);
        return;
    }
    if (mode == 4) {
        // As in mode 5, the answer decides only about the position samples selected now; the
        // number is pending either way.
        takeChoice();
        const std::string question = "Sample setup number " + Str(number) + " loaded." + "\r\n\r\n" +
                                     "Do you want to apply this sample setup number to " +
                                     "the currently selected position sample(s)?" + "\r\n\r\n" +
                                     "Click No to only apply this sample setup number to the next position " +
                                     "sample that is created.";
        if (Operator().MsgBox(question, MsgBoxStyle::YesNo + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton2,
                              "SetupSampleSave") == MsgBoxAnswer::Yes)
            SetupPositionUpdateSelectedSetups(2);
        return;
    }

    // Rereads the focused setup, so the save starts from the setup as stored. In mode 3 this one
    // setup supplies the parameters and conditions, while the numbers of all selected rows become
    // pending.
    SetupRunGetSelectedSetup();
    RunTimeGuard("SetupSampleSave", [&] {
        SampleRecord& s = w.SetupSampleWorkSample;
        // The setup's parameters and conditions become the run's current
        // parameters and defaults with the save that stores them: a refused
        // save leaves the program's as the file holds them.
        const SaveScope scope;
        // The setup goes into the window's sample, the element editor and
        // the sample being made with the save: refused, each is as it was,
        // so that a Cancel after it leaves none of them holding the setup.
        SaveScopeHolds(w.SetupSampleWorkSample);
        SaveScopeHolds(ElementEditor);
        SaveScopeHolds(NewSample.NewWorkingSample);
        takeChoice();
        ElementEditorUpdateCurrent(s);
        // The current parameters are kept by the channels as the setup has them.
        const auto taken = std::make_unique<SampleRecord>(s);
        // The setup brought its own type, number, set, name and description. The prepared sample's
        // go back in, so that only the channels and conditions come from the setup. `taken` was
        // copied before this and keeps the setup's.
        s.Types = w.SavedTypes;
        s.Numbers = w.SavedNumbers;
        s.Sets = w.SavedSets;
        s.Names = w.SavedNames;
        s.Descriptions = w.SavedDescriptions;
        GetElmSaveSample(s);
        GetElmLoadList(s);
        NewSaveSample(s);
        Settings.DefaultKiloVolts = s.KiloVolts;
        Settings.DefaultTakeOff = s.TakeOffs;
        Settings.DefaultBeamCurrent = s.BeamCurrents;
        Settings.DefaultBeamSize = s.BeamSizes;
        Settings.ColumnConditionMethod = s.ColumnConditionMethods;
        Settings.ColumnConditionString = s.ColumnConditionStrings;
        // No sample rows are passed. The current parameters and the run's own values go in as two
        // writes of one call, which is what lets the scope above treat them as a single save.
        DataReplaceSamples({}, {DataCurrentWrite(*taken), DataRunWrite()});
    });
}

void SetupSampleAddToSetups() {
    auto& w = SampleSetupWindow;
    std::int16_t row = 0;
    std::string description = w.TextSetupSampleDescription;
    DataSampleSetup(2, row, description, w.SetupSampleWorkSample);
    // The button is enabled in mode 0, where a refill focuses nothing, so the sample just added
    // and its typed description stay in the window.
    SetupSampleLoadList();
}

void SetupSampleAddToSetups2(const std::vector<std::int16_t>& rows) {
    static constexpr std::string_view title = "SetupSampleAddToSetups2";
    auto& w = SampleSetupWindow;
    // Each sample is kept as a setup in a transaction of its own: one the
    // file or the rule refuses is named at the end and the others are kept.
    LeftOutSamples left;
    for (std::int16_t runRow : rows) {
        // The window's work sample serves as the scratch record here, so whatever it held before
        // is replaced by each run row in turn.
        if (!left.Load(runRow, w.SetupSampleWorkSample)) continue;
        const bool kept = left.Run(
            TypeLoadString(w.SetupSampleWorkSample),
            [&] {
                // Raised inside Run, so a standard is counted among the samples left out and the
                // loop goes on to the next row.
                if (w.SetupSampleWorkSample.Types != 2 && w.SetupSampleWorkSample.Types != 3)
                    Fail(title, "Only unknown or wavescan samples can be saved as sample setups");
                std::int16_t setup = 0;
                std::string description = w.SetupSampleWorkSample.Names;
                DataSampleSetup(2, setup, description, w.SetupSampleWorkSample);
            },
            "it cannot be kept as a sample setup");
        if (!kept) continue;
        const std::string text = "Sample " + SampleGetString(runRow) +
                                 " was added to the sample setups list for creating new samples based on an "
                                 "existing sample setup.";
        // Cancel ends the loop but takes nothing back: the setup just added and those before it
        // stay. The samples left out so far are still told after the loop.
        if (Operator().MsgBox(text, MsgBoxStyle::OkCancel + MsgBoxStyle::Information, title) == MsgBoxAnswer::Cancel)
            break;
    }
    left.Tell(title);
}

void SetupSampleDelete() {
    auto& w = SampleSetupWindow;
    if (w.ListSetupSample.empty() || !Focused()) return;
    if (MultiSelect(w.SetupSamMode)) {
        bool yesToAll = false;
        // The loop walks a copy, so the texts and setup numbers it asks about stay fixed until the
        // list is refilled at the end.
        const auto rows = w.ListSetupSample;
        for (const auto& r : rows) {
            if (!r.Selected) continue;
            if (!yesToAll) {
                const std::int16_t answer = MiscMsgBoxAll("SetupSampleDelete", "Delete sample setup " + r.Text + "?");
                // Cancel keeps the deletions already made. With three selected, Yes to the first
                // and Yes to All at the second deletes all three, the third without a question.
                if (answer == MsgBoxAllAnswer::Cancel) break;
                if (answer == MsgBoxAllAnswer::No) continue;
                if (answer == MsgBoxAllAnswer::YesToAll) yesToAll = true;
            }
            DataSampleSetupDelete(r.SetupRow);
        }
    } else {
        DataSampleSetupDelete(Focused()->SetupRow);
    }
    SetupSampleLoadList();
    // A refill in mode 0 selects nothing, so the last setup is picked here. It is only marked, not
    // read, which leaves the work sample as it is; in the other modes this repeats what the refill
    // did.
    if (!w.ListSetupSample.empty()) {
        w.ListIndex = static_cast<int>(w.ListSetupSample.size()) - 1;
        w.ListSetupSample.back().Selected = true;
    }
}

// The work sample and the labels keep the setup last shown. An OK after this finds nothing chosen
// and counts as a Cancel.
void SetupSampleClearSelections() {
    auto& w = SampleSetupWindow;
    for (auto& r : w.ListSetupSample) r.Selected = false;
    w.ListIndex = -1;
}

void SetupSampleDisplayElement(int chan) {
    auto& w = SampleSetupWindow;
    if (w.SetupSamMode != 1 || chan < 1) return;
    // Channels are put in order before the dialog is loaded and again after its result returns,
    // since an edit can turn an analysed channel into a specified one. The list is rebuilt from
    // the final order.
    GetElmSaveSample(w.SetupSampleWorkSample);
    GetElmSetElmLoad(chan, w.SetupSampleWorkSample);
    if (!ShowElementProperties()) return;
    GetElmReturn(w.SetupSampleWorkSample);
    GetElmSaveSample(w.SetupSampleWorkSample);
    w.ListElements = SetupLoadList(w.SetupSampleWorkSample);
}

}  // namespace tarvelin

// The initializer runs at program start for its side effect, installing the procedure in the
// Analyze window's slot; the comma makes the constant itself true.
extern "C" const bool tarvelin_add_to_setups_installed =
    (tarvelin::SetAddToSetupsProcedure(&tarvelin::SetupSampleAddToSetups2), true);
