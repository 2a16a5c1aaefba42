// Renaming, merging and deleting crates and batches on small overviews: the
// working-table rows, the marks, the log entries and what the operator is
// told and asked.
#include <filesystem>
#include <fstream>

#include "review/batch_delete.h"
#include "review/batch_merge.h"
#include "review/batch_rename.h"
#include "review_fixture.h"
#include "temp_dir.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
using review::PanelResult;

// Each entry becomes kind/action/block|text1|text2|text3, so a whole log can be compared as one
// vector in the given order.
std::vector<std::string> logLines(const foundation::MemoryEventLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries)
        out.push_back(std::to_string(e.kind) + "/" + std::to_string(e.action) + "/" + std::to_string(e.block) + "|" +
                      e.text1 + "|" + e.text2 + "|" + e.text3);
    return out;
}

// Public: the tables of cases below check through these.
class MaintenanceTest : public ReviewTest {
public:
    using ReviewTest::conn;
    using ReviewTest::st;
    // scalar made public for the case lambdas, which get the test by reference.
    std::string stored(const std::string& sql) { return scalar(sql); }
    // The overview line of a block and crate (or batch), as the grid holds it.
    std::optional<review::OverviewLine> line(std::int64_t block, const std::string& kasten = {}) { return st->select(block, kasten); }
    std::optional<review::OverviewLine> batchLine(const std::string& batch) {
        // Only rows without a crate are batch lines; if there is none the test records a failure
        // and gets nullopt.
        const db::ResultSet rs = conn().query("select block from work_batch_neu where kasten is null and batch=" + db::q(batch));
        if (rs.empty()) {
            ADD_FAILURE() << "no batch line " << batch;
            return std::nullopt;
        }
        // The overview is reopened with a fixed order, so row r is the one found; rememberLine
        // marks it before lineAt reads it.
        st->overview->open("select * from work_batch_neu order by block, kasten, id");
        const db::ResultSet& rows = st->overview->rows();
        for (std::size_t r = 0; r < rows.rowCount(); ++r)
            if (rows.at(r, "batch").str() == batch && rows.at(r, "kasten").isNull()) {
                st->overview->rememberLine(r, 0);
                return review::lineAt(rows, r);
            }
        return std::nullopt;
    }
    // A fresh panel on each call, built on the station's context and rebuild.
    review::BatchRename rename() { return review::BatchRename(*st->ctx, *st->rebuild); }
    // The overview line of a block and crate after a full rebuild: "kasten/batch/status_batch".
    std::string pairing(std::int64_t block, const std::string& kasten) {
        // A crate with no batch paired shows "-" in the middle part.
        return stored("select concat(kasten, '/', ifnull(batch, '-'), '/', status_batch) from work_batch_neu where block=" +
                      db::n(block) + " and kasten=" + db::q(kasten));
    }
};

// ---------------------------------------------------------------- rename

// A crate whose analyses came under another batch number: renaming either
// side brings them together.
class RenameTest : public MaintenanceTest {
protected:
    // Crate 30001 of block 1 has three samples and analyser block 501 three analyses under 30009,
    // so the two do not pair; crate 30002 pairs in block 502, and an extra-field row on 30009
    // shows whether it follows a batch rename.
    void SetUp() override {
        MaintenanceTest::SetUp();
        farm(1, 1001);
        for (int i = 1; i <= 3; ++i) {
            sample(1, "30001", i);
            analysis(501, "30009", i);
        }
        crate(1, 502, "30002", 2);
        conn().execute("insert into work_msc_zusatzfelder (batch_msc, Flasche, folge, wert) values ('30009', 1, 1, 2.5)");
        rebuildAll();
    }
};

