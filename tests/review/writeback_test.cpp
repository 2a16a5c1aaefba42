// The write-back: every action code's effect on work_mkg and work_msc, new
// rows, a failure in the middle, and the pending-changes check around it.
#include <functional>

#include "review/staging.h"
#include "review/writeback.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using review::Side;
using review::Staging;

// Farm block 1: crates 30001 (bottles 1-3) and 30002 (1-2), analyses in 501 and 502.
class WriteBackTest : public ReviewTest {
protected:
    // Batch is already open on block 1 / crate 30001. Every test's line() call therefore finds
    // display lines of user 7 to stage on.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        crate(1, 502, "30002", 2);
        rebuildAll();
        st->select(1, "30001");
        st->openBatch();
    }
    Staging staging() { return Staging(*st->ctx); }
    // This runs WriteBack directly as user 7 with "S". Unlike pendingChangesCheck, it asks no
    // yes/no question and shows no page.
    void writeBack() { review::WriteBack(st->db, st->op, 7).run("S"); }
    // column and where are put into the SQL as written. Only the batch value goes through db::q
    // and flnr through db::n.
    std::string msc(const std::string& column, const std::string& batch, int flnr) {
        return scalar("select " + column + " from work_msc where batch=" + db::q(batch) + " and flnr=" + db::n(flnr));
    }
    std::string mkg(const std::string& column, const std::string& where) {
        return scalar("select " + column + " from work_mkg where " + where);
    }
    std::string lfdnrMkg(const std::string& kasten, int flnr) {
        return mkg("lfdnr", "kasten=" + db::q(kasten) + " and flnr=" + db::n(flnr));
    }
};

// ActionCodes derives from WithParamInterface<ActionCase> before ActionCase is defined. ActionCase
// in turn stores functions taking ActionCodes&, so the declaration has to come first.
struct ActionCase;

// Each case stages its correction on a fresh farm and checks the rows after the write-back.
class ActionCodes : public WriteBackTest, public ::testing::WithParamInterface<ActionCase> {
public:
    using WriteBackTest::count;
    using WriteBackTest::lfdnrMkg;
    using WriteBackTest::mkg;
    using WriteBackTest::msc;
    using WriteBackTest::scalar;
    // The lambdas in kActionCases are not members. station() and the using declarations above give
    // them public access to st and to the protected helpers.
    Station& station() { return *st; }
};

// stage receives the fixture and one Staging for this station. check runs after writeBack and
// reads work_mkg / work_msc through the fixture's helpers.
struct ActionCase {
    const char* name;
    std::function<void(ActionCodes&, Staging&)> stage;
    std::function<void(ActionCodes&)> check;
};

// gtest prints a parameter in failure messages through PrintTo. Without it the ActionCase would be
// printed as raw bytes instead of its name.
void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

