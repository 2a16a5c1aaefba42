// The program as it is started: the single-instance rule and the unattended
// failure path (status, stderr and run log), without a display.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/instance_lock.h"
#include "platform/codec.h"
#include "temp_dir.h"

namespace palvorin {
namespace {

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome run(const std::string& home, const std::string& args) {
    const std::string errFile = home + "/stderr.txt";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PALVORIN_HOME='" + home + "' '" +
                            PALVORIN_BIN + "' " + args + " >/dev/null 2>'" + errFile + "'";
    Outcome r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    r.err = s.str();
    return r;
}

class AppTest : public test::TempDirTest {};

TEST_F(AppTest, UnattendedRunWithoutControlFileFailsLoudly) {
    const Outcome r = run(dir().string(), "-i");
    EXPECT_EQ(r.status, 2);
    const std::string msg = "FEHLER: " + dir().string() +
                            "/mysqllab.ini////2////   Steuerungsdatei für die Datenbank fehlt !!, -->  Abbruch";
    EXPECT_EQ(r.err, msg + "\n");
    const auto log = platform::readLines(dir() / "palvorin-auto.log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(platform::cp1252ToUtf8(log[0]).ends_with(msg));
}

TEST_F(AppTest, SecondStartEndsAtOnceAndSilently) {
    platform::InstanceLock first("PALVORIN");
    ASSERT_TRUE(first.tryAcquire());
    Outcome r = run(dir().string(), "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    r = run(dir().string(), "-v");
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir() / "palvorin-auto.log"));
}

TEST_F(AppTest, WindowWithoutDisplaySaysSo) {
    const Outcome r = run(dir().string(), "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Keine Anzeige vorhanden: ohne Fenster nur mit -i, -e oder -v\n");
}

}  // namespace
}  // namespace palvorin