TEST_F(RenameTest, ACrateTakesTheNumberOfItsBatch) {
    auto r = rename();
    ASSERT_TRUE(r.open(line(1, "30001"), true));
    EXPECT_EQ(r.title(), "09123456  01");
    EXPECT_TRUE(r.crateEnabled());
    // A crate line without a batch leaves the batch field disabled.
    EXPECT_FALSE(r.batchEnabled()) << "a line without batch";
    r.typeCrate("30009");
    EXPECT_EQ(r.apply(), PanelResult::Closed);
    EXPECT_EQ(r.renameCase(), 5);
    // All three samples take the new number and are set to status 30 with updkz '1'.
    EXPECT_EQ(count("select count(*) from work_mkg where block=1 and kasten='30009' and status=30 and updkz='1'"), 3);
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001'"), 0);
    // One entry for the crate side in block 1 and one for the batch side in analyser block 501.
    EXPECT_EQ(logLines(st->log), (std::vector<std::string>{"6/650/1||30001|30009", "6/660/501||30009|30009"}));
    // SchonUPD is '1' on the renamed line ("30009" followed by "1"), which blocks a second edit of
    // it, as WhatIsRefusedBeforeAnythingChanges shows.
    EXPECT_EQ(stored("select concat(kasten, SchonUPD) from work_batch_neu where block=1 and kasten='30009'"), "300091");
    // A full rebuild is marked due, while the next request is set to partial with level "1".
    EXPECT_TRUE(st->rebuild->fullRebuildDue());
    EXPECT_EQ(st->rebuild->mode(), processing::mode::Partial);
    EXPECT_EQ(st->rebuild->level(), "1");
    rebuildAll();
    // After the rebuild, crate and batch share one line with status_batch 0, and no batch-only
    // line is left.
    EXPECT_EQ(pairing(1, "30009"), "30009/30009/0");
    EXPECT_EQ(count("select count(*) from work_batch_neu where kasten is null"), 0);
}

TEST_F(RenameTest, ABatchTakesTheNumberOfItsCrate) {
    auto r = rename();
    ASSERT_TRUE(r.open(batchLine("30009"), true));
    EXPECT_FALSE(r.crateEnabled());
    r.typeBatch("30001");
    EXPECT_EQ(r.apply(), PanelResult::Closed);
    EXPECT_EQ(r.renameCase(), 5);
    EXPECT_EQ(count("select count(*) from work_msc where block=501 and batch='30001' and status=30"), 3);
    // The extra-field row moves to the new batch number along with the analyses.
    EXPECT_EQ(stored("select batch_msc from work_msc_zusatzfelder"), "30001");
    EXPECT_EQ(logLines(st->log), (std::vector<std::string>{"6/660/501||30009|30001", "6/650/1||30001|30001"}));
    rebuildAll();
    EXPECT_EQ(pairing(1, "30001"), "30001/30001/0");
}

TEST_F(RenameTest, NoPartnerAsksAndNoLeavesTheLineAsItWas) {
    // A placeholder that already carries the new number goes with the rename.
    conn().execute("insert into work_mkg (block, kasten, flnr, status, status_fla) values (1, '30077', 998, 25, 1)");
    auto r = rename();
    ASSERT_TRUE(r.open(line(1, "30001"), true));
    r.typeCrate("30077");
    st->op.expectYesNo("Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)", false);
    // Answering no keeps the panel open and changes nothing: no samples, no mark and no log entry.
    EXPECT_EQ(r.apply(), PanelResult::KeepOpen);
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30001'"), 3);
    EXPECT_EQ(stored("select ifnull(SchonUPD, '') from work_batch_neu where block=1 and kasten='30001'"), "");
    EXPECT_TRUE(st->log.entries.empty());
    st->op.expectYesNo("Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)", true);
    EXPECT_EQ(r.apply(), PanelResult::Closed);
    EXPECT_EQ(r.renameCase(), 6);
    // Three rows carry 30077 afterwards: the three samples, with the placeholder gone.
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30077'"), 3);
    EXPECT_EQ(count("select count(*) from work_mkg where status_fla=1"), 0);
}

TEST_F(RenameTest, WhatIsRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        std::function<void(review::BatchRename&)> type;
        const char* message;
        PanelResult result;
    };
    // An unchanged number or none closes the panel; another crate's number keeps it open for a new
    // entry.
    const Case cases[] = {
        {"nothing typed", [](review::BatchRename&) {}, "Werte nicht verändert !!, Abbruch", PanelResult::Closed},
        {"the same number", [](review::BatchRename& r) { r.typeCrate("30001"); }, "Werte nicht verändert !!, Abbruch",
         PanelResult::Closed},
        {"no number", [](review::BatchRename& r) { r.typeCrate("0"); }, "Keine bzw. leere Eingaben !!, Abbruch",
         PanelResult::Closed},
        {"another crate's number", [](review::BatchRename& r) { r.typeCrate("30002"); }, "Batch-Nummer ist schon vorhanden",
         PanelResult::KeepOpen},
    };
    for (const Case& c : cases) {
        auto r = rename();
        ASSERT_TRUE(r.open(line(1, "30001"), true)) << c.name;
        c.type(r);
        st->op.expectMessage(c.message);
        EXPECT_EQ(r.apply(), c.result) << c.name;
        st->op.verify();
    }
    EXPECT_EQ(count("select count(*) from work_mkg where block=1 and kasten='30001'"), 3);
    EXPECT_EQ(count("select count(*) from work_batch_neu where SchonUPD='1'"), 0);
    EXPECT_TRUE(st->log.entries.empty());

    // A line already marked as changed cannot even be opened.
    conn().execute("update work_batch_neu set SchonUPD='1' where kasten='30001'");
    st->op.expectMessage("Daten wurden bereits geändert");
    auto r = rename();
    EXPECT_FALSE(r.open(line(1, "30001"), true));
}

