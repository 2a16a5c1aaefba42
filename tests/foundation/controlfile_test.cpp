/*
 * Tests readControlFile on a mysqllab.ini written into a temporary folder. The file needs HOST,
 * USER and PASSWORT on its first three lines and may add a PORT line, with CRLF or LF endings.
 * Each failure yields a fixed German message ending in the abort suffix. A missing file also names
 * the full path and an error number. programDirectory prefers PALVORIN_HOME over the executable's
 * folder.
 */
#include "foundation/controlfile.h"

#include <fstream>

#include "temp_dir.h"

namespace palvorin::foundation {
namespace {

class ControlFileTest : public test::TempDirTest {
protected:
    void write(const std::string& bytes) {
        // Binary mode writes CRLF pairs and high bytes exactly as given, with no newline
        // translation.
        std::ofstream(dir() / "mysqllab.ini", std::ios::binary) << bytes;
    }
};

struct Case {
    const char* name;
    std::string content;
    // Empty means the file must be read successfully; otherwise the exact message expected.
    std::string error;  // empty: read
    // Default expected port: an empty value, a value of zero such as 0000, or a fourth line
    // without PORT= all keep 3306.
    unsigned port = 3306;
};

TEST_F(ControlFileTest, Cases) {
    const std::string abort = " !!, -->  Abbruch";
    // A wrong key on the first, second or third line gives its own message, while a non-numeric or
    // too large port, an empty file or a missing third line gives the generic one.
    const Case cases[] = {
        {"three lines", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\n", ""},
        {"port", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\nPORT=3307\r\n", "", 3307},
        {"port 0000", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\nPORT=0000\r\n", "", 3306},
        {"empty port", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\nPORT=\r\n", "", 3306},
        {"fourth line without key", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\n3307\r\n", "", 3306},
        {"LF only", "HOST=db1\nUSER=lab\nPASSWORT=pw\nPORT=3310", "", 3310},
        {"port no number", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\nPORT=abc\r\n",
         "Fehler beim lesen der Steuerungsdatei für die Datenbank" + abort},
        {"port too big", "HOST=db1\r\nUSER=lab\r\nPASSWORT=pw\r\nPORT=70000\r\n",
         "Fehler beim lesen der Steuerungsdatei für die Datenbank" + abort},
        {"empty file", "", "Fehler beim lesen der Steuerungsdatei für die Datenbank" + abort},
        {"no host key", "SERVER=db1\r\nUSER=lab\r\nPASSWORT=pw\r\n", "Fehler beim lesen des Servers" + abort},
        {"no user key", "HOST=db1\r\nNAME=lab\r\nPASSWORT=pw\r\n", "Fehler beim lesen des User" + abort},
        {"no password key", "HOST=db1\r\nUSER=lab\r\nPASSWORD=pw\r\n", "Fehler beim lesen des Passwortes" + abort},
        {"missing third line", "HOST=db1\r\nUSER=lab\r\n",
         "Fehler beim lesen der Steuerungsdatei für die Datenbank" + abort},
    };
    for (const auto& c : cases) {
        write(c.content);
        const auto r = readControlFile(dir());
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(r.config.host, "db1") << c.name;
            EXPECT_EQ(r.config.user, "lab") << c.name;
            EXPECT_EQ(r.config.password, "pw") << c.name;
            EXPECT_EQ(r.config.port, c.port) << c.name;
        }
    }
}

TEST_F(ControlFileTest, ValueIsEverythingAfterTheKeyInCp1252) {
    // The value is everything after the key, so an inner space, a further = and a trailing space
    // all survive; the two high bytes are CP1252 and must come back as the UTF-8 characters in the
    // assertion.
    write("HOST=db1.lab\r\nUSER=lab user\r\nPASSWORT=p=\xe4\xdf \r\n");
    const auto r = readControlFile(dir());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.config.user, "lab user");
    EXPECT_EQ(r.config.password, "p=äß ");
}

TEST_F(ControlFileTest, MissingFileNamesPathAndErrorNumber) {
    const auto r = readControlFile(dir());
    // Error number 2 when the folder exists but the file does not, 3 when the folder itself is
    // missing; the path is joined with / and the number framed by ////.
    EXPECT_EQ(r.error, dir().string() + "/mysqllab.ini////2////   Steuerungsdatei für die Datenbank fehlt !!, -->  Abbruch");
    const auto gone = readControlFile(dir() / "nicht" / "da");
    EXPECT_EQ(gone.error, (dir() / "nicht" / "da").string() +
                              "/mysqllab.ini////3////   Steuerungsdatei für die Datenbank fehlt !!, -->  Abbruch");
}

TEST(ProgramDirectory, HomeVariableWinsOverExecutableFolder) {
    ::unsetenv("PALVORIN_HOME");
    // With the variable unset, the result is the executable path without its last component.
    EXPECT_EQ(programDirectory("/opt/palvorin/bin/palvorin"), "/opt/palvorin/bin");
    ::setenv("PALVORIN_HOME", "/srv/site", 1);
    EXPECT_EQ(programDirectory("/opt/palvorin/bin/palvorin"), "/srv/site");
    ::unsetenv("PALVORIN_HOME");
}

}  // namespace
}  // namespace palvorin::foundation
