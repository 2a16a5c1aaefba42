// The printed lists without a printer: yield-weighted averages, the error
// list and its CSV file, the import errors' acknowledgement, the printer
// assignment and the export print with its fax farms, printed into a
// recording output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <set>
#include <variant>

#include "db/literal.h"
#include "export/error_csv.h"
#include "export/export_print.h"
#include "export/print_format.h"
#include "export/print_lists.h"
#include "export/print_panel.h"
#include "export/printers.h"
#include "export_site.h"
#include "foundation/eventlog.h"
#include "local_time.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
namespace report = exporting::report;
using exporting::ListKind;
using exporting::PrintMode;

// ---------------------------------------------------------------- averages

struct AverageCase {
    // One table row: the AverageLines fed to averagesOf and the eight cells averagesRow must print
    // from them.
    const char* name;
    std::vector<exporting::AverageLine> lines;
    // label, count, yield, fat, protein, lactose, cells, urea as printed
    std::vector<std::string> expected;
};

// Builds an AverageLine in its field order {both, yield, fat, protein, lactose, cells, urea}; the
// defaults keep protein, lactose, cells and urea equal so a case varies only what it tests, and
// both=true marks a line with both bottles.
exporting::AverageLine line(double yield, double fat, double protein = 3.4, double lactose = 4.8, double cells = 150,
                            double urea = 22, bool both = true) {
    return {both, yield, fat, protein, lactose, cells, urea};
}

TEST(Averages, AreWeightedByYieldOverTheLinesWithBothBottles) {
    // The label and dash texts come from the library's constants, so the expectations follow them.
    const std::string none(exporting::kAveragesIncomplete), dash(exporting::kNoMean), label(exporting::kAveragesLabel);
    // Traced: two bottles give yield (20+30)/2 = 25,0 and fat (20·4 + 30·5)/50 = 4,60; with a zero
    // yield the yield mean still divides by 2, (0+30)/2 = 15,0, while fat weighs only the 30,
    // giving 5,00; the rounding case gives (40+40+40.2)/30 = 4.0067, printed 4,01; a line with
    // both=false is left out entirely, so its count drops to 1.
    const AverageCase cases[] = {
        {"no lines", {}, {none, "", "", dash, dash, dash, dash, dash}},
        {"one bottle", {line(20, 4)}, {label, "1", "20,0", "4,00", "3,40", "4,80", "150", "22"}},
        {"two bottles", {line(20, 4), line(30, 5)}, {label, "2", "25,0", "4,60", "3,40", "4,80", "150", "22"}},
        // A line without yield counts for the yield mean's divisor only.
        {"zero yield", {line(0, 9, 9, 9, 900, 90), line(30, 5)}, {label, "2", "15,0", "5,00", "3,40", "4,80", "150", "22"}},
        {"all yields zero", {line(0, 4), line(0.005, 5)}, {none, "", "", dash, dash, dash, dash, dash}},
        // A value of 0 does not pull the mean down: it was not measured.
        {"missing fat", {line(20, 0), line(30, 5)}, {label, "2", "25,0", "5,00", "3,40", "4,80", "150", "22"}},
        {"without analysis bottle", {line(20, 4), line(40, 8, 3, 4, 900, 30, false)},
         {label, "1", "20,0", "4,00", "3,40", "4,80", "150", "22"}},
        {"rounding", {line(10, 4.0), line(10, 4.0), line(10, 4.02)},
         {label, "3", "10,0", "4,01", "3,40", "4,80", "150", "22"}},
        {"no contributing value", {line(20, 0, 0, 0, 0, 0)}, {label, "1", "20,0", "0,00", "0,00", "0,00", "0", "0"}},
    };
    // Maps each average to its cell index 0..7 in the order label, count, yield, fat, protein,
    // lactose, cells, urea; averagesRow gets 8 cells and ',' as decimal separator.
    const exporting::AverageColumns at{0, 1, 2, 3, 4, 5, 6, 7};
    for (const auto& c : cases) {
        // When no line has a yield above zero (0.005 behaves like 0 here) the row shows the
        // incomplete label, empty count and yield, and dashes; lines whose values are all 0 print
        // zeros instead of dashes.
        const report::Row row = exporting::averagesRow(exporting::averagesOf(c.lines), at, 8, ',');
        EXPECT_EQ(row.cells, c.expected) << c.name;
    }
    // The locale's separator.
    EXPECT_EQ(exporting::averagesRow(exporting::averagesOf({line(20, 4), line(30, 5)}), at, 8, '.').cells[3], "4.60");
}

// ---------------------------------------------------------------- a recording printer

struct Printed {
    // What one print call received; an empty printer name means the default printer in these
    // tests.
    report::Document doc;
    std::string printer;
    PrintMode mode;
};

