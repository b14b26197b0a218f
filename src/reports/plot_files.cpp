/*
 * Writes gathered plot values to a TAB-separated text file and, when asked, a Surfer script and a
 * boundary outline beside it. PlotDoFile settles the file name, writes and closes the data file,
 * then picks a script writer by the configured Surfer version and passes the selected rows on for
 * the outline. Both script writers write a preamble of assignments and end in CopyTemplate, which
 * appends a template from the program folder or refuses it whole. Labels, names and paths go
 * through PlotFilesQuoted on their way into a file. The chosen file name stays in PlotSetup for
 * the next output.
 */
#include "reports/plot_files.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/errors.h"
#include "base/file_dialogs.h"
#include "base/file_info_globals.h"
#include "base/files.h"
#include "base/number_format.h"
#include "base/operator.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/waits.h"
#include "database/digitized_points.h"
#include "reports/export_common.h"
#include "reports/plot_data.h"

namespace tarvelin {

namespace {

constexpr char kQuote = '"';

// Texts go between double quotes in every file here: a double quote inside
// would end the string early, so it becomes a single quote; a control
// character (a line break above all) would end the line, so that the rest
// of a label became statements of the script or lines of the data of its
// own, so it becomes a blank.
std::string Unquoted(std::string text) {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there,
    // compare below 0x20 and turn accented letters into blanks. Each byte is replaced by one byte,
    // so the length stays the same.
    for (char& ch : text) {
        if (ch == '"') ch = '\'';
        else if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    }
    return text;
}

// An empty text still gives a pair of quotes, so its column or assignment does not vanish from the
// line.
std::string PlotFilesQuoted(const std::string& text) { return kQuote + Unquoted(text) + kQuote; }

// A number as the boundary file prints it: its shortest text after a blank
// (or its sign) and before one.
std::string Printed(float v) { return Str(v) + " "; }

// Why a line of a script template cannot be copied into a script, or "" when
// it can: a control character, which no text file holds (a binary or damaged
// file under the template's name), or a string left open, which would run
// the rest of the statement into it. A quote inside a comment is text.
std::string TemplateLineFault(std::string_view line) {
    // The tab passes because the scan below treats it as a blank; bytes of 0x80 and above pass as
    // text too.
    for (const char c : line) {
        const auto ch = static_cast<unsigned char>(c);
        if ((ch < 0x20 && ch != '\t') || ch == 0x7F) return "it holds a character that is not text";
    }
    // Rem opens a comment only where a statement can start, at the head of the line or after a
    // colon. So `x = 1: Rem 5" disc` is accepted, while `Remark = "a` is reported: Rem must be
    // followed by a blank, a tab or the end of the line.
    bool inString = false, statementStart = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (inString) {
            if (ch == '"') inString = false;  // a doubled quote closes and opens again
            continue;
        }
        if (ch == '"') {
            inString = true;
            statementStart = false;
        } else if (ch == '\'') {
            // The rest of the line is a comment, so its quotes are not counted; inString is false
            // here and the line is accepted.
            break;
        } else if (ch == ':') {
            statementStart = true;
        } else if (ch != ' ' && ch != '\t') {
            // Near the end of the line substr returns fewer than three characters, and the size is
            // compared before line[i + 3] is read.
            if (statementStart && MiscStringsAreSame(line.substr(i, 3), "Rem") &&
                (i + 3 == line.size() || line[i + 3] == ' ' || line[i + 3] == '\t'))
                break;
            statementStart = false;
        }
    }
    return inString ? "a string is not closed" : "";
}

// Copies the template `name` of the program folder after the preamble. A
// template that is missing or has a line that cannot be copied is refused
// whole: the script keeps its preamble only.
void CopyTemplate(ExportTextFile& out, const std::string& name, const char* title) {
    // Every line is read and checked before the first one is written, so a fault in the last line
    // cannot leave half a template in the script. Binary mode hands over the bytes as they are,
    // which the check for control characters relies on.
    const std::string path = Files.ProgramPath + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The script is closed ahead of the message that tells the user it was written; the other
        // refusals below keep the same order.
        out.Close();
        Fail(title, "Cannot open the Surfer script template " + path +
                        ": the script was written without it. Place the site's template in the program folder.");
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The carriage return of a Windows line ending has to go before the check, which would
        // otherwise refuse it as a control character on the first line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const std::string fault = TemplateLineFault(line); !fault.empty()) {
            out.Close();
            Fail(title, "Line " + StrNoBlank(static_cast<int>(lines.size() + 1)) + " of the Surfer script template " +
                            path + " cannot be copied: " + fault +
                            ". The script was written without the template.");
        }
        lines.push_back(std::move(line));
    }
    // getline ends the loop at the end of the file and on a read error alike; only bad() tells the
    // error, which would otherwise pass for a shorter template.
    if (in.bad()) {
        out.Close();
        Fail(title, "Cannot read the Surfer script template " + path + ": the script was written without it.");
    }
    // A template without a line of its own leaves a script that calls a
    // routine nobody wrote.
    if (std::all_of(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; })) {
        // all_of is also true for no lines at all, so a file of zero bytes ends here like one of
        // blanks.
        out.Close();
        Fail(title, "The Surfer script template " + path +
                        " is empty: the script was written without it. Place the site's template in the program "
                        "folder.");
    }
    for (const std::string& line : lines) out.WriteLine(line);
    out.Close();
}

