// Start-up from the main window's creation to the ready window, offscreen:
// settings, program data, the matrix-correction record, the spectrometer
// positions and the simulated instrument. The instrument's own settle times
// (the Faraday cup's) are set to 0: they are waits for the hardware, not
// work of the program.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <filesystem>

#include "acquisition/move_window.h"
#include "app/windows/FormMAIN.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/main_form.h"
#include "base/program_data.h"
#include "instrument/demo/demo.h"

namespace {

namespace fs = std::filesystem;

QApplication& Application() {
    static int argc = 1;
    static char name[] = "startup_windows_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_StartUpToTheReadyMainWindow(benchmark::State& state) {
    Application();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    for (const auto& entry : fs::directory_iterator(TARVELIN_PROGRAM_FOLDER))
        if (entry.is_regular_file() && entry.path().has_extension())
            fs::copy_file(entry.path(), folder + entry.path().filename().string());
    tarvelin::WriteProfileString(folder + "TARVELIN.INI", "Faraday", "FaradayWaitInTime", "0");
    tarvelin::WriteProfileString(folder + "TARVELIN.INI", "Faraday", "FaradayWaitOutTime", "0");
    const fs::path cwd = fs::current_path();
    // The operator's confirmation of the positions is the operator's time.
    const tarvelin::MoveConfirmDialog confirm = tarvelin::SetMoveConfirmDialog([] { return true; });

    for (auto _ : state) {
        tarvelin::Flags = {};
        tarvelin::Flags.RealTimeMode = true;  // interfaced without asking
        tarvelin::MainForm = {};
        tarvelin::ProgramData = {};
        tarvelin::FormMAIN window;
        window.ExecutableFile = folder + "tarvelin";
        window.Form_Activate();
        benchmark::DoNotOptimize(window.windowTitle());
        if (!tarvelin::Demo.DemoInitialized || tarvelin::Files.RunFileName != "") {
            state.SkipWithError("the start-up did not reach the ready state");
            break;
        }
        state.PauseTiming();
        window.StopLogTimer();
        state.ResumeTiming();
    }
    fs::current_path(cwd);
    tarvelin::SetMoveConfirmDialog(confirm);
}
BENCHMARK(BM_StartUpToTheReadyMainWindow)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