// Records each print call instead of printing and answers it with answer; pdf renders a document
// as "%PDF " plus its name, which the fax test later reads back from the file in fax.
class RecordingOutput : public exporting::ReportOutput {
public:
    bool print(const report::Document& doc, const std::string& printer, PrintMode mode) override {
        printed.push_back({doc, printer, mode});
        return answer;
    }
    std::string pdf(const report::Document& doc) override { return "%PDF " + doc.name; }
    std::vector<Printed> printed;
    bool answer = true;
};

// names returns list; defaultName is its first entry, or empty when the list is empty; index 1
// picks "FAX-Gerät" in the tests below.
class FakePrinters : public exporting::PrinterList {
public:
    std::vector<std::string> names() override { return list; }
    std::string defaultName() override { return list.empty() ? std::string() : list.front(); }
    std::vector<std::string> list{"Laser Büro", "FAX-Gerät"};
};

// Keeps every list the panel offers and returns the preset answers; an empty optional, the
// default, acts as choosing nothing, and focusStart is only counted.
class Host : public exporting::PrintHost {
public:
    std::optional<std::size_t> chooseExport(const std::vector<exporting::ExportKey>& exports) override {
        offered.push_back(exports);
        return exportAnswer;
    }
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>& names) override {
        printerLists.push_back(names);
        return printerAnswer;
    }
    void focusStart() override { ++starts; }
    std::vector<std::vector<exporting::ExportKey>> offered;
    std::optional<std::size_t> exportAnswer;
    std::vector<std::vector<std::string>> printerLists;
    std::optional<std::size_t> printerAnswer;
    int starts = 0;
};

// The texts of a part, line by line; table rows with their cells joined by "|".
std::vector<std::string> textOf(const report::Part& part) {
    // Sheets give only their item texts; tables are flattened as title band, page header, then per
    // section its header, rows and footer rows, then summary rows and summary texts, so the result
    // follows print order.
    std::vector<std::string> out;
    auto row = [&](const report::Row& r) {
        std::string s;
        for (const auto& c : r.cells) s += (s.empty() ? "" : "|") + c;
        out.push_back(s);
    };
    if (const auto* sheet = std::get_if<report::Sheet>(&part)) {
        for (const auto& i : sheet->items) out.push_back(i.text);
        return out;
    }
    const auto& t = std::get<report::Table>(part);
    for (const auto& l : t.titleBand) out.push_back(l.text);
    for (const auto& l : t.pageHeader) out.push_back(l.text);
    for (const auto& s : t.sections) {
        for (const auto& l : s.pageHeader) out.push_back(l.text);
        for (const auto& r : s.rows) row(r);
        for (const auto& r : s.pageFooter) row(r);
    }
    for (const auto& r : t.summaryRows) row(r);
    for (const auto& l : t.summary) out.push_back(l.text);
    return out;
}

// Matches a whole line exactly, not a substring.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Read in binary so the CR LF line ends and the Windows-1252 bytes reach the checks unchanged.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// ---------------------------------------------------------------- error list

class ErrorList : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Fixture f(conn());
        // Farm 1 has separateTags "F", farm 2 "J"; that difference decides which repeated ear tags
        // are listed.
        f.farm("276000000001").block(1).edvnr(501).name("Müller; \"Hof\" Süd").separateTags("F").write();
        f.farm("276000000002").block(2).edvnr(502).separateTags("J").write();
        // A finding with its analysis (text with values).
        f.sample(1, "30001", 1).status(20).ohr("DE0111").write();
        // The fat of 412 comes back as fpr 4.12 in listed.
        f.analysis("30001", 1).fat(412).protein(340).write();
        // A bottle the analysis batch lacks (text without values).
        f.sample(1, "30001", 2).status(22).ohr("DE0112").write();
        // Analysis bottle 5 has no sample, while sample 2 has no analysis; the comment put on
        // bottle 5 next must not attach to bottle 2, as the first test checks.
        f.analysis("30001", 5).write();
        conn().execute("update work_msc set Kommentar='fremd' where batch='30001' and flnr=5");
        // No finding; placeholders and bottles above 899 never show.
        f.sample(1, "30001", 3).ohr("DE0113").write();
        f.analysis("30001", 3).write();
        // These bottles carry status 20 like bottle 1, so only their bottle number keeps them off
        // the list.
        for (int flnr : {900, 995, 998}) {
            f.sample(1, "30001", flnr).status(20).write();
            f.analysis("30001", flnr).write();
        }
        // One ear tag twice in a farm without separate sample collection, and in one with.
        f.sample(1, "30002", 1).ohr("DE0999").write();
        f.sample(1, "30002", 2).ohr("DE0999").write();
        f.sample(2, "30003", 1).ohr("DE0777").write();
        f.sample(2, "30003", 2).ohr("DE0777").write();
        conn().execute("update work_mkg set MKA=MK/10");
    }
    // "kasten/flasche: text" of the user's list, with fat where it is known.
    std::vector<std::string> listed(int user) {
        std::vector<std::string> out;
        const auto rs = exporting::errorLines(conn(), user);
        for (std::size_t r = 0; r < rs.rowCount(); ++r)
            out.push_back(rs.at(r, "kasten").str() + "/" + rs.at(r, "mkg_fla").str() + ": " + rs.at(r, "text").str() +
                          (rs.at(r, "fpr").isNull() ? "" : " " + rs.at(r, "fpr").str()));
        return out;
    }
};

