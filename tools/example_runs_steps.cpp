/*
 * Sets up and measures an example run by calling the procedures behind the program's windows, as
 * an operator would. Much of the state passes through shared objects such as ElementEditor,
 * ElementForm and Settings, so the order of calls inside each function matters.
 */
#include "example_runs.h"

#include <stdexcept>

#include "acquisition/acquire_window.h"
#include "acquisition/element_properties.h"
#include "acquisition/new_sample.h"
#include "acquisition/position_count_tick.h"
#include "analysis/element_editor.h"
#include "base/activity_start.h"
#include "base/clock.h"
#include "base/settings.h"
#include "database/add_standards.h"
#include "database/run_options.h"

namespace tarvelin::examples {

void AddExampleStandards(const ExampleRun& run) {
    AddStdLoad();
    for (int number : run.standards) AddStdCheck(static_cast<std::int16_t>(number));
    AddStdSave();
}

void EnterExampleElements(const ExampleRun& run) {
    // Only installed here: the click below opens the dialog and so runs this handler, which is
    // taken out again afterwards.
    SetElementListDialog([&run] {
        SampleRecord& work = ElementEditor.ElementWorkSample;
        work.OxideOrElementals = run.oxide ? 1 : 2;
        // Going from the last channel down keeps the lower channel numbers valid while entries
        // disappear.
        for (int chan = work.ChannelCount; chan >= 1; --chan) {
            GetElmSetElmLoad(chan, work);
            GetElmSetElmLoadForm();
            GetElmSetElmDelete();
            GetElmSetElmSaveElement();
        }
        if (work.ChannelCount != 0) throw std::runtime_error("the element editor kept a deleted element");
        int chan = 0;
        for (const ExampleElement& e : run.elements) {
            GetElmSetElmLoad(++chan, work);
            GetElmSetElmLoadForm();
            GetElmSetElmChangeElement(e.symbol);
            GetElmSetElmChangeXRay(e.xray);
            GetElmSetElmChangeMotor(e.spectrometer);
            GetElmSetElmChangeCrystal(e.crystal);
            // Set after the element is chosen, so these values are the ones in the form when it is
            // saved.
            ElementForm.Cations = std::to_string(e.cations);
            ElementForm.Oxygens = std::to_string(e.oxygens);
            GetElmSetElmSaveElement();
        }
        // Matched by symbol, so the assignment does not depend on the channels keeping the order
        // of entry.
        for (int c = 1; c <= work.AnalyzedChannelCount; ++c)
            for (const ExampleElement& e : run.elements)
                if (work.Symbol[c] == e.symbol) work.StdAssign[c] = static_cast<std::int16_t>(e.standard);
        GetElmSaveAll();
        return true;
    });
    AcquireButtonClick(AcquireButton::CommandElements);
    SetElementListDialog({});
}

void NewExampleSample(std::int16_t type, std::int16_t standard, const std::string& name,
                      const std::string& description, SampleRecord& working) {
    DataRun(1);
    NewMakeNewSample(type, standard, name, description, working);
}

// With nothing running it returns at once and leaves the clock alone; otherwise simulated time
// moves one interval per tick, without real waiting.
void TickExampleToEnd(AcquireRecords& records, ManualClock& clock) {
    for (long ticks = 0; AnyTickActivity(); ++ticks) {
        // Turns an endless acquisition into an error after ten million ticks.
        if (ticks > 10'000'000) throw std::runtime_error("the acquisition never ended");
        AcquirePositionCountTick(records);
        clock.AdvanceSeconds(Settings.RealTimeInterval);
    }
}

}  // namespace tarvelin::examples
