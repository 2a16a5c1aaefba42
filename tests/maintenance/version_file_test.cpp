/*
 * Tests version detection in update file names and the parsing of version.ini. programVersion and
 * scriptVersion turn the dash-separated numbers after the program prefix into a dotted version.
 * parseVersionFile picks the program, script and capture-program entries from their sections.
 */
#include "maintenance/version_file.h"

#include <gtest/gtest.h>

#include "platform/codec.h"

namespace palvorin::maintenance {
namespace {

// Dashes become dots. A program name loses anything after the third number group ("-test",
// ".exe"), while a script keeps a letter directly after its number ("026b"). A name without the
// prefix yields an empty version.
TEST(VersionFile, VersionsComeFromTheFileNames) {
    struct Case {
        const char* name;
        bool script;
        const char* program;
        const char* version;
    } cases[] = {
        {"palvorin_1-09-026.exe", false, kProgramName, "1.09.026"},
        {"palvorin_1-09-026", false, kProgramName, "1.09.026"},
        {"palvorin_1-10-001-test.exe", false, kProgramName, "1.10.001"},
        {"palvorin_1-09-026.sql", true, kProgramName, "1.09.026"},
        {"palvorin_1-09-026b.sql", true, kProgramName, "1.09.026b"},
        {"palvorin_1-09-026", true, kProgramName, "1.09.026"},
        {"kestrelmantika_2-01-003.exe", false, kCaptureProgramName, "2.01.003"},
        {"kurz.exe", false, kProgramName, ""},
    };
    for (const auto& c : cases) {
        const std::string v = c.script ? scriptVersion(c.name, c.program) : programVersion(c.name, c.program);
        EXPECT_EQ(v, c.version) << c.name;
    }
}

// Comment lines and unknown sections are skipped, and reading stops at the end mark, so the later
// palvorin section with its 9-99-999 entry is never used.
TEST(VersionFile, ReadsBothSectionsAndStopsAtTheEndMark) {
    const auto lines = platform::splitLines(
        "; Stand M\xe4rz\r\n"
        "[kestrelmantika]\r\n"
        "exe=kestrelmantika_2-01-003.exe\r\n"
        "[andere]\r\n"
        "exe=andere_9-99-999.exe\r\n"
        "[palvorin]\r\n"
        "exe=palvorin_1-09-026.exe\r\n"
        "sql=palvorin_1-09-027.sql\r\n"
        "\x1a\r\n"
        "[palvorin]\r\n"
        "exe=palvorin_9-99-999.exe\r\n");
    const VersionFile vf = parseVersionFile(lines);
    ASSERT_TRUE(vf.exe && vf.sql && vf.captureExe);
    EXPECT_EQ(vf.exe->fileName, "palvorin_1-09-026.exe");
    EXPECT_EQ(vf.exe->version, "1.09.026");
    EXPECT_EQ(vf.sql->fileName, "palvorin_1-09-027.sql");
    EXPECT_EQ(vf.sql->version, "1.09.027");
    EXPECT_EQ(vf.captureExe->fileName, "kestrelmantika_2-01-003.exe");
    EXPECT_EQ(vf.captureExe->version, "2.01.003");
}

TEST(VersionFile, MissingLinesOfferNothing) {
    // A key without "=" offers nothing, and an entry outside any section is ignored.
    const VersionFile vf = parseVersionFile(platform::splitLines("[palvorin]\nsql=palvorin_1-09-027.sql\nexe\n"));
    EXPECT_FALSE(vf.exe);
    EXPECT_FALSE(vf.captureExe);
    ASSERT_TRUE(vf.sql);
    EXPECT_FALSE(parseVersionFile(platform::splitLines("exe=palvorin_1-09-026.exe\n")).exe);
}

}  // namespace
}  // namespace palvorin::maintenance
