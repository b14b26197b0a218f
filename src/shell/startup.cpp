/*
 * Brings the program up step by step and decides at the end whether it may close. Start-up runs
 * its steps in a fixed order, ends the program when a step wrapped in OrEnd aborts, and then opens
 * the run file named on the command line. On closing, the open transaction is dealt with first,
 * then the file, then the instrument and the log timer.
 */
#include "shell/startup.h"

#include <cmath>

#include "acquisition/crystal_positions.h"
#include "database/transactions.h"
#include "instrument/realtime.h"
#include "physics/zaf_record.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/globals.h"
#include "shell/main_form.h"
#include "shell/operator.h"
#include "shell/program_data.h"
#include "shell/settings.h"
#include "shell/settings_reader.h"
#include "shell/tarv_form.h"
#include "shell/text.h"

namespace tarvelin {

namespace {

// A start-up step whose failure ends the program; its message was shown.
template <class F>
void OrEnd(F&& step) {
    try {
        step();
    } catch (const Abort&) {
        throw EndProgram{};
    }
}

}  // namespace

void FormMAINStartUp(const std::string& executableFile, const std::string& commandLine) {
    {
        // The inner block bounds the hourglass: the pointer is restored before the run file is
        // opened, and also when EndProgram leaves the block.
        Hourglass busy;
        OrEnd([&] { InitFiles(executableFile); });
        OrEnd([] {
            InitINIStartValues();
            InitINI();
        });
        OrEnd([] { InitData(); });
        OrEnd([] { ZAFInitZAF(); });
        OrEnd([] { RecalbLoadCrystalMotorPositions(); });
        OrEnd([] { RealTimeInitInterface(); });

        if (Flags.RealTimeMode) {
            if (Settings.EDSInterfacePresent) RealTimeEDSOpen();
            if (Settings.ImageInterfacePresent) RealTimeImageInit();
            OrEnd([] { RealTimeSetDefaultState(); });
            OrEnd([] { RecalbConfirmCrystalMotorPositions(); });
            // The setting times 1000 gives whole milliseconds with the fraction cut off: 0.25
            // becomes 250.
            MainWindow().SetLogTimerInterval(static_cast<int>(std::trunc(Settings.LogWindowInterval * 1000.0)));
            MainWindow().LoadAcquireWindow();
        }

        TarvFormMenuInitFileArray(1);
        TarvFormUpdateForm();
    }

    const std::string runFile = Trim(commandLine);
    if (runFile.empty()) return;
    try {
        TarvFormOpenOldFile(runFile);
    } catch (const Abort&) {
        // A run file that cannot be opened does not end the program; the data it may have half
        // filled is initialised again.
        InitData();
    }
    TarvFormUpdateForm();
}

bool FormMAINQueryUnload(UnloadMode mode) {
    bool transactionSettled = true;
    try {
        TransactionUnload("FormMAIN.Form_QueryUnload");
    } catch (const Abort&) {
        transactionSettled = false;
    }

    if (transactionSettled && (mode == UnloadMode::FormControlMenu || mode == UnloadMode::FormCode)) {
        try {
            TarvFormCloseFile();
        } catch (const Abort&) {
            // True keeps the program open, so the instrument and the log timer are left running.
            return true;
        }
    }

    // The instrument is left safe however the close went so far.
    if (Flags.RealTimeMode) InstrumentShutdown();
    MainWindow().StopLogTimer();
    return false;
}

}  // namespace tarvelin
