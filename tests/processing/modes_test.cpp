// Rebuild modes, level, readers, the gauge and the message label.
#include "processing_fixture.h"

namespace palvorin::test {
namespace {

// Crate numbers. K2 also appears as '10019' in the hand-written SQL below.
constexpr const char* K1 = "10000";
constexpr const char* K2 = "10019";

// Records every label text and visibility change the overview reports, in order, so tests can
// check the first and last of them.
class Labels : public processing::OverviewListener {
public:
    void overviewLabelChanged(std::string_view text) override { texts.emplace_back(text); }
    void overviewVisibleChanged(bool v) override { visible.push_back(v); }
    std::vector<std::string> texts;
    std::vector<bool> visible;
};

// Only work_batch_neu gets a row, so the other working tables are empty. The run then rebuilds
// nothing, shows the no-data text, hides the grid, empties work_batch_neu and never moves the
// gauge.
TEST_F(ProcessingTest, EmptyWorkingTablesShowTheNoDataText) {
    Labels labels;
    overview->setListener(&labels);
    conn().execute("insert into work_batch_neu (block, kasten) values (5, '10000')");
    const auto out = run();
    EXPECT_FALSE(out.ran);
    ASSERT_FALSE(labels.texts.empty());
    EXPECT_EQ(labels.texts.back(), "Noch keine Daten importiert. Bitte erst Import starten .....");
    EXPECT_FALSE(overview->visible());
    EXPECT_EQ(count("select count(*) from work_batch_neu"), 0);
    EXPECT_TRUE(op.positions.empty());
}

// The rebuild text comes first and the label is cleared at the end. busyDepth back at 0 shows that
// every busy start was matched by an end.
TEST_F(ProcessingTest, FullRunShowsTheRebuildTextAndTheGrid) {
    Labels labels;
    overview->setListener(&labels);
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 2);
    const auto out = run();
    EXPECT_TRUE(out.ran);
    ASSERT_GE(labels.texts.size(), 2u);
    EXPECT_EQ(labels.texts[0], "Batch wird aufgrund der Änderungen komplett neu aufgebaut ..............................");
    EXPECT_EQ(labels.texts.back(), "");
    EXPECT_TRUE(overview->visible());
    EXPECT_EQ(overview->rows().rowCount(), 1u);
    EXPECT_EQ(op.busyDepth, 0);
}

// Positions are 100 times the step over 37, rounded. Step 1 gives 2.7, shown as 3, and 20 and 31
// steps give 54.05 and 83.78, shown as 54 and 84.
TEST_F(ProcessingTest, GaugeCountsThirtySevenStepsAndJumpsOverSkippedParts) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 2);
    run(processing::mode::Full);
    ASSERT_FALSE(op.positions.empty());
    EXPECT_EQ(op.positions.front(), 0);
    EXPECT_EQ(op.positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(op.positions.begin(), op.positions.end()));
    EXPECT_NE(std::find(op.positions.begin(), op.positions.end(), 3), op.positions.end());  // step 1: 1/37

    op.positions.clear();
    run(processing::mode::FarmAssigned);
    // Parts A and B skipped: 20/37 and 31/37 of the gauge.
    std::vector<int> skipped(op.positions.begin(), op.positions.end());
    // A farm-assigned run jumps straight to 54 and 84. The checks below forbid any position
    // between 8 and 54 and between 54 and 84, so the skipped parts leave no intermediate steps.
    EXPECT_NE(std::find(skipped.begin(), skipped.end(), 54), skipped.end());
    EXPECT_NE(std::find(skipped.begin(), skipped.end(), 84), skipped.end());
    EXPECT_EQ(std::count_if(skipped.begin(), skipped.end(), [](int p) { return p > 8 && p < 54; }), 0);
    EXPECT_EQ(std::count_if(skipped.begin(), skipped.end(), [](int p) { return p > 54 && p < 84; }), 0);
    EXPECT_EQ(skipped.back(), 100);
}

