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
    FileInfoLoadData(2, Files.RunFileName);
    RunTimeGuard("TypeInfo", [] {
        const FileInfoGlobals& f = FileInfo;
        IOWriteLog("");
        IOWriteLog("Tarvelin Microanalysis");
        IOWriteLog("Database File: " + Files.RunFileName);
        IOWriteLog("Database File Type: " + f.FileType);
        IOWriteLog("DataFile Version Number: " + Str(f.RunFileVersion));
        IOWriteLog("Program Version Number: " + Str(ProgramData.ProgramVersion));
        IOWriteLog("Database File User Name: " + f.FileUserName);
        IOWriteLog("Database File Description: " + f.FileDescription);
        IOWriteLog("Current Date and Time: " + GeneralDateText(Clock().Now()));
        IOWriteLog("Nominal Beam: " + StrPlain(ProgramData.NominalBeam) + " (" + ProgramData.FaradayCurrentUnits + ")");
    });
}

void TypeZAFSelections() {
    RunTimeGuard("TypeZAFSelections", [] {
        const RunOptionSet& o = RunOptions;
        const VocabularyLists& v = Vocabularies;
        IOWriteLog("");
        IOWriteLog("Correction Method:");
        IOWriteLog(v.CorrectionFlagNames[o.CorrectionFlag]);
        IOWriteLog(v.MACTypeNames[Settings.MACTypeFlag]);
        if (o.CorrectionFlag >= 1 && o.CorrectionFlag <= 3) IOWriteLog(v.EmpiricalAlphaFlagNames[o.EmpiricalAlphaFlag]);
        if (o.CorrectionFlag == 4 || o.CorrectionFlag == 5) return;
        IOWriteLog("");
        IOWriteLog("Current ZAF or Phi-Rho-Z Selection:");
        IOWriteLog(v.IZAFNames[o.IZAF]);
        IOWriteLog("");
        IOWriteLog("Correction Selections:");
        IOWriteLog(v.IABSNames[o.IABS]);
        IOWriteLog(v.IZEDNames[o.IZED]);
        IOWriteLog(v.IBSCNames[o.IBSC]);
        IOWriteLog(v.IMIPNames[o.IMIP]);
        if (o.IABS > 6) IOWriteLog(v.IPHINames[o.IPHI]);
        IOWriteLog(v.IFLUNames[o.IFLU]);
        IOWriteLog("");
    });
}

}  // namespace tarvelin
