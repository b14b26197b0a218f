// The memory an unattended night of automated points holds in the program
// as the operator runs it: the main window with its log, the Automate window
// whose "Run Selected Samples" starts a traverse of unknowns, the Acquire
// window whose timer serves it and the Automation Status box, on the
// simulated instrument and the driven clock. Each point is moved to, counted
// on and off the peak on five spectrometers, stored, printed and logged, and
// in the second form analysed against pure-metal standards as it is stored.
// Reported, not timed: the resident set and the heap in use per point after
// the warm-up (a tenth of the points), over the first and the second half of
// what follows it (aim: the resident set flat in the second half, and the
// heap outside the database engine about 0 bytes a point; the engine's page
// cache for each connection fills up to its cap of 2,000 KiB and holds), and
// the element-position file's rewrites per point (aim: at most one).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "acquisition/move_window.h"
#include "acquisition/windows/FormACQUIRE.h"
#include "acquisition_bench_fixture.h"
#include "automation_night_fixture.h"
#include "app/windows/FormMAIN.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/run_lists.h"
#include "base/settings.h"
#include "base/windows/qt_operator.h"
#include "database/run_tables.h"
#include "database/samples.h"
#include "positions/automate_engine.h"
#include "positions/position_lists.h"
#include "positions/windows/FormAUTOMATE.h"
#include "windows_bench_main.h"

namespace {

using namespace tarvelin;

// The windows as the program shows them; a box is answered with its first
// button at once, so nothing waits on a hand.
class WindowsOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                     static_cast<int>(text.size()), text.data());
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view) override { return {}; }
    void SetHourglass(bool busy) override { qt_.SetHourglass(busy); }
    void MsgBoxTim(std::string_view, std::string_view, float) override {}
    std::int64_t LogWindowLength() override { return qt_.LogWindowLength(); }
    void LogWindowRemoveStart(std::int64_t count) override { qt_.LogWindowRemoveStart(count); }
    void LogWindowAppend(std::string_view text, const LogFont& font) override { qt_.LogWindowAppend(text, font); }
    void StatusAutoShow(std::string_view text) override { qt_.StatusAutoShow(text); }
    void StatusAutoHide() override { qt_.StatusAutoHide(); }
    bool StatusAutoVisible() override { return qt_.StatusAutoVisible(); }

private:
    QtOperator qt_;
};

// The heap outside the database engine, which keeps its own count.
double HeapOutsideEngine() { return bench::HeapInUse() - static_cast<double>(sqlite3_memory_used()); }

struct Mark {
    double resident = 0, heap = 0, outside = 0;
    static Mark Now() { return {bench::ResidentBytes(), bench::HeapInUse(), HeapOutsideEngine()}; }
};

// Pure-metal standards of the five lines, two lines each, so that an
// automated point can be analysed against them; each of the layout's lines
// gets its metal assigned.
void AddStandards(SampleRecord& layout) {
    static const struct {
        int number;
        const char* name;
    } kMetals[] = {{26, "Fe metal"}, {28, "Ni metal"}, {25, "Mn metal"}, {24, "Cr metal"}, {27, "Co metal"}};
    for (int c = 1; c <= layout.ChannelCount; ++c)
        layout.StdAssign[c] = static_cast<std::int16_t>(kMetals[c - 1].number);
    RunStandardList = {};
    RunStandardList.NumberOfStandards = 5;
    for (int i = 1; i <= 5; ++i) {
        RunStandardList.StandardNumbers[i] = static_cast<std::int16_t>(kMetals[i - 1].number);
        RunStandardList.StandardNames[i] = kMetals[i - 1].name;
    }
    DataStandard(3);
    for (int i = 1; i <= 5; ++i) {
        SampleRecord s = layout;
        s.Types = 1;
        s.Numbers = static_cast<std::int16_t>(kMetals[i - 1].number);
        s.Names = kMetals[i - 1].name;
        DataMakeNewSample(1, s);
        s.DataRows = s.GoodDataRows = 2;
        for (int j = 1; j <= 2; ++j) {
            s.Number[j] = static_cast<std::int16_t>(2 * i - 2 + j);
            s.Status[j] = -1;
            s.DateTime[j] = 46000;
            s.OnBeamCount[j] = 20;
            for (int c = 1; c <= s.ChannelCount; ++c) {
                s.OnCount[c][j] = c == i ? 10000 : 50;
                s.HiCount[c][j] = s.LoCount[c][j] = 50;
                s.OnCountTime[c][j] = s.HiCountTime[c][j] = s.LoCountTime[c][j] = 10;
                s.OnBeamCountsArray[j][c] = 20;
            }
        }
        DataReplaceAddSample(2, SampleIndex.NumberOfSamples, s);
    }
    DataGetMDBIndex(Files.RunFileName);
}

