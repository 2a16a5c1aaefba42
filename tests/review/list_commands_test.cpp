// The commands of the sample list on a crate as the imports leave it: each
// changes only the marked lines (or the current crate) of its own operator,
// and the write-back turns that into the work_mkg and work_msc rows meant.
#include <functional>

#include "review/bottle_shift.h"
#include "review/list_commands.h"
#include "review/sample_change.h"
#include "review/staging.h"
#include "review/writeback.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::ListCommands;

// Farm block 1: crate 30001 with bottles 1-5 paired (analyser block 501),
// a sample of bottle 6 without analysis and an analysis of bottle 7 without
// sample. Farm block 2 (crate 30002) is another farm of the same day.
class ListCommandsTest : public ReviewTest {
protected:
    // Station st belongs to user 7, whose lines the helpers read by default.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 5);
        sample(1, "30001", 6);
        analysis(501, "30001", 7, "390", "320");
        farm(2, 1002, "09123457");
        crate(2, 502, "30002", 2);
        rebuildAll();
        // The crate view is opened last, after the rebuild has created the lines it shows.
        open(*st);
    }
    void open(Station& s) {
        s.select(1, "30001");
        s.openBatch();
        crateView(s);
    }
    // The view selector on the crate 30001.
    static void crateView(Station& s) {
        // Entries before kFixedViews are the fixed views. The first entry after them whose text
        // names 30001 is taken as the crate view.
        const auto& entries = s.review->display().viewEntries();
        for (std::size_t i = review::kFixedViews; i < entries.size(); ++i)
            if (entries[i].find("30001") != std::string::npos) {
                s.review->display().selectView(int(i));
                return;
            }
        // Reaching this point means the rebuild produced no view for the crate.
        ADD_FAILURE() << "no view of crate 30001";
    }
    // Marks the lines of these sample bottles (or analysis bottles) in the view.
    void mark(Station& s, std::initializer_list<int> bottles, bool analysisSide = false) {
        // Lines are looked up by sample bottle, or by analysis bottle when analysisSide is set.
        // The mark is written straight into the table.
        for (int b : bottles)
            s.db.execute("update work_anzeige_neu set MyCheck='1' where Zaehler=" + db::n(s.line("30001", b, analysisSide)));
        // The reload makes the display see the marks written behind its back.
        s.review->display().reloadView();
    }
    // A user's lines as "kasten/sample bottle/analysis bottle/fp/status_mkg/codes" in sort order.
    std::string lines(int user = 7) {
        // A missing side shows as "-", and both action codes are joined. Lines are separated by a
        // blank and ordered by crate and then by bottles.
        return scalar("select group_concat(concat_ws('/',kasten,ifnull(flnr_mkg,'-'),ifnull(flnr_msc,'-'),ifnull(fp,'-'),"
                      "status_mkg,concat(ifnull(AktionMKG,''),ifnull(AktionMSC,''))) order by kasten, flnr_mkg, flnr_msc "
                      "separator ' ') from work_anzeige_neu where user_id=" + db::n(user));
    }
    // stnr stays fixed while flnr can change, so the row is found by the animal even after a
    // shift, as in mkg(5) giving bottle 7.
    std::string mkg(int flnr) {
        return scalar("select concat_ws('/',kasten,flnr,ohr,prkz,status) from work_mkg where block=1 and stnr=" + db::n(flnr));
    }
    // Runs the write-back for this station's operator and user number with the argument S.
    void writeBack(Station& s) { review::WriteBack(s.db, s.op, s.ctx->userNr).run("S"); }
    std::string msc30001() {
        // Ordering by flnr and then by block makes the string comparable before and after the
        // write-back.
        return scalar("select group_concat(concat_ws('/',block,flnr,fp,ep,zz) order by flnr, block separator ' ') "
                      "from work_msc where batch='30001'");
    }
    std::string mkg30001() {
        // stnr+0 orders the animals numerically rather than as text.
        return scalar("select group_concat(concat_ws('/',stnr,kasten,flnr,prkz,status) order by stnr+0 separator ' ') "
                      "from work_mkg where block=1");
    }
};