TEST_F(RenameTest, TheCheckDigitIsAskedForUnlessTheFarmsCratesCarryNone) {
    // 30079 passes the rule, 30077 fails it.
    struct Case {
        int batchart;
        const char* number;
        const char* question;
    };
    const Case cases[] = {
        {2, "30077", "Prüfsumme ist nicht in Ordnung, trotzdem übernehmen? (J/N)"},
        {2, "30079", "Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)"},
        {1, "30077", "Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)"},
    };
    // With PruefIt 'J', batchart 2 asks about a failing check digit first, a passing number goes
    // on to the partner question, and batchart 1 skips the check; answering no keeps the panel
    // open each time.
    conn().execute("update paramverarb set PruefIt='J'");
    for (const Case& c : cases) {
        conn().execute("update work_betriebe set batchart=" + db::n(c.batchart));
        auto r = rename();
        ASSERT_TRUE(r.open(line(1, "30001"), true));
        r.typeCrate(c.number);
        st->op.expectYesNo(c.question, false);
        EXPECT_EQ(r.apply(), PanelResult::KeepOpen) << c.number;
        st->op.verify();
    }
    // Taken over anyway: a full rebuild follows.
    conn().execute("update work_betriebe set batchart=2");
    auto r = rename();
    ASSERT_TRUE(r.open(line(1, "30001"), true));
    r.typeCrate("30077");
    st->op.expectYesNo("Prüfsumme ist nicht in Ordnung, trotzdem übernehmen? (J/N)", true);
    EXPECT_EQ(r.apply(), PanelResult::Closed);
    EXPECT_EQ(r.renameCase(), 3);
    EXPECT_EQ(count("select count(*) from work_mkg where kasten='30077'"), 3);
    // Taking over a failing number sets the next request to Full with level "0" instead of
    // partial.
    EXPECT_EQ(st->rebuild->mode(), processing::mode::Full);
    EXPECT_EQ(st->rebuild->level(), "0");
}

// One crate number in two deliveries: the line renamed gets its own number,
// the other keeps the old one, and both find their batches again.
TEST_F(MaintenanceTest, RenamingOneOfTwoEqualCratesPairsBothAgain) {
    // Both farms deliver crate 30001, and both lines pair with batch 30001 (status_batch 50,
    // checked below), while batch 30002 of block 502 pairs with neither.
    farm(1, 1001);
    farm(2, 1002, "09123457");
    for (int i = 1; i <= 2; ++i) {
        sample(1, "30001", i);
        sample(2, "30001", i);
        analysis(501, "30001", i);
        analysis(502, "30002", i);
    }
    rebuildAll();
    ASSERT_EQ(count("select count(*) from work_batch_neu where kasten='30001' and status_batch=50"), 2);
    auto r = rename();
    ASSERT_TRUE(r.open(line(1, "30001"), true));
    r.typeCrate("30002");
    EXPECT_EQ(r.apply(), PanelResult::Closed);
    EXPECT_EQ(r.renameCase(), 1);
    EXPECT_EQ(count("select count(*) from work_mkg where block=1 and kasten='30002'"), 2);
    // Block 2 keeps 30001 and its samples are set back to status 30, so they pair anew.
    EXPECT_EQ(count("select count(*) from work_mkg where block=2 and kasten='30001' and status=30"), 2);
    // Four entries in this order, with block 2 logged twice.
    EXPECT_EQ(logLines(st->log), (std::vector<std::string>{"6/650/1||30001|30002", "6/650/2||30001|30001",
                                                            "6/660/502||30002|30002", "6/650/2||30001|30001"}));
    rebuildAll();
    EXPECT_EQ(pairing(1, "30002"), "30002/30002/0");
    EXPECT_EQ(pairing(2, "30001"), "30001/30001/0");
}

// ---------------------------------------------------------------- merge

