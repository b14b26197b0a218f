/*
 * Runs step scans, one slot per motor in Scans, as a state machine that moves on a little with
 * each call. RealTimeStartIntegratedCounts has to come first: it fills the slot and sends the
 * motor to one end. Repeated calls of RealTimeDoIntegratedCount then wait for the motor, count,
 * record a point and start the next move until the state is Ended. The points stay in the slot
 * until the next start, so RealTimeReturnIntegrated can copy them into a sample after the scan.
 * ScanSample is a single copy, so scans running side by side all count with the sample of the
 * latest start.
 */
#include "instrument/integrated.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/config_tables.h"
#include "base/errors.h"
#include "base/instrument_state.h"
#include "base/message_boxes.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/run_lists.h"
#include "base/text.h"
#include "instrument/realtime.h"
#include "instrument/realtime_contract.h"

namespace tarvelin {

namespace {

// The order matters: RealTimeDoIntegratedCount takes any state above MoveNextPos as finished, so
// Ended has to stay the largest value.
enum State : std::int16_t { WaitNextPos = 1, IntegratedStartCount = 2, WaitCount = 3, MoveNextPos = 4, Ended = 5 };

// The state begins as Ended, so a motor that was never started answers finished at once. The field
// next is the commanded position, while points hold the position read back. Both firstCounts and
// peakCounts are raw counts, not rates.
struct IntegratedScan {
    float start = 0, stop = 0, next = 0;
    float initialStep = 0, minimumStep = 0;
    float countTime = 0;
    std::int32_t maxCounts = 0;
    float firstCounts = 0;
    float peakCounts = 0, peakCountTime = 0;
    bool endReached = false;
    std::int16_t state = Ended;
    std::vector<IntegratedPoint> points;
};

Array1<IntegratedScan, MAXSPEC> Scans;
// The sample being acquired, handed to every point's count.
SampleRecord ScanSample;

void Trace(const std::string& line) { RealTimeTrace(line); }

// Faults here are shown without blanking the beam: the dispatchers called
// report, and blank for, their own.
template <class F>
void IntegratedGuard(std::string_view title, F&& body) {
    RealTimeGuardUnblanked(title, std::forward<F>(body));
}

// Counts per second of a point; a point without count time has none.
float Rate(float counts, float countTime) { return countTime > 0 ? counts / countTime : 0.0f; }

}  // namespace

// The adjusted step never falls below the minimum step, so dividing the width by the minimum
// bounds the number of points. With a width of 10 and a step of 3 the positions are 0, 3, 6, 9 and
// 10, five points, and the answer is ceil(3.33) + 2 = 6.
std::int32_t RealTimeIntegratedMostPoints(const SampleRecord& sample, std::int16_t channel) {
    const double width = std::fabs(static_cast<double>(sample.HiPeak[channel]) - sample.LoPeak[channel]);
    const double step = sample.IntegratedIntensitiesMinimumStepSize[channel];
    // A scan without a step never starts (RealTimeStartIntegratedCounts).
    if (!(step > 0) || !std::isfinite(width)) return 1;
    // One more for the last point, clamped onto the far end, and one for a
    // step rounding short of it in single precision.
    const double points = std::ceil(width / step) + 2;
    // The cap is applied before the cast because converting a double beyond the int32 range is
    // undefined.
    return points < 1e6 ? static_cast<std::int32_t>(points) : 1000000;
}

void RealTimeStartIntegratedCounts(std::int16_t m, float countTime, std::int32_t maxCounts, std::int16_t channel,
                                   const SampleRecord& sample) {
    constexpr std::string_view title = "RealTimeStartIntegratedCounts";
    IntegratedGuard(title, [&] {
        IntegratedScan& scan = Scans[m];
        // Scan in the motor's backlash approach direction.
        const bool down = Tables.MotorBacklash[m] > 0;
        // With a positive backlash, a high position of 120 and a low one of 100, the scan runs
        // from 120 down to 100; otherwise it runs from 100 up to 120.
        scan.start = down ? sample.HiPeak[channel] : sample.LoPeak[channel];
        scan.stop = down ? sample.LoPeak[channel] : sample.HiPeak[channel];
        scan.next = scan.start;
        scan.initialStep = sample.IntegratedIntensitiesInitialStepSize[channel];
        scan.minimumStep = sample.IntegratedIntensitiesMinimumStepSize[channel];
        // Such a scan would never pass its stop position.
        if (scan.start == scan.stop)
            IOMsgBox("Integrated intensity scan on motor " + Str(m) + " has equal start and stop positions (" +
                         Str(scan.start) + ")",
                     MsgBoxStyle::Exclamation, title);
        // Written as a negated comparison so that a NaN step is caught along with zero and
        // negative ones.
        if (!(scan.initialStep > 0) || !(scan.minimumStep > 0))
            IOMsgBox("Integrated intensity step sizes on motor " + Str(m) + " must be above zero (initial " +
                         Str(scan.initialStep) + ", minimum " + Str(scan.minimumStep) + ")",
                     MsgBoxStyle::Exclamation, title);
        Trace("Integrated intensity start position for motor " + Str(m) + " is " + Str(scan.start));
        Trace("Integrated intensity stop position for motor " + Str(m) + " is " + Str(scan.stop));
        scan.peakCounts = 0;
        scan.peakCountTime = 0;
        scan.endReached = false;
        scan.state = WaitNextPos;
        // The move gets a local copy, so scan.start keeps its value whatever the call does to its
        // argument. Later the direction is read from scan.start and scan.stop.
        float position = scan.start;
        try {
            RealTimeMoveMotor(m, position);
        } catch (const Abort&) {
            // Without this the slot would stay in WaitNextPos, and later ticks would wait for a
            // move that was aborted.
            scan.state = Ended;
            throw;
        }
        ScanSample = sample;
        scan.countTime = countTime;
        scan.maxCounts = maxCounts;
        scan.firstCounts = 0;
        scan.points.clear();
    });
}

namespace {

// Does as much as it can in one call. A motor found at rest falls through to starting the count,
// and a finished count falls through to recording the point and starting the next move. A point
// therefore takes at least two calls: one that starts its count and a later one that finds it
// done.
void DoIntegratedCountSpec(std::int16_t scaler, std::int16_t m, std::int16_t channel) {
    IntegratedScan& scan = Scans[m];
    if (scan.state == WaitNextPos) {
        bool done = false;
        RealTimeGetMotorStatus(m, done);
        if (!done) return;
        scan.state = IntegratedStartCount;
    }
    if (scan.state == IntegratedStartCount) {
        RealTimeStartCounts(scaler, scan.countTime, scan.maxCounts, channel, ScanSample);
        // Set only after the count has started, so if the start throws, the next call tries the
        // count again without asking for the motor status.
        scan.state = WaitCount;
        return;
    }
    if (scan.state == WaitCount) {
        bool done = false;
        RealTimeGetCounts(scaler, channel, done);
        if (!done) return;
        scan.state = MoveNextPos;
    }
    if (scan.state != MoveNextPos) return;

    // The position comes from the instrument state, not from scan.next, so it may differ slightly
    // from the commanded one.
    const IntegratedPoint point{Instrument.MotorPositions[m], static_cast<float>(Counting.ScalerCounts[scaler]),
                                Counting.ScalerCountTimes[scaler]};
    scan.points.push_back(point);
    const int n = static_cast<int>(scan.points.size());
    // The first count that is not zero stays the reference for the whole scan. Points before it
    // use the initial step.
    if (scan.firstCounts == 0 && point.counts != 0) scan.firstCounts = point.counts;
    Trace("");
    Trace("Current (" + Str(n) + ") position for motor " + Str(m) + " is " + Str(point.position));
    Trace("Current (" + Str(n) + ") count for motor " + Str(m) + " is " + Str(point.counts));

    if (scan.endReached) {
        // Nothing counted anywhere: there is no intensity to report, and a
        // count time of 0 would only turn into 0/0 later.
        if (scan.peakCountTime == 0) {
            scan.state = Ended;
            IOMsgBox("Integrated intensity scan on motor " + Str(m) + " counted nothing above 0 counts in " + Str(n) +
                         " points",
                     MsgBoxStyle::Exclamation, "RealTimeDoIntegratedCountSpec");
        }
        // Replaces the last point's readings in the scaler. Counts and count time are written as a
        // pair, since a rate worked out from them needs both from the same point.
        Counting.ScalerCounts[scaler] = scan.peakCounts;
        Counting.ScalerCountTimes[scaler] = scan.peakCountTime;
        Counting.ScalerCountsRead[scaler] = true;
        scan.state = Ended;
        Trace("");
        Trace("Integrated intensity acquisition completed for motor " + Str(m));
        Trace("Number of intensities for motor " + Str(m) + " is " + Str(n));
        Trace("Peak intensity (cps) for motor " + Str(m) + " is " + Str(Rate(scan.peakCounts, scan.peakCountTime)));
        Trace("");
        return;
    }

    Trace("Integrated intensity stepsize (initial) for motor " + Str(m) + " is " + MiscAutoFormat(scan.initialStep));
    Trace("Integrated intensity stepsize (minimum) for motor " + Str(m) + " is " + MiscAutoFormat(scan.minimumStep));
    // The step shrinks with the square root of the counts relative to the first ones. With an
    // initial step of 0.02 and first counts of 100, a point of 400 counts gives 0.01, and one of
    // 25 counts gives 0.04. A point of zero counts keeps the initial step, which also avoids a
    // division by zero.
    float step = scan.initialStep;
    if (scan.firstCounts != 0 && point.counts != 0) step = scan.initialStep * std::sqrt(scan.firstCounts / point.counts);
    // This floor is what makes the bound in RealTimeIntegratedMostPoints hold.
    if (step < scan.minimumStep) step = scan.minimumStep;
    Trace("Integrated intensity stepsize (adjusted) for motor " + Str(m) + " is " + MiscAutoFormat(step));

    // A next position on or past the stop is the last point, recorded once.
    if (scan.start < scan.stop) {
        // Steps add up from commanded positions, so positioning errors of the motor do not
        // accumulate. Going from 10.04 by 0.02 towards a stop of 10.05 gives 10.06, which is
        // pulled back to 10.05 and marks the end.
        scan.next += step;
        if (scan.next >= scan.stop) {
            scan.next = scan.stop;
            scan.endReached = true;
        }
    } else {
        scan.next -= step;
        if (scan.next <= scan.stop) {
            scan.next = scan.stop;
            scan.endReached = true;
        }
    }
    // The peak is the highest count rate: points may have ended at different
    // times on reaching the maximum count.
    if (point.counts > 0 && Rate(point.counts, point.countTime) > Rate(scan.peakCounts, scan.peakCountTime)) {
        // 500 counts in 1 s replace 800 counts in 2 s, because 500 per second beats 400. On equal
        // rates the earlier point stays.
        scan.peakCounts = point.counts;
        scan.peakCountTime = point.countTime;
    }
    float next = scan.next;
    RealTimeMoveMotor(m, next);
    scan.state = WaitNextPos;
}

}  // namespace

void RealTimeDoIntegratedCount(std::int16_t scaler, std::int16_t m, std::int16_t channel, bool& finished) {
    IntegratedGuard("RealTimeDoIntegratedCount", [&] {
        // Tested before the step is made, so the call that completes a scan still answers false
        // and the caller learns of the end on its next call.
        finished = Scans[m].state > MoveNextPos;
        if (finished) return;
        IntegratedGuard("RealTimeDoIntegratedCountSpec", [&] { DoIntegratedCountSpec(scaler, m, channel); });
    });
}

// Refers to the live slot: the contents grow while the scan runs and are cleared by the motor's
// next start.
const std::vector<IntegratedPoint>& RealTimeIntegratedPoints(std::int16_t m) { return Scans[m].points; }

void RealTimeReturnIntegrated(std::int16_t row, std::int16_t channel, std::int16_t m, SampleRecord& sample) {
    IntegratedGuard("RealTimeReturnIntegrated", [&] {
        const auto& points = Scans[m].points;
        const int n = static_cast<int>(points.size());
        // Grow the point dimension, keeping what earlier lines and channels hold.
        const auto grow = [&](Grid3<float>& grid) {
            // A grid is never shrunk, because other lines and channels may hold more points. One
            // with room for 40 points is left alone by a scan of 25.
            if (grid.Extent1() >= n && grid.Extent2() == MAXCHAN && grid.Extent3() == MAXROW) return;
            Grid3<float> bigger(std::max(n, grid.Extent1()), MAXCHAN, MAXROW);
            for (int i = 1; i <= grid.Extent1(); ++i)
                for (int c = 1; c <= std::min(grid.Extent2(), MAXCHAN); ++c)
                    for (int r = 1; r <= std::min(grid.Extent3(), MAXROW); ++r) bigger(i, c, r) = grid(i, c, r);
            grid = std::move(bigger);
        };
        grow(sample.IntePositions);
        grow(sample.InteIntensities);
        grow(sample.InteCountTimes);
        if (sample.InteIncrements.Rows() != MAXCHAN || sample.InteIncrements.Columns() != MAXROW) {
            Grid2<std::int16_t> increments(MAXCHAN, MAXROW);
            for (int c = 1; c <= std::min(sample.InteIncrements.Rows(), MAXCHAN); ++c)
                for (int r = 1; r <= std::min(sample.InteIncrements.Columns(), MAXROW); ++r)
                    increments(c, r) = sample.InteIncrements(c, r);
            sample.InteIncrements = std::move(increments);
        }
        // Readers need this number: entries beyond it may remain from a longer scan stored earlier
        // at the same channel and row.
        sample.InteIncrements(channel, row) = CheckedInt16(n);
        for (int i = 1; i <= n; ++i) {
            const IntegratedPoint& p = points[static_cast<std::size_t>(i - 1)];
            sample.IntePositions(i, channel, row) = p.position;
            // Stored as counts per second, unlike the raw counts in the scan's points; the count
            // time is kept beside it.
            sample.InteIntensities(i, channel, row) = Rate(p.counts, p.countTime);
            sample.InteCountTimes(i, channel, row) = p.countTime;
        }
    });
}

}  // namespace tarvelin