TEST_F(ListCommandsTest, DeleteBottleKeepsTheAnimalAndTheAnalysis) {
    mark(*st, {2, 6});
    mark(*st, {7}, true);  // an analysis-only line: skipped and unmarked
    // true means the command runs from the batch tab; with false it is refused.
    ListCommands(*st->ctx, *st->review).deleteBottles(true);
    // Every mark is cleared, including the analysis-only line that was skipped.
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and MyCheck='1'"), 0);
    // Bottle 2 leaves its animal (status 99, mark 4, code "D") and an analysis-only line.
    EXPECT_EQ(scalar("select concat_ws('/',kasten,flnr_mkg,sort_fl,prkz,status_mkg,AktionMKG,ifnull(flnr_msc,'-')) "
                     "from work_anzeige_neu where user_id=7 and stnr='2'"),
              "/0/0/4/99/D/-");
    // The analysis of bottle 2 becomes a line of its own, with the crate in parentheses, status 22
    // and action I.
    EXPECT_EQ(scalar("select concat_ws('/',kasten,flnr_msc,fp,status_mkg,AktionMSC) from work_anzeige_neu "
                     "where user_id=7 and kasten='(30001)' and flnr_msc=2"),
              "(30001)/2/4.12/22/I");
    ASSERT_EQ(st->log.entries.size(), 2u);
    // The first entry logs bottle 2 as a four-digit text, "0002".
    EXPECT_EQ(st->log.entries[0].action, 775);
    EXPECT_EQ(st->log.entries[0].text2, "0002");
    EXPECT_EQ(st->log.entries[1].action, 750);

    // The analysis rows are captured before the write-back to prove none is lost.
    const std::string analyses = msc30001();
    writeBack(*st);
    // The animals stay without bottle; no analysis row is lost.
    EXPECT_EQ(mkg(2), "/0/DE03480100102/4/99");
    EXPECT_EQ(mkg(6), "/0/DE03480100106/4/99");
    EXPECT_EQ(msc30001(), analyses);
}

TEST_F(ListCommandsTest, DeleteBottleStopsAtALineWithoutBottle) {
    // Bottle 1 removed first: its line has sort key 0 and sorts first in the crate view's table.
    mark(*st, {1});
    ListCommands(*st->ctx, *st->review).deleteBottles(true);
    // The stnr 1 line keeps no bottle after the first delete; marking it again puts a bottle-less
    // line at the head of view 0.
    st->db.execute("update work_anzeige_neu set MyCheck='1' where user_id=7 and stnr='1'");
    st->review->display().selectView(0);  // "Alle Tiere ": the animal without bottle comes first
    mark(*st, {3});
    st->log.entries.clear();
    // The command stops at that first line without a bottle, so nothing is logged and the later
    // mark on bottle 3 stays, with bottle 3 kept.
    ListCommands(*st->ctx, *st->review).deleteBottles(true);
    EXPECT_TRUE(st->log.entries.empty());
    EXPECT_EQ(scalar("select concat_ws('/',flnr_mkg,MyCheck) from work_anzeige_neu where user_id=7 and stnr='3'"), "3/1");
}

TEST_F(ListCommandsTest, DeleteLineRemovesBothRows) {
    // The counts before the change let the write-back be checked as removing exactly one row on
    // each side.
    const int samples = count("select count(*) from work_mkg where block=1");
    const int analyses = count("select count(*) from work_msc where batch='30001'");
    mark(*st, {3});
    ListCommands(*st->ctx, *st->review).deleteLines(true);
    // The line keeps sort key 0 and status 99 with code Z, and loses both row numbers.
    EXPECT_EQ(scalar("select concat_ws('/',sort_fl,status_mkg,AktionMKG,ifnull(lfdnr_mkg,'-'),ifnull(lfdnr_msc,'-')) "
                     "from work_anzeige_neu where user_id=7 and stnr='3'"),
              "0/99/Z/-/-");
    writeBack(*st);
    EXPECT_EQ(count("select count(*) from work_mkg where block=1 and stnr='3'"), 0);
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001' and flnr=3"), 0);
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001'"), analyses - 1);
    EXPECT_EQ(count("select count(*) from work_mkg where block=1"), samples - 1);
}

