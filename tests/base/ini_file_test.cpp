// The settings file format layer: how values are found and read, and how one
// key is written without disturbing the rest of the file.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/ini_file.h"

namespace tarvelin {
namespace {

// Nearly every line serves a case below: a key before any section, a repeated key, a repeated
// section in another case, blanks inside a section header, and tabs with a CR around a value.
// Changing a line means checking the cases that read it.
const std::string kSample =
    "; comment line\n"
    "Orphan=before any section\n"
    "[General]\n"
    "KiloVolts = 20 kV \n"
    "Title=\n"
    "Formula=a=b\n"
    "KiloVolts=25\n"
    "  [ Hardware ]  \n"
    "\tInterfaceType\t=\t7\t\r\n"
    ";NumberOfTunableSpecs=5\n"
    "[general]\n"
    "BeamSize=3\n";

// An expected std::nullopt means the key is absent, while an empty string means it is present
// without a value. The default values of the read functions depend on that difference.
struct FindCase {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniFileTest, FindsKeysAsTheSettingsReaderExpects) {
    const IniFile ini = IniFile::Parse(kSample);
    const FindCase cases[] = {
        {"General", "KiloVolts", "20 kV"},        // value trimmed, first of two keys wins
        {"GENERAL", "kilovolts", "20 kV"},        // names without regard to case
        {"General", "Title", ""},                 // present but empty is not absent
        {"General", "Formula", "a=b"},            // value runs from the first "="
        {"Hardware", "InterfaceType", "7"},       // tabs, blanks and CR trimmed
        {"Hardware", "NumberOfTunableSpecs", std::nullopt},  // commented out
        {"General", "BeamSize", "3"},             // a repeated section adds its keys
        {"General", "Orphan", std::nullopt},      // keys before any section belong to none
        {"Serial", "Port", std::nullopt},         // missing section
    };
    for (const FindCase& c : cases) EXPECT_EQ(ini.Find(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

// The default replaces an absent key only; "Empty=" gives an empty text. The value of 300
// characters is cut to 254 when no length is passed, and to 127 when the caller asks for that.
TEST(IniFileTest, TextReadGivesDefaultOnlyWhenAbsentAndCutsLongValues) {
    const std::string longValue(300, 'x');
    const IniFile ini = IniFile::Parse("[S]\nEmpty=\nLong=" + longValue + "\n");
    EXPECT_EQ(ini.ReadText("S", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadText("S", "Empty", "dflt"), "");
    EXPECT_EQ(ini.ReadText("S", "Long", ""), std::string(254, 'x'));
    EXPECT_EQ(ini.ReadText("S", "Long", "", 127), std::string(127, 'x'));
}

// Reading stops at the first character that cannot continue a decimal integer: "1.9" gives 1 and
// "0x10" gives 0. A leading minus is accepted but a plus is not, so "+5" gives 0. A number too
// large stops at INT64_MAX instead of wrapping. The default 42 is for an absent key only, since a
// key with an empty or unreadable value gives 0.
TEST(IniFileTest, IntegerReadTakesTheLeadingDecimalInteger) {
    const struct {
        const char* value;
        std::int64_t expected;
    } cases[] = {
        {"20", 20}, {"-5", -5},  {"20 kV", 20}, {"1.9", 1},      {"", 0},
        {"True", 0}, {"+5", 0}, {"0x10", 0},    {"70000", 70000}, {"99999999999999999999999", INT64_MAX},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::Parse(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", 42), c.expected) << c.value;
    }
    EXPECT_EQ(IniFile::Parse("[S]\n").ReadInteger("S", "K", 42), 42);
}

// Both texts are whole files, compared byte for byte, so a change to a comment, blank line or line
// end outside the written key fails the case.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// A replaced line keeps everything up to its "=", including the spelling of the key and a blank
// before the sign, and loses what followed: "menufilearray1 = /old/run.mdb" becomes
// "menufilearray1 =/new/run.mdb". A new key goes directly below the last key of its section, ahead
// of trailing comments and blank lines.
TEST(IniFileTest, WritingOneKeyKeepsEveryOtherByte) {
    const std::string head = "; settings\n[General]\nKiloVolts=15\n\n";
    const WriteCase cases[] = {
        {"replaces the value in place",
         head + "[Software]\n; recent files\nmenufilearray1 = /old/run.mdb\nMaxMenuFileArray=4\n",
         "Software", "MenuFileArray1", "/new/run.mdb",
         head + "[Software]\n; recent files\nmenufilearray1 =/new/run.mdb\nMaxMenuFileArray=4\n"},
        {"adds a missing key after the section's last key",
         head + "[Software]\nMaxMenuFileArray=4\n; trailing comment\n\n[Hardware]\nInterfaceType=0\n",
         "Software", "MenuFileArray2", "/b.mdb",
         head + "[Software]\nMaxMenuFileArray=4\nMenuFileArray2=/b.mdb\n; trailing comment\n\n[Hardware]\nInterfaceType=0\n"},
        {"adds a missing section at the end", head, "Software", "MenuFileArray1", "/a.mdb",
         head + "[Software]\nMenuFileArray1=/a.mdb\n"},
        {"ends an unterminated last line first", "[General]\nKiloVolts=15", "Software", "MenuFileArray1", "/a.mdb",
         "[General]\nKiloVolts=15\n[Software]\nMenuFileArray1=/a.mdb\n"},
        {"keeps CR LF line ends", "[Software]\r\nMenuFileArray1=/a.mdb\r\nX=1\r\n", "Software", "MenuFileArray1", "/c.mdb",
         "[Software]\r\nMenuFileArray1=/c.mdb\r\nX=1\r\n"},
        {"writes CR LF into a CR LF file", "[Software]\r\nX=1\r\n", "Software", "MenuFileArray1", "/c.mdb",
         "[Software]\r\nX=1\r\nMenuFileArray1=/c.mdb\r\n"},
        {"only the first section of the name", "[Software]\nX=1\n[Other]\nMenuFileArray1=keep\n[software]\nMenuFileArray1=keep\n",
         "Software", "MenuFileArray1", "/d.mdb",
         "[Software]\nX=1\nMenuFileArray1=/d.mdb\n[Other]\nMenuFileArray1=keep\n[software]\nMenuFileArray1=keep\n"},
        {"keeps a byte order mark", "\xEF\xBB\xBF[Software]\nMenuFileArray1=/a.mdb\n", "Software", "MenuFileArray1", "/e.mdb",
         "\xEF\xBB\xBF[Software]\nMenuFileArray1=/e.mdb\n"},
        {"creates a new file", "", "Software", "MenuFileArray1", "/a.mdb", "[Software]\nMenuFileArray1=/a.mdb\n"},
    };
    for (const WriteCase& c : cases) {
        // The written text must match exactly, and reading it back must then give the new value,
        // so writer and reader agree on which key counts. In the case of two sections, both act on
        // the first one and the later "keep" stays hidden. In the byte order mark case, the reader
        // has to find a section header that follows the mark.
        EXPECT_EQ(ProfileWithKey(c.before, c.section, c.key, c.value), c.after) << c.name;
        EXPECT_EQ(IniFile::Parse(c.after).Find(c.section, c.key), c.value) << c.name;
    }
}

}  // namespace
}  // namespace tarvelin
