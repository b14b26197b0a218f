#include "base/file_dialogs.h"

#include <array>
#include <filesystem>

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/text.h"

namespace tarvelin {

namespace {

struct FileTypeDialog {
    std::string_view type;
    std::string_view filter;
    std::string_view proposedName;
    std::string_view saveTitle;
    std::string_view openTitle;
};

constexpr std::array<FileTypeDialog, 9> kFileTypes = {{
    {"DAT", "ASCII Data Files (*.DAT)|*.DAT|All Files (*.*)|*.*|", "untitled.dat", "Open File To Save ASCII Data To",
     "Open File To Read ASCII Data From"},
    {"POS", "ASCII Position Files (*.POS)|*.POS|All Files (*.*)|*.*|", "untitled.pos",
     "Open File To Export POS Position Data To", "Open File To Import POS Position Data From"},
    {"LEP", "LEP Position Files (*.LEP)|*.LEP|All Files (*.*)|*.*|", "untitled.lep",
     "Open File To Export LEP Position Data To", "Open File To Import LEP Position Data From"},
    {"TXT", "Tarvelin Text Files (*.TXT)|*.TXT|All Files (*.*)|*.*|", "untitled.txt",
     "Open File To Export Tarvelin Data To", "Open File To Import Tarvelin Data From"},
    {"OUT", "Tarvelin Output Files (*.OUT)|*.OUT|All Files (*.*)|*.*|", "untitled.out",
     "Open File To Output Tarvelin Data To", "Open File To Input Tarvelin Data From"},
    {"XLS", "Excel Files (*.XLS)|*.XLS|All Files (*.*)|*.*|", "untitled.xls", "Open File To Output Excel Data To",
     "Open File To Input Excel Data From"},
    // The workbooks the spreadsheet link saves.
    {"XLSX", "Excel Files (*.XLSX)|*.XLSX|All Files (*.*)|*.*|", "untitled.xlsx", "Open File To Output Excel Data To",
     "Open File To Input Excel Data From"},
    {"BMP", "Bitmap Image Files (*.BMP)|*.BMP|All Files (*.*)|*.*|", "untitled.bmp",
     "Open File To Output Bitmap Image To", "Open File To Input Bitmap Image From"},
    {"PCC", "Tarvelin Column Condition Files (*.PCC)|*.PCC|All Files (*.*)|*.*|", "untitled.pcc",
     "Open File To Output Tarvelin Column Condition To", "Open File To Input Tarvelin Column Condition From"},
}};

// The extension of the file-name part, without its point ("" when none).
std::string ExtensionOf(std::string_view name) {
    const std::string file = MiscGetFileNameOnly(name);
    const auto point = file.rfind('.');
    return point == std::string::npos ? std::string() : file.substr(point + 1);
}

// The first entry of a dialog filter, its description and its pattern:
// "A (*.X)|*.X|B (*.*)|*.*|" gives "A (*.X)|*.X|".
std::string_view OwnFilter(std::string_view filter) {
    const auto bar = filter.find('|');
    const auto end = bar == std::string_view::npos ? bar : filter.find('|', bar + 1);
    return end == std::string_view::npos ? filter : filter.substr(0, end + 1);
}

// What an open dialog starts with: the proposed name only where that file is
// there to be opened (a relative name is taken in the folder the dialog
// shows). A made-up name would have to be cleared before the operator could
// pick a file; without one the dialog simply shows the folder.
std::string ExistingOrNone(const std::string& proposed, const std::string& folder) {
    if (proposed.empty()) return {};
    std::filesystem::path file(proposed);
    if (file.is_relative()) file = std::filesystem::path(folder) / file;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? proposed : std::string();
}

std::string ShowDialog(const FileDialogRequest& request) {
    auto chosen = Operator().GetFileName(request);
    if (!chosen) throw Abort{};  // a cancel is reported by ErrorFlag alone
    return *chosen;
}

}  // namespace

std::string QtFilterFromFilter(std::string_view filter) {
    std::string result;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        const auto bar = filter.find('|', pos);
        const auto description = filter.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos);
        if (!description.empty()) {
            if (!result.empty()) result += ";;";
            result += description;
        }
        if (bar == std::string_view::npos) break;
        const auto next = filter.find('|', bar + 1);  // skip the pattern: the description names it
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    return result;
}

