/*
 * Pins down how TableReader takes a table apart: what separates values, how numbers and texts may
 * be written, how integers round and where they overflow, and which error a failed read gives. A
 * read moves the reader past one value, so the expectations in a test depend on the reads before
 * them. TableFileTest works on files in a program folder, where an error also carries the file and
 * line, and covers the writing of a table too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/errors.h"
#include "base/table_reader.h"
#include "support/comma_locale.h"
#include "support/fixtures.h"

namespace tarvelin {
namespace {

TEST(TableReader, ValuesSeparatedByCommasBlanksAndLineEnds) {
    // The closing quote ends a value by itself, so "q"5 holds two values with no separator between
    // them.
    TableReader in("1, 2.5  -3\r\n\"a text, with comma\" plain text ,4\n\"q\"5\n");
    EXPECT_EQ(in.ReadInt16(), 1);
    EXPECT_FLOAT_EQ(in.ReadSingle(), 2.5f);
    EXPECT_EQ(in.ReadInt16(), -3);
    EXPECT_EQ(in.ReadText(), "a text, with comma");
    EXPECT_EQ(in.ReadText(), "plain text");  // an unquoted text runs to the comma, trailing blanks dropped
    EXPECT_EQ(in.ReadInt16(), 4);
    EXPECT_EQ(in.ReadText(), "q");
    EXPECT_EQ(in.ReadInt16(), 5);
    EXPECT_TRUE(in.AtEnd());
}

TEST(TableReader, RecordGoesOnOverTheNextLine) {
    TableReader in("1 2\n3 \"desc\"\n");
    EXPECT_EQ(in.ReadInt16(), 1);
    EXPECT_EQ(in.ReadInt16(), 2);
    EXPECT_EQ(in.ReadInt16(), 3);
    EXPECT_EQ(in.ReadText(), "desc");
    EXPECT_TRUE(in.AtEnd());
}

TEST(TableReader, EmptyValues) {
    // Two commas in a row enclose an empty value, unlike two blanks in a row, and it keeps its
    // place, so the 3 is still the third value.
    TableReader in("1,,3,\"\",\n");
    EXPECT_EQ(in.ReadInt16(), 1);
    EXPECT_EQ(in.ReadInt16(), 0);  // an empty number reads as 0
    EXPECT_EQ(in.ReadInt16(), 3);
    EXPECT_EQ(in.ReadText(), "");
}

TEST(TableReader, NumberForms) {
    struct Case {
        const char* text;
        double expected;
    };
    // D is taken as an exponent letter like E, so 1D2 is 1 times 10 to the 2, or 100.
    const Case cases[] = {{".5", 0.5}, {"-.25", -0.25}, {"+7", 7}, {"1e3", 1000}, {"2.5E-2", 0.025}, {"1D2", 100}};
    for (const auto& c : cases) {
        TableReader in(c.text);
        EXPECT_DOUBLE_EQ(in.ReadDouble(), c.expected) << c.text;
    }
}

// An operator's locale with a decimal comma changes nothing: the point is
// the decimal point and the comma still separates values.
TEST(TableReader, NumbersIgnoreTheProcessLocale) {
    const test::CommaDecimalLocale german;
    TableReader in("2.5, -1.25E+2 1,5\n");
    EXPECT_EQ(in.ReadSingle(), 2.5f);
    EXPECT_EQ(in.ReadDouble(), -125.0);
    EXPECT_EQ(in.ReadInt16(), 1);
    EXPECT_EQ(in.ReadInt16(), 5);
    EXPECT_TRUE(in.AtEnd());
}

TEST(TableReader, ByteOrderMarkBeforeTheFirstValueIsSkipped) {
    // The literal is split after the mark because a hex escape takes in the hex digits that follow
    // it: \xBF26 would be one escape. The second text needs no split, as a quote comes next.
    TableReader in("\xEF\xBB\xBF" "26 \"fe\"\r\n");
    EXPECT_EQ(in.ReadInt16(), 26);
    EXPECT_EQ(in.ReadText(), "fe");
    EXPECT_TRUE(in.AtEnd());
    TableReader text("\xEF\xBB\xBF\"LIF\"");
    EXPECT_EQ(text.ReadText(), "LIF");
}

TEST(TableReader, QuotedNumbersReadAsTheirText) {
    TableReader in("\"12.5\",\"-3\" \"\" \"7\"8\n");
    EXPECT_FLOAT_EQ(in.ReadSingle(), 12.5f);
    EXPECT_EQ(in.ReadInt16(), -3);
    EXPECT_EQ(in.ReadInt32(), 0);  // an empty quoted number is an empty number
    EXPECT_EQ(in.ReadInt16(), 7);
    EXPECT_EQ(in.ReadInt16(), 8);
    // Inside quotes a blank separates nothing, so the whole text 1 2 would have to be one number.
    TableReader blank("\"1 2\"");
    EXPECT_THROW(blank.ReadDouble(), RunTimeError);
}

// Each integer width takes its whole range and refuses one beyond either end;
// the rounding comes first, so a half beyond the limit is beyond it.
TEST(TableReader, IntegerLimits) {
    struct Case {
        const char* text;
        bool wide;  // read as a 32-bit integer
        bool fits;
        std::int32_t expected;
    };
    // 32767.5 goes to the even 32768, which is too large, while -32768.5 goes to the even -32768
    // and fits. The least 32-bit value is written as a difference because 2147483648 does not fit
    // an int.
    const Case cases[] = {
        {"32767", false, true, 32767},
        {"32768", false, false, 0},
        {"-32768", false, true, -32768},
        {"-32769", false, false, 0},
        {"32767.4", false, true, 32767},
        {"32767.5", false, false, 0},
        {"-32768.5", false, true, -32768},  // half to even
        {"40000", true, true, 40000},
        {"2147483647", true, true, 2147483647},
        {"2147483648", true, false, 0},
        {"-2147483648", true, true, -2147483647 - 1},
        {"-2147483649", true, false, 0},
        {"\"32768\"", false, false, 0},
        {"\"2147483647\"", true, true, 2147483647},
    };
    for (const auto& c : cases) {
        TableReader in(c.text);
        // Both outcomes check fits, so a value that reads when it should overflow fails the test
        // just like one that throws when it should read.
        try {
            const std::int32_t v = c.wide ? in.ReadInt32() : in.ReadInt16();
            EXPECT_TRUE(c.fits) << c.text << " read as " << v;
            EXPECT_EQ(v, c.expected) << c.text;
        } catch (const RunTimeError& e) {
            EXPECT_FALSE(c.fits) << c.text;
            EXPECT_EQ(e.what(), std::string(kOverflow)) << c.text;
        }
    }
}

TEST(TableReader, IntegersRoundHalvesToEven) {
    // Halves go to the even neighbour in both directions from zero: 2.5 down to 2, 3.5 up to 4,
    // -2.5 to -2.
    TableReader in("2.5 3.5 -2.5 1.4");
    EXPECT_EQ(in.ReadInt16(), 2);
    EXPECT_EQ(in.ReadInt16(), 4);
    EXPECT_EQ(in.ReadInt16(), -2);
    EXPECT_EQ(in.ReadInt16(), 1);
}

TEST(TableReader, ReadFailuresCarryTheSystemText) {
    struct Case {
        const char* what;
        const char* content;
        std::string_view error;
    };
    // Blanks and line ends after the last value are the end of the input, not one more empty
    // value.
    const Case cases[] = {
        {"past the end", "1", kInputPastEndOfFile},
        {"only blanks left", "1 \r\n  \r\n", kInputPastEndOfFile},
        {"text for a number", "1 abc", kTypeMismatch},
        {"number with trailing letters", "1 12x", kTypeMismatch},
        {"integer too large", "1 40000", kOverflow},
    };
    for (const auto& c : cases) {
        TableReader in(c.content);
        // Stands outside the try because the leading 1 must read without error; the failure under
        // test belongs to the second value.
        in.ReadInt16();
        try {
            in.ReadInt16();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.what(), std::string(c.error)) << c.what;
        }
    }
}

TEST(TableReader, MissingFileIsFileNotFound) {
    try {
        TableReader::Open("/nonexistent/folder/TABLE.DAT");
        ADD_FAILURE() << "opened a missing file";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.what(), std::string(kFileNotFound));
    }
}

class TableFileTest : public test::ProgramFolderTest {};

// Read from a file, a failure names the file and the line it happened on.
TEST_F(TableFileTest, ReadFailuresNameTheFileAndLine) {
    struct Case {
        const char* what;
        const char* content;
        std::string error;
    };
    const Case cases[] = {
        {"text for a number", "1 2\r\n3 abc\r\n", "Type mismatch in <file>, line 2 (value \"abc\")"},
        {"integer too large", "1\n2\n\n40000\n", "Overflow in <file>, line 4 (value \"40000\")"},
        {"past the end", "1 2\r\n3\r\n", "Input past end of file in <file>, line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("T.DAT", c.content);
        std::string expected = c.error;
        // The folder is known when the test runs, so the cases carry a six-character mark that is
        // replaced by the real path.
        expected.replace(expected.find("<file>"), 6, folder() + "T.DAT");
        TableReader in = TableReader::Open(folder() + "T.DAT");
        try {
            // Four reads are enough to reach the error: it comes at the third value in the second
            // case and at the fourth in the other two.
            for (int i = 0; i < 4; ++i) in.ReadInt16();
            ADD_FAILURE() << "no error";
        } catch (const RunTimeError& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

TEST_F(TableFileTest, WrittenWholeInPlaceOfTheOldFile) {
    // The old content is far longer than the new, so writing over it without cutting it off would
    // leave x characters at the end.
    WriteFile("CHARGES.DAT", std::string(5000, 'x'));
    WriteTableFile(folder() + "CHARGES.DAT", "1 \"H\" 1\r\n");
    EXPECT_EQ(ReadFile("CHARGES.DAT"), "1 \"H\" 1\r\n");
    // Nothing but the table is left in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "CHARGES.DAT");
    }
    EXPECT_EQ(files, 1);

    try {
        WriteTableFile(folder() + "missing/DETECTORS.DAT", "x");
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.what(), "Path/File access error: " + folder() + "missing/DETECTORS.DAT");
    }
    // The failed write must not have created the folder on its way.
    EXPECT_FALSE(std::filesystem::exists(folder() + "missing"));
}

}  // namespace
}  // namespace tarvelin
