#include "base/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <cmath>

#include "base/operator_hold.h"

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

}  // namespace

double DaysFromDateTime(const QDateTime& dt) {
    const QDateTime local = dt.toLocalTime();
    const qint64 days = Epoch().date().daysTo(local.date());
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / 86'400'000.0;
}

QDateTime DateTimeFromDays(double days) {
    const double whole = std::floor(days);
    const auto ms = static_cast<int>(std::llround((days - whole) * 86'400'000.0));
    QDate date = Epoch().date().addDays(static_cast<qint64>(whole));
    if (ms >= 86'400'000) return QDateTime(date.addDays(1), QTime(0, 0), Qt::LocalTime);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms), Qt::LocalTime);
}

std::string GeneralDateText(double days) {
    return DateTimeFromDays(days).toString(QStringLiteral("M/d/yyyy h:mm:ss AP")).toStdString();
}

std::string FullDateText(double days) {
    return DateTimeFromDays(days).toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")).toStdString();
}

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
    Pump()();
}

std::function<void()> SetEventPump(std::function<void()> pump) {
    auto previous = std::move(Pump());
    Pump() = pump ? std::move(pump) : std::function<void()>(QtPump);
    return previous;
}

}  // namespace tarvelin
