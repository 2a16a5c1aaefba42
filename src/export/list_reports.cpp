// Report layouts of the print panel's lists and of the sample list. Column
// widths are millimetres of a landscape (273) or portrait (186) body; the
// painter scales them to the page.
#include "export/list_reports.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace palvorin::exporting {

using report::Align;

namespace {

// Chooses how cellOf turns a database value into cell text.
enum class Kind { Text, Whole, Dec1, Dec2, Date };

// A report column bound to a field of the rows.
struct Field {
    std::vector<std::string> caption;
    std::string field;
    double width;
    Kind kind = Kind::Text;
    Align align = Align::Left;
};

// Numeric columns are right-aligned and default to whole numbers.
Field num(std::vector<std::string> caption, std::string field, double width, Kind kind = Kind::Whole) {
    return {std::move(caption), std::move(field), width, kind, Align::Right};
}
// Short code columns are centred text.
Field code(std::vector<std::string> caption, std::string field, double width) {
    return {std::move(caption), std::move(field), width, Kind::Text, Align::Center};
}

// Text passes the value's text unchanged, while Whole turns NULL into an empty cell. Dec1 and Dec2
// format through numberCell with one or two decimals and the locale separator, and Date reformats
// the text through screenDate.
std::string cellOf(const db::Value& v, Kind kind, char decimal) {
    switch (kind) {
    case Kind::Text: return v.str();
    case Kind::Whole: return v.isNull() ? std::string() : v.str();
    case Kind::Dec1: return numberCell(v, 1, decimal);
    case Kind::Dec2: return numberCell(v, 2, decimal);
    case Kind::Date: return screenDate(v.str());
    }
    return v.str();
}

// Keeps the fields' order, so report column c lines up with cell c built by rowsOf.
std::vector<report::Column> columnsOf(const std::vector<Field>& fields) {
    std::vector<report::Column> out;
    for (const auto& f : fields) out.push_back({f.caption, f.width, f.align});
    return out;
}

// Every line of the rows under the fields, in one section.
report::Section rowsOf(const db::ResultSet& rows, const std::vector<Field>& fields, char decimal,
                       const std::function<std::string(std::size_t row, std::size_t col, std::string)>& adjust = {}) {
    // The result-set index of each field is looked up once. A field the rows lack gives -1 and
    // yields empty cells instead of failing.
    std::vector<int> at;
    for (const auto& f : fields) at.push_back(rows.columnIndex(f.field));
    report::Section s;
    s.rows.reserve(rows.rowCount());
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        report::Row row;
        row.cells.reserve(fields.size());
        for (std::size_t c = 0; c < fields.size(); ++c) {
            std::string text = at[c] < 0 ? std::string() : cellOf(rows.at(r, std::size_t(at[c])), fields[c].kind, decimal);
            // The hook receives row, column and formatted text and returns the text to print.
            // importErrorReport uses it to extend a column.
            if (adjust) text = adjust(r, c, std::move(text));
            row.cells.push_back(std::move(text));
        }
        s.rows.push_back(std::move(row));
    }
    return s;
}

// An empty panel comment adds no summary line at all.
std::vector<report::Line> commentLine(const ReportContext& rc) {
    if (rc.comment.empty()) return {};
    return {report::Line{rc.comment, report::boldStyle(10)}};
}

// Wraps the table as the document's only part, under the given name.
report::Document single(std::string name, report::Table table) {
    report::Document d;
    d.name = std::move(name);
    d.parts.emplace_back(std::move(table));
    return d;
}

}  // namespace

// Unlike the other lists, the title goes in titleBand rather than pageHeader. The widths add up to
// exactly the landscape body: 8+20+36+27+8+21+5×5+16+8+16+8+9+21+14+36 = 273.
report::Document overviewReport(const db::ResultSet& lines, const std::string& title, const ReportContext& rc) {
    const std::vector<Field> fields = {
        num({"Sta-", "tus", "Betr"}, "status_betr", 8),
        {{"Sender-", "Name"}, "sn", 20},
        {{"Betrieb"}, "kurzname", 36},
        {{"Betrieb"}, "betrieb", 27},
        code({"BST"}, "ae", 8),
        {{"Prüf-", "Datum"}, "prd", 21, Kind::Date},
        code({"M"}, "prm", 5),
        code({"S"}, "prs", 5),
        code({"I"}, "pri", 5),
        code({"F"}, "mfr", 5),
        code({"N"}, "prkna", 5),
        {{"MKG-", "Batch"}, "kasten", 16},
        num({"Fl-", "Az"}, "mkg_fla", 8),
        {{"MSC-", "Batch"}, "batch", 16},
        num({"Fl-", "Az"}, "msc_fla", 8),
        num({"Sta-", "tus", "Batch"}, "status_batch", 9),
        {{"U-Datum"}, "udat", 21, Kind::Date},
        {{"Gerät"}, "gname", 14},
        {{"Import"}, "idat", 36, Kind::Date},
    };
    report::Table t;
    t.orientation = report::Orientation::Landscape;
    t.titleBand = {{title, report::titleStyle()}, {"gedruckt am : " + rc.printedAt}};
    t.columns = columnsOf(fields);
    t.sections.push_back(rowsOf(lines, fields, rc.decimal));
    t.summary = commentLine(rc);
    return single(title, std::move(t));
}

