#include "base/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "base/key_bytes.h"
#include "base/kept_check.h"
#include "base/operator_hold.h"
#include "base/repeated_work.h"

namespace tarvelin {

namespace {

const QDateTime& Epoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return epoch;
}

std::unique_ptr<ClockSource>& Installed() {
    static std::unique_ptr<ClockSource> clock = std::make_unique<SystemClock>();
    return clock;
}

void QtPump() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::function<void()>& Pump() {
    static std::function<void()> pump = QtPump;
    return pump;
}

// How many PumpEvents calls are running, one inside another.
constinit int clockPumpDepth = 0;

}  // namespace

double DaysFromDateTime(const QDateTime& dt) {
    const QDateTime local = dt.toLocalTime();
    const qint64 days = Epoch().date().daysTo(local.date());
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / 86'400'000.0;
}

namespace {

// The local date and time a day count writes, before the zone has a say.
std::pair<QDate, QTime> DateAndTimeOfDays(double days) {
    const double whole = std::floor(days);
    const auto ms = static_cast<int>(std::llround((days - whole) * 86'400'000.0));
    QDate date = Epoch().date().addDays(static_cast<qint64>(whole));
    if (ms >= 86'400'000) return {date.addDays(1), QTime(0, 0)};
    return {date, QTime::fromMSecsSinceStartOfDay(ms)};
}

}  // namespace

QDateTime DateTimeFromDays(double days) {
    const auto [date, time] = DateAndTimeOfDays(days);
    return QDateTime(date, time, Qt::LocalTime);
}

namespace {

// True when every local time of `date` is as written: no change of the zone's
// offset on that day, so a local time there is never moved out of a gap.
bool PlainLocalDay(QDate date) {
    const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
    const QDateTime end(date.addDays(1), QTime(0, 0), Qt::LocalTime);
    if (start.time() != QTime(0, 0) || end.time() != QTime(0, 0) || start.secsTo(end) != 86'400) return false;
    const int offset = start.offsetFromUtc();
    if (end.offsetFromUtc() != offset) return false;
    for (int hour = 1; hour < 24; ++hour) {
        const QDateTime at(date, QTime(hour, 0), Qt::LocalTime);
        if (at.time() != QTime(hour, 0) || at.offsetFromUtc() != offset) return false;
    }
    return true;
}

// The date-time text of a day count. The local zone is read for every day
// count outside a batch; within one (base/repeated_work.h) once per day: the
// zone is taken not to change while a batch is written, and is read anew for
// the next.
std::string DateText(double days, bool full) {
    const QString format = full ? QStringLiteral("MM/dd/yyyy hh:mm:ss AP") : QStringLiteral("M/d/yyyy h:mm:ss AP");
    const auto zoned = [&] { return DateTimeFromDays(days).toString(format).toStdString(); };
    if (RepeatedWorkGeneration() == 0) return zoned();
    static RepeatedWorkMemo<bool> plainDays(64);
    const auto [date, time] = DateAndTimeOfDays(days);
    const qint64 day = date.toJulianDay();
    std::string key;
    AppendKeyBytes(key, day);
    const bool* plain = plainDays.Find(key);
    if (!plain) {
        plainDays.Keep(key, PlainLocalDay(date));
        plain = plainDays.Find(key);
    }
    // The memo may be full: then the zone is read as outside a batch.
    if (!plain || !*plain) return zoned();
    // The text has no zone in it: on a plain day the date and time are
    // written as they stand.
    std::string text;
    if (full && date.year() >= 1000 && date.year() <= 9999) {
        char written[96];
        const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        std::snprintf(written, sizeof written, "%02d/%02d/%04d %02d:%02d:%02d %s", date.month(), date.day(),
                      date.year(), hour, time.minute(), time.second(), time.hour() < 12 ? "AM" : "PM");
        text = written;
    } else {
        text = QDateTime(date, time, Qt::UTC).toString(format).toStdString();
    }
    CheckKept("The plain local days of a batch's date texts", [&](KeptComparison& c) {
        c.Compare("the text of day count " + std::to_string(days), text, zoned());
    });
    return text;
}

}  // namespace

std::string GeneralDateText(double days) { return DateText(days, false); }

std::string FullDateText(double days) { return DateText(days, true); }

double SystemClock::Now() const { return DaysFromDateTime(QDateTime::currentDateTime()); }

std::int64_t SystemClock::Milliseconds() const {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

ClockSource& Clock() { return *Installed(); }

std::unique_ptr<ClockSource> SetClock(std::unique_ptr<ClockSource> clock) {
    if (!clock) clock = std::make_unique<SystemClock>();
    auto previous = std::move(Installed());
    Installed() = std::move(clock);
    return previous;
}

void PumpEvents() {
    // An event run inside a database transaction could start another writer
    // inside it: while one is open the events wait.
    if (OperatorHeldFirmly()) return;
    struct Depth {
        Depth() { ++clockPumpDepth; }
        ~Depth() { --clockPumpDepth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth;
    Pump()();
}

bool PumpingEvents() { return clockPumpDepth > 0; }

std::function<void()> SetEventPump(std::function<void()> pump) {
    auto previous = std::move(Pump());
    Pump() = pump ? std::move(pump) : std::function<void()>(QtPump);
    return previous;
}

}  // namespace tarvelin
