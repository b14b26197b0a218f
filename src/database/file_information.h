#pragma once
// The file information window: the File record of one database shown for
// the operator to read and to edit its user, title, description and custom
// texts. FileInfoLoad fills the window's texts from a database, FileInfoSave
// stores them back; the window itself (Operator().ShowFileInfo()) only shows
// and edits these texts.

#include <string>
#include <string_view>

namespace tarvelin {

// What the window shows, one member per control.
struct FileInfoWindowTexts {
    std::string LabelFileName;  // the database's full name
    std::string LabelVersion;   // the file's version, with its leading blank
    std::string LabelType;      // the kind tag
    std::string TextUser;
    std::string TextTitle;
    std::string LabelCustom1;  // the captions of the custom texts, from the settings
    std::string LabelCustom2;
    std::string LabelCustom3;
    std::string TextCustom1;
    std::string TextCustom2;
    std::string TextCustom3;
    std::string TextDescription;
    std::string LabelDateCreated;
    std::string LabelDateModified;
    std::string LabelLastUpdated;
};

inline FileInfoWindowTexts FileInfoWindow;

// Loads the File record of the database `fileName` of `kind` (1 to 6) and
// fills FileInfoWindow with it.
void FileInfoLoad(int kind, const std::string& fileName);
// Takes the window's texts into the file information and writes them to the
// database the window names.
void FileInfoSave();
// The user name typed: while the program runs under its own name, from the
// third character on, the title, description and custom texts of that
// user's last usage record replace the window's.
void FileInfoUserChange();

// Loads the database's file information and shows the window modally; OK
// stores the edits. False when the operator cancelled (CancelFlag is set).
// A `shownName` shows the window under that name while `fileName` is read
// and written: a file still being built under a scratch name.
bool FileInfoShow(int kind, const std::string& fileName, const std::string& shownName = {});

}  // namespace tarvelin