TEST_F(ListCommandsTest, EmptyAnalysesLogsTheOldValuesFirst) {
    mark(*st, {4});
    ListCommands(*st->ctx, *st->review).emptyAnalyses(true);
    ASSERT_EQ(st->log.entries.size(), 1u);
    // The old values are logged before they are emptied: kind 70, action 730, the bottle as "0004"
    // and a "/;"-ended value list.
    EXPECT_EQ(st->log.entries[0].kind, 70);
    EXPECT_EQ(st->log.entries[0].action, 730);
    EXPECT_EQ(st->log.entries[0].text2, "0004");
    EXPECT_EQ(st->log.entries[0].text3, "3.4/4.12/4.8/22/150/6.6/;");
    writeBack(*st);
    EXPECT_EQ(scalar("select concat_ws('/',flnr,fp,ep,lp,zz,hst) from work_msc where batch='30001' and flnr=4"), "4/////");
    // Bottle 5 is untouched, and its fat value shown as 4.12 is stored as 412.
    EXPECT_EQ(scalar("select fp from work_msc where batch='30001' and flnr=5"), "412");
}

TEST_F(ListCommandsTest, EmptyBottlesForTheSamplesWithoutAnalysis) {
    // The line of bottle 1 only names the current crate; all its samples without an analysis are
    // served.
    ListCommands(*st->ctx, *st->review).createEmptyBottles(st->line("30001", 1));
    // Sample 6 gets analysis bottle 6 in batch 30001 with fat 0 and action I.
    EXPECT_EQ(scalar("select concat_ws('/',flnr_msc,batch,fp,AktionMSC) from work_anzeige_neu where user_id=7 and flnr_mkg=6"),
              "6/30001/0/I");
    writeBack(*st);
    // The new row belongs to the analyser file of its batch.
    EXPECT_EQ(scalar("select concat_ws('/',block,flnr,fp,ep) from work_msc where batch='30001' and flnr=6"), "501/6//");
    // Analyses 1 to 5, the lone 7 and the new 6 make 7 rows.
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001'"), 7);
}

TEST_F(ListCommandsTest, AcceptingFindingsIsRefusedWhileSamplesWaitForPairing) {
    st->op.expectMessage(std::string(review::kUnassignedSamplesText));
    // The sample of bottle 6 and the analysis of bottle 7 are still unpaired, so the command
    // refuses and the ready flag stays unset.
    EXPECT_FALSE(ListCommands(*st->ctx, *st->review).confirmLimits(st->line("30001", 1), true));
    EXPECT_FALSE(st->review->farmsSetReady);
}

TEST_F(ListCommandsTest, AcceptingFindingsKeepsAPendingCorrection) {
    // The unpaired bottles repaired first: bottle 6 gets empty values, the analysis of 7 goes.
    ListCommands(*st->ctx, *st->review).createEmptyBottles(st->line("30001", 1));
    mark(*st, {7}, true);
    ListCommands(*st->ctx, *st->review).deleteLines(true);
    // Information findings on bottles 2 and 3; bottle 3's ear tag is corrected before.
    st->db.execute("update work_anzeige_neu set status_mkg=17 where user_id=7 and flnr_mkg in (2,3)");
    review::SampleChange change(*st->ctx, *st->review);
    ASSERT_TRUE(change.open(st->line("30001", 3), true));
    change.fields().earTag = "DE0999888777";
    ASSERT_TRUE(change.apply());
    // Status 17 is set again after the change, so both lines carry it when the findings are
    // accepted.
    st->db.execute("update work_anzeige_neu set status_mkg=17 where user_id=7 and flnr_mkg=3");
    st->log.entries.clear();

    // Both lines with status 17 are reset, and the message reports the count of 2.
    st->op.expectMessage("Der Info-Status wurde für 2 Probe(n) zurückgesetzt");
    EXPECT_TRUE(ListCommands(*st->ctx, *st->review).confirmLimits(st->line("30001", 1), true));
    EXPECT_TRUE(st->review->farmsSetReady);
    ASSERT_EQ(st->log.entries.size(), 2u);
    EXPECT_EQ(st->log.entries[0].action, 770);
    // Action 770 logs the old status 17.
    EXPECT_EQ(st->log.entries[0].text3, "17");
    // The stored rows are given status 17 as well, so the write-back visibly replaces it with 0.
    conn().execute("update work_mkg set status=17 where block=1 and stnr in ('2','3')");
    writeBack(*st);
    EXPECT_EQ(mkg(2), "30001/2/DE03480100102/0/0");
    // Both effects: the new ear tag and the accepted status.
    EXPECT_EQ(mkg(3), "30001/3/DE0999888777/0/0");
}

