/*
 * Checks how old log rows leave the `logdaten` table. `logExportPlan` turns a year, a month and a
 * number of months to keep into a cut-off date, the month that names the files and the current
 * month. `exportOldLogEntries` uses that plan to append rows older than the cut-off to per-kind
 * files and deletes only the rows that were written. The fixture seeds the parameters and rows
 * through SQL, then checks counts, files and messages. Further tests cover the one-year clean-up,
 * the acceptance of staged corrections and the `DbEventLog` writer.
 */
#include "local_time.h"
#include "foundation/logexport.h"

#include <ctime>

#include "db/literal.h"
#include "db_fixture.h"
#include "foundation/eventlog_db.h"
#include "platform/codec.h"
#include "scripted_operator.h"
#include "temp_dir.h"

namespace palvorin::foundation {
namespace {

// Midnight local time of the given day, used as the "now" of each export run.
std::chrono::system_clock::time_point at(int y, int m, int d) { return test::localTime(y, m, d); }

// The cut-off is the first day of the month `keep` months back, and the file month is the month
// before it. For example, 2024-02 with keep 3 gives a cut-off of 2023-11-01 and file month 202310;
// keep 0 leaves the cut-off at the current month's start.
TEST(LogExportPlan, CutOffAndFileMonth) {
    struct Case {
        int y, m, keep;
        const char* cutoff;
        int file;
    } cases[] = {
        {2024, 2, 3, "2023-11-01 00:00:00", 202310},
        {2024, 5, 3, "2024-02-01 00:00:00", 202401},  // cut-off January: file of December
        {2024, 4, 3, "2024-01-01 00:00:00", 202312},
        {2024, 1, 0, "2024-01-01 00:00:00", 202312},
        {2024, 2, 14, "2022-12-01 00:00:00", 202211},  // more than a year back
        {2024, 12, 12, "2023-12-01 00:00:00", 202311},
    };
    for (const auto& c : cases) {
        const auto p = logExportPlan(c.y, c.m, c.keep);
        EXPECT_EQ(p.cutoff, c.cutoff) << c.y << "-" << c.m << " keep " << c.keep;
        EXPECT_EQ(p.fileMonth, c.file) << c.y << "-" << c.m << " keep " << c.keep;
        // `current` is encoded as y*100+m, for example 202402, the same form as the file month.
        EXPECT_EQ(p.current, c.y * 100 + c.m);
    }
}

class LogExportTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir_ = test::makeTempDir();
        // A `MaxLogMonate` of 3 makes a run on 2024-02-15 cut at 2023-11-01. `ExportLogMonate`=0
        // means no month has been exported yet, so the first run is not skipped.
        conn().execute("update paramverarb set MaxLogMonate=3, ExportLogMonate=0");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        DbTest::TearDown();
    }
    // Inserts one row of the given kind with action 110, Block 7 and single-space Text2..Text4.
    // The values reach the SQL only through `db::n` and `db::q`.
    void entry(int kind, const char* datum, const char* text1 = "t") {
        conn().execute("insert into logdaten(art_id,aktions_id,datum,Block,Text1,Text2,Text3,Text4) values(" +
                       db::n(kind) + ",110," + db::q(datum) + ",7," + db::q(text1) + ",\" \",\" \",\" \")");
    }
    // The argument is pasted in as a raw SQL condition, so callers pass fixed test fragments only.
    std::string count(const std::string& where) { return conn().scalar("select count(*) from logdaten where " + where); }

    std::filesystem::path dir_;
};

// At 2024-02-15 with 3 months kept, rows before 2023-11-01 of kinds 1 and 2 go to
// `import_202310.log` and `export_202310.log`, in that order.
TEST_F(LogExportTest, OldEntriesOfNamedKindsGoToFilesAndOnlyThenLeave) {
    entry(1, "2023-10-31 23:59:59", "Datei übernommen");
    entry(1, "2023-11-01 00:00:00");  // the cut-off itself stays
    entry(2, "2023-09-01 08:00:00");
    entry(3, "2023-01-01 08:00:00");  // no file name for kind 3: stays
    entry(0, "2023-01-01 08:00:00");  // open import errors are never exported
    test::ScriptedOperator op;
    const auto r = exportOldLogEntries(conn(), op, dir_, at(2024, 2, 15));
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(r.written.size(), 2u);
    EXPECT_EQ(r.written[0], dir_ / "import_202310.log");
    EXPECT_EQ(r.written[1], dir_ / "export_202310.log");
    EXPECT_EQ(count("art_id=1"), "1");
    EXPECT_EQ(count("art_id=2"), "0");
    EXPECT_EQ(count("art_id in (0,3)"), "2");
    // The run records the current month, which later lets a second run in that month skip.
    EXPECT_EQ(conn().scalar("select ExportLogMonate from paramverarb"), "202402");

    const std::string bytes = platform::readFileBytes(dir_ / "import_202310.log");
    const auto lines = platform::splitLines(bytes);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "sort_id;art_id;datum;aktions_id;Block;Text1;Text2;Text3;Text4;");
    // The row is written with a single byte for the umlaut rather than UTF-8, with fields
    // separated by ';' and a trailing ';'.
    EXPECT_TRUE(lines[1].ends_with(";1;2023-10-31 23:59:59;110;7;Datei \xfc" "bernommen; ; ; ;")) << lines[1];
    // Lines end in CRLF even on this platform.
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
}