// A partial run examines only the rows the editing functions marked "1".
TEST_F(ProcessingTest, PartialRunReexaminesOnlyMarkedRows) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    f().sample(1, K2, 1);
    f().sample(1, K2, 2);
    // After the first run bottle 1's sample is at 30 and the farm line at 20.
    run();
    ASSERT_EQ(sampleStatus(K2, 1), 30);
    ASSERT_EQ(overviewStatus(1), 20);  // crate still waiting for its batch

    // The operator enters analyses for both bottles; only bottle 1's pair is
    // marked as changed.
    f().analysis(K2, 1).status(30).updkz("1");
    f().analysis(K2, 2).status(30).updkz("0");
    // The sample row is marked for bottle 1 only. Together with updkz on its analysis, this makes
    // bottle 1's pair the one a level-1 run re-examines.
    conn().execute("update work_mkg set updkz='1' where kasten='10019' and flnr=1");
    run(processing::mode::Partial, "1");
    EXPECT_EQ(sampleStatus(K2, 1), 0);
    EXPECT_EQ(analysisStatus(K2, 1), 0);
    // Bottle 2's pair is not marked: it is not matched at level "1" and stays
    // as the unmatched bottle of a now mixed crate and batch.
    EXPECT_EQ(analysisStatus(K2, 2), 22);
    EXPECT_EQ(sampleStatus(K2, 2), 22);
    // The partial run clears every mark it used, so the next partial run starts from unmarked
    // rows.
    EXPECT_EQ(count("select count(*) from work_mkg where updkz='1'"), 0);  // marks cleared
    EXPECT_EQ(sampleStatus(K1, 1), 0);     // earlier findings kept
}

TEST_F(ProcessingTest, PartialRunLeavesTheRecordPreparationAlone) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    // Something that only part A would notice: a code that is now unknown.
    conn().execute("update work_betriebe set prm='Z'");
    run(processing::mode::Partial, "1");
    EXPECT_EQ(farmStatus(1), 0);
    run(processing::mode::Full);
    EXPECT_EQ(farmStatus(1), 40);
}

// Farm assignment: the findings of the last run stay, the overview is rebuilt.
TEST_F(ProcessingTest, FarmAssignedKeepsFindingsAndRebuildsOverview) {
    f().farm("276000000000001").block(1).edvnr(0).status(50);
    f().crate(1, K1, 1);
    f().sample(1, K2, 1);
    f().analysis(K2, 1).noValues();
    run();
    ASSERT_EQ(overviewStatus(1), 50);
    // Counts the findings outside ids 520 to 550. FarmAssigned must keep these from the previous
    // run.
    const int findings = count("select count(*) from work_update where pruef_id not between 520 and 550");
    ASSERT_GT(findings, 0);

    // The panel assigns the farm.
    conn().execute("update work_betriebe set status=0, edvnr=4711 where block=1");
    // The farm is now assigned, yet the crate error (400) from the last run still sets the farm
    // line to 20 and the sample to 17. One 550 row is written per farm line whose status_betr lies
    // between 1 and 30, and the new edvnr reaches the overview.
    run(processing::mode::FarmAssigned);
    EXPECT_EQ(overviewStatus(1), 20);  // the 400 finding of the last run marks the crate error
    EXPECT_EQ(sampleStatus(K2, 1), 17);
    EXPECT_GE(count("select count(*) from work_update where pruef_id=400"), 1);
    EXPECT_EQ(count("select count(*) from work_update where pruef_id=550"),
              count("select count(*) from work_batch_neu where zeile1=1 and status_betr between 1 and 30"));
    EXPECT_EQ(conn().scalar("select edvnr from work_batch_neu where block=1 and zeile1=1"), "4711");
}

TEST_F(ProcessingTest, FarmAssignLeftRunsTheMatchingAgain) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    f().sample(1, K2, 1);
    run();
    ASSERT_EQ(sampleStatus(K2, 1), 30);
    ASSERT_EQ(overviewStatus(1), 20);
    f().analysis(K2, 1).status(30).updkz("0");
    conn().execute("update work_mkg set updkz='0' where kasten='10019'");
    // Level 0 with nothing marked still matches bottle 1 again. The old 400 finding stays beside
    // the new one, which makes two, and it keeps the farm at 20 until the partial run drops it.
    run(processing::mode::FarmAssignLeft, "0");
    EXPECT_EQ(sampleStatus(K2, 1), 0);
    EXPECT_EQ(conn().scalar("select status_batch from work_batch_mkg where kasten='10019'"), "0");
    // The findings of the last run stay beside the new ones: its crate error
    // still marks the farm until the next full or partial run.
    EXPECT_EQ(count("select count(*) from work_update where pruef_id=400"), 2);
    EXPECT_EQ(overviewStatus(1), 20);
    run(processing::mode::Partial, "1");
    EXPECT_EQ(overviewStatus(1), 0);
}

