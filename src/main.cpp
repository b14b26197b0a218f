// Tarvelin: quantitative electron-probe microanalysis.

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "app/windows/program_run.h"
#include "app/windows/self_check.h"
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
    return tarvelin::RunProgram(executable.toStdString(), arguments.join(' ').toStdString());
}
