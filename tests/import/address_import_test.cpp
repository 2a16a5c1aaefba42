// The fixed-width address import against a real database: new farms and
// known ones, the sub-unit structure of a farm, the invalid-length rule,
// the end of a file at a line below "0", and the matching of farm numbers as
// the server compares them.
#include <gtest/gtest.h>

#include "gendata/masterdata_writer.h"
#include "import/address_import.h"
#include "import/commands.h"
#include "import/journal.h"
#include "import/stamm_rows.h"
#include "masterdata_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using gendata::AddressFarm;

// Builds a full address record with fixed contact data. bn is "1" plus the last seven characters
// of bs, or all of bs if it is shorter: "300042" gives "1300042", and "391000001" gives
// "11000001".
AddressFarm farm(int edvnr, std::string bs, std::string ae, std::string name = "Huber") {
    AddressFarm a;
    a.edvnr = edvnr;
    a.bs = std::move(bs);
    a.bn = "1" + a.bs.substr(a.bs.size() > 7 ? a.bs.size() - 7 : 0);
    a.ae = std::move(ae);
    a.kurzbez = "Hof " + name;
    a.vorname = "Jürgen";
    a.name = std::move(name);
    a.street = "Am Mühlbach 7";
    a.plz = "01067";
    a.ort = "Dresden";
    a.phone = "0351 123456";
    a.prm = "A";
    a.prs = "S";
    a.pri = "4";
    a.mfr = "2";
    a.ka = "12";
    return a;
}

// Ends every record with CRLF, the last one included, so each file ends with a line break.
std::string lines(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) out += r + "\r\n";
    return out;
}

class AddressImportTest : public test::MasterDataSiteTest {
protected:
    AddressImportResult run() { return runAddressImport(ctx()); }
    std::string closing(int inserted, int updated) { return addressClosingMessage(0, inserted, updated, false); }
    // Seeds a stamm_adr row named "Alt" with only the key columns set; db::n and db::q build the
    // SQL literals.
    void master(int edvnr, const std::string& bs, const std::string& ae) {
        conn().execute("insert into stamm_adr (EDVNR, BS, AE, NAME) values (" + db::n(edvnr) + "," + db::q(bs) + "," +
                       db::q(ae) + ",\"Alt\")");
    }
};

TEST_F(AddressImportTest, InsertsNewFarmsAndUpdatesKnownOnes) {
    // The known farm carries columns the address record does not hold, so the test can check that
    // an update leaves them alone.
    conn().execute("insert into stamm_adr (EDVNR, KURZBEZ, BS, AE, NAME, HOST, GMLP, BATCHART, SCHART, Art, NachK, "
                   "LPMDAT) values (4711, \"Alt\", \"300042\", \"01\", \"Alt\", \"N\", \"J\", 2, \"5\", \"F\", \"O\", "
                   "\"2024-01-02\")");
    AddressFarm known = farm(4711, "300042", "01", "Weiß");
    known.plz = "01067";
    // The record is counted neither as an insert nor as an update; closing(1, 1) and the counters
    // cover only 4711 and 4712.
    AddressFarm none = farm(0, "300099", "01");  // no EDVNR: changes nothing
    writeFile(addressDir() / "mladr_20240308.txt",
              lines({gendata::addressLine(known), gendata::addressLine(farm(4712, "300043", "00", "Groß")),
                     gendata::addressLine(none)}));
    op.expectMessage(closing(1, 1));
    const auto result = run();
    EXPECT_TRUE(result.collected);
    EXPECT_EQ(result.counters, (std::vector<int>{1, 1}));

    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 2u);
    const auto& a = rows[0];
    EXPECT_EQ(a.at("EDVNR"), "4711");
    EXPECT_EQ(a.at("NAME"), "Weiß");
    EXPECT_EQ(a.at("KURZBEZ"), "Hof Weiß");
    EXPECT_EQ(a.at("PLZ"), "01067");
    EXPECT_EQ(a.at("TELEFON"), "0351 123456");
    EXPECT_EQ(a.at("KA"), "12");
    // What the record does not carry stays as it was.
    for (const auto& [col, v] : std::map<std::string, std::string>{{"HOST", "N"},
                                                                   {"GMLP", "J"},
                                                                   {"BATCHART", "2"},
                                                                   {"SCHART", "5"},
                                                                   {"Art", "F"},
                                                                   {"NachK", "O"},
                                                                   {"LPMDAT", "2024-01-02"}})
        EXPECT_EQ(a.at(col), v) << col;
    const auto& b = rows[1];
    EXPECT_EQ(b.at("EDVNR"), "4712");
    EXPECT_EQ(b.at("BS"), "300043");
    EXPECT_EQ(b.at("AE"), "00");
    EXPECT_EQ(b.at("NAME"), "Groß");
    // The inserted farm gets these values for columns the record does not carry.
    for (const auto& [col, v] : std::map<std::string, std::string>{{"HOST", "J"},
                                                                   {"GMLP", "N"},
                                                                   {"BATCHART", "0"},
                                                                   {"SCHART", "1"},
                                                                   {"Art", "4"},
                                                                   {"AusBetr", ""},
                                                                   {"Ziege", "N"},
                                                                   {"NachK", ""}})
        EXPECT_EQ(b.at(col), v) << col;

    // Each pass logs the file's counts; the file is archived under its work name.
    const std::vector<std::string> twice{"1", "1"};
    EXPECT_EQ(logTexts(420), twice);
    EXPECT_EQ(logTexts(410), twice);
    // The archive holds the file under its work name and not under the delivered name
    // mladr_20240308.txt.
    EXPECT_EQ(names(archive()), std::vector<std::string>{"20240308000002.adr"});
    EXPECT_TRUE(fs::is_empty(addressDir()));
    EXPECT_TRUE(fs::is_empty(work()));
    // The file journal is empty after a successful run, and the two numbers in konst are equal
    // again.
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
    EXPECT_EQ(number("select ImportNr-BlockNr from konst"), 0);
}