TEST_F(ProcessingTest, ExportModeRebuildsSummariesAndOverview) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 2);
    f().farm("276000000000002").block(2);
    f().crate(2, K2, 1);
    run();
    // The export removed farm 2.
    conn().execute("delete from work_mkg where block=2");
    conn().execute("delete from work_msc where block=2");
    conn().execute("delete from work_betriebe where block=2");
    run(processing::mode::Export);
    EXPECT_EQ(count("select count(*) from work_batch_neu"), 1);
    EXPECT_EQ(count("select count(*) from work_batch_mkg"), 1);
    EXPECT_EQ(overviewStatus(1), 0);
}

TEST_F(ProcessingTest, ReopenModesDoNotRebuild) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    conn().execute("update work_mkg set status=30");
    // Both reopen modes reread the grid, so the hand-changed kurzname shows. Sample status 30, set
    // by hand, stays and the gauge never moves, which shows that no rule ran.
    for (int m : {processing::mode::ReopenOnly, processing::mode::ReopenForBatchTab}) {
        op.positions.clear();
        conn().execute("update work_batch_neu set kurzname='geaendert'");
        const auto out = run(m);
        EXPECT_FALSE(out.ran);
        EXPECT_TRUE(op.positions.empty());
        EXPECT_EQ(sampleStatus(K1, 1), 30);
        ASSERT_EQ(overview->rows().rowCount(), 1u);
        EXPECT_EQ(overview->rows().at(0, "kurzname").str(), "geaendert");  // reopened
    }
}

TEST_F(ProcessingTest, SampleChangeModeRunsNothing) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    conn().execute("update work_mkg set status=30");
    op.positions.clear();
    // The sample-changed mode neither runs nor moves the gauge, and the hand-set status 30 is left
    // as it is.
    const auto out = run(processing::mode::SampleChanged);
    EXPECT_FALSE(out.ran);
    EXPECT_TRUE(op.positions.empty());
    EXPECT_EQ(sampleStatus(K1, 1), 30);
}

TEST_F(ProcessingTest, ReaderOnlyReopens) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    overview->titleClick("betrieb");
    conn().execute("update work_mkg set status=30");
    conn().execute("update work_batch_neu set kurzname='neu'");
    // With read rights, modes 0, 1, 5, 6 and 7 all stay unrun. The grid is still reopened after
    // the title click, so the changed kurzname appears.
    ctx->right = foundation::AccessRight::Read;
    op.positions.clear();
    for (int m : {0, 1, 5, 6, 7}) {
        const auto out = run(m);
        EXPECT_FALSE(out.ran) << m;
    }
    EXPECT_TRUE(op.positions.empty());
    EXPECT_EQ(sampleStatus(K1, 1), 30);
    ASSERT_EQ(overview->rows().rowCount(), 1u);
    EXPECT_EQ(overview->rows().at(0, "kurzname").str(), "neu");
}

TEST_F(ProcessingTest, CrateSizeIsTakenWhenEmptyOrZero) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    // An empty size gives 50 on the first run. A size of 40 set by hand survives even after
    // KastenGr is stored as 30, and 0 is replaced by that 30.
    rebuild->setCrateSize("");
    run();
    EXPECT_EQ(rebuild->crateSize(), "50");
    rebuild->setCrateSize("40");
    f().param("KastenGr", 30.0);
    run();
    EXPECT_EQ(rebuild->crateSize(), "40");
    rebuild->setCrateSize("0");
    run();
    EXPECT_EQ(rebuild->crateSize(), "30");
}

TEST_F(ProcessingTest, FullRunResetsTheLevel) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    // A full run asked for with level 1 still ends with level 0 and re-examines every row.
    run(processing::mode::Full, "1");
    EXPECT_EQ(rebuild->level(), "0");
    EXPECT_EQ(sampleStatus(K1, 1), 0);
}

TEST_F(ProcessingTest, ImportFlagReportsUnacknowledgedImportErrors) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    int calls = 0;
    rebuild->onImportErrors = [&] { ++calls; };
    // The flag is cleared by each run. importErrors is reported only when the flag is set and an
    // unacknowledged log entry exists, and onImportErrors fires once for that run.
    rebuild->setImportFlag(true);
    EXPECT_FALSE(run().importErrors);
    EXPECT_FALSE(rebuild->importFlag());

    f().logEntry(0, 130, "datei.ads");
    EXPECT_FALSE(run().importErrors);  // flag cleared by the last run
    rebuild->setImportFlag(true);
    EXPECT_TRUE(run().importErrors);
    EXPECT_EQ(calls, 1);
    f().logEntry(1, 130, "quittiert");
    // Marking every log entry with art_id 1 acknowledges them, so a set flag reports no errors.
    conn().execute("update logdaten set art_id=1");
    rebuild->setImportFlag(true);
    EXPECT_FALSE(run().importErrors);
}

