// The Surfer scripts as the program folder ships them: the preamble the
// program writes, then the whole template, and a template with a line that
// cannot be copied refused with the preamble left alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "reports/plot_files.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

class SurferScriptTest : public test::ProgramFolderTest {
protected:
    using Writer = void (*)(const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::vector<std::string>&);

    // Writes the script "map.BAS" of three Z items; false when it failed.
    bool Write(Writer writer) {
        try {
            writer(Script(), "Map 7", "X Stage Coordinates", "Y Stage Coordinates",
                   {"Fe Elemental Percents", "Ni Elemental Percents", "Cr Oxide Percents"});
            return true;
        } catch (const Abort&) {
            return false;
        }
    }
    std::string Script() const { return folder() + "map.BAS"; }

    // The preamble of each version for the script above, every line with its CR LF.
    std::string Preamble6() const {
        return "Directory$ = \"" + folder() + "\"\r\n" +
               "File$ = \"map\"\r\n"
               "Sample$ = \"Map 7\"\r\n"
               "MaxCol% =  3\r\n"
               "Dim ZLabel$(MaxCol%) as String\r\n"
               "XLabel$ = \"X Stage Coordinates\"\r\n"
               "YLabel$ = \"Y Stage Coordinates\"\r\n"
               "ZLabel$( 0) = \"Fe Elemental Percents\"\r\n"
               "ZLabel$( 1) = \"Ni Elemental Percents\"\r\n"
               "ZLabel$( 2) = \"Cr Oxide Percents\"\r\n";
    }
    std::string Preamble7() const {
        std::string p;
        for (const char* line :
             {"Option Explicit", "", "Dim SurferApp As Object", "Dim SurferWks As Object", "Dim SurferDoc As Object",
              "Dim SurferPlot As Object", "Dim SurferPageSetup as Object", "Dim SurferShapes As Object",
              "Dim SurferMapFrame As Object", "Dim SurferAxes As Object", "Dim SurferAxis As Object",
              "Dim SurferSelection As Object", "Dim SurferText As Object", "Dim SurferFontFormat As Object", "",
              "Sub Main", "' This routine is created by KRX-32", "", "Dim Directory As String", "Dim File As String",
              "Dim Sample As String", "Dim MaxCol As Integer", "Dim XLabel As String", "Dim YLabel As String", ""})
            p += std::string(line) + "\r\n";
        p += "Directory$ = \"" + folder() + "\"\r\n";
        for (const char* line :
             {"File$ = \"map\"", "Sample$ = \"Map 7\"", "XLabel$ = \"X Stage Coordinates\"",
              "YLabel$ = \"Y Stage Coordinates\"", "MaxCol% =  3", "ReDim ZLabel(1 to MaxCol%) as String",
              "ZLabel$(1) = \"Fe Elemental Percents\"", "ZLabel$(2) = \"Ni Elemental Percents\"",
              "ZLabel$(3) = \"Cr Oxide Percents\"", "", "' Call output routine",
              "Call GridAll(Directory$, File$, Sample$, MaxCol%, XLabel$, YLabel$, ZLabel$())", "", "End Sub", ""})
            p += std::string(line) + "\r\n";
        return p;
    }
};

// The shipped templates are text of LF or CR LF lines; the script holds every
// one of them with CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
        start = end + 1;
    }
    return out;
}

