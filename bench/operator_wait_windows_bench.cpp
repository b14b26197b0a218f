// What the operator waits for, each beside the same work without windows:
//  - Analyze: the Analyze window's Select All and Analyze, the main window's
//    log taking the printout at its timer's pace; without windows the same
//    analysis of every unknown with its printed log. Over two runs: /0 a
//    generated run of 2,000 samples (20 standards and 1,980 unknowns of 10
//    lines and 10 elements), /1 the example run the program ships (JEOLOX)
//    with its 5 unknowns repeated to 980;
//  - every export of the Output menu over the generated run (custom #1 to
//    #4, Mervix, StrataGem): the menu command with its boxes, dialogs and
//    file dialog answered at once, beside the same command under the
//    windowless operator (the export's own work, its status window and log
//    not shown);
//  - Plot!: Select All over the unknowns (every sample loaded for the axis
//    lists) and Plot!, refused at once for too many points;
//  - Digitize storing a rectangular grid of 5,041 points (71 x 71) into one
//    position sample, shown in the Automate window's grid.
// Each is run once (the work takes seconds). The target: the windowed
// Analyze, export and Plot! at most twice the windowless; the grid stored
// within a few seconds. Each windowed case also gives the longest
// time the event loop went without turning (max_loop_gap_ms): how long a
// click of the operator waited at worst. Offscreen unless QT_QPA_PLATFORM
// says otherwise (Xvfb at 1280x800 with xcb for the shipped platform).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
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
#include "app/tarv_form.h"
#include "app/windows/FormMAIN.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/run_lists.h"
#include "base/sample_record.h"
#include "base/settings.h"
#include "base/windows/FormMSGBOXALL.h"
#include "base/windows/qt_operator.h"
#include "database/position_database.h"
#include "database/position_samples.h"
#include "simulated_stage.h"
#include "position_view.h"
#include "positions/digitize.h"
#include "positions/position_lists.h"
#include "positions/windows/FormAUTOMATE.h"
#include "reports/custom_exports.h"
#include "reports/mervix_export.h"
#include "reports/stratagem_export.h"
#include "reports/windows/FormOUTPUT4.h"
#include "reports/windows/FormOUTPUT5.h"
#include "reports/plot_data.h"
#include "reports/windows/FormPLOT.h"
#include "windows_bench_main.h"

namespace {

using namespace tarvelin;

constexpr int kUnknowns = 2000 - 2 * bench::kRunElements;
constexpr int kExampleUnknowns = 980;
// What the windowless operator and the operator of the windows decline: the
// spreadsheet; every other box takes its first button.
constexpr std::string_view kDeclined = "OutputSaveCustom2SendToExcel";

// The started program's folder, made once.
const std::string& Folder() {
    static QTemporaryDir dir;
    static const std::string folder = [] {
        // The operator's confirmation of the spectrometer positions is the
        // operator's time.
        SetMoveConfirmDialog([] { return true; });
        // Kept when asked, so the files of two builds can be compared.
        if (!qEnvironmentVariableIsEmpty("TARVELIN_BENCH_KEEP")) dir.setAutoRemove(false);
        const std::string f = bench::StartProgramIn(dir);
        std::cerr << "program folder " << f << "\n";
        Settings.UserDataDirectory = f + "UserData/";
        for (const char* chooser : {"windows", "nowindows"}) std::filesystem::create_directory(f + chooser);
        return f;
    }();
    return folder;
}

// The generated run of 2,000 samples, made once.
const std::string& GeneratedRun() {
    static const std::string run = [] {
        const std::string r = Folder() + "UserData/WAIT.MDB";
        bench::MakeAnalysisRun(r, kUnknowns, bench::RunCrystals::Shipped, [](int n) { return 10.0 * n / kUnknowns; });
        return r;
    }();
    return run;
}

// The example run the program's first start left in the user data folder,
// its unknowns stored again after it, numbered on and their lines numbered
// on, up to 980 unknowns; made once.
const std::string& ExampleRun() {
    static const std::string run = [] {
        const std::string r = Folder() + "UserData/JEOLOX980.MDB";
        std::filesystem::copy_file(Folder() + "UserData/JEOLOX.MDB", r);
        TarvFormOpenOldFile(r);
        std::vector<std::int16_t> unknowns;
        std::int16_t number = 0;
        for (std::int16_t row = 1; row <= SampleIndex.NumberOfSamples; ++row)
            if (SampleIndex.SampleTypes[row] == 2) {
                unknowns.push_back(row);
                number = std::max(number, SampleIndex.SampleNumbers[row]);
            }
        if (unknowns.empty()) throw std::runtime_error("the example run has no unknowns");
        int line = SampleIndex.LastLineNumber;
        std::int16_t row = SampleIndex.NumberOfSamples;
        auto s = std::make_unique<SampleRecord>();
        for (std::size_t n = unknowns.size(); n < kExampleUnknowns; ++n) {
            DataGetMDBSample(unknowns[n % unknowns.size()], *s);
            s->Numbers = ++number;
            for (int j = 1; j <= s->DataRows; ++j) s->Number[j] = static_cast<std::int16_t>(++line);
            DataReplaceAddSample(2, ++row, *s);
        }
        DataGetMDBIndex(r);
        return r;
    }();
    return run;
}

// Opens the generated run (0) or the example run (1) as the File menu does.
void Open(std::int64_t which) { TarvFormOpenOldFile(which == 0 ? GeneratedRun() : ExampleRun()); }

// The file an export writes: the name it proposed, numbered in the order the
// exports ask, in a folder of the windowed or the windowless work, so the
// two can be compared.
std::string Chosen(const char* chooser, const std::string& proposed) {
    static std::map<std::string, int> asked;
    return Folder() + chooser + "/" + std::to_string(++asked[chooser]) + "_" +
           std::filesystem::path(proposed).filename().string();
}

// The operator of the windowless work: every box its first button, the
// spreadsheet declined, a file named as above.
class Answers final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::cerr << title << ": " << text.substr(0, 200) << "\n";
        if (title == kDeclined) return MsgBoxAnswer::No;
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool) override {}
    std::int16_t MsgBoxAll(std::string_view, std::string_view) override { return MsgBoxAllAnswer::YesToAll; }
    std::optional<std::string> GetFileName(const FileDialogRequest& request) override {
        return Chosen("nowindows", request.fileName);
    }
};