class MergeTest : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 2);
        // The same farm's second delivery.
        conn().execute("insert into work_betriebe (BETRIEB, AE, SCHART, PRD, PRD_orig, PRM, PRS, PRI, MFR, block, EDVNR, "
                       "NameBS, batchart) select BETRIEB, AE, SCHART, PRD, PRD_orig, PRM, PRS, PRI, MFR, 2, EDVNR, NameBS, "
                       "batchart from work_betriebe where block=1");
        crate(2, 502, "30002", 2);
        farm(3, 1003, "09123458");
        crate(3, 503, "30003", 1);
        // Starting konst at 100 makes the number of the merged block predictable.
        conn().execute("update konst set BlockNr=100, ImportNr=100");
        rebuildAll();
    }
    bool merge(std::int64_t block, const std::string& kasten = {}) {
        return review::mergeBlocks(*st->ctx, *st->rebuild, line(block, kasten), true);
    }
};

TEST_F(MergeTest, TheFarmsDeliveriesBecomeOneBlock) {
    // The merged block takes BlockNr plus one, and ImportNr moves to the same value.
    const std::int64_t before = std::stoll(stored("select BlockNr from konst"));
    st->op.expectYesNo("Es werden 2 Blöcke zusammegefasst\rDiese Aktion kann nicht mehr rückgängig gemacht werden. Weiter (J/N) ?",
                       true);
    EXPECT_TRUE(merge(1));
    const std::string fresh = std::to_string(before + 1);
    EXPECT_EQ(stored("select concat(BlockNr, '/', ImportNr) from konst"), fresh + "/" + fresh);
    // Both crates of both blocks, two samples each, end up in the new block.
    EXPECT_EQ(count("select count(*) from work_mkg where block=" + fresh), 4);
    EXPECT_EQ(stored("select group_concat(block) from work_betriebe where EDVNR=1001"), fresh);
    EXPECT_EQ(stored("select group_concat(distinct block) from work_batch_neu where edvnr=1001"), fresh);
    EXPECT_EQ(count("select count(*) from work_batch_neu where edvnr=1003 and block=3"), 1) << "other farms stay";
}

TEST_F(MergeTest, WhatCannotBeMergedIsRefused) {
    struct Case {
        const char* name;
        std::function<void(MaintenanceTest&)> setup;
        std::int64_t block;
        const char* message;
    };
    // Each case breaks one condition on a fresh overview: an unknown farm, a line that is not the
    // farm line, a line already changed, a farm with one block, differing test settings, or
    // duplicate batches.
    const Case cases[] = {
        {"farm unknown", [](MaintenanceTest& t) { t.conn().execute("update work_batch_neu set edvnr=0 where block=1"); }, 1,
         "Es können nur bekannte Betriebe zusammengefasst werden."},
        {"not the farm line", [](MaintenanceTest& t) { t.conn().execute("update work_batch_neu set zeile1=0 where block=1"); },
         1, "Es ist kein Betrieb ausgewählt"},
        {"already changed", [](MaintenanceTest& t) { t.conn().execute("update work_batch_neu set SchonUPD='1' where block=1"); },
         1, "Daten wurden bereits geändert"},
        {"one block only", [](MaintenanceTest&) {}, 3, "augewählter Betrieb nicht doppelt vorhanden "},
        {"other test codes", [](MaintenanceTest& t) { t.conn().execute("update work_batch_neu set prs='N' where block=2"); }, 1,
         "Es können nur Betriebe zusammengefasst werden, die in\rPrüfmethode,-schema. intervall, frequenz und "
         "Nachkontrolle identisch sind."},
        {"duplicate batches",
         [](MaintenanceTest& t) { t.conn().execute("update work_batch_neu set status_batch=50 where edvnr=1001"); }, 1,
         "Betriebe mit doppelten Batches können nicht zusammengefasst werden"},
    };
    for (const Case& c : cases) {
        // Rebuilding before each case undoes the change made by the case before it.
        rebuildAll();
        c.setup(*this);
        st->op.expectMessage(c.message);
        EXPECT_FALSE(merge(c.block)) << c.name;
        st->op.verify();
    }
    rebuildAll();
    st->op.expectYesNo("Es werden 2 Blöcke zusammegefasst\rDiese Aktion kann nicht mehr rückgängig gemacht werden. Weiter (J/N) ?",
                       false);
    // Answering no merges nothing: the farm still has blocks 1 and 2.
    EXPECT_FALSE(merge(1));
    EXPECT_EQ(stored("select group_concat(block order by block) from work_betriebe where EDVNR=1001"), "1,2");
}

