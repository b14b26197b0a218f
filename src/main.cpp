// Tarvelin: quantitative electron-probe microanalysis.

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "app/tarv_form.h"
#include "app/windows/FormMAIN.h"
#include "app/windows/FormSPLASH.h"
#include "app/windows/self_check.h"
#include "base/analysis_record.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/operator.h"
#include "base/typed_number.h"
#include "base/windows/qt_operator.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt adopts the operator's locale for the C library too: the operator's
    // decimal separator is kept for typed numbers, and the numbers of the
    // program's files keep their point whatever the locale shows.
    tarvelin::SetUpNumberLocale();
    tarvelin::SetOperator(std::make_unique<tarvelin::QtOperator>());
    const QString executable = QCoreApplication::applicationFilePath();
    // The main window's load needs the program folder before the start-up
    // fixes every other file name.
    tarvelin::SetProgramPath(QCoreApplication::applicationDirPath().toStdString(),
                             QFileInfo(executable).completeBaseName().toStdString());
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (tarvelin::SelfCheckRequested())
        return tarvelin::RunSelfCheck(executable.toStdString(), arguments.join(' ').toStdString());
    try {
        {
            tarvelin::FormSPLASH splash;
            splash.exec();
        }
        tarvelin::FormMAIN window;
        window.ExecutableFile = executable.toStdString();
        window.CommandLine = arguments.join(' ').toStdString();
        window.show();
        tarvelin::InitStandards(tarvelin::TarvForm.MainAnalysis);
        window.Form_Activate();
        // The system may have ended the program while a start-up box was up.
        if (window.isHidden()) return 0;
        return QApplication::exec();
    } catch (const tarvelin::EndProgram& end) {
        // The reason was shown before the program was told to end.
        return end.exitCode;
    }
}
