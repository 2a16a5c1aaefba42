// From files to statuses: a generated delivery of sample and analyser files
// goes through the combined import, the bulk loads and the rebuild; the
// overview must show every farm with the status the delivery calls for.
// The unattended "-i" must leave the same database as the interactive import.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "local_time.h"
#include "foundation/eventlog_db.h"
#include "foundation/startup.h"
#include "foundation/text.h"
#include "gendata/adis_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "import/commands.h"
#include "msc_site.h"
#include "processing/rebuild.h"
#include "processing/status_counts.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using gendata::FarmFault;

// Shared by the generator, the analyser lines and fixedNow, so dates in the files and the run's
// clock agree.
constexpr const char* kToday = "20240308";

struct Delivery {
    gendata::Delivery model;
    std::vector<gendata::MscBatchModel> batches;
    std::set<std::string> droppedCrates;  // crates with a bottle the analyser lost
};

// Six farms: three clean, one whose crate lost a bottle at the analyser,
// one unknown, one with an invalid test date, one with a bad milking code.
Delivery makeDelivery() {
    // The fixed seeds make the delivery repeatable. The zero rates turn off dated samples, odd
    // names and every analyser irregularity, so statuses differ only through the chosen faults and
    // the dropped bottle.
    gendata::Options o;
    o.seed = 7;
    o.today = kToday;
    o.samplesPerFarm = 24;
    o.datedPerMille = 0;
    o.oddNamePerMille = 0;
    Delivery d;
    d.model = gendata::generateCases(o, {FarmFault::None, FarmFault::None, FarmFault::None, FarmFault::None,
                                         FarmFault::UnknownFarm, FarmFault::InvalidTestDate,
                                         FarmFault::BadMilkingCode});
    gendata::MscOptions m;
    m.seed = 7;
    m.missingPerMille = m.duplicatePerMille = m.notAvailablePerMille = m.noLimsPerMille = m.phOutPerMille = 0;
    d.batches = gendata::analyserBatches(d.model, m);
    // The analyser lost bottle 2 of farm 3's first crate.
    const std::string lost = d.model.farms[3].samples.at(1).labCrate;
    for (auto& b : d.batches) {
        if (b.batch != lost) continue;
        std::erase_if(b.records, [](const gendata::MscRecordModel& r) { return r.bottle == 2; });
        d.droppedCrates.insert(lost);
    }
    return d;
}

// The overview status a farm must end with.
int expectedStatus(const gendata::Farm& f, const std::set<std::string>& droppedCrates) {
    // A status the generator sets for a fault wins. Otherwise a farm waits at 20 if a sample lies
    // in a crate that lost a bottle or has yield 0, and is ready at 0.
    if (f.expectedStatus != 0) return f.expectedStatus;
    for (const auto& s : f.samples) {
        if (droppedCrates.count(s.labCrate) || s.yield == 0) return 20;
    }
    return 0;
}

class EndToEndTest : public test::ImportSiteTest {
protected:
    void SetUp() override {
        ImportSiteTest::SetUp();
        // Every time the import reads comes from fixedNow, so runs on different days give the same
        // rows.
        ctx().now = [] { return fixedNow(); };
        delivery = makeDelivery();
        mkgDir = source(1, "mkg", "*.mkg");
        mscDir = source(2, "msc", "*.TXT");
        addDirectory(15, (tmp() / "export").string(), "", "N");
        addDirectory(13, tmp().string(), "", "N");
        // Master data goes in before the files are written, so the import finds every farm it
        // knows.
        for (const auto& s : gendata::masterDataStatements(delivery.model)) conn().execute(s);
        gendata::writeSampleFiles(delivery.model, mkgDir);
        for (const auto& b : delivery.batches)
            writeFile(mscDir / b.fileName, gendata::analyserLine(b, kToday) + "\r\n");
    }

    static std::chrono::system_clock::time_point fixedNow() { return test::localTime(2024, 3, 8, 14); }

    // Farm number -> status_betr of its farm line.
    std::map<std::string, int> overviewStatuses() {
        std::map<std::string, int> out;
        // zeile1=1 picks each farm's own line of the overview.
        const auto rs = conn().query("select betrieb, status_betr from work_batch_neu where zeile1=1");
        for (const auto& r : rs.rows()) out[r[0].str()] = int(r[1].toInt());
        return out;
    }