TEST_F(ErrorList, ListsEverySampleWithAFindingOnARealBottleWithItsStatusText) {
    // With PruefOhr 'N' only the two findings are listed: bottle 3 has no status, bottles 900 and
    // above are left out, and ear tags are not compared.
    conn().execute("update paramverarb set PruefOhr='N'");
    exporting::rebuildErrorList(conn(), 7);
    EXPECT_EQ(listed(7), (std::vector<std::string>{"30001/1: Milchmenge oder Zellzahl außerhalb der Grenzwerte 4.12",
                                                   "30001/2: Flasche ohne Gegenstück im Kasten/Batch"}));
    // The bottle without partner is listed once, not with another bottle's comment.
    EXPECT_EQ(conn().scalar("select count(*) from drkfehler where kasten='30001' and mkg_fla=2"), "1");
    EXPECT_EQ(conn().scalar("select ifnull(kommentar,'') from drkfehler where kasten='30001' and mkg_fla=2"), "");
    // With PruefOhr "J" the repeated ear tags of farms without separate collection join them.
    conn().execute("update paramverarb set PruefOhr='J'");
    // Farm 1's DE0999 pair joins the list; farm 2's DE0777 pair stays off because that farm has
    // separateTags "J".
    exporting::rebuildErrorList(conn(), 7);
    EXPECT_EQ(listed(7), (std::vector<std::string>{"30001/1: Milchmenge oder Zellzahl außerhalb der Grenzwerte 4.12",
                                                   "30001/2: Flasche ohne Gegenstück im Kasten/Batch",
                                                   "30002/1: Ohrmarke doppelt vorhanden",
                                                   "30002/2: Ohrmarke doppelt vorhanden"}));
}

TEST_F(ErrorList, EachWorkstationRebuildsOnlyItsOwnList) {
    conn().execute("update paramverarb set PruefOhr='J'");
    exporting::rebuildErrorList(conn(), 7);
    conn().execute("update paramverarb set PruefOhr='N'");
    exporting::rebuildErrorList(conn(), 8);
    // Rebuilding workstation 8 twice still leaves 2 lines, so a rebuild replaces that user's list
    // instead of adding to it, and workstation 7's four lines stay untouched.
    exporting::rebuildErrorList(conn(), 8);
    EXPECT_EQ(listed(7).size(), 4u);
    EXPECT_EQ(listed(8).size(), 2u);
    EXPECT_EQ(conn().scalar("select count(*) from work_update where pruef_id=555 and id=7"), "2");
}

// ---------------------------------------------------------------- CSV

// Reads a CSV file with Python's csv module (";" as separator, Windows-1252):
// fields joined by \x1f, records by \x1e.
std::vector<std::vector<std::string>> readCsv(const fs::path& file) {
    // Needs python3 on the PATH; the file path goes to it as one shell argument in single quotes.
    const std::string cmd =
        "python3 -c \"import csv,sys\n"
        "rows=csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),delimiter=';')\n"
        "sys.stdout.buffer.write('\\x1e'.join('\\x1f'.join(r) for r in rows).encode('utf-8'))\" '" +
        file.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    // Reads the pipe in 4096-byte chunks until fread returns 0; a failed popen leaves out empty,
    // and the check below then sees -1.
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(p ? ::pclose(p) : -1, 0) << "python3 could not read " << file;
    std::vector<std::vector<std::string>> rows;
    std::size_t from = 0;
    // Splits on \x1e into records and \x1f into fields, e.g. "a\x1fb\x1ec" gives [[a, b], [c]];
    // empty output gives no rows.
    while (from < out.size()) {
        // A missing separator turns find's npos into out.size(), so the last record and the last
        // field end at the string's end.
        const std::size_t end = std::min(out.find('\x1e', from), out.size());
        std::vector<std::string> fields;
        std::size_t f = from;
        for (;;) {
            const std::size_t stop = std::min(out.find('\x1f', f), end);
            fields.push_back(out.substr(f, stop - f));
            // Reaching the record end finishes the record; an empty record still yields one empty
            // field.
            if (stop >= end) break;
            f = stop + 1;
        }
        rows.push_back(std::move(fields));
        from = end + 1;
    }
    return rows;
}

class ErrorCsv : public ExportTest {
protected:
    // Builds a result set with the Errors grid's field names as columns and every value as a
    // string, matched by position, so each inner vector must follow the grid's column order.
    db::ResultSet lines(const std::vector<std::vector<std::string>>& values) {
        std::vector<std::string> cols;
        for (const auto& c : exporting::gridColumns(ListKind::Errors)) cols.push_back(c.field);
        std::vector<std::vector<db::Value>> rows;
        for (const auto& v : values) {
            std::vector<db::Value> r;
            for (const auto& s : v) r.emplace_back(s);
            rows.push_back(std::move(r));
        }
        return db::ResultSet(cols, rows);
    }
};

