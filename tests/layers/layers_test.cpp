// The source tree's folders are layers: a file includes only its own folder
// and those the table in src/LAYERS allows. This reads every include of src/,
// tools/ and bench/ and names each one that the table forbids.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceTree = TARVELIN_SOURCE_DIR;

using LayerTable = std::map<std::string, std::set<std::string>>;

LayerTable ParseLayers(std::istream& in) {
    LayerTable table;
    std::string line;
    while (std::getline(in, line)) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream name(line.substr(0, colon));
        std::string folder;
        name >> folder;
        std::istringstream rest(line.substr(colon + 1));
        std::set<std::string>& allowed = table[folder];
        for (std::string below; rest >> below;) allowed.insert(below);
    }
    return table;
}

// Where a file stands: its layer, and whether it is a window (or a program
// that shows windows, which main.cpp and the window benchmarks are).
struct Place {
    std::string layer;
    bool windows = false;
};

// `relative` is the path from the repository root, with forward slashes.
std::optional<Place> PlaceOf(const std::string& relative) {
    std::vector<std::string> parts;
    std::istringstream in(relative);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    if (parts.size() < 2) return std::nullopt;
    if (parts[0] == "tools") return Place{"tools", false};
    if (parts[0] == "bench") return Place{"bench", true};
    if (parts[0] != "src") return std::nullopt;
    if (parts.size() == 2) return Place{"app", true};  // main.cpp
    return Place{parts[1], parts.size() > 3 && parts[2] == "windows"};
}

// Why `include` may not stand in a file at `from`; empty when it may.
std::string Forbidden(const LayerTable& table, const Place& from, const std::string& include) {
    const auto slash = include.find('/');
    if (slash == std::string::npos) return {};  // beside the including file
    const std::string target = include.substr(0, slash);
    if (!table.count(target) || target == "tools" || target == "bench") return {};  // not one of our folders
    const bool targetIsWindow = include.compare(slash + 1, 8, "windows/") == 0;
    const auto row = table.find(from.layer);
    if (row == table.end()) return "the folder " + from.layer + " has no line in src/LAYERS";
    if (target != from.layer && !row->second.count(target))
        return from.layer + " may not include " + target;
    if (targetIsWindow && !from.windows) return "only windows may include windows";
    return {};
}

TEST(LayersTest, TheRulesOfTheTable) {
    std::istringstream text(
        "base:\n"
        "database: base   # stores\n"
        "physics: database base\n"
        "analysis: physics database base\n");
    const LayerTable table = ParseLayers(text);
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"src/database/a.cpp", "base/errors.h", true},
        {"src/database/a.cpp", "database/b.h", true},
        {"src/database/a.cpp", "physics/c.h", false},
        {"src/base/a.cpp", "database/b.h", false},
        {"src/analysis/a.cpp", "analysis/windows/F.h", false},
        {"src/analysis/windows/F.cpp", "analysis/windows/G.h", true},
        {"src/analysis/windows/F.cpp", "physics/windows/G.h", true},
        {"src/analysis/windows/F.cpp", "base/windows/TarvDialog.h", true},
        {"src/physics/windows/F.cpp", "analysis/windows/G.h", false},
        {"src/physics/windows/F.cpp", "analysis/a.h", false},
        {"src/physics/a.cpp", "local.h", true},
        {"src/reports/a.cpp", "base/errors.h", false},  // a folder without a line
    };
    for (const Case& c : cases) {
        const auto place = PlaceOf(c.file);
        ASSERT_TRUE(place) << c.file;
        EXPECT_EQ(Forbidden(table, *place, c.include).empty(), c.allowed) << c.file << " -> " << c.include;
    }
}

TEST(LayersTest, EveryIncludeFollowsTheTable) {
    std::ifstream layers(kSourceTree / "src" / "LAYERS");
    ASSERT_TRUE(layers) << "src/LAYERS is missing";
    const LayerTable table = ParseLayers(layers);

    // Every folder of src/ has its line, or nobody could tell what it may use.
    for (const auto& entry : fs::directory_iterator(kSourceTree / "src")) {
        if (!entry.is_directory()) continue;
        EXPECT_TRUE(table.count(entry.path().filename().string()))
            << "src/" << entry.path().filename().string() << " has no line in src/LAYERS";
    }

    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<std::string> faults;
    int files = 0;
    for (const char* root : {"src", "tools", "bench"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceTree / root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string relative = fs::relative(entry.path(), kSourceTree).generic_string();
            const auto place = PlaceOf(relative);
            if (!place) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch match;
                if (!std::regex_search(line, match, includeLine)) continue;
                const std::string why = Forbidden(table, *place, match[1]);
                if (!why.empty())
                    faults.push_back(relative + ":" + std::to_string(number) + ": #include \"" + match[1].str() +
                                     "\": " + why);
            }
        }
    }
    EXPECT_GT(files, 0) << "no source files found under " << kSourceTree;
    std::string report;
    for (const std::string& fault : faults) report += fault + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " includes break the layers:\n" << report;
}

}  // namespace
