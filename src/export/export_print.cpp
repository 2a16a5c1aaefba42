// Opening, printing and closing the export print.
#include "export/export_print.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <set>

#include "db/literal.h"
#include "db/transaction.h"
#include "export/new_file.h"
#include "export/printers.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::exporting {

using db::n;
using db::q;
namespace fs = std::filesystem;

namespace {

// The farm header lines, NULL-safe: a sample line is never one.
constexpr std::string_view kHeader =
    "(ifnull(sort_fl,-1)=0 and (left(ifnull(ohr,\"\"),4)=\"BS =\" or ifnull(ohr,\"\")=\"Bs=nicht gefunden\"))";

// Joins the fragments with newlines, which the SQL reads as blanks. For example, L({"a","b"})
// gives "a\nb". An empty first fragment adds no newline.
std::string L(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (auto l : lines) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

std::string ofExport(const ExportKey& key) {
    // Both values are written as quoted text, so the counter is compared as a string literal.
    return "exporttag=" + q(key.tag) + " and tagzaehler=" + q(std::to_string(key.counter));
}

// Only spaces are cut, not tabs. A text of nothing but spaces gives "".
std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "col [asc|desc], …" naming columns of the print lines; "" otherwise.
std::string checkedOrder(db::Connection& db, std::string_view text) {
    // The column names of work_anzeige_print are compared in lower case, so the site's text may
    // use any case.
    std::set<std::string> known;
    for (const auto& c : db.columnsOf("work_anzeige_print")) known.insert(lower(c));
    std::string out;
    std::size_t from = 0;
    // The loop runs once more than there are commas, so it ends with from one past the end. An
    // empty text or a trailing comma gives an empty item, which is not a known column and rejects
    // the whole text.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string item = trim(text.substr(from, comma - from));
        from = comma + 1;
        const auto blank = item.find(' ');
        const std::string column = item.substr(0, blank);
        // Whatever follows the first blank is the direction. For example, "stnr  DESC" gives
        // "desc", but "stnr desc x" gives "desc x" and is rejected.
        const std::string dir = blank == std::string::npos ? std::string() : lower(trim(item.substr(blank)));
        // One bad item rejects every item, so the order is appended either whole or not at all.
        // Accepted names are quoted with db::ident in the case the site wrote them.
        if (!known.count(lower(column)) || !(dir.empty() || dir == "asc" || dir == "desc")) return {};
        if (!out.empty()) out += ", ";
        out += db::ident(column) + (dir.empty() ? "" : " " + dir);
    }
    return out;
}

std::string column(const db::ResultSet& rs, std::size_t row, std::string_view name) {
    const int c = rs.columnIndex(name);
    // A missing column gives an empty text instead of failing.
    return c < 0 ? std::string() : rs.at(row, std::size_t(c)).str();
}

std::string rightAligned(std::size_t width, const std::string& text) {
    const std::size_t have = foundation::charCount(text);
    // The padding counts characters with foundation::charCount. For example, width 15 and "1234"
    // give 11 spaces and "1234". A longer text is kept whole, not cut.
    return std::string(have < width ? width - have : 0, ' ') + text;
}

// The fax number as a file name takes: digits, and a leading "+".
std::string faxDigits(std::string_view fax) {
    std::string out;
    for (char c : fax) {
        // "+49 (0)30-12" gives "+4903012". A "+" is kept only while nothing has been taken yet, so
        // " +49" keeps it and "49+1" drops it.
        if (std::isdigit(static_cast<unsigned char>(c))) out += c;
        else if (c == '+' && out.empty()) out += c;
    }
    return out;
}

// Keeps only alphanumeric characters and "-". Blanks, separators and dots are dropped, so the
// result can stand in a file name.
std::string fileSafe(std::string_view s) {
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') out += c;
    return out;
}

// The export root's subfolder, made when it is missing (one level).
std::optional<fs::path> exportSubfolder(foundation::Context& ctx, std::string_view name) {
    const auto roots = foundation::readDirectories(ctx.db, foundation::kind::ExportRoot);
    std::string stored = roots.empty() ? std::string() : roots.front().pfad;
    while (stored.size() > 1 && (stored.back() == '\\' || stored.back() == '/')) stored.pop_back();
    const std::string storedFolder = stored + "\\" + std::string(name);
    // Here the emptiness test comes after the separators are stripped.
    if (stored.empty()) {
        ctx.op.message("Fehler, Export-Pfad fehlt", foundation::MessageKind::Error);
        return std::nullopt;
    }
    const fs::path folder = platform::joinPath(stored, "\\" + std::string(name));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directory(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            ctx.op.message("Verzeichnis " + storedFolder + " kann nicht erstellt werden", foundation::MessageKind::Error);
            return std::nullopt;
        }
    }
    return folder;
}

}  // namespace