TEST_F(ErrorCsv, HostileValuesComeBackThroughACsvReader) {
    // Separators, quotes, an embedded CR LF and a euro sign, all of which must survive the quoting
    // and the Windows-1252 encoding.
    const std::vector<std::string> hostile = {"Müller; \"Hof\" Süd", "276;1", "\"30001\"", "1", "DE 01\r\n12", "25.5",
                                              "4.12", "3.4", "150", "20", "a\"\"b;", "Preis 5 € ; \"x\""};
    const std::vector<std::string> plain = {"Hof", "276", "30002", "2", "", "", "", "", "", "22", "", "Flasche ohne Gegenstück"};
    const auto path = exporting::writeErrorCsv(site().ctx(), lines({hostile, plain}));
    ASSERT_TRUE(path);
    const auto rows = readCsv(*path);
    // The header plus the two data records.
    ASSERT_EQ(rows.size(), 3u);
    // Every line ends with ";" as the station's readers expect: one empty field more.
    std::vector<std::string> header = {"Name", "BS", "Kasten", "Flasche", "Ohrmarke", "MKg", "Fett%", "Eiw.%", "ZZ",
                                       "Status", "Kommentar", "Fehlertext", ""};
    EXPECT_EQ(rows[0], header);
    auto withEnd = [](std::vector<std::string> v) {
        v.push_back("");
        return v;
    };
    EXPECT_EQ(rows[1], withEnd(hostile));
    EXPECT_EQ(rows[2], withEnd(plain));
    // Windows-1252 with CR LF.
    const std::string bytes = fileText(*path);
    // Every field, header included, is written in double quotes.
    EXPECT_EQ(bytes.substr(0, 9), "\"Name\";\"B");
    // ü is written as the single byte 0xFC, and each inner quote is doubled.
    EXPECT_NE(bytes.find("\"M\xfcller; \"\"Hof\"\" S\xfc" "d\";"), std::string::npos);
    // The euro sign is byte 0x80 in Windows-1252.
    EXPECT_NE(bytes.find("\x80"), std::string::npos);
    // The last record ends with a quote, ";" and CR LF.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\";\r\n");
}

TEST_F(ErrorCsv, FileNamesAndFolder) {
    // Files land in fehler under the export root; names come from ctx.now, which gives 2024-03-11
    // 09:05:03 here until the last case changes it.
    const fs::path folder = site().exportRoot() / "fehler";
    const auto row = lines({{"Hof", "276", "30001", "1", "DE1", "", "", "", "", "20", "", "x"}});
    struct Case {
        const char* name;
        std::function<void()> before;
        db::ResultSet rows;
        std::string file;  // its name in "\fehler"
        std::size_t lineCount;
    };
    // A name already taken in the same second gets _2, _3, _4 in turn; the empty list still gets a
    // file but with no line at all, not even the header; a new second starts again without suffix.
    std::vector<Case> cases = {
        {"missing folder is made", [] {}, row, "20240311_090503.csv", 2},
        {"same second again", [] {}, row, "20240311_090503_2.csv", 2},
        {"and again", [] {}, row, "20240311_090503_3.csv", 2},
        {"empty list", [] {}, lines({}), "20240311_090503_4.csv", 0},
        {"next second", [&] { site().ctx().now = [] { return localTime(2024, 3, 11, 9, 5, 4); }; }, row,
         "20240311_090504.csv", 2},
    };
    for (auto& c : cases) {
        c.before();
        const auto written = exporting::writeErrorCsv(site().ctx(), c.rows);
        // Any message shown unexpectedly fails the case here.
        site().op.verify();
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(*written, folder / c.file) << c.name;
        const std::string text = fileText(*written);
        EXPECT_EQ(std::size_t(std::count(text.begin(), text.end(), '\n')), c.lineCount) << c.name;
    }
    // Nothing but the files: no temporary left behind.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"20240311_090503.csv", "20240311_090503_2.csv", "20240311_090503_3.csv",
                                            "20240311_090503_4.csv", "20240311_090504.csv"}));
    // A "\fehler" that cannot be a folder stops the file.
    fs::remove_all(folder);
    // A plain file where the folder should be makes creating it fail; the message names the folder
    // with a backslash, and the writer returns no path.
    std::ofstream(folder) << "a file";
    site().op.expectMessage("Verzeichnis " + site().exportRoot().string() + "\\fehler kann nicht erstellt werden, Abbruch");
    EXPECT_FALSE(exporting::writeErrorCsv(site().ctx(), row));
}

// ---------------------------------------------------------------- import errors

