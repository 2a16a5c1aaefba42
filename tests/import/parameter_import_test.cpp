// Parameter files against a real database: insert and update files, the
// allowlist of tables, a file applied as a whole or not at all.
#include <gtest/gtest.h>

#include "import/parameter_import.h"
#include "msc_site.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;

class ParameterImportTest : public test::ImportSiteTest {
protected:
    fs::path file(const std::string& name, const std::string& utf8) {
        const fs::path p = tmp() / name;
        // Test texts are written as UTF-8 in the source and converted to code page 1252 on
        // writing, so a character such as the ö in "Nö" reaches the import in that code page.
        writeFile(p, platform::utf8ToCp1252(utf8));
        return p;
    }
    std::vector<std::pair<std::string, std::string>> rows(const std::string& table) {
        // Ordering by the first column makes the expected vectors list keys sorted, e.g. F before
        // W.
        const auto rs = conn().query("select * from `" + table + "` order by 1");
        std::vector<std::pair<std::string, std::string>> out;
        // Only the first two columns of each row are kept, so every table is compared as key/text
        // pairs.
        for (std::size_t r = 0; r < rs.rowCount(); ++r) out.emplace_back(rs.at(r, 0).str(), rs.at(r, 1).str());
        return out;
    }
    void twoRows() {
        // twoRows leaves wahrtabelle holding exactly J/Ja and N/Nein, the state most tests compare
        // against.
        conn().execute("delete from wahrtabelle");
        conn().execute("insert into wahrtabelle values (\"J\",\"Ja\"),(\"N\",\"Nein\")");
    }
};

// An update file: the first column is the key; a key without a row changes nothing.
TEST_F(ParameterImportTest, UpdateFileChangesTheRowOfItsKey) {
    twoRows();
    // Key J exists and becomes Jo; key X has no row and adds none, so the table keeps two rows,
    // while the message still counts both lines.
    const auto f = file("werte.upd", "wahrtabelle;J;Jo;\r\nwahrtabelle;X;Nix;\r\n");
    op.expectMessage("Parameterdatei werte.upd eingelesen: 2 Zeilen");
    EXPECT_TRUE(importParameterFile(ctx(), f));
    EXPECT_EQ(rows("wahrtabelle"), (std::vector<std::pair<std::string, std::string>>{{"J", "Jo"}, {"N", "Nein"}}));
}

// An insert file empties the table of its first line only and inserts into every table named.
TEST_F(ParameterImportTest, InsertFileReplacesTheFirstTable) {
    twoRows();
    // ausgabe is named only on a later line, so its row count before the import is kept to show it
    // grows rather than being emptied.
    const auto before = rows("ausgabe").size();
    const auto f = file("werte.PRM", "wahrtabelle;W;Wahr;\r\nwahrtabelle;F;Fal;\r\nausgabe;Z;Zett;\r\n");
    op.expectMessage("Parameterdatei werte.PRM eingelesen: 3 Zeilen");
    EXPECT_TRUE(importParameterFile(ctx(), f));
    // wahrtabelle is the first line's table, so J and N are gone and only W and F remain; ausgabe
    // keeps its rows and gains Z.
    EXPECT_EQ(rows("wahrtabelle"), (std::vector<std::pair<std::string, std::string>>{{"F", "Fal"}, {"W", "Wahr"}}));
    EXPECT_EQ(rows("ausgabe").size(), before + 1);
}

// The key tables with a reserved name work as well.
TEST_F(ParameterImportTest, ReservedTableNameIsQuoted) {
    const auto f = file("schema.prm", "schema;S;Standard;\r\n");
    // With one line, the message uses the singular "Zeile".
    op.expectMessage("Parameterdatei schema.prm eingelesen: 1 Zeile");
    EXPECT_TRUE(importParameterFile(ctx(), f));
    EXPECT_EQ(rows("schema"), (std::vector<std::pair<std::string, std::string>>{{"S", "Standard"}}));
}

