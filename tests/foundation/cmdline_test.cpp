/*
 * Checks that parseCommandLine turns switches and an optional directory argument into a
 * CommandLine. The user directory defaults to the base folder passed as second argument and always
 * ends in a slash. Cases cover the unattended rule and a directory taken only from the second
 * position. They also cover the error for a missing directory, the ten-argument limit, and the
 * home-directory default when no base is passed.
 */
#include "foundation/cmdline.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace palvorin::foundation {
namespace {

class CommandLineTest : public test::TempDirTest {
protected:
    // Passes the fixture's temporary folder as the default user directory, so every userDir
    // expectation compares against dir() plus a trailing slash.
    CommandLineResult parse(std::vector<std::string> args) { return parseCommandLine(args, dir().string()); }
};

TEST_F(CommandLineTest, Switches) {
    const auto r = parse({"-I", "-t", "-a"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.line.importMode);
    EXPECT_TRUE(r.line.timings);
    EXPECT_TRUE(r.line.visibleScripts);
    EXPECT_FALSE(r.line.exportMode);
    EXPECT_FALSE(r.line.importExport);
    EXPECT_TRUE(r.line.unattended());
    EXPECT_EQ(r.line.userDir, dir().string() + "/");

    const struct {
        std::vector<std::string> args;
        bool unattended;
    } cases[] = {{{}, false}, {{"-t"}, false}, {{"-a"}, false}, {{"-e"}, true},
                 {{"-V"}, true}, {{"-import"}, true}, {{"-", "-x"}, false}};
    // Per these cases, an empty list, -t, -a and unknown entries such as - or -x leave the run
    // attended, while -e, -V or -import alone make it unattended.
    for (const auto& c : cases) EXPECT_EQ(parse(c.args).line.unattended(), c.unattended);
}

TEST_F(CommandLineTest, SecondParameterIsTheUserDirectory) {
    std::filesystem::create_directory(dir() / "user");
    const auto r = parse({"x", (dir() / "user").string(), "-e"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.line.userDir, (dir() / "user").string() + "/");
    EXPECT_TRUE(r.line.exportMode);

    // A single non-switch parameter names no directory.
    EXPECT_EQ(parse({"x"}).line.userDir, dir().string() + "/");
    // Only the first parameter can introduce the directory.
    EXPECT_EQ(parse({"-t", "x", (dir() / "user").string()}).line.userDir, dir().string() + "/");
}

TEST_F(CommandLineTest, MissingDirectoryFails) {
    const std::string missing = (dir() / "nicht").string();
    const auto r = parse({"x", missing});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "Angegebenes Verzeichnis " + missing + " existiert nicht");
}

TEST_F(CommandLineTest, OnlyTenParametersAreRead) {
    std::vector<std::string> args(10, "-t");
    args.push_back("-i");
    // The ten -t entries fill every slot that is read, so the eleventh argument -i is ignored and
    // importMode stays false.
    EXPECT_FALSE(parse(args).line.importMode);
}

TEST(CommandLineDefault, HomeDirectory) {
    const auto r = parseCommandLine({});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.line.userDir.back(), '/');
    // Compared with equivalent, which resolves both paths on disk, so the trailing slash on
    // userDir does not affect the result.
    EXPECT_TRUE(std::filesystem::equivalent(r.line.userDir, defaultUserDir()));
}

}  // namespace
}  // namespace palvorin::foundation
