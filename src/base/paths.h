#pragma once
// File-name checks and path arithmetic. Paths use "/" as their separator;
// letters are compared exactly.

#include <string>
#include <string_view>

namespace tarvelin {

// Refuses a full name that holds one of the program's own file names (letter
// case as written); shows the warning and raises a refusal.
void MiscCheckName(std::string_view fileName);

// Makes a sample name usable as a file name by replacing the characters a
// file name cannot hold, keeping the length. A blank text is refused.
void MiscModifyStringToFilenameError(std::string& text);
// A file name made of padded labels with each run of blanks cut to one blank,
// so that a sample label's column padding does not end up in the name.
std::string CollapseBlanks(std::string_view text);

// The text after the last "/"; the whole text when it holds none.
std::string MiscGetFileNameOnly(std::string_view path);
// The folder part with its trailing "/"; empty for a bare name and for a path
// that ends in "/".
std::string MiscGetPathOnly(std::string_view path);
// The folder part without its trailing "/" (the root stays "/").
std::string MiscGetPathOnly2(std::string_view path);
// The name without its extension: the text before the last point of the
// file-name part, unless that point starts the file name.
std::string MiscGetFileNameNoExtension(std::string_view name);
// Makes the folder of `path` the current folder; nothing for a blank path.
void MiscChangePath(std::string_view path);

}  // namespace tarvelin