    Delivery delivery;
    fs::path mkgDir, mscDir;
};

TEST_F(EndToEndTest, FilesToStatuses) {
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportHost host;
    ImportCommands commands(ctx(), rebuild, host);
    // The interactive import shows messages along the way; the test accepts any of them.
    op.tolerateMessages();
    ASSERT_EQ(commands.importButton(), CommandOutcome::Done) << commands.lastError();

    // All sources and the work folder end empty, and each kind's kept copy is numbered 001.
    EXPECT_TRUE(fs::is_empty(mkgDir));
    EXPECT_TRUE(fs::is_empty(mscDir));
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_TRUE(fs::exists(load() / "MKG_001.CSV"));
    EXPECT_TRUE(fs::exists(load() / "MSC_001.CSV"));
    EXPECT_TRUE(fs::exists(load() / "MSCZU_001.CSV"));

    int bottles = 0;
    for (const auto& b : delivery.batches) bottles += int(b.records.size());
    // Rows with flnr 995 are left out; the rest must equal the records written, so the dropped
    // bottle adds no row.
    EXPECT_EQ(number("select count(*) from work_msc where flnr<>995"), bottles);

    const auto statuses = overviewStatuses();
    int fertig = 0, warten = 0, fehler = 0;
    for (const auto& f : delivery.model.farms) {
        const int want = expectedStatus(f, delivery.droppedCrates);
        const auto it = statuses.find(f.farmNumber);
        ASSERT_NE(it, statuses.end()) << "farm " << f.farmNumber << " (" << gendata::name(f.fault) << ")";
        EXPECT_EQ(it->second, want) << "farm " << f.farmNumber << " (" << gendata::name(f.fault) << ")";
        (want == 0 ? fertig : want <= 20 ? warten : fehler)++;
    }
    EXPECT_GE(fertig, 1);
    EXPECT_GE(warten, 1);
    EXPECT_GE(fehler, 3);
    EXPECT_EQ(op.panels[2], processing::statusCountsText({fertig, warten, fehler, 0}));

    // The sender keeps its umlauts and ß from the file through work_betriebe to the overview's text.
    const std::string sender = foundation::removeChar(delivery.model.files[0].sender, " ");
    ASSERT_EQ(sender, "PrüfringSüd-Weiß");
    EXPECT_EQ(number("select count(*) from work_betriebe where SN=" + db::q(sender)),
              int(delivery.model.farms.size()));
    const db::ResultSet& rows = overview.rows();
    const int sn = rows.columnIndex("sn"), line1 = rows.columnIndex("zeile1");
    int shown = 0;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        // Only farm lines with a sender are compared, and each must carry the unchanged sender.
        if (rows.at(r, std::size_t(line1)).toInt() != 1 || rows.at(r, std::size_t(sn)).isNull()) continue;
        EXPECT_EQ(rows.at(r, std::size_t(sn)).str(), sender);
        ++shown;
    }
    EXPECT_EQ(shown, int(delivery.model.farms.size()));

    // The bottle the analyser lost is the one unmatched sample of its crate.
    const std::string lost = *delivery.droppedCrates.begin();
    // Status 22 marks the sample whose bottle never reached the analyser, and it is the only one
    // in its crate.
    EXPECT_EQ(number("select status from work_mkg where kasten=" + db::q(lost) + " and flnr=2"), 22);
    EXPECT_EQ(number("select count(*) from work_mkg where kasten=" + db::q(lost) + " and status=22"), 1);
}

// Every row of the tables an import fills, as text, without the moments of writing.
std::vector<std::string> dump(db::Connection& conn, const std::string& root) {
    std::vector<std::string> out;
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"work_mkg", "*"},
        {"work_msc", "*"},
        {"work_msc_zusatzfelder", "*"},
        {"work_betriebe", "*"},
        {"work_batch_neu", "*"},
        {"konst", "*"},
        {"logdaten", "art_id, aktions_id, Block, Text1, Text2, Text3, Text4"}};
    for (const auto& [table, cols] : tables) {
        // Each table's rows are read as text, with NULL spelled out, so the two databases compare
        // as strings.
        const auto rs = conn.query("select " + cols + " from " + table);
        std::vector<std::string> rows;
        for (const auto& r : rs.rows()) {
            std::string line = table + ":";
            for (const auto& v : r) line += (v.isNull() ? std::string("NULL") : v.str()) + "|";
            // The logs name the folders of their own site.
            for (auto at = line.find(root); at != std::string::npos; at = line.find(root)) line.replace(at, root.size(), "SITE");
            rows.push_back(line);
        }
        // Sorting makes each table's part independent of the order the server returns rows in.
        std::sort(rows.begin(), rows.end());
        out.insert(out.end(), rows.begin(), rows.end());
    }
    return out;
}