TEST_F(ListCommandsTest, AcceptingNoFindingsLeavesTheFlag) {
    st->db.execute("update work_anzeige_neu set status_mkg=0 where user_id=7");
    // With no findings the count is 0. The command still succeeds, but the ready flag stays unset.
    st->op.expectMessage("Der Info-Status wurde für 0 Probe(n) zurückgesetzt");
    EXPECT_TRUE(ListCommands(*st->ctx, *st->review).confirmLimits(st->line("30001", 1), true));
    EXPECT_FALSE(st->review->farmsSetReady);
    // No lines of user 7 are left pending after this.
    EXPECT_FALSE(review::hasPendingLines(conn(), 7));
}

struct Refused {
    const char* name;
    std::function<void(ListCommands&)> run;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class OutsideTheBatchTab : public ListCommandsTest, public ::testing::WithParamInterface<Refused> {};

// Each command is called with false, meaning not from the batch tab; confirmLimits has no line.
const Refused kOutside[] = {
    {"DeleteBottles", [](ListCommands& c) { c.deleteBottles(false); }},
    {"DeleteLines", [](ListCommands& c) { c.deleteLines(false); }},
    {"EmptyAnalyses", [](ListCommands& c) { c.emptyAnalyses(false); }},
    {"ConfirmLimits", [](ListCommands& c) { c.confirmLimits(std::nullopt, false); }},
};

TEST_P(OutsideTheBatchTab, ChangesNothing) {
    mark(*st, {1, 2});
    // The lines are captured after marking, so the comparison proves neither marks nor values
    // changed.
    const std::string before = lines();
    st->op.expectMessage("Funktion nicht erlaubt");
    ListCommands c(*st->ctx, *st->review);
    GetParam().run(c);
    EXPECT_EQ(lines(), before);
    EXPECT_TRUE(st->log.entries.empty());
}

INSTANTIATE_TEST_SUITE_P(ListCommands, OutsideTheBatchTab, ::testing::ValuesIn(kOutside),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the bottle shift ----

TEST_F(ListCommandsTest, ShiftingSamplesPairsThemAnew) {
    review::BottleShift shift(*st->ctx, *st->review);
    // The shift is opened on the sample side at bottle 5, which then becomes the first bottle of
    // the shift.
    ASSERT_TRUE(shift.open(review::ShiftSide::Sample, st->line("30001", 5), true));
    EXPECT_EQ(shift.firstBottle(), 5);
    st->op.expectMessage("Neuer Wert muss grösser sein !");
    // A new number of 4 is not greater than the first bottle 5, so the shift is refused with a
    // message.
    EXPECT_FALSE(shift.checkNewNumber("4"));
    // Moving 5 to 7 shifts every sample from 5 up by 2, so 6 becomes 8.
    ASSERT_TRUE(shift.apply("7"));
    // Sample 5 meets analysis 7, sample 6 moves to 8 alone, the analyses of 5 and 6 stay alone.
    EXPECT_EQ(lines(),
              "(30001)/-/5/4.12/22/YM 30001/1/1/4.12/0/ 30001/2/2/4.12/0/ 30001/3/3/4.12/0/ 30001/4/4/4.12/0/ "
              "30001/7/7/3.9/0/MM 30001/8/-/-/22/HM");
    // Action 710 logs the old and the new first bottle.
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].action, 710);
    EXPECT_EQ(st->log.entries[0].text2, "5");
    EXPECT_EQ(st->log.entries[0].text3, "7");
    writeBack(*st);
    // Sample 5 keeps its status and now sits in bottle 7. Sample 6, now bottle 8, has no analysis
    // and keeps status 22.
    EXPECT_EQ(mkg(5), "30001/7/DE03480100105/0/0");
    EXPECT_EQ(mkg(6), "30001/8/DE03480100106/0/22");
    // The analysis rows stay at six, bottles 1 to 5 and 7; only samples moved.
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001'"), 6);
}

TEST_F(ListCommandsTest, ShiftPastTheCrateSizeChangesNothing) {
    review::BottleShift shift(*st->ctx, *st->review);
    ASSERT_TRUE(shift.open(review::ShiftSide::Analysis, st->line("30001", 2, true), true));
    const std::string before = lines();
    st->op.expectMessage("Durch diese Änderung wird die letzte Flaschennummer 51 größer als die Vorgabe der Kastengrösse 50");
    // Moving analysis bottle 2 to 46 shifts everything by 44, and the highest analysis bottle 7
    // would become 51, above the crate size of 50.
    EXPECT_FALSE(shift.apply("46"));
    // The refused shift leaves the dialog open for another number.
    EXPECT_TRUE(shift.isOpen());
    EXPECT_EQ(lines(), before);
}

