#pragma once
// The usage log USER.MDB: one record each time a run used with the
// instrument is closed (who, which file, from when to when), and the last
// record of a user offered as defaults while a user name is typed.

#include <string>
#include <string_view>

namespace tarvelin {

// The record handed in for appending.
struct UserRecord {
    float Versions = 0.0f;
    std::string Files;
    std::string Names;
    std::string Titles;
    std::string Descriptions;
    std::string Custom1;
    std::string Custom2;
    std::string Custom3;
    double StartDateTimes = 0.0;  // day counts
    double StopDateTimes = 0.0;
    std::string CreatedDates;  // texts holding dates, as the file information shows them
    std::string ModifiedDates;
};

// The texts of the file information window that a user's last record fills.
struct UserFormTexts {
    std::string TextTitle;
    std::string TextDescription;
    std::string TextCustom1;
    std::string TextCustom2;
    std::string TextCustom3;
};

// Creates the usage log `fileName` (replacing a file of that name) and makes
// it the usage log.
void UserOpenNewFile(const std::string& fileName);
// Appends `record` to the usage log, creating the log when it is missing.
void UserSaveRecord(const UserRecord& record);
// Fills `texts` from the last record of the user whose name starts with
// `userName` (letter case ignored); a name under 3 characters, or a log not
// made yet, looks nothing up.
void UserGetLastRecord(std::string_view userName, UserFormTexts& texts);
// Checks that `fileName` is a usage log and makes it the usage log.
void UserFormOpenOldFile(const std::string& fileName);

}  // namespace tarvelin
