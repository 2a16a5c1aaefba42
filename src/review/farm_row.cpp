// Editing a loaded work_betriebe row.
#include "review/farm_row.h"

#include <algorithm>
#include <cctype>

#include "db/literal.h"

namespace palvorin::review {

// Keys are lower-cased so every lookup by column name ignores case; each character goes through
// unsigned char before tolower.
std::string FarmRow::key(std::string_view column) {
    std::string k(column);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return k;
}

FarmRow::FarmRow(const db::ResultSet& rs, std::size_t row) {
    for (std::size_t c = 0; c < rs.columns().size(); ++c) {
        // The server's spelling is kept for the update statement, while the map is indexed by the
        // lower-case key.
        names_[key(rs.columns()[c])] = rs.columns()[c];
        stored_[key(rs.columns()[c])] = rs.at(row, c).raw();
    }
}

std::string FarmRow::get(std::string_view column) const {
    const std::string k = key(column);
    // A pending change hides the stored value, and a pending NULL reads as "". A column the row
    // does not have also reads "".
    if (auto it = pending_.find(k); it != pending_.end()) return it->second.value_or("");
    if (auto it = stored_.find(k); it != stored_.end()) return it->second.value_or("");
    return {};
}

bool FarmRow::isNull(std::string_view column) const {
    const std::string k = key(column);
    if (auto it = pending_.find(k); it != pending_.end()) return !it->second;
    if (auto it = stored_.find(k); it != stored_.end()) return !it->second;
    // A column the row does not have counts as NULL.
    return true;
}

void FarmRow::set(std::string_view column, std::optional<std::string> value) {
    const std::string k = key(column);
    // A column that was not loaded is ignored, so post only ever names columns of the loaded row.
    if (!names_.count(k)) return;
    pending_[k] = std::move(value);
}

bool FarmRow::changed(std::string_view column) const { return pending_.count(key(column)) > 0; }

void FarmRow::post(db::Connection& db) {
    // Without pending changes no statement is sent.
    if (pending_.empty()) return;
    std::string set;
    // The map iterates in lower-case key order, so the SET list follows that order rather than the
    // table's.
    for (const auto& [k, v] : pending_) {
        if (!set.empty()) set += ", ";
        set += db::ident(names_.at(k)) + "=" + (v ? db::q(*v) : std::string("NULL"));
    }
    db.execute("update work_betriebe set " + set + " where betr_id=" + db::n(std::stoll(stored_.at("betr_id").value_or("0"))));
    // After the update the pending values become the stored ones, so get() is unchanged and
    // changed() turns false.
    for (auto& [k, v] : pending_) stored_[k] = std::move(v);
    pending_.clear();
}

std::vector<FarmRow> FarmRow::load(db::Connection& db, std::string_view block) {
    // The rows come in the order the server returns them; the query has no order by.
    const db::ResultSet rs = db.query("select * from work_betriebe where block=" + db::q(block));
    std::vector<FarmRow> rows;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) rows.emplace_back(rs, r);
    return rows;
}

}  // namespace palvorin::review
