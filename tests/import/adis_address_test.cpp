// The ADIS address import against a real database: farms found by number
// and sub-unit are updated, new ones inserted with EDVNR 0, records without
// a usable sub-unit counted as not processed, items stored by alias only
// where the alias names a column.
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "gendata/masterdata_writer.h"
#include "import/address_import.h"
#include "masterdata_site.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;

// "DN{entity}" with one group per (item, length).
std::string definition(const std::string& entity, const std::vector<std::pair<std::string, int>>& items) {
    // Each group is "00", the item, a two-digit length and "0", 11 characters in all; {"800004",
    // 15} becomes "00800004150".
    std::string line = "DN" + entity;
    for (const auto& [item, length] : items) line += "00" + item + foundation::zeroPad(2, std::to_string(length)) + "0";
    return line;
}

// Pads a value on the right to its fixed field width.
std::string text(const std::string& v, std::size_t width) { return foundation::padRight(width, v); }

// address() fills these groups in this order and width: 15, 2, 30, 5, 30 and 20 characters.
const std::vector<std::pair<std::string, int>> kAddressItems = {
    {"800004", 15}, {"800043", 2}, {"889944", 30}, {"889946", 5}, {"889947", 30}, {"889949", 20}};

// An address record of kAddressItems.
std::string address(const std::string& farm, const std::string& sub, const std::string& name,
                    const std::string& plz = "01067", const std::string& ort = "Dresden") {
    // The farm number is zero-padded to 15 places and the sub-unit passed as is, so the record
    // lines up with the definition of kAddressItems.
    return "VN880021" + foundation::zeroPad(15, farm) + sub + text(name, 30) + text(plz, 5) + text(ort, 30) +
           text("0351 1234", 20);
}

class AdisAddressTest : public test::MasterDataSiteTest {
protected:
    AddressImportResult run() { return runAdisAddressImport(ctx()); }
    void deliver(const std::vector<std::string>& lines) {
        // Every delivery gets the same two header lines and a closing "ZN" line, and is written as
        // dalmor_adressen_1.ads.
        std::vector<std::string> all{"DH990001000000000800090000208", "VH990001DD:     ADED-ISO"};
        all.insert(all.end(), lines.begin(), lines.end());
        all.push_back("ZN");
        writeLines(addressDir() / "dalmor_adressen_1.ads", all);
    }
    static std::string closing(std::vector<int> c) { return adisAddressClosingMessage(0, c, false); }
    void master(int edvnr, const std::string& bs, const std::string& ae, const std::string& name) {
        conn().execute("insert into stamm_adr (EDVNR, BS, AE, NAME, KURZBEZ, PRM) values (" + db::n(edvnr) + "," +
                       db::q(bs) + "," + db::q(ae) + "," + db::q(name) + ",\"Kurz\",\"B\")");
    }
};

TEST_F(AdisAddressTest, UpdatesKnownFarmsAndInsertsNewOnesWithoutEdvnr) {
    master(4711, "300042", "01", "Alt");
    gendata::AddressFarm known;
    known.bs = "300042";
    known.ae = "01";
    known.kurzbez = "Hof Weiß";
    known.name = "Weiß";
    known.plz = "01067";
    known.ort = "Dresden";
    known.phone = "0351 123456";
    known.prm = "A";
    gendata::AddressFarm fresh = known;
    // A new farm number with no short name, so the import must build KURZBEZ itself, as checked
    // below.
    fresh.bs = "391000001";
    fresh.kurzbez.clear();
    fresh.name = "Groß";
    fresh.ort = "Au am Inn";
    writeFile(addressDir() / "dalmor_adressen_20240308.ads", gendata::adisAddressFileBytes({known, fresh}, "20240308"));
    op.expectMessage(closing({1, 1, 0, 2, 0}));
    const auto result = run();
    EXPECT_EQ(result.counters, (std::vector<int>{1, 1, 0, 2, 0}));

    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("EDVNR"), "4711");
    EXPECT_EQ(rows[0].at("NAME"), "Weiß");
    EXPECT_EQ(rows[0].at("KURZBEZ"), "Hof Weiß");
    EXPECT_EQ(rows[0].at("PRM"), "A");
    EXPECT_EQ(rows[0].at("PLZ"), "01067") << "postcodes keep their leading zero";
    EXPECT_EQ(rows[0].at("TELEFON"), "0351 123456");
    EXPECT_EQ(rows[1].at("EDVNR"), "0");
    EXPECT_EQ(rows[1].at("BS"), "391000001");
    EXPECT_EQ(rows[1].at("AE"), "01");
    EXPECT_EQ(rows[1].at("KURZBEZ"), "Groß, Au am Inn") << "a short name made from name and place";
    EXPECT_EQ(rows[1].at("HOST"), "J");

    // Four counts per file; the file is archived, the address archive exists.
    EXPECT_EQ(logTexts(420), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(logTexts(410), (std::vector<std::string>{"1", "2"}));
    // The archive holds the file under its work name beside the "adressen" folder the import
    // creates.
    EXPECT_EQ(names(archive()), (std::vector<std::string>{"20240308000002.adr", "adressen"}));
    EXPECT_TRUE(fs::is_directory(archive() / "adressen"));
    EXPECT_TRUE(fs::is_empty(work()));
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
}

