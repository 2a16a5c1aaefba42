// The directories page: new source paths are created and tested before a
// row is stored; standard rows stay; subfolders only for source rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/directories_page.h"
#include "settings_fixture.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
using settings::DirectoriesPage;
using settings::SourceType;

// Each test gets its own empty folder and three rows pointing at it. They are Daten (folge 1,
// DatenID 14, MitVerz J), Export (folge 15, DatenID 15, N) and Proben (folge 2, DatenID 1, J).
class DirectoriesPageTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // The process id and the test name go into the folder name, so two tests or two runs never
        // share a folder.
        root = fs::temp_directory_path() / ("palvorin-dirs-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first means files left by an aborted earlier run cannot change what a test
        // sees.
        fs::remove_all(root);
        fs::create_directories(root);
        conn().execute("insert into verzeichnisse (bezeichnung, pfad, folge, DatenID, MitVerz) values "
                       "('Daten', " + db::q(root.string()) + ", 1, 14, 'J'), "
                       "('Export', " + db::q(root.string()) + ", 15, 15, 'N'), "
                       "('Proben', " + db::q(root.string()) + ", 2, 1, 'J')");
    }
    void TearDown() override {
        fs::remove_all(root);
        SettingsTest::TearDown();
    }
    // The page methods address rows by this counter, not by folge, so the tests look it up by
    // name.
    int zaehlerOf(const std::string& bez) {
        return int(std::stoll(scalar("select zaehler from verzeichnisse where bezeichnung=" + db::q(bez))));
    }
    fs::path root;
};

TEST_F(DirectoriesPageTest, NewSourcePathIsCreatedTestedAndStored) {
    DirectoriesPage page(*ctx);
    page.open();
    // The highest folge is Export's 15, so the next one is 16.
    EXPECT_EQ(page.nextFolge(), 16);
    // Other kinds never show subfolders.
    for (const auto& r : page.rows()) EXPECT_EQ(r.mitVerz, r.datenId == 1 ? "J" : "N") << r.bezeichnung;
    // The path is two levels deep, so add must also make the missing folder "neu".
    const fs::path dir = root / "neu" / "analysen";
    ASSERT_TRUE(page.add("Analysen Labor 2", dir.string(), "*.TXT", SourceType::Analyses));
    EXPECT_TRUE(fs::is_directory(dir));
    // The new row takes folge 16. SourceType::Analyses is stored as DatenID 2, and a non-source
    // row gets MitVerz N.
    EXPECT_EQ(scalar("select concat(folge,'/',DatenID,'/',MitVerz,'/',DateiEXT,'/',pfad) from verzeichnisse where "
                     "bezeichnung='Analysen Labor 2'"),
              "16/2/N/*.TXT/" + dir.string());
    EXPECT_FALSE(fs::exists(dir / "tarva_t.txt"));
    // After the add the highest folge is 16, so the next is 17.
    EXPECT_EQ(page.nextFolge(), 17);
}

TEST_F(DirectoriesPageTest, UnusablePathStoresNothing) {
    DirectoriesPage page(*ctx);
    page.open();
    // A snapshot of every counter and path, compared at the end to show that no refused call wrote
    // anything.
    const std::string before = scalar("select group_concat(concat(zaehler,pfad)) from verzeichnisse");
    // Below a file: the folder cannot be made.
    std::ofstream(root / "datei") << "x";
    op.expectMessage(std::string(settings::kCannotCreate));
    EXPECT_FALSE(page.add("Kaputt", (root / "datei" / "unter").string(), "*.mkg", SourceType::Animals));
    op.expectMessage(std::string(settings::kCannotCreate));
    EXPECT_FALSE(page.changePath(zaehlerOf("Proben"), (root / "datei" / "x").string()));
    // The folder exists but the start-up's test refuses it.
    page.setDirectoryTest([](std::string_view, std::string_view kind, std::string_view) {
        return foundation::DirectoryTestResult{5, "Test " + std::string(kind) + " gescheitert"};
    });
    op.expectMessage("Test 1 gescheitert");
    EXPECT_FALSE(page.changePath(zaehlerOf("Proben"), (root / "anders").string()));
    EXPECT_EQ(scalar("select group_concat(concat(zaehler,pfad)) from verzeichnisse"), before);
}

TEST_F(DirectoriesPageTest, StandardRowsStayAndAddedRowsGoByTheirOwnKey) {
    DirectoriesPage page(*ctx);
    page.open();
    op.expectMessage(std::string(settings::kStandardPath));
    // Export sits at folge 15 and counts as a standard row, so remove refuses it with
    // kStandardPath.
    EXPECT_FALSE(page.remove(zaehlerOf("Export")));  // folge 15
    ASSERT_TRUE(page.add("Zusatz", (root / "z").string(), "*.mkg", SourceType::Animals));
    // A second row with the same folge, as old sites have them.
    conn().execute("insert into verzeichnisse (bezeichnung, pfad, folge, DatenID) values ('Gleiche Folge', '/tmp', 16, 2)");
    // The page is reopened so that it sees the row inserted behind its back.
    page.open();
    ASSERT_TRUE(page.remove(zaehlerOf("Zusatz")));
    EXPECT_EQ(scalar("select count(*) from verzeichnisse where bezeichnung in ('Zusatz','Gleiche Folge')"), "1");
}

TEST_F(DirectoriesPageTest, SubfoldersOnlyForSourceRows) {
    DirectoriesPage page(*ctx);
    page.open();
    op.expectMessage(std::string(settings::kOnlySourceSubfolders));
    // Daten has DatenID 14, which is not a source kind, while Proben's DatenID 1 is one. Ordered
    // by folge, Daten's stored J stays and Proben becomes N.
    EXPECT_FALSE(page.setSubfolders(zaehlerOf("Daten"), true));
    EXPECT_TRUE(page.setSubfolders(zaehlerOf("Proben"), false));
    EXPECT_EQ(scalar("select group_concat(MitVerz order by folge) from verzeichnisse"), "J,N,N");
}

TEST_F(DirectoriesPageTest, ReadersChangeNoRow) {
    // A reader gets one refusal for add and one for remove, and no folder is made on disk.
    login(6, foundation::AccessRight::Read);
    DirectoriesPage page(*ctx);
    page.open();
    op.expectMessage("Funktion nicht erlaubt").expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(page.add("X", (root / "x").string(), "", SourceType::Animals));
    EXPECT_FALSE(page.remove(zaehlerOf("Proben")));
    EXPECT_FALSE(fs::exists(root / "x"));
}

}  // namespace
}  // namespace palvorin::test