// Arguments: the points, and whether each point is analysed as it is stored.
void BM_AutomatedNightInTheWindows(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const bool analysed = state.range(1) != 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        // The operator confirms the spectrometers' positions at the start-up.
        const MoveConfirmDialog confirm = SetMoveConfirmDialog([] { return true; });
        bench::NewRunIn(dir, "NIGHT.MDB");
        auto previous = SetOperator(std::make_unique<WindowsOperator>());
        bench::Clocked clocked;
        // The engine lets window events through as the program does.
        SetEventPump([&clocked] {
            clocked.clock->Advance(200);
            QCoreApplication::processEvents();
        });
        bench::SetUpNight(analysed);
        SampleRecord base = bench::NightBaseSample();
        if (analysed) AddStandards(base);
        const int linesBefore = SampleIndex.LastLineNumber;
        bench::StoreNightBaseSample(base);
        bench::AddTraverse(points);

        {
            FormMAIN main;
            main.resize(1280, 800);
            main.show();
            // The timers are the benchmark's own ticks on the driven clock.
            main.TimerLogWindow->stop();
            main.LoadAcquireWindow();
            main.StopAcquireTimers();
            FormACQUIRE* acquire = main.AcquireWindow();
            auto automate = std::make_unique<FormAUTOMATE>();
            automate->show();
            automate->AutomateLoad();
            QApplication::processEvents();
            automate->CommandSelectAll->click();
            for (QCheckBox* c : automate->CheckAutomation) c->setChecked(false);
            automate->CheckAutomation[5]->setChecked(true);  // acquire the unknowns
            automate->CommandRun->click();
            if (!Flags.AutomateInProgress) state.SkipWithError("the automation did not start");

            const int warm = points / 10, half = warm + (points - warm) / 2;
            Mark atWarm, atHalf;
            bench::FileRewrites elm{Files.ProgramPath + "TARVELIN.ELM"};
            int lines = 0;
            long ticks = 0;
            while (Flags.AutomateInProgress) {
                acquire->TimerPositionCount_Timer();
                clocked.clock->AdvanceSeconds(Settings.RealTimeInterval);
                QCoreApplication::processEvents();
                ++ticks;
                if (ticks % 3 == 0) IODumpLog();  // the log timer's flush, about twice a second
                if (ticks % 5 == 0) acquire->TimerProcess_Timer();  // once a second
                elm.Check();
                const int stored = SampleIndex.LastLineNumber - linesBefore;
                if (lines < warm && stored >= warm) atWarm = Mark::Now();
                if (lines < half && stored >= half) atHalf = Mark::Now();
                lines = stored;
            }
            IODumpLog();
            QCoreApplication::processEvents();
            const Mark end = Mark::Now();
            if (lines != points) state.SkipWithError(("stored " + std::to_string(lines) + " lines").c_str());
            const double first = half - warm, second = points - half;
            state.counters["points"] = lines;
            state.counters["rss_MB"] = end.resident / 1048576.0;
            state.counters["rss_per_point_1st_B"] = (atHalf.resident - atWarm.resident) / first;
            state.counters["rss_per_point_2nd_B"] = (end.resident - atHalf.resident) / second;
            state.counters["heap_per_point_1st_B"] = (atHalf.heap - atWarm.heap) / first;
            state.counters["heap_per_point_2nd_B"] = (end.heap - atHalf.heap) / second;
            state.counters["outside_engine_per_point_1st_B"] = (atHalf.outside - atWarm.outside) / first;
            state.counters["outside_engine_per_point_2nd_B"] = (end.outside - atHalf.outside) / second;
            state.counters["engine_MB"] = static_cast<double>(sqlite3_memory_used()) / 1048576.0;
            state.counters["log_window_chars"] = static_cast<double>(Operator().LogWindowLength());
            state.counters["elm_rewrites_per_point"] = static_cast<double>(elm.count) / points;
            automate.reset();
        }
        Automation = {};
        SetOperator(std::move(previous));
        SetMoveConfirmDialog(confirm);
    }
}

BENCHMARK(BM_AutomatedNightInTheWindows)
    ->ArgNames({"points", "analysed"})
    ->ArgsProduct({{400, 1000, 2000, 10000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tarvelin::bench::RunWindowBenchmarks(argc, argv); }
