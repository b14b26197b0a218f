#pragma once
// The run-file commands of the main window: create, open, copy, find and
// close the run file, edit its file information, switch the disk log, change
// the run's analysis settings, and start the separate standards editor. Each
// shows its own messages and raises a refusal when it fails; a Cancel or a
// "No" throws a bare Abort.

#include <cstdint>
#include <string>

#include "base/analysis_record.h"
#include "base/sample_record.h"

namespace tarvelin {

// The commands' working set, reset before each use: the analysis record and
// the run's last sample with the scratch record of the standard being worked on.
struct TarvFormRecords {
    AnalysisRecord MainAnalysis;
    SampleRecord MainSample;
    SampleRecord MainStdSample;
};

inline TarvFormRecords TarvForm;

// Start and stop of the current usage record (day counts).
struct UserTimes {
    double UserStartDateTime = 0;
    double UserStopDateTime = 0;
};

inline UserTimes Usage;

// The name of the standards editor, a separate program in the program folder.
inline constexpr const char* kStandardsEditor = "VESKAN.EXE";

void TarvFormOpenNewFile();
// An empty name asks for the file.
void TarvFormOpenOldFile(std::string fileName);
// Asks, then closes the open run and returns the program to its start state;
// nothing to do when no run is open. No throws Abort.
void TarvFormCloseFile();
// The program as it is with no run open: the settings file and the program
// data read again, so that nothing a run loaded (its options, spectrometer
// counts, defaults) outlives it. After a close, and after an open or a new
// run that failed part way. A settings file that now fails its checks ends
// the program with the instrument left safe, at the settings it was driven
// with.
void TarvFormReturnToNoRun();
void TarvFormSaveAsFile();
void TarvFormFindFile();
// Yes clears the failure (returns), No throws Abort.
void TarvFormFileOpenError();
void TarvFormFileInfo();
void TarvFormSaveToDisk();
// Mode 0 starts the usage record, any other mode appends it to the usage log.
void TarvFormSaveUserStartStop(std::int16_t mode);
void TarvFormChangeAnalysis();
void TarvFormChangeZAF();
void TarvFormUpdateMAN();
void TarvFormEmpiricalMACs();
void TarvFormEmpiricalAPFs();
void TarvFormAddStandards();
// Starts the standards editor and returns its process id.
std::int64_t TarvFormRunStandard();

// The two MAN switches of the Analytical menu: toggles the tick and stores
// the run option it stands for.
void TarvFormMANUseOffPeakElementsForMANFit();
void TarvFormMANUseMANCorrectionForOffPeakElements();
// The Output menu's Debug Mode and Extended Format switches.
void TarvFormDebugMode();
void TarvFormExtendedFormat();

// With the instrument interfaced: saves the spectrometer positions, puts the
// beam into its idle state and closes every instrument interface, each step
// whatever the outcome of the one before.
void InstrumentShutdown();

}  // namespace tarvelin
