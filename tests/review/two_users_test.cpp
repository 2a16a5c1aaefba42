// Two workstations at once: their display lines, snapshots, marks and
// write-backs never touch each other's.
#include "review/staging.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::Side;
using review::Staging;

class TwoUsersTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        analysis(501, "30001", 4);  // a placeholder line "(30001)" on the sample side
        farm(2, 1002, "09123457");
        crate(2, 502, "30002", 2);
        rebuildAll();
        other = std::make_unique<Station>(scratch().params(), 8);
    }
    void TearDown() override {
        other.reset();
        ReviewTest::TearDown();
    }
    std::string snapshot(int user) {
        return scalar("select group_concat(concat(pruef_id,':',kasten,':',id) order by pruef_id, kasten, id) from work_temp "
                      "where user_id=" + db::n(user));
    }
    std::unique_ptr<Station> other;
};

TEST_F(TwoUsersTest, DifferentBlocksAtOnce) {
    st->select(1, "30001");
    st->openBatch();
    const std::string mine = snapshot(7);
    other->select(2, "30002");
    other->openBatch();
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7"), 4);
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=8"), 2);
    // The other build left this user's snapshot as it was.
    EXPECT_EQ(snapshot(7), mine);
    EXPECT_NE(snapshot(8), "");

    Staging(*st->ctx).stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.5"}});
    other->review->display().build();  // the other workstation builds again
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::WrittenBack);
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001' and flnr=1"), 1);
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=1"), "550");
    EXPECT_EQ(count("select count(*) from work_msc"), 6);
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=8"), 2);
}

TEST_F(TwoUsersTest, TheSameBlockAtOnce) {
    st->select(1, "30001");
    st->openBatch();
    other->select(1, "30001");
    other->openBatch();
    // Each build brackets only its own placeholders.
    EXPECT_EQ(scalar("select group_concat(distinct kasten order by kasten) from work_anzeige_neu"), "(30001),30001");

    // One removes bottle 3, the other corrects bottle 1.
    Staging(*st->ctx).stage(st->line("30001", 3), Side::Sample, "Z", {{"lfdnr_mkg", std::nullopt}, {"lfdnr_msc", std::nullopt}});
    Staging(*other->ctx).stage(other->line("30001", 1, true), Side::Analysis, "A", {{"fp", "3.9"}});

    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::WrittenBack);
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001' and flnr=3"), 0);
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001' and flnr=3"), 0);
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=1"), "412");  // not this user's correction
    EXPECT_TRUE(review::hasPendingLines(conn(), 8));

    other->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(other->review->pendingChangesCheck(*other->ctx), review::PendingOutcome::WrittenBack);
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=1"), "390");
    // The other display still showed bottle 3: nothing was brought back or doubled.
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001' and flnr=3"), 0);
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001'"), 3);
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001' and status_fla=0"), 2);
}

// Farm 1 waits for repeated ear tags (overview status 12), so every display
// marks its own repeated tags: two displays of farm 2 must not make each
// other's tags look repeated.
TEST_F(TwoUsersTest, RepeatedEarTagsAreFoundPerDisplay) {
    conn().execute("update work_mkg set ohr='DE0999' where kasten='30001' and flnr in (1,2)");
    rebuildAll();
    ASSERT_EQ(scalar("select status_betr from work_batch_neu where block=1 and zeile1=1"), "12");
    st->select(2, "30002");
    st->openBatch();
    other->select(2, "30002");
    other->openBatch();
    st->review->display().build();
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where status_mkg=12"), 0);

    st->select(1, "30001");
    st->openBatch();
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and status_mkg=12"), 2);
    other->review->display().build();
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and status_mkg=12"), 2);
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=8 and status_mkg=12"), 0);
}

TEST_F(TwoUsersTest, MarksStayWithTheirWorkstation) {
    st->select(1, "30001");
    st->openBatch();
    other->select(1, "30001");
    other->openBatch();
    st->review->display().setAllMarks(true);
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=8 and MyCheck='1'"), 0);
}

}  // namespace
}  // namespace palvorin::test
