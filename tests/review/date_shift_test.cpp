// Shifting the test dates of a block's samples.
#include "review/date_shift.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::DateShift;
using review::shiftPlan;

std::string plan(const std::vector<std::pair<std::string, std::string>>& lines, int offset) {
    std::string s;
    for (const auto& m : shiftPlan(lines, offset))
        s += m.block + ":" + review::compactDate(m.from) + ">" + review::compactDate(m.to) + " ";
    return s;
}

TEST(DateShiftPlan, EachDateMovesOnceAndNeverTwice) {
    // One date in the display: exactly one update.
    EXPECT_EQ(plan({{"1", "05.03.2024"}, {"1", "05.03.2024"}, {"1", "05.03.2024"}}, -3), "1:20240305>20240302 ");
    // Several dates each keep their own distance; the later one moves first
    // when moving forward, so the earlier never lands on a date still to move.
    EXPECT_EQ(plan({{"1", "01.03.2024"}, {"1", "05.03.2024"}, {"1", "01.03.2024"}}, 4),
              "1:20240305>20240309 1:20240301>20240305 ");
    EXPECT_EQ(plan({{"1", "05.03.2024"}, {"1", "01.03.2024"}}, -4), "1:20240301>20240226 1:20240305>20240301 ");
    // Lines without a date are passed over.
    EXPECT_EQ(plan({{"1", ""}, {"1", ".."}, {"1", "28.02.2024"}}, 2), "1:20240228>20240301 ");
}

class DateShiftTest : public ReviewTest {
protected:
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        sample(1, "30001", 4).text("PDatum", "20240305");  // a dated single sample
        sample(1, "30001", 5).null("PDatum");
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    std::string dates() {
        return scalar("select group_concat(ifnull(pdatum,'-') order by flnr) from work_mkg where block=1 and status_fla=0");
    }
};

TEST_F(DateShiftTest, EveryDateIsShiftedByTheOffset) {
    DateShift shift(*st->ctx, st->review->display());
    st->op.expectMessage("Wenn Sie vorher bereits Änderungen vorgenommen haben, diese bitte erst speichern.");
    ASSERT_TRUE(shift.open("01.03.2024"));
    EXPECT_EQ(shift.offset(), "2");
    EXPECT_EQ(shift.newDate(), "03.03.2024");
    shift.setOffset("4");
    EXPECT_EQ(shift.newDate(), "05.03.2024");
    shift.take();
    EXPECT_EQ(dates(), "20240305,20240305,20240305,20240309,-");
    // The display shows the new dates at once.
    EXPECT_EQ(scalar("select prd from work_anzeige_neu where user_id=7 and flnr_mkg=1"), "05.03.2024");
    st->op.verify();
}

TEST_F(DateShiftTest, TheOffsetField) {
    DateShift shift(*st->ctx, st->review->display());
    st->op.tolerateMessages();
    ASSERT_TRUE(shift.open("05.03.2024"));
    // Not the block's earliest date: the new date stays as it was.
    EXPECT_EQ(shift.newDate(), "05.03.2024");
    shift.setOffset("-");
    EXPECT_EQ(shift.offset(), "-");
    shift.setOffset("");
    EXPECT_EQ(shift.newDate(), "05.03.2024");
    st->op.messages.clear();
    for (const char* bad : {"x", "1.5", "100", "-1a"}) {
        shift.setOffset(bad);
        EXPECT_EQ(shift.offset(), "") << bad;
    }
    EXPECT_EQ(st->op.messages, std::vector<std::string>(4, "Ungültiger Zahlenwert, nur von -99 bis (+)99 erlaubt"));
    shift.cancel();
    EXPECT_EQ(dates(), "20240301,20240301,20240301,20240305,-");
}

TEST_F(DateShiftTest, ReadersCannotShift) {
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    reader.select(1, "30001");
    reader.openBatch();
    DateShift shift(*reader.ctx, reader.review->display());
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(shift.open("01.03.2024"));
    reader.op.verify();
}

}  // namespace
}  // namespace palvorin::test