TEST_F(EndToEndTest, UnattendedImportLeavesTheSameDatabase) {
    // Interactive: the "&Import" command with its messages, logging into the database.
    {
        // Logging into the database puts this run's log rows into logdaten, where dump compares
        // them with the unattended run's.
        foundation::DbEventLog dbLog(scratch().params(), op);
        foundation::Context interactive{.db = conn(), .op = op, .log = dbLog, .userName = "LABOR"};
        interactive.now = [] { return fixedNow(); };
        processing::Overview overview(conn());
        processing::Rebuild rebuild(overview);
        ImportHost host;
        ImportCommands commands(interactive, rebuild, host);
        op.tolerateMessages();
        ASSERT_EQ(commands.importButton(), CommandOutcome::Done);
    }
    // Unattended: "-i" through the start-up, on a second site with the same delivery.
    test::ScratchDatabase second;
    // The second site has its own database and folder tree; only the delivery and the fixed clock
    // are shared.
    const fs::path site = test::makeTempDir();
    const fs::path data2 = site / "daten";
    fs::create_directories(data2);
    auto& c2 = second.conn();
    // Registers one folder of the given kind in verzeichnisse of the second database, creating it
    // first.
    auto dir = [&](int kind, const fs::path& p, const std::string& filter) {
        fs::create_directories(p);
        c2.execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Test\"," +
                   db::q(p.string()) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
    };
    c2.execute("update paramverarb set DateiRuhe=0");
    dir(14, data2, "");
    dir(1, site / "mkg", "*.mkg");
    dir(2, site / "msc", "*.TXT");
    dir(15, site / "export", "");
    dir(13, site, "");
    for (const auto& s : gendata::masterDataStatements(delivery.model)) c2.execute(s);
    gendata::writeSampleFiles(delivery.model, site / "mkg");
    for (const auto& b : delivery.batches)
        writeFile(site / "msc" / b.fileName, gendata::analyserLine(b, kToday) + "\r\n");
    const auto p = test::serverParams();
    // Start-up reads its server connection from this ini file in the program folder.
    platform::writeTextFile(site / "mysqllab.ini", {"HOST=" + p.host, "USER=" + p.user, "PASSWORT=" + p.password,
                                                    "PORT=" + std::to_string(p.port)});
    foundation::StartupEnv env;
    env.programDir = site;
    env.args = {"palvorin", site.string(), "-i"};
    env.database = second.name();
    env.unixSocket = p.unixSocket;
    env.now = [] { return fixedNow(); };
    // The free-space check always sees 100000, so it cannot stop the run.
    env.freeSpace = [](std::string_view) { return std::optional<std::uint64_t>(100000); };
    test::ScriptedOperator quiet;
    struct NoView : foundation::StartupView {
        // No login dialog is answered; the "-i" run must get through without one.
        std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
    } view;
    foundation::Startup startup(env, quiet);
    processing::Overview overview(startup.db());
    processing::Rebuild rebuild(overview);
    // The start-up calls this hook for the import, with the Rebuild built on the start-up's own
    // database.
    startup.hooks.runImport = [&](foundation::Context& c) { return runAutomaticImport(c, rebuild); };
    ASSERT_TRUE(startup.create());
    const auto r = startup.activate(view);
    startup.shutdown();
    EXPECT_EQ(r.state, foundation::StartState::Finished);
    EXPECT_EQ(r.exitCode, 0);
    // front() is read only when the check fails, that is when a message exists.
    EXPECT_TRUE(quiet.messages.empty()) << quiet.messages.front();

    // Each site's log folder is replaced by SITE in the dump, so only rows that differ in content
    // stay apart.
    const auto a = dump(conn(), foundation::logPath(tmp().string()));
    const auto b = dump(c2, foundation::logPath(site.string()));
    fs::remove_all(site);
    // A near-empty dump would make the comparison pass without meaning anything.
    ASSERT_GT(a.size(), 100u);
    std::vector<std::string> onlyA, onlyB;
    // onlyA holds rows the interactive import left that the unattended one did not, and onlyB the
    // reverse.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    EXPECT_EQ(onlyA, std::vector<std::string>{}) << "only after the interactive import";
    EXPECT_EQ(onlyB, std::vector<std::string>{}) << "only after the unattended import";
}

