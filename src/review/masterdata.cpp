// The master row's fields, lookups and edits; the tab "Stamm" with its
// "Speichern"; the list, search, sort and detail of "Adress-Info".
#include "review/masterdata.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "db/literal.h"
#include "db/transaction.h"
#include "review/batch_common.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

namespace {

// Lower-cases byte by byte through unsigned char; it is used for every case-insensitive column
// match in this file.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Only a to z change; the bytes of UTF-8 umlauts stay as they are.
std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Each entry gives the record's column, its key table, and that table's key and text columns.
struct Lookup {
    std::string_view column, table, key, text;
    std::vector<std::string_view> accepted;  // empty: any one character
};

// Codes outside accepted are refused before the server is asked. An empty list allows any text of
// exactly one byte.
const std::vector<Lookup>& lookups() {
    static const std::vector<Lookup> l = {
        {"BATCHART", "schl_batchart", "Nummer", "Batchart", {"0", "1", "2", "3", "4", "5"}},
        {"GMLP", "wahrtabelle", "text", "langtext", {"J", "N"}},
        {"HOST", "wahrtabelle", "text", "langtext", {"J", "N"}},
        {"SCHART", "schlart", "kurz", "lang", {}},
        {"Art", "art_rueck", "Kurz", "Lang", {}},
        {"Ziege", "wahrtabelle", "text", "langtext", {"J", "N"}},
        {"AusBetr", "ausgabe", "text", "LangText", {"M", "D"}},
        {"NachK", "schl_nachk", "kurz", "lang", {"O", "N", " ", "H"}},
        {"bhv1", "schl_bhv", "kurz", "lang", {"B", " "}},
        {"RBloeschen", "schl_rb", "kurz", "lang", {"J", " "}},
    };
    return l;
}

// The column is matched without case, and the first entry wins; an unknown column gives nullptr,
// and callers then refuse or return empty.
const Lookup* lookupOf(std::string_view column) {
    for (const auto& l : lookups())
        if (lower(l.column) == lower(column)) return &l;
    return nullptr;
}

// Lines 1 to 22 of the address list.
const std::vector<std::string_view>& addressColumns(MasterView view) {
    static const std::vector<std::string_view> stamm = {
        "KURZBEZ", "BS", "EU", "BN", "AE", "ANREDE", "NAME", "VORNAME", "STRASSE", "PLZ", "ORT",
        "ORTSTEIL", "TELEFON", "FAX", "EMAIL", "TKENN", "Probenehmer", "PRM", "PRS", "PRI", "MFR", "KA"};
    static const std::vector<std::string_view> info = {
        "KURZBEZ", "BS", "EU", "BN", "AE", "ANREDE", "NAME", "VORNAME", "STRASSE", "PLZ", "ORT",
        "ORTSTEIL", "TELEFON", "FAX", "EMAIL", "MFR", "TKENN", "Probenehmer", "PRM", "PRS", "PRI", "KA"};
    // The two orders differ only where MFR stands.
    return view == MasterView::Stamm ? stamm : info;
}

// A column missing from the view's option list is never editable.
bool editableIn(MasterView view, std::string_view column) {
    for (const auto& f : optionFields(view))
        if (lower(f.column) == lower(column)) return f.editable;
    return false;
}

// Numbers of the list compare as numbers; a text without one counts as 0.
double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

// The character count of a UTF-8 text, as the server's substring counts.
std::size_t characters(std::string_view s) {
    // Counts every byte that is not a UTF-8 continuation byte. For example, "Müller" has seven
    // bytes but six characters.
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A farm number compared as a number when it is one, else as text.
std::string numberLiteral(std::string_view text) {
    // Up to 18 digits always fit a 64-bit integer, so "0123" becomes 123. Longer digit strings and
    // anything like "12A" are quoted as text.
    if (!text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos)
        return db::n(std::strtoll(std::string(text).c_str(), nullptr, 10));
    return q(text);
}

}  // namespace

const std::vector<OptionField>& optionFields(MasterView view) {
    static const std::vector<OptionField> stamm = {
        {"GMLP", "Getrennte Mlp", false},        {"HOST", "Ausgabe zum Host", false},
        {"BATCHART", "Batchart", false},          {"SCHART", "Schlüsselart", false},
        {"Art", "Art der Rückmeldung", true},     {"AusBetr", "Ausgabeformat", true},
        {"Ziege", "Ziegen/Schaf - Betrieb", true}, {"NachK", "Nachkontrolle", false},
        {"bhv1", "BHV1 Prüfung", true},           {"RBloeschen", "Roboter", true}};
    // In the detail of "Adress-Info" only the robot option and the BHV1 field change.
    static const std::vector<OptionField> info = {
        {"GMLP", "Getrennte Mlp", false},   {"HOST", "Ausgabe zum Host", false}, {"BATCHART", "Batchart", false},
        {"SCHART", "Schlüsselart", false},  {"Art", "Art der Rückmeldung", false}, {"AusBetr", "Ausgabeformat", false},
        {"Ziege", "Ziege", false},          {"NachK", "Nachkontrolle", false},     {"bhv1", "BHV1", true},
        {"RBloeschen", "Roboter", true}};
    // In the Info view only bhv1 and RBloeschen are editable; in Stamm, Art, AusBetr and Ziege are
    // too.
    return view == MasterView::Stamm ? stamm : info;
}

const std::vector<MasterField>& currentTestFields() {
    static const std::vector<MasterField> f = {
        {"PRM_orig", "Prüfmethode"},  {"PRS_orig", "Prüfschema"},     {"PRI_orig", "Prüfintervall"},
        {"MFR_orig", "Melkfrequenz"}, {"APNR", "Probenehmer"},         {"Agemelk", "AT-Gemelk"},
        {"AMZA", "Melkzeit abends"},  {"AMZM", "Melkzeit morgens"},    {"AANZGem", "Kühe gemolken"},
        {"AANZTR", "Kühe trocken"},   {"AANZProben", "Anzahl Proben"}, {"APMDAT", "PM-Datum"}};
    // This list is aligned by index with lastTestFields.
    return f;
}

const std::vector<std::string_view>& lastTestFields() {
    // Beside the current test: no test method, scheme, interval or frequency.
    static const std::vector<std::string_view> f = {"", "", "", "", "LPNR", "Lgemelk", "LAMZA", "LAMZM",
                                                    "LANZGem", "LANZTR", "LANZProben", "LPMDAT"};
    // An empty name marks a position with no last-test counterpart.
    return f;
}

// Returns every row of the key table, ordered by key; an unknown column gives an empty list.
std::vector<KeyChoice> optionChoices(db::Connection& db, std::string_view column) {
    const Lookup* l = lookupOf(column);
    if (!l) return {};
    const db::ResultSet rs = db.query("select " + db::ident(l->key) + ", " + db::ident(l->text) + " from " +
                                      db::ident(l->table) + " order by " + db::ident(l->key));
    std::vector<KeyChoice> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back({rs.at(r, 0).str(), rs.at(r, 1).str()});
    return out;
}

std::string acceptOption(db::Connection& db, std::string_view column, std::string_view text) {
    const Lookup* l = lookupOf(column);
    if (!l || text.empty()) return {};
    // The upper-cased form is used only to check against accepted. The server is queried with the
    // text as typed, and the server's key is what is kept. For example, NachK "n" passes as "N".
    const std::string typed = upperAscii(text);
    if (l->accepted.empty() ? text.size() != 1
                            : std::find(l->accepted.begin(), l->accepted.end(), typed) == l->accepted.end())
        return {};
    const db::ResultSet rs = db.query("select " + db::ident(l->key) + " from " + db::ident(l->table) + " where " +
                                      db::ident(l->key) + "=" + q(text) + " limit 1");
    if (rs.empty()) return {};
    // " " is the code of "none"; the server ignores trailing blanks.
    return typed == " " ? std::string(" ") : rs.at(0, 0).str();
}

std::string displayValue(std::string_view column, std::string_view value) {
    const std::string c = lower(column);
    // A melk time with exactly six digits is shown as hh:mm:ss. For example, "073000" and
    // "07:30:00" both become "07:30:00"; any other digit count is shown unchanged.
    if (c == "amzm" || c == "amza") {
        std::string digits;
        for (char ch : value)
            if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
        if (digits.size() == 6) return digits.substr(0, 2) + ":" + digits.substr(2, 2) + ":" + digits.substr(4, 2);
        return std::string(value);
    }
    // An LPMDAT starting "YYYY-MM-DD" is shown as "DD.MM.YYYY"; any other form is shown unchanged.
    if (c == "lpmdat" && value.size() >= 10 && value[4] == '-' && value[7] == '-')
        return std::string(value.substr(8, 2)) + "." + std::string(value.substr(5, 2)) + "." + std::string(value.substr(0, 4));
    return std::string(value);
}

// ---------------------------------------------------------------- the row

void MasterRecord::clear() {
    loaded_ = false;
    values_.clear();
    names_.clear();
    nulls_.clear();
    edits_.clear();
}

void MasterRecord::load(db::Connection& db, const std::string& sql) {
    // Clearing first means a query with no row leaves loaded() false and the record empty.
    clear();
    const db::ResultSet rs = db.query(sql);
    if (rs.empty()) return;
    for (std::size_t c = 0; c < rs.columns().size(); ++c) {
        const std::string key = lower(rs.columns()[c]);
        names_[key] = rs.columns()[c];
        // Only the first row of the result is kept.
        values_[key] = rs.at(0, c).str();
        nulls_[key] = rs.at(0, c).isNull();
    }
    loaded_ = true;
}

std::string MasterRecord::get(std::string_view column) const {
    const std::string key = lower(column);
    // An edit hides the loaded value; an unknown column reads "".
    if (const auto e = edits_.find(key); e != edits_.end()) return e->second;
    const auto v = values_.find(key);
    return v == values_.end() ? std::string() : v->second;
}

std::string MasterRecord::shown(db::Connection& db, std::string_view column) const {
    const std::string v = get(column);
    const std::string c = lower(column);
    // GMLP, HOST and Ziege show as empty when their stored value is not an accepted code.
    if ((c == "gmlp" || c == "host" || c == "ziege") && acceptOption(db, column, v).empty()) return {};
    return v;
}

std::string MasterRecord::setOption(db::Connection& db, std::string_view column, std::string_view text) {
    // Without a loaded row, or for a column without lookup, nothing changes and the current value
    // comes back.
    if (!loaded_ || !lookupOf(column)) return get(column);
    const std::string kept = acceptOption(db, column, text);
    // A refused text is stored as an empty edit, so post() will write "" over the field.
    edits_[lower(column)] = kept;
    return kept;
}

void MasterRecord::post(db::Connection& db) {
    if (!loaded_ || edits_.empty()) return;
    std::string sets;
    for (const auto& [key, value] : edits_) {
        const auto name = names_.find(key);
        // Edits for columns the loaded row does not have are left out of the statement.
        if (name == names_.end()) continue;
        if (!sets.empty()) sets += ", ";
        // Every value is quoted; this path never writes NULL.
        sets += db::ident(name->second) + "=" + q(value);
    }
    // The row is found again by its SatzID as loaded.
    if (!sets.empty()) db.execute("update stamm_adr set " + sets + " where SatzID=" + q(get("SatzID")));
    // All edits, including skipped ones, become loaded values with their NULL flag cleared.
    for (const auto& [key, value] : edits_) {
        values_[key] = value;
        nulls_[key] = false;
    }
    edits_.clear();
}

std::vector<AddressLine> MasterRecord::addressLines(db::Connection& db, MasterView view) const {
    std::vector<AddressLine> out;
    for (const auto column : addressColumns(view)) {
        const std::string key = lower(column);
        const auto name = names_.find(key);
        // The label is the server's spelling when the column was loaded, otherwise the list's own.
        AddressLine line{name == names_.end() ? std::string(column) : name->second, get(column)};
        // An ANREDE number is replaced by its text from anrede; an unknown number stays as it is.
        if (key == "anrede" && !line.value.empty()) {
            const db::ResultSet rs = db.query("select Text from anrede where nr=" + q(line.value) + " limit 1");
            if (!rs.empty()) line.value = rs.at(0, 0).str();
        }
        out.push_back(std::move(line));
    }
    return out;
}

// ---------------------------------------------------------------- tab "Stamm"

bool MasterDataTab::enter(foundation::Context& ctx, const std::optional<OverviewLine>& line) {
    // Clearing first leaves no stale record after any refusal below.
    record_.clear();
    if (!line) {
        ctx.op.message("Keine Daten Vorhanden", MessageKind::Warning);
        return false;
    }
    if (!aboveZero(line->edvnr)) {
        ctx.op.message("Betrieb ist unbekannt. Keine weiteren Informationen vorhanden", MessageKind::Warning);
        return false;
    }
    const std::string sql = "select * from stamm_adr where edvnr=" + q(line->edvnr);
    const std::size_t rows = ctx.db.query(sql).rowCount();
    // A farm missing from stamm_adr also reopens the overview in its fixed form.
    if (rows == 0) {
        ctx.op.message("Betrieb nicht in den Stamm-Daten gefunden !", MessageKind::Warning);
        rebuild_.overview().reopenFixed();
        return false;
    }
    // The current test as delivered, for a writer (a reader only looks).
    if (rows == 1 && ctx.canWrite())
        ctx.db.execute(stmt({"update stamm_adr a, work_betriebe b set",
                             " a.prm_orig=b.prm_orig, a.prs_orig=b.prs_orig, a.pri_orig=b.pri_orig, ",
                             " a.mfr_orig=b.mfr_orig, a.apnr=b.pnr, a.agemelk=b.gemelk, ",
                             " a.amza=b.mba_orig, a.amzm=b.mbm_orig, a.aanzgem=b.anz_gem,",
                             " a.aanztr=b.anz_tr, a.aanzproben=b.anz_pr, a.apmdat=b.prd_orig",
                             " where a.edvnr=b.edvnr and a.edvnr=" + q(line->edvnr)}));
    // Loading after the copy lets the record show the values just copied; with several rows the
    // lowest SatzID wins.
    record_.load(ctx.db, sql + " order by SatzID limit 1");
    return true;
}

std::string MasterDataTab::setOption(foundation::Context& ctx, std::string_view column, std::string_view text) {
    // Without write rights or for a field that is not editable, the value comes back unchanged.
    if (!ctx.canWrite() || !editableIn(MasterView::Stamm, column)) return record_.get(column);
    return record_.setOption(ctx.db, column, text);
}

bool MasterDataTab::save(foundation::Context& ctx) {
    if (!ctx.canWrite()) {
        ctx.op.message(processing::kNotAllowed, MessageKind::Warning);
        return false;
    }
    if (!record_.loaded()) return false;
    // The master update and the farm update commit together.
    db::Transaction tx(ctx.db);
    record_.post(ctx.db);
    // The farm's delivery: by EU, then BN, then BS, each with AE; the first hit counts.
    const std::string ae = record_.get("AE");
    // EU is tried first, then BN, then BS; each is paired with the record's AE.
    for (const char* column : {"EU", "BN", "BS"}) {
        const std::string number = record_.get(column);
        if (number.empty()) continue;  // an empty number is no farm
        const db::ResultSet farm = ctx.db.query("select betr_id from work_betriebe where BETRIEB=" + q(number) +
                                                " and AE=" + q(ae) + " order by betr_id limit 1");
        if (farm.empty()) continue;
        auto timeOrNull = [&](const char* c) {
            const std::string v = record_.get(c);
            // An empty melk time is written as NULL; every other value is quoted, even when empty.
            return v.empty() ? std::string("NULL") : q(v);
        };
        ctx.db.execute(stmt({"update work_betriebe set BETRIEB=" + q(number) + ", SCHART=" + q(record_.get("SCHART")) +
                                 ", PRM=" + q(record_.get("PRM")) + ", PRS=" + q(record_.get("PRS")) + ", PRI=" +
                                 q(record_.get("PRI")) + ", MFR=" + q(record_.get("MFR")) + ",",
                             " GEMELK=" + q(record_.get("Agemelk")) + ", MBM=" + timeOrNull("AMZM") + ", MBA=" +
                                 timeOrNull("AMZA") + ", PNR=" + q(record_.get("APNR")) + ", bhv1=" + q(record_.get("bhv1")),
                             " where betr_id=" + q(farm.at(0, 0).str())}));
        // Only the first number with a matching farm updates work_betriebe; with no match only
        // stamm_adr changes.
        break;
    }
    tx.commit();
    // The rebuild then only reopens the overview.
    rebuild_.setMode(processing::mode::ReopenOnly);
    return true;
}

// ---------------------------------------------------------------- "Adress-Info"

void AddressInfo::fill(const std::string& where) {
    // The list needs six columns of each row, whatever the table holds besides.
    const db::ResultSet rs = ctx_.db.query(" select EDVNR, BS, BN, EU, AE, KURZBEZ from stamm_adr" + where);
    lines_.clear();
    lines_.reserve(rs.rowCount());
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        lines_.push_back({rs.at(r, 0).str(), rs.at(r, 1).str(), rs.at(r, 2).str(), rs.at(r, 3).str(), rs.at(r, 4).str(),
                          rs.at(r, 5).str()});
    // Resetting the sort state makes the next sort on any column ascending.
    sortColumn_ = -1;
    ascending_ = true;
}

void AddressInfo::open() {
    closeDetail();
    // The list opens with only the rows whose edvnr is at most 0.
    fill(" where edvnr<=0");
}

void AddressInfo::search(std::string_view text) {
    // An empty search lists every row.
    if (text.empty()) {
        fill("");
        return;
    }
    // The prefix length is counted in characters, not bytes.
    const std::string n = std::to_string(characters(text));
    // A text starting with a non-digit is matched as a prefix of the upper-cased short name; the
    // server's upper() and upperAscii agree only on a to z.
    if (!std::isdigit(static_cast<unsigned char>(text.front()))) {
        fill(stmt({" where", " substring(LEFT(upper(kurzbez), 30),1," + n + ")=" + q(upperAscii(text))}));
        return;
    }
    // A text starting with a digit is matched as a prefix of BS, BN or EU, compared as a number
    // when numberLiteral allows.
    const std::string v = numberLiteral(text);
    fill(stmt({" where", " substring(LEFT(bs, 9),1," + n + ")=" + v, " or substring(LEFT(bn, 8),1," + n + ")=" + v,
               " or substring(LEFT(eu, 15),1," + n + ")=" + v}));
}

void AddressInfo::sort(int column) {
    if (column < 0 || column >= kColumns) return;
    // The same column while ascending flips to descending; anything else sorts ascending. So
    // sort(2) three times gives ascending, descending, ascending.
    ascending_ = !(column == sortColumn_ && ascending_);
    sortColumn_ = column;
    auto field = [column](const Line& l) -> const std::string& {
        switch (column) {
        case 0: return l.edvnr;
        case 1: return l.bs;
        case 2: return l.bn;
        case 3: return l.eu;
        case 4: return l.ae;
        default: return l.name;
        }
    };
    // Columns 0 to 4 compare through strtod, so "9" comes before "10"; the name compares as text.
    const bool asNumber = column < 5;
    std::stable_sort(lines_.begin(), lines_.end(), [&](const Line& a, const Line& b) {
        const bool less = asNumber ? number(field(a)) < number(field(b)) : field(a) < field(b);
        // Less and greater are computed separately so that equal keys are false both ways; with
        // the stable sort, equal keys keep their previous order.
        const bool greater = asNumber ? number(field(b)) < number(field(a)) : field(b) < field(a);
        return ascending_ ? less : greater;
    });
}

bool AddressInfo::showDetail(std::string_view edvnr) {
    // An empty EDVNR is refused. Any other opens the detail even when no row is found, and
    // loaded() then stays false.
    if (edvnr.empty()) return false;
    detailEdvnr_ = std::string(edvnr);
    detail_.load(ctx_.db, stmt({" select * from stamm_adr where", " edvnr=" + q(edvnr)}) + " order by SatzID limit 1");
    detailOpen_ = true;
    return true;
}

std::string AddressInfo::setDetailOption(std::string_view column, std::string_view text) {
    // Without write rights or for a field that is not editable in the Info view, the value comes
    // back unchanged.
    if (!ctx_.canWrite() || !editableIn(MasterView::Info, column)) return detail_.get(column);
    return detail_.setOption(ctx_.db, column, text);
}

bool AddressInfo::saveDetail() {
    if (!ctx_.canWrite()) {
        ctx_.op.message(processing::kNotAllowed, MessageKind::Warning);
        return false;
    }
    // Nothing is written when the detail has no loaded row.
    if (!detail_.loaded()) return false;
    db::Transaction tx(ctx_.db);
    detail_.post(ctx_.db);
    // Only bhv1 is passed on, and only to the first farm row with this EDVNR by betr_id; without
    // one, only stamm_adr changes.
    const db::ResultSet farm = ctx_.db.query("select betr_id from work_betriebe where EDVNR=" + q(detail_.get("EDVNR")) +
                                             " order by betr_id limit 1");
    if (!farm.empty())
        ctx_.db.execute("update work_betriebe set bhv1=" + q(detail_.get("bhv1")) + " where betr_id=" + q(farm.at(0, 0).str()));
    tx.commit();
    return true;
}

void AddressInfo::closeDetail() {
    // The record is cleared along with the flags, so a later save finds nothing loaded and returns
    // false.
    detailOpen_ = false;
    detailEdvnr_.clear();
    detail_.clear();
}

}  // namespace palvorin::review