// ---------------------------------------------------------------- delete

class DeleteTest : public MaintenanceTest {
public:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // A temporary directory with a puffer folder is registered in verzeichnisse, so buffer
        // files can be created and their removal checked.
        dir = makeTempDir();
        fs::create_directories(dir / "puffer");
        conn().execute("insert into verzeichnisse (bezeichnung, pfad, folge, DatenID) values ('Daten', " +
                       db::q(dir.string()) + ", 1, 14)");
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        crate(1, 502, "30002", 2);
        // A dated sample of the farm: it stays without crate when its crate goes.
        auto dated = sample(1, "30001", 10);
        dated.text("ENTITY", "880022");
        dated.write();
        farm(2, 1002, "09123457");
        crate(2, 503, "30003", 1);
        // An analyser file with two batches that have no crate.
        analysis(509, "30009", 1);
        analysis(509, "30010", 1);
        // BlockID is the fixed prefix followed by the block, the same name bufferFile builds, so
        // each block's buffer file matches its BlockID.
        conn().execute("update work_mkg set BlockID=concat('2024030100000', block)");
        // The farm fields are filled so that clearing them when a block goes can be seen.
        conn().execute("update stamm_adr set Agemelk='A', AMZM='060000', AMZA='173000', APNR='P7'");
        conn().execute("insert into work_msc_zusatzfelder (batch_msc, Flasche, folge, wert) values ('30001', 1, 1, 1), "
                       "('30002', 1, 1, 1), ('30003', 1, 1, 1), ('30009', 1, 1, 1)");
        // One buffer file per block; deleting a whole block removes only its own file.
        for (const char* b : {"1", "2"}) std::ofstream(bufferFile(b)) << "VN880033\r\n";
        rebuildAll();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing in TearDown.
        fs::remove_all(dir, ec);
        MaintenanceTest::TearDown();
    }
    fs::path bufferFile(const std::string& block) {
        return dir / "puffer" / ("2024030100000" + block + "_00000" + block + ".PFR");
    }
    int rows(const std::string& table, const std::string& where) {
        return count("select count(*) from " + table + " where " + where);
    }
    fs::path dir;
};

// One case of the delete panel: the line it opens on, the clicks made, the expected prompts in
// order and the checks after OK.
struct DeleteCase {
    const char* name;
    std::int64_t block;
    const char* kasten;  // "" for a batch line
    const char* clicks;  // M, S, A with + or -
    std::vector<std::pair<char, std::string>> told;  // 'Q' question (answered yes), 'M' message
    std::function<void(DeleteTest&)> check;
};

// Makes gtest print the case name instead of the bytes of the struct.
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteChoice : public DeleteTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteChoice, DeletesWhatTheChoiceSays) {
    const DeleteCase& c = GetParam();
    review::BatchDelete d(*st->ctx, *st->rebuild);
    // An empty crate opens the panel on the batch line of 30009.
    ASSERT_TRUE(d.open(*c.kasten ? line(c.block, c.kasten) : batchLine("30009"), true));
    // Opening the panel already marks a full rebuild as due.
    EXPECT_TRUE(st->rebuild->fullRebuildDue());
    // Clicks are read two characters at a time, a box letter and a sign, so "S-S+A+" unticks, then
    // ticks, the batch box before ticking all.
    for (const char* p = c.clicks; *p; p += 2) {
        const bool on = p[1] == '+';
        if (*p == 'M') d.clickMkg(on);
        if (*p == 'S') d.clickMsc(on);
        if (*p == 'A') d.clickAll(on);
    }
    // All prompts are queued before OK, and every question is answered yes.
    for (const auto& [kind, text] : c.told) {
        if (kind == 'Q') st->op.expectYesNo(text, true);
        else st->op.expectMessage(text);
    }
    // The other farm stays as it was.
    const std::string other = c.block == 2 ? "1" : "2";
    // The farm not deleted from is counted before OK and checked after it.
    const int otherSamples = rows("work_mkg", "block=" + other);
    const int otherAnalyses = rows("work_msc", "batch in (select kasten from work_mkg where block=" + other + ")");
    EXPECT_EQ(d.ok(), PanelResult::Closed);
    st->op.verify();
    c.check(*this);
    EXPECT_EQ(rows("work_mkg", "block=" + other), otherSamples);
    EXPECT_EQ(rows("work_msc", "batch in (select kasten from work_mkg where block=" + other + ")"), otherAnalyses);
}

