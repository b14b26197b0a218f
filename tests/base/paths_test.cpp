/*
 * Checks how paths are split as plain text and how names are judged and cleaned before they serve
 * as files. Each path in the splitting table carries the expected result of all four functions.
 * The name checks run on the CoreTest fixture, where a refusal shows both as an Abort and as a
 * recorded box. The last test changes the working directory of the whole process and must put it
 * back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/paths.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

TEST(PathHelpers, SplitPathsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* fileOnly;
        const char* pathOnly;
        const char* pathOnly2;
        const char* noExtension;
    };
    // A path that ends in a separator has no file part, and both folder parts are then empty too.
    // pathOnly2 is pathOnly without its last separator, except at the root, which stays "/". A
    // point that begins a name starts no extension: ".profile" stays whole, but ".a.b" loses ".b".
    const Case cases[] = {
        {"/data/run.mdb", "run.mdb", "/data/", "/data", "/data/run"},
        {"/data/", "", "", "", "/data/"},
        {"run.mdb", "run.mdb", "", "", "run"},
        {"", "", "", "", ""},
        {"/run.mdb", "run.mdb", "/", "/", "/run"},
        // A point in a folder name is not an extension.
        {"/Runs.2024/Basalt.mdb", "Basalt.mdb", "/Runs.2024/", "/Runs.2024", "/Runs.2024/Basalt"},
        {"/Runs.2024/Basalt", "Basalt", "/Runs.2024/", "/Runs.2024", "/Runs.2024/Basalt"},
        // A file whose name repeats a folder's name keeps the whole folder part.
        {"/data/run/run", "run", "/data/run/", "/data/run", "/data/run/run"},
        {"a.b.c", "a.b.c", "", "", "a.b"},
        {".profile", ".profile", "", "", ".profile"},
        {"/home/.profile", ".profile", "/home/", "/home", "/home/.profile"},
        {"/x/.a.b", ".a.b", "/x/", "/x", "/x/.a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MiscGetFileNameOnly(c.path), c.fileOnly) << c.path;
        EXPECT_EQ(MiscGetPathOnly(c.path), c.pathOnly) << c.path;
        EXPECT_EQ(MiscGetPathOnly2(c.path), c.pathOnly2) << c.path;
        EXPECT_EQ(MiscGetFileNameNoExtension(c.path), c.noExtension) << c.path;
    }
}

class NameChecks : public test::CoreTest {};

TEST_F(NameChecks, ReservedNamesAreRefusedWithTheirLetterCase) {
    struct Case {
        const char* name;
        bool refused;
    };
    // A reserved name counts anywhere in the path, in a folder or with more text behind it, but
    // only in its exact letter case. TARVELIN alone is not refused, as TARVELIN_run.mdb shows.
    const Case cases[] = {
        {"/data/MOTORS.DAT.mdb", true},     {"/POSITION.MDB/run.mdb", true},
        {"/data/motors.dat.mdb", false},    {"/position.mdb/run.mdb", false},
        {"/data/TARVELIN.OUT", true},       {"/data/TARVELIN_run.mdb", false},
        {"/data/QUELLONX.mdb", true},       {"/data/STAGE.mdb", true},
        {"/data/TEMP.MDB", true},           {"/data/Basalt.mdb", false},
    };
    for (const auto& c : cases) {
        op().boxes.clear();
        if (!c.refused) {
            EXPECT_NO_THROW(MiscCheckName(c.name)) << c.name;
            EXPECT_TRUE(op().boxes.empty()) << c.name;
            continue;
        }
        EXPECT_THROW(MiscCheckName(c.name), Abort) << c.name;
        ASSERT_EQ(op().boxes.size(), 1u) << c.name;
        EXPECT_EQ(op().boxes[0].title, "MiscCheckName");
        EXPECT_EQ(op().boxes[0].text,
                  "Filename " + std::string(c.name) + " is a reserved filename, please select another filename");
        EXPECT_EQ(op().boxes[0].style, 48);
    }
}

// Changes the string in place, one character for one. Several characters share a replacement, so
// "g|h" and "g>h" both become "g-h" and the original cannot be recovered.
TEST_F(NameChecks, SampleNamesBecomeFileNamesOfTheSameLength) {
    std::string name = R"(a\b/c"d:e&f*g|h>i<j?k)";
    MiscModifyStringToFilenameError(name);
    EXPECT_EQ(name, "a_b_c'd;e+f-g-h-i-j!k");

    std::string blank = "   ";
    EXPECT_THROW(MiscModifyStringToFilenameError(blank), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscModifyStringToFilenameError");
    EXPECT_EQ(op().boxes[0].text, "String is blank");
    EXPECT_EQ(op().boxes[0].style, 16);
}

TEST_F(NameChecks, ChangePathMakesTheFileFolderCurrent) {
    const auto saved = std::filesystem::current_path();
    QTemporaryDir dir;
    // current_path reports the resolved folder, so a temporary folder reached through a symbolic
    // link would not compare equal without canonical.
    const std::string folder = std::filesystem::canonical(dir.path().toStdString()).string();
    MiscChangePath(folder + "/run.mdb");
    EXPECT_EQ(std::filesystem::current_path(), folder);
    MiscChangePath("   ");  // nothing to change to
    // A bare file name has no folder part, so the current folder stays as it is.
    MiscChangePath("run.mdb");
    EXPECT_EQ(std::filesystem::current_path(), folder);

    EXPECT_THROW(MiscChangePath(folder + "/missing/run.mdb"), Abort);
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "MiscChangePath");
    EXPECT_EQ(op().boxes[0].style, 16);
    // Runs before dir is destroyed, so the process is no longer inside the folder when it is
    // removed.
    std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace tarvelin
