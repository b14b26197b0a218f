// The installations made before `main` in the program as it ships: the
// executable built in the program folder checks itself when asked, and the
// one list it checks names every installing object of the source tree.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/windows/self_check.h"
#include "base/window_registry.h"
#include "reports/plot_data.h"

namespace tarvelin {
namespace {

namespace fs = std::filesystem;

// The repository holding this test's data folder.
fs::path SourceTree() { return fs::path(TARVELIN_TEST_DATA).parent_path().parent_path(); }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names matching `pattern`'s first group in `text`.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

std::set<std::string> ListedInstallers() {
    std::set<std::string> names;
    for (const Installation& i : Installations()) names.insert(std::string(i.installer));
    return names;
}

struct ProgramRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    std::string out, err;
};

// Runs the built program from a copy of its folder, so that its first run
// lays out its user data there and not in the build tree.
// The operator's locale is `locale` (LC_ALL), from the test locales too.
ProgramRun RunShippedProgram(const QTemporaryDir& dir, const QStringList& arguments, const char* locale = "C") {
    const fs::path folder = dir.path().toStdString();
    for (const auto& entry : fs::directory_iterator(TARVELIN_PROGRAM_FOLDER)) {
        if (!entry.is_regular_file()) continue;
        const fs::path copy = folder / entry.path().filename();
        // The executable is large: a second name for it is enough where the
        // file system allows one. The data files are copies: the program
        // writes to them.
        std::error_code linked;
        if (entry.path().filename() == "tarvelin") fs::create_hard_link(entry.path(), copy, linked);
        if (entry.path().filename() != "tarvelin" || linked) fs::copy_file(entry.path(), copy);
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TARVELIN_SELF_CHECK", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LC_ALL", locale);
    environment.insert("LOCPATH", TARVELIN_TEST_LOCALES);
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QString::fromStdString((folder / "tarvelin").string()), arguments);
    ProgramRun run;
    if (!program.waitForStarted(-1)) return run;
    program.waitForFinished(-1);
    run.status = program.exitStatus();
    run.exitCode = program.exitCode();
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    return run;
}

TEST(SelfCheckTest, TheShippedProgramHoldsEverySlotAndRegisteredWindow) {
    std::size_t count = 0;
    for (const Installation& i : Installations()) count += i.procedures.size() + i.windows.size();
    const std::string allInPlace = "Self-check: all " + std::to_string(count) + " installations are in place\n";
    const std::string numbers = "Numbers: typed \"2,5\" reads no number, \"2.5\" reads 2.5, a file writes 2.5\n";
    struct Case {
        const char* what;
        const char* runFile;  // of the program folder, opened from the command line
        std::string output;
    };
    for (const Case& c :
         {Case{"no run", nullptr, numbers + allInPlace},
          // The example run's last sample: Plot! "Output" opens the graph window.
          Case{"an example run", "JEOLEL.MDB", numbers + "Plot!: \"Output\" reached the graph window\n" + allInPlace}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList arguments;
        if (c.runFile) arguments << dir.filePath(c.runFile);
        const ProgramRun run = RunShippedProgram(dir, arguments);
        const std::string said = "output:\n" + run.out + "errors:\n" + run.err;
        ASSERT_EQ(run.status, QProcess::NormalExit) << said;
        EXPECT_EQ(run.exitCode, 0) << said;
        EXPECT_EQ(run.out, c.output) << said;
        // It started up as the operator's session does, in the folder it ran from.
        EXPECT_TRUE(fs::is_directory(fs::path(dir.path().toStdString()) / "UserData")) << said;
    }
}

// The program an operator with a decimal-comma locale starts: a typed number
// takes the comma (and the point), a file's number keeps the point.
TEST(SelfCheckTest, TheShippedProgramTakesTheOperatorsDecimalCommaAndWritesFilesWithThePoint) {
    struct Case {
        const char* locale;
        const char* line;
    };
    for (const Case& c : {Case{"de_DE.UTF-8", "Numbers: typed \"2,5\" reads 2.5, \"2.5\" reads 2.5, a file writes 2.5\n"},
                          Case{"C", "Numbers: typed \"2,5\" reads no number, \"2.5\" reads 2.5, a file writes 2.5\n"}}) {
        SCOPED_TRACE(c.locale);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ProgramRun run = RunShippedProgram(dir, {}, c.locale);
        const std::string said = "output:\n" + run.out + "errors:\n" + run.err;
        ASSERT_EQ(run.status, QProcess::NormalExit) << said;
        EXPECT_EQ(run.exitCode, 0) << said;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.line) << said;
    }
}

TEST(SelfCheckTest, AnEmptySlotOrUnregisteredWindowIsNamedWithItsInstaller) {
    const auto missing = [] {
        const std::vector<std::string> m = MissingInstallations();
        return std::set<std::string>(m.begin(), m.end());
    };
    const std::string slot = "slot SetPlotGraphProcedure of tarvelin_plot_window_installed";
    ASSERT_FALSE(missing().contains(slot));
    PlotGraphProcedure graph = SetPlotGraphProcedure({});
    EXPECT_TRUE(missing().contains(slot));
    SetPlotGraphProcedure(std::move(graph));
    EXPECT_FALSE(missing().contains(slot));  // the check leaves a slot as it found it

    // The main window registers its own when it is built; none is here.
    const std::string window = "window FormACQUIRE of FormMAIN";
    ASSERT_FALSE(WindowRegistered("FormACQUIRE"));
    EXPECT_TRUE(missing().contains(window));
    RegisterWindow("FormACQUIRE", [] {});
    EXPECT_FALSE(missing().contains(window));
    RegisterWindow("FormACQUIRE", {});
}

// A new installing object gets its check: the list names every one the
// source tree defines and every one the build keeps in the program.
TEST(SelfCheckTest, TheListNamesEveryInstallerOfTheSourceTree) {
    const std::regex defined(R"(extern\s+"C"\s+const\s+bool\s+(tarvelin_\w+_installed)\s*=)");
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(SourceTree() / "src"))
        if (entry.path().extension() == ".cpp") found.merge(Matches(ReadText(entry.path()), defined));
    const std::set<std::string> kept =
        Matches(ReadText(SourceTree() / "CMakeLists.txt"), std::regex(R"(--undefined=(tarvelin_\w+_installed))"));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found, kept) << "an installing object the build does not keep, or one it keeps that is gone";

    const std::set<std::string> listed = ListedInstallers();
    for (const std::string& name : found) EXPECT_TRUE(listed.contains(name)) << name << " is not in the self-check";
    for (const std::string& name : listed) {
        if (name.starts_with("tarvelin_")) {
            EXPECT_TRUE(found.contains(name)) << name << " is no longer in the source";
        }
    }
}

}  // namespace
}  // namespace tarvelin
