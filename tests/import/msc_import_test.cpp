// The analyser import over files and the database: collection, reading,
// load-file lines, rejected files, log entries and counters.
#include <gtest/gtest.h>

#include "foundation/text.h"
#include "import/bulkload.h"
#include "import/msc_import.h"
#include "msc_line.h"
#include "msc_site.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using test::mscField;
using test::mscLine;
using test::MscLineSpec;

// A batch file with the site's default codes: a LIMS-identified bottle, an
// unidentified one (LIMS number 0), one with n.a. fat and an extra field.
std::string batchFile(const std::string& batch) {
    // Codes in record order form the code list at position 21; the header carries batch (#63/),
    // date (#66/), analyser name (#60/) and three IDs.
    MscLineSpec s;
    s.codes = {"#F0/", "#F3/", "#01/", "#02/", "#03/", "#04/", "#09/", "#07/", "#K1/", "#Z1/", "#Z2/"};
    s.header = {{"#63/", batch}, {"#66/", "07.03.24"}, {"#60/", "CS83-A"}, {"#61/", "K1"}, {"#62/", "K2"},
                {"#64/", "K3"}};
    s.records = {
        {mscField("#F0/", "70001"), mscField("#F3/", "1"), mscField("#01/", "4.12"), mscField("#02/", "3.45"),
         mscField("#03/", "4.80"), mscField("#04/", "123"), mscField("#09/", "0.025"), mscField("#07/", "6.65"),
         mscField("#K1/", "Probe alt"), mscField("#Z1/", "-0.525"), mscField("#Z2/", "0.07")},
        {mscField("#F0/", "0"), mscField("#F3/", "2"), mscField("#01/", "4.00"), mscField("#02/", "3.00"),
         mscField("#03/", "4.70"), mscField("#04/", "99"), mscField("#09/", "0.020"), mscField("#07/", "6.60"),
         mscField("#K1/", ""), mscField("#Z1/", "-0.520"), mscField("#Z2/", "0.05")},
        {mscField("#F0/", "70003"), mscField("#F3/", "3"), mscField("#01/", "n.a."), mscField("#02/", "3.30"),
         mscField("#03/", "4.75"), mscField("#04/", "250"), mscField("#09/", "0.031"), mscField("#07/", "6.70"),
         mscField("#K1/", ""), mscField("#Z1/", "n.a."), mscField("#Z2/", "")},
    };
    // Each batch is a single line ending in CR LF.
    return mscLine(s) + "\r\n";
}