TEST_F(LogExportTest, SecondStartInTheSameMonthDoesNotExportAgain) {
    entry(1, "2023-10-01 10:00:00");
    test::ScriptedOperator op;
    EXPECT_TRUE(exportOldLogEntries(conn(), op, dir_, at(2024, 2, 1)).ran);
    entry(1, "2023-10-02 10:00:00");
    // `ExportLogMonate` already holds 202402, so nothing runs and the row from 2023-10-02 stays.
    const auto again = exportOldLogEntries(conn(), op, dir_, at(2024, 2, 28));
    EXPECT_FALSE(again.ran);
    EXPECT_EQ(count("art_id=1"), "1");
    // The next month appends, with its own header, to that month's file.
    entry(1, "2023-11-05 10:00:00");
    // In March the cut-off moves to 2023-12-01 and the file month to 202311. Both the leftover
    // October row and the November row go into that one file: a header plus 2 rows makes 3 lines.
    EXPECT_TRUE(exportOldLogEntries(conn(), op, dir_, at(2024, 3, 1)).ran);
    EXPECT_EQ(platform::readLines(dir_ / "import_202311.log").size(), 3u);
    EXPECT_EQ(count("art_id=1"), "0");
}

TEST_F(LogExportTest, ExistingFileIsAppendedTo) {
    // An existing file keeps its content, and the header and row are appended after it, giving 3
    // lines.
    platform::writeTextFile(dir_ / "import_202310.log", {"alt;"});
    entry(1, "2023-10-01 10:00:00");
    test::ScriptedOperator op;
    exportOldLogEntries(conn(), op, dir_, at(2024, 2, 1));
    const auto lines = platform::readLines(dir_ / "import_202310.log");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "alt;");
}

TEST_F(LogExportTest, FileThatCannotBeWrittenKeepsItsRows) {
    entry(1, "2023-10-01 10:00:00");
    entry(2, "2023-10-01 10:00:00");
    // Renames the file of kind 2 to a name that climbs out of the folder.
    conn().execute("update schl_texte set text=\"../weg\" where art_id=10 and code=2");
    test::ScriptedOperator op;
    op.tolerateMessages();
    const auto missing = dir_ / "nicht-da";
    // The target folder does not exist, so both files fail, both kinds are reported as kept, and
    // each failure shows one message.
    const auto r = exportOldLogEntries(conn(), op, missing, at(2024, 2, 1));
    EXPECT_EQ(r.keptKinds, (std::vector<int>{1, 2}));
    EXPECT_EQ(count("art_id in (1,2)"), "2");
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[0], "Log-Export: Datei " + (missing / "import_202310.log").string() +
                                  " --> Fehler-Nr 3\rDie Einträge bleiben in der Datenbank.");
    // A name that would leave the folder is refused, not followed.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "weg_202310.log"));
}

// On 2024-02-15 the clean-up removes rows older than 2023-02-15 of kinds 0 and 3. The kind-1 row
// stays because only the export may delete it.
TEST_F(LogExportTest, OneYearCleanUpSparesKindsTheExportStillOwes) {
    entry(0, "2023-02-14 10:00:00");
    entry(3, "2023-02-14 10:00:00");
    entry(1, "2023-02-14 10:00:00");  // has a file: leaves only through it
    entry(0, "2023-02-16 10:00:00");  // younger than a year
    deleteOldLogEntries(conn(), at(2024, 2, 15));
    EXPECT_EQ(count("datum < \"2023-02-15\""), "1");
    EXPECT_EQ(count("art_id=1"), "1");
    EXPECT_EQ(count("art_id=0"), "1");
}

// Rows of kind 70 become kind 7; the kind-0 row is left alone.
TEST_F(LogExportTest, AcceptMovesStagedCorrections) {
    entry(70, "2024-01-01 10:00:00");
    entry(70, "2024-01-01 10:00:00");
    entry(0, "2024-01-01 10:00:00");
    acceptStagedCorrections(conn());
    EXPECT_EQ(count("art_id=7"), "2");
    EXPECT_EQ(count("art_id=70"), "0");
}

// The writer connects lazily on its first `write`. Quotes, backslashes and semicolons arrive
// unchanged, and an empty text is stored as a single space.
TEST_F(LogExportTest, WriterTakesRawValuesOnItsOwnConnection) {
    test::ScriptedOperator op;
    DbEventLog log(scratch().params(), op);
    EXPECT_FALSE(log.isOpen());
    log.write(0, 120, 0, "C:\\daten\\\"x\".msc", "", "O'Brien; drop table logdaten");
    EXPECT_TRUE(log.isOpen());
    const auto rs = conn().query("select * from logdaten");
    ASSERT_EQ(rs.rowCount(), 1u);
    EXPECT_EQ(rs.at(0, "Block").str(), "0");
    EXPECT_EQ(rs.at(0, "Text1").str(), "C:\\daten\\\"x\".msc");
    EXPECT_EQ(rs.at(0, "Text2").str(), " ");
    EXPECT_EQ(rs.at(0, "Text3").str(), "O'Brien; drop table logdaten");
    EXPECT_FALSE(rs.at(0, "datum").isNull());
}

// The unknown database makes the first `write` show the server message and throw `Terminate`.
TEST_F(LogExportTest, WriterThatCannotConnectEndsTheProgram) {
    test::ScriptedOperator op;
    db::ConnectParams p = scratch().params();
    p.database = "gibt_es_nicht_xyz";
    DbEventLog log(p, op);
    op.expectMessage("MySQL-Server ist womöglich nicht gestartet, bitte starten und noch einmal versuchen");
    EXPECT_THROW(log.write(1, 110, 1, "x"), Terminate);
}

}  // namespace
}  // namespace palvorin::foundation