std::string Directory(const std::string& scriptName) { return MiscGetPathOnly(scriptName); }
std::string Base(const std::string& scriptName) {
    return MiscGetFileNameNoExtension(MiscGetFileNameOnly(scriptName));
}

}  // namespace

void PlotOutputBASFile(const std::string& scriptName, const std::string& sampleLabel, const std::string& xLabel,
                       const std::string& yLabel, const std::vector<std::string>& zLabels) {
    constexpr const char* title = "PlotOutputBASFile";
    ExportTextFile out(scriptName, title);
    out.WriteLine("Directory$ = " + PlotFilesQuoted(Directory(scriptName)));
    out.WriteLine("File$ = " + PlotFilesQuoted(Base(scriptName)));
    out.WriteLine("Sample$ = " + PlotFilesQuoted(sampleLabel));
    out.WriteLine("MaxCol% = " + Str(static_cast<int>(zLabels.size())));
    out.WriteLine("Dim ZLabel$(MaxCol%) as String");
    out.WriteLine("XLabel$ = " + PlotFilesQuoted(xLabel));
    out.WriteLine("YLabel$ = " + PlotFilesQuoted(yLabel));
    // Labels count from 0 here and from 1 in PlotOutputBASFile2; each template has to read them by
    // the base of its own preamble.
    for (std::size_t i = 0; i < zLabels.size(); ++i)
        out.WriteLine("ZLabel$(" + Str(static_cast<int>(i)) + ") = " + PlotFilesQuoted(zLabels[i]));
    CopyTemplate(out, "GRIDBB.BAS", title);
}

// The preamble is a whole Sub Main that ends by calling GridAll, and the template is appended
// after its End Sub, so the template has to bring that routine with the seven arguments of the
// call.
void PlotOutputBASFile2(const std::string& scriptName, const std::string& sampleLabel, const std::string& xLabel,
                        const std::string& yLabel, const std::vector<std::string>& zLabels) {
    constexpr const char* title = "PlotOutputBASFile2";
    ExportTextFile out(scriptName, title);
    for (const char* line :
         {"Option Explicit", "", "Dim SurferApp As Object", "Dim SurferWks As Object", "Dim SurferDoc As Object",
          "Dim SurferPlot As Object", "Dim SurferPageSetup as Object", "Dim SurferShapes As Object",
          "Dim SurferMapFrame As Object", "Dim SurferAxes As Object", "Dim SurferAxis As Object",
          "Dim SurferSelection As Object", "Dim SurferText As Object", "Dim SurferFontFormat As Object", "",
          "Sub Main", "' This routine is created by KRX-32", "", "Dim Directory As String", "Dim File As String",
          "Dim Sample As String", "Dim MaxCol As Integer", "Dim XLabel As String", "Dim YLabel As String", ""})
        out.WriteLine(line);
    out.WriteLine("Directory$ = " + PlotFilesQuoted(Directory(scriptName)));
    out.WriteLine("File$ = " + PlotFilesQuoted(Base(scriptName)));
    out.WriteLine("Sample$ = " + PlotFilesQuoted(sampleLabel));
    out.WriteLine("XLabel$ = " + PlotFilesQuoted(xLabel));
    out.WriteLine("YLabel$ = " + PlotFilesQuoted(yLabel));
    out.WriteLine("MaxCol% = " + Str(static_cast<int>(zLabels.size())));
    // MaxCol% must have its value before this line, which uses it as the upper bound.
    out.WriteLine("ReDim ZLabel(1 to MaxCol%) as String");
    for (std::size_t i = 0; i < zLabels.size(); ++i)
        out.WriteLine("ZLabel$(" + StrNoBlank(static_cast<int>(i + 1)) + ") = " + PlotFilesQuoted(zLabels[i]));
    for (const char* line : {"", "' Call output routine",
                             "Call GridAll(Directory$, File$, Sample$, MaxCol%, XLabel$, YLabel$, ZLabel$())", "",
                             "End Sub", ""})
        out.WriteLine(line);
    CopyTemplate(out, "GRIDCC.BAS", title);
}

