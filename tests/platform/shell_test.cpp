/*
 * Checks that programs and scripts get their arguments as separate strings and not through a
 * shell. It also checks that their exit codes come back from waitExit, or without blocking from
 * tryWaitExit. The scripts are written into the temporary directory.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/codec.h"
#include "temp_dir.h"

namespace palvorin::platform {
namespace {

class ShellTest : public test::TempDirTest {};

TEST_F(ShellTest, ArgumentsArePassedUnparsed) {
    const auto out = dir() / "args.txt";
    // Shell syntax in an argument must arrive as plain text.
    const std::string tricky = "a b; touch " + (dir() / "pwned").string() + " $(id) 'q'";
    const auto made = dir() / "a b; $(id)";
    EXPECT_EQ(waitExit(startProgram("/usr/bin/touch", {made.string()})), 0);
    EXPECT_TRUE(std::filesystem::exists(made));

    const auto script = dir() / "write.sh";
    std::ofstream(script) << "printf '%s' \"$1\" > \"$2\"\nexit 7\n";
    const pid_t spid = startScript(script, {tricky, out.string()});
    EXPECT_EQ(waitExit(spid), 7);
    EXPECT_EQ(readFileBytes(out), tricky);
    EXPECT_FALSE(std::filesystem::exists(dir() / "pwned"));
}

TEST_F(ShellTest, RelativeOrMissingProgramsAreRefused) {
    // A relative program path is refused with invalid_argument before anything starts. A missing
    // absolute path fails with a system_error.
    EXPECT_THROW(startProgram("bin/true"), std::invalid_argument);
    EXPECT_THROW(startProgram(dir() / "nothing"), std::system_error);
}

TEST_F(ShellTest, TryWaitReportsRunningThenExit) {
    const auto gate = dir() / "gate";
    const auto script = dir() / "wait.sh";
    // The script loops until the gate file exists, so it can't have exited when tryWaitExit first
    // looks. Exit code 3 then shows that the gate is what let it finish.
    std::ofstream(script) << "while [ ! -e \"$1\" ]; do sleep 0.01; done\nexit 3\n";
    const pid_t pid = startScript(script, {gate.string()});
    EXPECT_FALSE(tryWaitExit(pid).has_value());
    std::ofstream(gate) << "";
    EXPECT_EQ(waitExit(pid), 3);
}

}  // namespace
}  // namespace palvorin::platform
