#pragma once
// The File table that every database of the program carries: what kind of
// database the file is, which program version created it, and the texts the
// operator describes it with. Also the version gates of the run database:
// a run file keeps the layout of the version that made it, so readers and
// writers touch a later column only when the file's version passes its gate.

#include <span>
#include <string>
#include <string_view>

#include "base/file_info_globals.h"
#include "database/engine.h"

namespace tarvelin {

// Kinds of database, as the File table names them.
namespace DatabaseKind {
inline constexpr int Standard = 1;
inline constexpr int Run = 2;
inline constexpr int Setup = 3;
inline constexpr int User = 4;
inline constexpr int Position = 5;
inline constexpr int Xray = 6;
}  // namespace DatabaseKind

// The kind tag ("STANDARD", "TARVELIN", ...) of kind 1 to 6; "" for others.
std::string_view FileInfoKindTag(int kind);
// The kind of a tag (any letter case), 0 when it names none.
int FileInfoKindOfTag(std::string_view tag);

// The File table as every database carries it.
TableDef FileTableDef();
// Adds the File table and its one record to an open database: the kind's tag,
// `version`, and the descriptive texts of FileInfo cut to their columns. Sets
// FileType (and, for the usage log and x-ray line database, their own title
// and description) and FileVersion as a creation does.
void FileInfoAddTable(Database& db, int kind, float version);

// An empty name becomes the default file of the kind; a blank run file name
// is refused.
void FileInfoGetMDBFileName(int kind, std::string& fileName);
// Adds the File table of `kind` to the existing database `fileName`.
void FileInfoMakeNewTable(int kind, std::string fileName);
// The version of `fileName` after checking its kind and version; refusals are
// reported and raise a refusal.
float FileInfoGetVersion(const std::string& fileName, std::string_view kindTag);
// Checks `fileName` and loads its File record into FileInfo.
void FileInfoLoadData(int kind, std::string fileName);
// Writes the descriptive texts of FileInfo into the File record of `fileName`.
void FileInfoSaveData(const std::string& fileName);

// The custom texts exist from this version on.
inline constexpr float FileCustomTextsVersion = 2.05f;

// Dates as the file information shows them, and back.
std::string FileInfoDateText(double days);
double FileInfoDateFromText(std::string_view text);

// ---------------------------------------------------------------- version gates

enum class VersionTest { AtLeast, Above };

struct VersionGate {
    std::string_view Table;
    std::string_view Column;  // "" gates the whole table
    VersionTest Test;
    float Threshold;
};

// Every column and table of the run database that later versions added.
std::span<const VersionGate> RunVersionGates();

// Whether a run file of `version` has the column (or, with no column, the
// table); anything without a gate is present in every version. Compared in
// single precision.
bool RunFileHasColumn(float version, std::string_view table, std::string_view column = {});
// The same for the open run file (FileInfo.RunFileVersion).
bool RunFileHas(std::string_view table, std::string_view column = {});

}  // namespace tarvelin