// Acts once on the modal window the shipped program shows meanwhile, as the
// operator would at once and as the windowless operator answers: a box its
// first button (the spreadsheet declined), Yes To All, a file dialog the file named
// above, the #4 parameters OK, the StrataGem dialog every sample output and
// closed. False while it is not answered yet: a file dialog takes the name
// on a later turn of the event loop once it has read its folder.
bool AnswerModal(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        std::cerr << box->windowTitle().toStdString() << ": " << box->text().left(200).toStdString() << "\n";
        if (box->windowTitle() == QString::fromUtf8(kDeclined.data(), kDeclined.size())) {
            box->button(QMessageBox::No)->click();
            return true;
        }
        for (QMessageBox::StandardButton first :
             {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Abort, QMessageBox::Retry})
            if (QAbstractButton* b = box->button(first)) {
                b->click();
                return true;
            }
        box->reject();
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        QVariant wanted = files->property("chosen");
        if (!wanted.isValid()) {
            const QStringList proposed = files->selectedFiles();
            wanted = QString::fromStdString(
                Chosen("windows", proposed.isEmpty() ? std::string("untitled") : proposed.first().toStdString()));
            files->setProperty("chosen", wanted);
        }
        files->selectFile(wanted.toString());
        const QStringList selected = files->selectedFiles();
        if (selected.isEmpty() || selected.first() != wanted.toString()) return false;
        // As its Save button does (the slot is not public).
        QMetaObject::invokeMethod(files, "accept");
    } else if (auto* all = qobject_cast<FormMSGBOXALL*>(modal)) {
        all->Command3->click();  // Yes To All
    } else if (auto* custom4 = qobject_cast<FormOUTPUT4*>(modal)) {
        custom4->Command1->click();
    } else if (auto* strata = qobject_cast<FormOUTPUT5*>(modal)) {
        strata->ListSelected->selectAll();
        // Output runs the export, whose boxes this answers meanwhile: it is
        // clicked from the event loop, not from within this answer.
        QTimer::singleShot(0, strata, [strata] {
            strata->CommandOutput->click();
            strata->CommandClose->click();
        });
    }
    return true;
}

// The shipped operator and main window, each modal window shown meanwhile
// answered (AnswerModal) on the event loop's next turns.
struct ShippedWindows {
    std::unique_ptr<OperatorInterface> previous = SetOperator(std::make_unique<QtOperator>());
    FormMAIN main;
    QTimer answer;
    QPointer<QWidget> answered;
    ShippedWindows() {
        main.resize(1280, 800);
        main.show();
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == answered) return;
            if (AnswerModal(modal)) answered = modal;
        });
        answer.start(10);
    }
    ~ShippedWindows() {
        answer.stop();
        main.StopLogTimer();
        SetOperator(std::move(previous));
    }
};

