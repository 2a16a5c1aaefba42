// The reports on paper (offscreen): each list rendered to PDF and read back
// with pdftotext, page headers repeated over a long list, the address sheet
// where a window envelope shows it, a fax farm's PDF in "\fax", and the print
// panel in the window with its preview (screenshots into
// $PALVORIN_SCREENSHOT_DIR when that is set).
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "db/literal.h"
#include "export/error_csv.h"
#include "export/export_print.h"
#include "export/list_reports.h"
#include "export/print_panel.h"
#include "export/printers.h"
#include "export_site.h"
#include "gui/export/print_faces.h"
#include "gui/export/print_panel_view.h"
#include "gui/export/report_painter.h"
#include "gui/mainwindow/hauptform.h"
#include "gui/mainwindow/overview_view.h"
#include "review_fixture.h"
#include "temp_dir.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
namespace report = exporting::report;
using exporting::PrintMode;

// ---------------------------------------------------------------- helpers

std::string run(const std::string& cmd) {
    // Runs the command through a shell pipe and reads its standard output in 4096-byte chunks
    // until fread returns zero; when popen fails the loop body never runs and an empty string
    // comes back.
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    // A nonzero exit status, or a failed popen counted as -1, fails the test with the command line
    // in the message, but the output read so far is still returned to the caller.
    EXPECT_EQ(p ? ::pclose(p) : -1, 0) << cmd;
    return out;
}