// The sample display open on block 1 gets 12 for its duplicate ear tags;
// the finding names the user whose display it was found in.
TEST_F(ProcessingTest, DisplayLinesOfTheOpenBlockGetTwelve) {
    f().farm("276000000000001").block(1);
    f().sample(1, K1, 1).ohr("DE0111");
    f().sample(1, K1, 2).ohr("DE0111");
    f().analysis(K1, 1);
    f().analysis(K1, 2);
    conn().execute("insert into work_anzeige_neu (block, user_id, ohr, status_mkg) values (1, 7, 'DE0111', 0), (2, 7, 'DE0111', 0)");
    conn().execute("insert into work_anzeige_neu (block, user_id, ohr, status_mkg) values (1, 8, 'DE0111', 0)");
    conn().execute("insert into work_update (pruef_id, kasten, id) values (557, 'DE0111', 7)");
    // Block 1 is displayed and the 557 row names user 7. Still nothing gets 12, because the farm
    // line isn't at 12 before any full run.
    rebuild->setDisplayBlock(1);
    rebuild->setMode(processing::mode::FarmAssigned);  // keeps the 557 row
    rebuild->request(*ctx);
    EXPECT_EQ(count("select status_mkg from work_anzeige_neu where block=1"), 0);  // no 12 on the overview yet

    // The full run sets the farm line to 12 for the duplicate ear tag but clears work_update. The
    // 557 row is inserted again below, and FarmAssigned keeps it.
    run();  // full run: farm line gets 12, but work_update lost the 557 row
    EXPECT_EQ(overviewStatus(1), 12);
    conn().execute("insert into work_update (pruef_id, kasten, id) values (557, 'DE0111', 7)");
    rebuild->setMode(processing::mode::FarmAssigned);
    rebuild->request(*ctx);
    // Only the displayed block 1 is marked for user 7. With no display block, block 2 is marked as
    // well, while user 8's lines stay 0 because the 557 row names user 7.
    EXPECT_EQ(count("select status_mkg from work_anzeige_neu where block=1 and user_id=7"), 12);
    EXPECT_EQ(count("select status_mkg from work_anzeige_neu where block=2"), 0);
    rebuild->setDisplayBlock(std::nullopt);
    rebuild->request(*ctx);
    EXPECT_EQ(count("select status_mkg from work_anzeige_neu where block=2"), 12);
    // Another workstation's display of the same block keeps its lines.
    EXPECT_EQ(count("select status_mkg from work_anzeige_neu where user_id=8"), 0);
}

// ---- refresh commands ----

TEST_F(ProcessingTest, RefreshOfAWriterIsPartialUnlessAFullRunIsDue) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    // A writer's refresh on the Betriebe tab runs partially at level 1 and writes the farm counts
    // into panel 2.
    rebuild->refreshCommand(*ctx, processing::Tab::Betriebe);
    EXPECT_EQ(rebuild->mode(), processing::mode::Partial);
    EXPECT_EQ(rebuild->level(), "1");
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0");

    // When a full rebuild is due, the refresh switches to mode Full and level 0 and clears the
    // flag.
    rebuild->setFullRebuildDue(true);
    rebuild->refreshCommand(*ctx, processing::Tab::Betriebe);
    EXPECT_EQ(rebuild->mode(), processing::mode::Full);
    EXPECT_EQ(rebuild->level(), "0");
    EXPECT_FALSE(rebuild->fullRebuildDue());
}

TEST_F(ProcessingTest, RefreshOnTheBatchTabResetsTheCrateSize) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    rebuild->setCrateSize("40");
    // The panel is cleared first so the check below shows that a refresh on the batch tab writes
    // nothing there. That refresh also resets the crate size to 50.
    op.panels[2].clear();
    rebuild->refreshCommand(*ctx, processing::Tab::Batch);
    EXPECT_EQ(rebuild->crateSize(), "50");
    EXPECT_EQ(rebuild->mode(), processing::mode::Partial);
    EXPECT_EQ(op.panels[2], "");  // nothing else on the batch tab
}

