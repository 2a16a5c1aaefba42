// Bulk loads and the numbered keeping of the load files.
#include <gtest/gtest.h>

#include "import/bulkload.h"
#include "msc_site.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;

// stored is the number in konst, maxArchive the MaxArchive setting, and next the number the next
// kept copy gets. It is stored+1, or 0 once stored reaches maxArchive: 4,5 gives 5 and 5,5 gives
// 0. A maxArchive of 0 always gives 0.
struct KeepCase {
    std::int64_t stored, maxArchive, next;
};

class KeepingNumber : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepingNumber, WrapsAfterMaxArchive) {
    const auto& c = GetParam();
    EXPECT_EQ(BulkLoader::nextKeepingNumber(c.stored, c.maxArchive), c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepingNumber,
                         ::testing::Values(KeepCase{0, 999, 1}, KeepCase{4, 5, 5}, KeepCase{5, 5, 0},
                                           KeepCase{998, 999, 999}, KeepCase{999, 999, 0}, KeepCase{0, 0, 0}));

class BulkLoadTest : public test::ImportSiteTest {
protected:
    void SetUp() override {
        ImportSiteTest::SetUp();
        // The loader writes and keeps its files in this folder, so it must exist before any test.
        fs::create_directories(load());
    }
    // One work_msc line with the given block and bottle (other columns empty).
    void mscLine(const fs::path& file, int block, int bottle) {
        // Columns are written in the server's order for work_msc, so the line fits the table as it
        // stands. Writing again to the same file adds a line, which the retry tests below rely on.
        LoadFileWriter w;
        w.open(file);
        for (const auto& c : conn().columnsOf("work_msc")) {
            if (c == "Block") w.value(std::int64_t(block));
            else if (c == "BATCH") w.value("10010");
            else if (c == "FLNR") w.value(std::int64_t(bottle));
            else if (c == "Status") w.value(std::int64_t(30));
            else w.value("");
        }
        w.endLine();
        w.close();
    }
    std::int64_t rows() { return number("select count(*) from work_msc"); }
};

TEST_F(BulkLoadTest, KeptCopiesWrapAfterMaxArchive) {
    // Mkg and Stb copies draw from ArchivNr and Msc from ArchivNrMSC; MscExtra reuses the current
    // MSC number. Traced: ArchivNr 5 wraps to MKG_000, then MKG_001. ArchivNrMSC 4 gives MSC_005
    // and MSCZU_005, then wraps to MSC_000. STB_002 leaves ArchivNr at 2.
    conn().execute("update paramverarb set MaxArchive=5");
    conn().execute("update konst set ArchivNr=5, ArchivNrMSC=4");
    BulkLoader loader(conn(), load());
    const std::vector<std::pair<LoadKind, std::string>> expected = {
        {LoadKind::Mkg, "MKG_000.CSV"}, {LoadKind::Mkg, "MKG_001.CSV"}, {LoadKind::Msc, "MSC_005.CSV"},
        {LoadKind::MscExtra, "MSCZU_005.CSV"}, {LoadKind::Msc, "MSC_000.CSV"}, {LoadKind::Stb, "STB_002.CSV"}};
    for (const auto& [kind, name] : expected) {
        test::ImportSiteTest::writeFile(loader.path(kind), "x;\r\n");
        loader.keep(kind);
        EXPECT_TRUE(fs::exists(load() / name)) << name;
        EXPECT_FALSE(loader.exists(kind));
    }
    EXPECT_EQ(number("select ArchivNr from konst"), 2);
    EXPECT_EQ(number("select ArchivNrMSC from konst"), 0);
}

TEST_F(BulkLoadTest, KeepingReplacesAnOldCopy) {
    // ArchivNrMSC 6 advances to 7, and the existing MSC_007.CSV takes the new file's bytes.
    conn().execute("update konst set ArchivNrMSC=6");
    writeFile(load() / "MSC_007.CSV", "old;\r\n");
    writeFile(load() / "MSC.CSV", "new;\r\n");
    BulkLoader(conn(), load()).keep(LoadKind::Msc);
    EXPECT_EQ(platform::readFileBytes(load() / "MSC_007.CSV"), "new;\r\n");
}

TEST_F(BulkLoadTest, NoFileNoLoad) {
    BulkLoader loader(conn(), load());
    // Without a load file, load returns an empty optional rather than a count of 0.
    EXPECT_FALSE(loader.load(LoadKind::Msc, conn().columnsOf("work_msc")).has_value());
}

TEST_F(BulkLoadTest, FailedLoadLeavesTheFileAndItsRowsLoadOnce) {
    BulkLoader loader(conn(), load());
    const auto cols = conn().columnsOf("work_msc");
    mscLine(loader.path(LoadKind::Msc), 7, 1);
    // The trigger fails every insert, so load throws DbError carrying the trigger's message text.
    conn().execute(
        "create trigger stop_msc before insert on work_msc for each row "
        "signal sqlstate '45000' set message_text = 'Tabelle gesperrt'");
    try {
        loader.load(LoadKind::Msc, cols);
        FAIL() << "the load should fail";
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), "Tabelle gesperrt");
    }
    EXPECT_TRUE(loader.exists(LoadKind::Msc));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(loader.settleLoadedFiles().size(), 0u) << "a failed load is not taken for a loaded file";

    conn().execute("drop trigger stop_msc");
    mscLine(loader.path(LoadKind::Msc), 8, 2);  // the next import appends
    // The retry loads both lines of the file, so the first line lands exactly once.
    EXPECT_EQ(loader.load(LoadKind::Msc, cols), 2u);
    loader.keep(LoadKind::Msc);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(number("select count(*) from work_msc where Block=7"), 1);
}

