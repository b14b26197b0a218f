// What the operator waits for over a run of 2,000 samples (20 standards and
// 1,980 unknowns of 10 lines and 10 elements), each beside the same work
// without windows:
//  - Analyze: the Analyze window's Select All and Analyze, the main window's
//    log taking the printout at its timer's pace; without windows the same
//    analysis of every unknown with its printed log;
//  - custom export #1 from the Output menu, its boxes answered;
//  - Plot!: Select All over the unknowns (every sample loaded for the axis
//    lists) and Plot!, refused at once for too many points;
//  - Digitize storing a rectangular grid of 5,041 points (71 x 71) into one
//    position sample, shown in the Automate window's grid.
// Each is run once (the work takes seconds). The target: the windowed work
// at most twice the windowless. Offscreen unless QT_QPA_PLATFORM says
// otherwise (Xvfb at 1280x800 for a real display).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/move_window.h"
#include "acquisition_bench_fixture.h"
#include "analysis/analysis_driver.h"
#include "analysis/sample_lists.h"
#include "analysis/windows/FormANALYZE.h"
#include "analysis_run_fixture.h"
#include "app/windows/FormMAIN.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/windows/qt_operator.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "instrument/demo/demo.h"
#include "position_view.h"
#include "positions/digitize.h"
#include "positions/position_lists.h"
#include "positions/windows/FormAUTOMATE.h"
#include "reports/custom_exports.h"
#include "reports/plot_data.h"
#include "reports/windows/FormPLOT.h"
#include "windows_bench_main.h"

namespace {

using namespace tarvelin;

constexpr int kUnknowns = 2000 - 2 * bench::kRunElements;

// The program folder and its run of 2,000 samples, made once.
const std::string& Run() {
    static QTemporaryDir dir;
    static std::string run;
    if (!run.empty()) return run;
    // The operator's confirmation of the spectrometer positions is the
    // operator's time.
    SetMoveConfirmDialog([] { return true; });
    const std::string folder = bench::StartProgramIn(dir);
    run = folder + "UserData/WAIT.MDB";
    Settings.UserDataDirectory = folder + "UserData/";
    bench::MakeAnalysisRun(run, kUnknowns, bench::RunCrystals::TapLif, [](int n) { return 10.0 * n / kUnknowns; });
    return run;
}

// The operator of the windowless work: every box its first button, the
// spreadsheet declined.
class Answers final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::cerr << title << ": " << text.substr(0, 200) << "\n";
        if (title == "OutputSaveCustom2SendToExcel") return MsgBoxAnswer::No;
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
    std::int16_t MsgBoxAll(std::string_view, std::string_view) override { return MsgBoxAllAnswer::YesToAll; }
};

// The shipped operator and main window, a box shown meanwhile answered as
// the operator would at once: No where it asks, else its default button.
struct ShippedWindows {
    std::unique_ptr<OperatorInterface> previous = SetOperator(std::make_unique<QtOperator>());
    FormMAIN main;
    QTimer answer;
    ShippedWindows() {
        main.resize(1280, 800);
        main.show();
        QObject::connect(&answer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            std::cerr << box->windowTitle().toStdString() << ": " << box->text().left(200).toStdString() << "\n";
            // Replacing a file is what a repeated export asks; the
            // spreadsheet is declined.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
            else if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
            else if (QPushButton* d = box->defaultButton()) d->click();
            else box->reject();
        });
        answer.start(10);
    }
    ~ShippedWindows() {
        answer.stop();
        main.StopLogTimer();
        SetOperator(std::move(previous));
    }
};

struct Records {
    std::unique_ptr<AnalysisContext> context = std::make_unique<AnalysisContext>();
    std::unique_ptr<SampleRecord> sample = std::make_unique<SampleRecord>();
    std::unique_ptr<SampleRecord> standard = std::make_unique<SampleRecord>();
};

// ---------------------------------------------------------------- Analyze