// The longest time the event loop goes without turning while it lives: a
// timer due every millisecond notes the gaps between its ticks.
class LoopGap {
public:
    LoopGap() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        clock_.start();
        timer_.start(1);
    }
    double MaxMilliseconds() {
        Tick();
        return static_cast<double>(max_) / 1e6;
    }

private:
    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        max_ = std::max(max_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, max_ = 0;
};

// Times `work` in the shipped windows (made by the caller first), with the
// longest gap in the event loop meanwhile and the times it was let run, the
// log flushed to disk as part
// of it.
template <class Work>
void InWindows(benchmark::State& state, Work&& work) {
    // How often the work let events run (each time the event loop is asked
    // for what is waiting).
    double pumps = 0;
    std::function<void()> qtPump = SetEventPump(nullptr);
    SetEventPump([&] {
        ++pumps;
        qtPump();
    });
    for (auto _ : state) {
        LoopGap gap;
        work();
        IODumpLog();
        state.counters["max_loop_gap_ms"] = gap.MaxMilliseconds();
    }
    SetEventPump(qtPump);
    state.counters["pumps"] = pumps;
}

// Times `work` under the windowless operator.
template <class Work>
void WithoutWindows(benchmark::State& state, Work&& work) {
    auto previous = SetOperator(std::make_unique<Answers>());
    for (auto _ : state) {
        work();
        IODumpLog();
    }
    SetOperator(std::move(previous));
}

// ---------------------------------------------------------------- Analyze

void BM_AnalyzeAllNoWindows(benchmark::State& state) {
    Open(state.range(0));
    auto context = std::make_unique<AnalysisContext>();
    auto sample = std::make_unique<SampleRecord>(), standard = std::make_unique<SampleRecord>();
    AnalyzeWindowControls window;
    SampleTypeOptions unknowns;
    unknowns.OptionUnknown = true;
    WithoutWindows(state, [&] {
        AnalyzeUpdateList(0, unknowns, window.ListAnalyze);
        window.ListAnalyze.Selected.assign(window.ListAnalyze.ListCount(), true);
        AnalyzeAll(0, *context, *sample, *standard, window);
    });
    state.counters["samples"] = static_cast<double>(window.ListAnalyze.ListCount());
}

void BM_AnalyzeAllShippedWindows(benchmark::State& state) {
    Open(state.range(0));
    ShippedWindows shipped;
    FormANALYZE analyze;
    analyze.AnalyzeLoad();
    analyze.show();
    InWindows(state, [&] {
        analyze.CommandSelectAll->click();
        analyze.CommandAnalyze->click();
    });
    state.counters["samples"] = static_cast<double>(analyze.ListAnalyze->count());
}

