// The source tree's folders are layers: a file includes only its own folder
// and those the table in src/LAYERS allows. This reads every include of src/,
// tools/ and bench/ and names each one that the table forbids.
//
// The libraries are compiled several files to a unit, grouped by their order
// alone: what a file defines for itself at namespace scope is seen by its
// neighbours in the unit, so each such name is unique within its library,
// whichever files a unit happens to join.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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

// The text of a source file with its comments, string and character
// literals blanked (each literal becomes an empty one), so that braces and
// names inside them are not read as code. Line breaks are kept.
std::string CodeOnly(const std::string& text) {
    std::string out;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const char c = text[i];
        const bool wordBefore = i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
        if (text.compare(i, 2, "//") == 0) {
            i = std::min(text.find('\n', i), n);
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = std::min(text.find("*/", i + 2), n - 2) + 2;
            out.append(static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                           text.begin() + static_cast<std::ptrdiff_t>(end), '\n')),
                       '\n');
            i = end;
        } else if (c == 'R' && !wordBefore && text.compare(i, 2, "R\"") == 0) {
            const std::size_t open = text.find('(', i);
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = std::min(text.find(close, open), n) + close.size();
            out += "\"\"";
            out.append(static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                                           text.begin() + static_cast<std::ptrdiff_t>(std::min(end, n)),
                                                           '\n')),
                       '\n');
            i = end;
        } else if (c == '"' || (c == '\'' && !wordBefore)) {  // 1'000 separates digits
            std::size_t j = i + 1;
            for (; j < n && text[j] != c; ++j)
                if (text[j] == '\\') ++j;
            out += c;
            out += c;
            i = j + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One statement or definition at namespace scope, from its first token up to
// its body or its semicolon, with runs of blanks made one.
std::string Squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Drops a leading "template <...>" and attributes.
std::string WithoutPrefixes(std::string s) {
    for (bool changed = true; changed;) {
        changed = false;
        if (s.rfind("template", 0) == 0) {
            const std::size_t open = s.find('<');
            int depth = 0;
            for (std::size_t i = open; open != std::string::npos && i < s.size(); ++i) {
                if (s[i] == '<') ++depth;
                if (s[i] == '>' && --depth == 0) {
                    s = Squeezed(s.substr(i + 1));
                    changed = true;
                    break;
                }
            }
        }
        if (s.rfind("[[", 0) == 0) {
            const std::size_t close = s.find("]]");
            if (close != std::string::npos) {
                s = Squeezed(s.substr(close + 2));
                changed = true;
            }
        }
    }
    return s;
}

// What one statement at namespace scope names, when the file keeps the name
// to itself: `local` when it stands in an anonymous namespace.
std::optional<std::string> LocalName(const std::string& statement, bool local) {
    static const std::regex type(
        R"(^(?:enum (?:class |struct )?|struct |class |union )(?:\[\[[^\]]*\]\] )?(\w+)(::)?)");
    static const std::regex alias(R"(^using (\w+) ?=)");
    static const std::regex keywordLead(R"(^(?:using|namespace|extern|friend|static_assert)\b)");
    static const std::regex internal(
        R"(^(?:static|inline static|const|constexpr|constinit|static constexpr|static const)\b)");
    static const std::set<std::string> keywords = {"decltype", "static_assert", "operator", "noexcept", "requires"};
    std::string s = WithoutPrefixes(statement);
    if (s.empty()) return std::nullopt;
    // A return type of decltype(...) holds a parameter list of its own.
    for (std::size_t at = s.find("decltype("); at != std::string::npos; at = s.find("decltype(", at + 1)) {
        std::size_t end = at + 9;
        for (int depth = 1; end < s.size() && depth > 0; ++end) {
            if (s[end] == '(') ++depth;
            if (s[end] == ')') --depth;
        }
        s.replace(at, end - at, "decltype_");
    }
    std::smatch m;
    if (std::regex_search(s, m, type)) {
        // A declaration alone (struct Foo;) defines nothing.
        if (s.find('{') == std::string::npos && s.find(':') == std::string::npos) return std::nullopt;
        if (m[2].matched) return std::nullopt;  // a member class of a class declared elsewhere
        return m[1].str();
    }
    if (std::regex_search(s, m, alias)) return m[1].str();
    if (std::regex_search(s, keywordLead)) return std::nullopt;
    // The name stands before the first parameter list, initialiser or bound
    // outside template arguments.
    std::size_t cut = s.size();
    for (std::size_t i = 0, angle = 0; i < s.size(); ++i) {
        if (s[i] == '<')
            ++angle;
        else if (s[i] == '>' && angle > 0)
            --angle;
        else if (angle == 0 && std::string_view("(={[;").find(s[i]) != std::string_view::npos) {
            cut = i;
            break;
        }
    }
    std::size_t end = cut;
    while (end > 0 && s[end - 1] == ' ') --end;
    std::size_t begin = end;
    while (begin > 0 && IsWordChar(s[begin - 1])) --begin;
    if (begin == end) return std::nullopt;
    const std::string name = s.substr(begin, end - begin);
    if (keywords.count(name) || s.compare(0, begin, "operator") == 0) return std::nullopt;
    if (begin >= 2 && s.compare(begin - 2, 2, "::") == 0) return std::nullopt;  // a member's definition
    if (begin >= 9 && s.find("operator", begin - 9) != std::string::npos) return std::nullopt;
    // Outside an anonymous namespace only what has internal linkage: static
    // functions and variables, and constants.
    if (!local && !std::regex_search(s, internal)) return std::nullopt;
    if (!local && cut < s.size() && s[cut] == '(' && s.rfind("static", 0) != 0) return std::nullopt;
    return name;
}

// Whether `head` has an "=" of its own, outside the parentheses of a
// parameter list (whose defaults have theirs) and outside template
// arguments: the brace that follows it starts an initialiser, not a body.
bool AssignsOutsideParentheses(const std::string& head) {
    int depth = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        const char c = head[i];
        if (c == '(' || c == '<') ++depth;
        if ((c == ')' || c == '>') && depth > 0) --depth;
        if (c == '=' && depth == 0) return true;
    }
    return false;
}

