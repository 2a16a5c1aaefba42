// Staging corrections in the operator's display lines.
#include "review/staging.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "db/literal.h"
#include "review/sql_lines.h"

namespace palvorin::review {

namespace {

// The 36 display columns staging may set; copyLine copies exactly these, so neither Zaehler nor
// user_id comes from this list and a copy gets a new key.
constexpr std::array<std::string_view, 36> kColumns = {
    "block",      "lfdnr_mkg", "ohr",      "stnr",      "tname",     "kasten",   "flnr_mkg", "prd",
    "mtime",      "mka",       "sort_date", "sort_fl",  "status_mkg", "kzaehl_mkg", "lfdnr_msc", "batch",
    "flnr_msc",   "fp",        "ep",       "lp",        "zz",        "hst",      "ph",       "status_msc",
    "kzaehl_msc", "MyCheck",   "Versteckt", "prkz",     "Kommentar", "MFR",      "kzstnr",   "fourier",
    "AktionMKG",  "AktionMSC", "Sort_Stnr", "Bestaetigt"};

// Casts to unsigned char first, since tolower is undefined for negative char values.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// nullopt becomes SQL NULL, any other value a quoted literal.
std::string literal(const std::optional<std::string>& v) { return v ? db::q(*v) : std::string("NULL"); }

}  // namespace

// Compared case-insensitively, so "aktionmkg" and "AktionMKG" both pass.
bool Staging::settable(std::string_view column) {
    const std::string c = lower(column);
    return std::any_of(kColumns.begin(), kColumns.end(), [&](std::string_view k) { return lower(k) == c; });
}

// Every writing method calls this first, so a reader gets the warning and no statement runs.
bool Staging::allowed() {
    if (ctx_.canWrite()) return true;
    ctx_.op.message("Funktion nicht erlaubt", foundation::MessageKind::Warning);
    return false;
}

bool Staging::stage(std::int64_t zaehler, Side side, std::string_view code, const LineValues& values) {
    return stage(std::vector<std::int64_t>{zaehler}, side, code, values);
}

// The action column of the chosen side is appended after the given values, and one update covers
// all keys.
bool Staging::stage(const std::vector<std::int64_t>& zaehler, Side side, std::string_view code, const LineValues& values) {
    LineValues all = values;
    all.emplace_back(side == Side::Sample ? "AktionMKG" : "AktionMSC", std::string(code));
    return update(zaehler, all);
}

std::optional<std::int64_t> Staging::addLine(const LineValues& values) {
    if (!allowed()) return std::nullopt;
    // user_id is always this user; every column is checked before the insert runs, so an unknown
    // one throws without writing.
    std::string cols = "user_id", vals = db::n(ctx_.userNr);
    for (const auto& [column, value] : values) {
        if (!settable(column)) throw std::invalid_argument("no display column " + column);
        cols += "," + db::ident(column);
        vals += "," + literal(value);
    }
    ctx_.db.execute("insert into work_anzeige_neu (" + cols + ") values (" + vals + ")");
    return static_cast<std::int64_t>(ctx_.db.lastInsertId());
}

bool Staging::update(std::int64_t zaehler, const LineValues& values) {
    return update(std::vector<std::int64_t>{zaehler}, values);
}

bool Staging::update(const std::vector<std::int64_t>& zaehler, const LineValues& values) {
    if (!allowed()) return false;
    // The reader check comes first, so a reader is warned even for an empty call; an empty list of
    // values or keys succeeds without a statement.
    if (values.empty() || zaehler.empty()) return true;
    std::string set, keys;
    for (const auto& [column, value] : values) {
        if (!settable(column)) throw std::invalid_argument("no display column " + column);
        set += (set.empty() ? "" : ", ") + db::ident(column) + "=" + literal(value);
    }
    // All keys go into one IN list, e.g. 5 and 9 give "in (5,9)", and only this user's lines
    // match.
    for (const std::int64_t z : zaehler) keys += (keys.empty() ? "" : ",") + db::n(z);
    ctx_.db.execute("update work_anzeige_neu set " + set + " where user_id=" + db::q(std::int64_t(ctx_.userNr)) +
                    " and Zaehler in (" + keys + ")");
    return true;
}

std::optional<std::int64_t> Staging::copyLine(std::int64_t zaehler, const LineValues& replaced) {
    if (!allowed()) return std::nullopt;
    // Every column but the key, each either from the line or replaced.
    std::string cols, vals;
    // A replaced column takes its value, matched case-insensitively with the last entry winning;
    // any other column names itself, so insert ... select copies the line's own value.
    for (std::string_view c : kColumns) {
        std::optional<std::string> value;
        bool replace = false;
        for (const auto& [column, v] : replaced)
            if (lower(column) == lower(c)) {
                replace = true;
                value = v;
            }
        cols += (cols.empty() ? "" : ",") + db::ident(c);
        vals += (vals.empty() ? "" : ",") + (replace ? literal(value) : db::ident(c));
    }
    // Unknown replacement columns throw before the insert is executed.
    for (const auto& [column, v] : replaced)
        if (!settable(column)) throw std::invalid_argument("no display column " + column);
    const std::uint64_t rows = ctx_.db.execute("insert into work_anzeige_neu (user_id," + cols + ") select user_id," +
                                               vals + " from work_anzeige_neu where user_id=" +
                                               db::q(std::int64_t(ctx_.userNr)) + " and Zaehler=" + db::n(zaehler));
    // No row copied means the line does not belong to this user or is gone.
    if (rows == 0) return std::nullopt;
    return static_cast<std::int64_t>(ctx_.db.lastInsertId());
}

// Deletes only among this user's lines; a Zaehler that matches nothing still returns true.
bool Staging::removeLine(std::int64_t zaehler) {
    if (!allowed()) return false;
    ctx_.db.execute("delete from work_anzeige_neu where user_id=" + db::q(std::int64_t(ctx_.userNr)) +
                    " and Zaehler=" + db::n(zaehler));
    return true;
}

void Staging::logPending(int action, std::int64_t block, std::string_view t1, std::string_view t2, std::string_view t3,
                         std::string_view t4) {
    // Kind 70 marks the entry pending; t1 to t4 are stored as given.
    foundation::LogEntry e{70, action, block, std::string(t1), std::string(t2), std::string(t3), std::string(t4)};
    e.user = ctx_.userNr;
    ctx_.log.write(e);
}

bool hasPendingLines(db::Connection& db, int user) {
    // aktion > "" holds only for a non-empty code and NULL compares false, so lines without a code
    // do not count.
    return !db.query(stmt({"select * from work_anzeige_neu where user_id=" + db::q(std::int64_t(user)),
                            " and (aktionmkg>\"\" or aktionmsc>\"\") group by kasten"}))
                .empty();
}

db::ResultSet readLine(db::Connection& db, int user, std::int64_t zaehler) {
    return db.query("select * from work_anzeige_neu where user_id=" + db::q(std::int64_t(user)) +
                    " and Zaehler=" + db::n(zaehler));
}

std::string sortKey(std::string_view crate, long long bottle) {
    // Pads to at least four digits, e.g. 7 gives "0007", while 12345 keeps all five.
    std::string b = std::to_string(bottle);
    while (b.size() < 4) b.insert(b.begin(), '0');
    return std::string(crate) + b;
}

}  // namespace palvorin::review
