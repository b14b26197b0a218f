/*
 * Feeds short texts to a TableReader and checks the typed values that come out. The method called
 * picks the type and each read moves on to the next value, so the calls in a test follow the order
 * of its text. Failures arrive as RunTimeError, whose text is compared with the shared error
 * constants.
 */
#include <gtest/gtest.h>

#include "shell/errors.h"
#include "shell/table_reader.h"
#include "support/comma_locale.h"

namespace tarvelin {
namespace {

TEST(TableReader, ValuesSeparatedByCommasBlanksAndLineEnds) {
    // The comma inside the quotes stays part of the text. A closing quote ends its value by
    // itself, so "q"5 yields two values with nothing between them.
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
    // Two commas in a row enclose an empty value, so the 3 is the third value and not the second.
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
    // D marks an exponent just as E does, so 1D2 is 100.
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
    // With a decimal comma in force, 1,5 could pass for one number; it has to give 1 and then 5.
    EXPECT_EQ(in.ReadInt16(), 1);
    EXPECT_EQ(in.ReadInt16(), 5);
    EXPECT_TRUE(in.AtEnd());
}

TEST(TableReader, IntegersRoundHalvesToEven) {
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
    // 40000 is a well-formed number above 32767, the 16-bit limit, hence overflow and not a type
    // mismatch.
    const Case cases[] = {
        {"past the end", "1", kInputPastEndOfFile},
        {"only blanks left", "1 \r\n  \r\n", kInputPastEndOfFile},
        {"text for a number", "1 abc", kTypeMismatch},
        {"number with trailing letters", "1 12x", kTypeMismatch},
        {"integer too large", "1 40000", kOverflow},
    };
    for (const auto& c : cases) {
        TableReader in(c.content);
        // The leading 1 is good in each case, so this read stays outside the try block and the
        // error must come from the second.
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

}  // namespace
}  // namespace tarvelin