// Both rows match number and sub-unit; only the first one read back is updated, and the second
// keeps "Zweiter".
TEST_F(AdisAddressTest, FarmNumberOfTwoRowsUpdatesTheFirst) {
    master(1, "300042", "01", "Erster");
    master(2, "300042", "01", "Zweiter");
    deliver({definition("880021", kAddressItems), address("300042", "01", "Neu")});
    op.expectMessage(closing({0, 0, 0, 1, 0}));
    run();
    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("NAME"), "Neu");
    EXPECT_EQ(rows[1].at("NAME"), "Zweiter");
}

// Both definitions first, then each farm's farm record next to its address
// record: a new farm is one row (inserted by the first record, updated by the
// second), the last record of a row decides a value, and records of a known
// farm before and after a new one keep their order.
TEST_F(AdisAddressTest, InterleavedRecordsOfAFarmMakeOneRow) {
    master(4711, "300042", "01", "Alt");
    const std::string farmDef = definition("880001", {{"800004", 15}, {"800043", 2}, {"800136", 1}});
    // Builds a farm record: number padded to 15 places, sub-unit "01", and one character for the
    // 800136 item, which ends up in PRM.
    const auto farm = [](const std::string& bs, const std::string& prm) {
        return "VN880001" + foundation::zeroPad(15, bs) + "01" + prm;
    };
    // 391000001 is inserted by its farm record, updated by its address record, then by a second
    // address record and a second farm record; 391000002 appears only as a farm record.
    deliver({farmDef, definition("880021", kAddressItems), farm("391000001", "A"),
             address("391000001", "01", "Groß", "83022", "Au"), farm("300042", "B"), address("300042", "01", "Neu"),
             address("391000001", "01", "Größer", "83022", "Au"), farm("391000001", "C"), farm("391000002", "D")});
    op.expectMessage(closing({2, 2, 0, 3, 0}));
    const auto result = run();
    EXPECT_EQ(result.counters, (std::vector<int>{2, 2, 0, 3, 0}));
    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("NAME"), "Neu");
    EXPECT_EQ(rows[0].at("PRM"), "B");
    EXPECT_EQ(rows[0].at("KURZBEZ"), "Kurz") << "a known short name stays";
    EXPECT_EQ(rows[1].at("BS"), "391000001");
    EXPECT_EQ(rows[1].at("EDVNR"), "0");
    EXPECT_EQ(rows[1].at("NAME"), "Größer");
    EXPECT_EQ(rows[1].at("PRM"), "C");
    EXPECT_EQ(rows[1].at("KURZBEZ"), "Größer, Au");
    EXPECT_EQ(rows[2].at("BS"), "391000002");
    EXPECT_EQ(rows[2].at("PRM"), "D");
    EXPECT_EQ(rows[2].at("KURZBEZ"), "<null>") << "no address record, no short name";
}

struct SubUnitCase {
    const char* name;
    std::string definitionOf880001;
    std::string record;
    // The expected fifth counter, the number of records left unprocessed.
    int notProcessed;
};
void PrintTo(const SubUnitCase& c, std::ostream* os) { *os << c.name; }

class NotProcessedTest : public AdisAddressTest, public ::testing::WithParamInterface<SubUnitCase> {};

TEST_P(NotProcessedTest, LeavesTheMasterDataAlone) {
    const auto& c = GetParam();
    // Each case gives one definition line and one record; the master table must stay empty
    // afterwards.
    deliver({c.definitionOf880001, c.record});
    op.expectMessage(closing({0, 0, 0, 0, c.notProcessed}));
    run();
    EXPECT_TRUE(stammRows().empty());
}

const std::string kFarmDef = definition("880001", {{"800004", 15}, {"800043", 2}, {"800136", 1}});
// Lacks the sub-unit item, so records read with it carry no sub-unit at all.
const std::string kFarmDefWithoutSubUnit = definition("880001", {{"800004", 15}, {"800136", 1}});

