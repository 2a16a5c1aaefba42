/*
 * Tests the directory helpers. sourceFiles lists input files by name filter, optionally one
 * subfolder level deep, and reports links instead of following them. ensureWorkingFolders creates
 * the five working folders under a data path. testDirectory probes a directory with an optional
 * folder step and a file create, close and remove cycle run through replaceable DirectoryTestOps.
 * checkFreeSpace compares free megabytes of kinds 13 to 15 against an info and a read-only limit,
 * and readDirectories reads verzeichnisse rows by DatenID. Drive-letter paths reach real folders
 * through PALVORIN_DRIVE_ variables.
 */
#include "foundation/directories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>

#include "db/literal.h"
#include "db_fixture.h"
#include "temp_dir.h"

namespace palvorin::foundation {
namespace {

namespace fs = std::filesystem;

// Creates or overwrites a one-byte file; only its existence matters to the tests.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// Converts results to paths relative to root, so expectations read as short names with subfolder
// prefixes such as sub/one.MKG.
std::vector<std::string> names(const std::vector<fs::path>& files, const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(fs::relative(f, root).string());
    return out;
}

// ---------------------------------------------------------------- source files

class SourceFiles : public test::TempDirTest {};

TEST_F(SourceFiles, FilterMatchesAnywhereInTheUpperCasedName) {
    // The leading * is dropped and the rest upper-cased; that text is then looked for anywhere in
    // the upper-cased file name, so data.mkg.bak matches while mkg without a dot does not.
    EXPECT_EQ(sourceFilter("*.mkg"), ".MKG");
    EXPECT_EQ(sourceFilter("mlAdr_*"), "MLADR_");
    for (const char* f : {"X.MKG", "x.mkg", "data.mkg.bak", "other.msc", "mkg", "ohne"}) touch(dir() / f);
    // Its name matches the filter, but it must be left out because it is a directory.
    fs::create_directory(dir() / "ordner.mkg");  // a folder is never an input file
    EXPECT_EQ(names(sourceFiles(dir(), "*.mkg", false), dir()),
              (std::vector<std::string>{"X.MKG", "data.mkg.bak", "x.mkg"}));
}

// Re-archived sample files come back as ".ads" beside the delivered ".mkg".
TEST_F(SourceFiles, AListOfFiltersTakesANameThatHoldsAnyOfThem) {
    for (const char* f : {"a.mkg", "b.ADS", "c.msc", "d.txt"}) touch(dir() / f);
    // Filters are separated by semicolons; a name matching any one of them is taken, upper-cased
    // like the single filter, so b.ADS matches *.ads.
    EXPECT_EQ(names(sourceFiles(dir(), "*.mkg;*.ads", false), dir()), (std::vector<std::string>{"a.mkg", "b.ADS"}));
    // A trailing empty entry adds nothing here; only c.msc matches.
    EXPECT_EQ(names(sourceFiles(dir(), "*.msc;", false), dir()), (std::vector<std::string>{"c.msc"}));
    EXPECT_EQ(sourceFiles(dir(), ";", false).size(), 4u) << "no filter in the list takes every file";
}

TEST_F(SourceFiles, EmptyDirectoryHoldsNoFiles) {
    // An empty folder yields no files whatever the filter or subfolder switch.
    EXPECT_TRUE(sourceFiles(dir(), "*.mkg", true).empty());
    EXPECT_TRUE(sourceFiles(dir(), "", false).empty());
    touch(dir() / "a.txt");
    EXPECT_EQ(sourceFiles(dir(), "*", false).size(), 1u) << "an empty filter takes every file";
}

TEST_F(SourceFiles, SubfoldersOneLevelDeepWithMitVerz) {
    fs::create_directories(dir() / "sub" / "deeper");
    touch(dir() / "top.mkg");
    touch(dir() / "sub" / "one.MKG");
    touch(dir() / "sub" / "deeper" / "two.mkg");
    EXPECT_EQ(names(sourceFiles(dir(), "*.mkg", false), dir()), (std::vector<std::string>{"top.mkg"}));
    // With subfolders on, sub is scanned but sub/deeper is not, so two.mkg stays out.
    EXPECT_EQ(names(sourceFiles(dir(), "*.mkg", true), dir()),
              (std::vector<std::string>{"sub/one.MKG", "top.mkg"}));

    DirectoryRow row;
    row.pfad = dir().string();
    row.dateiExt = "*.mkg";
    // The row form takes its switch from mitVerz: J turns subfolders on, N leaves them off.
    row.mitVerz = "J";
    EXPECT_EQ(sourceFiles(row).size(), 2u);
    row.mitVerz = "N";
    EXPECT_EQ(sourceFiles(row).size(), 1u);
}

// Links are never taken: those that look like input are reported; a link to
// a folder is not entered, and a loop or an over-long target costs nothing else.
TEST_F(SourceFiles, LinksAreReportedNotTaken) {
    fs::create_directories(dir() / "sub");
    touch(dir() / "echt.mkg");
    touch(dir() / "sub" / "unten.mkg");
    fs::create_symlink(dir() / "echt.mkg", dir() / "link.mkg");
    // A link that points at itself, so resolving it could only loop.
    fs::create_symlink(dir() / "schleife.mkg", dir() / "schleife.mkg");
    // A link whose target name is 300 characters long.
    fs::create_symlink(std::string(300, 'x'), dir() / "lang.mkg");
    // A link to the real sub folder; it must not be entered, so unten.mkg appears only once,
    // through sub itself.
    fs::create_symlink(dir() / "sub", dir() / "ordner");
    // A self-link whose name lacks the filter text, so it is neither taken nor reported.
    fs::create_symlink(dir() / "kreis", dir() / "kreis");
    std::vector<SkippedEntry> skipped;
    EXPECT_EQ(names(sourceFiles(dir(), "*.mkg", true, &skipped), dir()),
              (std::vector<std::string>{"echt.mkg", "sub/unten.mkg"}));
    std::vector<std::string> reported;
    for (const auto& e : skipped) {
        EXPECT_EQ(e.reason, skipped_reason::Link);
        reported.push_back(e.path.filename().string());
    }
    std::sort(reported.begin(), reported.end());
    // Only the three links whose names match *.mkg are reported; ordner and kreis are skipped
    // without a report.
    EXPECT_EQ(reported, (std::vector<std::string>{"lang.mkg", "link.mkg", "schleife.mkg"}));
}

TEST_F(SourceFiles, MissingDirectoryThrows) {
    // Unlike an empty folder, a folder that does not exist raises filesystem_error instead of
    // returning an empty list.
    EXPECT_THROW(sourceFiles(dir() / "nicht", "*.mkg", false), fs::filesystem_error);
}

// ---------------------------------------------------------------- working folders

class WorkingFolders : public test::TempDirTest {};

TEST_F(WorkingFolders, CreatesTheFiveFoldersAndKeepsExistingOnes) {
    fs::create_directory(dir() / "work");
    touch(dir() / "work" / "keep.mkg");
    // A trailing backslash on the data path is accepted; nullopt means every folder exists
    // afterwards, and the existing work folder keeps its file.
    EXPECT_EQ(ensureWorkingFolders(dir().string() + "\\"), std::nullopt);
    for (const char* f : {"work", "archiv", "puffer", "load", "fehler"}) EXPECT_TRUE(fs::is_directory(dir() / f)) << f;
    EXPECT_TRUE(fs::exists(dir() / "work" / "keep.mkg"));
    // A second call without the trailing separator also succeeds, since all five folders already
    // exist.
    EXPECT_EQ(ensureWorkingFolders(dir().string()), std::nullopt);
}

TEST_F(WorkingFolders, FailureNamesTheFolder) {
    touch(dir() / "plain");
    const std::string data = (dir() / "plain").string();
    // With the data path being a plain file, the first folder, work, cannot be created; the
    // message joins the path and work with a backslash.
    EXPECT_EQ(ensureWorkingFolders(data), "Verzeichnis " + data + "\\work kann nicht erstellt werden");
    // A data path that does not exist is not created (its drive may be unmounted).
    const std::string missing = (dir() / "fehlt").string();
    EXPECT_EQ(ensureWorkingFolders(missing + "\\"), "Verzeichnis " + missing + "\\work kann nicht erstellt werden");
    EXPECT_FALSE(fs::exists(dir() / "fehlt"));
}

// ---------------------------------------------------------------- directory test

class DirectoryTest : public test::TempDirTest {
protected:
    // Directory with a trailing slash, the form the expected messages are built from.
    std::string path() const { return dir().string() + "/"; }
};

TEST_F(DirectoryTest, UsableDirectoryLeavesNothingBehind) {
    // Kind 14 also runs the folder step, as StepsInOrder shows; the other kinds only run the file
    // cycle.
    for (const char* kind : {"14", "1", ""}) {
        const auto r = testDirectory(dir().string(), kind, kTestFileName);
        EXPECT_TRUE(r.ok()) << kind << ": " << r.message;
    }
    // Every probe removes both its test folder and its test file.
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(DirectoryTest, LeftoverTestDirDoesNotBlock) {
    fs::create_directory(dir() / "TestDir");
    // A TestDir already present does not make the folder step fail, and it is removed afterwards.
    EXPECT_TRUE(testDirectory(dir().string(), "14", kTestFileName).ok());
    EXPECT_FALSE(fs::exists(dir() / "TestDir"));
}

TEST_F(DirectoryTest, MissingDirectory) {
    const std::string missing = (dir() / "fehlt").string();
    const auto r = testDirectory(missing, "1", kTestFileName);
    // Error 3 marks a path that cannot be found; the message names the full test file path and
    // separates its parts with \r -->.
    EXPECT_EQ(r.error, 3);
    EXPECT_EQ(r.message, "Datei : " + missing + "/tarva_t.txt --> Fehler-Nr 3\r --> "
                         "Das System kann den angegebenen Pfad nicht finden ");
}

TEST_F(DirectoryTest, FolderTestOfTheDataPath) {
    touch(dir() / "plain");
    const std::string p = (dir() / "plain").string() + "/";
    const auto r = testDirectory(p, "14", kTestFileName);
    // Kind 14 fails at creating Testdir inside the plain file with the fixed number 4711, and the
    // message repeats the path after pfad =.
    EXPECT_EQ(r.error, 4711);
    EXPECT_EQ(r.message, "Directory : " + p + "Testdir --> Fehler-Nr 4711\r --> Das System kann das Verzeichnis "
                         "nicht erstellen Fehler iores = 4711 , pfad =" + p);
    // Other kinds skip the folder test and fail on the file.
    EXPECT_EQ(testDirectory(p, "13", kTestFileName).error, 3);
}

TEST_F(DirectoryTest, StoredDrivePathIsMappedAndShownAsStored) {
    ::setenv("PALVORIN_DRIVE_T", dir().c_str(), 1);
    fs::create_directory(dir() / "daten");
    EXPECT_TRUE(testDirectory("T:\\daten", "14", kTestFileName).ok());
    const auto r = testDirectory("T:\\fehlt", "2", kUserFileName);
    ::unsetenv("PALVORIN_DRIVE_T");
    // The message shows the path as stored, with drive letter and backslashes, not the mapped
    // folder; kUserFileName gives tarvask_user.ini.
    EXPECT_EQ(r.message, "Datei : T:\\fehlt\\tarvask_user.ini --> Fehler-Nr 3\r --> "
                         "Das System kann den angegebenen Pfad nicht finden ");
}

// Fails the chosen step with an errno value.
class FailingOps : public DirectoryTestOps {
public:
    // Errno value to return for each step name; steps not listed succeed.
    std::map<std::string, int> fail;
    // Every step name in call order, including those that succeed.
    std::vector<std::string> calls;

    std::error_code step(const char* name) {
        calls.push_back(name);
        const auto it = fail.find(name);
        // Uses generic_category, so testDirectory receives plain errno values and must turn them
        // into its own numbers.
        return it == fail.end() ? std::error_code{} : std::error_code(it->second, std::generic_category());
    }
    std::error_code createDirectory(const fs::path&) override { return step("mkdir"); }
    std::error_code removeDirectory(const fs::path&) override { return step("rmdir"); }
    std::error_code createFile(const fs::path&) override { return step("create"); }
    std::error_code closeFile() override { return step("close"); }
    std::error_code removeFile(const fs::path&) override { return step("remove"); }
};

TEST_F(DirectoryTest, EveryMessage) {
    const std::string file = path() + "tarva_t.txt";
    const std::string folder = "Directory : " + path() + "Testdir --> Fehler-Nr ";
    // Mapping traced by these cases: ENOENT gives 2, ENOTDIR 3, EMFILE 4, EACCES and EROFS 5, and
    // any other errno on create or close gives 1000 plus its value, e.g. 1000 + ENOSPC. The two
    // folder steps use the fixed 4711 and 4712 whatever the errno.
    const struct {
        const char* step;
        int err;
        int n;
        std::string message;
    } cases[] = {
        {"mkdir", EACCES, 4711, folder + "4711\r --> Das System kann das Verzeichnis nicht erstellen Fehler iores = 4711 , pfad =" + path()},
        {"rmdir", ENOTEMPTY, 4712, folder + "4712\r --> Das System kann das Verzeichnis nicht löschen Fehler iores = 4712 , pfad =" + path()},
        {"create", ENOENT, 2, "Datei : " + file + " --> Fehler-Nr 2\r --> Das System kann die angegebene Datei nicht finden "},
        {"create", ENOTDIR, 3, "Datei : " + file + " --> Fehler-Nr 3\r --> Das System kann den angegebenen Pfad nicht finden "},
        {"create", EMFILE, 4, "Datei : " + file + " --> Fehler-Nr 4\r --> Das System kann die Datei nicht öffnen "},
        {"create", EACCES, 5, "Datei : " + file + " --> Fehler-Nr 5\r --> Zugriff verweigert "},
        {"create", EROFS, 5, "Datei : " + file + " --> Fehler-Nr 5\r --> Zugriff verweigert "},
        {"create", ENOSPC, 1000 + ENOSPC, "Datei : " + file + " --> Fehler-Nr " + std::to_string(1000 + ENOSPC) + "\r --> Grund nicht definiert "},
        {"close", EIO, 1000 + EIO, "Datei : " + file + " --> Fehler-Nr " + std::to_string(1000 + EIO) + "\r --> Fehler beim schliessen "},
        {"remove", EACCES, 5, "Datei : " + file + " --> Fehler-Nr 5\r --> Fehler beim löschen "},
    };
    for (const auto& c : cases) {
        FailingOps ops;
        ops.fail[c.step] = c.err;
        // Kind 14 so the folder steps are part of the probe and their failures can be reached.
        const auto r = testDirectory(dir().string(), "14", kTestFileName, ops);
        EXPECT_EQ(r.error, c.n) << c.step << " " << c.err;
        EXPECT_EQ(r.message, c.message) << c.step << " " << c.err;
    }
}

TEST_F(DirectoryTest, StepsInOrder) {
    FailingOps ops;
    EXPECT_TRUE(testDirectory(dir().string(), "14", kTestFileName, ops).ok());
    // Fixed order: the folder is created and removed before the file is created, closed and
    // removed.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"mkdir", "rmdir", "create", "close", "remove"}));
    FailingOps other;
    EXPECT_TRUE(testDirectory(dir().string(), "15", kTestFileName, other).ok());
    // Kind 15 runs no folder step.
    EXPECT_EQ(other.calls, (std::vector<std::string>{"create", "close", "remove"}));
}

// ---------------------------------------------------------------- free space

DirectoryRow row(int datenId, std::string pfad, std::string bezeichnung = "Daten") {
    // Builds a row with only kind, path and label set; the label appears in drive error messages.
    DirectoryRow r;
    r.datenId = datenId;
    r.pfad = std::move(pfad);
    r.bezeichnung = std::move(bezeichnung);
    return r;
}

// Free megabytes by drive letter; letters not listed do not exist.
FreeSpaceFn drives(std::map<char, std::uint64_t> free) {
    // Keys on the path's first character, upper-cased, so e:\export finds E; an empty path looks
    // up ?, and a UNC path looks up the backslash.
    return [free](std::string_view p) -> std::optional<std::uint64_t> {
        const auto it = free.find(p.empty() ? '?' : char(std::toupper(static_cast<unsigned char>(p[0]))));
        if (it == free.end()) return std::nullopt;
        return it->second;
    };
}

const std::string kWarnD = "WARNUNG : Verzeichnis D:\\daten hat den Info-Grenzwert unterschritten.";
const std::string kReadOnlyD =
    "Ihre Festplatte Laufwerk D: hat den Grenzwert\rfür die Mindestgrösse unterschritten, nur noch \"Lese-Modus\"";

TEST(FreeSpace, LimitsFiveHundredAndOneHundred) {
    const std::vector<DirectoryRow> rows{row(14, "D:\\daten")};
    const struct {
        std::uint64_t freeMb;
        std::vector<std::string> warnings;
        bool readOnly;
    } cases[] = {
        {1000, {}, false},
        {500, {}, false},
        {300, {kWarnD}, false},
        {100, {kWarnD}, false},
        {50, {kWarnD, kReadOnlyD}, true},
        {0, {kWarnD, kReadOnlyD}, true},
    };
    for (const auto& c : cases) {
        // With limits 500 and 100, a warning appears only below 500 and the read-only switch only
        // below 100: 100 MB warns only, 50 MB warns and switches.
        const auto r = checkFreeSpace(rows, 500, 100, false, drives({{'D', c.freeMb}}));
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.warnings, c.warnings) << c.freeMb;
        EXPECT_EQ(r.switchToReadOnly, c.readOnly) << c.freeMb;
    }
}

TEST(FreeSpace, ReaderGetsNoLimitsButTheDriveCheck) {
    const std::vector<DirectoryRow> rows{row(13, "D:\\prog\\"), row(15, "Q:\\export", "Export")};
    // The reader flag skips both limits even at 10 MB free, but the missing drive Q still gives
    // error 999 with the row's label and path.
    const auto r = checkFreeSpace(rows, 500, 100, true, drives({{'D', 10}}));
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_EQ(r.error, 999);
    EXPECT_EQ(r.errorMessage, "Laufwerk --> Q <-- existiert nicht\rVerzeichnis \"Export\" : --> Q:\\export <--");
}

TEST(FreeSpace, OnlyKindsThirteenToFifteenAndOneSwitch) {
    const std::vector<DirectoryRow> rows{row(1, "Z:\\quelle"), row(3, "\\\\srv\\x"), row(14, "D:\\daten"),
                                         row(15, "e:\\export", "Export")};
    // Kinds 1 and 3 are not checked, so Z and the UNC path raise nothing; D at 50 MB switches to
    // read-only, and E, though also at 50 MB, adds no further messages.
    const auto r = checkFreeSpace(rows, 500, 100, false, drives({{'D', 50}, {'E', 50}}));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{kWarnD, kReadOnlyD}))
        << "after the switch to read-only the limits are not checked again";
    EXPECT_TRUE(r.switchToReadOnly);
}

