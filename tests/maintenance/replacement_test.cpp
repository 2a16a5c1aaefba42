/*
 * Checks the update helper script. It waits until the old process exits, and only then checks each
 * staged file against its recorded SHA-256. A file that matches replaces its target, which is kept
 * as .bak. A file that does not match is deleted and logged. The program is then restarted with
 * the given arguments. A separate test covers the pending-note file that records the planned
 * replacements.
 */
#include "maintenance/replacement.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "maintenance/files.h"
#include "maintenance/manifest.h"
#include "platform/shell.h"
#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

namespace fs = std::filesystem;

// Defaults to an executable mode, because the targets are started as programs.
void put(const fs::path& file, const std::string& content, fs::perms mode = fs::perms(0755)) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
}

// A program that notes who started it and with what.
std::string program(const fs::path& dir, const char* who) {
    // The file "started" records which version ran: its first line names the version, followed by
    // one line per argument.
    return "#!/bin/sh\n{ echo " + std::string(who) + "; printf '%s\\n' \"$@\"; } > '" + (dir / "started").string() +
           "'\n";
}

class HelperTest : public test::TempDirTest {
protected:
    // Runs the helper for the old process `old`, which it must outlive.
    void replace(const std::vector<Replacement>& files, const std::vector<std::string>& args) {
        writeFileAtomically(dir() / kHelperFile, helperScript(), 0755);
        // A sleep process stands in for the running old program that the helper must wait for.
        const pid_t old = platform::startProgram("/bin/sleep", {"30"});
        UpdateOnExit flag;
        flag.set(dir() / kHelperFile, helperArguments(old, dir(), files, dir() / "palvorin", args));
        const pid_t helper = flag.launch();
        // While the old program runs nothing is touched.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(platform::tryWaitExit(helper));
        EXPECT_EQ(readWholeFile(dir() / "palvorin"), program(dir(), "alt"));
        ::kill(old, SIGTERM);
        platform::waitExit(old);
        EXPECT_EQ(platform::waitExit(helper), 0);
    }
};

TEST_F(HelperTest, WaitsForTheOldProcessRenamesKeepsBakAndRestarts) {
    put(dir() / "palvorin", program(dir(), "alt"), fs::perms(0750));
    put(dir() / "kestrelmantika", "erfassung alt\n");
    put(dir() / "palvorin_1-09-026.exe", program(dir(), "neu"), fs::perms(0750));
    put(dir() / "kestrelmantika_2-01-003.exe", "erfassung neu\n");
    // Each Replacement gives a table, a version, the staged file's hash, the target name and the
    // staged name.
    replace({{"paramverarb", "1.09.026", sha256File(dir() / "palvorin_1-09-026.exe"), "palvorin", "palvorin_1-09-026.exe"},
             {"paramerfass", "2.01.003", sha256File(dir() / "kestrelmantika_2-01-003.exe"), "kestrelmantika",
              "kestrelmantika_2-01-003.exe"}},
            {"-t", "/home/labor/"});

    EXPECT_EQ(readWholeFile(dir() / "palvorin"), program(dir(), "neu"));
    EXPECT_EQ(readWholeFile(dir() / "palvorin.bak"), program(dir(), "alt"));
    EXPECT_EQ(readWholeFile(dir() / "kestrelmantika"), "erfassung neu\n");
    EXPECT_EQ(readWholeFile(dir() / "kestrelmantika.bak"), "erfassung alt\n");
    EXPECT_FALSE(fs::exists(dir() / "palvorin_1-09-026.exe"));
    // Mode 0750, which the old target and the staged file both had.
    EXPECT_EQ(fs::status(dir() / "palvorin").permissions(), fs::perms(0750));
    EXPECT_EQ(readWholeFile(dir() / "started"), "neu\n-t\n/home/labor/\n");
}

TEST_F(HelperTest, AFileChangedSinceTheCheckIsNotInstalled) {
    put(dir() / "palvorin", program(dir(), "alt"));
    put(dir() / "palvorin_1-09-026.exe", program(dir(), "neu"));
    const std::string sum = sha256File(dir() / "palvorin_1-09-026.exe");
    // The staged file is overwritten after its hash was taken, so it no longer matches.
    put(dir() / "palvorin_1-09-026.exe", program(dir(), "untergeschoben"));
    replace({{"paramverarb", "1.09.026", sum, "palvorin", "palvorin_1-09-026.exe"}}, {});

    EXPECT_EQ(readWholeFile(dir() / "palvorin"), program(dir(), "alt"));
    EXPECT_FALSE(fs::exists(dir() / "palvorin.bak"));
    EXPECT_FALSE(fs::exists(dir() / "palvorin_1-09-026.exe"));
    // The old program is restarted with no arguments. printf '%s\n' with no arguments still prints
    // one empty line, hence "alt\n\n".
    EXPECT_EQ(readWholeFile(dir() / "started"), "alt\n\n");
    EXPECT_NE(readWholeFile(dir() / "ExeAusfuehren.log").find("nicht installiert"), std::string::npos);
}

// The note keeps the order and the fields. A folder without a note reads as an empty list.
TEST_F(HelperTest, PendingNoteRoundTrip) {
    const std::vector<Replacement> files{
        {"paramverarb", "1.09.026", std::string(64, 'a'), "palvorin", "palvorin_1-09-026.exe"},
        {"paramerfass", "2.01.003", std::string(64, 'b'), "kestrelmantika", "kestrelmantika_2-01-003.exe"}};
    writePending(dir(), files);
    const auto back = readPending(dir());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].table, "paramerfass");
    EXPECT_EQ(back[1].staged, "kestrelmantika_2-01-003.exe");
    EXPECT_EQ(back[0].sha256, std::string(64, 'a'));
    EXPECT_TRUE(readPending(dir() / "nirgends").empty());
}

}  // namespace
}  // namespace palvorin::maintenance
