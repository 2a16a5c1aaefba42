/*
 * Checks the database schema and its default data through the DbTest fixture's connection. The
 * tests cover the column order of the two working tables, the single-row parameter tables and the
 * unusable default accounts, and the width of every crate column. They also check that schema.sql
 * and defaults.sql run again over an existing database and empty its tables, and that both files
 * load through the mariadb command-line client with no output at all. The last test does not use
 * the fixture: it builds and drops its own database from serverParams() and sourceDir().
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "db_fixture.h"

using namespace palvorin;

namespace {

class SchemaTest : public test::DbTest {};

// The bulk loads place values by column position.
TEST_F(SchemaTest, WorkingTablesKeepTheirBindingColumnOrder) {
    // Expected order of work_mkg, compared position by position, so inserting, removing or moving
    // any column in the schema fails this test even when every name still exists.
    const std::vector<std::string> mkg = {
        "Block", "LfdNr", "BNBS", "AE", "SCHART", "FLNR", "KASTEN", "ENTITY", "GEMELK", "MBA",
        "MBM", "MK", "MKT", "MKA", "OHR", "PDatum", "PRM", "PRS", "PRI", "MFR",
        "PRKZ", "LMU", "MTIME", "TNAME", "STNR", "Barcode", "MEreignis", "BlockID", "Status", "UpdKz",
        "KZNAME", "KZSTALLNR", "gemolken", "Status_fla", "mkab", "mkmo", "mkmi", "Prolion"};
    const std::vector<std::string> msc = {
        "Block", "LfdNr", "BATCH", "FLNR", "EP", "FP", "LP", "HST", "ZZ", "Barcode",
        "MSCART", "BlockID", "Status", "UDAT", "GName", "IDAT", "updkz", "MSCID1", "MSCID2", "MSCID3",
        "PHID", "fourier", "Kommentar", "Merkmal1", "Merkmal2", "Merkmal3", "LIMSKasten", "LIMSFlasche",
        "LIMSNummer"};
    // Takes the vector by value and lowercases every name, so the comparison ignores case but not
    // order; the cast to unsigned char keeps std::tolower defined for bytes above 127.
    auto lower = [](std::vector<std::string> v) {
        for (auto& s : v)
            for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return v;
    };
    EXPECT_EQ(lower(conn().columnsOf("work_mkg")), lower(mkg));
    EXPECT_EQ(lower(conn().columnsOf("work_msc")), lower(msc));
}

TEST_F(SchemaTest, SiteDefaultsHoldOneRowOfEachParameterTableAndNoPasswords) {
    // Each of the three parameter tables must hold exactly one row after the defaults load.
    EXPECT_EQ(conn().scalar("select count(*) from konst"), "1");
    EXPECT_EQ(conn().scalar("select count(*) from paramverarb"), "1");
    EXPECT_EQ(conn().scalar("select count(*) from paramerfass"), "1");
    // No built-in password: every account of the defaults is unusable until set up.
    EXPECT_EQ(conn().scalar("select count(*) from user_db where Password not in (\"!\", \"\")"), "0");
    EXPECT_EQ(conn().scalar("select Code2 from iso where code1=\"276\""), "DE");
    // Equal counts mean no kurz value appears twice in the table; the backticks are needed because
    // schema is a reserved word in MariaDB.
    EXPECT_EQ(conn().scalar("select count(*) from `schema`"), conn().scalar("select count(distinct kurz) from `schema`"));
}

// Crate numbers of long farm numbers plus "01" must fit everywhere they travel.
TEST_F(SchemaTest, CrateColumnsHoldElevenCharacters) {
    // Lists crate-like columns, matched by lowercase name, that are narrower than 11 characters in
    // the current database. An empty result passes, and every row found is reported as
    // table.column with its width instead of stopping at the first one.
    const auto rs = conn().query(
        "select table_name, column_name, character_maximum_length from information_schema.columns "
        "where table_schema=database() and lower(column_name) in (\"kasten\",\"batch\",\"batch_msc\","
        "\"limskasten\") and character_maximum_length < 11");
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        ADD_FAILURE() << rs.at(r, 0).str() << "." << rs.at(r, 1).str() << " holds " << rs.at(r, 2).str();
}

// Reads a script from the source tree's sql folder in binary mode, so its bytes reach
// executeScript unchanged.
std::string sqlFile(const char* name) {
    std::ifstream in(test::sourceDir() / "sql" / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A site reset runs the schema over an existing database: every table it
// creates must be dropped first, or the run stops halfway.
TEST_F(SchemaTest, SchemaRunsAgainOverItsOwnTables) {
    const std::string tables =
        "select count(*) from information_schema.tables where table_schema=database()";
    // Table count before the rerun; the same count afterwards means the scripts neither add nor
    // lose a table.
    const std::string before = conn().scalar(tables);
    // Rows put in before the rerun, so the checks below show that these tables are recreated
    // empty.
    conn().execute("insert into ladekontrolle(Datei,Kennung) values(\"MKG.CSV\",\"x\")");
    conn().execute("insert into work_mkg(Block,KASTEN,FLNR) values(1,\"10000\",1)");
    ASSERT_NO_THROW(conn().executeScript(sqlFile("schema.sql")));
    // defaults.sql runs after schema.sql; afterwards konst is back to its single row.
    ASSERT_NO_THROW(conn().executeScript(sqlFile("defaults.sql")));
    EXPECT_EQ(conn().scalar(tables), before);
    EXPECT_EQ(conn().scalar("select count(*) from ladekontrolle"), "0");
    EXPECT_EQ(conn().scalar("select count(*) from work_mkg"), "0");
    EXPECT_EQ(conn().scalar("select count(*) from konst"), "1");
}

// The files must load with the command-line client as an administrator runs them.
TEST(SqlFilesTest, LoadWithTheCommandLineClientWithoutWarnings) {
    const auto params = test::serverParams();
    // The command below connects only through --socket, so without a socket path there is nothing
    // to run.
    if (params.unixSocket.empty()) GTEST_SKIP() << "command-line check needs the socket server";
    // The process id in the name keeps parallel test runs from sharing or dropping each other's
    // database; the leading drop if exists clears a leftover with the same name.
    const std::string db = "pt_cli_" + std::to_string(::getpid());
    const std::string admin = "mariadb --socket=" + params.unixSocket + " -u" + params.user + " ";
    // --show-warnings makes the client print every warning, so a load without warnings shows up as
    // empty output.
    const std::string client = admin + "--default-character-set=utf8mb4 --show-warnings ";
    const auto src = test::sourceDir();
    // The steps are joined with &&, so the first failing step ends the chain and makes the shell's
    // status nonzero.
    const std::string cmd = admin + "-e 'drop database if exists " + db + "; create database " + db + "' && " +
                            client + db + " < " + (src / "sql/schema.sql").string() + " && " + client + db +
                            " < " + (src / "sql/defaults.sql").string() + " && " + admin +
                            "-e 'drop database " + db + "'";
    // stderr is merged into the pipe, so client errors and warnings both end up in out.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int rc = ::pclose(p);
    // Status of the whole shell chain; out is attached so that a failure shows what the client
    // printed.
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "");
}

}  // namespace