// The second record of the same farm updates the row the first one inserted, so the last record
// decides NAME and the counts are one insert and one update.
TEST_F(AddressImportTest, FarmTwiceInAFileIsOneRow) {
    writeFile(addressDir() / "mladr_1.txt",
              lines({gendata::addressLine(farm(77, "300077", "01", "Erst")),
                     gendata::addressLine(farm(77, "300077", "01", "Zweit"))}));
    op.expectMessage(closing(1, 1));
    run();
    const auto rows = stammRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("NAME"), "Zweit");
}

TEST_F(AddressImportTest, UnattendedRunShowsNoClosingMessage) {
    // Unattended runs raise no operator messages but still write the rows.
    ctx().unattended = true;
    writeFile(addressDir() / "mladr_1.txt", lines({gendata::addressLine(farm(77, "300077", "01"))}));
    run();
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(stammRows().size(), 1u);
}

TEST_F(AddressImportTest, NoAddressDirectoryIsLogged) {
    // Without the directory entry DatenID 7, nothing is collected and a single log entry records
    // the missing folder.
    conn().execute("delete from verzeichnisse where DatenID=7");
    const auto result = run();
    EXPECT_FALSE(result.collected);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].action, 430);
    EXPECT_EQ(log.entries[0].text4, " Kein Verzeichnis vorhanden");
}

TEST_F(AddressImportTest, OnlyItsOwnFilesAreCollected) {
    // The upper-case name is still collected, so the name match ignores case; the other two files
    // stay in the folder untouched.
    writeFile(addressDir() / "MLADR_A.TXT", lines({gendata::addressLine(farm(1, "300001", "01"))}));
    writeFile(addressDir() / "dalmor_adressen_1.ads", "DH990001\r\n");
    writeFile(addressDir() / "alt_mladr_2.txt", "x\r\n");
    op.expectMessage(closing(1, 0));
    run();
    EXPECT_EQ(names(addressDir()), (std::vector<std::string>{"alt_mladr_2.txt", "dalmor_adressen_1.ads"}));
}

// ---------------------------------------------------------------------------
// The structure pass: a farm keeps either its sub-unit "00" or its others.

struct Row {
    // One stamm_adr row or file record; an edvnr of 0 stands for a row that has no EDVNR.
    std::string bs, ae;
    int edvnr;
};

// before seeds stamm_adr through master, records becomes the file in order, and after is the
// expected (BS, AE) list read back in SatzID order.
struct StructureCase {
    const char* name;
    std::vector<Row> before;
    std::vector<Row> records;  // the file, in order
    std::vector<std::pair<std::string, std::string>> after;  // (BS, AE) in SatzID order
};
// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.name; }

class StructureTest : public AddressImportTest, public ::testing::WithParamInterface<StructureCase> {};

TEST_P(StructureTest, KeepsOneStructurePerFarm) {
    const auto& c = GetParam();
    for (const auto& r : c.before) master(r.edvnr, r.bs, r.ae);
    std::vector<std::string> records;
    for (const auto& r : c.records) records.push_back(gendata::addressLine(farm(r.edvnr, r.bs, r.ae)));
    writeFile(addressDir() / "mladr_1.txt", lines(records));
    // The closing messages differ from case to case, so only the resulting structure is checked.
    op.tolerateMessages();
    run();
    EXPECT_EQ(farmsAndSubUnits(), c.after);
}