std::string faxNumberMessage(std::string_view fax) {
    // The "\r" breaks the message into two lines.
    return "Bitte geben Sie diese FAX-Nummer : " + std::string(fax) + "\rin Ihr FAX-Programm ein";
}

std::vector<ExportKey> listExports(db::Connection& db) {
    // Lines without an export day are left out. Grouping gives one key per export, the latest day
    // and counter first.
    const auto rs = db.query(L({"select exporttag, tagzaehler from work_anzeige_print where exporttag is not null",
                                " group by exporttag, tagzaehler order by exporttag desc, tagzaehler desc"}));
    std::vector<ExportKey> out;
    for (const auto& r : rs.rows()) out.push_back({r[0].str(), r[1].toInt()});
    return out;
}

std::string exportPrintSort(db::Connection& db, const ExportKey& key) {
    // The sort always begins with the farm key and the crate. The site's order for the export's
    // TKENN is only added after it.
    std::string sort = "sort_bs_ae, kasten";
    // Takes the TKENN of any one line of the export, because the query has limit 1 and no order.
    const std::string tkenn =
        db.scalar("select tkenn from work_anzeige_print where " + ofExport(key) + " and tkenn is not null limit 1");
    const auto rs = db.query("select Sortierung from schl_tkenn where TKENN=" + q(tkenn));
    if (!rs.empty()) {
        // Only the first Sortierung row is used, and only if checkedOrder accepts it.
        const std::string extra = checkedOrder(db, rs.at(0, 0).str());
        if (!extra.empty()) sort += ", " + extra;
    }
    return sort;
}

bool isHeaderLine(const db::ResultSet& lines, std::size_t row) {
    const int sf = lines.columnIndex("sort_fl"), o = lines.columnIndex("ohr");
    // This is the check of kHeader made on a row already read: sort_fl "0" and an ohr that begins
    // with "BS =" or is the not-found text. A result without these columns has no header lines.
    if (sf < 0 || o < 0 || lines.at(row, std::size_t(sf)).str() != "0") return false;
    const std::string& ohr = lines.at(row, std::size_t(o)).str();
    return ohr.rfind("BS =", 0) == 0 || ohr == kHeaderNotFound;
}

// ---------------------------------------------------------------- opening

void ExportPrint::removeHeaderLines(const ExportKey& key) {
    // Deletes only this user's header lines of the export. Other users' header lines and all
    // sample lines stay.
    ctx_.db.execute(L({"delete from work_anzeige_print where " + ofExport(key), " and user_id=" + n(ctx_.userNr) +
                                                                                      " and " + std::string(kHeader)}));
}