// The names a source file defines for itself at namespace scope, outside a
// named namespace of its own: its anonymous namespaces' functions, constants
// and types, its file-static functions and variables, its constants, and the
// macros it leaves defined. Namespace aliases are left out: a second alias
// of the same namespace is no clash. With `everyName`, every name the file
// declares at namespace scope outside a named namespace of its own (what a
// header gives each file that includes it).
std::set<std::string> FileLocalNames(const std::string& source, bool everyName = false) {
    std::set<std::string> names;
    std::string code = CodeOnly(source);

    // Macros, then the preprocessor lines go (a continued line with them).
    const std::regex define(R"(^\s*#\s*define\s+(\w+))"), undef(R"(^\s*#\s*undef\s+(\w+))");
    std::set<std::string> defined, undefined;
    std::string lines;
    {
        std::istringstream in(code);
        bool continued = false;
        for (std::string line; std::getline(in, line);) {
            const std::size_t first = line.find_first_not_of(" \t");
            const bool directive = continued || (first != std::string::npos && line[first] == '#');
            continued = directive && !line.empty() && line.back() == '\\';
            std::smatch m;
            if (std::regex_search(line, m, define)) defined.insert(m[1]);
            if (std::regex_search(line, m, undef)) undefined.insert(m[1]);
            if (!directive) lines += line;
            lines += '\n';
        }
    }
    for (const std::string& macro : defined)
        if (!undefined.count(macro)) names.insert(macro);
    code = lines;

    enum class Scope { Anonymous, Ours, Extern, Named, Other };
    std::vector<Scope> scopes;
    const auto open = [&scopes] {
        return std::all_of(scopes.begin(), scopes.end(),
                           [](Scope s) { return s == Scope::Anonymous || s == Scope::Ours || s == Scope::Extern; });
    };
    const auto local = [&scopes, everyName] {
        return everyName || std::count(scopes.begin(), scopes.end(), Scope::Anonymous) > 0;
    };
    const std::regex namespaceHead(R"(^(?:inline )?namespace ?([\w:]*)$)");
    const std::regex unscopedEnum(R"(^enum (?!class |struct ))");
    std::string statement;
    int parens = 0;
    const std::size_t n = code.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = code[i];
        if (c == '}') {
            if (!scopes.empty()) scopes.pop_back();
            statement.clear();
            continue;
        }
        if (!open()) {
            if (c == '{') scopes.push_back(Scope::Other);
            continue;
        }
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (c == '{' && parens > 0) {
            scopes.push_back(Scope::Other);
            continue;
        }
        if (c == '{') {
            const std::string head = Squeezed(statement);
            std::smatch m;
            if (std::regex_match(head, m, namespaceHead)) {
                const std::string name = m[1];
                scopes.push_back(name.empty() ? Scope::Anonymous : name == "tarvelin" ? Scope::Ours : Scope::Named);
                statement.clear();
                continue;
            }
            if (head == "extern \"\"") {
                scopes.push_back(Scope::Extern);
                statement.clear();
                continue;
            }
            // A body or an initialiser: skip to its end.
            std::size_t j = i + 1;
            for (int depth = 1; j < n && depth > 0; ++j) {
                if (code[j] == '{') ++depth;
                if (code[j] == '}') --depth;
            }
            const std::size_t next = code.find_first_not_of(" \t\n", j);
            const bool initialiser = next == std::string::npos || code[next] == ';' || code[next] == ',' ||
                                     code[next] == ')' || AssignsOutsideParentheses(head);
            // The enumerators of an unscoped enumeration are names of the
            // enclosing namespace.
            if (local() && std::regex_search(head, unscopedEnum)) {
                std::istringstream body(code.substr(i + 1, j - i - 2));
                for (std::string item; std::getline(body, item, ',');) {
                    const std::string name = Squeezed(item.substr(0, item.find('=')));
                    if (!name.empty()) names.insert(name);
                }
            }
            i = j - 1;
            if (initialiser) {
                statement += "{}";
                continue;
            }
            if (auto name = LocalName(head + " {", local())) names.insert(*name);
            statement.clear();
            continue;
        }
        if (c == ';' && parens == 0) {
            if (auto name = LocalName(Squeezed(statement), local())) names.insert(*name);
            statement.clear();
            continue;
        }
        statement += c;
    }
    return names;
}

