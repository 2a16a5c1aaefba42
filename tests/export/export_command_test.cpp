// The export command: its tab rule, the site scripts with their marker,
// time limit and cancel, no finished farm, the unattended export, and what
// the run does for single farms (print lines, two blocks of one farm, dated
// samples, a buffer file, an expression without value, the number after 999).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "db/literal.h"
#include "export/run.h"
#include "export_site.h"
#include "import/adis.h"
#include "platform/codec.h"
#include "processing/rebuild.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
using exporting::ExportOutcome;

// Writes a shell script into the program's sql folder and makes it executable, so the export can
// run it. The ../ paths in the scripts below resolve to the program folder because the scripts run
// inside sql.
void script(ExportSite& s, std::string_view name, const std::string& body) {
    const fs::path p = s.program() / "sql" / std::string(name);
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
}

// Test double for the export's host: it decides whether the farms tab is active, counts how often
// the manual finish mark is cleared, and hands out a view that records the scripts.
class Host : public exporting::ExportHost {
public:
    bool onFarmsTab() override { return farmsTab; }
    void clearManualFinishMark() override { ++cleared; }
    exporting::ScriptView* scriptView() override { return &view; }
    // Records the name of every started script, and can ask the runner to stop waiting after a set
    // number of polls.
    struct View : exporting::ScriptView {
        void scriptStarted(std::string_view name) override { started.emplace_back(name); }
        // Counts the polls once the script is running (it writes pidFile first).
        bool scriptWaiting(std::string_view, long) override {
            // While the pid file is still missing, a poll neither counts nor cancels. With no
            // pidFile set, every poll counts.
            if (!pidFile.empty() && !fs::exists(pidFile)) return false;
            // cancelAfter 0 never cancels. With 3, the third counted poll returns true, which ends
            // the wait as cancelled.
            return cancelAfter && ++running >= cancelAfter;
        }
        std::vector<std::string> started;
        long cancelAfter = 0, running = 0;
        fs::path pidFile;
    } view;
    bool farmsTab = true;
    int cleared = 0;
};

TEST_F(ExportTest, OnlyOnTheFarmsTab) {
    Host host;
    host.farmsTab = false;
    site().op.expectMessage("Funktion nicht erlaubt");
    EXPECT_EQ(site().exportNow(&host), ExportOutcome::Stopped);
}

// With no finished farm only the before script runs. The marker file it writes is removed
// afterwards, the after script never starts, and the manual finish mark is cleared exactly once.
TEST_F(ExportTest, NoFinishedFarmRunsTheScriptBeforeOnlyAndClearsTheMark) {
    script(site(), "before_export.sh", "touch ../before.ran; touch ../WaitBisFertig.txt");
    script(site(), "after_export.sh", "touch ../after.ran; touch ../WaitBisFertig.txt");
    Host host;
    site().op.expectMessage(" Keinen Betrieb für den Export gefunden !");
    EXPECT_EQ(site().exportNow(&host), ExportOutcome::NothingToExport);
    EXPECT_TRUE(fs::exists(site().program() / "before.ran"));
    EXPECT_FALSE(fs::exists(site().program() / "after.ran"));
    EXPECT_FALSE(fs::exists(site().program() / "WaitBisFertig.txt"));
    EXPECT_EQ(host.cleared, 1);
    EXPECT_EQ(host.view.started, std::vector<std::string>{"before_export.sh"});
}

