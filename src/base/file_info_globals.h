#pragma once
// What the program knows of the database file it last described: kept apart
// from the File table's procedures so that the error file and the settings
// can name the open run without reaching into the database layer.

#include <string>

namespace tarvelin {

// The file information of the database whose File record was last loaded or
// created, and the version of the open run file.
struct FileInfoGlobals {
    std::string FileType;
    float FileVersion = 0.0f;
    std::string FileTitle;
    std::string FileUserName;
    std::string FileDescription;
    std::string FileCustom1;
    std::string FileCustom2;
    std::string FileCustom3;
    std::string FileDateCreated;   // the File table's creation date, as text
    std::string FileLastUpdated;   // the File table's last-update date, as text
    std::string FileDateModified;  // the file's own date and time, as text
    float RunFileVersion = 0.0f;
    // The exclusive option of the kind last tested, loaded or created.
    bool FileDatabaseExclusive = true;
};

inline FileInfoGlobals FileInfo;

}  // namespace tarvelin