// The names a source file brings in at namespace scope with a using
// declaration (using demo_detail::Guard;), each with what it names; a
// neighbour in the unit sees them as the file does. The source is laid out
// with namespaces unindented, so these stand at the start of their line.
std::map<std::string, std::string> BroughtInNames(const std::string& source) {
    static const std::regex usingLine(R"(^using ((?:\w+::)+)(\w+) ?;)");
    std::map<std::string, std::string> names;
    std::istringstream in(CodeOnly(source));
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_search(line, m, usingLine)) names[m[2]] = m[1].str() + m[2].str();
    return names;
}

TEST(LayersTest, WhatAFileDefinesForItself) {
    const struct Case {
        const char* what;
        const char* source;
        std::set<std::string> names;
    } cases[] = {
        {"an anonymous namespace's helpers, constants and types",
         "namespace tarvelin {\nnamespace {\n"
         "constexpr std::string_view kTitle = \"A { title\";\n"
         "const std::array<int, 2> kPair{1, 2};\n"
         "struct Row {\n    int a = 0;\n};\n"
         "enum class Mode : int { A, B };\n"
         "enum Step : std::int16_t { StartCount = 2, WaitCount };\n"
         "using Table = std::map<int, std::vector<int>>;\n"
         "template <class F>\nbool Failed(F&& step) {\n    return step();\n}\n"
         "template <class F>\ndecltype(auto) Guard(std::string_view title, F&& body) {\n    return body();\n}\n"
         "[[noreturn]] void Warn(std::string_view text) { throw 1; }\n"
         "std::string& Cell(int row, int column) {\n    static std::string c;\n    return c;\n}\n"
         "constinit int* installed = nullptr;\n"
         "template <auto Member>\nint Col(std::string_view column, int size = 0) {\n    return size;\n}\n"
         "using S = ProgramSettings;\n"
         "struct Declared;\n"
         "void Later();\n"
         "}  // namespace\n"
         "void Public() { Cell(1, 2); }\n"
         "}  // namespace tarvelin\n",
         {"Cell", "Col", "Failed", "Guard", "Later", "Mode", "Row", "S", "StartCount", "Step", "Table", "WaitCount",
          "Warn", "installed", "kPair", "kTitle"}},
        {"file-static functions and constants outside an anonymous namespace, and macros left defined",
         "#define KEPT(x) (x)\n#define GONE 1\n#undef GONE\n"
         "namespace tarvelin {\n"
         "static int Counter() { return 0; }\n"
         "const int kLimit = 3;\n"
         "int Exported(int a) { return a; }\n"
         "bool Owner::Member() const { return true; }\n"
         "bool operator==(const A&, const A&) = default;\n"
         "static_assert(sizeof(int) == 4);\n"
         "}  // namespace tarvelin\n",
         {"Counter", "KEPT", "kLimit"}},
        {"a named namespace of the file's own, a class's members and a lambda's body",
         "namespace tarvelin {\nnamespace pgt_detail {\nint Helper() { return 1; }\n}\n"
         "class Shown {\n    int Inner() { return 2; }\n};\n"
         "namespace {\nconst auto kSquare = [](int x) {\n    int y = x;\n    return y * y;\n};\n"
         "namespace fs = std::filesystem;\n}\n}\n",
         {"Shown", "kSquare"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FileLocalNames(c.source), c.names);
    }
    EXPECT_EQ(
        BroughtInNames("namespace tarvelin {\nusing demo_detail::Guard;\nvoid F() {\n    using std::swap;\n}\n}\n"),
        (std::map<std::string, std::string>{{"Guard", "demo_detail::Guard"}}));
    // What a header declares is every includer's.
    EXPECT_EQ(FileLocalNames("#pragma once\nnamespace tarvelin {\nclass Value {\n    int Inner();\n};\n"
                             "void DataRun(std::int16_t mode);\ntemplate <class Cell>\n"
                             "void LogRow(int first, Cell&& cell) {\n    cell(first);\n}\n"
                             "inline EMailOptions EMail;\n}\n",
                             true),
              (std::set<std::string>{"DataRun", "EMail", "LogRow", "Value"}));
}

TEST(LayersTest, WhatAFileDefinesForItselfIsUniqueInItsLibrary) {
    // The core library holds every file of src/ outside a windows folder, the
    // windows library those of the windows folders; src/main.cpp is neither.
    // A name a header declares hides, or joins as an overload, a file's own
    // of the same name once a neighbour in the unit includes that header;
    // a file that includes the header itself has chosen the overload.
    const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::map<std::string, std::map<std::string, std::vector<std::string>>> byLibrary;
    std::map<std::string, std::vector<std::string>> headersDeclaring;
    std::map<std::string, std::map<std::string, std::vector<std::pair<std::string, std::string>>>> broughtIn;
    std::map<std::string, std::vector<std::string>> includes;  // by the path below src/
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceTree / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string relative = fs::relative(entry.path(), kSourceTree / "src").generic_string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            if (std::smatch m; std::regex_search(line, m, includeLine)) includes[relative].push_back(m[1]);
        if (ext == ".h") {
            for (const std::string& name : FileLocalNames(text.str(), true)) headersDeclaring[name].push_back(relative);
            continue;
        }
        if (relative.find('/') == std::string::npos) continue;  // main.cpp
        const std::string library = relative.find("windows/") != std::string::npos ? "windows" : "core";
        ++files;
        for (const std::string& name : FileLocalNames(text.str())) byLibrary[library][name].push_back(relative);
        for (const auto& [name, named] : BroughtInNames(text.str()))
            broughtIn[library][name].emplace_back(relative, named);
    }
    EXPECT_GT(files, 0) << "no source files found under " << kSourceTree;
    const auto reaches = [&includes](const std::string& from, const std::string& header) {
        std::set<std::string> seen;
        std::vector<std::string> todo{from};
        while (!todo.empty()) {
            const std::string file = todo.back();
            todo.pop_back();
            if (file == header) return true;
            if (!seen.insert(file).second) continue;
            for (const std::string& next : includes[file]) todo.push_back(next);
        }
        return false;
    };
    // Overloads by design, each for a type of its own file, found by
    // argument lookup.
    const std::set<std::string> overloadSets = {"KeptFieldsOf"};
    std::string report;
    for (const auto& [library, names] : byLibrary)
        for (const auto& [name, where] : names) {
            if (overloadSets.count(name) && where.size() < 2) continue;
            std::vector<std::string> hiding;
            for (const std::string& header : headersDeclaring[name]) {
                if (library == "core" && header.find("windows/") != std::string::npos) continue;
                const bool chosen = std::all_of(where.begin(), where.end(),
                                                [&](const std::string& file) { return reaches(file, header); });
                if (!chosen) hiding.push_back(header);
            }
            const auto& bringing = broughtIn[library][name];
            if (where.size() < 2 && hiding.empty() && bringing.empty()) continue;
            report += "the " + library + " library: " + name + " in";
            for (const std::string& file : where) report += " src/" + file;
            for (const std::string& header : hiding) report += ", and declared in src/" + header;
            for (const auto& [file, named] : bringing) report += ", and brought in as " + named + " by src/" + file;
            report += "\n";
        }
    // Two files may bring in the same name only when it names the same.
    for (const auto& [library, names] : broughtIn)
        for (const auto& [name, bringing] : names)
            for (const auto& [file, named] : bringing)
                if (named != bringing.front().second)
                    report += "the " + library + " library: " + name + " brought in as " + bringing.front().second +
                              " by src/" + bringing.front().first + " and as " + named + " by src/" + file + "\n";
    EXPECT_TRUE(report.empty()) << "names two files of one library define for themselves:\n" << report;
}

}  // namespace