TEST_F(ExportTest, ScriptsRunAroundTheExportInTheirFolder) {
    // Each script proves where it ran and that the export came between them.
    script(site(), "before_export.sh", "pwd > ../before.ran; ls ../../export/qob > ../before.qob 2>&1; touch ../WaitBisFertig.txt");
    script(site(), "after_export.sh", "ls ../../export/qob > ../after.qob; touch ../WaitBisFertig.txt");
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    site().op.tolerateMessages();
    Host host;
    EXPECT_EQ(site().exportNow(&host), ExportOutcome::Done);
    // The before script ran with the sql folder as its working directory.
    EXPECT_EQ(platform::readLines(site().program() / "before.ran").at(0), (site().program() / "sql").string());
    EXPECT_EQ(platform::readLines(site().program() / "after.qob"), std::vector<std::string>{"LH_4711_1.ads"});
    EXPECT_FALSE(platform::readFileBytes(site().program() / "before.qob").find("LH_4711_1.ads") != std::string::npos);
    EXPECT_EQ(host.view.started, (std::vector<std::string>{"before_export.sh", "after_export.sh"}));
    EXPECT_FALSE(fs::exists(site().program() / "WaitBisFertig.txt"));
}

// One way a before script can fail to report done: the script's body, after how many counted polls
// the view cancels (0 for never), and the message the operator must see.
struct ScriptFault {
    const char* name;
    std::string body;
    long cancelAfter;
    std::string message;
};

TEST(ExportScripts, AScriptThatNeverSaysDoneStopsTheExport) {
    const std::vector<ScriptFault> cases = {
        {"time limit", "sleep 30", 0, "Das Script before_export.sh ist nach 2 Sekunden nicht fertig geworden."},
        {"cancelled", "sleep 30", 3, "Das Warten auf das Script before_export.sh wurde abgebrochen."},
        {"failed without marker", "exit 3", 0,
         "Das Script before_export.sh wurde mit Status 3 beendet, ohne fertig zu melden."},
    };
    // Each case gets a fresh ExportSite, so markers, scripts or files left by one case cannot
    // reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSite site;
        site.finishedFarm(1, 501, "100000001");
        site.rebuildAll();
        // The script first writes its own shell process id ($$), so the test can later check that
        // this process was ended.
        script(site, "before_export.sh", "echo $$ > ../script.pid; " + c.body);
        Host host;
        host.view.cancelAfter = c.cancelAfter;
        host.view.pidFile = site.program() / "script.pid";
        exporting::ExportOptions o = site.options();
        // A 2-second limit keeps the time-limit case short; its message names these 2 seconds.
        o.scriptLimit = std::chrono::seconds(2);
        // The expected message is the reason, a CR, and then the line saying that the export was
        // not started.
        site.op.expectMessage(c.message + "\rDer Export wurde nicht gestartet.");
        EXPECT_EQ(site.exportNow(&host, &o), ExportOutcome::Failed);
        // No export file is written, and the farm stays in work_betriebe for a later run.
        EXPECT_EQ(site.exportFiles(), std::set<std::string>{});
        EXPECT_EQ(site.number("select count(*) from work_betriebe"), 1);
        // A script we stopped waiting for is stopped too.
        const auto pid = std::stoi(platform::readLines(site.program() / "script.pid").at(0));
        // Polls up to 100 times every 20 ms, about two seconds, because the process may end a
        // little after the export returns. kill with signal 0 only tests whether the process still
        // exists.
        for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(::kill(pid, 0), 0);
    }
}