TEST_F(ExportTest, PrintedImportErrorsAreAcknowledgedUpToTheListsOpening) {
    Fixture& f = site().f();
    RecordingOutput output;
    FakePrinters printers;
    Host host;
    // Step 0 prints with start, step 1 closes with cancel; logdaten is cleared at each step so
    // both begin with the same three entries.
    for (int step = 0; step < 2; ++step) {
        site().conn().execute("delete from logdaten");
        f.logEntry(0, 120, "a.TXT");   // listed: its action has a text
        f.logEntry(0, 4711, "b.TXT");  // not listed
        f.logEntry(1, 120, "c.TXT");   // acknowledged long ago
        exporting::PrintPanel panel(output, printers, host);
        panel.openImportErrors(site().ctx());
        EXPECT_EQ(panel.state().title, "Import-Fehler");
        ASSERT_EQ(panel.state().lines.rowCount(), 1u);
        EXPECT_EQ(panel.state().lines.at(0, "text1").str(), "a.TXT");
        f.logEntry(0, 130, "later.mkg");  // written while the list is open
        if (step == 0)
            panel.start(site().ctx());
        else
            panel.cancel(site().ctx());
        EXPECT_FALSE(panel.state().visible);
        // Entries with art_id 0 are the ones not yet acknowledged, as the entry with art_id 1
        // shows.
        const auto open = site().conn().query("select text1 from logdaten where art_id=0 order by sort_id");
        std::vector<std::string> still;
        for (const auto& r : open.rows()) still.push_back(r[0].str());
        // Printing acknowledges the listed errors; "Abbrechen" every entry up to the opening.
        EXPECT_EQ(still, (step == 0 ? std::vector<std::string>{"b.TXT", "later.mkg"} : std::vector<std::string>{"later.mkg"}));
    }
    // Only step 0 printed; cancel prints nothing.
    EXPECT_EQ(output.printed.size(), 1u);
}

// ---------------------------------------------------------------- printers

TEST_F(ExportTest, OnlyWritersChangeThePrinterAssignment) {
    FakePrinters printers;
    // pick(n) makes a chooser that always answers index n, e.g. 1 for "FAX-Gerät".
    auto pick = [](std::size_t n) {
        return [n](const std::vector<std::string>&) { return std::optional<std::size_t>(n); };
    };
    using exporting::PrinterPurpose;
    EXPECT_EQ(exporting::printerHint(site().conn(), PrinterPurpose::Fax),
              "bestimmten Drucker für FAX auswählen, bisher keiner ausgewählt");
    auto chosen = exporting::choosePrinter(site().ctx(), printers, pick(1), PrinterPurpose::Fax);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, "FAX-Gerät");
    // The assignment is one druckertable row: number, printer name, purpose and the intern flag.
    EXPECT_EQ(site().conn().scalar("select concat_ws('|', Nr, Bezeichnung, Zweck, intern) from druckertable"), "1|FAX-Gerät|FAX|1");
    EXPECT_EQ(exporting::printerHint(site().conn(), PrinterPurpose::Fax),
              "bestimmten Drucker für FAX auswählen (Aktueller Drucker : FAX-Gerät )");
    // The Form purpose is shown as BHV-Formular in the hint.
    exporting::choosePrinter(site().ctx(), printers, pick(0), PrinterPurpose::Form);
    EXPECT_EQ(exporting::printerHint(site().conn(), PrinterPurpose::Form),
              "bestimmten Drucker für BHV-Formular auswählen (Aktueller Drucker : Laser Büro )");
    // Choosing nothing keeps the assignment.
    exporting::choosePrinter(site().ctx(), printers, [](const auto&) { return std::optional<std::size_t>(); },
                             PrinterPurpose::Fax);
    EXPECT_EQ(exporting::assignedPrinter(site().conn(), PrinterPurpose::Fax)->name, "FAX-Gerät");

    // A copy of the context with read rights only: the choice is refused with a message, the
    // current fax assignment comes back, and druckertable keeps its two rows.
    foundation::Context reader = site().ctx();
    reader.right = foundation::AccessRight::Read;
    site().op.expectMessage("Funktion nicht erlaubt");
    chosen = exporting::choosePrinter(reader, printers, pick(0), PrinterPurpose::Fax);
    EXPECT_EQ(chosen->name, "FAX-Gerät");
    EXPECT_EQ(site().conn().scalar("select count(*) from druckertable"), "2");
}

// ---------------------------------------------------------------- export print

TEST_F(ExportTest, ExportsOfTwoWorkstationsOnOneDayGetTheirOwnNumber) {
    // Art "1" gives the farm print lines in the export.
    site().finishedFarm(1, 501, "100000001", {}, {{"Art", "1"}});
    site().rebuildAll();
    // Another workstation's export of the day.
    site().conn().execute("insert into work_anzeige_print (block, user_id, kasten, edvnr, exporttag, tagzaehler) "
                          "values (77, 9, '123', 777, '20240311', 0)");
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
    // The other workstation already used counter 0 that day, so this export takes 1.
    EXPECT_EQ(site().conn().scalar("select group_concat(distinct tagzaehler) from work_anzeige_print where user_id=7"), "1");
    // listExports orders newest first: within a day, counter 1 before 0.
    EXPECT_EQ(exporting::listExports(site().conn()),
              (std::vector<exporting::ExportKey>{{"20240311", 1}, {"20240311", 0}}));
}