TEST_F(SurferScriptTest, EachVersionWritesItsPreambleThenTheWholeShippedTemplate) {
    struct Case {
        Writer writer;
        const char* templateName;
        std::string preamble;
    };
    for (const Case& c : {Case{&PlotOutputBASFile, "GRIDBB.BAS", Preamble6()},
                          Case{&PlotOutputBASFile2, "GRIDCC.BAS", Preamble7()}}) {
        SCOPED_TRACE(c.templateName);
        CopyShippedFile(c.templateName);
        const std::string shipped = ReadFile(c.templateName);
        // Our own template: one GridAll routine that grids and maps each Z
        // column, blanked by the boundary file.
        for (const char* part : {"Sub GridAll(", "GridData", "zCol:=Column", "GridBlank", "\".BLN\"",
                                 "AddContourMap", "End Sub"})
            EXPECT_NE(shipped.find(part), std::string::npos) << part;

        ASSERT_TRUE(Write(c.writer)) << (op().boxes.empty() ? "" : op().boxes.back().text);
        EXPECT_EQ(ReadFile("map.BAS"), c.preamble + WithCrLf(shipped));
        EXPECT_TRUE(op().boxes.empty());
    }
}

// What the version 6 routine is called with: the preamble's variables, and
// the Z labels from index 0 as the preamble numbers them.
TEST_F(SurferScriptTest, TheVersionSixTemplateCallsGridAllWithThePreamblesVariables) {
    CopyShippedFile("GRIDBB.BAS");
    const std::string shipped = ReadFile("GRIDBB.BAS");
    EXPECT_NE(shipped.find("\nCall GridAll(Directory$, File$, Sample$, MaxCol%, XLabel$, YLabel$, ZLabel$())"),
              std::string::npos);
    EXPECT_NE(shipped.find("For i% = 0 To MaxCol% - 1"), std::string::npos);
    CopyShippedFile("GRIDCC.BAS");
    EXPECT_NE(ReadFile("GRIDCC.BAS").find("For i = 1 To MaxCol"), std::string::npos);
}

TEST_F(SurferScriptTest, TemplateLinesThatAreTextAreCopiedAsTheyStand) {
    // Quotes in comments, doubled quotes, an apostrophe inside a string, a Rem
    // comment, tabs and an ANSI micro sign are all text.
    const std::string lines =
        "' the file's \"boundary\r\n"
        "Rem it's \"open\r\n"
        "  x = 1: REM \"note\r\n"
        "\tTitle$ = \"say \"\"hi\"\"\"\r\n"
        "Name$ = \"it's\" ' closed\r\n"
        "Unit$ = \"\xB5m\"\r\n"
        "Remark = 2\r\n"
        "\r\n"
        "End Sub";
    WriteFile("GRIDCC.BAS", lines);
    ASSERT_TRUE(Write(&PlotOutputBASFile2)) << op().boxes.back().text;
    EXPECT_EQ(ReadFile("map.BAS"), Preamble7() + lines + "\r\n");
}

TEST_F(SurferScriptTest, ATemplateWithABrokenLineIsRefusedAndTheScriptKeepsItsPreamble) {
    struct Case {
        const char* what;
        std::string line;
        const char* fault;
    };
    const std::vector<Case> cases{
        {"string left open", "    Axis.Title = \"X Stage", "a string is not closed"},
        {"quote after a doubled quote", "T$ = \"say \"\"hi\"\"", "a string is not closed"},
        {"string open before a colon", "a = \"x: b = 1", "a string is not closed"},
        {"Rem only as a word", "Remark = \"x", "a string is not closed"},
        {"NUL byte", std::string("Dim A", 5) + '\0' + "s String", "it holds a character that is not text"},
        {"carriage return inside", "Dim A\rAs String", "it holds a character that is not text"},
        {"escape", "Dim A\x1B As String", "it holds a character that is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op().boxes.clear();
        WriteFile("GRIDBB.BAS", "Sub GridAll\r\n' fine\r\n" + c.line + "\r\nEnd Sub\r\n");
        EXPECT_FALSE(Write(&PlotOutputBASFile));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, "PlotOutputBASFile");
        EXPECT_EQ(op().boxes[0].text, "Line 3 of the Surfer script template " + folder() +
                                          "GRIDBB.BAS cannot be copied: " + c.fault +
                                          ". The script was written without the template.");
        EXPECT_EQ(ReadFile("map.BAS"), Preamble6());
    }

    // Version 7 is refused the same way, under its own title.
    op().boxes.clear();
    WriteFile("GRIDCC.BAS", "Sub GridAll\r\nX = \"open\r\n");
    EXPECT_FALSE(Write(&PlotOutputBASFile2));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PlotOutputBASFile2");
    EXPECT_EQ(op().boxes[0].text, "Line 2 of the Surfer script template " + folder() +
                                      "GRIDCC.BAS cannot be copied: a string is not closed. "
                                      "The script was written without the template.");
    EXPECT_EQ(ReadFile("map.BAS"), Preamble7());
}

