// Writes the example runs of the program folder by measuring them on the
// simulated instrument as an operator would: a new run, its standards added,
// each standard and unknown made new, its elements entered in the element
// editor, started and counted tick by tick to the end, the nominal beam
// measured first as the acquisition window asks of a new run. The clock is
// driven, so hours of counting take seconds, and the noise starts from a
// fixed seed, so every build writes the same files.
//
//   tarvelin_example_runs <output folder> <file of the program folder>...
//
// The program runs from a scratch folder holding only the files named, so
// that nothing another step of the build writes into the program folder
// meanwhile (a program being linked) is read half written.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include <unistd.h>

#include "acquisition/acquire_window.h"
#include "app/demo_counts.h"
#include "app/startup.h"
#include "app/tarv_form.h"
#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/program_data.h"
#include "base/random.h"
#include "base/settings.h"
#include "database/file_information.h"
#include "example_runs.h"
#include "instrument/demo/demo.h"
#include "instrument/demo/demo_intensities.h"

namespace fs = std::filesystem;
using namespace tarvelin;
using namespace tarvelin::examples;

namespace {

// The operator at the keyboard: answers each box with its first button
// (Yes to interfacing the instrument), names the run file it was told, fills
// in the file information and presses OK. An error or warning box is written
// to the build log and fails the build.
class ExampleOperator final : public OperatorInterface {
public:
    MsgBoxAnswer MsgBox(std::string_view text, int style, std::string_view title) override {
        const int icon = MsgBoxStyle::Icon(style);
        if (icon == MsgBoxStyle::Stop || icon == MsgBoxStyle::Exclamation) {
            ++refusals;
            std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                         static_cast<int>(text.size()), text.data());
        }
        return FirstButton(style);
    }
    std::optional<std::string> InputBox(std::string_view, std::string_view, std::string_view defaultText) override {
        return std::string(defaultText);
    }
    void SetHourglass(bool) override {}
    std::optional<std::string> GetFileName(const FileDialogRequest&) override { return runFile; }
    void ShowFileInfo() override {
        Flags.CancelFlag = false;
        FileInfoWindow.TextTitle = title;
        FileInfoWindow.TextDescription =
            "Measured on the simulated instrument to show the analysis of a finished run.";
        FileInfoSave();
    }

    int refusals = 0;  // errors and warnings shown
    std::string runFile, title;
};

ManualClock* clock_ = nullptr;
ExampleOperator* operator_ = nullptr;
AcquireRecords records;

void Acquire(int lines) {
    for (int line = 0; line < lines; ++line) {
        AcquireButtonClick(AcquireButton::CommandStartSample);
        if (!Flags.SampleInProgress) throw std::runtime_error("the acquisition did not start");
        TickExampleToEnd(records, *clock_);
    }
}

void NewSample(std::int16_t type, std::int16_t standard, const std::string& name, const std::string& description) {
    NewExampleSample(type, standard, name, description, records.WorkingSample);
}

void MeasureStandards(const ExampleRun& run, bool first) {
    for (int number : run.standards) {
        NewSample(1, static_cast<std::int16_t>(number), "", "");
        if (first && number == run.standards.front()) EnterExampleElements(run);
        Acquire(1);
    }
}

void WriteRun(const ExampleRun& run, const std::string& userData, const std::string& output) {
    const std::string file = userData + run.file;
    std::error_code ec;
    fs::remove(file, ec);
    operator_->runFile = file;
    operator_->title = run.title;
    TarvFormOpenNewFile();
    if (Files.RunFileName != file) throw std::runtime_error(std::string("no new run ") + run.file);
    Randomize(kSeed);

    AddExampleStandards(run);

    // Opening the acquisition window on a run without a nominal beam asks
    // for one; Yes measures it in the Faraday cup before anything is counted,
    // so the unknowns are drift corrected.
    records.NominalBeamChecked = false;
    AcquireCheckNominal(records.NominalBeamChecked);
    if (!Flags.NominalBeamInProgress) throw std::runtime_error("the nominal beam was not measured");
    TickExampleToEnd(records, *clock_);
    if (ProgramData.NominalBeam <= 0) throw std::runtime_error("the nominal beam measured no current");

    // The simulator's sensitivity drifts a little through the run, so the
    // second standardisation differs from the first.
    SetDemoSensitivity(1.0f);
    MeasureStandards(run, true);
    SetDemoSensitivity(1.01f);
    for (const ExampleUnknown& u : run.unknowns) {
        SetDemoUnknownComposition(GivenElementPercents(run, u));
        NewSample(2, 0, u.name, u.description);
        Acquire(kLinesPerUnknown);
    }
    SetDemoUnknownComposition({});
    SetDemoSensitivity(1.02f);
    MeasureStandards(run, false);
    SetDemoSensitivity(1.0f);

    TarvFormCloseFile();
    fs::copy_file(file, output + run.file, fs::copy_options::overwrite_existing);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <file of the program folder>...\n", argv[0]);
        return 2;
    }
    const std::string output = fs::absolute(argv[1]).string() + "/";
    // The program runs from a scratch folder with the files it reads, so the
    // first run's user data folder and settings are made there and nowhere
    // else.
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path() / ("tarvelin-example-runs-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    try {
        fs::create_directories(scratch);
        for (int i = 2; i < argc; ++i) {
            const fs::path file = argv[i];
            const std::string name = file.filename().string();
            for (const ExampleRun& run : ExampleRuns())
                if (name == run.file) throw std::runtime_error("an example run is no input of its own: " + name);
            fs::copy_file(file, scratch / name, fs::copy_options::overwrite_existing);
        }

        auto clock = std::make_unique<ManualClock>();
        clock_ = clock.get();
        SetClock(std::move(clock));
        SetEventPump([] { clock_->Advance(10); });
        auto op = std::make_unique<ExampleOperator>();
        operator_ = op.get();
        SetOperator(std::move(op));

        FormMAINStartUp((scratch / "tarvelin").string(), "");
        if (!Flags.RealTimeMode) throw std::runtime_error("the simulated instrument is not interfaced");
        Demo.DemoNoiseFlag = true;
        SetAcquireWindowRecords(&records);

        for (const ExampleRun& run : ExampleRuns()) WriteRun(run, (scratch / "UserData").string() + "/", output);
        if (operator_->refusals > 0) throw std::runtime_error("the instrument or the program refused a step (see above)");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelin_example_runs: %s\n", e.what());
        fs::remove_all(scratch, ec);
        return 1;
    } catch (const Abort&) {
        std::fprintf(stderr, "tarvelin_example_runs: a step was refused (see above)\n");
        fs::remove_all(scratch, ec);
        return 1;
    }
    SetAcquireWindowRecords(nullptr);
    fs::remove_all(scratch, ec);
    return 0;
}
