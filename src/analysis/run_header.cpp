/*
 * Writes two short blocks of text to the log from global state: TypeInfo describes the open run
 * from FileInfo and ProgramData, and TypeZAFSelections turns the numeric codes in RunOptions into
 * names by using them as indexes into the Vocabularies lists. Neither returns a value or changes
 * the options.
 */
#include "analysis/run_header.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/log.h"
#include "base/program_data.h"
#include "base/settings.h"
#include "base/text.h"
#include "database/file_info.h"

namespace tarvelin {

void TypeInfo() {
    // The load comes first because the lines below read the global FileInfo, not a returned value.
    // It stands outside the guard that carries the title "TypeInfo".
    FileInfoLoadData(2, Files.RunFileName);
    RunTimeGuard("TypeInfo", [] {
        const FileInfoGlobals& f = FileInfo;
        IOWriteLog("");
        IOWriteLog("Tarvelin Database File: " + Files.RunFileName);
        IOWriteLog("Database File Type: " + f.FileType);
        IOWriteLog("Version:" + Str(f.FileVersion) + ", Program Version:" + Str(ProgramData.ProgramVersion));
        IOWriteLog("User: " + f.FileUserName);
        IOWriteLog("Title: " + f.FileTitle);
        IOWriteLog("Description: " + f.FileDescription);
        IOWriteLog("Created: " + f.FileDateCreated + ", Last Updated: " + f.FileLastUpdated);
        // In the form of the file's own dates above it.
        IOWriteLog("Current Date and Time: " + FileInfoDateText(Clock().Now()));
        IOWriteLog("Nominal Beam:" + Str(ProgramData.NominalBeam) + " " + ProgramData.FaradayCurrentUnits);
        IOWriteLog("");
    });
}

void TypeZAFSelections() {
    RunTimeGuard("TypeZAFSelections", [] {
        const RunOptionSet& o = RunOptions;
        const VocabularyLists& v = Vocabularies;
        IOWriteLog("");
        IOWriteLog("Correction Method: " + v.CorrectionFlagNames[o.CorrectionFlag]);
        // Only flags 0 and 4 list the eight separate selections. With any other flag, such as 1,
        // the name of the empirical alpha choice is the single line printed after the method.
        if (o.CorrectionFlag == 0 || o.CorrectionFlag == 4) {
            IOWriteLog("Current Quantitative Options: " + v.IZAFNames[o.IZAF]);
            IOWriteLog(v.IMIPNames[o.IMIP]);
            IOWriteLog(v.IBSCNames[o.IBSC]);
            IOWriteLog(v.IPHINames[o.IPHI]);
            IOWriteLog(v.IABSNames[o.IABS]);
            IOWriteLog(v.IZEDNames[o.IZED]);
            IOWriteLog(v.IBKSNames[o.IBKS]);
            IOWriteLog(v.IFLUNames[o.IFLU]);
        } else {
            IOWriteLog(v.EmpiricalAlphaFlagNames[o.EmpiricalAlphaFlag]);
        }
        IOWriteLog("");
    });
}

}  // namespace tarvelin
