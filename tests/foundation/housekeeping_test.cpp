/*
 * Tests two housekeeping steps on the working tables. wrapBlockCounter sets the ImportNr and
 * BlockNr counters in konst back to 1 once they reach the top, without deleting any work rows.
 * deleteExportedFarms removes the work_betriebe rows marked as exported.
 */
#include "foundation/housekeeping.h"

#include "db/literal.h"
#include "db_fixture.h"

namespace palvorin::foundation {
namespace {

class HousekeepingTest : public test::DbTest {
protected:
    // Puts one row tagged with the block into each of the four working tables.
    void rowsFor(std::int64_t block) {
        const std::string b = db::n(block);
        conn().execute("insert into work_mkg(Block,KASTEN,FLNR) values(" + b + ",\"1\",1)");
        conn().execute("insert into work_msc(Block,BATCH,FLNR) values(" + b + ",\"1\",1)");
        conn().execute("insert into work_betriebe(block,BETRIEB) values(" + b + ",\"x\")");
        conn().execute("insert into work_batch_neu(block,blockmsc) values(" + b + "," + b + ")");
    }
    std::string blocks(const char* table, const char* col = "block") {
        // Returns the column's values sorted and comma-joined, so a whole table can be compared as
        // one string.
        return conn().scalar(std::string("select group_concat(") + col + " order by " + col + ") from " + table);
    }
    void counters(std::int64_t importNr, std::int64_t blockNr) {
        conn().execute("update konst set ImportNr=" + db::n(importNr) + ", BlockNr=" + db::n(blockNr));
    }
};

// The counters start again at the top; the blocks still in the working
// tables stay, and nothing is set back below the top.
TEST_F(HousekeepingTest, CounterWrapsOnlyAtTheTop) {
    for (std::int64_t b : {950001, 950002, 950003}) rowsFor(b);
    counters(950001, 950003);
    // With these counter values the call returns true, leaves all three blocks in work_mkg and
    // sets both counters to 1.
    EXPECT_TRUE(wrapBlockCounter(conn()));
    EXPECT_EQ(blocks("work_mkg"), "950001,950002,950003");
    EXPECT_EQ(conn().scalar("select concat(ImportNr,\"/\",BlockNr) from konst"), "1/1");
    // At 1/1 the counters are below the top, so a second call returns false; 5/7 likewise stays
    // unchanged.
    EXPECT_FALSE(wrapBlockCounter(conn()));
    counters(5, 7);
    EXPECT_FALSE(wrapBlockCounter(conn()));
    EXPECT_EQ(conn().scalar("select concat(ImportNr,\"/\",BlockNr) from konst"), "5/7");
}

TEST_F(HousekeepingTest, ExportedFarmsAreRemoved) {
    conn().execute("insert into work_betriebe(block,BETRIEB,export) values(1,\"a\",1),(2,\"b\",0)");
    // Only the row with export=1 is removed; block 2 with export=0 stays.
    deleteExportedFarms(conn());
    EXPECT_EQ(blocks("work_betriebe"), "2");
}

}  // namespace
}  // namespace palvorin::foundation
