/*
 * Puts the program's global state back to its start values by assigning `{}` to one global after
 * another, so that default member initializers apply again and containers are empty. Files is the
 * exception: only its run file name is cleared. A global that is not listed keeps what an earlier
 * test left in it, so a new one that outlives a run or a window has to be added to the list.
 */
#include "support/fixtures.h"

// Every global of the program that holds what a run, an activity, a window or
// a calculation left behind. The test programs run many tests in one process
// and in a shuffled order: each test starts from the program's own start
// state instead of from what an earlier test left.
#include "acquisition/acquire_window.h"
#include "acquisition/acquisition_options.h"
#include "acquisition/channel_lookups.h"
#include "acquisition/count_times.h"
#include "acquisition/crystal_positions.h"
#include "acquisition/element_properties.h"
#include "acquisition/move_window.h"
#include "acquisition/moves.h"
#include "acquisition/new_sample.h"
#include "acquisition/peak_center.h"
#include "acquisition/peak_editor.h"
#include "acquisition/peak_select.h"
#include "acquisition/peak_selection.h"
#include "acquisition/peak_window.h"
#include "acquisition/pha_editor.h"
#include "acquisition/rate_meter.h"
#include "acquisition/sample_machine.h"
#include "acquisition/volatile_acquisition.h"
#include "acquisition/wavescan.h"
#include "analysis/background_model_choice.h"
#include "analysis/element_editor.h"
#include "analysis/standard_assignments.h"
#include "app/tarv_form.h"
#include "base/activity_start.h"
#include "base/config_tables.h"
#include "base/current_crystals.h"
#include "base/empirical_values.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/instrument_state.h"
#include "base/log.h"
#include "base/main_form.h"
#include "base/plot_globals.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "database/add_standards.h"
#include "database/automation_setups.h"
#include "database/current_parameters.h"
#include "database/dead_time_editor.h"
#include "database/file_information.h"
#include "database/run_tables.h"
#include "database/special_acquisition.h"
#include "instrument/demo/demo.h"
#include "instrument/demo/demo_intensities.h"
#include "instrument/eds.h"
#include "instrument/faraday_stage.h"
#include "instrument/imaging.h"
#include "physics/alpha_factors.h"
#include "physics/atomic_number.h"
#include "physics/background_models.h"
#include "physics/fluorescence.h"
#include "physics/mac_tables.h"
#include "physics/phi_rho_z.h"
#include "physics/virtual_editor.h"
#include "physics/xray_lines.h"
#include "physics/zaf_record.h"
#include "positions/automate_engine.h"
#include "positions/digitize.h"
#include "positions/digitize_image.h"
#include "positions/fiducial_sets.h"
#include "positions/position_lists.h"
#include "reports/plot_data.h"
#include "reports/stratagem_export.h"
#include "setup/conditions.h"
#include "setup/empirical_editor.h"
#include "setup/empirical_window.h"
#include "setup/new_sample.h"
#include "setup/sample_edits.h"
#include "setup/sample_setup_window.h"
#include "setup/setup_records.h"
#include "setup/setup_run_window.h"

namespace tarvelin::test {

// The globals are assigned in place: pointers to them stay valid, but pointers or iterators into
// the containers they hold may not. Call it between tests, before the test sets up any state of
// its own, since that would be wiped too.
void ResetProgramGlobals() {
    AcquireForm = {};
    Scan = {};
    AcquisitionOptions = {};
    CombinedConditions = {};
    CountTimes = {};
    ElementPositions = {};
    ElementPositionsHeld = {};
    ElementForm = {};
    MoveWindow = {};
    Motion = {};
    MotionForms = {};
    // Not the same object as NewSample further down; each needs its own reset.
    NewSampleDialog = {};
    IntervalWork = {};
    ParabolicWork = {};
    PeakCenter = {};
    RomWork = {};
    PeakEditor = {};
    PeakSelectWindow = {};
    PeakSelections = {};
    PeakWindow = {};
    PHAEditor = {};
    RateMeter = {};
    SampleEngine = {};
    VolatileEngine = {};
    WavescanEngine = {};
    WavescanGraphs = {};
    ModelChoice = {};
    // Among what it holds is the mode the Analyze window's editor buttons leave behind, which
    // would otherwise steer the next test.
    ElementEditor = {};
    AssignmentForm = {};
    TarvForm = {};
    Usage = {};
    ActivityStart = {};
    // Tables that a test loaded are gone after this, so a fixture that needs them filled must load
    // them after the reset.
    Tables = {};
    Spectrometers = {};
    EmpValues = {};
    FileInfo = {};
    Instrument = {};
    // This overwrites DiskLogFlag as well, by which ProgramStateTest::TearDown decides whether to
    // call IOCloseOUTFile. An open log file therefore has to be closed before the reset.
    Log = {};
    MainForm = {};
    PlotGlobals = {};
    Zoom = {};
    ProgramData = {};
    RunOptions = {};
    Vocabularies = {};
    Counting = {};
    RunStandardList = {};
    // Holds NumberOfSamples, which StoreIronStandard uses to address the sample it has just made;
    // a count left over would describe another test's run.
    SampleIndex = {};
    StandardIndex = {};
    // No run is open: the next test's in-memory lists are not taken for those
    // of a file an earlier test left named (and its temporary folder gone).
    Files.RunFileName.clear();
    // The notes of where the lists were read from go together with the lists emptied above; left
    // alone, they would describe contents that are no longer there. The other members of Files,
    // such as ProgramIniFile, are not touched here.
    RunListsReadFrom = {};
    RunStandardListReadFrom = {};
    // The defaults of the type apply, not the values of a settings file; a test that wants those
    // has to read the file after the reset.
    Settings = {};
    AddStd = {};
    AutomationPoint = {};
    AutomationSetups = {};
    CurrentParameters = {};
    GetDead = {};
    FileInfoWindow = {};
    MotorSave = {};
    SpecialAcquisition = {};
    ConditionForce = {};
    Demo = {};
    // A global apart from Demo: resetting one leaves the other as it was.
    DemoIntensities = {};
    EDSState = {};
    FaradayStageForm = {};
    ImageState = {};
    // From here to ZAF stand the globals of the calculations. Values worked out for one test's
    // sample must not reach the next, or a result would depend on the shuffled order.
    AlphaFactors = {};
    EmpiricalAlphaTable = {};
    AtomicNumberKept = {};
    BackgroundModel = {};
    FluTables = {};
    FluTerms = {};
    McMasterTable = {};
    PhiRhoZKept = {};
    VirtualEditor = {};
    XrayLines = {};
    XrayWindow = {};
    ZAF = {};
    Automation = {};
    DigitizeSettings = {};
    ImageDigitize = {};
    FiducialWork = {};
    PositionLists = {};
    PlotSetup = {};
    StrataGem = {};
    DefaultConditions = {};
    SampleConditions = {};
    EmpEditor = {};
    EmpWindow = {};
    NewSample = {};
    GetName = {};
    GetSpec = {};
    SampleSetupWindow = {};
    Setups = {};
    SetupRunWindow = {};
}

}  // namespace tarvelin::test