// Runs the analyser import for directory kind 2, reading the load columns from the database on
// each call so schema changes made by a test are picked up.
class MscImportTest : public test::ImportSiteTest {
protected:
    MscImportResult run(bool unattended = false) {
        // Stored on the shared context, so the setting also holds for later direct calls to
        // runMscImport.
        ctx().unattended = unattended;
        MscImportOptions o;
        const auto cols = LoadColumns::read(conn());
        o.mscColumns = cols.msc;
        o.extraColumns = cols.mscExtra;
        return runMscImport(ctx(), 2, o);
    }
    // Load lines hold values in work_msc column order, so a name is found by its index there; an
    // unknown name fails the test.
    std::string column(const std::vector<std::string>& line, const std::string& name) {
        const auto cols = conn().columnsOf("work_msc");
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (cols[i] == name) return line.at(i);
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F(MscImportTest, WholeFileThroughTheImport) {
    const auto src = source(2, "msc");
    writeFile(src / "B10010.TXT", batchFile("0010010"));
    // Starting both counters at 41 separates the collected name and block number from a fresh
    // site's values.
    conn().execute("update konst set BlockNr=41, ImportNr=41");
    op.expectMessage("1 Batches eingelesen");

    const auto result = run();
    EXPECT_TRUE(result.collected);
    EXPECT_EQ(result.counters.files, 1);
    // Three records are read; the bottle with LIMS number 0 is rejected, leaving two written
    // lines.
    EXPECT_EQ(result.counters.records, 3);
    EXPECT_EQ(result.counters.rejected, 1);
    EXPECT_EQ(result.counters.written, 2);

    // Collected as {date}{counter}.msc with counter BlockNr+1, read as block BlockNr+2.
    EXPECT_FALSE(fs::exists(src / "B10010.TXT"));
    EXPECT_TRUE(fs::is_empty(work()));
    // The collected file ends in the archive, named from counter 42.
    EXPECT_TRUE(fs::exists(data() / "archiv" / "20240308000042.msc"));
    EXPECT_EQ(number("select BlockNr from konst"), 43);

    const auto msc = loadLines(load() / "MSC.CSV");
    ASSERT_EQ(msc.size(), 2u);
    const auto& a = msc[0];
    // One value per work_msc column.
    EXPECT_EQ(a.size(), 29u);
    // Worked values: fat 4.12 becomes 412 and pH 6.65 becomes 665. Urea 0.025 becomes 250, and the
    // date 07.03.24 becomes 20240307. Batch 0010010 loses its leading zeros to give 10010, which
    // also fills LIMSKasten.
    const std::map<std::string, std::string> first = {
        {"Block", "43"},     {"LfdNr", "1"},      {"BATCH", "10010"},          {"FLNR", "1"},
        {"EP", "345"},       {"FP", "412"},       {"LP", "480"},               {"HST", "250"},
        {"ZZ", "123"},       {"Barcode", "70001"}, {"BlockID", "20240308000042"}, {"Status", "30"},
        {"UDAT", "20240307"}, {"GName", "CS83-A"}, {"IDAT", "20240308093005"}, {"updkz", "3"},
        {"MSCID1", "K1"},    {"MSCID2", "K2"},    {"MSCID3", "K3"},            {"PHID", "665"},
        {"fourier", "T"},    {"Kommentar", "Probe alt"}, {"LIMSKasten", "10010"}, {"LIMSFlasche", "1"},
        {"LIMSNummer", "70001"}};
    for (const auto& [name, value] : first) EXPECT_EQ(column(a, name), value) << name;
    // The second line is bottle 3, because bottle 2 was rejected; its n.a. fat leaves FP empty.
    EXPECT_EQ(column(msc[1], "LfdNr"), "2");
    EXPECT_EQ(column(msc[1], "FLNR"), "3");
    EXPECT_EQ(column(msc[1], "FP"), "");

    // Both extra lines come from bottle 1: bottle 2 is rejected, and bottle 3 has #Z1/ n.a. and
    // #Z2/ blank.
    const auto extra = loadLines(load() / "MSCZU.CSV");
    ASSERT_EQ(extra.size(), 2u);
    // lfdnr_msc, ohrmarke, batch_msc, Flasche, folge, wert, nachkomma, UartCode, Text
    EXPECT_EQ(extra[0], (std::vector<std::string>{"0", "0", "10010", "1", "1", "-0.525", "3", "1", ""}));
    EXPECT_EQ(extra[1], (std::vector<std::string>{"0", "0", "10010", "1", "2", "0.07", "2", "2", ""}));

    // One collection entry (action 110) and one read entry (action 140) for the single file.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].kind, 1);
    EXPECT_EQ(log.entries[0].action, 110);
    // The collected name carries a trailing blank in the log text.
    EXPECT_EQ(log.entries[0].text1, "20240308000042.msc ");
    EXPECT_EQ(log.entries[0].text2, foundation::logPath(src.string()));
    EXPECT_EQ(log.entries[0].text3, "B10010.TXT");
    EXPECT_EQ(log.entries[1].action, 140);
    EXPECT_EQ(log.entries[1].text2, "10010");
    // The record count in the read entry is 3, so it includes the rejected record.
    EXPECT_EQ(log.entries[1].text3, "3");

    // The lines load into the tables as the columns name them.
    BulkLoader loader(conn(), load());
    const auto cols = LoadColumns::read(conn());
    EXPECT_EQ(loader.load(LoadKind::Msc, cols.msc), 2u);
    EXPECT_EQ(loader.load(LoadKind::MscExtra, cols.mscExtra), 2u);
    const auto row = conn().query("select FLNR, FP, HST, UDAT, IDAT, LIMSNummer, fourier from work_msc order by LfdNr");
    // Dates written as plain digits load into the database's date and datetime forms.
    EXPECT_EQ(row.at(0, "UDAT").str(), "2024-03-07");
    EXPECT_EQ(row.at(0, "IDAT").str(), "2024-03-08 09:30:05");
    EXPECT_EQ(row.at(0, "HST").str(), "250");
    EXPECT_EQ(row.at(1, "FP").str(), "");
    const auto z = conn().query("select wert, nachkomma, UartCode, Text from work_msc_zusatzfelder order by folge");
    EXPECT_DOUBLE_EQ(z.at(0, "wert").toDouble(), -0.525);
    EXPECT_EQ(z.at(0, "Text").str(), "");
}

TEST_F(MscImportTest, ExtraLineKeepsItsColumnsWithoutKindAndBottle) {
    // An extra field whose code has no schl_untersuchungsart row, in a file without "#F3/".
    conn().execute("insert into base_mscin(CS83_ID, FeldAlias) values(\"#Z7/\", \"ZUFELD7\"), (\"#B1/\", \"FLNR\")");
    const auto src = source(2, "msc");
    MscLineSpec s;
    s.codes = {"#B1/", "#01/", "#Z7/"};
    s.header = {{"#63/", "10010"}};
    s.records = {{mscField("#B1/", "12"), mscField("#01/", "4.00"), mscField("#Z7/", "0000000815")},
                 {mscField("#Z7/", "0000000816")}};
    writeFile(src / "A.TXT", mscLine(s));
    run(true);
    const auto extra = loadLines(load() / "MSCZU.CSV");
    ASSERT_EQ(extra.size(), 2u);
    // folge 7 comes from ZUFELD7 and the value loses its leading zeros; with no kind row,
    // nachkomma and UartCode are 0. The second record carries only #Z7/, so its bottle is 0.
    EXPECT_EQ(extra[0], (std::vector<std::string>{"0", "0", "10010", "12", "7", "815", "0", "0", ""}));
    EXPECT_EQ(extra[1], (std::vector<std::string>{"0", "0", "10010", "0", "7", "816", "0", "0", ""}));
    BulkLoader loader(conn(), load());
    EXPECT_EQ(loader.load(LoadKind::MscExtra, conn().columnsOf("work_msc_zusatzfelder")), 2u);
    const auto z = conn().query("select Flasche, folge, wert, nachkomma, UartCode from work_msc_zusatzfelder order by wert");
    EXPECT_EQ(z.at(0, "Flasche").str(), "12");
    EXPECT_EQ(z.at(0, "folge").str(), "7");
    EXPECT_EQ(z.at(1, "wert").str(), "816");
    EXPECT_EQ(z.at(1, "UartCode").str(), "0");
}

TEST_F(MscImportTest, BlankAt385GoesToTheErrorFolder) {
    const auto src = source(2, "msc");
    std::string bad = batchFile("10011");
    // Index 384 is position 385, the first character after the area mscLine pads to 384.
    bad[384] = ' ';
    writeFile(src / "BAD.TXT", bad);
    writeFile(src / "GOOD.TXT", batchFile("10012"));
    op.expectMessage("2 Batches eingelesen");
    const auto result = run();
    EXPECT_EQ(result.counters.files, 2);
    // BAD.TXT, collected under counter 2 on a fresh site, lands in the error folder instead of the
    // archive.
    EXPECT_TRUE(fs::exists(data() / "fehler" / "20240308000002.msc"));
    EXPECT_TRUE(fs::is_empty(work()));
    // Only GOOD.TXT's two written records reach the load file.
    EXPECT_EQ(loadLines(load() / "MSC.CSV").size(), 2u);
    const auto& e = log.entries.at(2);
    EXPECT_EQ(e.kind, 0);
    // The refusal is logged with kind 0 and action 120, naming the collected file and the format
    // problem.
    EXPECT_EQ(e.action, 120);
    EXPECT_EQ(e.text1, "20240308000002.msc ");
    EXPECT_EQ(e.text2, "MSC ");
    EXPECT_EQ(e.text3, "ungültiges MSC-Format ");
    EXPECT_EQ(e.text4, "");
}

// A source filter, the files put into the source folder, and which of them the import should take
// away.
struct FilterCase {
    const char* filter;
    std::vector<std::string> files;
    std::vector<std::string> taken;
};

class MscFilterTest : public MscImportTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MscFilterTest, TakesMatchingFiles) {
    const auto& c = GetParam();
    const auto src = source(2, "msc", c.filter);
    for (const auto& f : c.files) writeFile(src / f, batchFile("1"));
    // The closing message counts the taken files; none is expected when nothing matches.
    if (!c.taken.empty()) op.expectMessage(std::to_string(c.taken.size()) + " Batches eingelesen");
    run();
    for (const auto& f : c.files) {
        const bool taken = std::find(c.taken.begin(), c.taken.end(), f) != c.taken.end();
        // A taken file has left the source folder, and every other file is still there.
        EXPECT_EQ(fs::exists(src / f), !taken) << c.filter << " " << f;
    }
}

// "*.TXT" matches a.txt regardless of case, "*.*" also takes a file without extension, and a
// filter that matches nothing takes nothing.
INSTANTIATE_TEST_SUITE_P(Filters, MscFilterTest,
                         ::testing::Values(FilterCase{"*.TXT", {"RESULT.DAT", "a.txt"}, {"a.txt"}},
                                           FilterCase{"*.*", {"RESULT.DAT", "NOEXT"}, {"RESULT.DAT", "NOEXT"}},
                                           FilterCase{"*.TXT", {"RESULT.DAT"}, {}}));

TEST_F(MscImportTest, RecordLengthCheckKeepsFaultyFilesInSubfolderMode) {
    // With "J" as the last argument the import also looks into lauf2, as the refusal logged for
    // X.TXT shows.
    const auto src = source(2, "msc", "*.*", "J");
    fs::create_directories(src / "lauf2");
    MscLineSpec s;
    s.codes = {"#F3/", "#01/"};
    // The second record has three fields where the others have two, so X.TXT's record lengths
    // differ.
    s.records = {{mscField("#F3/", "1"), mscField("#01/", "4.00")},
                 {mscField("#F3/", "2"), mscField("#01/", "4.10"), mscField("#02/", "3.00")},
                 {mscField("#F3/", "3"), mscField("#01/", "4.10")}};
    writeFile(src / "lauf2" / "X.TXT", mscLine(s));
    writeFile(src / "Y.TXT", batchFile("7"));
    op.expectMessage("1 Batches eingelesen");
    run();
    // The faulty file stays where it was; only Y.TXT is taken.
    EXPECT_TRUE(fs::exists(src / "lauf2" / "X.TXT"));
    EXPECT_FALSE(fs::exists(src / "Y.TXT"));
    ASSERT_EQ(log.entries.size(), 3u);  // Y collected, X refused, Y read
    const auto& e = log.entries.at(1);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.action, 110);
    EXPECT_EQ(e.text2, foundation::logPath((src / "lauf2" / "X.TXT").string()));
    EXPECT_EQ(e.text3, "Datei hat verschiene Datensatzlängen (MSC)");
}

