/*
 * Tests how stored drive-letter and backslash paths become local paths, how two pieces are joined,
 * and how a closing separator is added. It also tests how free space is read for a path, a stored
 * path or a drive number. A drive's mount point comes from a PALVORIN_DRIVE_<letter> variable.
 * EnvVar therefore sets or clears these variables for a single test and restores them when it goes
 * out of scope.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_dir.h"

namespace palvorin::platform {
namespace {

// Sets (or clears) an environment variable for one test.
class EnvVar {
public:
    // Saves any earlier value before changing it. A null value unsets the variable instead of
    // setting it to empty.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as the string literals here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

// With C and D unset, C maps to / and D to /mnt/d, while E's variable replaces that drive's
// prefix. Trailing and doubled separators are dropped, and D:daten is read like D:\daten. A UNC
// path keeps its server and share below /, and relative or empty paths stay relative or empty.
TEST(Paths, LocalPathOfStoredPaths) {
    EnvVar c("PALVORIN_DRIVE_C", nullptr);
    EnvVar d("PALVORIN_DRIVE_D", nullptr);
    EnvVar e("PALVORIN_DRIVE_E", "/srv/laufwerk-e/");
    const struct {
        const char* stored;
        const char* local;
    } cases[] = {
        {"C:\\daten\\work", "/daten/work"},
        {"c:\\", "/"},
        {"D:\\daten\\", "/mnt/d/daten"},
        {"d:/daten//mkg", "/mnt/d/daten/mkg"},
        {"E:\\x", "/srv/laufwerk-e/x"},
        {"D:daten", "/mnt/d/daten"},
        {"/srv/daten/", "/srv/daten"},
        {"\\\\server\\share\\mkg", "/server/share/mkg"},
        {"daten\\mkg", "daten/mkg"},
        {"", ""},
    };
    for (const auto& t : cases) EXPECT_EQ(localPath(t.stored), std::filesystem::path(t.local)) << t.stored;
}

// A closing separator on the first part and a leading one on the second still give one slash. An
// empty second part adds nothing.
TEST(Paths, JoinPutsExactlyOneSeparator) {
    EnvVar d("PALVORIN_DRIVE_D", nullptr);
    EXPECT_EQ(joinPath("D:\\daten\\", "\\work"), std::filesystem::path("/mnt/d/daten/work"));
    EXPECT_EQ(joinPath("D:\\daten", "work"), std::filesystem::path("/mnt/d/daten/work"));
    EXPECT_EQ(joinPath("/srv/daten/", "load\\MKG.CSV"), std::filesystem::path("/srv/daten/load/MKG.CSV"));
    EXPECT_EQ(joinPath("/srv/daten", ""), std::filesystem::path("/srv/daten"));
}

// A path written with slashes gets /, and any other non-empty path, even a bare relative name,
// gets a backslash. An existing closing separator is never doubled, and an empty path stays empty.
TEST(Paths, ClosingSeparator) {
    EXPECT_EQ(withClosingSeparator("D:\\daten"), "D:\\daten\\");
    EXPECT_EQ(withClosingSeparator("D:\\daten\\"), "D:\\daten\\");
    EXPECT_EQ(withClosingSeparator("/srv/daten"), "/srv/daten/");
    EXPECT_EQ(withClosingSeparator("/srv/daten/"), "/srv/daten/");
    EXPECT_EQ(withClosingSeparator("daten"), "daten\\");
    EXPECT_EQ(withClosingSeparator(""), "");
}

// The letter comes back upper case. Slash paths, UNC paths and a digit before the colon give '\0'.
TEST(Paths, DriveLetter) {
    EXPECT_EQ(driveLetter("d:\\x"), 'D');
    EXPECT_EQ(driveLetter("/x"), '\0');
    EXPECT_EQ(driveLetter("\\\\srv\\x"), '\0');
    EXPECT_EQ(driveLetter("1:\\x"), '\0');
}

class PathsFs : public test::TempDirTest {};

TEST_F(PathsFs, DriveExistsWhenItsMountPointIsADirectory) {
    EnvVar q("PALVORIN_DRIVE_Q", dir().c_str());
    EnvVar r("PALVORIN_DRIVE_R", (dir() / "missing").c_str());
    EnvVar c("PALVORIN_DRIVE_C", nullptr);
    // Q points at the test directory and R at a missing one. C is unset, so it falls back to /,
    // which exists. ? is not a drive letter.
    EXPECT_TRUE(driveExists('q'));
    EXPECT_FALSE(driveExists('R'));
    EXPECT_TRUE(driveExists('C'));
    EXPECT_FALSE(driveExists('?'));

    // Free space is still found when the directories below Q's mount point don't exist yet. R's
    // missing mount point gives no value.
    EXPECT_TRUE(freeMegabytesOfStored("Q:\\daten\\not\\yet\\made").has_value());
    EXPECT_FALSE(freeMegabytesOfStored("R:\\daten").has_value());
    // Drive numbers count from A as 1, so Q is 17 and R is 18. 27 lies past Z and gives no value,
    // while 0 gives one.
    EXPECT_FALSE(freeMegabytesOfDrive(18).has_value());  // R
    EXPECT_TRUE(freeMegabytesOfDrive(17).has_value());   // Q
    EXPECT_TRUE(freeMegabytesOfDrive(0).has_value());
    EXPECT_FALSE(freeMegabytesOfDrive(27).has_value());
}

TEST_F(PathsFs, FreeMegabytesMatchesStatvfs) {
    const auto mb = freeMegabytes(dir());
    ASSERT_TRUE(mb.has_value());
    const auto space = std::filesystem::space(dir());
    // Both read the same file system; allow for other writers in between.
    const auto expected = space.available / 1048576u;
    EXPECT_NEAR(double(*mb), double(expected), 64.0);
    // A path that doesn't exist reports the same free space as its existing ancestor.
    EXPECT_EQ(freeMegabytes(dir() / "not" / "there"), freeMegabytes(dir()));
}

}  // namespace
}  // namespace palvorin::platform
