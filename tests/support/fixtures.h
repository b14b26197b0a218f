#pragma once
// The fixture most core tests start from: a scripted operator, a manual clock
// that each pass of the event pump moves forward, and fresh program flags.
// Everything is put back when the test ends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QTemporaryDir>

#include "base/clock.h"
#include "base/files.h"
#include "base/globals.h"
#include "support/scripted_operator.h"

namespace tarvelin::test {

// Rows 1.. of the open run's sample index, in order, every one of set 1 and
// not deleted; the index holds nothing else.
struct IndexRow {
    std::int16_t number = 0;
    std::int16_t type = 0;
    std::string name;
};
void FillSampleIndex(const std::vector<IndexRow>& rows);

// Puts every global of the program that a run, an activity, a window or a
// calculation changes back to the program's start state (CoreTest does it
// before and after each test). The files, the flags and the transaction state are
// their fixtures' own.
void ResetProgramGlobals();

// The shipped vocabularies and the crystal and element tables of the
// program folder, as the program reads them at its start.
void InitShippedTables();

// Puts a global back as it was when the guard was made; a fixture member
// keeps a test's changes to settings or tables from reaching the next test.
template <class T>
class Restore {
public:
    explicit Restore(T& global) : global_(global), saved_(global) {}
    ~Restore() { global_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& global_;
    T saved_;
};

// Quick wavescans on spectrometers 1 and 2 over a short travel at 40 % speed,
// named "Quick", so that a quickscan ends within a few hundred ticks. The
// fixture of the test puts the tables and options back.
void PrepareQuickscans();

// Thrown once a test's activity has run past its bound. No exception of the
// program's kind, so that no handler of the program takes it for a failure
// of its own: it unwinds the activity and ends the test, which has failed.
struct ActivityBoundReached {};

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedOperator& op() { return *op_; }
    ManualClock& clock() { return *clock_; }

    // How far the clock moves on each pass of the event pump.
    std::int64_t pumpStepMs = 100;
    // Runs on each pass of the event pump, after the clock moved.
    std::function<void()> onPump;

    // An activity that does not end (a start let through that should have
    // been refused, a wait that is never satisfied) would run until the
    // machine runs out of memory: every pass of the event pump, and every
    // tick of the acquisition timer a test gives (CountActivityTick), counts
    // against the test's bound, and past it the test fails naming itself
    // and the bound, and the activity unwinds (ActivityBoundReached).
    static constexpr std::int64_t kPumpBound = 20'000'000;
    static constexpr std::int64_t kTickBound = 5'000'000;
    void CountActivityTick();

private:
    ScriptedOperator* op_ = nullptr;
    ManualClock* clock_ = nullptr;
    std::int64_t pumps_ = 0;
    std::int64_t ticks_ = 0;
    std::unique_ptr<OperatorInterface> savedOperator_;
    std::unique_ptr<ClockSource> savedClock_;
    std::function<void()> savedPump_;
    // The windows registered when the test began: a test that replaces or
    // removes one leaves the next test the program's own.
    std::vector<std::pair<std::string, std::function<void()>>> savedWindows_;
};

// A CoreTest with its own empty program folder in a temporary directory:
// Files points into it, and tests write the files they need with WriteFile().
class ProgramFolderTest : public CoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program folder, ending in "/".
    const std::string& folder() const;
    // Writes `content` byte for byte to `name` inside the program folder.
    void WriteFile(const std::string& name, const std::string& content) const;
    // Copies a shipped file of the built program folder into this one.
    void CopyShippedFile(const std::string& name) const;
    // The bytes of `name` inside the program folder ("" when it is missing).
    std::string ReadFile(const std::string& name) const;
    // Dates `name` inside the program folder an hour back, as a file left
    // alone since it was installed, which the program may keep what it read of.
    void AgeFile(const std::string& name) const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    ProgramFiles savedFiles_;
};

}  // namespace tarvelin::test
