#include "app/windows/program_run.h"

#include <QApplication>
#include <QEventLoop>

#include "app/tarv_form.h"
#include "app/windows/FormMAIN.h"
#include "app/windows/FormSPLASH.h"
#include "base/analysis_record.h"
#include "base/errors.h"
#include "base/termination_signals.h"

namespace tarvelin {

int RunProgram(const std::string& executable, const std::string& commandLine) {
    try {
        {
            // Nothing is open yet: a termination signal under the splash
            // screen ends the program at once. The handlers stay until the
            // main window takes them, which then closes for a signal that
            // came in between.
            FormSPLASH splash;
            bool ended = false;
            TerminationSignals termination([&] {
                ended = true;
                splash.reject();
            });
            // Qt runs the pending events once as it shows a splash screen,
            // before any loop of the splash's own: what ends the splash then
            // (the signal, its time) must not leave a loop waiting for an
            // end that has come and gone.
            QEventLoop shown;
            QObject::connect(&splash, &QDialog::finished, &shown, &QEventLoop::quit);
            splash.setWindowModality(Qt::ApplicationModal);
            splash.show();
            if (splash.isVisible()) shown.exec(QEventLoop::DialogExec);
            if (ended) return 0;
            termination.HandOver();
        }
        FormMAIN window;
        window.ExecutableFile = executable;
        window.CommandLine = commandLine;
        window.show();
        InitStandards(TarvForm.MainAnalysis);
        window.Form_Activate();
        // The system's close may have come and gone during the start-up.
        if (window.isHidden()) return 0;
        return QApplication::exec();
    } catch (const EndProgram& end) {
        // The reason was shown before the program was told to end.
        return end.exitCode;
    }
}

}  // namespace tarvelin
