// The farm search of the registrations.
#include "followup/farm_search.h"

#include "foundation/text.h"

namespace palvorin::followup {

namespace {

bool allDigits(std::string_view s) {
    // At most 18 digits, so std::stoll in literal cannot overflow.
    return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A typed value as the search compares it.
std::string literal(std::string_view v) { return allDigits(v) ? db::n(std::stoll(std::string(v))) : db::q(v); }

}  // namespace

std::string normaliseFarmNumber(std::string_view typed) {
    // Blanks go first so the zeros behind them are reached: " 0012" becomes "0012", then "12". An
    // all-zero entry becomes "", which searchFarms answers with no candidates.
    return foundation::stripLeading(foundation::stripLeading(typed, " "), "0");
}

std::string padAe(std::string_view typed) {
    std::string ae(typed);
    while (foundation::charCount(ae) < 2) ae.insert(0, "0");
    return ae;
}

int keyKind(std::string_view schart) {
    if (schart == "2") return 2;
    if (schart == "5") return 5;
    return 1;
}

std::string farmSearchStatement(int kind, std::string_view number, std::optional<std::string_view> ae) {
    std::string sql = "select * from stamm_adr where";
    // The comparison is a prefix match on the column. For "12345" it compares the first 5 of the
    // first 9 characters of bs with the number 12345.
    const std::string len = std::to_string(foundation::charCount(number));
    switch (kind) {
    case 2: sql += " substring(LEFT(bn, 8),1," + len + ")=" + literal(number); break;
    case 5: sql += " substring(LEFT(eu, 15),1," + len + ")=" + literal(number); break;
    default: sql += " substring(LEFT(bs, 9),1," + len + ")=" + literal(number); break;
    }
    // An AE made of digits goes through db::n as a number, so "01" is passed as 1.
    if (ae) sql += " and ae=" + literal(*ae);
    return sql;
}

std::vector<FarmCandidate> searchFarms(db::Connection& db, int kind, std::string_view number,
                                       std::optional<std::string_view> ae) {
    std::vector<FarmCandidate> out;
    // An empty number runs no query.
    if (number.empty()) return out;
    const auto rs = db.query(farmSearchStatement(kind, number, ae));
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        out.push_back({rs.at(r, "SatzID").toInt(), rs.at(r, "EDVNR").toInt(), rs.at(r, "BS").str(), rs.at(r, "BN").str(),
                       rs.at(r, "EU").str(), rs.at(r, "AE").str(), rs.at(r, "KURZBEZ").str(), rs.at(r, "NachK").str(),
                       rs.at(r, "bhv1").str()});
    return out;
}

}  // namespace palvorin::followup