struct RefusedCase {
    const char* name;
    const char* table;
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTableTest : public ParameterImportTest, public ::testing::WithParamInterface<RefusedCase> {};

// A table outside the allowlist stops the file before anything changes, also
// when it is not the first line's table.
TEST_P(RefusedTableTest, NothingChanges) {
    twoRows();
    const std::string table = GetParam().table;
    // The user count, the BlockNr/ImportNr pair of konst and the log row count together show that
    // a refused file touched neither these tables nor the counters.
    const auto snapshot = [this] {
        return std::vector<std::string>{conn().scalar("select count(*) from user_db"),
                                        conn().scalar("select concat(BlockNr,'/',ImportNr) from konst"),
                                        conn().scalar("select count(*) from logdaten")};
    };
    const auto before = snapshot();
    for (const std::string& name : {std::string("a.prm"), std::string("a.upd")}) {
        const auto f = file(name, "wahrtabelle;K;Kein;\r\n" + table + ";1;2;\r\n");
        op.expectMessage(tableRefusedMessage(table));
        EXPECT_FALSE(importParameterFile(ctx(), f));
        EXPECT_EQ(rows("wahrtabelle"), (std::vector<std::pair<std::string, std::string>>{{"J", "Ja"}, {"N", "Nein"}}));
        EXPECT_EQ(snapshot(), before);
    }
}

// The injection case shows that a name carrying extra SQL is refused like any unknown table; the
// lambda turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(Tables, RefusedTableTest,
                         ::testing::Values(RefusedCase{"users", "user_db"}, RefusedCase{"counters", "konst"},
                                           RefusedCase{"log", "logdaten"}, RefusedCase{"workingTable", "work_mkg"},
                                           RefusedCase{"masterData", "stamm_adr"},
                                           RefusedCase{"directories", "verzeichnisse"},
                                           RefusedCase{"unknown", "gibtsnicht"},
                                           RefusedCase{"unknownKeyTable", "schl_gibtsnicht"},
                                           RefusedCase{"injection", "wahrtabelle where 1=1 --"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failing line takes back the whole file and is named.
TEST_F(ParameterImportTest, FailingLineRollsTheWholeFileBack) {
    const auto isoBefore = rows("iso");
    // The third line repeats key 999 from the first. The failure therefore comes after the table
    // was emptied and two lines were inserted, and all of that must be undone.
    const auto f = file("iso.prm", "iso;999;XX;Testland;\r\niso;998;XY;Zweitland;\r\niso;999;YY;Doppelt;\r\n");
    // Messages are collected instead of matched exactly, so the one message can be checked
    // afterwards by its prefix and a fragment.
    op.tolerateMessages();
    EXPECT_FALSE(importParameterFile(ctx(), f));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].rfind("Parameterdatei iso.prm, Zeile 3: ", 0), 0u) << op.messages[0];
    EXPECT_NE(op.messages[0].find("nichts wurde geändert"), std::string::npos);
    EXPECT_EQ(rows("iso"), isoBefore) << "emptied and refilled only together";
}

struct BadLineCase {
    const char* name;
    std::string content;
    std::string message;
};
void PrintTo(const BadLineCase& c, std::ostream* os) { *os << c.name; }

class BadLineTest : public ParameterImportTest, public ::testing::WithParamInterface<BadLineCase> {};

TEST_P(BadLineTest, RefusesTheFile) {
    twoRows();
    const auto f = file("b.prm", GetParam().content);
    op.expectMessage(GetParam().message);
    EXPECT_FALSE(importParameterFile(ctx(), f));
    EXPECT_EQ(rows("wahrtabelle").size(), 2u);
}

// Eleven values exceed the limit of 10, a last value without a closing ";" is refused, and three
// values do not fit the two columns of wahrtabelle. Each message joins its two sentences with
// "\r".
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(
        BadLineCase{"elevenValues", "wahrtabelle;A;B;\r\nfilter;1;2;3;4;5;6;7;8;9;10;11;\r\n",
                    "Parameterdatei b.prm, Zeile 2: mehr als 10 Werte\rDie Datei wurde nicht eingelesen, nichts "
                    "wurde geändert."},
        BadLineCase{"lastValueOpen", "wahrtabelle;A;B\r\n",
                    "Parameterdatei b.prm, Zeile 1: letzter Wert ohne \";\"\rDie Datei wurde nicht eingelesen, "
                    "nichts wurde geändert."},
        BadLineCase{"moreValuesThanColumns", "wahrtabelle;A;B;C;\r\n",
                    "Parameterdatei b.prm, Zeile 1: mehr Werte als Spalten in wahrtabelle\rDie Datei wurde nicht "
                    "eingelesen, nichts wurde geändert."}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call cancels the file request and shows nothing. The second imports the chosen file.
// With a read-only right the third refuses with "Funktion nicht erlaubt", and no file request is
// scripted.
TEST_F(ParameterImportTest, CommandAsksForTheFileOfAWriterOnly) {
    twoRows();
    const auto f = file("w.upd", "wahrtabelle;N;Nö;\r\n");
    op.expectFile(std::nullopt);  // cancelled: nothing happens
    importParameterOptions(ctx());
    op.expectFile(f).expectMessage("Parameterdatei w.upd eingelesen: 1 Zeile");
    importParameterOptions(ctx());
    EXPECT_EQ(rows("wahrtabelle"), (std::vector<std::pair<std::string, std::string>>{{"J", "Ja"}, {"N", "Nö"}}));

    ctx().right = foundation::AccessRight::Read;
    op.expectMessage("Funktion nicht erlaubt");
    importParameterOptions(ctx());
}

}  // namespace
}  // namespace palvorin::import
