/*
 * Checks the runtime layer: message boxes and errors, bounded arrays, the clock, date texts, the
 * busy pointer and file names. Errors travel as exceptions: a low-level check throws RunTimeError,
 * RunTimeGuard reports it in a box and throws Abort, and EntryPoint ends the chain by returning
 * false. Fail shows its own box before it throws, so the outer layers add none.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/errors.h"
#include "base/one_based.h"
#include "base/repeated_work.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

using test::CoreTest;

// For tests that need the scripted operator or the manual clock. The array and date tests use
// neither and are plain TESTs.
class RuntimeTest : public CoreTest {};

TEST_F(RuntimeTest, ScriptedOperatorRecordsEveryBoxAndAnswersFromItsQueue) {
    // One answer for two questions: the first box uses it up and the second finds the queue empty.
    op().answers = {MsgBoxAnswer::No};
    EXPECT_EQ(Operator().MsgBox("Save the run?", MsgBoxStyle::YesNo + MsgBoxStyle::Question, "TarvFormClose"),
              MsgBoxAnswer::No);
    // Nothing queued: the first button of the set.
    EXPECT_EQ(Operator().MsgBox("Retry?", MsgBoxStyle::AbortRetryIgnore, "X"), MsgBoxAnswer::Abort);
    ASSERT_EQ(op().boxes.size(), 2u);
    EXPECT_EQ(op().boxes[0].title, "TarvFormClose");
    EXPECT_EQ(op().boxes[0].text, "Save the run?");
    // 36 is the sum of the two styles passed in, 4 for Yes/No and 32 for the question icon.
    EXPECT_EQ(op().boxes[0].style, 36);

    // A queued empty answer is not the same as an empty queue: the first call returns no value,
    // the second falls back to the default "x".
    op().inputs = {std::nullopt};
    EXPECT_EQ(Operator().InputBox("Name", "T", "x"), std::nullopt);
    EXPECT_EQ(Operator().InputBox("Name", "T", "x"), "x");
}

TEST_F(RuntimeTest, FailShowsAPlainWarningThenAborts) {
    EXPECT_THROW(Fail("InitINI", "InterfaceType out of range in /p/TARVELIN.INI"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "InitINI");
    EXPECT_EQ(op().boxes[0].style, 48);
    EXPECT_THROW(FailAndEnd("InitINI", "bad"), EndProgram);
}

TEST_F(RuntimeTest, RunTimeErrorIsReportedWithStopIconByItsOwner) {
    Array1<int, 40> channels{};
    // Index 41 is one past the end. The array throws, and the guard turns that into a box titled
    // with the name it was given, then an Abort.
    EXPECT_THROW(RunTimeGuard("DataGetMDBSample", [&] { return channels[41]; }), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "DataGetMDBSample");
    EXPECT_EQ(op().boxes[0].text, "Subscript out of range");
    // 16 is the stop icon, which tells a run-time error from the plain warning, 48, that Fail
    // shows.
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(RuntimeTest, AbortPassesThroughGuardsWithoutASecondBox) {
    auto inner = [] { Fail("Inner", "first report"); };
    EXPECT_THROW(RunTimeGuard("Outer", inner), Abort);
    EXPECT_EQ(op().boxes.size(), 1u);
    EXPECT_FALSE(EntryPoint("Command1_Click", inner));
    // The count rises from 1 to 2 because inner runs a second time and Fail reports again;
    // EntryPoint itself adds no box.
    EXPECT_EQ(op().boxes.size(), 2u);
}

TEST_F(RuntimeTest, EntryPointReportsUnexpectedErrorsAndGoesOn) {
    // True means the body ran to its end; after an error the caller gets false and no exception.
    EXPECT_TRUE(EntryPoint("Timer1_Timer", [] {}));
    EXPECT_FALSE(EntryPoint("Timer1_Timer", [] { ThrowRunTimeError(kDivisionByZero); }));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "Timer1_Timer");
    EXPECT_EQ(op().boxes[0].text, "Division by zero");
}

TEST(FixedArray, ChecksEveryIndexAgainstItsBounds) {
    // Both bounds are inclusive, so 0 to 10 holds eleven elements. Array1 starts at 1, which makes
    // index 0 an error there.
    FixedArray<int, 0, 10> names{};
    names[0] = 1;
    names[10] = 2;
    EXPECT_EQ(names[0] + names[10], 3);
    EXPECT_THROW(names[11], RunTimeError);
    EXPECT_THROW(names[-1], RunTimeError);

    Array1<float, 50> lines{};
    EXPECT_THROW(lines[0], RunTimeError);
    lines[50] = 1.5f;
    EXPECT_EQ(lines[50], 1.5f);

    std::vector<int> v = {7, 8};
    Span1<int> span(v);
    // The span counts from 1 over a vector that counts from 0, so span[2] is v[1]. Its upper bound
    // is the vector's size.
    EXPECT_EQ(span[2], 8);
    EXPECT_THROW(span[3], RunTimeError);
}

TEST(CheckedInt16, OverflowIsAnErrorNotAWrap) {
    EXPECT_EQ(CheckedInt16(32767), 32767);
    EXPECT_EQ(CheckedInt16(-32768L), -32768);
    // One past the largest value; a plain 16-bit conversion would wrap it to -32768.
    EXPECT_THROW(CheckedInt16(32768), RunTimeError);
    EXPECT_THROW(CheckedInt16(-40000LL), RunTimeError);
}

TEST_F(RuntimeTest, TestsDriveTheClockThroughTheEventPump) {
    const double start = Clock().Now();
    const auto startMs = Clock().Milliseconds();
    int passes = 0;
    onPump = [&] { ++passes; };
    // A ten-second wait on the manual clock takes a hundred pump passes and
    // no real time.
    while (Clock().Milliseconds() - startMs < 10'000) PumpEvents();
    // Each pass moves the clock on by 100 ms, so 10,000 ms take 100 passes.
    EXPECT_EQ(passes, 100);
    // Now counts in days, so the difference is multiplied by the 86,400 seconds of a day; the
    // tolerance covers rounding in the fraction.
    EXPECT_NEAR((Clock().Now() - start) * 86400.0, 10.0, 1e-6);
    clock().AdvanceSeconds(2.5);
    // Advancing by hand needs no pump: 10,000 ms plus 2,500 ms.
    EXPECT_EQ(Clock().Milliseconds() - startMs, 12'500);
}

TEST(DayCount, MatchesTheCalendar) {
    // Day 0 is thus 30 December 1899, and the fraction is the time of day: noon on day 2 is 2.5.
    EXPECT_DOUBLE_EQ(DaysFromDateTime(QDateTime(QDate(1899, 12, 31), QTime(0, 0))), 1.0);
    EXPECT_DOUBLE_EQ(DaysFromDateTime(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    const QDateTime t(QDate(2026, 12, 14), QTime(23, 59, 59));
    EXPECT_EQ(DateTimeFromDays(DaysFromDateTime(t)), t);
    // Five seconds past 23:59:59 is the next day.
    EXPECT_EQ(DateTimeFromDays(DaysFromDateTime(t) + 5.0 / 86400.0),
              QDateTime(QDate(2026, 12, 15), QTime(0, 0, 4)));
}

// Within a batch the zone is read once per day: the texts must be those read
// for each time, also where a local time falls in a zone's gap or overlap,
// and the zone of the next batch is read anew.
TEST(DayCount, DateTextsOfABatchAreThoseReadForEachTime) {
    const QByteArray savedZone = qgetenv("TZ");
    const auto setZone = [](const char* zone) {
        qputenv("TZ", zone);
        tzset();
    };
    // Adds the time to midnight as a fraction of a day. This way 02:30 can be formed on the day
    // when the zone skips that hour.
    const auto days = [](QDate date, int hour, int minute, int second = 0) {
        return DaysFromDateTime(QDateTime(date, QTime(0, 0))) + (hour * 3600 + minute * 60 + second) / 86400.0;
    };
    const QDate gapDay(2026, 3, 29), overlapDay(2026, 10, 25), plainDay(2026, 7, 14);
    const double gap = days(gapDay, 2, 30, 17);
    const std::vector<double> times = {days(plainDay, 0, 0), days(plainDay, 13, 5, 9), days(plainDay, 23, 59, 59.9995),
                                       gap, days(gapDay, 1, 59), days(gapDay, 14, 0),
                                       days(overlapDay, 2, 30), days(overlapDay, 9, 41, 3),
                                       days(QDate(2026, 1, 5), 12, 0, 7), days(QDate(2026, 1, 5), 0, 9, 3)};
    // Gives two texts for each time, so time i has its full text at 2i and its general text at 2i
    // + 1. The gap time, index 3, is at 6.
    const auto texts = [&] {
        std::vector<std::string> t;
        for (const double d : times) {
            t.push_back(FullDateText(d));
            t.push_back(GeneralDateText(d));
        }
        return t;
    };

    // A central European rule: summer time starts on the last Sunday of March and ends on that of
    // October, the gap and overlap days above.
    setZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Read outside a batch, so these texts are the reference for the batches below.
    const std::vector<std::string> central = texts();
    setZone("UTC0");
    const std::vector<std::string> utc = texts();
    // The gap moves 02:30 on: the two zones write it differently.
    ASSERT_EQ(utc[6], "03/29/2026 02:30:17 AM");
    ASSERT_NE(central[6], utc[6]);
    EXPECT_EQ(utc[16], "01/05/2026 12:00:07 PM");
    // The hour after midnight is written as 12 AM. The full text pads month and day to two digits,
    // the general text does not.
    EXPECT_EQ(utc[18], "01/05/2026 12:09:03 AM");
    EXPECT_EQ(utc[19], "1/5/2026 12:09:03 AM");
    {
        const RepeatedWorkScope batch;
        EXPECT_EQ(texts(), utc);
        // The second reading comes from what the first one kept, and has to give the same texts.
        EXPECT_EQ(texts(), utc);
    }
    // Changed between the batches: a zone still held from the UTC batch would give the wrong texts
    // here.
    setZone("CET-1CEST,M3.5.0,M10.5.0/3");
    {
        const RepeatedWorkScope batch;
        EXPECT_EQ(texts(), central);
    }
    // A null value means TZ was not set at all, which is different from being set to an empty
    // text.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST_F(RuntimeTest, HourglassIsRestoredOnEveryPath) {
    try {
        Hourglass busy;
        EXPECT_EQ(op().hourglassDepth, 1);
        Fail("X", "y");
    } catch (const Abort&) {
    }
    // Unwinding destroys the Hourglass before the handler is entered, so the depth is back at 0.
    EXPECT_EQ(op().hourglassDepth, 0);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

class FolderTest : public test::ProgramFolderTest {};

TEST_F(FolderTest, FileNamesLieInTheProgramFolder) {
    // Names are appended directly, so folder() ends with its separator.
    EXPECT_EQ(Files.ProgramIniFile, folder() + "TARVELIN.INI");
    EXPECT_EQ(Files.CalibrationFiles[5], folder() + "TARVELIN-MB.CAL");
    EXPECT_EQ(Files.ProgramName, "Tarvelin");
    EXPECT_EQ(Files.ExecutableName, "tarvelin");
    WriteFile("a.txt", "x\r\ny");
    // The line ending comes back byte for byte, with no text-mode translation.
    EXPECT_EQ(ReadFile("a.txt"), "x\r\ny");
    // A missing file reads as empty text, so this result alone does not tell it from an empty
    // file.
    EXPECT_EQ(ReadFile("missing.txt"), "");
}

}  // namespace
}  // namespace tarvelin