void IOGetFileName(std::int16_t mode, std::string_view fileType, std::string& fileName) {
    const std::string type = UCase(fileType);
    const FileTypeDialog* kind = nullptr;
    for (const auto& t : kFileTypes)
        if (t.type == type) kind = &t;
    // A type the program has no dialog for is a fault of the caller, shown
    // like any run-time error of the dialog.
    if (!kind) RunTimeGuard("IOGetFileName", [] { ThrowRunTimeError(kInvalidCall); });

    const bool saving = mode != FileDialogMode::Open;
    FileDialogRequest request;
    request.save = saving;
    // A file is saved only under its own extension: the save dialog offers
    // no other.
    request.filter = saving ? std::string(OwnFilter(kind->filter)) : std::string(kind->filter);
    request.title = saving ? kind->saveTitle : kind->openTitle;
    request.startFolder = Settings.UserDataDirectory;
    // A name given without extension gets the one the proposed name has, so
    // each kind of file has one case everywhere: on a disk that tells cases
    // apart, "walk1.dat" and "walk1.DAT" would be two files, and a script
    // that opens its data as File$ + ".dat" would miss the other.
    const std::string extension = ExtensionOf(kind->proposedName);
    request.defaultExtension = extension;
    request.confirmOverwrite = mode == FileDialogMode::SaveNew;
    request.mustExist = !saving;
    request.fileName = fileName;
    if ((type == "OUT" || type == "XLS" || type == "XLSX") && !Files.RunFileName.empty())
        request.fileName = MiscGetFileNameNoExtension(Files.RunFileName) + "." + LCase(type);
    else if (fileName.empty() && saving)
        request.fileName = kind->proposedName;
    if (!saving) request.fileName = ExistingOrNone(request.fileName, request.startFolder);

    fileName = ShowDialog(request);
    if (saving && ExtensionOf(fileName).empty())
        fileName += (fileName.ends_with('.') ? "" : ".") + extension;
    if (UCase(ExtensionOf(fileName)) != type) {
        MessageText = "Missing or wrong ." + std::string(fileType) + " extension in data file name";
        Fail("IOGetFileName", MessageText);
    }
    if (saving) MiscCheckName(fileName);
}

void IOGetMDBFileName(std::int16_t mode, std::string& fileName) {
    FileDialogRequest request;
    request.save = mode == FileDialogMode::SaveNew;
    request.filter = "*.MDB (*.MDB)|*.MDB|All Files (*.*)|*.*|";
    request.defaultExtension = "MDB";
    request.startFolder = Settings.UserDataDirectory;
    request.title = request.save ? "Open New Tarvelin Database File" : "Open Old Tarvelin Database File";
    request.confirmOverwrite = request.save;
    request.mustExist = !request.save;
    request.fileName = request.save ? fileName : ExistingOrNone(fileName, request.startFolder);
    if (request.fileName.empty()) request.fileName = "*.mdb";

    fileName = ShowDialog(request);
    Settings.UserDataDirectory = MiscGetPathOnly2(fileName);
    if (UCase(ExtensionOf(fileName)) != "MDB")
        Fail("IOGetMDBFileName", "Missing or wrong .MDB extension on database file name");
    if (request.save) MiscCheckName(fileName);
}

std::int16_t IOGetHelpContextID(std::string_view windowName) {
    const auto help = IniFile::Load(Files.ProgramPath + "TARVHELP.INI");
    if (!help) return 1;
    // A number too large for a help context is an overflow: reported, and
    // the number read so far serves.
    std::int16_t result = 1;
    auto take = [&](std::string_view key) {
        const std::int64_t number = help->ReadInteger(Files.ProgramName, key, result);
        if (number < -32768 || number > 32767) {
            Operator().MsgBox(kOverflow, MsgBoxStyle::Stop, "IOGetHelpContextID");
            return false;
        }
        result = static_cast<std::int16_t>(number);
        return true;
    };
    if (take("FormMAIN") && !windowName.empty()) take(windowName);
    return result;
}

std::string BrowseUnqualifyPath(std::string_view path) {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string BrowseBrowseForFolderByPath(std::string& startFolder, std::string_view title) {
    startFolder = BrowseUnqualifyPath(startFolder);
    const std::string start = Trim(startFolder).empty() ? std::string("/") : startFolder;
    return Operator().BrowseForFolder(start, title).value_or(std::string());
}

}  // namespace tarvelin