INSTANTIATE_TEST_SUITE_P(
    Records, NotProcessedTest,
    ::testing::Values(SubUnitCase{"subUnit00", kFarmDef, "VN880001000000000300042" "00" "A", 1},
                      SubUnitCase{"subUnitBlank", kFarmDef, "VN880001000000000300042" "  " "A", 1},
                      SubUnitCase{"subUnitUnknown", kFarmDef, "VN880001000000000300042" "??" "A", 1},
                      SubUnitCase{"subUnitSingleZero", kFarmDef, "VN880001000000000300042" " 0" "A", 1},
                      SubUnitCase{"noSubUnitItem", kFarmDefWithoutSubUnit, "VN880001000000000300042" "A", 1},
                      SubUnitCase{"noFarmNumber", kFarmDef, "VN880001000000000000000" "01" "A", 0},
                      SubUnitCase{"noDefinition", "C ohne Definition", "VN880001000000000300042" "01" "A", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdisAddressTest, OnlyAliasesThatNameAColumnAreStored) {
    // 889998: alias unknown to base_felder; 889999: a base_felder alias that is no
    // column of stamm_adr (SN); 889997: the row key itself.
    conn().execute("insert into aded_ddeddi values (\"2001\",\"880021\",\"889998\",\"GIBTSNICHT\",\"adresse\"),"
                   "(\"2001\",\"880021\",\"889999\",\"SN\",\"adresse\"),"
                   "(\"2001\",\"880021\",\"889997\",\"SatzID\",\"adresse\")");
    // Makes SatzID a known base_felder alias, so 889997 names a real column of stamm_adr; the test
    // then checks that this column is still not overwritten.
    conn().execute("insert into base_felder (FeldAlias, Typ, Dezimal, Laenge) values (\"SatzID\",\"N\",0,9)");
    master(4711, "300042", "01", "Alt");
    const auto before = stammRows().at(0).at("SatzID");
    deliver({definition("880021", {{"800004", 15}, {"800043", 2}, {"889998", 5}, {"889999", 5}, {"889997", 5},
                                   {"889944", 10}}),
             "VN880021000000000300042" "01" "xxxxx" "yyyyy" "99999" + text("Neu", 10)});
    op.expectMessage(closing({0, 0, 0, 1, 0}));
    run();
    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("SatzID"), before);
    EXPECT_EQ(rows[0].at("NAME"), "Neu");
}

TEST_F(AdisAddressTest, ValuesAndFarmNumbersCannotBreakAStatement) {
    // A farm number and name full of quotes, backslashes and a comment marker; the farm is new, so
    // it is inserted, and everything must be stored verbatim.
    deliver({definition("880021", kAddressItems), address("DE\"12'\\Ä", "01", "O\"Brien \\ Weiß';--")});
    op.expectMessage(closing({0, 0, 1, 0, 0}));
    run();
    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("BS"), "DE\"12'\\Ä");
    EXPECT_EQ(rows[0].at("NAME"), "O\"Brien \\ Weiß';--");
    // The built short name keeps the raw name as well, joined with ", " to the place.
    EXPECT_EQ(rows[0].at("KURZBEZ"), "O\"Brien \\ Weiß';--, Dresden");
}

TEST_F(AdisAddressTest, MalformedDefinitionRejectsTheWholeFile) {
    master(4711, "300042", "01", "Alt");
    std::string bad = definition("880021", kAddressItems);
    // 8 skips "DN" and the six-character entity, and 11 * 2 skips two groups, so offset 3 puts an
    // 'X' inside the item number of the third group.
    bad[8 + 11 * 2 + 3] = 'X';
    deliver({definition("880021", kAddressItems), address("300042", "01", "Vorher"), address("300044", "01", "Neu"),
             bad, address("300043", "01", "Nachher")});
    // A rejected file reports all counters as 0, even for the records already written before the
    // bad line.
    op.expectMessage(closing({0, 0, 0, 0, 0}));
    const auto result = run();
    // The records before the bad definition were written, and are taken back.
    ASSERT_EQ(stammRows().size(), 1u);
    EXPECT_EQ(stammRows()[0].at("NAME"), "Alt");
    // The file is kept in the rejected folder under its work name, while result.rejectedFiles
    // reports the delivered name.
    EXPECT_EQ(names(rejected()), std::vector<std::string>{"20240308000002.adr"});
    ASSERT_EQ(result.rejectedFiles.size(), 1u);
    EXPECT_EQ(result.rejectedFiles[0].source.filename(), "dalmor_adressen_1.ads");
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
    EXPECT_TRUE(fs::is_empty(work()));
}

}  // namespace
}  // namespace palvorin::import