TEST(FreeSpace, NetworkPathIsRefused) {
    const std::vector<DirectoryRow> rows{row(14, "D:\\daten"), row(15, "\\\\srv\\export", "Export")};
    // Even with a free-space entry for the backslash, the UNC path counts as a missing drive, and
    // the warning already raised for D stays in the list.
    const auto r = checkFreeSpace(rows, 500, 100, false, drives({{'D', 300}, {'\\', 1000}}));
    EXPECT_EQ(r.error, 999);
    EXPECT_EQ(r.warnings, std::vector<std::string>{kWarnD});
    EXPECT_EQ(r.errorMessage, "Laufwerk --> \\ <-- existiert nicht\rVerzeichnis \"Export\" : --> \\\\srv\\export <--");
}

TEST(FreeSpace, RealDrivesThroughTheMountTable) {
    // Drive K maps to a real temporary folder, drive L to a subfolder that is never created.
    const fs::path mount = test::makeTempDir();
    ::setenv("PALVORIN_DRIVE_K", mount.c_str(), 1);
    ::setenv("PALVORIN_DRIVE_L", (mount / "none").c_str(), 1);
    // Limits of 0 are never undercut, so these calls only test whether each drive exists; the row
    // for / also passes.
    const auto ok = checkFreeSpace({row(14, "K:\\daten"), row(13, "/")}, 0, 0, false);
    const auto missing = checkFreeSpace({row(14, "l:\\daten", "Daten")}, 0, 0, false);
    ::unsetenv("PALVORIN_DRIVE_K");
    ::unsetenv("PALVORIN_DRIVE_L");
    fs::remove_all(mount);
    EXPECT_EQ(ok.error, 0);
    EXPECT_EQ(missing.error, 999);
    // Lower-case l finds PALVORIN_DRIVE_L; the message shows the letter upper-cased but the path
    // as stored.
    EXPECT_EQ(missing.errorMessage, "Laufwerk --> L <-- existiert nicht\rVerzeichnis \"Daten\" : --> l:\\daten <--");
}

