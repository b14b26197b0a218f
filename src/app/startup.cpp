#include "app/startup.h"

#include <cmath>

#include "acquisition/crystal_positions.h"
#include "app/tarv_form.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/main_form.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/random.h"
#include "base/settings.h"
#include "base/settings_reader.h"
#include "base/text.h"
#include "database/transactions.h"
#include "drivers/registration.h"
#include "instrument/realtime.h"
#include "physics/zaf_record.h"

namespace tarvelin {

namespace {


}  // namespace

void FormMAINStartUp(const std::string& executableFile, const std::string& commandLine) {
    RegisterVendorDrivers();
    // Random clusters and the like differ from run to run on every interface,
    // not only where the simulated instrument seeds the generator itself.
    RandomizeFromClock();
    {
        Hourglass busy;
        OrEndProgram([&] { InitFiles(executableFile); });
        OrEndProgram([] {
            InitINIStartValues();
            InitINI();
        });
        OrEndProgram([] { InitData(); });
        OrEndProgram([] { ZAFInitZAF(); });
        OrEndProgram([] { RecalbLoadCrystalMotorPositions(); });
        OrEndProgram([] {
            try {
                RealTimeInitInterface();
            } catch (const Abort&) {
                // A remote-login start that failed has said why and closed
                // what it opened: the program goes on without the instrument.
                if (Settings.InterfaceType != 7 || Flags.RealTimeMode) throw;
                Operator().StatusAutoHide();
            }
        });

        if (Flags.RealTimeMode) {
            if (Settings.EDSInterfacePresent) RealTimeEDSOpen();
            if (Settings.ImageInterfacePresent) RealTimeImageInit();
            OrEndProgram([] { RealTimeSetDefaultState(); });
            OrEndProgram([] { RecalbConfirmCrystalMotorPositions(); });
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
        TarvFormReturnToNoRun();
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
            return true;
        }
    }

    // The instrument is left safe however the close went so far.
    if (Flags.RealTimeMode) InstrumentShutdown();
    MainWindow().StopLogTimer();
    return false;
}

}  // namespace tarvelin
