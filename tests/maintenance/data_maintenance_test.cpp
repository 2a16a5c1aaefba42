// The data reorganisation and the group deletion on working tables as the
// imports leave them: analyses in their analyser files' own blocks, which
// are never the farms' sample blocks.
#include <functional>

#include "maintenance/group_deletion.h"
#include "maintenance/reorganisation.h"
#include "review/analysis_entry.h"
#include "review/list_commands.h"
#include "review/sample_change.h"
#include "review_fixture.h"

namespace palvorin::test {
namespace {

using maintenance::GroupChoice;
using maintenance::GroupDeletion;
using maintenance::Reorganisation;

// Farm block 1 (crate 30001, analysed 2024-03-02 in analyser block 2) and
// farm block 2 (crate 30002, analysed 2024-03-12 in analyser block 3): the
// second farm's block number is the first batch's analyser block.
class DataMaintenanceTest : public ReviewTest {
protected:
    // Builds the two farms described above, each through farm() and crate(), then gives batch
    // 30002 its own analysis day of 2024-03-12. Together the crates give the five work_mkg rows
    // and the two 30002 analyses that later tests count.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 2, "30001", 3);
        farm(2, 1002, "09123457").text("PRD", "2024-03-11");
        crate(2, 3, "30002", 2);
        // The group deletion cases depend on these two days. Batches analysed before 10.03.2024
        // catch only 30001 (analysed 2024-03-02), and before 02.03.2024 they catch none.
        conn().execute("update work_msc set UDAT='2024-03-12' where batch='30002'");
        // Each analysis row of both batches gets exactly one extra-field row (folge 1, wert 3.5).
        // This lets the tests see whether work_msc_zusatzfelder rows leave together with their
        // batch.
        for (const char* b : {"30001", "30002"})
            conn().execute("insert into work_msc_zusatzfelder (lfdnr_msc, batch_msc, Flasche, folge, wert, UartCode) "
                           "select LfdNr, BATCH, FLNR, 1, 3.5, 1 from work_msc where batch=" + db::q(b));
        // The raw SQL above bypasses the rebuild, so everything is rebuilt once to make each test
        // start from derived tables that match these rows.
        rebuildAll();
    }
    // One space-separated "block/status/fcode" item per farm in block order. It is meant for
    // before/after equality checks, not for reading single values.
    std::string farms() {
        return scalar("select group_concat(concat_ws('/',block,status,fcode) order by block separator ' ') from work_betriebe");
    }
    // Snapshot of farms, samples, analyses and batch overview joined by " | ". Every group is
    // ordered, so two identical table states always give the identical string.
    std::string tables() {
        return scalar("select concat_ws(' | ',"
                      "(select group_concat(concat_ws('/',block,status,fcode) order by block) from work_betriebe),"
                      "(select group_concat(concat_ws('/',lfdnr,block,kasten,flnr,status) order by block, lfdnr) from work_mkg),"
                      "(select group_concat(concat_ws('/',lfdnr,block,batch,flnr,status) order by block, lfdnr) from work_msc),"
                      "(select group_concat(concat_ws('/',block,kasten,status_betr,zeile1) order by block, kasten, zeile1) "
                      "from work_batch_neu))");
    }
    // Returns what run() reports, which is false when the station's access right refuses the
    // function.
    bool reorganise(Station& s) { return Reorganisation(*s.ctx, *s.rebuild).run(); }
};

// ---- data reorganisation ----

TEST_F(DataMaintenanceTest, ReorganisationRemovesOrphansAndImpossibleBatches) {
    // A sample in block 9, for which SetUp created no farm row.
    sample(9, "39999", 1);  // a farm row that no longer exists
    // Three batch values that are not positive numbers: empty, letters and a negative number. Each
    // gets an analysis row and an extra-field row, and the reorganisation must drop all of them.
    for (const char* batch : {"", "ABC", "-12"}) {
        analysis(4, batch, 1);
        conn().execute("insert into work_msc_zusatzfelder (batch_msc, Flasche) values (" + db::q(batch) + ", 1)");
    }
    ASSERT_TRUE(reorganise(*st));
    EXPECT_EQ(count("select count(*) from work_mkg where block=9"), 0);
    // Only the two real batches survive, in both the analysis table and the extra-field table.
    EXPECT_EQ(scalar("select group_concat(distinct batch order by batch) from work_msc"), "30001,30002");
    EXPECT_EQ(scalar("select group_concat(distinct batch_msc order by batch_msc) from work_msc_zusatzfelder"), "30001,30002");
    // 5 = the 3 samples of crate 30001 plus the 2 of crate 30002. Only block 9's orphan sample is
    // gone.
    EXPECT_EQ(count("select count(*) from work_mkg"), 5);
}

// A second run must leave every table exactly as the first left it. Farm rows, including ones
// given status 30 by hand, must keep status and fcode.
TEST_F(DataMaintenanceTest, ReorganisationTwiceIsOnceAndKeepsFinishedFarms) {
    // The status that SetUp's rebuild left on farm 1, used at the end to check that it is
    // restored.
    const std::string finished = scalar("select status from work_betriebe where block=1");
    // A farm finding of the import's sampling checks and a farm without EDV number.
    conn().execute("update work_betriebe set status=30, fcode=220 where block=2");
    // A third farm with EDV number 0 and one sample in crate 30003, then set to status 30 with
    // fcode 0.
    farm(3, 0, "09123458");
    crate(3, 4, "30003", 1);
    conn().execute("update work_betriebe set status=30, fcode=0 where block=3");
    // The reorganisation must not touch these farm rows (checked right after the first run).
    const std::string kept = farms();

    ASSERT_TRUE(reorganise(*st));
    const std::string once = tables();
    EXPECT_EQ(farms(), kept);
    ASSERT_TRUE(reorganise(*st));
    EXPECT_EQ(tables(), once);
    // The finished farm is finished again.
    EXPECT_EQ(scalar("select status from work_betriebe where block=1"), finished);
    // Status 30 stays on the farm rows but never on a sample after reorganising.
    EXPECT_EQ(count("select count(*) from work_mkg where status=30"), 0);
}

// A station opened with AccessRight::Read. Each expected message is queued before the call that
// shows it, because every refused entry point shows it once and returns false.
TEST_F(DataMaintenanceTest, ReadersNeverReorganiseNorDelete) {
    Station reader(scratch().params(), 9, foundation::AccessRight::Read);
    const std::string before = tables();
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(reorganise(reader));
    GroupDeletion deletion(*reader.ctx, *reader.rebuild);
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(deletion.open(true));
    reader.op.expectMessage("Funktion nicht erlaubt");
    EXPECT_FALSE(deletion.ok(GroupChoice::Batches, "10.03.2024"));
    EXPECT_EQ(tables(), before);
}

// A sample written on the wrong bottle, repaired on "Batch": leaving the tab
// writes it back and reorganises, and the farm is finished.
TEST_F(DataMaintenanceTest, ARepairedFarmIsFinishedAfterTheWriteBack) {
    // Sample 4 of farm 1 sits on bottle 4, while analyser block 2 holds an analysis on bottle 6.
    // The two do not pair up, so the farm's overview line cannot be finished yet.
    sample(1, "30001", 4);
    analysis(2, "30001", 6, "388", "331");
    rebuildAll();
    // Precondition: the farm line is not finished before the repair.
    ASSERT_NE(scalar("select status_betr from work_batch_neu where block=1 and zeile1=1"), "0");
    // Installs a real Reorganisation as the review's reorganise hook, so leaving the tab can run
    // it on the station's context.
    st->review->reorganise = [this](foundation::Context& ctx) { Reorganisation(ctx, *st->rebuild).run(); };
    st->select(1, "30001");
    st->openBatch();
    review::SampleChange change(*st->ctx, *st->review);
    ASSERT_TRUE(change.open(st->line("30001", 4), true));
    // Moves the sample to bottle 6, the bottle the analysis was measured on.
    change.fields().bottle = "6";
    ASSERT_TRUE(change.apply());
    // Queued before pageChanging, which asks this question when there are unsaved changes;
    // answering yes writes them back.
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    // Leaving Batch for Betriebe is what triggers the write-back and the reorganisation. The four
    // checks below then see sample, analysis, overview line and farm all at status 0.
    EXPECT_TRUE(st->review->pageChanging(*st->ctx, foundation::Page::Batch, foundation::Page::Betriebe));
    st->op.verify();
    EXPECT_EQ(scalar("select concat_ws('/',kasten,flnr,status) from work_mkg where block=1 and stnr='4'"), "30001/6/0");
    EXPECT_EQ(scalar("select status from work_msc where batch='30001' and flnr=6"), "0");
    EXPECT_EQ(scalar("select status_betr from work_batch_neu where block=1 and zeile1=1"), "0");
    EXPECT_EQ(scalar("select status from work_betriebe where block=1"), "0");
}

// The findings of a delivery like the demo's, each repaired on "Batch" the
// way an operator would; after leaving the tab the farm is finished.
struct Repair {
    // Test name, also printed by PrintTo.
    const char* name;
    const char* finding;  // the rows as the import left them
    int status;                                          // the sample finding it gives
    // The operator's steps on the open Batch tab. ASSERT_* inside only ends the lambda, not the
    // test.
    std::function<void(Station&)> repair;
};
// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const Repair& r, std::ostream* os) { *os << r.name; }

class Repairs : public DataMaintenanceTest, public ::testing::WithParamInterface<Repair> {};

// The first two cases share one finding: bottle 2 of 30001 with fat and protein emptied, which
// gives status 17. They differ in how it is cleared, by typing values or by accepting the finding.
// The third case duplicates bottle 3's analysis with other values and status 30, which gives
// status 25.
const Repair kRepairs[] = {
    {"ValuesTypedForABottleWithout",
     "update work_msc set FP='', EP='' where batch='30001' and flnr=2", 17,
     [](Station& s) {
         review::AnalysisChange change(*s.ctx, *s.review);
         ASSERT_TRUE(change.open(s.line("30001", 2, true), true));
         change.fields().fat = "412";
         change.fields().protein = "340";
         ASSERT_TRUE(change.store());
     }},
    {"FindingAccepted",
     "update work_msc set FP='', EP='' where batch='30001' and flnr=2", 17,
     [](Station& s) {
         // confirmLimits resets the info status of exactly one sample and reports it.
         s.op.expectMessage("Der Info-Status wurde für 1 Probe(n) zurückgesetzt");
         ASSERT_TRUE(review::ListCommands(*s.ctx, *s.review).confirmLimits(s.line("30001", 1), true));
     }},
    {"DoubleMeasurementRemoved",
     "insert into work_msc (Block,BATCH,FLNR,FP,EP,LP,ZZ,HST,PHID,fourier,Kommentar,Status,updkz,GName,UDAT,BlockID) "
     "select Block,BATCH,FLNR,'398','335',LP,ZZ,HST,PHID,fourier,Kommentar,30,updkz,GName,UDAT,BlockID from work_msc "
     "where batch='30001' and flnr=3",
     25,
     [](Station& s) {
         // Both measurements of bottle 3 wait beside the sample; the second one goes.
         s.db.execute("update work_anzeige_neu set MyCheck='1' where user_id=7 and flnr_msc=3 and fp=3.98");
         // The MyCheck mark was set by direct SQL, so the view is reloaded before deleteLines acts
         // on the checked lines.
         s.review->display().reloadView();
         review::ListCommands(*s.ctx, *s.review).deleteLines(true);
     }},
};

TEST_P(Repairs, TheFarmIsFinishedAfterLeavingTheTab) {
    // Applies the finding and rebuilds, so the status derives from the changed rows.
    conn().execute(GetParam().finding);
    rebuildAll();
    // The finding may show on the sample or on the analysis, so the counts of both tables are
    // added; at least one row must carry the expected status.
    ASSERT_GT(count("select count(*) from work_mkg where block=1 and status=" + db::n(GetParam().status)) +
                  count("select count(*) from work_msc where batch='30001' and status=" + db::n(GetParam().status)),
              0);
    ASSERT_NE(scalar("select status_betr from work_batch_neu where block=1 and zeile1=1"), "0");
    st->review->reorganise = [this](foundation::Context& ctx) { Reorganisation(ctx, *st->rebuild).run(); };
    st->select(1, "30001");
    st->openBatch();
    // Runs the case's repair while the Batch tab of farm 1 is open.
    GetParam().repair(*st);
    st->op.expectYesNo("Möchten Sie alle Änderungen in die Datenbank übernehmen(J/N) ?", true);
    EXPECT_TRUE(st->review->pageChanging(*st->ctx, foundation::Page::Batch, foundation::Page::Betriebe));
    st->op.verify();
    EXPECT_EQ(scalar("select status_betr from work_batch_neu where block=1 and zeile1=1"), "0");
    // No sample of farm 1 is left at any non-zero status.
    EXPECT_EQ(count("select count(*) from work_mkg where block=1 and status<>0"), 0);
    // The other farm was not touched.
    EXPECT_EQ(count("select count(*) from work_msc where batch='30002'"), 2);
}

// Instance names come from Repair::name, so each case shows under its own name.
INSTANTIATE_TEST_SUITE_P(DataMaintenance, Repairs, ::testing::ValuesIn(kRepairs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- group deletion ----

struct Choice {
    const char* name;
    GroupChoice choice;
    // In dd.mm.yyyy form, as typed in the dialog.
    const char* date;
    const char* question;  // empty: none asked
    const char* mkg;       // the crates of work_mkg left
    const char* msc;       // the batches of work_msc left, "batch/block"
    const char* extra;     // work_msc_zusatzfelder batches left
    const char* prints;    // work_anzeige_print days left
};
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

// Adds three export-print days for farm 1. Only the ExportPrints choice may remove any of them.
class Deletion : public DataMaintenanceTest, public ::testing::WithParamInterface<Choice> {
protected:
    void SetUp() override {
        DataMaintenanceTest::SetUp();
        for (const char* day : {"20240304", "20240305", "20240306"})
            conn().execute("insert into work_anzeige_print (ExportTag, block) values (" + db::q(day) + ", 1)");
    }
};

// FarmsBefore 05.03.2024 removes farm 1 together with batch 30001, even though that batch's
// analyses sit in analyser block 2. BatchesBefore 10.03.2024 removes only batch 30001's analyses
// and extras, and its crate stays in work_mkg. At 02.03.2024 nothing goes, because 30001 was
// analysed on that day and not before it. ExportPrints 05.03.2024 removes only 20240304.
const Choice kChoices[] = {
    {"FarmsBefore", GroupChoice::Farms, "05.03.2024", "Es werden 1 Betriebe gelöscht.", "30002", "30002/3", "30002",
     "20240304,20240305,20240306"},
    {"BatchesBefore", GroupChoice::Batches, "10.03.2024", "Es werden 1 Batches gelöscht.", "30001,30002", "30002/3",
     "30002", "20240304,20240305,20240306"},
    {"BatchesBeforeTheirDayOnly", GroupChoice::Batches, "02.03.2024", "Es werden 0 Batches gelöscht.", "30001,30002",
     "30001/2,30002/3", "30001,30002", "20240304,20240305,20240306"},
    {"ExportPrintsBefore", GroupChoice::ExportPrints, "05.03.2024", "", "30001,30002", "30001/2,30002/3", "30001,30002",
     "20240305,20240306"},
};

TEST_P(Deletion, DeletesExactlyTheGroupBeforeTheDay) {
    const Choice& c = GetParam();
    GroupDeletion deletion(*st->ctx, *st->rebuild);
    ASSERT_TRUE(deletion.open(true));
    // An empty question means the case expects no yes/no at all. Otherwise the count sentence is
    // followed by kContinueQuestion.
    if (*c.question)
        st->op.expectYesNo(std::string(c.question) + std::string(maintenance::kContinueQuestion), true);
    EXPECT_TRUE(deletion.ok(c.choice, c.date));
    st->op.verify();
    // After a successful ok() the dialog is closed.
    EXPECT_FALSE(deletion.isOpen());
    EXPECT_EQ(scalar("select group_concat(distinct kasten order by kasten) from work_mkg"), c.mkg);
    EXPECT_EQ(scalar("select group_concat(distinct concat(batch,'/',block) order by batch) from work_msc"), c.msc);
    EXPECT_EQ(scalar("select group_concat(distinct batch_msc order by batch_msc) from work_msc_zusatzfelder"), c.extra);
    EXPECT_EQ(scalar("select group_concat(ExportTag order by ExportTag) from work_anzeige_print"), c.prints);
}

INSTANTIATE_TEST_SUITE_P(GroupDeletion, Deletion, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataMaintenanceTest, OneFarmGoesWithItsLogEntryAndMasterValues) {
    // Master values of farm 1's address row, which the deletion must reset.
    conn().execute("update stamm_adr set Agemelk='12', AMZM='3', NachK='J' where EDVNR=1001");
    // Unlike the FarmsBefore case, which leaves HNK alone and is asked one question, this farm is
    // also asked the follow-up question below.
    conn().execute("update work_betriebe set HNK='1' where block=1");
    GroupDeletion deletion(*st->ctx, *st->rebuild);
    ASSERT_TRUE(deletion.open(true));
    st->op.expectYesNo("Es werden 1 Betriebe gelöscht." + std::string(maintenance::kContinueQuestion), true);
    st->op.expectYesNo(std::string(maintenance::kFollowUpQuestion), true);
    EXPECT_TRUE(deletion.ok(GroupChoice::Farms, "05.03.2024"));
    EXPECT_EQ(count("select count(*) from work_betriebe where block=1"), 0);
    // concat_ws drops NULLs but keeps empty strings. "//O" therefore means Agemelk and AMZM were
    // set to empty strings (not NULL) and NachK to 'O'.
    EXPECT_EQ(scalar("select concat_ws('/',Agemelk,AMZM,NachK) from stamm_adr where EDVNR=1001"), "//O");
    // The other farm's master row is untouched.
    EXPECT_EQ(count("select count(*) from work_betriebe where block=2"), 1);
    // Exactly one log entry is written, and it names block 1.
    ASSERT_EQ(st->log.entries.size(), 1u);
    EXPECT_EQ(st->log.entries[0].kind, 6);
    EXPECT_EQ(st->log.entries[0].action, 640);
    EXPECT_EQ(st->log.entries[0].block, 1);
}

// One choice paired with the message that choice shows when no date is given.
struct Missing {
    GroupChoice choice;
    const char* message;
};

TEST_F(DataMaintenanceTest, NoDateOrNoChoiceDeletesNothing) {
    const std::string before = tables();
    // Each choice has its own missing-date message. GroupChoice::None is refused before any date
    // is looked at.
    const Missing cases[] = {{GroupChoice::Farms, "Prüfungsdatum fehlt, bitte eingeben!"},
                             {GroupChoice::Batches, "Untersuchungsdatum fehlt, bitte eingeben!"},
                             {GroupChoice::ExportPrints, "Exportdatum fehlt, bitte eingeben!"},
                             {GroupChoice::None, "Keine Auswahl getroffen !"}};
    GroupDeletion deletion(*st->ctx, *st->rebuild);
    ASSERT_TRUE(deletion.open(true));
    for (const Missing& m : cases) {
        st->op.expectMessage(m.message);
        // A date of blanks and separators only, which every choice treats as missing.
        EXPECT_FALSE(deletion.ok(m.choice, "  .  .    "));
        st->op.verify();
    }
    // "Nein" to the question deletes nothing either.
    st->op.expectYesNo("Es werden 2 Betriebe gelöscht." + std::string(maintenance::kContinueQuestion), false);
    // Both farms lie before 31.12.2024, hence "2 Betriebe". Answering no still makes ok() return
    // false and keeps every table unchanged.
    EXPECT_FALSE(deletion.ok(GroupChoice::Farms, "31.12.2024"));
    EXPECT_EQ(tables(), before);
}

}  // namespace
}  // namespace palvorin::test
