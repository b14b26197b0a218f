// The flags file shared by the running instances of the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QProcess>
#include <QString>

#include "instrument/process_flags.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

// The tests work on PROCESS.DAT in the program folder, which holds twelve flags numbered from 1.
// RealtimeProcessFlagsGet tells whether a flag equals the given value; it does not return the
// flag.
class ProcessFlagsTest : public test::ProgramFolderTest {};

// Asking is enough to create the file, and the answer already comes from the zeros.
TEST_F(ProcessFlagsTest, AMissingFileStartsAsTwelveZeros) {
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_EQ(ReadFile("PROCESS.DAT"), "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
}

TEST_F(ProcessFlagsTest, ASetKeepsEveryOtherFlag) {
    // Commas, blanks and line ends all separate values on reading, while a set writes one value
    // per line. The 7 and the 9 show that flags 3 and 12 survive a change to flag 2.
    WriteFile("PROCESS.DAT", "1, 0 7 0 0 0 0 0 0 0 0 9\n");
    RealtimeProcessFlagsSet(2, 1);
    EXPECT_EQ(ReadFile("PROCESS.DAT"), "1\n1\n7\n0\n0\n0\n0\n0\n0\n0\n0\n9\n");
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 1));
    EXPECT_FALSE(RealtimeProcessFlagsGet(1, 2));
}

TEST_F(ProcessFlagsTest, ADamagedFileIsReportedOnceKeptBesideAndRecreatedWithZeros) {
    struct Case {
        const char* content;
        const char* message;
    };
    // Flag 1 may be 0 to 2, flag 2 may be 0 or 1, and flag 5 stands for the wider range of -32768
    // to 32767. Eleven values make flag 12 the missing one. A number too large for 32 bits is
    // still reported as out of range, not as unreadable.
    const Case cases[] = {
        {"1\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Missing process flag 12 in "},
        {"", "Missing process flag 1 in "},
        {"1\n1\nx\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Process flag 3 is not a number (x) in "},
        {"\x01\xfe\x7f garbage", "Process flag 1 is not a number (\x01\xfe\x7f) in "},
        {"99999999999\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n",
         "Process flag 1 is out of range (99999999999, must be between 0 and 2) in "},
        {"3\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Process flag 1 is out of range (3, must be between 0 and 2) in "},
        {"1\n-1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n", "Process flag 2 is out of range (-1, must be between 0 and 1) in "},
        {"1,0,0,0,40000,0,0,0,0,0,0,0", "Process flag 5 is out of range (40000, must be between -32768 and 32767) in "},
        // Which twelve of more would be the flags nobody can tell.
        {"1\n1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n2\n", "More than 12 process flags in "},
        {"2,0,0,0,0,0,0,0,0,0,0,0,x", "More than 12 process flags in "},
    };
    const std::string zeros = "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
    const std::string copy = Files.ProcessFile + ".damaged";
    const auto report = [&](const Case& c) {
        return c.message + Files.ProcessFile + ". The damaged file was kept as " + copy + ". " + Files.ProcessFile +
               " was created again with every flag 0.";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        // Found by a get: answered False, then every instance reads idle.
        op().boxes.clear();
        WriteFile("PROCESS.DAT", c.content);
        // False even though flag 2 is 0 in the recreated file: the call that finds the damage does
        // not answer from the new zeros, but the next one does.
        EXPECT_FALSE(RealtimeProcessFlagsGet(2, 0));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "RealtimeProcessFlagsGet");
        EXPECT_EQ(op().boxes[0].text, report(c));
        EXPECT_EQ(ReadFile("PROCESS.DAT.damaged"), c.content);
        EXPECT_EQ(ReadFile("PROCESS.DAT"), zeros);
        EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, 0));
        EXPECT_EQ(op().boxes.size(), 1u) << "shown once, not at every poll";

        // Found by a set: the flag is set on the zeros.
        op().boxes.clear();
        // The damage is written again because the get has already repaired the file. The copy from
        // the previous round is still there and must be replaced without complaint.
        WriteFile("PROCESS.DAT", c.content);
        RealtimeProcessFlagsSet(1, 2);
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "RealtimeProcessFlagsSet");
        EXPECT_EQ(op().boxes[0].text, report(c));
        EXPECT_EQ(ReadFile("PROCESS.DAT.damaged"), c.content);
        EXPECT_EQ(ReadFile("PROCESS.DAT"), "2\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
        EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
        EXPECT_EQ(op().boxes.size(), 1u);
    }

    // A copy that cannot be kept is said so; the file is recreated all the same.
    op().boxes.clear();
    std::filesystem::remove(copy);
    // A directory that is not empty now has the copy's name, so the damaged file cannot be put
    // there.
    std::filesystem::create_directories(copy + "/held");
    WriteFile("PROCESS.DAT", "1\n");
    EXPECT_FALSE(RealtimeProcessFlagsGet(2, 0));
    ASSERT_EQ(op().boxes.size(), 1u);
    // rfind with position 0 matches only at the start of the text, so the result 0 means the box
    // begins this way. The reason in brackets is left unchecked.
    EXPECT_EQ(op().boxes[0].text.rfind("Missing process flag 2 in " + Files.ProcessFile +
                                           ". The damaged file could not be kept as " + copy + " (",
                                       0),
              0u)
        << op().boxes[0].text;
    EXPECT_EQ(ReadFile("PROCESS.DAT"), zeros);

    // A bad index is a caller's error and throws, whereas a damaged file is reported and repaired
    // without an Abort.
    EXPECT_THROW(RealtimeProcessFlagsSet(13, 1), Abort);
    EXPECT_EQ(op().boxes.back().title, "RealtimeProcessFlagsSet");
    EXPECT_EQ(op().boxes.back().text, "Invalid process flag index 13 (must be between 1 and 12)");
}

TEST_F(ProcessFlagsTest, EveryValueWithinItsRangeIsTaken) {
    // The first four values sit on the limits of their ranges. A get checks the whole file, so the
    // absence of a box also covers flags 3 and 4, which are not asked for.
    WriteFile("PROCESS.DAT", "2 1 -32768 32767 -1 0 0 0 0 0 0 0");
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    EXPECT_TRUE(RealtimeProcessFlagsGet(5, -1));
    EXPECT_TRUE(op().boxes.empty());
}

// Two processes set different flags in one file. A set rewrites all twelve values, so if one
// instance read the file, the other wrote flag 4, and the first then wrote back what it had read,
// the new flag 4 would be lost. Reading and writing must therefore be one step as seen by the
// other instance.
TEST_F(ProcessFlagsTest, TwoInstancesSettingAtOnceLoseNoFlag) {
    constexpr int kSets = 1000;
    QProcess a, b;
    const QString writer = PROCESS_FLAGS_WRITER;
    const QString file = QString::fromStdString(Files.ProcessFile);
    // start does not wait for the process to end, so both writers run side by side; the waits
    // below have no time limit.
    a.start(writer, {file, "3", QString::number(kSets)});
    b.start(writer, {file, "4", QString::number(kSets)});
    ASSERT_TRUE(a.waitForFinished(-1));
    ASSERT_TRUE(b.waitForFinished(-1));
    EXPECT_EQ(a.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    // Both flags must end at 1000, which is within the range allowed for flags 3 and 4.
    EXPECT_TRUE(RealtimeProcessFlagsGet(3, kSets));
    EXPECT_TRUE(RealtimeProcessFlagsGet(4, kSets));
    EXPECT_TRUE(op().boxes.empty());
}

}  // namespace
}  // namespace tarvelin