void BM_AnalyzeAllNoWindows(benchmark::State& state) {
    Run();
    auto previous = SetOperator(std::make_unique<Answers>());
    Records r;
    AnalyzeWindowControls window;
    SampleTypeOptions unknowns;
    unknowns.OptionUnknown = true;
    for (auto _ : state) {
        AnalyzeUpdateList(0, unknowns, window.ListAnalyze);
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
        AnalyzeAll(0, *r.context, *r.sample, *r.standard, window);
        IODumpLog();
    }
    state.counters["samples"] = static_cast<double>(window.ListAnalyze.ListCount());
    SetOperator(std::move(previous));
}
BENCHMARK(BM_AnalyzeAllNoWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AnalyzeAllShippedWindows(benchmark::State& state) {
    Run();
    ShippedWindows shipped;
    FormANALYZE analyze;
    analyze.AnalyzeLoad();
    analyze.show();
    for (auto _ : state) {
        analyze.CommandSelectAll->click();
        analyze.CommandAnalyze->click();
        IODumpLog();
    }
    state.counters["samples"] = static_cast<double>(analyze.ListAnalyze->count());
}
BENCHMARK(BM_AnalyzeAllShippedWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- export

void BM_Custom1NoWindows(benchmark::State& state) {
    Run();
    auto previous = SetOperator(std::make_unique<Answers>());
    Records r;
    for (auto _ : state) EntryPoint("OutputSaveCustom1", [&] { OutputSaveCustom1(*r.context, *r.sample, *r.standard); });
    SetOperator(std::move(previous));
}
BENCHMARK(BM_Custom1NoWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Custom1ShippedWindows(benchmark::State& state) {
    Run();
    ShippedWindows shipped;
    for (auto _ : state) {
        TarvFormOutputSaveCustom1();
        IODumpLog();
    }
}
BENCHMARK(BM_Custom1ShippedWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Plot!

void BM_PlotSelectAllNoWindows(benchmark::State& state) {
    Run();
    auto previous = SetOperator(std::make_unique<Answers>());
    auto session = std::make_unique<PlotSession>();
    for (auto _ : state) {
        EntryPoint("PlotLoad", [&] {
            PlotLoad(*session);
            PlotTypeClick(*session, 2);
        });
        EntryPoint("Command6_Click", [&] { PlotSelectAll(*session); });
        // Refused: too many points for the plot window.
        EntryPoint("CommandOutput_Click", [&] { PlotOutput(*session); });
    }
    state.counters["samples"] = static_cast<double>(session->Controls.ListPlot.ListCount());
    SetOperator(std::move(previous));
}
BENCHMARK(BM_PlotSelectAllNoWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlotSelectAllShippedWindows(benchmark::State& state) {
    Run();
    ShippedWindows shipped;
    FormPLOT plot;
    plot.PlotLoad();
    plot.show();
    double selectAll = 0, output = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plot.Command6->click();
        selectAll = static_cast<double>(t.restart()) / 1000;
        plot.CommandOutput->click();
        output = static_cast<double>(t.elapsed()) / 1000;
    }
    state.counters["select_all_s"] = selectAll;
    state.counters["plot_s"] = output;
    state.counters["samples"] = static_cast<double>(plot.Session->Controls.ListPlot.ListCount());
}
BENCHMARK(BM_PlotSelectAllShippedWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Digitize

// The simulated stage of four motors, each with a wide travel.
void Stage() {
    Settings.InterfaceType = 0;
    Settings.NumberOfTunableSpecs = 0;
    Settings.NumberOfStageMotors = 3;
    Settings.XMotor = 1;
    Settings.YMotor = 2;
    Settings.ZMotor = 3;
    Settings.WMotor = 4;
    for (int m = 1; m <= 4; ++m) {
        Tables.MotLoLimit[m] = -1e6f;
        Tables.MotHiLimit[m] = 1e6f;
        Tables.MotUnitsToAngstromMicron[m] = 1;
        Tables.MotorTolerances[m] = 0.002f;
    }
    Flags.RealTimeMode = true;
    DemoInitInterface();
}

// A position file with one empty unknown sample, on that stage.
std::unique_ptr<QTemporaryDir> PositionFile() {
    Stage();
    auto dir = bench::BenchFolder(false);
    Files.PositionDatabaseFile = dir->path().toStdString() + "/POSITION.MDB";
    PositionOpenNewFile();
    PositionSampleRecord s;
    s.Types = 2;
    s.Numbers = 1;
    s.Names = "Grid";
    PositionAddSample(1, s);
    return dir;
}

bool Grid71By71() {
    DigitizeSettings.GridStart[1] = DigitizeSettings.GridStart[2] = 0;
    DigitizeSettings.GridStop[1] = DigitizeSettings.GridStop[2] = 70;
    DigitizeSettings.GridIncrement[1] = DigitizeSettings.GridIncrement[2] = 1;
    DigitizeSettings.GridXSteps = DigitizeSettings.GridYSteps = 70;
    return true;
}


void BM_Digitize5041PointsNoWindows(benchmark::State& state) {
    auto previous = SetOperator(std::make_unique<bench::SilentOperator>());
    const auto dir = PositionFile();
    bench::OneSampleView view;
    DigitizeFields fields;
    for (auto _ : state) {
        DigitizeContext context{view, fields, {}, {}};
        try {
            DigitizeGrid(1, context, Grid71By71);
        } catch (const Abort&) {
            state.SkipWithError("the grid was refused");
        }
    }
    state.counters["points"] = static_cast<double>(PositionGetNumberOfRows(1));
    SetOperator(std::move(previous));
}
BENCHMARK(BM_Digitize5041PointsNoWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Digitize5041PointsAutomateWindow(benchmark::State& state) {
    // The shipped windows first: the main window's start reads the settings
    // the position file's stage then replaces.
    ShippedWindows shipped;
    const auto dir = PositionFile();
    FormAUTOMATE automate;
    automate.AutomateLoad();
    automate.show();
    PositionGetSampleData(0, 1, automate.AutomateTmpSample, automate.View());
    Stage();  // the window's load reads the program's own stage settings again
    DigitizeFields fields;
    for (auto _ : state) {
        DigitizeContext context{automate.View(), fields, {}, {}};
        try {
            DigitizeGrid(1, context, Grid71By71);
        } catch (const Abort&) {
            state.SkipWithError("the grid was refused");
        }
    }
    state.counters["points"] = static_cast<double>(PositionGetNumberOfRows(1));
    state.counters["grid_rows"] = static_cast<double>(automate.View().GridPointRows());
}
BENCHMARK(BM_Digitize5041PointsAutomateWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
