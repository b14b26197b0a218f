/*
 * Screens and rewrites file names as plain text, and can make a path's folder the current one. The
 * splitting functions look for the last "/" and never check the disk, so whatever follows it
 * counts as a file name even when it is a folder. MiscGetPathOnly2 and MiscChangePath both build
 * on MiscGetPathOnly and inherit its empty answer for a path without a folder part or with a
 * closing "/".
 */
#include "base/paths.h"

#include <array>
#include <filesystem>

#include "base/errors.h"
#include "base/operator.h"
#include "base/search.h"
#include "base/text.h"

namespace tarvelin {

namespace {

// The program's own files and the stems of the maker's programs.
constexpr std::array<std::string_view, 23> kReservedNames = {
    "STANDARD.MDB", "USER.MDB",     "SETUP.MDB",    "POSITION.MDB", "XRAY.MDB",   "TEMP.MDB",
    "TARVELIN.",    "QUELLON",      "BRISCO.",      "STAGE.",       "HALDEN.",    "ABSORB.DAT",
    "ELEMENTS.DAT", "CRYSTALS.DAT", "MOTORS.DAT",   "SCALERS.DAT",  "XLINE.DAT",  "XEDGE.DAT",
    "XFLUR.DAT",    "EMPMAC.DAT",   "EMPAPF.DAT",   "EMPFAC.DAT",   "EMPPHA.DAT"};

}  // namespace

void MiscCheckName(std::string_view fileName) {
    // The match is a plain substring search over the full name, folders included. An entry ending
    // in a point covers that stem with any extension: "STAGE.TXT" is refused, "STAGE2.TXT" passes.
    for (const auto reserved : kReservedNames)
        if (fileName.find(reserved) != std::string_view::npos)
            Fail("MiscCheckName", "Filename " + std::string(fileName) +
                                      " is a reserved filename, please select another filename");
}

void MiscModifyStringToFilenameError(std::string& text) {
    if (Trim(text).empty()) Fail("MiscModifyStringToFilenameError", "String is blank", MsgBoxStyle::Stop);
    // No replacement character is itself in the list of replaced ones, so the order of the pairs
    // does not matter. "Fe/Ni: 50?" becomes "Fe_Ni; 50!".
    const std::pair<std::string_view, std::string_view> replacements[] = {
        {"\\", "_"}, {"/", "_"}, {"\"", "'"}, {":", ";"}, {"&", "+"},
        {"*", "-"},  {"|", "-"}, {">", "-"},  {"<", "-"}, {"?", "!"}};
    for (const auto& [from, to] : replacements) MiscReplaceString(text, from, to);
}

std::string CollapseBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A blank is dropped only after a kept blank, so one leading or trailing blank survives.
    for (const char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
    return out;
}

std::string MiscGetFileNameOnly(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string MiscGetPathOnly(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == path.size()) return {};
    return std::string(path.substr(0, slash + 1));
}

std::string MiscGetPathOnly2(std::string_view path) {
    std::string folder = MiscGetPathOnly(path);
    // For "/a.txt" the folder is "/" alone; removing that would leave an empty text, which means
    // no folder.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string MiscGetFileNameNoExtension(std::string_view name) {
    const auto slash = name.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const auto point = name.rfind('.');
    // A point before the file-name part belongs to a folder, as in "run.1/data", which comes back
    // whole. Otherwise the folder stays in the result: "/x/a.b.txt" gives "/x/a.b".
    if (point == std::string_view::npos || point <= start) return std::string(name);
    return std::string(name.substr(0, point));
}

void MiscChangePath(std::string_view path) {
    if (Trim(path).empty()) return;
    const std::string folder = MiscGetPathOnly(path);
    if (folder.empty()) return;
    RunTimeGuard("MiscChangePath", [&] { std::filesystem::current_path(folder); });
}

}  // namespace tarvelin