TEST_F(ProcessingTest, RefreshOnTheMasterTabIsRefused) {
    // expectMessage and verify require exactly this refusal message from a refresh on the master
    // tab.
    op.expectMessage("Funktion nicht erlaubt");
    rebuild->refreshCommand(*ctx, processing::Tab::Stamm);
    op.verify();
}

TEST_F(ProcessingTest, RefreshWithTimingShowsTheDuration) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    ctx->timing = true;
    // tolerateMessages lets the timing message through. It must start with the fixed text and end
    // with the millisecond count and " ms".
    op.tolerateMessages();
    rebuild->refreshCommand(*ctx, processing::Tab::Betriebe);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].rfind("Benötigte Zeit : Aktuakisierungsdauer  ", 0), 0u) << op.messages[0];
    EXPECT_EQ(op.messages[0].substr(op.messages[0].size() - 3), " ms");
}

TEST_F(ProcessingTest, RefreshReappliesTheQuickFilter) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    int applied = 0;
    // Counts how often the quick filter is reapplied; one refresh must trigger it exactly once.
    rebuild->onReapplyFilter = [&] { ++applied; };
    rebuild->refreshCommand(*ctx, processing::Tab::Betriebe);
    EXPECT_EQ(applied, 1);
}

TEST_F(ProcessingTest, OpenOverviewRebuildsAnEmptyOverviewOnce) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    // With the flag set, openOverview builds the empty overview, shows it and sorts by icon_betr.
    // The flag is then cleared, so a second call adds no gauge positions.
    rebuild->setOpenOverviewFlag(true);
    rebuild->openOverview(*ctx);
    EXPECT_EQ(overviewStatus(1), 0);
    EXPECT_TRUE(overview->visible());
    EXPECT_EQ(overview->sortColumn(), "icon_betr");
    const auto positions = op.positions.size();
    rebuild->openOverview(*ctx);  // flag cleared: nothing
    EXPECT_EQ(op.positions.size(), positions);
}

TEST_F(ProcessingTest, QuickRefreshUsesModeOne) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    run();
    // quickRefresh ignores the stored Full mode and runs partially.
    rebuild->setMode(processing::mode::Full);
    EXPECT_TRUE(rebuild->quickRefresh(*ctx).ran);
    EXPECT_EQ(rebuild->mode(), processing::mode::Partial);
}

TEST_F(ProcessingTest, AfterImportRebuildsFullyAndCounts) {
    f().farm("276000000000001").block(1);
    f().crate(1, K1, 1);
    rebuild->setMode(processing::mode::Partial);
    // After an import the stored Partial mode and the ASC direction don't prevent a full rebuild,
    // and panel 2 gets the farm counts.
    overview->setDirection("ASC");
    EXPECT_TRUE(rebuild->rebuildAfterImport(*ctx).ran);
    EXPECT_EQ(rebuild->mode(), processing::mode::Full);
    EXPECT_EQ(overviewStatus(1), 0);
    EXPECT_EQ(op.panels[2], "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0");
}

// ---- the same answer whatever row the server meets first ----

TEST_F(ProcessingTest, FarmLineIsTheLowestCrateWhateverTheRowOrder) {
    f().farm("276000000000001").block(1);
    // Crates are inserted out of order. The single farm line and the 400 finding must both take
    // the lowest crate, 10000.
    for (const char* k : {"10035", "10019", "10027", "10000"}) f().crate(1, k, 1);
    run();
    EXPECT_EQ(conn().scalar("select kasten from work_batch_neu where block=1 and zeile1=1"), "10000");
    EXPECT_EQ(count("select count(*) from work_batch_neu where zeile1=1"), 1);
    EXPECT_EQ(conn().scalar("select kasten from work_update where pruef_id=400"), "10000");
}

TEST_F(ProcessingTest, BatchSummaryTakesTheBatchValuesFromAnyRowThatHasThem) {
    f().farm("276000000000001").block(1);
    f().sample(1, K1, 1);
    f().sample(1, K1, 2);
    // A row without values in the same group (block and batch) as the results.
    conn().execute("insert into work_msc (block, batch, flnr, updkz, status) values (" + db::n(f().fileBlock(K1)) +
                   ", '10000', 995, '1', 0)");
    f().analysis(K1, 1).device("LAB7");
    f().analysis(K1, 2).device("LAB7");
    run();
    EXPECT_EQ(conn().scalar("select gname from work_batch_msc where batch='10000'"), "LAB7");
    EXPECT_EQ(conn().scalar("select udat from work_batch_neu where kasten='10000'"), "2024-03-02");
}

}  // namespace
}  // namespace palvorin::test