const DeleteCase kDeleteCases[] = {
    {"1 MKG only",
     1, "30001", "M+",
     {{'Q', "Es wird 1 Kasten gelöscht, weiter ?"}, {'M', "Zugeordneter Kasten wird gelöscht"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_mkg", "kasten='30001'"), 0);
         // The dated sample stays in block 1 with an empty crate, flnr 0 and status 30.
         EXPECT_EQ(t.rows("work_mkg", "block=1 and entity=880022 and kasten='' and flnr=0 and status=30"), 1);
         // The crate's batch stays, set back to status 30 with updkz '1'.
         EXPECT_EQ(t.rows("work_msc", "batch='30001' and status=30 and updkz='1'"), 3);
         // The line is marked both as changed and as deleted.
         EXPECT_EQ(t.rows("work_batch_neu", "kasten='30001' and SchonUPD='1' and geloescht='1'"), 1);
         EXPECT_EQ(t.rows("work_betriebe", "block=1"), 1);
         EXPECT_EQ(logLines(t.st->log), (std::vector<std::string>{"6/620/1||30001| "}));
         EXPECT_EQ(t.st->rebuild->level(), "1");
         // The buffer file stays because block 1 still has crate 30002.
         EXPECT_TRUE(fs::exists(t.bufferFile("1")));
     }},
    {"2 MSC only",
     1, "30001", "S+",
     {{'Q', "Es wird 1 Batch gelöscht, weiter ?"}, {'M', "Zugeordneter Batch wird gelöscht"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_msc", "batch='30001'"), 0);
         EXPECT_EQ(t.rows("work_msc_zusatzfelder", "batch_msc='30001'"), 0);
         // The crate's samples and its dated farm row.
         EXPECT_EQ(t.rows("work_mkg", "kasten='30001' and status=30 and updkz='1'"), 4);
         EXPECT_EQ(logLines(t.st->log), (std::vector<std::string>{"6/630/1||30001| "}));
     }},
    {"3 MKG and MSC",
     1, "30001", "M+S+",
     {{'Q', "Es wird 1 Kasten und 1 Batch gelöscht, weiter ?"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_msc", "batch='30001'"), 0);
         EXPECT_EQ(t.rows("work_mkg", "kasten='30001'"), 0);
         EXPECT_EQ(t.rows("work_mkg", "kasten='30002'"), 2);
         // The batch entry comes before the crate entry.
         EXPECT_EQ(logLines(t.st->log), (std::vector<std::string>{"6/630/1||30001| ", "6/620/1||30001| "}));
     }},
    {"4 MKG and all",
     1, "30001", "M+A+S-",
     {{'Q', "Es werden 2 Kästen und keine Batches gelöscht, weiter ?"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_mkg", "block=1"), 0);
         EXPECT_EQ(t.rows("work_betriebe", "block=1"), 0);
         // Both batches of the block stay (3 + 2 analyses), set back to status 30.
         EXPECT_EQ(t.rows("work_msc", "batch in ('30001', '30002') and status=30"), 5);
         EXPECT_EQ(t.rows("work_batch_neu", "block=1 and SchonUPD='1'"), 2);
         // The farm's fields are cleared for 1001 only, and 1002 keeps its values.
         EXPECT_EQ(t.stored("select concat(Agemelk, AMZM, AMZA, APNR) from stamm_adr where EDVNR=1001"), "");
         EXPECT_EQ(t.stored("select concat(Agemelk, APNR) from stamm_adr where EDVNR=1002"), "AP7");
         EXPECT_FALSE(fs::exists(t.bufferFile("1")));
         EXPECT_TRUE(fs::exists(t.bufferFile("2")));
         EXPECT_EQ(logLines(t.st->log),
                   (std::vector<std::string>{"6/620/1|20240301000001|| ",
                                             "6/640/1||Müller, Hof Ährenfeld/09123456/01/2024-03-01/A/S/4/2//30001/1/30001/;| "}));
     }},
    {"5 MSC and all",
     1, "30001", "S+A+",
     {{'Q', "Es werden keine Kästen und 2 Batches gelöscht, weiter ?"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_msc", "batch in ('30001', '30002')"), 0);
         EXPECT_EQ(t.rows("work_msc_zusatzfelder", "batch_msc in ('30001', '30002')"), 0);
         // Six samples stay: three and two in the crates plus the dated row; the batches without
         // crate stay too.
         EXPECT_EQ(t.rows("work_mkg", "block=1"), 6);
         EXPECT_EQ(t.rows("work_msc", "batch in ('30009', '30010')"), 2);
         EXPECT_EQ(t.rows("work_batch_neu", "block=1 and SchonUPD='1'"), 2);
     }},
    {"6 all three",
     1, "30002", "M+A+",
     {{'Q', "Es werden 2 Kästen und 2 Batches gelöscht, weiter ?"}},
     [](DeleteTest& t) {
         // Ticking all on crate 30002 also removes the batches, since the block holds pairs, and
         // the farm row goes with them.
         EXPECT_EQ(t.rows("work_mkg", "block=1"), 0);
         EXPECT_EQ(t.rows("work_msc", "batch in ('30001', '30002')"), 0);
         EXPECT_EQ(t.rows("work_betriebe", "block=1"), 0);
         EXPECT_EQ(t.rows("work_msc", "batch in ('30009', '30010')"), 2);
         EXPECT_FALSE(fs::exists(t.bufferFile("1")));
     }},
    {"5 on an analyser file without crates takes every batch without crate",
     0, "", "S-S+A+",
     {{'Q', "Es werden keine Kästen und 2 Batches gelöscht, weiter ?"}},
     [](DeleteTest& t) {
         // From the batch line, both batches without crate go while the paired batches stay; the
         // log entry has block 0.
         EXPECT_EQ(t.rows("work_msc", "batch in ('30009', '30010')"), 0);
         EXPECT_EQ(t.rows("work_msc_zusatzfelder", "batch_msc='30009'"), 0);
         EXPECT_EQ(t.rows("work_msc", "batch in ('30001', '30002')"), 5);
         EXPECT_EQ(logLines(t.st->log), (std::vector<std::string>{"6/630/0| Alle nicht zugeordneten ||"}));
     }},
    {"the only crate of a farm takes the farm's block with it",
     2, "30003", "M+",
     {{'Q', "Es wird 1 Kasten gelöscht, weiter ?"}, {'M', "Zugeordneter Kasten wird gelöscht"}},
     [](DeleteTest& t) {
         EXPECT_EQ(t.rows("work_mkg", "block=2"), 0);
         EXPECT_EQ(t.rows("work_betriebe", "block=2"), 0);
         // The farm's fields are cleared and its buffer file removed, because its block is gone.
         EXPECT_EQ(t.stored("select concat(Agemelk, APNR) from stamm_adr where EDVNR=1002"), "");
         EXPECT_FALSE(fs::exists(t.bufferFile("2")));
         EXPECT_EQ(t.rows("work_msc", "batch='30003' and status=30"), 1) << "its batch stays";
         EXPECT_EQ(t.st->log.entries.size(), 4u);  // 620 crate, 670, 620 block, 640
     }},
};

// Runs DeletesWhatTheChoiceSays once for each entry of kDeleteCases.
INSTANTIATE_TEST_SUITE_P(Choices, DeleteChoice, ::testing::ValuesIn(kDeleteCases));

TEST_F(DeleteTest, ThePanelsBoxesFollowTheLine) {
    review::BatchDelete d(*st->ctx, *st->rebuild);
    ASSERT_TRUE(d.open(batchLine("30009"), true));
    // On a batch line only the batch box is ticked, and the crate and all boxes are disabled.
    EXPECT_TRUE(d.msc().checked);
    EXPECT_FALSE(d.mkg().enabled);
    EXPECT_FALSE(d.all().enabled);
    d.cancel();
    ASSERT_TRUE(d.open(line(2, "30003"), true));
    d.clickMkg(true);
    // Block 2 has a single line, so the all box stays disabled.
    EXPECT_FALSE(d.all().enabled) << "the block has one line";
    d.cancel();
    ASSERT_TRUE(d.open(line(1, "30001"), true));
    d.clickMkg(true);
    EXPECT_TRUE(d.all().enabled);
    d.clickAll(true);
    // Ticking all with the crate box ticked also ticks the batch box, which gives choice 6; all
    // with both unticked gives 5.
    EXPECT_TRUE(d.msc().checked) << "a pair in the block: its batches go too";
    EXPECT_EQ(d.choice(), 6);
    d.clickMkg(false);
    d.clickMsc(false);
    d.clickAll(true);
    EXPECT_EQ(d.choice(), 5);
    // With only all left ticked, OK shows "Ungültige Auswahl" and keeps the panel open.
    d.clickMsc(false);
    st->op.expectMessage("Ungültige Auswahl");
    EXPECT_EQ(d.ok(), PanelResult::KeepOpen);
    st->op.verify();
}

TEST_F(DeleteTest, NoAnswerAMissingLineAndAMarkedLineDeleteNothing) {
    // Whole-table counts, to show that nothing below deletes rows.
    const int mkg = rows("work_mkg", "1"), msc = rows("work_msc", "1");
    review::BatchDelete d(*st->ctx, *st->rebuild);
    ASSERT_TRUE(d.open(line(1, "30001"), true));
    d.clickMkg(true);
    d.clickMsc(true);
    st->op.expectYesNo("Es wird 1 Kasten und 1 Batch gelöscht, weiter ?", false);
    // Answering no closes the panel without deleting.
    EXPECT_EQ(d.ok(), PanelResult::Closed);

    ASSERT_TRUE(d.open(line(1, "30001"), true));
    d.clickMkg(true);
    d.clickMsc(true);
    // The line went between opening and "OK".
    conn().execute("delete from work_batch_neu where block=1 and kasten='30001'");
    st->op.expectYesNo("Es wird 1 Kasten und 1 Batch gelöscht, weiter ?", true);
    st->op.expectMessage("Fehler beim löschen");
    EXPECT_EQ(d.ok(), PanelResult::Closed);
    EXPECT_EQ(rows("work_mkg", "1"), mkg);
    EXPECT_EQ(rows("work_msc", "1"), msc);
    EXPECT_TRUE(st->log.entries.empty());

    rebuildAll();
    conn().execute("update work_batch_neu set SchonUPD='1' where kasten='30002'");
    st->op.expectMessage("Daten wurden bereits geändert");
    // A line already marked as changed is refused when the panel opens.
    EXPECT_FALSE(d.open(line(1, "30002"), true));
    st->op.verify();
}

TEST_F(DeleteTest, AFarmWithAnnouncedFollowUpIsAskedAboutItsMark) {
    // With HNK 1 on the farm row and NachK 'N', deleting the whole block asks about the mark; yes
    // sets it to "O", no leaves "N".
    conn().execute("update work_betriebe set HNK=1 where block=1");
    conn().execute("update stamm_adr set NachK='N' where EDVNR=1001");
    for (bool answer : {false, true}) {
        rebuildAll();
        review::BatchDelete d(*st->ctx, *st->rebuild);
        ASSERT_TRUE(d.open(line(1, "30001"), true));
        d.clickMkg(true);
        d.clickAll(true);
        st->op.expectYesNo("Es werden 2 Kästen und 2 Batches gelöscht, weiter ?", true);
        st->op.expectYesNo("Bei diesem Betrieb wurde angemeldete Nachkontrolle gesetzt\rSoll das Kennzeichen "
                           "Nachkontrolle zurückgesetzt werden ?",
                           answer);
        d.ok();
        st->op.verify();
        EXPECT_EQ(stored("select NachK from stamm_adr where EDVNR=1001"), answer ? "O" : "N");
        // The next round needs the farm again.
        if (!answer) {
            // The delete removed the farm row and its crates, so they are built again for the next
            // round.
            conn().execute("insert into work_betriebe (BETRIEB, AE, PRM, PRS, PRI, MFR, PRD, block, EDVNR, HNK, batchart) "
                           "values ('09123456', '01', 'A', 'S', '4', '2', '2024-03-01', 1, 1001, 1, 2)");
            crate(1, 501, "30001", 3);
            crate(1, 502, "30002", 2);
        }
    }
}

TEST_F(DeleteTest, ReadersChangeNothing) {
    // A second station for user 8 with read access on the same parameters; each of the three
    // functions refuses with the message, and no line is marked.
    Station reader(scratch().params(), 8, foundation::AccessRight::Read);
    reader.overview->open("select * from work_batch_neu order by block, kasten, id");
    reader.overview->setVisible(true);
    const auto l = review::selectedLine(*reader.overview);
    for (int i = 0; i < 3; ++i) reader.op.expectMessage("Funktion nicht erlaubt");
    review::BatchDelete d(*reader.ctx, *reader.rebuild);
    EXPECT_FALSE(d.open(l, true));
    review::BatchRename r(*reader.ctx, *reader.rebuild);
    EXPECT_FALSE(r.open(l, true));
    EXPECT_FALSE(review::mergeBlocks(*reader.ctx, *reader.rebuild, l, true));
    reader.op.verify();
    EXPECT_EQ(count("select count(*) from work_batch_neu where SchonUPD='1'"), 0);
}

}  // namespace
}  // namespace palvorin::test