// A "00" record removes the farm's other sub-units, and a sub-unit record removes its "00" row. BS
// values are matched under the server's comparison, so "ab1" and "AB1" are one farm, and quotes,
// backslashes and umlauts in a number must not break the statements.
INSTANTIATE_TEST_SUITE_P(
    Cases, StructureTest,
    ::testing::Values(
        StructureCase{"wholeFarmRemovesItsSubUnits",
                      {{"300001", "00", 1}, {"300001", "01", 2}, {"300001", "02", 3}, {"300002", "01", 9}},
                      {{"300001", "00", 1}},
                      {{"300001", "00"}, {"300002", "01"}}},
        StructureCase{"subUnitRemovesTheWholeFarm",
                      {{"300001", "00", 1}},
                      {{"300001", "01", 5}},
                      {{"300001", "01"}}},
        StructureCase{"subUnitsLiveTogether",
                      {{"300001", "01", 1}},
                      {{"300001", "02", 2}},
                      {{"300001", "01"}, {"300001", "02"}}},
        StructureCase{"wholeFarmRemovesWaitingSubUnitsToo",
                      {{"300001", "00", 1}, {"300001", "01", 0}},
                      {{"300001", "00", 1}},
                      {{"300001", "00"}}},
        // Until a "00" record finds its row, only rows with an EDVNR are seen.
        StructureCase{"waitingWholeFarmUnseenAtFirst",
                      {{"300001", "00", 0}},
                      {{"300001", "01", 5}},
                      {{"300001", "00"}, {"300001", "01"}}},
        StructureCase{"waitingWholeFarmSeenAfterAWholeFarmRecord",
                      {{"300009", "00", 7}, {"300001", "00", 0}},
                      {{"300009", "00", 7}, {"300001", "01", 5}},
                      {{"300009", "00"}, {"300001", "01"}}},
        StructureCase{"farmNumberComparedAsTheServerDoes",
                      {{"ab1", "01", 2}},
                      {{"AB1", "00", 1}},
                      {{"AB1", "00"}}},
        StructureCase{"farmNumberWithQuotesAndUmlauts",
                      {{"Ü\"'\\1", "01", 2}, {"Ü\"'\\2", "01", 3}},
                      {{"Ü\"'\\1", "00", 1}},
                      {{"Ü\"'\\2", "01"}, {"Ü\"'\\1", "00"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST_F(AddressImportTest, ShortLineHoldsTheFileForTheOperator) {
    // A line of kAddressMaxInvalidLength characters sits between two valid records, so the test
    // sees what happens to records on either side of it.
    writeFile(addressDir() / "mladr_1.txt", lines({gendata::addressLine(farm(1, "300001", "01")),
                                                   std::string(kAddressMaxInvalidLength, '1'),
                                                   gendata::addressLine(farm(2, "300002", "01"))}));
    op.expectMessage(invalidLengthMessage(0, 770))
        .expectMessage(invalidLengthMessage(0, 770))
        .expectMessage("Adress-Import fehlbeschlagen.");
    const auto result = run();
    // The first record is already written when the short line stops the file; the third one is
    // never read.
    EXPECT_EQ(result.status, kStatusInvalidLength);
    // What stood before the short line is taken; the file waits in "\work", a copy in "\fehler".
    EXPECT_EQ(farmsAndSubUnits(), (std::vector<std::pair<std::string, std::string>>{{"300001", "01"}}));
    EXPECT_EQ(names(work()), std::vector<std::string>{"20240308000002.adr"});
    EXPECT_EQ(names(rejected()), std::vector<std::string>{"20240308000002.adr"});
    // The held file logs no counts, unlike a file that runs to its end.
    EXPECT_TRUE(logTexts(420).empty());
    ASSERT_EQ(result.rejectedFiles.size(), 1u);
    EXPECT_EQ(result.rejectedFiles[0].source.filename(), "mladr_1.txt");

    // The next import names the file and stops before reading anything.
    writeFile(addressDir() / "mladr_2.txt", lines({gendata::addressLine(farm(3, "300003", "01"))}));
    // The journal keeps the held file in stage Held, and that row is what blocks the next import.
    const auto row = ImportJournal(conn()).row("20240308000002.adr");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stage, FileStage::Held);
    // The operator's text joins the work-folder message and the held-file description with two
    // CRs, and it names the held file's path in work.
    const std::string problem = workFolderMessage(function_name::Addresses) + "\r\r" + heldFileText(*row);
    EXPECT_NE(problem.find("work/20240308000002.adr"), std::string::npos);
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportHost host;
    ImportCommands commands(ctx(), rebuild, host);
    op.expectMessage(problem);
    // The command stops before collecting anything, so mladr_2.txt is still waiting in the address
    // folder.
    EXPECT_EQ(commands.stammdatenEinlesenClick(), CommandOutcome::Stopped);
    EXPECT_TRUE(fs::exists(addressDir() / "mladr_2.txt"));

    // Once the operator has taken it away, the import runs again.
    fs::remove(work() / "20240308000002.adr");
    op.expectMessage(closing(1, 0));
    // With the work folder cleared, the import runs, the journal empties, and the table holds
    // 300001 from the first run plus 300003.
    EXPECT_EQ(commands.stammdatenEinlesenClick(), CommandOutcome::Done);
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
    EXPECT_EQ(stammRows().size(), 2u);
}

TEST_F(AddressImportTest, LineBelowZeroEndsTheFile) {
    // The middle line holds a single control byte that sorts below "0"; that line ends the file
    // even though a record follows it.
    writeFile(addressDir() / "mladr_1.txt", lines({gendata::addressLine(farm(1, "300001", "01")), "\x1a",
                                                   gendata::addressLine(farm(2, "300002", "01"))}));
    op.expectMessage("Adress-Import fehlbeschlagen. Fehler-Nr. :500");
    EXPECT_EQ(run().status, kStatusBelowZero);
    // Only the record before the end line is taken, yet its counts are logged and the file is
    // archived as after a normal end.
    EXPECT_EQ(farmsAndSubUnits(), (std::vector<std::pair<std::string, std::string>>{{"300001", "01"}}));
    EXPECT_EQ(logTexts(420), (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(names(archive()), std::vector<std::string>{"20240308000002.adr"});
}

TEST_F(AddressImportTest, DatabaseFailureKeepsNothingOfTheFile) {
    master(1, "300001", "01");
    writeFile(addressDir() / "mladr_1.txt",
              lines({gendata::addressLine(farm(1, "300001", "01", "Neu")), gendata::addressLine(farm(2, "300002", "01"))}));
    // Dropping a column that the write uses makes the import throw db::DbError partway through the
    // file.
    conn().execute("alter table stamm_adr drop column ORTSTEIL");
    EXPECT_THROW(run(), db::DbError);
    // Nothing of the file is kept: the known row still reads "Alt", no second row exists, and the
    // file stays in work with stage InWork.
    EXPECT_EQ(stammRows().size(), 1u);
    EXPECT_EQ(stammRows()[0].at("NAME"), "Alt");
    EXPECT_EQ(names(work()), std::vector<std::string>{"20240308000002.adr"});
    EXPECT_EQ(ImportJournal(conn()).row("20240308000002.adr")->stage, FileStage::InWork);

    // With the column back, the next run takes the file up again and finishes it: the update and
    // the insert both land.
    conn().execute("alter table stamm_adr add column ORTSTEIL varchar(30) null after ORT");
    op.expectMessage(closing(1, 1));
    run();
    EXPECT_EQ(stammRows()[0].at("NAME"), "Neu");
    EXPECT_EQ(stammRows().size(), 2u);
}

// The keys the imports match farm numbers with agree with the server's
// comparison for every Latin-1 letter.
TEST_F(AddressImportTest, CollationKeysAgreeWithTheServer) {
    std::vector<std::string> others;
    // The 26 plain capitals A to Z that each Latin-1 letter is compared against.
    for (char c = 'A'; c <= 'Z'; ++c) others.emplace_back(1, c);
    for (char32_t u = 0xC0; u <= 0xFF; ++u) {
        // Each code point from 0xC0 to 0xFF is taken as a single CP1252 byte and converted to
        // UTF-8 for the query and for collationKey.
        const std::string letter = platform::cp1252ToUtf8(std::string(1, char(u)));
        std::string sql = "select ";
        // One query returns 26 columns of 0 or 1, the server's equality of the letter with each
        // capital.
        for (std::size_t i = 0; i < others.size(); ++i) sql += (i ? "," : "") + db::q(letter) + "=" + db::q(others[i]);
        const auto rs = conn().query(sql);
        // For each pair, equal collation keys must go together with the server reporting 1, and
        // different keys with 0.
        for (std::size_t i = 0; i < others.size(); ++i)
            EXPECT_EQ(rs.at(0, i).toInt() == 1, collationKey(letter) == collationKey(others[i]))
                << letter << " / " << others[i];
    }
}

}  // namespace
}  // namespace palvorin::import
