/*
 * Gives each core test a known program state and puts back afterwards what it replaced. Setting up
 * swaps in a scripted operator, a manual clock and an event pump that drives that clock, keeping
 * what was installed before; tearing down hands these back. The program-folder fixture wraps the
 * same sequence around a temporary directory that Files points into. Free helpers fill the sample
 * index, the shipped tables and the quickscan settings directly in the program's globals.
 */
#include "support/fixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/config_readers.h"
#include "base/config_tables.h"
#include "base/program_data.h"
#include "base/table_reader.h"
#include "base/progress.h"
#include "base/run_lists.h"
#include "base/window_registry.h"
#include "database/special_acquisition.h"

namespace tarvelin::test {

void FillSampleIndex(const std::vector<IndexRow>& rows) {
    SampleIndex = {};
    for (const IndexRow& r : rows) {
        // The reset above leaves the count at zero, so the increment makes rows start at 1: two
        // entries fill slots 1 and 2 and leave the count at 2.
        const int row = ++SampleIndex.NumberOfSamples;
        SampleIndex.SampleNumbers[row] = r.number;
        SampleIndex.SampleTypes[row] = r.type;
        SampleIndex.SampleSets[row] = 1;
        SampleIndex.SampleNames[row] = r.name;
        SampleIndex.SampleDeletedFlags[row] = false;
    }
}

namespace {

// The folder the test program started in. The program's start-up and the
// spreadsheet link make another folder current; each test starts, and leaves
// the next one, in this one, which no test removes.
const std::filesystem::path kFixtureStartFolder = std::filesystem::current_path();

// Takes the error code instead of throwing, so a failed change of folder leaves the current one in
// place.
void ReturnToStartFolder() {
    std::error_code ec;
    std::filesystem::current_path(kFixtureStartFolder, ec);
}

// Records the failure before throwing, so the test fails under its own name even if something
// catches the exception on its way up.
[[noreturn]] void BoundReached(const char* what, std::int64_t bound) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("a test");
    ADD_FAILURE() << name << " ran its activity past " << bound << " " << what << ": stopped";
    throw ActivityBoundReached{};
}

}  // namespace

void CoreTest::SetUp() {
    ReturnToStartFolder();
    ResetProgramGlobals();
    savedWindows_.clear();
    for (const std::string& name : RegisteredWindowNames()) savedWindows_.emplace_back(name, RegisteredWindow(name));
    auto op = std::make_unique<ScriptedOperator>();
    // The raw pointer is taken before ownership moves into SetOperator; it serves op() only until
    // TearDown puts the saved operator back.
    op_ = op.get();
    savedOperator_ = SetOperator(std::move(op));
    auto clock = std::make_unique<ManualClock>();
    clock_ = clock.get();
    savedClock_ = SetClock(std::move(clock));
    pumps_ = ticks_ = 0;
    savedPump_ = SetEventPump([this] {
        // Counts before the clock moves: pass 20,000,000 still runs, and the next one throws
        // without advancing time or calling onPump.
        if (++pumps_ > kPumpBound) BoundReached("passes of the event pump", kPumpBound);
        clock_->Advance(pumpStepMs);
        if (onPump) onPump();
    });
    Flags = {};
    StatusFlags = {};
    MessageText.clear();
}

void CoreTest::CountActivityTick() {
    if (++ticks_ > kTickBound) BoundReached("ticks of the acquisition timer", kTickBound);
}

void CoreTest::TearDown() {
    // The pump goes first because its lambda uses this fixture and its manual clock, which the
    // next line replaces.
    SetEventPump(std::move(savedPump_));
    SetClock(std::move(savedClock_));
    SetOperator(std::move(savedOperator_));
    Flags = {};
    StatusFlags = {};
    // Blanks every name registered by now, so a window the test added does not outlive it; the
    // saved ones are then registered again.
    for (const std::string& name : RegisteredWindowNames()) RegisterWindow(name, {});
    for (const auto& [name, show] : savedWindows_) RegisterWindow(name, show);
    // A test of a fixture of its own that runs next starts clean as well.
    ResetProgramGlobals();
    ReturnToStartFolder();
}

void ProgramFolderTest::SetUp() {
    CoreTest::SetUp();
    savedFiles_ = Files;
    dir_ = std::make_unique<QTemporaryDir>();
    // A fatal failure here skips the test body, but TearDown still runs, so savedFiles_ must
    // already be filled.
    ASSERT_TRUE(dir_->isValid());
    SetProgramPath(dir_->path().toStdString());
}

void ProgramFolderTest::TearDown() {
    Files = savedFiles_;
    dir_.reset();
    CoreTest::TearDown();
}

const std::string& ProgramFolderTest::folder() const { return Files.ProgramPath; }

void ProgramFolderTest::WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream out(folder() + name, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << name;
}

void ProgramFolderTest::CopyShippedFile(const std::string& name) const {
    std::ifstream in(std::string(TARVELIN_PROGRAM_FOLDER) + "/" + name, std::ios::binary);
    // Returns from this helper only, before an empty copy is written; the calling test carries on,
    // marked as failed.
    ASSERT_TRUE(in.good()) << "shipped file missing: " << name;
    WriteFile(name, std::string(std::istreambuf_iterator<char>(in), {}));
}

std::string ProgramFolderTest::ReadFile(const std::string& name) const {
    std::ifstream in(folder() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void ProgramFolderTest::AgeFile(const std::string& name) const {
    namespace fs = std::filesystem;
    // Uses the file system's clock, not the test's manual one, and throws when the file does not
    // exist.
    fs::last_write_time(folder() + name, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

void InitShippedTables() {
    InitVocabularies();
    TableReader crystals = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/CRYSTALS.DAT");
    InitCrystals(crystals);
    TableReader elements = TableReader::Open(std::string(TARVELIN_PROGRAM_FOLDER) + "/ELEMENTS.DAT");
    InitElements(elements);
}

void PrepareQuickscans() {
    for (int m = 1; m <= 2; ++m) {
        Tables.MotLoLimit[m] = 47000;
        Tables.MotHiLimit[m] = 49000;
    }
    SpecialAcquisition.QuickWavescanFlag = true;
    SpecialAcquisition.QuickWavescanSampleName = "Quick";
    SpecialAcquisition.QuickscanSpeed = 40;
}

}  // namespace tarvelin::test