class ExportPrintTest : public ExportTest {
protected:
    void SetUp() override {
        // Three farms: Art "1" is printed on paper, Art "F" is faxed to its number, and the third,
        // with no Art, gets no print lines; after the export the panel is built and shownBefore
        // notes how many messages there were.
        ExportTest::SetUp();
        site().finishedFarm(1, 501, "100000001", {}, address({{"Art", "1"}}));
        site().finishedFarm(2, 502, "100000002", {}, address({{"Art", "F"}, {"FAX", "0711 4711"}}));
        site().finishedFarm(3, 503, "100000003");  // no paper: no print lines
        site().rebuildAll();
        site().op.tolerateMessages();
        ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
        site().op.verify();
        panel = std::make_unique<exporting::PrintPanel>(output, printers, host);
        shownBefore = site().op.messages.size();
    }
    // The messages since the export (tolerated ones included).
    std::vector<std::string> messages() {
        // Copies the messages from index shownBefore on.
        return {site().op.messages.begin() + std::ptrdiff_t(shownBefore), site().op.messages.end()};
    }
    static std::map<std::string, std::string> address(std::map<std::string, std::string> m) {
        m["Anschrift1"] = "Familie Müller";
        m["Anschrift2"] = "Hof Ährenfeld";
        m["Anschrift3"] = "Dorfstraße 5";
        m["Anschrift5"] = "12345 Musterdorf";
        return m;
    }
    std::vector<std::string> gridOhr() {
        std::vector<std::string> out;
        const auto& rs = panel->state().lines;
        for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back(rs.at(r, "ohr").str());
        return out;
    }
    // Counts work_anzeige_print rows matching the given SQL condition; "1" counts them all.
    std::int64_t count(const std::string& where) {
        return site().number("select count(*) from work_anzeige_print where " + where);
    }

    RecordingOutput output;
    FakePrinters printers;
    Host host;
    std::unique_ptr<exporting::PrintPanel> panel;
    std::size_t shownBefore = 0;
};

TEST_F(ExportPrintTest, PaperFarmsGoToTheDefaultPrinterAndFaxFarmsOneByOneToTheFaxPrinter) {
    panel->openExportPrint(site().ctx());
    EXPECT_TRUE(host.offered.empty()) << "one export is taken without asking";
    EXPECT_EQ(panel->state().kind, ListKind::ExportPrint);
    EXPECT_EQ(panel->state().title, "Liste alle Tiere dieses Exportes");
    EXPECT_EQ(panel->state().faxLabel, "FAX-Nummer : 0711 4711");
    const auto ohr = gridOhr();
    // Two farms with print lines, each a "BS = ..." header line followed by its three animal
    // lines.
    ASSERT_EQ(ohr.size(), 8u);
    EXPECT_EQ(ohr[0], "BS = 100000001");
    EXPECT_EQ(ohr[4], "BS = 100000002 FAX-Nr. : --> 0711 4711 <--");
    EXPECT_EQ(ohr[5], "276100000002101");

    // Normal print: the paper farm only, address sheet then list, on the default printer.
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", false);
    panel->start(site().ctx());
    site().op.verify();
    ASSERT_EQ(output.printed.size(), 1u);
    const Printed& paper = output.printed[0];
    EXPECT_EQ(paper.printer, "");
    ASSERT_EQ(paper.doc.parts.size(), 2u);
    EXPECT_EQ(textOf(paper.doc.parts[0]),
              (std::vector<std::string>{"Familie Müller", "Hof Ährenfeld", "Dorfstraße 5", "", "12345 Musterdorf", "", "__"}));
    const auto list = textOf(paper.doc.parts[1]);
    EXPECT_TRUE(contains(list, "Betrieb : 100000001 Hof 100000001")) << list[0];
    EXPECT_TRUE(contains(list, "gedruckt am : 11.03.2024 09:05:03"));
    EXPECT_TRUE(contains(list, "DE 100000001101|1||1|25,0|4,12|3,40|4,80|150|0"));
    EXPECT_TRUE(contains(list, "Mittelwerte : |||3|25,0|4,12|3,40|4,80|150|0"));
    EXPECT_FALSE(panel->state().visible);
    // "No": the export stays for another print, the header lines go.
    EXPECT_EQ(count("ohr like 'BS =%'"), 0);
    // The 2 header lines are gone; the 6 animal lines of both farms remain.
    EXPECT_EQ(count("exporttag='20240311'"), 6);

    // FAX without a fax printer: told, and the choice opens.
    panel->openExportPrint(site().ctx());
    site().op.expectMessage("Kein FAX-Drucker ausgewählt, bitte auswählen");
    // Index 1 of printers.list is "FAX-Gerät".
    host.printerAnswer = 1;
    panel->fax(site().ctx());
    site().op.verify();
    EXPECT_EQ(host.printerLists, (std::vector<std::vector<std::string>>{printers.list}));
    // After choosing, the panel hands focus back to its start once and prints nothing.
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(panel->state().faxPrinterHint, "bestimmten Drucker für FAX auswählen (Aktueller Drucker : FAX-Gerät )");
    EXPECT_EQ(output.printed.size(), 1u);

    // FAX again: only the fax farm, straight to the fax printer, the number told.
    site().op.expectMessage("Bitte geben Sie diese FAX-Nummer : 0711 4711\rin Ihr FAX-Programm ein");
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", true);
    panel->fax(site().ctx());
    site().op.verify();
    ASSERT_EQ(output.printed.size(), 2u);
    const Printed& fax = output.printed[1];
    EXPECT_EQ(fax.printer, "FAX-Gerät");
    // Sent in Direct mode, and as a single part because the fax farm gets no address sheet.
    EXPECT_EQ(fax.mode, PrintMode::Direct);
    ASSERT_EQ(fax.doc.parts.size(), 1u);
    EXPECT_TRUE(contains(textOf(fax.doc.parts[0]), "Betrieb : 100000002 Hof 100000002  FAX-Nummer : 0711 4711"));
    // Its document also lies in "\fax" for a fax server.
    const fs::path faxFile = site().exportRoot() / "fax" / "FAX_07114711_100000002_01.pdf";
    EXPECT_EQ(panel->faxFiles(), std::vector<fs::path>{faxFile});
    EXPECT_EQ(fileText(faxFile), "%PDF FAX 0711 4711");
    // "Yes": the whole export is gone.
    EXPECT_EQ(count("1"), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{"Kein FAX-Drucker ausgewählt, bitte auswählen",
                                                    "Bitte geben Sie diese FAX-Nummer : 0711 4711\rin Ihr FAX-Programm ein"}));
}

