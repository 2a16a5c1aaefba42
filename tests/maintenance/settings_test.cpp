/*
 * Checks readUpdateSettings, which reads the update keys from palvorin.ini in a given folder and
 * returns either settings or a refusal text. The fixture writes the file with the chosen content
 * and permission mode before each read, because the password rule depends on that mode.
 */
#include "maintenance/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

class UpdateSettingsTest : public test::TempDirTest {
protected:
    // Default mode 0600 is the mode that allows a password in the file.
    UpdateSettingsResult read(const std::string& content, mode_t mode = 0600) {
        const auto file = dir() / "palvorin.ini";
        std::ofstream(file, std::ios::binary) << content;
        ::chmod(file.c_str(), mode);
        return readUpdateSettings(dir());
    }
};

TEST_F(UpdateSettingsTest, DefaultsRequireTlsOnPort21InFolderSoftware) {
    // CRLF line ends are accepted and unrelated keys are ignored. With only UPDATE_HOST set, the
    // test expects port 21, folder "software", user "anonymous", TLS required and active mode.
    const auto r = read("HILFE=https://hilfe.example.org\r\nUPDATE_HOST=updates.example.org\r\n");
    EXPECT_EQ(r.error, "");
    EXPECT_TRUE(r.settings.configured());
    EXPECT_EQ(r.settings.port, 21u);
    EXPECT_EQ(r.settings.folder, "software");
    EXPECT_EQ(r.settings.user, "anonymous");
    EXPECT_TRUE(r.settings.requireTls);
    EXPECT_TRUE(r.settings.activeMode);
    // A folder without the file gives settings that are not configured.
    EXPECT_FALSE(readUpdateSettings(dir() / "nirgends").settings.configured());
}

TEST_F(UpdateSettingsTest, EachKey) {
    const auto r = read(
        "UPDATE_HOST=10.0.0.5\nUPDATE_PORT=2121\nUPDATE_USER=labor\nUPDATE_PASSWORT=Ab3defgh\n"
        "UPDATE_ORDNER=pub/software\nUPDATE_OHNE_TLS=J\nUPDATE_CA=/etc/palvorin/ca.pem\nUPDATE_PASSIV=J\n"
        "UPDATE_SCHLUESSEL=abc\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.settings.port, 2121u);
    EXPECT_EQ(r.settings.user, "labor");
    EXPECT_EQ(r.settings.password, "Ab3defgh");
    EXPECT_EQ(r.settings.folder, "pub/software");
    EXPECT_FALSE(r.settings.requireTls);
    EXPECT_EQ(r.settings.caFile, "/etc/palvorin/ca.pem");
    EXPECT_FALSE(r.settings.activeMode);
    EXPECT_EQ(r.settings.publicKey, "abc");
}

TEST_F(UpdateSettingsTest, RefusedSettings) {
    struct Case {
        const char* content;
        mode_t mode;
        const char* error;
    } cases[] = {
        {"UPDATE_HOST=h\nUPDATE_OHNE_TLS=ja\n", 0644, ""},  // only "J" allows plain FTP
        {"UPDATE_HOST=h\nUPDATE_PASSWORT=geheim12\n", 0600, ""},
        {"UPDATE_HOST=h\nUPDATE_PASSWORT=geheim12\n", 0640,
         "Live-Update abgelehnt: palvorin.ini enthält das FTP-Passwort und ist für andere lesbar (Modus 0600 nötig)"},
        {"UPDATE_HOST=h\nUPDATE_PASSWORT=geheim12\n", 0604,
         "Live-Update abgelehnt: palvorin.ini enthält das FTP-Passwort und ist für andere lesbar (Modus 0600 nötig)"},
        {"UPDATE_HOST=h\nUPDATE_PORT=21x\n", 0600, "Live-Update abgelehnt: UPDATE_PORT in palvorin.ini ist keine Portnummer"},
        {"UPDATE_HOST=h\nUPDATE_PORT=70000\n", 0600, "Live-Update abgelehnt: UPDATE_PORT in palvorin.ini ist keine Portnummer"},
    };
    for (const auto& c : cases) {
        const auto r = read(c.content, c.mode);
        EXPECT_EQ(r.error, c.error) << c.content;
        // Whatever the error, the OHNE_TLS case must still leave TLS required.
        if (std::string(c.content).find("OHNE_TLS") != std::string::npos) {
            EXPECT_TRUE(r.settings.requireTls);
        }
    }
}

}  // namespace
}  // namespace palvorin::maintenance