const ActionCase kActionCases[] = {
    {"AnalysisChanged",
     [](ActionCodes& a, Staging& s) {
         // Action "A" on the analysis side. fp 4.5 is stored as "450" and zz as "200". EP, fourier
         // and Block were not staged, and the check expects them unchanged.
         s.stage(a.station().line("30001", 1, true), Side::Analysis, "A", {{"fp", "4.5"}, {"zz", "200"}, {"Kommentar", "geprüft"}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.msc("FP", "30001", 1), "450");
         EXPECT_EQ(a.msc("ZZ", "30001", 1), "200");
         EXPECT_EQ(a.msc("EP", "30001", 1), "340");
         EXPECT_EQ(a.msc("Kommentar", "30001", 1), "geprüft");
         EXPECT_EQ(a.msc("fourier", "30001", 1), "T");  // the analyser's mark stays
         EXPECT_EQ(a.msc("Block", "30001", 1), "501");
     }},
    {"AnalysisEntered",
     [](ActionCodes&, Staging& s) {
         // AktionMSC "I" adds an analysis that was never displayed, at flnr 9. The check expects
         // Block 501 and BlockID MSC501, like the batch's existing rows. It also expects LfdNr
         // 100001, and konst.LfdInsert moving on to 100002. ep 3.31 and ph 6.6 become "331" and
         // "660".
         s.addLine({{"block", "1"}, {"kasten", "30001"}, {"batch", "30001"}, {"flnr_msc", "9"}, {"fp", "3.9"},
                    {"ep", "3.31"}, {"lp", "4.8"}, {"zz", "88"}, {"hst", "20"}, {"ph", "6.6"}, {"AktionMSC", "I"}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.msc("concat_ws('/',Block,LfdNr,FP,EP,LP,ZZ,HST,PHID,Status,BlockID,UDAT)", "30001", 9),
                   "501/100001/390/331/480/88/20/660/0/MSC501/2024-03-02");
         EXPECT_EQ(a.scalar("select LfdInsert from konst"), "100002");
     }},
    {"AnalysisMovedWithinTheBatch",
     [](ActionCodes& a, Staging& s) {
         // "M" within the batch moves flnr 3 to 7. The batch keeps three rows, the moved row keeps
         // FP 412, and flnr 3 is gone.
         s.stage(a.station().line("30001", 3, true), Side::Analysis, "M", {{"flnr_msc", "7"}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.count("select count(*) from work_msc where batch='30001'"), 3);
         EXPECT_EQ(a.msc("FP", "30001", 7), "412");
         EXPECT_EQ(a.count("select count(*) from work_msc where batch='30001' and flnr=3"), 0);
     }},
    {"AnalysisMovedToAnotherBatch",
     [](ActionCodes& a, Staging& s) {
         // "M" to batch 30002 removes the row from 30001. It reappears under 30002 at flnr 5 with
         // Block 502 and LfdNr 2, keeping FP 412.
         s.stage(a.station().line("30001", 2, true), Side::Analysis, "M", {{"batch", "30002"}, {"flnr_msc", "5"}});
     },
     [](ActionCodes& a) {
         // Inserted under the new batch with its running number; gone from the old one.
         EXPECT_EQ(a.count("select count(*) from work_msc where batch='30001' and flnr=2"), 0);
         EXPECT_EQ(a.msc("concat_ws('/',Block,LfdNr,FP)", "30002", 5), "502/2/412");
     }},
    {"AnalysisEmptied",
     [](ActionCodes& a, Staging& s) {
         s.stage(a.station().line("30001", 1, true), Side::Analysis, "L",
                 {{"fp", std::nullopt}, {"ep", std::nullopt}, {"lp", std::nullopt}, {"zz", std::nullopt}});
     },
     [](ActionCodes& a) {
         // concat yields NULL when any argument is NULL. "[]" therefore matches only if the four
         // columns hold empty strings.
         EXPECT_EQ(a.msc("concat('[',FP,EP,LP,ZZ,']')", "30001", 1), "[]");
     }},
    {"SampleChanged",
     [](ActionCodes& a, Staging& s) {
         // mka 23.5 lands as MKA "23.5", MK empty and MKT "235", the split yieldTexts makes for
         // the mkt schemes. OHR, STNR and PRKZ take the staged texts.
         s.stage(a.station().line("30001", 2), Side::Sample, "A",
                 {{"ohr", "DE0987654321"}, {"mka", "23.5"}, {"stnr", "417"}, {"prkz", "2"}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("concat_ws('/',OHR,MKA,MK,MKT,STNR,PRKZ)", "kasten='30001' and flnr=2"),
                   "DE0987654321/23.5//235/417/2");
     }},
    {"SampleMovedToAnotherCrate",
     [](ActionCodes& a, Staging& s) {
         // "K" moves bottle 3 to crate 30009 at flnr 4. It stays in farm block 1 and leaves
         // nothing behind under 30001/3.
         s.stage(a.station().line("30001", 3), Side::Sample, "K", {{"kasten", "30009"}, {"flnr_mkg", "4"}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("count(*)", "kasten='30009' and flnr=4 and block=1"), "1");
         EXPECT_EQ(a.mkg("count(*)", "kasten='30001' and flnr=3"), "0");
     }},
    {"BottleRemovedAnimalKept",
     [](ActionCodes& a, Staging& s) {
         // "D" with an ear tag keeps the animal's row. It is left without a crate, with PRKZ 4 and
         // Status 99.
         s.stage(a.station().line("30001", 1), Side::Sample, "D", {{"kasten", ""}, {"flnr_mkg", std::nullopt}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("concat_ws('/',KASTEN,PRKZ,Status)", "block=1 and ohr like 'DE0%' and kasten='' "), "/4/99");
     }},
    {"BottleRemovedWithoutEarTag",
     [](ActionCodes& a, Staging& s) {
         // "D" with the ear tag emptied as well removes the row. Block 1 goes from five bottles to
         // four rows.
         s.stage(a.station().line("30001", 1), Side::Sample, "D",
                 {{"kasten", ""}, {"flnr_mkg", std::nullopt}, {"ohr", ""}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("count(*)", "block=1"), "4");
     }},
    {"LineRemoved",
     [](ActionCodes& a, Staging& s) {
         // A later import of the same batch repeats the running numbers.
         a.station().db.execute("insert into work_msc (Block, BATCH, FLNR, LfdNr, FP, Status) select 777, BATCH, FLNR, "
                                "LfdNr, FP, 0 from work_msc where batch='30002' and flnr=2");
         // "Z" removes bottle 2 of 30002 from both tables. The copy with Block 777, sharing BATCH,
         // FLNR and LfdNr, stays. The checks show the delete also matches on the row's block.
         s.stage(a.station().line("30002", 2), Side::Sample, "Z", {{"lfdnr_mkg", std::nullopt}, {"lfdnr_msc", std::nullopt}});
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("count(*)", "kasten='30002'"), "1");
         EXPECT_EQ(a.count("select count(*) from work_msc where batch='30002' and block=502"), 1);
         EXPECT_EQ(a.count("select count(*) from work_msc where batch='30002' and flnr=2 and block=502"), 0);
         EXPECT_EQ(a.count("select count(*) from work_msc where block=777"), 1);
     }},
    {"LimitsConfirmed",
     [](ActionCodes& a, Staging& s) {
         // All three bottles get status 20 first. "F" on bottle 2 then resets only that bottle to
         // 0, which gives "20,0,20".
         a.station().db.execute("update work_mkg set status=20 where kasten='30001'");
         s.stage(a.station().line("30001", 2), Side::Sample, "F");
     },
     [](ActionCodes& a) {
         EXPECT_EQ(a.mkg("group_concat(status order by flnr)", "kasten='30001'"), "20,0,20");
     }},
};

// Bottle 1 of crate 30002 is recorded before staging and compared afterwards, in both tables. No
// case acts on it, so a change there would mean the write-back touched a line without an action.
TEST_P(ActionCodes, ChangeTheWorkingTables) {
    Staging s = staging();
    const std::string untouched = lfdnrMkg("30002", 1);
    const std::string before = scalar("select concat_ws('/',OHR,MKA,KASTEN,FLNR,Status) from work_mkg where lfdnr=" + untouched);
    GetParam().stage(*this, s);
    writeBack();
    GetParam().check(*this);
    // Lines without an action keep their rows as they were.
    EXPECT_EQ(scalar("select concat_ws('/',OHR,MKA,KASTEN,FLNR,Status) from work_mkg where lfdnr=" + untouched), before);
    EXPECT_EQ(msc("FP", "30002", 1), "412");
    // Written means no longer pending.
    EXPECT_FALSE(review::hasPendingLines(conn(), 7));
}

// The generator names each instance after its case. gtest needs these names to be valid
// identifiers, which is why they contain no spaces.
INSTANTIATE_TEST_SUITE_P(WriteBack, ActionCodes, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sample update on 30002/2 fails inside the server after the analysis side of the same run.
// Both tables, konst.LfdInsert and all three staged lines (A, I, A) must come out as they were
// before.
TEST_F(WriteBackTest, AFailureInTheMiddleLeavesBothTablesAndThePendingLines) {
    const std::string mscBefore = scalar("select group_concat(concat_ws('/',batch,flnr,fp) order by batch,flnr) from work_msc");
    const std::string mkgBefore = scalar("select group_concat(concat_ws('/',kasten,flnr,ohr) order by kasten,flnr) from work_mkg");
    // The server refuses the sample update after the analysis side was written.
    conn().execute("create trigger refuse before update on work_mkg for each row begin "
                   "if new.ohr = 'ABBRUCH' then signal sqlstate '45000' set message_text = 'Ohrmarke gesperrt'; end if; end");
    Staging s = staging();
    s.stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.1"}});
    s.addLine({{"block", "1"}, {"kasten", "30001"}, {"batch", "30001"}, {"flnr_msc", "9"}, {"fp", "3.9"}, {"AktionMSC", "I"}});
    s.stage(st->line("30002", 2), Side::Sample, "A", {{"ohr", "ABBRUCH"}});
    // One pending log entry of kind 70 for user 7 is recorded in st->log. It is paired with a
    // logdaten row for action 740.
    s.logPending(740, 1, "Probedaten geändert");
    conn().execute("insert into logdaten (art_id, aktions_id, Block, Usernr) values (70, 740, 1, 7)");

    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    st->op.expectMessage("Ohrmarke gesperrt");
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::Failed);
    st->op.verify();

    EXPECT_EQ(scalar("select group_concat(concat_ws('/',batch,flnr,fp) order by batch,flnr) from work_msc"), mscBefore);
    EXPECT_EQ(scalar("select group_concat(concat_ws('/',kasten,flnr,ohr) order by kasten,flnr) from work_mkg"), mkgBefore);
    // This is still the value from before the run. A successful "I" insert moves LfdInsert to
    // 100002, as in AnalysisEntered.
    EXPECT_EQ(scalar("select LfdInsert from konst"), "100001");
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=7 and (aktionmkg>'' or aktionmsc>'')"), 3);
    // The window stays on "Batch" and the log entries stay pending.
    EXPECT_TRUE(st->shown.empty());
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].kind, 70);
    EXPECT_EQ(st->log.entries[0].user, 7);
    EXPECT_EQ(scalar("select art_id from logdaten where Usernr=7"), "70");
}

// logdaten holds action 790 for users 7, 8 and NULL. After the write-back only user 7's row
// changes, from art_id 70 to 7. The rows for user 8 and NULL keep 70.
TEST_F(WriteBackTest, ConfirmingWritesAcceptsOnlyThisUsersLogEntriesAndRebuilds) {
    Staging(*st->ctx).stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.1"}});
    conn().execute("insert into logdaten (art_id, aktions_id, Block, Usernr) values (70, 790, 1, 7), (70, 790, 1, 8), "
                   "(70, 790, 1, NULL)");
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::WrittenBack);
    st->op.verify();
    EXPECT_EQ(msc("FP", "30001", 1), "510");
    EXPECT_EQ(scalar("select group_concat(concat(art_id,':',ifnull(Usernr,'-')) order by sort_id) from logdaten"),
              "7:7,70:8,70:-");
    // To "Betriebe", after the full rebuild (the reorganisation until it exists).
    EXPECT_EQ(st->shown, std::vector<foundation::Page>{foundation::Page::Betriebe});
    // After a confirmed write-back without farmsSetReady, the rebuild is Full and the overview is
    // visible.
    EXPECT_EQ(st->rebuild->mode(), processing::mode::Full);
    EXPECT_TRUE(st->overview->visible());
}

// Declining writes nothing and keeps the lines pending. pageChanging asks again on the next tab
// change and returns true when declined once more.
TEST_F(WriteBackTest, DecliningKeepsEverythingPending) {
    Staging(*st->ctx).stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.1"}});
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", false);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::Declined);
    EXPECT_EQ(msc("FP", "30001", 1), "412");
    EXPECT_TRUE(review::hasPendingLines(conn(), 7));
    // Asked again at the next tab change.
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", false);
    EXPECT_TRUE(st->review->pageChanging(*st->ctx, foundation::Page::Batch, foundation::Page::Betriebe));
    st->op.verify();
}

// With farmsSetReady the write-back only sets the rebuild to Partial. In bhvOutputMode it also
// clears that mode and shows no page, while fp 5.2 is still written as "520".
TEST_F(WriteBackTest, WithFarmsSetReadyTheOverviewIsOnlyRefreshed) {
    st->review->farmsSetReady = true;
    Staging(*st->ctx).stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.1"}});
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::WrittenBack);
    EXPECT_EQ(st->rebuild->mode(), processing::mode::Partial);
    // In the BHV output mode nothing but the mode changes.
    st->review->bhvOutputMode = true;
    Staging(*st->ctx).stage(st->line("30001", 2, true), Side::Analysis, "A", {{"fp", "5.2"}});
    st->shown.clear();
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_EQ(st->review->pendingChangesCheck(*st->ctx), review::PendingOutcome::WrittenBack);
    EXPECT_FALSE(st->review->bhvOutputMode);
    EXPECT_TRUE(st->shown.empty());
    EXPECT_EQ(msc("FP", "30001", 2), "520");
}

// A refresh on "Batch" rebuilds the overview between staging and write-back:
// the snapshot of the display must survive it, or a changed analysis would
// come back as a second row.
TEST_F(WriteBackTest, ARebuildBetweenStagingAndWriteBackKeepsTheSnapshot) {
    Staging(*st->ctx).stage(st->line("30001", 1, true), Side::Analysis, "A", {{"fp", "5.1"}});
    // The refresh rebuilds the overview on the "Batch" tab after staging but before the
    // write-back. The check expects one row for 30001/1, holding the staged 510.
    st->rebuild->refreshCommand(*st->ctx, processing::Tab::Batch);
    writeBack();
    EXPECT_EQ(count("select count(*) from work_msc where batch='30001' and flnr=1"), 1);
    EXPECT_EQ(msc("FP", "30001", 1), "510");
}

// Batch 30077 has no rows yet, so its new analysis takes Block 901, one above konst.BlockNr 900.
// Both BlockNr and ImportNr move to 901. As in AnalysisEntered, LfdNr is 100001 and LfdInsert
// becomes 100002, while BlockID here is 0.
TEST_F(WriteBackTest, ANewAnalysisInABatchWithoutRowsGetsAFreshBlock) {
    conn().execute("update konst set BlockNr=900, ImportNr=900");
    Staging(*st->ctx).addLine({{"block", "1"}, {"kasten", "30077"}, {"batch", "30077"}, {"flnr_msc", "1"}, {"fp", "4"},
                               {"AktionMSC", "I"}});
    writeBack();
    EXPECT_EQ(msc("concat_ws('/',Block,LfdNr,FP,BlockID,UDAT)", "30077", 1), "901/100001/400/0/2000-01-01");
    EXPECT_EQ(scalar("select concat_ws('/',BlockNr,ImportNr,LfdInsert) from konst"), "901/901/100002");
}

// A Read station still gets its own five display lines. Staging on them shows "Funktion nicht
// erlaubt", returns false and leaves nothing pending. Because nothing is pending, leaving "Batch"
// asks no question and returns true.
TEST_F(WriteBackTest, ReadersStageNothing) {
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    reader.select(1, "30001");
    reader.openBatch();
    EXPECT_EQ(count("select count(*) from work_anzeige_neu where user_id=9"), 5);
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(Staging(*reader.ctx).stage(reader.line("30001", 1, true), Side::Analysis, "A", {{"fp", "9"}}));
    EXPECT_FALSE(review::hasPendingLines(conn(), 9));
    // Leaving the tab asks nothing.
    EXPECT_TRUE(reader.review->pageChanging(*reader.ctx, foundation::Page::Batch, foundation::Page::Betriebe));
    reader.op.verify();
}

}  // namespace
}  // namespace palvorin::test