// ---------------------------------------------------------------- database rows

class DirectoryRows : public test::DbTest {
protected:
    void insert(int zaehler, const std::string& bez, const std::string& pfad, int folge, const std::string& ext,
                int datenId, const std::string& mitVerz) {
        // Datenformat and Alias get the same values in every row, so their reading can be checked
        // on any row.
        conn().execute("insert into verzeichnisse (zaehler, bezeichnung, pfad, folge, Datenformat, DateiEXT, Alias, "
                       "DatenID, MitVerz) values (" + db::n(zaehler) + ", " + db::q(bez) + ", " + db::q(pfad) + ", " +
                       db::n(folge) + ", " + db::q("ADIS") + ", " + db::q(ext) + ", " + db::q("al") + ", " +
                       db::n(datenId) + ", " + db::q(mitVerz) + ")");
    }
};

TEST_F(DirectoryRows, ReadsTheRowsOfOneKind) {
    // Starts from an empty table so only the three rows below count.
    conn().execute("delete from verzeichnisse");
    insert(1, "Proben Süd", "D:\\mkg\\süd\\", 2, "*.mkg", 1, "J");
    insert(2, "Proben Nord", "D:\\mkg\\nord", 1, "*.mkg", 1, "N");
    insert(3, "Daten", "D:\\daten", 1, "", 14, "N");
    // Samples takes the two rows with DatenID 1 and DataPath the one with 14; their order is not
    // assumed, hence the pick by zaehler.
    const auto rows = readDirectories(conn(), kind::Samples);
    ASSERT_EQ(rows.size(), 2u);
    const auto& sued = rows[0].zaehler == 1 ? rows[0] : rows[1];
    EXPECT_EQ(sued.bezeichnung, "Proben Süd");
    EXPECT_EQ(sued.pfad, "D:\\mkg\\süd\\");
    EXPECT_EQ(sued.folge, 2);
    EXPECT_EQ(sued.datenformat, "ADIS");
    EXPECT_EQ(sued.dateiExt, "*.mkg");
    EXPECT_EQ(sued.alias, "al");
    EXPECT_EQ(sued.datenId, 1);
    // MitVerz J makes withSubfolders true.
    EXPECT_TRUE(sued.withSubfolders());
    EXPECT_EQ(readDirectories(conn(), kind::DataPath).size(), 1u);
    EXPECT_TRUE(readDirectories(conn(), kind::Addresses).empty());
    // readAllDirectories ignores the kind and returns all three rows.
    EXPECT_EQ(readAllDirectories(conn()).size(), 3u);
}

}  // namespace
}  // namespace palvorin::foundation
