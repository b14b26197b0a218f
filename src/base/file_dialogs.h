#pragma once
// The dialogs through which the operator names every file, with the program's
// rules on the name (filter, title, proposed name, extension, reserved
// names), the folder chooser and the help context numbers of the windows.
// A cancelled dialog throws Abort without a message.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelin {

// The modes of IOGetFileName and IOGetMDBFileName.
namespace FileDialogMode {
inline constexpr std::int16_t Save = 0;
inline constexpr std::int16_t SaveNew = 1;
inline constexpr std::int16_t Open = 2;
}  // namespace FileDialogMode

// A data file of `fileType` ("DAT", "POS", "LEP", "TXT", "OUT", "XLS", "XLSX",
// "BMP", "PCC", any case). `fileName` brings the proposed name and receives the
// chosen full name, also when the name is then refused. An open dialog
// proposes a name only when that file exists. An existing file chosen for
// saving stays in place: the caller replaces it when it writes.
void IOGetFileName(std::int16_t mode, std::string_view fileType, std::string& fileName);

// A run database: mode 1 a new one, 2 an existing one (proposed only when it
// exists). The folder of the chosen file becomes the user data folder.
void IOGetMDBFileName(std::int16_t mode, std::string& fileName);

// The help context number of a window from TARVHELP.INI: the window's own
// key, else the FormMAIN key, else 1.
std::int16_t IOGetHelpContextID(std::string_view windowName);

// The folder chooser, opening at `startFolder` (one trailing "/" removed;
// a blank folder opens at the root). Empty when cancelled.
std::string BrowseBrowseForFolderByPath(std::string& startFolder, std::string_view title);

// The path without one trailing "/".
std::string BrowseUnqualifyPath(std::string_view path);

// The filter of a dialog in the form a Qt file dialog takes:
// "A (*.X)|*.X|B (*.*)|*.*|" gives "A (*.X);;B (*.*)".
std::string QtFilterFromFilter(std::string_view filter);

}  // namespace tarvelin
