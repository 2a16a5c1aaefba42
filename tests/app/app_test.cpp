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

// The program directory is also the home directory (the default user
// directory); environment: more of env's arguments ("-u NAME", "NAME=value").
Outcome run(const std::string& home, const std::string& args, const std::string& environment = {}) {
    const std::string errFile = home + "/stderr.txt";
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " HOME='" + home +
                            "' PALVORIN_HOME='" + home + "' '" + PALVORIN_BIN + "' " + args + " >/dev/null 2>'" +
                            errFile + "'";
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

// The lock belongs to the user directory: a start with another runtime
// directory, or with none, meets it all the same.
TEST_F(AppTest, SecondStartWithTheSameUserDirectoryEndsAtOnceAndSilently) {
    const auto user = dir() / "benutzer";
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(dir() / "run");
    platform::InstanceLock first("palvorin", user);
    ASSERT_TRUE(first.tryAcquire());
    const std::string userArgs = "x '" + user.string() + "'";
    const std::string environments[] = {"-u XDG_RUNTIME_DIR", "XDG_RUNTIME_DIR='" + dir().string() + "/run'",
                                        "XDG_RUNTIME_DIR=/nonexistent"};
    for (const std::string& environment : environments) {
        Outcome r = run(dir().string(), userArgs, environment);
        EXPECT_EQ(r.status, 0) << environment;
        EXPECT_EQ(r.err, "") << environment;
        r = run(dir().string(), userArgs + " -v", environment);
        EXPECT_EQ(r.status, 6) << environment;
        EXPECT_EQ(r.err, "") << environment;
    }
    EXPECT_FALSE(std::filesystem::exists(dir() / "palvorin-auto.log"));
    // Another user directory (here the home directory) is another workstation.
    EXPECT_EQ(run(dir().string(), "-i").status, 2);
}

TEST_F(AppTest, WindowWithoutDisplaySaysSo) {
    const Outcome r = run(dir().string(), "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Keine Anzeige vorhanden: ohne Fenster nur mit -i, -e oder -v\n");
}

}  // namespace
}  // namespace palvorin