TEST_F(MscImportTest, NoDirectoryRowIsLogged) {
    const auto result = run();
    EXPECT_FALSE(result.collected);
    ASSERT_EQ(log.entries.size(), 1u);
    // No source folder is registered for kind 2, so the log names the kind itself.
    EXPECT_EQ(log.entries[0].text2, "2");
    EXPECT_EQ(log.entries[0].text3, "Kein Verzeichnis vorhanden (MSC)");
}

TEST_F(MscImportTest, NothingCollectedEndsQuietly) {
    source(2, "msc");
    const auto result = run();
    EXPECT_FALSE(result.collected);
    EXPECT_FALSE(fs::exists(load() / "MSC.CSV"));
    // Nothing was collected, so no counter was reserved and BlockNr keeps its fresh value 1.
    EXPECT_EQ(number("select BlockNr from konst"), 1);
}

TEST_F(MscImportTest, UnattendedRunShowsNoClosingMessage) {
    const auto src = source(2, "msc");
    writeFile(src / "A.TXT", batchFile("5"));
    run(true);
    // An unattended run puts nothing to the operator, yet both lines are still written.
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(loadLines(load() / "MSC.CSV").size(), 2u);
}

// A bottle or LIMS number that would be cut to fit, or is negative, rejects
// its record with a log entry; the file's other records are written.
TEST_F(MscImportTest, NumbersThatDoNotFitRejectTheirRecord) {
    const auto src = source(2, "msc");
    MscLineSpec spec;
    spec.codes = {"#F0/", "#F3/", "#01/"};
    spec.header = {{"#63/", "4711"}, {"#66/", "07.03.24"}};
    spec.records = {{mscField("#F0/", "70001"), mscField("#F3/", "123456789"), mscField("#01/", "4.12")},
                    {mscField("#F0/", "70002"), mscField("#F3/", "-4"), mscField("#01/", "4.12")},
                    {mscField("#F0/", "-70003"), mscField("#F3/", "3"), mscField("#01/", "4.12")},
                    {mscField("#F0/", "70004"), mscField("#F3/", "56789"), mscField("#01/", "4.12")}};
    writeFile(src / "A.TXT", mscLine(spec) + "\r");  // a lone CR ends the line as well
    const auto result = run(true);
    // Bottle 123456789 has more than five digits, bottle -4 and LIMS number -70003 are negative,
    // and bottle 56789 fits, so three of the four records are rejected.
    EXPECT_EQ(result.counters.records, 4);
    EXPECT_EQ(result.counters.rejected, 3);
    const auto msc = loadLines(load() / "MSC.CSV");
    ASSERT_EQ(msc.size(), 1u);
    EXPECT_EQ(column(msc[0], "FLNR"), "56789");
    std::vector<std::string> logged;
    for (const auto& e : log.entries)
        if (e.kind == 0) logged.push_back(e.text3 + "|" + e.text4);
    // Each rejection shows the raw value with a trailing blank in text3, and the header batch 4711
    // in text4.
    EXPECT_EQ(logged, (std::vector<std::string>{"Flaschen-Nr. ungültig, Datensatz abgewiesen: 123456789 |4711",
                                                "Flaschen-Nr. ungültig, Datensatz abgewiesen: -4 |4711",
                                                "LIMS-Nr. ungültig, Datensatz abgewiesen: -70003 |4711"}));
}