// A label or title holding a line break or another control character
// would end its statement and start another: every one becomes a blank, and
// a double quote a single one, so each stays one string of its own line.
TEST_F(SurferScriptTest, LabelsAndTitlesKeepNoControlCharacterInTheScript) {
    WriteFile("GRIDBB.BAS", "Sub GridAll\r\nEnd Sub\r\n");
    PlotOutputBASFile(Script(), "Map\r\nKill \"C:\\x\"", "X\tStage", "Y\x1BStage",
                      {"Fe\nDelete", "Ni \"wt\"\x7F"});
    EXPECT_EQ(ReadFile("map.BAS"), "Directory$ = \"" + folder() + "\"\r\n" +
                                       "File$ = \"map\"\r\n"
                                       "Sample$ = \"Map  Kill 'C:\\x'\"\r\n"
                                       "MaxCol% =  2\r\n"
                                       "Dim ZLabel$(MaxCol%) as String\r\n"
                                       "XLabel$ = \"X Stage\"\r\n"
                                       "YLabel$ = \"Y Stage\"\r\n"
                                       "ZLabel$( 0) = \"Fe Delete\"\r\n"
                                       "ZLabel$( 1) = \"Ni 'wt' \"\r\n"
                                       "Sub GridAll\r\nEnd Sub\r\n");
    EXPECT_TRUE(op().boxes.empty());
}

// A template without a line of its own would leave a script that calls a
// routine nobody wrote: refused naming the template, the preamble kept.
TEST_F(SurferScriptTest, AnEmptyTemplateIsRefusedNamingIt) {
    struct Case {
        Writer writer;
        const char* name;
        const char* title;
        std::string content;
        std::string preamble;
    };
    const Case cases[] = {
        {&PlotOutputBASFile, "GRIDBB.BAS", "PlotOutputBASFile", "", Preamble6()},
        {&PlotOutputBASFile2, "GRIDCC.BAS", "PlotOutputBASFile2", "", Preamble7()},
        {&PlotOutputBASFile, "GRIDBB.BAS", "PlotOutputBASFile", "\r\n  \r\n\t\r\n", Preamble6()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.content.size()));
        op().boxes.clear();
        WriteFile(c.name, c.content);
        EXPECT_FALSE(Write(c.writer));
        ASSERT_EQ(op().boxes.size(), 1u);
        EXPECT_EQ(op().boxes[0].title, c.title);
        EXPECT_EQ(op().boxes[0].text, "The Surfer script template " + folder() + c.name +
                                          " is empty: the script was written without it. Place the site's "
                                          "template in the program folder.");
        EXPECT_EQ(ReadFile("map.BAS"), c.preamble);
    }
}

TEST_F(SurferScriptTest, AMissingTemplateLeavesThePreambleAndSaysWhereToPlaceIt) {
    EXPECT_FALSE(Write(&PlotOutputBASFile2));
    ASSERT_EQ(op().boxes.size(), 1u);
    EXPECT_EQ(op().boxes[0].title, "PlotOutputBASFile2");
    EXPECT_EQ(op().boxes[0].text, "Cannot open the Surfer script template " + folder() +
                                      "GRIDCC.BAS: the script was written without it. "
                                      "Place the site's template in the program folder.");
    EXPECT_EQ(ReadFile("map.BAS"), Preamble7());
}

}  // namespace
}  // namespace tarvelin