std::optional<OpenExport> ExportPrint::open(const ExportPick& pick) {
    const auto exports = listExports(ctx_.db);
    // With no export nothing opens. A single export is taken without asking.
    if (exports.empty()) {
        ctx_.op.message(kNoExportPrint);
        return std::nullopt;
    }
    std::size_t chosen = 0;
    if (exports.size() > 1) {
        const auto picked = pick ? pick(exports) : std::nullopt;
        // A missing pick callback, a cancelled pick or an index outside the list all count as no
        // choice.
        if (!picked || *picked >= exports.size()) {
            ctx_.op.message(kNoExportChosen);
            return std::nullopt;
        }
        chosen = *picked;
    }
    OpenExport ex;
    ex.key = exports[chosen];
    ex.sort = exportPrintSort(ctx_.db, ex.key);
    // Each opened export starts in paper mode.
    session_.faxMode = false;

    db::Connection& db = ctx_.db;
    // The old header lines are removed and the new ones inserted in one transaction, committed
    // after the last insert.
    db::Transaction t(db);
    // Lines a stopped session of this user left behind would show twice.
    removeHeaderLines(ex.key);
    // Gives one row per farm of the export's sample lines. The minimum block and sort key and the
    // maximum FAX and TKENN stand in for a farm that has no single master row.
    const auto farms = db.query(L({"select edvnr, min(block), min(sort_bs_ae), max(fax), max(tkenn) from work_anzeige_print",
                                   " where " + ofExport(ex.key) + " and not " + std::string(kHeader),
                                   " group by edvnr order by min(sort_bs_ae), edvnr"}));
    for (const auto& f : farms.rows()) {
        const std::string edvnr = f[0].str();
        const auto master = db.query(L({" select * from stamm_adr where", " edvnr=" + q(edvnr)}));
        std::string ohr = std::string(kHeaderNotFound), sortKey = f[2].str(), fax = f[3].str(), tkenn = f[4].str();
        // Zero or several master rows keep the not-found header and the values from the lines.
        if (master.rowCount() == 1) {
            const std::string bs = column(master, 0, "BS");
            fax = column(master, 0, "FAX");
            tkenn = column(master, 0, "TKENN");
            // For example, BS "123" and FAX "0301" give "BS = 123 FAX-Nr. : --> 0301 <--". The
            // text starts with "BS =", so kHeader finds the line again.
            ohr = "BS = " + bs + (fax.empty() ? std::string() : " FAX-Nr. : --> " + fax + " <--");
            // The header sorts with its farm's lines: their key comes from the
            // sample file's farm number, which need not be written as the
            // master record's BS; the master's key only stands in without one.
            const std::string ae = column(master, 0, "AE");
            // For example, BS "4711" and AE "3" give 11 spaces and "4711", then AE padded with
            // zeros to two places. An empty AE gives "00".
            if (f[2].isNull()) sortKey = rightAligned(15, bs) + (ae.empty() ? std::string("00") : foundation::zeroPad(2, ae));
        }
        // sort_fl 0 and this user's number make the line a header that only this user's lines()
        // and print() see.
        db.execute(L({"insert into work_anzeige_print (block, user_id, ohr, sort_fl, EDVNR, FAX, tkenn, ExportTag, "
                      "TagZaehler, sort_bs_ae)",
                      " values (" + (f[1].isNull() ? std::string("null") : n(f[1].toInt())) + ", " + n(ctx_.userNr) + ", " +
                          q(ohr) + ", 0, " + q(edvnr) + ", " + q(fax) + ", " + q(tkenn) + ", " + q(ex.key.tag) + ", " +
                          n(ex.key.counter) + ", " + q(sortKey) + ")"}));
        // Set for every farm, so it holds the last farm's FAX even when that is empty. The session
        // keeps it only when it is not empty.
        ex.lastFax = fax;
    }
    t.commit();
    if (!ex.lastFax.empty()) session_.lastFax = ex.lastFax;
    return ex;
}

db::ResultSet ExportPrint::lines(const OpenExport& ex) {
    // Gives the export's sample lines and only this user's header lines. A header sorts in among
    // its farm's lines through sort_bs_ae.
    return ctx_.db.query(L({"select * from work_anzeige_print where", " " + ofExport(ex.key) + " and (not " +
                                                                           std::string(kHeader) + " or user_id=" +
                                                                           n(ctx_.userNr) + ")",
                            " order by " + ex.sort}));
}

// ---------------------------------------------------------------- printing

struct ExportPrint::Farm {
    // Filled from one header line and, if there is one, from the farm's first master row.
    std::string edvnr, fax, sortKey;
    bool faxFarm = false;
    bool hasMaster = false;
    std::string bs, ae, kurzbez;
    std::vector<std::string> address;
};