// "-i" that finished but rejected a file ends with a status of its own and
// names the file and the reason on its error channel.
TEST_F(EndToEndTest, RejectedFileGivesItsOwnExitStatus) {
    // An empty sample file is rejected while the rest of the delivery imports.
    writeFile(mkgDir / "leer.mkg", "");
    const auto p = test::serverParams();
    platform::writeTextFile(tmp() / "mysqllab.ini", {"HOST=" + p.host, "USER=" + p.user, "PASSWORT=" + p.password,
                                                     "PORT=" + std::to_string(p.port)});
    foundation::StartupEnv env;
    env.programDir = tmp();
    env.args = {"palvorin", tmp().string(), "-i"};
    env.database = scratch().name();
    env.unixSocket = p.unixSocket;
    env.now = [] { return fixedNow(); };
    env.freeSpace = [](std::string_view) { return std::optional<std::uint64_t>(100000); };
    test::ScriptedOperator quiet;
    quiet.tolerateMessages();
    struct NoView : foundation::StartupView {
        std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
    } view;
    foundation::Startup startup(env, quiet);
    processing::Overview overview(startup.db());
    processing::Rebuild rebuild(overview);
    startup.hooks.runImport = [&](foundation::Context& c) { return runAutomaticImport(c, rebuild); };
    ASSERT_TRUE(startup.create());
    const auto r = startup.activate(view);
    startup.shutdown();
    EXPECT_EQ(r.state, foundation::StartState::Finished);
    EXPECT_EQ(r.exitCode, foundation::exit_code::FilesRejected);
    // The rejected file is the only entry in the fehler folder, under the name it was kept with.
    const auto kept = fs::directory_iterator(data() / "fehler")->path().filename().string();
    const std::string text = "Datei abgewiesen nach fehler/" + kept + " (geliefert: " +
                             foundation::logPath((mkgDir / "leer.mkg").string()) + "): Datei ist leer";
    EXPECT_NE(std::find(quiet.messages.begin(), quiet.messages.end(), text), quiet.messages.end()) << text;
    // Everything else was imported as usual.
    EXPECT_TRUE(fs::is_empty(mkgDir));
    EXPECT_EQ(number("select count(*) from work_betriebe"), int(delivery.model.farms.size()));
}

// A sample import that stopped early (here: no dictionary rows of its year)
// ends an unattended run with a failure; its files wait in "\work".
TEST_F(EndToEndTest, SampleImportStoppedEarlyIsNoSuccess) {
    // With the dictionary rows moved to a year the import does not ask for, the sample import
    // stops early and its files stay in work.
    conn().execute("update paramverarb set ADISEND=\"N\"");
    conn().execute("update aded_ddeddi set adrjahr=\"2002\"");
    ctx().unattended = true;
    op.tolerateMessages();
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    EXPECT_FALSE(runAutomaticImport(ctx(), rebuild));
    EXPECT_NE(std::find(op.messages.begin(), op.messages.end(), std::string(kImportAborted)), op.messages.end());
    // One file per delivered sample file remains in work.
    EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()),
              std::ptrdiff_t(delivery.model.files.size()));
}

TEST_F(EndToEndTest, FailedImportStepEndsTheUnattendedRunWithItsReason) {
    fs::create_directories(work());
    // A leftover in work stops the first step, and the unattended run returns false.
    writeFile(work() / "20240301000001.mkg", "x");
    ctx().unattended = true;
    op.expectMessage(workFolderMessage(function_name::AdisAddresses));
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    EXPECT_FALSE(runAutomaticImport(ctx(), rebuild));
}

}  // namespace
}  // namespace palvorin::import
