#pragma once
// Time as the program reads it, and the event pump behind every wait.
//
// Nothing reads the system time directly: it asks Clock(). The program runs on
// SystemClock; a test installs a ManualClock and moves it forward itself, so a
// ten-second count or a timer-driven state machine runs in microseconds and no
// test ever sleeps.
//
// Waits never block the event loop: they call PumpEvents() between looks at
// the clock. The program's pump processes pending Qt events; a test can install
// its own pump (for instance one that advances its ManualClock each pass).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QDateTime;

namespace tarvelin {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // The current date and time as a day count: whole days since 30 December
    // 1899, the time of day as the fraction (local time).
    virtual double Now() const = 0;
    // A monotonic millisecond count for measuring intervals.
    virtual std::int64_t Milliseconds() const = 0;
    // The real time a look for bytes from outside blocks, where it would
    // block `ms` so as not to spin while it waits on this clock. The system
    // clock moves on while the thread blocks; a manual clock moves only when
    // it is moved, so under it a look takes what has come and blocks not at
    // all.
    virtual int LookMilliseconds(int ms) const { return ms; }
};

class SystemClock final : public ClockSource {
public:
    double Now() const override;
    std::int64_t Milliseconds() const override;
};

class ManualClock final : public ClockSource {
public:
    explicit ManualClock(double startDays = 46000.5) : days_(startDays) {}
    double Now() const override { return days_ + static_cast<double>(ms_) / 86'400'000.0; }
    std::int64_t Milliseconds() const override { return ms_; }
    int LookMilliseconds(int) const override { return 0; }
    void Advance(std::int64_t ms) { ms_ += ms; }
    void AdvanceSeconds(double s) { ms_ += static_cast<std::int64_t>(s * 1000.0 + 0.5); }

private:
    double days_;
    std::int64_t ms_ = 0;
};

ClockSource& Clock();
// Installs `clock` and returns the previous one (nullptr restores SystemClock).
std::unique_ptr<ClockSource> SetClock(std::unique_ptr<ClockSource> clock);

// Processes pending window and timer events once.
void PumpEvents();
// Whether an event runs inside PumpEvents: a wait or loop lies beneath it
// and goes on when the event returns, so that what it works on (the run, the
// instrument's interface) must outlive the event.
bool PumpingEvents();
// Replaces the pump; an empty function restores the Qt pump. Returns the old one.
std::function<void()> SetEventPump(std::function<void()> pump);

// Conversions between the day count and Qt's date-time (local time).
double DaysFromDateTime(const QDateTime& dt);
QDateTime DateTimeFromDays(double days);

// The general date-and-time text of a day count: "12/14/2026 1:24:22 PM".
std::string GeneralDateText(double days);

// The same with every field at full width: "12/04/2026 01:24:22 PM".
std::string FullDateText(double days);

}  // namespace tarvelin