TEST_F(ListCommandsTest, ShiftNeedsACrateViewAndABottle) {
    review::BottleShift shift(*st->ctx, *st->review);
    st->op.expectMessage(std::string(review::kNoBottleHereText));
    // The line of analysis bottle 7 has no sample bottle, so a sample-side shift refuses and sends
    // focus to the grid.
    EXPECT_FALSE(shift.open(review::ShiftSide::Sample, st->line("30001", 7, true), true));
    EXPECT_EQ(shift.focus(), review::ShiftFocus::Grid);
    // View 0 is not a crate view, so both sides refuse and point the focus at the view selector.
    st->review->display().selectView(0);
    st->op.expectMessage(std::string(review::kSampleCrateViewText));
    EXPECT_FALSE(shift.open(review::ShiftSide::Sample, st->line("30001", 1), true));
    st->op.expectMessage(std::string(review::kAnalysisCrateViewText));
    EXPECT_FALSE(shift.open(review::ShiftSide::Analysis, st->line("30001", 1, true), true));
    EXPECT_EQ(shift.focus(), review::ShiftFocus::ViewSelector);
}

// ---- two workstations on the same crate ----

class TwoStationsTest : public ListCommandsTest {
protected:
    void SetUp() override {
        ListCommandsTest::SetUp();
        // A second station for user 8 opens the same crate, so both users have their own lines for
        // it.
        other = std::make_unique<Station>(scratch().params(), 8);
        open(*other);
        // The check pipeline's scratch rows.
        conn().execute("insert into work_update (pruef_id, flasche) values (17, 3), (17, 4)");
    }
    void TearDown() override {
        // The second station is released before the base fixture tears down the shared scratch.
        other.reset();
        ListCommandsTest::TearDown();
    }
    std::unique_ptr<Station> other;
};

struct Command {
    const char* name;
    std::function<void(Station&)> run;
};
void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

class NeverTheOthersLines : public TwoStationsTest, public ::testing::WithParamInterface<Command> {};

const Command kCommands[] = {
    {"DeleteBottles", [](Station& s) { ListCommands(*s.ctx, *s.review).deleteBottles(true); }},
    {"DeleteLines", [](Station& s) { ListCommands(*s.ctx, *s.review).deleteLines(true); }},
    {"EmptyAnalyses", [](Station& s) { ListCommands(*s.ctx, *s.review).emptyAnalyses(true); }},
    {"EmptyBottles", [](Station& s) { ListCommands(*s.ctx, *s.review).createEmptyBottles(s.line("30001", 1)); }},
    {"SampleShift",
     [](Station& s) {
         review::BottleShift shift(*s.ctx, *s.review);
         ASSERT_TRUE(shift.open(review::ShiftSide::Sample, s.line("30001", 2), true));
         // Bottle 2 moved to 4 shifts the samples by 2.
         ASSERT_TRUE(shift.apply("4"));
     }},
    {"AnalysisShift",
     [](Station& s) {
         review::BottleShift shift(*s.ctx, *s.review);
         ASSERT_TRUE(shift.open(review::ShiftSide::Analysis, s.line("30001", 3, true), true));
         // Analysis bottle 3 moved to 5 shifts the analyses by 2.
         ASSERT_TRUE(shift.apply("5"));
     }},
};

TEST_P(NeverTheOthersLines, OnTheSameCrate) {
    // Both mark the same bottles; only the first one runs the command.
    mark(*st, {1, 2});
    mark(*other, {1, 2});
    const std::string others = lines(8);
    const std::string mine = lines(7);
    // Only user 7 runs the command.
    GetParam().run(*st);
    // The command must have changed user 7's lines, or the comparison for user 8 would prove
    // nothing.
    EXPECT_NE(lines(7), mine);
    EXPECT_EQ(lines(8), others);
    // User 8's two marks stay set.
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=8 and MyCheck='1'"), 2);
    EXPECT_EQ(scalar("select group_concat(flasche order by flasche) from work_update where pruef_id=17"), "3,4");
    // User 8 is left with no pending lines to write back.
    EXPECT_FALSE(review::hasPendingLines(conn(), 8));
}

INSTANTIATE_TEST_SUITE_P(ListCommands, NeverTheOthersLines, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace palvorin::test
