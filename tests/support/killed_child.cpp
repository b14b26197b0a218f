/*
 * Runs one test of this program again as a child process that ends itself at a chosen SQLite
 * statement. The parent passes the kill number and the folder in two environment variables. In the
 * child an initializer reads the number and hooks the SQLite connections opened afterwards, and
 * their trace callback counts statements once armed. RunKilledChildren lets a whole run count
 * first, then draws the kill moments from that count.
 */
#include "support/killed_child.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

extern char** environ;

namespace tarvelin::test {

namespace {

constexpr const char* kKillAt = "TARVELIN_TEST_KILL_AT";
constexpr const char* kFolder = "TARVELIN_TEST_KILL_FOLDER";

bool g_armed = false;
long g_statements = 0;
long g_killAt = 0;

int OnStatement(unsigned type, void*, void*, void*) {
    // The count rises before it is compared: with g_killAt 3, two armed statements pass and the
    // third dies as it starts. 0 never matches, since the count is at least 1 here.
    if (type == SQLITE_TRACE_STMT && g_armed && ++g_statements == g_killAt) ::kill(::getpid(), SIGKILL);
    return 0;
}

int WatchConnection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnStatement, nullptr);
    return SQLITE_OK;
}

// Every connection of a child is watched, those the fixture opens before
// the test body included: the engine keeps connections open between uses.
const bool g_watching = [] {
    const char* at = std::getenv(kKillAt);
    if (!at) return false;
    g_killAt = std::strtol(at, nullptr, 10);
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchConnection));
    return true;
}();

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::optional<std::string> KilledChildFolder() {
    const char* folder = std::getenv(kFolder);
    if (!g_watching || !folder) return std::nullopt;
    return WithSlash(folder);
}

void ArmStatementKill() {
    // What the fixture ran before this call is not counted, so the same number means the same
    // moment of the test body.
    g_statements = 0;
    g_armed = true;
}

void WriteStatementCount() {
    const auto folder = KilledChildFolder();
    if (!folder) return;
    // The unnamed stream is closed at the end of this statement, so the number is written before
    // the child goes on.
    std::ofstream(*folder + "statements") << g_statements;
}

ChildOutcome RunKilledChild(const std::string& filter, const std::string& folder, long killAt) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + filter};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The parent's own entries are left out: with two entries of one name, getenv in the child
        // could find the old one.
        if (entry.rfind("TMPDIR=", 0) == 0 || entry.rfind(kKillAt, 0) == 0 || entry.rfind(kFolder, 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("TMPDIR=" + folder);
    env.push_back(std::string(kKillAt) + "=" + std::to_string(killAt));
    env.push_back(std::string(kFolder) + "=" + folder);
    std::vector<char*> argv, envp;
    // The pointers lead into the strings of args and env, so neither vector may change from here
    // until the spawn. Both arrays must end in a null pointer.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = WithSlash(folder) + "child.log";
    // Output is opened on descriptor 1 first, then copied to 2; the actions run in the order they
    // are added.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildOutcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << self << ": " << spawned;
        return outcome;
    }
    int status = 0;
    // A signal arriving in the parent can interrupt the wait, which is then simply begun again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by some other signal leaves both defaults: killed false and exitCode -1.
    outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    return outcome;
}

void RunKilledChildren(const std::string& filter, const std::string& folder, int kills, unsigned seed,
                       const std::function<void(const std::string& childFolder, long killAt)>& check) {
    const std::string whole = WithSlash(folder) + "whole/";
    std::filesystem::create_directories(whole);
    const ChildOutcome done = RunKilledChild(filter, whole, 0);
    // A failed ASSERT returns from this function, so no child is killed without a valid count to
    // draw from.
    ASSERT_FALSE(done.killed);
    ASSERT_EQ(done.exitCode, 0) << "the whole run failed; see " << whole << "child.log";
    long statements = 0;
    std::ifstream(whole + "statements") >> statements;
    ASSERT_GT(statements, 1) << "the child counted no statements";

    std::mt19937 random(seed);
    // Both ends are included: a whole run of 40 statements gives moments from 1 to 40, and the
    // same moment may be drawn twice.
    std::uniform_int_distribution<long> moment(1, statements);
    for (int k = 1; k <= kills; ++k) {
        const long killAt = moment(random);
        SCOPED_TRACE("killed at statement " + std::to_string(killAt) + " of " + std::to_string(statements));
        const std::string child = WithSlash(folder) + "kill" + std::to_string(k) + "/";
        std::filesystem::create_directories(child);
        const ChildOutcome outcome = RunKilledChild(filter, child, killAt);
        // Only an EXPECT, so the check still looks at the folder of a child that was not killed.
        EXPECT_TRUE(outcome.killed) << "see " << child << "child.log";
        check(child, killAt);
    }
}

}  // namespace tarvelin::test
