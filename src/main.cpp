// Tarvelin: quantitative electron-probe microanalysis.

#include <QApplication>
#include <QFileInfo>

#include <clocale>

#include "shell/clock.h"
#include "shell/errors.h"
#include "shell/files.h"
#include "shell/operator.h"
#include "shell/program_data.h"
#include "shell/settings_reader.h"
#include "shell/windows/FormMAIN.h"
#include "shell/windows/qt_operator.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt adopts the operator's locale for the C library too; the numbers of
    // the program's files keep their point whatever the locale shows.
    std::setlocale(LC_NUMERIC, "C");
    tarvelin::SetOperator(std::make_unique<tarvelin::QtOperator>());
    tarvelin::SetProgramPath(QCoreApplication::applicationDirPath().toStdString(),
                             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString());
    try {
        // The window comes first so that the start-up steps' log lines have
        // a log window to go to.
        tarvelin::FormMAIN window;
        window.show();
        tarvelin::PumpEvents();
        tarvelin::CreateUserDataFolder();
        tarvelin::InitINIStartValues();
        tarvelin::InitINI();
        tarvelin::InitData();
        return QApplication::exec();
    } catch (const tarvelin::EndProgram& end) {
        // The reason was shown before the program was told to end.
        return end.exitCode;
    } catch (const tarvelin::Abort&) {
        // A start-up step failed and said why; the program cannot go on.
        return 1;
    }
}