// A PDF on disk read back with pdftotext. Built from bytes, it writes them to r.pdf in a fresh
// temporary directory and deletes that directory on destruction. Built from a path, dir_ stays
// empty, so an existing file is only read and never removed.
class PdfFile {
public:
    explicit PdfFile(const std::string& bytes) : dir_(makeTempDir()), path_(dir_ / "r.pdf") {
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before any pdftotext call reads it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    explicit PdfFile(fs::path path) : path_(std::move(path)) {}
    ~PdfFile() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // The text of each page (pdftotext keeps the columns apart with blanks).
    std::vector<std::string> pages() const {
        // The path is put in single quotes for the shell; the trailing "-" sends the text to
        // standard output.
        const std::string text = run("pdftotext -layout -enc UTF-8 '" + path_.string() + "' -");
        std::vector<std::string> out;
        std::size_t from = 0;
        // pdftotext ends every page with a form feed, so each '\f' closes one page; text after the
        // last form feed is dropped. Example: "A\fB\f" gives {"A", "B"}.
        for (std::size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
            out.push_back(text.substr(from, ff - from));
        return out;
    }
    std::string text() const {
        // The pages are joined with nothing between them, so a search for a whole line never spans
        // two pages except at a join.
        std::string all;
        for (const auto& p : pages()) all += p;
        return all;
    }
    // Each word with its box in millimetres from the page's top left corner.
    struct Word {
        std::string text;
        // Millimetres, with y growing downward from the top edge of the page.
        double xMin, yMin, xMax, yMax;
    };
    std::vector<Word> words() const {
        // With -bbox pdftotext writes HTML that has one word element per word, with its box given
        // in points.
        const std::string html = run("pdftotext -bbox -enc UTF-8 '" + path_.string() + "' -");
        std::vector<Word> out;
        // Groups 1 to 4 capture xMin, yMin, xMax and yMax, and group 5 captures the word's text.
        const std::regex re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
        // One point is 1/72 inch and an inch is 25.4 mm, so 72 pt becomes 25.4 mm.
        const double mm = 25.4 / 72;
        for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it)
            out.push_back({(*it)[5], std::stod((*it)[1]) * mm, std::stod((*it)[2]) * mm, std::stod((*it)[3]) * mm,
                           std::stod((*it)[4]) * mm});
        return out;
    }

private:
    // Stays empty when the file is not owned, and the destructor then deletes nothing.
    fs::path dir_;
    fs::path path_;
};

// A result set from texts; "NULL" is a NULL.
db::ResultSet rows(std::vector<std::string> columns, const std::vector<std::vector<std::string>>& values) {
    // The rows are not checked against the number of columns.
    std::vector<std::vector<db::Value>> out;
    for (const auto& v : values) {
        std::vector<db::Value> r;
        // Only the exact text "NULL" becomes a NULL value, so a real text "NULL" cannot be given
        // through this helper.
        for (const auto& s : v) r.emplace_back(s == "NULL" ? std::nullopt : std::optional<std::string>(s));
        out.push_back(std::move(r));
    }
    return db::ResultSet(std::move(columns), std::move(out));
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Counts occurrences that do not overlap, because each search resumes after the previous
    // match. Example: "aaaa" with "aa" gives 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The print time, the ',' that the expected texts show in place of a decimal point (25.5 is
// printed as "25,5"), and the comment that only some reports must show.
const exporting::ReportContext kContext{"11.03.2024 09:05:03", ',', "Bitte bis Freitag zurückfaxen"};

// A 15-character ear tag.
std::string earTag(int i) {
    // 15 characters plus the terminator. earTag(1) is "276" followed by 12 zero-padded digits,
    // "276000000000001", which the errors case expects.
    char ohr[16];
    std::snprintf(ohr, sizeof ohr, "276%012d", i);
    return ohr;
}

// Values as wide as the station's data get: 15-character ear tags,
// ten-digit crates, the longest status text of the site data.
db::ResultSet errorRows(int count) {
    // The crate number is 5540613200 + i/50, so rows 1 to 49 share the first crate and mkg_fla
    // runs from 1 to 50. The number does not fit a 32-bit int, hence the long long literal. Odd i
    // get the first status text and even i get the longest one, so 200 rows hold 100 of each.
    std::vector<std::vector<std::string>> v;
    for (int i = 1; i <= count; ++i)
        v.push_back({"Müller, Hof Ährenfeld", "276000012345", std::to_string(5540613200LL + i / 50),
                     std::to_string(i % 50 + 1), earTag(i), "25.5", "4.12", "3.4", "150", "20", "Nachmessung 2",
                     i % 2 ? "Milchmenge oder Zellzahl außerhalb der Grenzwerte"
                           : "Platzhalter: Kasten und Batch ohne übereinstimmende Flasche"});
    return rows({"namebs", "betrieb", "kasten", "mkg_fla", "ohr", "mka", "fpr", "epr", "zz", "status", "kommentar", "text"}, v);
}

// ---------------------------------------------------------------- the reports

TEST(Reports, EachListRendersToPdfWithTitleCaptionsLinesAndComment) {
    const auto overview = rows(
        {"status_betr", "sn", "kurzname", "betrieb", "ae", "prd", "prm", "prs", "pri", "mfr", "prkna", "kasten", "mkg_fla",
         "batch", "msc_fla", "status_batch", "udat", "gname", "idat"},
        {{"30", "LKV", "Müller, Hof Ährenfeld", "276000012345", "01", "2024-03-01", "A", "S", "4", "2", "", "30001", "48",
          "30001", "47", "30", "2024-03-02", "MSC1", "2024-03-02 10:00:00"}});
    const auto crates = rows({"betrieb", "kurzname", "kasten", "batch", "mkg_fla", "msc_fla"},
                             {{"276000012345", "Müller, Hof Ährenfeld", "1230001", "9930001", "48", "47"}});
    const auto importErrors = rows({"datum", "text", "text1", "text2", "text3", "text4"},
                                   {{"2024-03-11 08:00:00", "Ungültige MSC-Datei", "MSC_0311.TXT", "Kopf", "Zeile 3 zu kurz", "zweiter Lauf"},
                                    {"2024-03-11 08:01:00", "Datei übernehmen", "a.mkg", "", "Datei leer", ""}});
    const auto samples = rows({"ohr", "stnr", "mka", "kasten", "flnr_mkg", "prd", "mtime", "flnr_msc", "fp", "ep", "lp", "zz", "hst", "ph"},
                              {{"DE0123456789", "17", "20", "30001", "1", "01.03.2024", "06:10:00", "1", "4", "3.4", "4.8", "150", "22", "6.6"},
                               {"DE0123456790", "18", "30", "30001", "2", "01.03.2024", "06:11:00", "2", "5", "3.6", "4.9", "250", "24", "6.7"},
                               {"DE0123456791", "19", "NULL", "30001", "3", "01.03.2024", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}});
    const exporting::SampleReportHead head{"276000012345", "Müller, Hof Ährenfeld", "0711 4711"};
    // One report per case: the built document, the texts it must contain, and whether
    // kContext.comment must appear in it.
    struct Case {
        const char* name;
        report::Document doc;
        std::vector<std::string> expected;
        bool comment;
    };
    // The errors and samples reports must not show the comment; the other three must show it.
    const Case cases[] = {
        {"overview", exporting::overviewReport(overview, "Betrieb", kContext),
         {"Betrieb", "gedruckt am : 11.03.2024 09:05:03", "Sender-", "Prüf-", "Gerät", "MSC-", "Müller, Hof Ährenfeld",
          "01.03.2024", "02.03.2024 10:00:00"},
         true},
        {"errors", exporting::errorReport(errorRows(2), kContext),
         {"Fehler-Liste", "vom :11.03.2024 09:05:03", "Fl-Nr.", "Ohrmarke", "Eiw.%", "Fehlertext", "276000000000001",
          "5540613200", "25,5", "4,12", "Nachmessung 2", "Milchmenge oder Zellzahl außerhalb der Grenzwerte", "Seite : 1"},
         false},
        {"crates", exporting::crateReport(crates, kContext),
         {"Liste aller Passer nur auf Kasten (ohne Prüftag)", "gedruckt am : 11.03.2024 09:05:03", "Anz.- Flaschen",
          "Anz.-Flaschen", "1230001", "9930001"},
         true},
        {"import errors", exporting::importErrorReport(importErrors, kContext),
         {"Import-Fehler", "Bereich", "Ungültige MSC-Datei, zweiter Lauf", "MSC_0311.TXT", "Zeile 3 zu kurz", "11.03.2024 08:01:00"},
         true},
        {"samples", exporting::sampleReport(samples, head, kContext),
         {"Betrieb : 276000012345 Müller, Hof Ährenfeld", "FAX-Nummer : 0711 4711", "Seite : 1",
          "Stall-Nr.", "Prüfdatum", "DE0123456790", "Mittelwerte :", "25,0", "4,60", "3,52", "4,86", "210", "23"},
         false},
    };
    // The group captions " M K G " and "M S C" over the sample list's halves
    // (pdftotext closes up their letters).
    EXPECT_EQ(occurrences(PdfFile(gui::QtReportOutput().pdf(cases[4].doc)).text(), "MKG"), 2u);
    gui::QtReportOutput output;
    // When the variable is set, each case's PDF is also saved there under the case's name.
    const QByteArray keep = qgetenv("PALVORIN_SCREENSHOT_DIR");
    for (const auto& c : cases) {
        const std::string bytes = output.pdf(c.doc);
        if (!keep.isEmpty()) std::ofstream(keep.toStdString() + "/" + c.name + ".pdf", std::ios::binary) << bytes;
        const PdfFile pdf(bytes);
        const std::string text = pdf.text();
        // Each expected text may stand anywhere in the document; a miss prints the whole text to
        // help locate it.
        for (const auto& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << c.name << ": " << e << "\n" << text;
        // The comment must appear exactly when the case asks for it.
        EXPECT_EQ(text.find(kContext.comment) != std::string::npos, c.comment) << c.name;
        // Nothing cut at its column.
        EXPECT_EQ(text.find("…"), std::string::npos) << c.name << "\n" << text;
    }
}

TEST(Reports, APageBreakRepeatsTheHeaderAndCaptions) {
    gui::QtReportOutput output;
    // 200 rows are enough to run onto at least three pages.
    const PdfFile pdf(output.pdf(exporting::errorReport(errorRows(200), kContext)));
    const auto pages = pdf.pages();
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // Title and captions appear exactly once on every page, and "Seite : n" is numbered from
        // 1, so the p-th page shows p + 1.
        EXPECT_EQ(occurrences(pages[p], "Fehler-Liste"), 1u) << "page " << p + 1;
        EXPECT_EQ(occurrences(pages[p], "Fehlertext"), 1u) << "page " << p + 1;
        EXPECT_EQ(occurrences(pages[p], "Ohrmarke"), 1u) << "page " << p + 1;
        EXPECT_NE(pages[p].find("Seite : " + std::to_string(p + 1)), std::string::npos) << "page " << p + 1;
    }
    // Every line once, none lost at a break.
    const std::string all = pdf.text();
    // Every ear tag is distinct, so exactly one hit per tag shows that no row was dropped or
    // printed twice across the page breaks.
    for (int i = 1; i <= 200; ++i) EXPECT_EQ(occurrences(all, earTag(i)), 1u) << earTag(i);
    // Nothing cut at its column, the longest status text neither.
    EXPECT_EQ(all.find("…"), std::string::npos);
    // The even values of i from 1 to 200 make 100 rows with the longest status text, and each must
    // be printed whole.
    EXPECT_EQ(occurrences(all, "Platzhalter: Kasten und Batch ohne übereinstimmende Flasche"), 100u);
}

TEST(Reports, TheAddressStandsInTheEnvelopeWindowAboveTheFoldMark) {
    gui::QtReportOutput output;
    report::Document doc;
    // The address has two empty lines, one between street and town and one at the end.
    doc.parts.emplace_back(exporting::addressSheet({"Familie Müller", "Hof Ährenfeld", "Dorfstraße 5", "", "12345 Musterdorf", ""}));
    const PdfFile pdf(output.pdf(doc));
    const auto words = pdf.words();
    // Returns the first word with exactly this text. On a miss it records a failure and returns a
    // zero box, so the range checks that follow fail as well instead of crashing.
    auto find = [&](const std::string& w) {
        for (const auto& x : words)
            if (x.text == w) return x;
        ADD_FAILURE() << "no word " << w;
        return PdfFile::Word{};
    };
    // A DIN A4 window envelope shows 20..110 mm from the left, 45..90 mm from the top.
    for (const char* w : {"Familie", "Dorfstraße", "Musterdorf"}) {
        const auto box = find(w);
        EXPECT_GE(box.xMin, 20) << w;
        EXPECT_LE(box.xMax, 110) << w;
        EXPECT_GE(box.yMin, 45) << w;
        EXPECT_LE(box.yMax, 90) << w;
    }
    // The name line must stand above the town line.
    EXPECT_LT(find("Familie").yMin, find("Musterdorf").yMin);
    // The fold mark at the left edge, at the upper fold (105 mm).
    const auto fold = find("__");
    // The fold mark is printed as the word "__" near the left edge, within 3 mm of 105 mm from the
    // top.
    EXPECT_LT(fold.xMax, 15);
    EXPECT_NEAR(fold.yMax, 105, 3);
}

// ---------------------------------------------------------------- the fax document

// Prints nothing, but makes PDFs as the window does.
class PdfOnlyOutput : public gui::QtReportOutput {
public:
    // Records each document and its printer and reports success without printing; pdf() is
    // inherited, so a test can still render what was recorded.
    bool print(const report::Document& doc, const std::string& printer, PrintMode) override {
        printed.push_back({doc.name, printer});
        docs.push_back(doc);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> printed;
    std::vector<report::Document> docs;
};

// Two printers; the default is the first one.
class FakePrinters : public exporting::PrinterList {
public:
    std::vector<std::string> names() override { return {"Laser Büro", "FAX-Gerät"}; }
    std::string defaultName() override { return "Laser Büro"; }
};

// chooseExport always takes the first key, and choosePrinter always declines.
class NoHost : public exporting::PrintHost {
public:
    std::optional<std::size_t> chooseExport(const std::vector<exporting::ExportKey>&) override { return 0; }
    std::optional<std::size_t> choosePrinter(const std::vector<std::string>&) override { return std::nullopt; }
};

TEST_F(ExportTest, AFaxFarmsDocumentLiesInTheFaxFolderUnderItsNumber) {
    // Farm 1 is a paper farm (Art "1"); farm 2 is a fax farm (Art "F") with a FAX number and a
    // short name.
    site().finishedFarm(1, 501, "100000001", {}, {{"Art", "1"}});
    site().finishedFarm(2, 502, "100000002", {}, {{"Art", "F"}, {"FAX", "+49 711/4711"}, {"KURZBEZ", "Hof Süd"}}, 4);
    site().rebuildAll();
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
    // The fax printer is set before the panel opens, and fax() then uses it.
    exporting::assignPrinter(site().conn(), exporting::PrinterPurpose::Fax, "FAX-Gerät", 1);
    PdfOnlyOutput output;
    FakePrinters printers;
    NoHost host;
    exporting::PrintPanel panel(output, printers, host);
    panel.openExportPrint(site().ctx());
    // The expected operator dialogs in order: first the FAX number to type in, then "no" to
    // deleting the export print file.
    site().op.expectMessage("Bitte geben Sie diese FAX-Nummer : +49 711/4711\rin Ihr FAX-Programm ein");
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", false);
    panel.fax(site().ctx());
    site().op.verify();
    // Exactly one print: the document is named after the fax number and goes to the fax printer,
    // not the default.
    EXPECT_EQ(output.printed, (std::vector<std::pair<std::string, std::string>>{{"FAX +49 711/4711", "FAX-Gerät"}}));
    // The file name keeps the '+' of the number and drops its space and slash, then adds the farm
    // number and "_01".
    const fs::path file = site().exportRoot() / "fax" / "FAX_+497114711_100000002_01.pdf";
    ASSERT_EQ(panel.faxFiles(), std::vector<fs::path>{file});
    if (const QByteArray keep = qgetenv("PALVORIN_SCREENSHOT_DIR"); !keep.isEmpty())
        fs::copy_file(file, keep.toStdString() + "/fax.pdf", fs::copy_options::overwrite_existing);
    const auto pages = PdfFile(file).pages();
    ASSERT_EQ(pages.size(), 1u);
    for (const char* e : {"Betrieb : 100000002 Hof Süd FAX-Nummer : +49 711/4711", "gedruckt am : 11.03.2024 09:05:03",
                          "Kasten : ", "Prüfdatum 01.03.2024", "MKG", "MSC", "DE 100000002104", "Mittelwerte :", "4,12"})
        EXPECT_NE(pages[0].find(e), std::string::npos) << e << "\n" << pages[0];
    // The paper farm is not in it.
    EXPECT_EQ(pages[0].find("100000001"), std::string::npos);
}

TEST_F(ExportTest, TheExportPrintOfADayHasEveryPaperFarmsAddressSheetAndAnimalList) {
    site().deliver(cleanDelivery(6, 18, 31));
    // Two farms on paper, one by fax, as a site keeps them.
    const auto farms = site().conn().query("select EDVNR, BS, KURZBEZ from stamm_adr where EDVNR>0 order by EDVNR");
    // At least four farms exist, and only the first three are changed.
    ASSERT_GE(farms.rowCount(), 4u);
    // Rows 0 and 1 become paper farms (Art '1') and row 2 a fax farm with a FAX number; all three
    // get an address whose first line is the short name.
    for (std::size_t r = 0; r < 3; ++r)
        site().conn().execute(std::string("update stamm_adr set Art=") + (r == 2 ? "'F', FAX='0711 99'" : "'1'") +
                              ", Anschrift1=KURZBEZ, Anschrift2='Hofstraße 1', Anschrift3='12345 Musterdorf' where EDVNR=" +
                              farms.at(r, 0).str());
    site().importAll();
    site().op.tolerateMessages();
    ASSERT_EQ(site().exportNow(), exporting::ExportOutcome::Done);
    PdfOnlyOutput output;
    FakePrinters printers;
    NoHost host;
    exporting::PrintPanel panel(output, printers, host);
    panel.openExportPrint(site().ctx());
    site().op.expectYesNo("Soll die Exportdruckdatei gelöscht werden (J/N) ?", false);
    panel.start(site().ctx());
    site().op.verify();
    // The whole day goes out as one document.
    ASSERT_EQ(output.docs.size(), 1u);
    const auto pages = PdfFile(output.pdf(output.docs[0])).pages();
    // Each paper farm (in the export print's order): its address sheet, then
    // its list, a page per crate with the crate's averages.
    std::set<std::string> seen;
    // Each pass takes one address sheet, found by the short name on a line of its own, then the
    // list pages that follow it. Only the two paper farms are accepted, so a page of the fax farm,
    // or an address sheet missing before a list, fails the test.
    for (std::size_t page = 0; page < pages.size();) {
        std::size_t farm = 0;
        while (farm < 2 && pages[page].find(farms.at(farm, 2).str() + "\n") == std::string::npos) ++farm;
        ASSERT_LT(farm, 2u) << "an address sheet of a paper farm\n" << pages[page];
        EXPECT_NE(pages[page].find("12345 Musterdorf"), std::string::npos);
        EXPECT_NE(pages[page].find("__"), std::string::npos);
        seen.insert(farms.at(farm, 2).str());
        const std::string head = "Betrieb : " + farms.at(farm, 1).str() + " " + farms.at(farm, 2).str();
        ASSERT_LT(++page, pages.size());
        EXPECT_NE(pages[page].find(head), std::string::npos) << head << "\n" << pages[page];
        // The list pages of a farm are the ones that carry its "Betrieb :" header, and each must
        // show its averages.
        for (; page < pages.size() && pages[page].find(head) != std::string::npos; ++page)
            EXPECT_NE(pages[page].find("Mittelwerte :"), std::string::npos);
    }
    // Both paper farms must have appeared.
    EXPECT_EQ(seen, (std::set<std::string>{farms.at(0, 2).str(), farms.at(1, 2).str()}));
}

// ---------------------------------------------------------------- the window

class PrintWindow : public ReviewTest {
protected:
    // The window takes its operator and overview widget before PrintFaces attaches to it. Write
    // access is granted, and the window must be shown and exposed before rebuildAll.
    void SetUp() override {
        ReviewTest::SetUp();
        farm(1, 1001);
        crate(1, 501, "30001", 3);
        sample(1, "30001", 4);
        window = std::make_unique<gui::THauptForm>();
        window->setOperator(&st->op);
        overviewView = new gui::OverviewView(*st->overview, &st->op);
        window->setOverviewWidget(overviewView);
        // The lambda reads st->ctx each time it is called, not once here.
        faces = new gui::PrintFaces(*window, *st->rebuild, *st->review, [this] { return st->ctx.get(); }, &output, &printers);
        foundation::LoginState login;
        login.right = foundation::AccessRight::Write;
        window->applyLogin(login);
        window->resize(1400, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        rebuildAll();
    }
    void TearDown() override {
        window.reset();
        ReviewTest::TearDown();
    }
    // The visible control of a handler, else its first (a tab's own button).
    void click(const QString& handler) {
        const auto buttons = window->buttonsFor(handler);
        for (QAbstractButton* b : buttons)
            if (b->isVisible()) return b->click();
        if (buttons.isEmpty()) return ADD_FAILURE() << "no button for " << handler.toStdString();
        buttons.front()->click();
    }
    void screenshot(QWidget* w, const char* name) {
        const QPixmap shot = w->grab();
        EXPECT_FALSE(shot.isNull());
        const QByteArray dir = qgetenv("PALVORIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) shot.save(QString::fromUtf8(dir) + "/" + name);
    }

    // The window's output, remembering what it was given.
    class Output : public gui::QtReportOutput {
    public:
        // Keeps a copy of each document, then lets the base class show the preview through
        // showPreview and print.
        bool print(const report::Document& doc, const std::string& printer, PrintMode mode) override {
            docs.push_back(doc);
            return gui::QtReportOutput::print(doc, printer, mode);
        }
        std::vector<report::Document> docs;
    } output;
    FakePrinters printers;
    std::unique_ptr<gui::THauptForm> window;
    gui::OverviewView* overviewView = nullptr;
    gui::PrintFaces* faces = nullptr;
};

TEST_F(PrintWindow, TheErrorListOpensFromTheChooserAndPrintsAfterItsPreview) {
    click("DrkBtnClick");
    auto* chooser = faces->chooser();
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_TRUE(chooser->button("Fehler")->isEnabled());
    EXPECT_TRUE(chooser->button("Betrieb")->hasFocus());
    EXPECT_FALSE(chooser->button("Import-Fehler")->isVisible());
    chooser->button("Fehler")->click();

    gui::PrintPanelView* view = faces->view();
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(view->title()->text(), "Fehler-Liste");
    EXPECT_TRUE(view->csvButton()->isVisible());
    EXPECT_TRUE(view->comment()->hasFocus());
    QTableView* grid = view->grid();
    // One error row only, because bottle 4 has no analysis.
    ASSERT_EQ(grid->model()->rowCount(), 1);  // bottle 4 has no analysis
    EXPECT_EQ(grid->model()->headerData(11, Qt::Horizontal).toString(), "Fehlertext");
    // A click on a cell copies its text.
    const QModelIndex ohr = grid->model()->index(0, 4);
    // Clicks the centre of the ear-tag cell in column 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(ohr).center());
    EXPECT_EQ(QApplication::clipboard()->text(), ohr.data().toString());
    QTest::keyClicks(view->comment(), "Bitte bis Freitag");
    EXPECT_EQ(faces->panel().state().comment, "Bitte bis Freitag");
    screenshot(window.get(), "print_panel.png");

    // "Druck starten": the preview; closing it keeps the list open.
    int previews = 0;
    // Returning false stands for a preview closed without printing.
    output.showPreview = [&](QPrintPreviewDialog& dialog) {
        ++previews;
        dialog.resize(1000, 760);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        screenshot(&dialog, "print_preview.png");
        dialog.close();
        return false;
    };
    view->startButton()->click();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(view->isVisible());
    // Printed (the preview accepted): the panel closes.
    output.showPreview = [&](QPrintPreviewDialog&) { return ++previews > 0; };
    view->startButton()->click();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(previews, 2);
}

TEST_F(PrintWindow, TheBatchTabPrintsItsSampleLinesWithTheirAverages) {
    output.showPreview = [](QPrintPreviewDialog&) { return true; };
    // Only on "Batch".
    st->op.expectMessage("Funktion nicht erlaubt");
    click("Drucken");
    st->op.verify();
    // An empty display prints nothing.
    window->setActivePage(foundation::Page::Batch);
    click("Drucken");
    EXPECT_TRUE(output.docs.empty());

    const auto line = st->select(1);
    st->review->openDisplay(*st->ctx, line);
    // Four sample lines are open, so there is something to print.
    ASSERT_EQ(st->review->display().lines().rowCount(), 4u);
    click("Drucken");
    ASSERT_EQ(output.docs.size(), 1u);
    const std::string text = PdfFile(output.pdf(output.docs[0])).text();
    for (const char* e : {"Betrieb : 09123456 Müller, Hof Ährenfeld", "gedruckt am :", "Stall-Nr.", "30001", "Mittelwerte :"})
        EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

TEST_F(PrintWindow, WithoutTheOverviewGridOnlyTheExportPrintCanBeChosen) {
    window->setActivePage(foundation::Page::Batch);
    st->op.expectMessage("Funktion nicht erlaubt");
    click("DrkBtnClick");
    st->op.verify();
    EXPECT_FALSE(faces->chooser()->isVisible());

    window->setActivePage(foundation::Page::Betriebe);
    // With the overview grid hidden, only the export print stays enabled and receives the focus.
    st->rebuild->overview().setVisible(false);
    click("DrkBtnClick");
    auto* chooser = faces->chooser();
    ASSERT_TRUE(chooser->isVisible());
    for (const char* b : {"Betrieb", "Ansicht", "Fehler", "Passer"}) EXPECT_FALSE(chooser->button(b)->isEnabled()) << b;
    EXPECT_TRUE(chooser->button("Batch / alle Tiere")->hasFocus());
    chooser->closeButton()->click();
    EXPECT_FALSE(chooser->isVisible());
}

}  // namespace
}  // namespace palvorin::test
