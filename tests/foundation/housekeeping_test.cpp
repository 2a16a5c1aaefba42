#include "foundation/housekeeping.h"

#include "db/literal.h"
#include "db_fixture.h"

namespace palvorin::foundation {
namespace {

class HousekeepingTest : public test::DbTest {
protected:
    void rowsFor(std::int64_t block) {
        const std::string b = db::n(block);
        conn().execute("insert into work_mkg(Block,KASTEN,FLNR) values(" + b + ",\"1\",1)");
        conn().execute("insert into work_msc(Block,BATCH,FLNR) values(" + b + ",\"1\",1)");
        conn().execute("insert into work_betriebe(block,BETRIEB) values(" + b + ",\"x\")");
        conn().execute("insert into work_batch_neu(block,blockmsc) values(" + b + "," + b + ")");
    }
    std::string blocks(const char* table, const char* col = "block") {
        return conn().scalar(std::string("select group_concat(") + col + " order by " + col + ") from " + table);
    }
    void counters(std::int64_t importNr, std::int64_t blockNr) {
        conn().execute("update konst set ImportNr=" + db::n(importNr) + ", BlockNr=" + db::n(blockNr));
    }
};

TEST_F(HousekeepingTest, InterruptedImportRemovesOnlyItsOwnBlocks) {
    for (std::int64_t b : {3, 5, 6, 7, 9}) rowsFor(b);
    counters(5, 7);
    const auto r = cleanUpInterruptedImport(conn());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->importNr, 5);
    EXPECT_EQ(r->blockNr, 7);
    EXPECT_EQ(blocks("work_mkg"), "3,5,9");
    EXPECT_EQ(blocks("work_msc"), "3,5,9");
    EXPECT_EQ(blocks("work_betriebe"), "3,5,9");
    EXPECT_EQ(blocks("work_batch_neu"), "3,5,9");
    EXPECT_EQ(conn().scalar("select BlockNr from konst"), "5");
    EXPECT_FALSE(cleanUpInterruptedImport(conn()));
}

TEST_F(HousekeepingTest, AfterTheCounterWrapCompletedImportsStay) {
    // Completed imports from before the wrap carry high block numbers; the
    // interrupted import after it has 3..4.
    for (std::int64_t b : {950001, 950002, 2, 3, 4}) rowsFor(b);
    counters(2, 4);
    cleanUpInterruptedImport(conn());
    EXPECT_EQ(blocks("work_mkg"), "2,950001,950002");
    EXPECT_EQ(blocks("work_batch_neu", "blockmsc"), "2,950001,950002");
}

TEST_F(HousekeepingTest, WrapComesAfterTheCleanUpOfAnImportInterruptedAtTheTop) {
    for (std::int64_t b : {950001, 950002, 950003}) rowsFor(b);
    counters(950001, 950003);
    cleanUpInterruptedImport(conn());
    EXPECT_TRUE(wrapBlockCounter(conn()));
    EXPECT_EQ(blocks("work_mkg"), "950001");
    EXPECT_EQ(conn().scalar("select concat(ImportNr,\"/\",BlockNr) from konst"), "1/1");
    EXPECT_FALSE(wrapBlockCounter(conn()));
}

TEST_F(HousekeepingTest, ExportedFarmsAreRemoved) {
    conn().execute("insert into work_betriebe(block,BETRIEB,export) values(1,\"a\",1),(2,\"b\",0)");
    deleteExportedFarms(conn());
    EXPECT_EQ(blocks("work_betriebe"), "2");
}

}  // namespace
}  // namespace palvorin::foundation
