/*
 * Tests db::Connection against the scratch database that DbTest provides. They cover literals
 * built by db::q, db::n and db::ident; result sets with column order and case-insensitive names;
 * the session's SQL mode and character set; error details; scripts; and LOAD DATA LOCAL INFILE
 * limited to a load folder. Each fixture creates its own table in SetUp after DbTest::SetUp.
 * LoadDataTest also makes a temporary folder named after the scratch database and removes it in
 * TearDown before DbTest::TearDown.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "db/connection.h"
#include "db_fixture.h"

using namespace palvorin;

namespace {

class ConnectionTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        conn().execute("create table t_lit (id int auto_increment primary key, txt varchar(100), num int, "
                       "d date)");
    }
};

TEST_F(ConnectionTest, LiteralsRoundTripAwkwardText) {
    // The cases cover quotes, backslashes, umlauts, control characters and an embedded NUL; the
    // explicit length of 8 keeps the bytes after the NUL. The last case would end the literal
    // early unless quotes and backslashes are escaped.
    const std::vector<std::string> cases = {
        "",
        "plain",
        "with \"double\" quotes",
        "single ' quote",
        "back\\slash and trailing \\",
        "semi;colon;",
        "Müller Größe Ärger ÖÜß €",
        "line\nbreak\r\nand tab\t",
        std::string("nul\0byte", 8),
        "\\\"; drop table t_lit; --",
    };
    for (const auto& value : cases) {
        conn().execute("insert into t_lit (txt) values (" + db::q(value) + ")");
        // The id of the row just inserted is used to read back exactly that value.
        const auto id = conn().lastInsertId();
        EXPECT_EQ(conn().scalar("select txt from t_lit where id=" + db::n(id)), value) << value;
        // The same literal used in a where clause must match exactly one row, because every case
        // differs from the others.
        EXPECT_EQ(conn().scalar("select count(*) from t_lit where txt=" + db::q(value)), "1") << value;
    }
}

TEST_F(ConnectionTest, ColumnsKeepServerOrderAndNamesAreCaseInsensitive) {
    conn().execute("insert into t_lit (txt, num, d) values (\"a\", 7, \"2026-01-31\")");
    auto rs = conn().query("select num, txt, d, NULL as nix from t_lit");
    ASSERT_EQ(rs.rowCount(), 1u);
    // The columns come back in select order, not in table order.
    EXPECT_EQ(rs.columns(), (std::vector<std::string>{"num", "txt", "d", "nix"}));
    EXPECT_EQ(rs.at(0, "TXT").str(), "a");
    // Column lookup ignores case, so "TXT" and "Num" both find their columns.
    EXPECT_EQ(rs[0]["Num"].toInt(), 7);
    EXPECT_EQ(rs.at(0, 2).str(), "2026-01-31");
    // A NULL reports isNull and reads as "".
    EXPECT_TRUE(rs.at(0, "nix").isNull());
    EXPECT_EQ(rs.at(0, "nix").str(), "");
    EXPECT_EQ(conn().columnsOf("t_lit"), (std::vector<std::string>{"id", "txt", "num", "d"}));
}

TEST_F(ConnectionTest, SessionAllowsTheImplicitConversionsTheStatementsUse) {
    // None of these modes may be set, because the statements rely on the lax conversions checked
    // below.
    const std::string mode = conn().scalar("select @@session.sql_mode");
    for (const char* banned : {"STRICT", "ANSI_QUOTES", "ONLY_FULL_GROUP_BY", "NO_BACKSLASH_ESCAPES"})
        EXPECT_EQ(mode.find(banned), std::string::npos) << mode;
    EXPECT_EQ(conn().scalar("select @@session.character_set_client"), "utf8mb4");
    // Empty text counts as 0 in arithmetic and sorts below "0".
    EXPECT_EQ(conn().scalar("select \"\"+900"), "900");
    EXPECT_EQ(conn().scalar("select \"\"<\"0\""), "1");
    // A non-numeric text into an int column is converted, not refused.
    EXPECT_EQ(conn().execute("insert into t_lit (num) values (\"12x\")"), 1u);
}

TEST_F(ConnectionTest, ErrorsCarryTheServerText) {
    try {
        conn().execute("select * from no_such_table");
        FAIL() << "no error";
    } catch (const db::DbError& e) {
        // 1146 is the server's error code for a missing table, and the failing statement is kept
        // in the error.
        EXPECT_EQ(e.code(), 1146u);
        EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos);
        EXPECT_EQ(e.statement(), "select * from no_such_table");
    }
}

TEST_F(ConnectionTest, AffectedRowsAndScript) {
    conn().executeScript("insert into t_lit (num) values (1); insert into t_lit (num) values (2);\n"
                         "-- a comment\ninsert into t_lit (num) values (3);");
    // The script inserted 1, 2 and 3, so the rows with 2 and 3 are updated and 2 rows are
    // affected.
    EXPECT_EQ(conn().execute("update t_lit set num=num+1 where num>=2"), 2u);
    EXPECT_EQ(conn().affectedRows(), 2u);
    EXPECT_THROW(conn().executeScript("insert into t_lit (num) values (4); bogus statement;"), db::DbError);
    // The connection is usable afterwards and back in single-statement mode.
    EXPECT_EQ(conn().scalar("select count(*) from t_lit"), "4");
    EXPECT_THROW(conn().execute("select 1; select 2"), db::DbError);
}

TEST(LiteralTest, NumbersAreBareAndIdentifiersChecked) {
    // Numbers are written bare, while q quotes even an integer. ident accepts only a plain
    // identifier and throws on anything else, including an empty name.
    EXPECT_EQ(db::n(42), "42");
    EXPECT_EQ(db::n(-7LL), "-7");
    EXPECT_EQ(db::n(2.5), "2.5");
    EXPECT_EQ(db::q(std::int64_t{12}), "\"12\"");
    EXPECT_EQ(db::q("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(db::ident("work_mkg"), "work_mkg");
    EXPECT_THROW(db::ident("work_mkg; drop"), std::invalid_argument);
    EXPECT_THROW(db::ident(""), std::invalid_argument);
}

class LoadDataTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Each scratch database gets its own load folder, named after it.
        root_ = std::filesystem::temp_directory_path() / ("pl_load_" + scratch().name());
        std::filesystem::create_directories(root_ / "load");
        conn().execute("create table t_load (a varchar(40), b int, c varchar(40))");
    }
    void TearDown() override {
        std::filesystem::remove_all(root_);
        DbTest::TearDown();
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        auto p = root_ / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path root_;
};

TEST_F(LoadDataTest, EscapedSeparatorsStayInTheirColumn) {
    // Lines end in CR LF, every value is followed by ";", values use
    // backslash escapes; Windows-1252 umlaut 0xFC.
    const auto f = write("load/MKG.CSV",
                         "x\\;y;1;M\xfcller;\r\n"
                         "back\\\\slash;2;line\\nbreak;\r\n"
                         ";3;;\r\n");
    // Three lines load three rows.
    EXPECT_EQ(conn().loadDataLocalInfile(f, root_ / "load", "t_load", {"a", "b", "c"}), 3u);
    auto rs = conn().query("select a,b,c from t_load order by b");
    ASSERT_EQ(rs.rowCount(), 3u);
    // The escaped ";" stays inside column a, and the byte 0xFC, read as latin1, comes back as "ü".
    EXPECT_EQ(rs.at(0, "a").str(), "x;y");
    EXPECT_EQ(rs.at(0, "c").str(), "Müller");
    EXPECT_EQ(rs.at(1, "a").str(), "back\\slash");
    EXPECT_EQ(rs.at(1, "c").str(), "line\nbreak");
    // A line that starts with ";" gives an empty first column.
    EXPECT_EQ(rs.at(2, "a").str(), "");
}

TEST_F(LoadDataTest, FilesOutsideTheLoadFolderAreRefused) {
    const auto outside = write("secret.txt", "a;1;b;\r\n");
    // A file outside the load folder is refused, and so is a path whose ".." leads out of it.
    // Nothing is loaded.
    EXPECT_THROW(conn().loadDataLocalInfile(outside, root_ / "load", "t_load", {"a", "b", "c"}), db::DbError);
    EXPECT_THROW(conn().loadDataLocalInfile(root_ / "load" / ".." / "secret.txt", root_ / "load", "t_load",
                                            {"a", "b", "c"}),
                 db::DbError);
    // A server-side request for a file the client did not offer is refused too.
    EXPECT_THROW(conn().execute("LOAD DATA LOCAL INFILE " + db::q(outside.string()) + " INTO TABLE t_load"),
                 db::DbError);
    EXPECT_EQ(conn().scalar("select count(*) from t_load"), "0");
}

TEST(LoadDataStatementTest, ColumnListInLinesOfTen) {
    std::vector<std::string> cols;
    for (int i = 1; i <= 12; ++i) cols.push_back("c" + std::to_string(i));
    // The twelve columns are joined with commas, with a line break after the tenth.
    const std::string sql = db::Connection::loadDataStatement("/d/load/MKG.CSV", "work_mkg", cols);
    EXPECT_EQ(sql,
              "LOAD DATA LOCAL INFILE \"/d/load/MKG.CSV\" INTO TABLE work_mkg\n"
              "CHARACTER SET latin1\n"
              "FIELDS TERMINATED BY \";\" ESCAPED BY \"\\\\\"\n"
              "LINES TERMINATED BY \"\\n\"\n"
              "(c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,\nc11,c12);");
}

}  // namespace