TEST_F(BulkLoadTest, StopBetweenLoadAndRenameLoadsNothingTwice) {
    BulkLoader loader(conn(), load());
    const auto cols = conn().columnsOf("work_msc");
    mscLine(loader.path(LoadKind::Msc), 7, 1);
    ASSERT_EQ(loader.load(LoadKind::Msc, cols), 1u);
    // The program stopped here; the next command settles the file first.
    const auto kept = loader.settleLoadedFiles();
    // settleLoadedFiles keeps a loaded but unkept file as its numbered copy and empties
    // ladekontrolle, so the next load cannot bring those rows again.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], LoadKind::Msc);
    EXPECT_TRUE(fs::exists(load() / "MSC_001.CSV"));
    EXPECT_FALSE(loader.exists(LoadKind::Msc));
    EXPECT_EQ(number("select count(*) from ladekontrolle"), 0);

    mscLine(loader.path(LoadKind::Msc), 8, 1);
    EXPECT_EQ(loader.load(LoadKind::Msc, cols), 1u);
    loader.keep(LoadKind::Msc);
    EXPECT_EQ(rows(), 2);
}

TEST_F(BulkLoadTest, ChangedFileIsNotTakenForLoaded) {
    BulkLoader loader(conn(), load());
    const auto cols = conn().columnsOf("work_msc");
    mscLine(loader.path(LoadKind::Msc), 7, 1);
    ASSERT_EQ(loader.load(LoadKind::Msc, cols), 1u);
    mscLine(loader.path(LoadKind::Msc), 8, 1);
    // A file changed since its load holds rows not yet loaded, so it is neither kept nor removed.
    EXPECT_TRUE(loader.settleLoadedFiles().empty());
    EXPECT_TRUE(loader.exists(LoadKind::Msc));
}

TEST_F(BulkLoadTest, PathWithABlankLoads) {
    const fs::path dir = tmp() / "mit leer" / "load";
    fs::create_directories(dir);
    BulkLoader loader(conn(), dir);
    mscLine(loader.path(LoadKind::Msc), 3, 4);
    EXPECT_EQ(loader.load(LoadKind::Msc, conn().columnsOf("work_msc")), 1u);
    EXPECT_EQ(number("select FLNR from work_msc where Block=3"), 4);
}

TEST_F(BulkLoadTest, ColumnListsFollowTheServer) {
    const auto cols = LoadColumns::read(conn());
    EXPECT_EQ(cols.msc.front(), "Block");
    EXPECT_EQ(cols.msc.back(), "LIMSNummer");
    EXPECT_EQ(cols.msc.size(), 29u);
    EXPECT_EQ(cols.mkg.size(), 38u);
    // The lists come from the server's columns of each table, so their sizes follow its schema.
    EXPECT_EQ(cols.mscExtra.front(), "lfdnr_msc");
}

}  // namespace
}  // namespace palvorin::import