// A marker file that is already there ends the wait at once. run returns Finished well inside the
// 20-second limit and removes the marker, while the script keeps running.
TEST(ExportScripts, AMarkerThatIsThereAlreadyEndsTheWaitAtOnce) {
    ExportSite site;
    std::ofstream(site.program() / "WaitBisFertig.txt") << "";
    // exec replaces the shell with sleep, so the recorded pid is the process the test waits for at
    // the end.
    script(site, "before_export.sh", "echo $$ > ../script.pid; exec sleep 1");
    exporting::ScriptRunner runner;
    runner.programDir = site.program();
    runner.limit = std::chrono::seconds(20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.run(exporting::kBeforeScript), exporting::ScriptOutcome::Finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(site.program() / "WaitBisFertig.txt"));
    // The script goes on on its own; let it end before its folder goes.
    for (int i = 0; i < 500 && !fs::exists(site.program() / "script.pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The pid file can appear only after run has returned, so the test waits for the file first.
    // Each of the two waits gives up after 500 tries of 10 ms.
    const auto pid = std::stoi(platform::readLines(site.program() / "script.pid").at(0));
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(ExportTest, UnattendedExportFailsOnlyOnARealFault) {
    site().ctx().unattended = true;
    // Nothing finished is no failure, and says nothing.
    EXPECT_TRUE(exporting::runAutomaticExport(site().ctx(), site().rebuild(), site().options()));
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    // An export root the station cannot use is.
    fs::remove_all(site().exportRoot());
    std::ofstream(site().exportRoot()) << "a file where the folder should be";
    site().op.expectMessage("Verzeichnis " + site().exportRoot().string() + "\\qob kann nicht erstellt werden");
    EXPECT_FALSE(exporting::runAutomaticExport(site().ctx(), site().rebuild(), site().options()));
    // The failed run keeps the farm in work_betriebe. Once the file is removed, the next run
    // succeeds and exports the farm, which empties the table.
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 1);
    fs::remove(site().exportRoot());
    EXPECT_TRUE(exporting::runAutomaticExport(site().ctx(), site().rebuild(), site().options()));
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 0);
}

// ---------------------------------------------------------------------------
// What the run writes for single farms.

TEST_F(ExportTest, NothingFinishedStillAdvancesTheNumberAndTheMessageSaysNothing) {
    // Starting from 999, the run's number becomes 1 instead of 1000, and the new value is stored
    // in konst even though no farm is exported.
    site().conn().execute("update konst set ExportNr=999");
    // The summary has six count lines, one per output kind, all zero here.
    site().op.expectMessage(
        "Daten-Export abgeschlossen :\r0 Betrieb(e) Sammeldatei QOB\r0 Betrieb(e) Ausgabe Betrieb\r0 Betrieb(e) "
        "Sammeldatei Intern\r0 Betrieb(e) Ausgabe Betrieb Intern\r0 Betrieb(e) Ausgabe Betrieb Nachkontrolle\r0 "
        "Betrieb(e) Ausgabe Betrieb Pufferdateien");
    const auto r = exporting::runExport(site().ctx());
    EXPECT_EQ(r.exportNr, 1);
    EXPECT_EQ(site().number("select ExportNr from konst"), 1);
    EXPECT_EQ(site().exportFiles(), std::set<std::string>{});
}

TEST_F(ExportTest, TwoBlocksOfOneFarmShareItsFarmFileAndItsPrintLines) {
    // Both calls set up farm 501. The delete keeps only its master row with AusBetr M, so both
    // blocks resolve to that single row.
    site().finishedFarm(1, 501, "100000001", {}, {{"AusBetr", "M"}, {"Art", "1"}});
    site().finishedFarm(2, 501, "100000001");
    site().conn().execute("delete from stamm_adr where EDVNR=501 and AusBetr<>\"M\"");
    site().rebuildAll();
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    // The two blocks go into one farm file: two farm lines, six 880006 lines and a single TN.
    const auto lb = site().lines(site().exportRoot() / "betriebe" / "LB_100000001_01.ads");
    EXPECT_EQ(std::count_if(lb.begin(), lb.end(), [](auto& l) { return l.rfind("VN880001", 0) == 0; }), 2);
    EXPECT_EQ(std::count_if(lb.begin(), lb.end(), [](auto& l) { return l.rfind("VN880006", 0) == 0; }), 6);
    EXPECT_EQ(std::count(lb.begin(), lb.end(), "TN"), 1);
    const auto lh = site().lines(site().exportRoot() / "qob" / "LH_4711_1.ads");
    EXPECT_EQ(std::count_if(lh.begin(), lh.end(), [](auto& l) { return l.rfind("VN880001", 0) == 0; }), 2);
    site().expectFilesValid();
    // The printed list of the farm has the samples of both blocks.
    EXPECT_EQ(site().number("select count(distinct block) from work_anzeige_print where edvnr=501"), 2);
    EXPECT_EQ(site().number("select count(*) from work_anzeige_print where edvnr=501"), 6);
}

TEST_F(ExportTest, AHeldFinishedFarmKeepsItsPlaceholderBottle) {
    const std::string crate = site().finishedFarm(1, 501, "100000001");
    // PRKNA H holds farm 502 back, so its block stays in the working tables while farm 501 leaves.
    const std::string held = site().finishedFarm(2, 502, "100000002", {{"PRKNA", "H"}});
    // An additional result: its 880081 line carries no analysis id, which is
    // what lets the clean-up look for placeholder bottles at all.
    site().conn().execute("insert into work_msc_zusatzfelder (batch_msc, Flasche, folge, wert, nachkomma, UartCode) "
                          "values (" + db::q(crate) + ", 1, 1, -0.523, 3, 1)");
    site().rebuildAll();
    // Placeholder analysis bottles of both farms, as the import writes them for
    // blocks without bottle numbers.
    for (const int block : {1, 2})
        site().conn().execute("insert into work_msc (block, batch, flnr, status, updkz) values (" + db::n(block) + ", " +
                              db::q("99" + std::to_string(block)) + ", 995, 0, 1)");
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    // The exported block loses all its analysis rows, placeholder included. The held block keeps
    // its placeholder bottle 995 and its three bottles under its own crate.
    EXPECT_EQ(site().number("select count(*) from work_msc where block=1"), 0);
    EXPECT_EQ(site().number("select count(*) from work_msc where block=2 and flnr=995"), 1);
    EXPECT_EQ(site().number("select count(*) from work_msc where batch=" + db::q(held)), 3);
    EXPECT_EQ(site().number("select count(*) from work_mkg where block=2"), 3);
}

TEST_F(ExportTest, ABlockWithTwoFarmRowsWritesEachSampleOnce) {
    site().finishedFarm(1, 501, "100000001");
    site().master(502, "100000002");
    // A second farm record read from the same file: same block, another farm.
    site().conn().execute("insert into work_betriebe (BETRIEB, AE, PRD, PRM, PRS, PRI, MFR, block, EDVNR, Status, "
                          "batchart) select \"2760100000002\", AE, PRD, PRM, PRS, PRI, MFR, block, 502, 0, batchart "
                          "from work_betriebe where block=1");
    site().rebuildAll();
    site().conn().execute("update work_batch_neu set status_betr=0 where block=1");
    site().conn().execute("update work_betriebe set export=0");
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    const auto lh = site().lines(site().exportRoot() / "qob" / "LH_4711_1.ads");
    // With three samples per block, two farm lines must come with 6 animal lines. Writing the
    // block's samples under each of its farm rows twice would give 12.
    const auto farms = std::count_if(lh.begin(), lh.end(), [](auto& l) { return l.rfind("VN880001", 0) == 0; });
    const auto animals = std::count_if(lh.begin(), lh.end(), [](auto& l) { return l.rfind("VN880033", 0) == 0; });
    ASSERT_GE(farms, 1);
    EXPECT_EQ(animals, 3 * farms) << "each farm line carries the block's three samples once";
    site().expectFilesValid();
}

TEST_F(ExportTest, AnExpressionWithoutValueIsWrittenAsBlanksAndLoggedOnce) {
    site().finishedFarm(1, 501, "100000001");
    site().finishedFarm(2, 502, "100000002");
    site().conn().execute("update work_mkg set TNAME=null");
    // Points item 900045 of entity 880033 at mkg.tname, which the previous statement set to null
    // in every row, so no animal line has a value for it.
    site().conn().execute(
        "update aded_ddeddi_exp set sql1=\"mkg.tname\" where DDE=\"880033\" and DDI=\"900045\"");
    site().rebuildAll();
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    site().expectFilesValid();
    const auto lh = site().lines(site().exportRoot() / "qob" / "LH_4711_1.ads");
    int animals = 0;
    for (const auto& l : lh)
        if (l.rfind("VN880033", 0) == 0) {
            ++animals;
            // The 24-byte field after the 8-byte line head and four fields of 15, 2, 15 and 15
            // bytes, starting at offset 55, must be all blanks.
            EXPECT_EQ(l.substr(8 + 15 + 2 + 15 + 15, 24), std::string(24, ' ')) << l;
        }
    EXPECT_EQ(animals, 6);
    // A single log entry, not one per line, even though six lines had no value.
    EXPECT_EQ(site().logEntries(250),
              std::vector<std::string>{"1|880033|900045|TNAME|Feld ohne Wert, mit Leerzeichen geschrieben"});
}

TEST_F(ExportTest, DatedSamplesAndTheBufferFileGoIntoTheCollectiveFile) {
    site().finishedFarm(1, 501, "100000001");
    // An ENTITY of 880022 with a time of day makes block 1's samples go out as 880022 lines.
    site().conn().execute("update work_mkg set ENTITY=\"880022\", MTIME=\"063015\" where block=1");
    fs::create_directories(site().buffer());
    // A buffer file as an older import left it: an empty first line.
    platform::writeTextFile(site().buffer() / "20240311000001_000001.PFR",
                            {"", "DN88002200800004150", "VN880022000000100000001", "VN880099000000000000001", ""});
    site().rebuildAll();
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    site().expectFilesValid();
    const auto lh = site().lines(site().exportRoot() / "qob" / "LH_4711_1.ads");
    // The farm's three dated samples, then the buffer's lines after a "TN".
    EXPECT_EQ(std::count_if(lh.begin(), lh.end(), [](auto& l) { return l.rfind("VN880022", 0) == 0; }), 3 + 1);
    EXPECT_EQ(lh.back(), "ZN");
    // The buffer part comes last: TN, its definition, its one valid value line, then ZN. Its
    // 880099 line is not written.
    EXPECT_EQ(*(lh.end() - 2), "VN880022000000100000001");
    EXPECT_EQ(*(lh.end() - 3), "DN88002200800004150");
    EXPECT_EQ(*(lh.end() - 4), "TN");
    // The value line without its definition stays in the buffer file, which is kept.
    EXPECT_TRUE(fs::exists(site().buffer() / "20240311000001_000001.PFR"));
    EXPECT_EQ(site().logEntries(260).size(), 1u);
    EXPECT_EQ(site().logEntries(220).size(), 1u);
}

TEST_F(ExportTest, PrintLinesOfFaxFarmsAreTaggedPerUserAndDay) {
    site().finishedFarm(1, 501, "100000001", {}, {{"Art", "F"}, {"FAX", "0711 4711"}});
    site().finishedFarm(2, 502, "100000002");  // Art 4: no print
    site().rebuildAll();
    // An earlier run of the day, and a line of another user with a crate in brackets.
    site().conn().execute("insert into work_anzeige_print (block, user_id, kasten, status_mkg, kzaehl_mkg, exporttag, "
                          "tagzaehler) values (77, 7, \"(123)\", 22, 0, \"20240311\", 0)");
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), ExportOutcome::Done);
    // Each of block 1's three samples gets a row for this day, carrying farm 501, its fax number,
    // and tkenn and tagzaehler both 1.
    const auto rows = site().conn().query(
        "select block, edvnr, fax, tkenn, tagzaehler from work_anzeige_print where block=1 and exporttag=\"20240311\"");
    EXPECT_EQ(rows.rowCount(), 3u);
    for (const auto& r : rows.rows()) {
        EXPECT_EQ(r[1].str(), "501");
        EXPECT_EQ(r[2].str(), "0711 4711");
        EXPECT_EQ(r[3].str(), "1");
        EXPECT_EQ(r[4].str(), "1");
    }
    // Farm 502 gets no print rows.
    EXPECT_EQ(site().number("select count(*) from work_anzeige_print where block=2"), 0);
    // The other user's row keeps its crate in brackets unchanged.
    EXPECT_EQ(site().conn().scalar("select kasten from work_anzeige_print where block=77"), "(123)");
}

}  // namespace
}  // namespace palvorin::test