// The pairs of runs: the generated one and the example one repeated.
const bool kAnalyzeRegistered = [] {
    for (const auto& [which, name] : {std::pair<int, const char*>{0, "Generated2000"}, {1, "Example980"}}) {
        benchmark::RegisterBenchmark((std::string("BM_AnalyzeAll") + name + "NoWindows").c_str(),
                                     BM_AnalyzeAllNoWindows)
            ->Arg(which)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_AnalyzeAll") + name + "ShippedWindows").c_str(),
                                     BM_AnalyzeAllShippedWindows)
            ->Arg(which)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// ---------------------------------------------------------------- exports

// The format #4 options both ways: the unknowns' averages and deviations,
// automatic decimals.
void Custom4Unknowns() { Custom4 = {1, 2, false, 0}; }

// The StrataGem export of every unknown as its dialog would make it.
void StrataGemAllUnknowns() {
    EntryPoint("OutputStrataGemSave", [] {
        StrataGemView view;
        OutputStrataGemLoad(view);
        OutputStrataOutputType(1, view);
        view.ListSelected.Selected.assign(view.ListSelected.ListCount(), true);
        OutputStrataGemSave(view);
    });
}

struct ExportCase {
    const char* name;
    void (*withoutWindows)();
    void (*inWindows)();
};
const ExportCase kExports[] = {
    {"Custom1", TarvFormOutputSaveCustom1, TarvFormOutputSaveCustom1},
    {"Custom2", TarvFormOutputSaveCustom2, TarvFormOutputSaveCustom2},
    {"Custom3", TarvFormOutputSaveCustom3, TarvFormOutputSaveCustom3},
    {"Custom4", [] { Custom4Unknowns(); TarvFormOutputSaveCustom4Run(); },
     [] { Custom4Unknowns(); TarvFormOutputSaveCustom4Load(); }},
    {"Mervix", TarvFormOutputSaveMervixFormat, TarvFormOutputSaveMervixFormat},
    {"StrataGem", StrataGemAllUnknowns, TarvFormOutputSaveStrataGem},
};

// The files the windowed exports wrote through their file dialog, beside
// the windowless ones': the lines that differ (a line that stamps the time
// of writing differs by itself).
double DifferingLines() {
    namespace fs = std::filesystem;
    double differing = 0;
    for (const auto& entry : fs::directory_iterator(Folder() + "windows")) {
        std::ifstream a(entry.path()), b(Folder() + "nowindows/" + entry.path().filename().string());
        std::string x, y;
        for (;;) {
            const bool more = static_cast<bool>(std::getline(a, x)), other = static_cast<bool>(std::getline(b, y));
            if (!more && !other) break;
            if (more != other || x != y) ++differing;
        }
    }
    return differing;
}

const bool kExportsRegistered = [] {
    for (const ExportCase& e : kExports) {
        benchmark::RegisterBenchmark((std::string("BM_") + e.name + "NoWindows").c_str(),
                                     [&e](benchmark::State& state) {
                                         Open(0);
                                         WithoutWindows(state, e.withoutWindows);
                                     })
            ->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_") + e.name + "ShippedWindows").c_str(),
                                     [&e](benchmark::State& state) {
                                         Open(0);
                                         ShippedWindows shipped;
                                         InWindows(state, e.inWindows);
                                         state.counters["differing_lines"] = DifferingLines();
                                     })
            ->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

// ---------------------------------------------------------------- Plot!

void BM_PlotSelectAllNoWindows(benchmark::State& state) {
    Open(0);
    auto session = std::make_unique<PlotSession>();
    WithoutWindows(state, [&] {
        EntryPoint("PlotLoad", [&] {
            PlotLoad(*session);
            PlotTypeClick(*session, 2);
        });
        EntryPoint("Command6_Click", [&] { PlotSelectAll(*session); });
        // Refused: too many points for the plot window.
        EntryPoint("CommandOutput_Click", [&] { PlotOutput(*session); });
    });
    state.counters["samples"] = static_cast<double>(session->Controls.ListPlot.ListCount());
}
BENCHMARK(BM_PlotSelectAllNoWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlotSelectAllShippedWindows(benchmark::State& state) {
    Open(0);
    ShippedWindows shipped;
    FormPLOT plot;
    plot.PlotLoad();
    plot.show();
    double selectAll = 0, output = 0;
    InWindows(state, [&] {
        QElapsedTimer t;
        t.start();
        plot.Command6->click();
        selectAll = static_cast<double>(t.restart()) / 1000;
        plot.CommandOutput->click();
        output = static_cast<double>(t.elapsed()) / 1000;
    });
    state.counters["select_all_s"] = selectAll;
    state.counters["plot_s"] = output;
    state.counters["samples"] = static_cast<double>(plot.Session->Controls.ListPlot.ListCount());
}
BENCHMARK(BM_PlotSelectAllShippedWindows)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- Digitize

// No run open, as the File menu's Close leaves it: the grid is the position
// file's work, and the stage set here is not the one a run was measured on.
void CloseRun() {
    auto previous = SetOperator(std::make_unique<Answers>());
    EntryPoint("TarvFormCloseFile", TarvFormCloseFile);
    SetOperator(std::move(previous));
}

// A position file with one empty unknown sample, on that stage.
std::unique_ptr<QTemporaryDir> PositionFile() {
    bench::WideSimulatedStage();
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
    CloseRun();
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
    CloseRun();
    // The shipped windows first: the main window's start reads the settings
    // the position file's stage then replaces.
    ShippedWindows shipped;
    const auto dir = PositionFile();
    FormAUTOMATE automate;
    automate.AutomateLoad();
    automate.show();
    PositionGetSampleData(0, 1, automate.AutomateTmpSample, automate.View());
    bench::WideSimulatedStage();  // the window's load reads the program's own stage settings again
    DigitizeFields fields;
    InWindows(state, [&] {
        DigitizeContext context{automate.View(), fields, {}, {}};
        try {
            DigitizeGrid(1, context, Grid71By71);
        } catch (const Abort&) {
            state.SkipWithError("the grid was refused");
        }
    });
    state.counters["points"] = static_cast<double>(PositionGetNumberOfRows(1));
    state.counters["grid_rows"] = static_cast<double>(automate.View().GridPointRows());
}
BENCHMARK(BM_Digitize5041PointsAutomateWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
