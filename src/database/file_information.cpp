/*
 * Moves a database's descriptive texts between the File record on disk, the FileInfo global and
 * the FileInfoWindow texts the operator edits. Loading runs from the record through FileInfo to
 * the window, and saving runs back the same way. A save refuses a blank window file name, so a
 * load must come first; a non-empty storedIn then overrides that name as the place written to.
 */
#include "database/file_information.h"

#include "base/errors.h"
#include "base/files.h"
#include "base/globals.h"
#include "base/operator.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"
#include "database/transactions.h"
#include "database/user_log.h"

namespace tarvelin {

namespace {

// While a file being built under a scratch name is shown under its own name,
// the texts go to the scratch file.
std::string storedIn;

}  // namespace

void FileInfoLoad(int kind, const std::string& fileName) {
    // Refills FileInfo first, so a load that raises leaves the window's previous texts untouched.
    FileInfoLoadData(kind, fileName);
    RunTimeGuard("FileInfoLoad", [&] {
        FileInfoWindowTexts& w = FileInfoWindow;
        w.LabelFileName = fileName;
        w.LabelVersion = Str(FileInfo.FileVersion);
        w.LabelType = FileInfo.FileType;
        w.TextUser = FileInfo.FileUserName;
        w.TextTitle = FileInfo.FileTitle;
        w.LabelCustom1 = Settings.CustomLabel1;
        w.LabelCustom2 = Settings.CustomLabel2;
        w.LabelCustom3 = Settings.CustomLabel3;
        w.TextCustom1 = FileInfo.FileCustom1;
        w.TextCustom2 = FileInfo.FileCustom2;
        w.TextCustom3 = FileInfo.FileCustom3;
        w.TextDescription = FileInfo.FileDescription;
        w.LabelDateCreated = FileInfo.FileDateCreated;
        w.LabelDateModified = FileInfo.FileDateModified;
        w.LabelLastUpdated = FileInfo.FileLastUpdated;
    });
}

void FileInfoSave() {
    static constexpr std::string_view title = "FileInfoSave";
    const FileInfoWindowTexts& w = FileInfoWindow;
    if (w.LabelFileName.empty()) Fail(title, "The database file name is blank");
    // The texts are the program's once the file holds them: a refused write
    // leaves them as they were, for the window's Cancel and every printout.
    const SaveScope scope;
    // FileInfo has to be handed to the scope before the assignments below, while it still holds
    // the old texts to go back to.
    SaveScopeHolds(FileInfo);
    RunTimeGuard(title, [&] {
        FileInfo.FileUserName = w.TextUser;
        FileInfo.FileTitle = w.TextTitle;
        FileInfo.FileDescription = w.TextDescription;
        FileInfo.FileCustom1 = w.TextCustom1;
        FileInfo.FileCustom2 = w.TextCustom2;
        FileInfo.FileCustom3 = w.TextCustom3;
    });
    FileInfoSaveData(storedIn.empty() ? w.LabelFileName : storedIn);
}

void FileInfoUserChange() {
    if (UCase(Files.ExecutableName) != "TARVELIN") return;
    FileInfoWindowTexts& w = FileInfoWindow;
    UserFormTexts texts{w.TextTitle, w.TextDescription, w.TextCustom1, w.TextCustom2, w.TextCustom3};
    // The texts go in filled from the window, so a text the lookup leaves alone comes back
    // unchanged.
    UserGetLastRecord(w.TextUser, texts);
    w.TextTitle = texts.TextTitle;
    w.TextDescription = texts.TextDescription;
    w.TextCustom1 = texts.TextCustom1;
    w.TextCustom2 = texts.TextCustom2;
    w.TextCustom3 = texts.TextCustom3;
}

bool FileInfoShow(int kind, const std::string& fileName, const std::string& shownName) {
    FileInfoLoad(kind, fileName);
    if (shownName.empty()) {
        Operator().ShowFileInfo();
        return !Flags.CancelFlag;
    }
    FileInfoWindow.LabelFileName = shownName;
    // Clears storedIn even when the window raises; a name left behind would send the next save of
    // another database into this file.
    struct Restore {
        ~Restore() { storedIn.clear(); }
    } restore;
    storedIn = fileName;
    Operator().ShowFileInfo();
    return !Flags.CancelFlag;
}

}  // namespace tarvelin