TEST_F(ExportPrintTest, ExportsAreChosenNewestFirst) {
    // A second export of the day and one of the next day, of another workstation.
    site().conn().execute("insert into work_anzeige_print (block, user_id, ohr, kasten, edvnr, exporttag, tagzaehler, "
                          "sort_bs_ae, sort_fl) select block, 9, ohr, kasten, edvnr, exporttag, tagzaehler+1, sort_bs_ae, "
                          "sort_fl from work_anzeige_print where edvnr=501");
    // Copies farm 502's rows as a next-day export under edvnr 777, for which no farm exists.
    site().conn().execute("insert into work_anzeige_print (block, user_id, ohr, kasten, edvnr, exporttag, tagzaehler, "
                          "sort_bs_ae, sort_fl) select block, 9, ohr, kasten, 777, '20240312', 0, sort_bs_ae, sort_fl "
                          "from work_anzeige_print where edvnr=502");
    const std::vector<exporting::ExportKey> all = {{"20240312", 0}, {"20240311", 1}, {"20240311", 0}};

    // exportAnswer is still empty, so the offer is declined: a message, and no panel.
    site().op.expectMessage("Kein Export-Druck-Datei ausgewählt");
    panel->openExportPrint(site().ctx());
    site().op.verify();
    EXPECT_EQ(host.offered, std::vector<std::vector<exporting::ExportKey>>{all});
    EXPECT_FALSE(panel->state().visible);

    // The next day's export: its farm has no master record.
    host.exportAnswer = 0;
    panel->openExportPrint(site().ctx());
    EXPECT_EQ(gridOhr().front(), "Bs=nicht gefunden");
    // The "nicht gefunden" header plus the three animal lines.
    EXPECT_EQ(gridOhr().size(), 4u);
    // Printed as a paper farm, without address sheet.
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", true);
    panel->start(site().ctx());
    site().op.verify();
    ASSERT_EQ(output.printed.size(), 1u);
    ASSERT_EQ(output.printed[0].doc.parts.size(), 1u);
    // Without a master record the farm gets no address sheet, only the list part.
    EXPECT_TRUE(contains(textOf(output.printed[0].doc.parts[0]), "Betrieb : 2760100000002 "));
    // Only that export went.
    EXPECT_EQ(count("exporttag='20240312'"), 0);
    // The 20240311 export with counter 1 keeps its three animal lines.
    EXPECT_EQ(count("exporttag='20240311' and tagzaehler=1"), 3);

    site().conn().execute("delete from work_anzeige_print");
    // With no rows nothing is offered; offered keeps its one earlier list.
    site().op.expectMessage("Kein Export-Druck vorhanden");
    panel->openExportPrint(site().ctx());
    EXPECT_EQ(messages(), (std::vector<std::string>{"Kein Export-Druck-Datei ausgewählt", "Kein Export-Druck vorhanden"}));
}