std::optional<report::Table> ExportPrint::farmList(const OpenExport& ex, const Farm& farm, bool faxHead,
                                                   const ReportContext& rc, const EarTags& tags) {
    // Header lines are left out by their ohr text alone, and the lines are sorted in the export's
    // order.
    const auto rows = ctx_.db.query(L({"select * from work_anzeige_print where", " " + ofExport(ex.key),
                                       " and edvnr=" + q(farm.edvnr) + " and substring(ohr,1,4)<>\"BS =\" and ohr<>" +
                                           q(kHeaderNotFound),
                                       " order by " + ex.sort}));
    // A farm without sample lines gives no list, and print() then adds no address sheet for it
    // either.
    if (rows.empty()) return std::nullopt;

    report::Table t;
    t.orientation = report::Orientation::Portrait;
    // Without a master row, the BS is taken back from the first 15 characters of the sort key,
    // where open() right-aligned it.
    const std::string bs = farm.hasMaster ? farm.bs : trim(farm.sortKey.substr(0, 15));
    std::string head = "Betrieb : " + bs + " " + farm.kurzbez;
    if (faxHead && !farm.fax.empty()) head += "  FAX-Nummer : " + farm.fax;
    t.pageHeader = {{head, report::boldStyle(11)}, {"gedruckt am : " + rc.printedAt}};
    // The two headings stand over the columns 0 to 4 and 5 to 9 of the ten below.
    t.groups = {{0, 4, " M K G "}, {5, 9, "M S C"}};
    auto num = [](const char* caption, double width) { return report::Column{{caption}, width, report::Align::Right}; };
    t.columns = {{{"Ohrmarke"}, 16}, {{"Stall-Nr."}, 9}, {{"PRKZ"}, 6, report::Align::Center},
                 num("Flasche", 8),  num("MKG", 7),       num("F %", 7),
                 num("E %", 7),      num("L %", 7),       num("ZZ", 7),
                 num("HST", 7)};

    const int kasten = rows.columnIndex("kasten");
    auto cell = [&](std::size_t r, const char* name) { return column(rows, r, name); };
    auto value = [&](std::size_t r, const char* name, int decimals) {
        return numberCell(rows.at(r, std::size_t(rows.columnIndex(name))), decimals, rc.decimal);
    };
    std::vector<AverageLine> crate;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const std::string k = rows.at(r, std::size_t(kasten)).str();
        // A new section begins whenever the crate differs from the row before. Every section after
        // the first starts on a new page. The section just ended gets a footer with the averages
        // of its rows. For example, crates A, A, B give two sections, and the first footer
        // averages two rows.
        if (t.sections.empty() || r == 0 || k != rows.at(r - 1, std::size_t(kasten)).str()) {
            if (!t.sections.empty())
                t.sections.back().pageFooter = {averagesRow(averagesOf(crate), {0, 3, 4, 5, 6, 7, 8, 9}, 10, rc.decimal)};
            crate.clear();
            report::Section s;
            s.newPage = !t.sections.empty();
            report::Line crateLine{"Kasten : " + (k.empty() ? std::string("Pseudo-Kasten") : k), report::boldStyle(10)};
            // An empty crate is shown as "Pseudo-Kasten" in red.
            if (k.empty()) crateLine.style = {10, true, true, report::kRed};
            // A sample without a test date of its own has ".." there.
            const std::string prd = cell(r, "prd");
            // The test date is shown only when it holds a digit, otherwise the label stands alone.
            const bool dated = prd.find_first_of("0123456789") != std::string::npos;
            s.pageHeader = {crateLine, {"Prüfdatum " + (dated ? prd : std::string())}};
            t.sections.push_back(std::move(s));
        }
        crate.push_back(averageLineOf(rows, r));
        report::Row row;
        const std::string prkz = cell(r, "prkz");
        std::string mka = value(r, "mka", 1);
        // An MKA equal to zero, as formatted with one decimal and the report's separator, is left
        // blank. A PRKZ of "0" is left blank too.
        if (mka == decimalText(0, 1, rc.decimal)) mka.clear();
        row.cells = {tags.printed(cell(r, "ohr")), cell(r, "stnr"),    prkz == "0" ? std::string() : prkz,
                     cell(r, "flnr_mkg"),          mka,                value(r, "fp", 2),
                     value(r, "ep", 2),            value(r, "lp", 2),  cell(r, "zz"),
                     cell(r, "hst")};
        t.sections.back().rows.push_back(std::move(row));
    }
    // The last section gets its footer after the loop. rows is not empty here, so a section
    // exists.
    t.sections.back().pageFooter = {averagesRow(averagesOf(crate), {0, 3, 4, 5, 6, 7, 8, 9}, 10, rc.decimal)};
    return t;
}

void ExportPrint::writeFaxPdf(const report::Document& doc, const Farm& farm) {
    const auto folder = exportSubfolder(ctx_, "fax");
    if (!folder) return;
    // For example, FAX "+49 30/123", BS "12 34" and AE "1" give the stem FAX_+4930123_1234_1.
    // Without a BS the farm's EDVNR is used.
    std::string stem = "FAX_" + faxDigits(farm.fax) + "_" + fileSafe(farm.bs.empty() ? farm.edvnr : farm.bs);
    if (!farm.ae.empty()) stem += "_" + fileSafe(farm.ae);
    const NewFile written = writeNewFile(*folder, stem, "pdf", output_.pdf(doc));
    // A failed write is told to the operator but does not stop the printing. The file is then not
    // listed in faxFiles_.
    if (written.error) {
        ctx_.op.message("Datei " + written.path.string() + " kann nicht geschrieben werden, IORES=" +
                            std::to_string(platform::ioResult(written.error, written.path)),
                        foundation::MessageKind::Error);
        return;
    }
    faxFiles_.push_back(written.path);
}