// The boundary file is opened only once a row with points is found, so when none has any, no file
// is made and the result is false. Rows after the first outline are not read.
bool PlotOutputBLNFile(const std::string& boundaryName, const std::vector<std::int16_t>& rows) {
    constexpr const char* title = "PlotOutputBLNFile";
    DigitizedPoints points;
    for (const std::int16_t row : rows) {
        // Emptied for each row, so that points of an earlier row cannot be taken for this one's.
        points = {};
        DataDigitized(1, row, points);
        // Also keeps the remainder below from dividing by zero.
        if (points.Count < 1) continue;
        ExportTextFile out(boundaryName, title);
        out.WriteLine(Printed(static_cast<float>(points.Count + 1)) + "\t0");
        // The outline is closed by repeating its first point, hence the count of one more in the
        // heading: three points give a heading of 4 and the indexes 0, 1, 2, 0.
        for (int p = 0; p <= points.Count; ++p) {
            const auto i = static_cast<std::size_t>(p % points.Count);
            out.WriteLine(Printed(points.X[i]) + "\t" + Printed(points.Y[i]));
        }
        out.Close();
        return true;
    }
    return false;
}

// Data must hold at least m values in X and in each of the first j sets of Y, which are indexed
// without a check; for code 21, the 3-D graph, Middle needs a first set too.
void PlotDoFile(const PlotFileData& f) {
    constexpr const char* title = "PlotDoFile";
    const PlotGraphData& d = f.Data;
    std::string fileName = PlotSetup.PlotDataFileName;
    if (fileName.empty()) fileName = MiscGetFileNameNoExtension(Files.RunFileName) + ".dat";
    IOGetFileName(FileDialogMode::SaveNew, "DAT", fileName);
    // Stored only after the dialog has returned, so a cancelled one leaves the remembered name as
    // it was.
    PlotSetup.PlotDataFileName = fileName;
    const std::string stem = MiscGetFileNameNoExtension(fileName);
    const std::string scriptName = stem + ".BAS", boundaryName = stem + ".BLN";
    {
        // The block ends the hourglass before the message box below waits for the user.
        Hourglass busy;
        MiscDoEvents(1);
        ExportTextFile out(fileName, title);
        if (f.RunInfo) {
            for (const std::string& s : {Files.RunFileName, FileInfo.FileUserName, FileInfo.FileTitle,
                                         FileInfo.FileDescription, GeneralDateText(Clock().Now())})
                out.WriteLine(PlotFilesQuoted(s));
        }
        // Headings have the same columns in the same order as the values below, each followed by a
        // tab, so both line up when the file is read as a table.
        if (f.ColumnLabels) {
            std::string line = PlotFilesQuoted(d.XText) + "\t";
            if (f.Code == 21) line += PlotFilesQuoted(d.MiddleText) + "\t";
            for (const std::string& y : d.YTexts) line += PlotFilesQuoted(y) + "\t";
            out.WriteLine(line);
        }
        // `next` only moves forward, so Samples must be in ascending order of FirstPoint. With
        // first points 1, 4 and 4, one label goes before point 1 and two before point 4: a sample
        // without points of its own still gets its label.
        std::size_t next = 0;
        for (int p = 1; p <= d.m; ++p) {
            const auto pi = static_cast<std::size_t>(p - 1);
            if (f.SampleNames)
                while (next < f.Samples.size() && f.Samples[next].FirstPoint == p) {
                    const std::string label = f.Samples[next].Label;
                    // A label ending in "continued" is not written, so its points follow on under
                    // the label before; `next` still advances, or the later samples would never be
                    // reached.
                    if (!label.ends_with("continued")) out.WriteLine(PlotFilesQuoted(label));
                    ++next;
                }
            std::string line = MiscAutoFormatD(d.X[pi]) + "\t";
            if (f.Code == 21) line += MiscAutoFormatD(d.Middle.at(0)[pi]) + "\t";
            for (int l = 0; l < d.j; ++l) line += MiscAutoFormatD(d.Y[static_cast<std::size_t>(l)][pi]) + "\t";
            out.WriteLine(line);
        }
        out.Close();
    }
    // Told before any script is tried: the data file is complete even when the scripting fails.
    Operator().MsgBox("Plot Data Saved to " + fileName, MsgBoxStyle::Information, title);
    if (!f.Surfer) return;
    // The script has room for one sample label: of several gathered samples the first one's is
    // taken, and with none it is empty.
    const std::string label = f.Samples.empty() ? std::string() : f.Samples.front().Label;
    const int version = Settings.SurferOutputVersionNumber;
    if (version == 6) PlotOutputBASFile(scriptName, label, d.XText, d.MiddleText, d.YTexts);
    else if (version == 7) PlotOutputBASFile2(scriptName, label, d.XText, d.MiddleText, d.YTexts);
    else Fail(title, "Surfer version " + Str(version) + " not yet supported for .BAS scripting", 16);
    // Comes after the script, so a version or template that was refused leaves no boundary file
    // either.
    const bool boundary = PlotOutputBLNFile(boundaryName, f.BoundaryRows);
    std::string text = "Surfer .BAS File Saved to " + scriptName;
    if (boundary) text += "\r\nSurfer .BLN File Saved to " + boundaryName;
    Operator().MsgBox(text, MsgBoxStyle::Information, title);
}

}  // namespace tarvelin