TEST_F(ExportPrintTest, ReadersPrintButNeverDeleteAndWorkstationsKeepTheirHeaderLines) {
    // Workstation 8 with read rights only.
    foundation::Context reader = site().ctx();
    reader.right = foundation::AccessRight::Read;
    reader.userNr = 8;
    RecordingOutput otherOutput;
    Host otherHost;
    exporting::PrintPanel other(otherOutput, printers, otherHost);

    panel->openExportPrint(site().ctx());
    other.openExportPrint(reader);
    // Each workstation adds its own two header lines, four in all.
    EXPECT_EQ(count("ohr like 'BS =%'"), 4);
    EXPECT_EQ(gridOhr().size(), 8u) << "each sees its own header lines only";
    EXPECT_EQ(other.state().lines.rowCount(), 8u);

    // The reader prints, is not asked, and only its header lines go.
    other.start(reader);
    EXPECT_EQ(otherOutput.printed.size(), 1u);
    EXPECT_EQ(count("ohr like 'BS =%' and user_id=7"), 2);
    EXPECT_EQ(count("ohr like 'BS =%' and user_id=8"), 0);
    // The 6 animal lines plus workstation 7's 2 header lines.
    EXPECT_EQ(count("exporttag='20240311'"), 6 + 2);

    panel->cancel(site().ctx());
    // The writer's cancel drops its header lines and keeps the 6 animal lines, with no message.
    EXPECT_EQ(count("ohr like 'BS =%'"), 0);
    EXPECT_EQ(count("1"), 6);
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(ExportPrintTest, AFarmListBeginsEachCrateOnANewPageWithItsOwnAverages) {
    // Only the four lines inserted below take part.
    site().conn().execute("delete from work_anzeige_print");
    // The iso row maps code 276 to DE, which the ohr cell prints as a prefix.
    site().conn().execute("replace into iso (code1, Code2, Lang) values ('276', 'DE', 'Deutschland')");
    // One farm, three crates; yields and fat chosen per crate.
    struct L {
        const char* kasten;
        int flnr;
        const char* ohr;
        double mka;
        double fp;
        const char* prkz;
    };
    // Crate 40001: yield (20+30)/2 = 25,0, fat (20·4 + 30·5)/50 = 4,60; crate 40002: 10,0 and
    // 3,00; crate 40003 has only a zero yield, so its footer shows the incomplete-data text with
    // dashes.
    const L lines[] = {{"40001", 1, "276000012345678", 20, 4.0, "0"}, {"40001", 2, "276000012345679", 30, 5.0, "1"},
                       {"40002", 1, "999000000000001", 10, 3.0, "0"}, {"40003", 1, "276000000000003", 0, 4.4, "0"}};
    for (const auto& l : lines)
        site().conn().execute(
            "insert into work_anzeige_print (block, user_id, ohr, stnr, kasten, flnr_mkg, flnr_msc, mka, fp, ep, lp, zz, "
            "hst, prkz, edvnr, exporttag, tagzaehler, sort_bs_ae, sort_fl, tkenn) values (1, 7, " + db::q(l.ohr) + ", '12', " +
            db::q(l.kasten) + ", " + db::n(l.flnr) + ", " + db::n(l.flnr) + ", " + db::n(l.mka) + ", " + db::n(l.fp) +
            ", 3.4, 4.8, 150, 22, " + db::q(l.prkz) + ", 501, '20240311', 0, '  2760100000001 01', 1, '1')");
    panel->openExportPrint(site().ctx());
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", false);
    panel->start(site().ctx());
    ASSERT_EQ(output.printed.size(), 1u);
    // Farm 501 has an address, so part 0 is its address sheet and part 1 the list.
    const auto& table = std::get<report::Table>(output.printed[0].doc.parts.at(1));
    ASSERT_EQ(table.sections.size(), 3u);
    const std::string crates[] = {"Kasten : 40001", "Kasten : 40002", "Kasten : 40003"};
    const std::string averages[] = {"Mittelwerte : |||2|25,0|4,60|3,40|4,80|150|22",
                                    "Mittelwerte : |||1|10,0|3,00|3,40|4,80|150|22",
                                    "Mittelwertberechnung wegen unvollständiger Daten nicht möglich !!|||||-----|-----|-----|-----|-----"};
    for (std::size_t s = 0; s < 3; ++s) {
        const auto& sec = table.sections[s];
        // Every crate after the first starts on a new page.
        EXPECT_EQ(sec.newPage, s > 0);
        EXPECT_EQ(sec.pageHeader.at(0).text, crates[s]);
        ASSERT_EQ(sec.pageFooter.size(), 1u);
        std::string footer;
        for (const auto& c : sec.pageFooter[0].cells) footer += (footer.empty() ? "" : "|") + c;
        EXPECT_EQ(footer, averages[s]) << crates[s];
    }
    // Country letters for a known code, the mark "0" and a yield of 0 print empty.
    EXPECT_EQ(table.sections[0].rows[0].cells[0], "DE 000012345678");
    EXPECT_EQ(table.sections[0].rows[0].cells[2], "");
    EXPECT_EQ(table.sections[0].rows[1].cells[2], "1");
    // Code 999 has no iso row, so the ear tag prints unchanged.
    EXPECT_EQ(table.sections[1].rows[0].cells[0], "999000000000001");
    EXPECT_EQ(table.sections[2].rows[0].cells[4], "");
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace palvorin::test