bool ExportPrint::print(const OpenExport& ex, const db::ResultSet& gridLines, const ReportContext& rc,
                        const FaxLabel& faxLabel) {
    // faxFiles_ holds only the files of the current call.
    faxFiles_.clear();
    const EarTags tags(ctx_.db);
    report::Document paper;
    paper.name = "Export-Druck " + ex.key.tag + "/" + std::to_string(ex.key.counter);
    bool printed = false;
    const int user = gridLines.columnIndex("user_id");
    for (std::size_t r = 0; r < gridLines.rowCount(); ++r) {
        // Only this user's header lines drive the loop, so a farm is printed only through its
        // header line.
        if (!isHeaderLine(gridLines, r) || user < 0 || gridLines.at(r, std::size_t(user)).toInt() != ctx_.userNr) continue;
        Farm farm;
        farm.edvnr = column(gridLines, r, "EDVNR");
        farm.fax = column(gridLines, r, "FAX");
        farm.sortKey = column(gridLines, r, "sort_bs_ae");
        const auto master = ctx_.db.query("select * from stamm_adr where edvnr=" + q(farm.edvnr));
        // Several master rows are reported, and the first one is still used.
        if (master.rowCount() >= 2) ctx_.op.message(kSeveralMasterRows, foundation::MessageKind::Error);
        if (!master.empty()) {
            farm.hasMaster = true;
            farm.bs = column(master, 0, "BS");
            farm.ae = column(master, 0, "AE");
            farm.kurzbez = column(master, 0, "KURZBEZ");
            for (int i = 1; i <= 6; ++i) farm.address.push_back(column(master, 0, "Anschrift" + std::to_string(i)));
            // A farm is a fax farm only with exactly one master row whose Art is "F". A farm
            // without a master row is printed on paper.
            farm.faxFarm = master.rowCount() == 1 && column(master, 0, "Art") == "F";
        }
        // Each call serves one mode. In paper mode only paper farms are gathered into one
        // document, with an address sheet before each farm that has a master row. In fax mode only
        // fax farms are handled, each as its own document. Farms of the other kind are skipped.
        if (!farm.faxFarm && !session_.faxMode) {
            session_.currentPrinter.clear();  // paper farms go to the default printer
            if (auto list = farmList(ex, farm, false, rc, tags)) {
                if (farm.hasMaster) paper.parts.emplace_back(addressSheet(farm.address));
                paper.parts.emplace_back(std::move(*list));
            }
        } else if (farm.faxFarm && session_.faxMode) {
            auto list = farmList(ex, farm, true, rc, tags);
            if (list) {
                if (faxLabel) faxLabel("FAX-Nummer : " + farm.fax);
                report::Document doc;
                doc.name = "FAX " + farm.fax;
                doc.parts.emplace_back(std::move(*list));
                // The PDF is written before the printer is checked, so a missing printer still
                // leaves the file. Printing only counts when the direct print succeeds.
                writeFaxPdf(doc, farm);
                if (!printerInstalled(printers_, session_.currentPrinter)) {
                    ctx_.op.message(missingPrinterText(session_.currentPrinter), foundation::MessageKind::Error);
                } else if (output_.print(doc, session_.currentPrinter, PrintMode::Direct)) {
                    printed = true;
                    ctx_.op.message(faxNumberMessage(farm.fax));
                }
            }
        }
        // The fax label is cleared after each header line, whatever was done with that farm.
        if (faxLabel) faxLabel(std::string());
    }
    // The paper farms go out once at the end, as one previewed document.
    if (!paper.empty() && output_.print(paper, std::string(), PrintMode::Preview)) printed = true;
    return printed;
}

void ExportPrint::finish(const OpenExport& ex, bool printed) {
    // All lines of the export are deleted, every user's and the sample lines too, only when
    // something was printed, writing is allowed and the operator agrees.
    if (printed && ctx_.canWrite() && ctx_.op.askYesNo(kDeleteExportPrint)) {
        ctx_.db.execute(L({"delete from work_anzeige_print where", " " + ofExport(ex.key)}));
        return;
    }
    // Otherwise only this user's header lines go, and the next open() builds them again.
    removeHeaderLines(ex.key);
}

report::Sheet addressSheet(const std::vector<std::string>& lines) {
    // DIN 5008 window envelope: the address field begins 45 mm from the top
    // and 20 mm from the left edge; the upper fold is at 105 mm.
    report::Sheet s;
    s.orientation = report::Orientation::Portrait;
    // The lines start at 25, 50 and move down 4.8 each. Six lines end at 74.
    double y = 50;
    for (const auto& l : lines) {
        s.items.emplace_back(25, y, l, report::Style(10.5));
        y += 4.8;
    }
    // The "__" stands at 5, 101, near the left edge just above the upper fold.
    s.items.emplace_back(5, 101, "__", report::Style(10.5));
    return s;
}

}  // namespace palvorin::exporting