TEST_F(MscImportTest, LoadFilesAreAppendedTo) {
    const auto src = source(2, "msc");
    fs::create_directories(load());
    // The line left from before must survive: the import appends after it, giving 1 + 2 = 3 lines.
    writeFile(load() / "MSC.CSV", "left;over;\r\n");
    writeFile(src / "A.TXT", batchFile("5"));
    run(true);
    const auto lines = loadLines(load() / "MSC.CSV");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][0], "left");
}

// A failure while files are read keeps nothing of the files read with them:
// their lines leave the load files, they stay in "\work", and the blocks
// they took stay taken.
TEST_F(MscImportTest, FailureWhileReadingKeepsNothingOfThatFile) {
    // Throws from the progress callback on its third call, so the run fails part-way.
    struct FailingProgress : MscProgress {
        int calls = 0;
        void counters(const MscCounters&) override {
            if (++calls == 3) throw std::runtime_error("stopped");  // after the second file's lines
        }
    } progress;
    const auto src = source(2, "msc");
    fs::create_directories(load());
    // The leftover line shows that the rollback removes only this run's lines.
    writeFile(load() / "MSC.CSV", "left;over;\r\n");
    writeFile(src / "A.TXT", batchFile("5"));
    writeFile(src / "B.TXT", batchFile("6"));
    ctx().unattended = true;
    MscImportOptions o;
    const auto cols = LoadColumns::read(conn());
    o.mscColumns = cols.msc;
    o.extraColumns = cols.mscExtra;
    o.progress = &progress;
    EXPECT_THROW(runMscImport(ctx(), 2, o), std::runtime_error);

    EXPECT_EQ(loadLines(load() / "MSC.CSV"), (std::vector<std::vector<std::string>>{{"left", "over"}}));
    // Neither file reached the archive.
    EXPECT_TRUE(fs::is_empty(data() / "archiv"));
    EXPECT_TRUE(fs::exists(work() / "20240308000002.msc"));
    EXPECT_TRUE(fs::exists(work() / "20240308000003.msc"));
    // Stems 2 and 3, blocks 4 and 5.
    EXPECT_EQ(number("select BlockNr from konst"), 5);

    // The next run reads both, once.
    o.progress = nullptr;
    runMscImport(ctx(), 2, o);
    // The leftover line, plus two lines from each of A.TXT and B.TXT.
    EXPECT_EQ(loadLines(load() / "MSC.CSV").size(), 5u);
    EXPECT_TRUE(fs::is_empty(work()));
}

}  // namespace
}  // namespace palvorin::import