// The widths again total 273. The smaller 7.5 body style is set for this list alone.
report::Document errorReport(const db::ResultSet& lines, const ReportContext& rc) {
    const std::vector<Field> fields = {
        {{"Name"}, "namebs", 31},
        {{"BS"}, "betrieb", 22},
        {{"Batch"}, "kasten", 20},
        num({"Fl-Nr."}, "mkg_fla", 12),
        {{"Ohrmarke"}, "ohr", 30},
        num({"MKG"}, "mka", 11, Kind::Dec1),
        num({"Fett%"}, "fpr", 12, Kind::Dec2),
        num({"Eiw.%"}, "epr", 12, Kind::Dec2),
        num({"ZZ"}, "zz", 10),
        num({"Status"}, "status", 13),
        {{"Kommentar"}, "kommentar", 23},
        {{"Fehlertext"}, "text", 77},
    };
    report::Table t;
    t.orientation = report::Orientation::Landscape;
    t.pageHeader = {{"Fehler-Liste", report::titleStyle()}, {"vom :" + rc.printedAt}};
    t.columns = columnsOf(fields);
    t.body = report::Style(7.5);  // the status texts are long
    t.sections.push_back(rowsOf(lines, fields, rc.decimal));
    return single("Fehler-Liste", std::move(t));
}

// The only portrait list. Its six widths (30+50+22+30+22+30) come to 184 of the 186 millimetre
// body.
report::Document crateReport(const db::ResultSet& lines, const ReportContext& rc) {
    const std::vector<Field> fields = {
        {{"Betrieb"}, "betrieb", 30}, {{"Name"}, "kurzname", 50}, {{"Kasten"}, "kasten", 22},
        num({"Anz.- Flaschen"}, "mkg_fla", 30), {{"Batch"}, "batch", 22}, num({"Anz.-Flaschen"}, "msc_fla", 30),
    };
    report::Table t;
    t.orientation = report::Orientation::Portrait;
    t.pageHeader = {{"Liste aller Passer nur auf Kasten (ohne Prüftag)", report::titleStyle()},
                    {"gedruckt am : " + rc.printedAt}};
    t.columns = columnsOf(fields);
    t.sections.push_back(rowsOf(lines, fields, rc.decimal));
    t.summary = commentLine(rc);
    return single("Passer", std::move(t));
}

report::Document importErrorReport(const db::ResultSet& lines, const ReportContext& rc) {
    const std::vector<Field> fields = {
        {{"Datum"}, "datum", 36, Kind::Date}, {{"Aktion"}, "text", 70}, {{"Datei"}, "text1", 60},
        {{"Bereich"}, "text2", 30},           {{"Fehlertext"}, "text3", 77},
    };
    // Looked up once outside the per-cell hook. If the rows have no text4 column, the index is
    // negative and the action text is left as it is.
    const int text4 = lines.columnIndex("text4");
    report::Table t;
    t.orientation = report::Orientation::Landscape;
    t.pageHeader = {{"Import-Fehler", report::titleStyle()}, {"gedruckt am : " + rc.printedAt}};
    t.columns = columnsOf(fields);
    // For column 1 only: an action "A" with text4 "B" prints as "A, B", while an empty text4
    // leaves "A".
    t.sections.push_back(rowsOf(lines, fields, rc.decimal, [&](std::size_t r, std::size_t c, std::string text) {
        // The action is followed by the fourth text where there is one.
        if (c == 1 && text4 >= 0 && !lines.at(r, std::size_t(text4)).str().empty())
            text += ", " + lines.at(r, std::size_t(text4)).str();
        return text;
    }));
    t.summary = commentLine(rc);
    return single("Import-Fehler", std::move(t));
}

report::Document sampleReport(const db::ResultSet& lines, const SampleReportHead& head, const ReportContext& rc) {
    // With no rows, a default Document with no parts is returned, and no averages are computed.
    if (lines.empty()) return {};
    const std::vector<Field> fields = {
        {{"Ohrmarke"}, "ohr", 13},
        {{"Stall-Nr."}, "stnr", 7},
        num({"MKG"}, "mka", 5, Kind::Dec1),
        {{"Kasten"}, "kasten", 9},
        num({"Flasche"}, "flnr_mkg", 5),
        {{"Prüfdatum"}, "prd", 9},
        {{"Zeit"}, "mtime", 7},
        num({"Flasche"}, "flnr_msc", 5),
        num({"F %"}, "fp", 5, Kind::Dec2),
        num({"E %"}, "ep", 5, Kind::Dec2),
        num({"L %"}, "lp", 5, Kind::Dec2),
        num({"ZZ"}, "zz", 5),
        num({"HST"}, "hst", 5),
        num({"PH"}, "ph", 5, Kind::Dec2),
    };
    report::Table t;
    t.orientation = report::Orientation::Landscape;
    t.pageHeader = {{"Betrieb : " + head.betrieb + " " + head.kurzname, report::boldStyle(11)}};
    if (!head.fax.empty()) t.pageHeader.push_back({"FAX-Nummer : " + head.fax});
    t.pageHeader.push_back({"gedruckt am : " + rc.printedAt});
    t.pageNumber = "Seite :  ";
    // Headings over column index ranges: 0–6 covers ohr through mtime, and 7–13 covers flnr_msc
    // through ph, matching the order of fields.
    t.groups = {{0, 6, " M K G "}, {7, 13, "M S C"}};
    t.columns = columnsOf(fields);
    t.sections.push_back(rowsOf(lines, fields, rc.decimal));

    std::vector<AverageLine> avg;
    avg.reserve(lines.rowCount());
    // One AverageLine per displayed row, in row order. averagesOf combines them, and averagesRow
    // lays the result out across fields.size() cells as the table's summary row.
    for (std::size_t r = 0; r < lines.rowCount(); ++r) avg.push_back(averageLineOf(lines, r));
    t.summaryRows.push_back(averagesRow(averagesOf(avg), {0, 4, 2, 8, 9, 10, 11, 12}, fields.size(), rc.decimal));
    // The document is named after the farm in the head.
    return single("Betrieb " + head.betrieb, std::move(t));
}

}  // namespace palvorin::exporting
