// The keys of stamm_adr in memory and its batched writes.
#include "import/stamm_rows.h"

#include <algorithm>

#include "db/connection.h"
#include "db/literal.h"

namespace palvorin::import {

namespace {

// The Latin-1 letters U+00C0..U+00FF as the collation weighs them.
constexpr char32_t kLatinFold[64] = {
    U'A', U'A', U'A', U'A', U'A', U'A', U'Æ', U'C', U'E', U'E', U'E', U'E', U'I', U'I', U'I', U'I',  // C0
    U'Ð', U'N', U'O', U'O', U'O', U'O', U'O', U'×', U'Ø', U'U', U'U', U'U', U'U', U'Y', U'Þ', U'S',  // D0
    U'A', U'A', U'A', U'A', U'A', U'A', U'Æ', U'C', U'E', U'E', U'E', U'E', U'I', U'I', U'I', U'I',  // E0
    U'Ð', U'N', U'O', U'O', U'O', U'O', U'O', U'÷', U'Ø', U'U', U'U', U'U', U'U', U'Y', U'Þ', U'Y',  // F0
};

// Standard UTF-8 encoding in one to four bytes, chosen by code point range. For example, U+00C4
// becomes 0xC3 0x84.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The 0x1F separator keeps pairs apart: ("AB","C") and ("A","BC") get different keys.
std::string pairKey(std::string_view bs, std::string_view ae) { return collationKey(bs) + '\x1f' + collationKey(ae); }

}  // namespace

// Removes trailing spaces only (not tabs) and upper-cases ASCII a–z. Two-byte sequences are
// decoded and re-encoded, and U+00C0..U+00FF are replaced through kLatinFold. All other bytes are
// copied unchanged. For example, "abc  " gives "ABC".
std::string collationKey(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += (b >= 'a' && b <= 'z') ? char(b - 32) : char(b);
            ++i;
            continue;
        }
        // A two-byte sequence of U+0080..U+07FF; anything else is kept as it is.
        if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // The second byte is not checked to be a continuation byte. For example, 0xC3 0xA9
            // gives (0x03<<6)|0x29 = 0xE9, which is table index 0xE9-0xC0 = 41.
            const char32_t c = char32_t((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            appendUtf8(out, c >= 0xC0 && c <= 0xFF ? kLatinFold[c - 0xC0] : c);
            i += 2;
            continue;
        }
        out += s[i++];
    }
    return out;
}

// ---------------------------------------------------------------------------
// StammIndex

void StammIndex::add(StammKey row) {
    // Rows are only appended, never removed, and each index stores a position in rows_. A repeated
    // SatzID points bySatzId_ at the later row. EDVNR ≤ 0 is not indexed. maxSatzId_ is where
    // refresh() resumes.
    const std::size_t at = rows_.size();
    maxSatzId_ = std::max(maxSatzId_, row.satzId);
    bySatzId_[row.satzId] = at;
    if (row.edvnr > 0) byEdvnr_[row.edvnr].push_back(at);
    byKey_[pairKey(row.bs, row.ae)].push_back(at);
    byFarm_[collationKey(row.bs)].push_back(at);
    rows_.push_back(std::move(row));
}

// A full reload. The rows are ordered by SatzID, so every index list is in SatzID order and the
// lookups return the lowest matching SatzID. "bs>0" is computed by the database.
void StammIndex::load(db::Connection& conn) {
    rows_.clear();
    bySatzId_.clear();
    byEdvnr_.clear();
    byKey_.clear();
    byFarm_.clear();
    maxSatzId_ = 0;
    const auto rs = conn.query("select SatzID, EDVNR, BS, AE, bs>0 from stamm_adr order by SatzID");
    rows_.reserve(rs.rowCount());
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        add({rs.at(r, 0).toInt(), rs.at(r, 1).toInt(), rs.at(r, 2).str(), rs.at(r, 3).str(), rs.at(r, 4).toInt() == 1});
    loaded_ = true;
}

// Adds only rows with a SatzID above maxSatzId_. Changed or deleted older rows are not seen. Rows
// added here get bsAboveZero set to true.
void StammIndex::refresh(db::Connection& conn) {
    if (!loaded_) return load(conn);
    const auto rs = conn.query("select SatzID, EDVNR, BS, AE from stamm_adr where SatzID>" + db::n(maxSatzId_) +
                               " order by SatzID");
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        add({rs.at(r, 0).toInt(), rs.at(r, 1).toInt(), rs.at(r, 2).str(), rs.at(r, 3).str(), true});
}

// A row marked gone is hidden in every view.
bool StammIndex::visible(const StammKey& row, StammView view) {
    if (row.gone) return false;
    switch (view) {
    case StammView::EdvnrAboveZero: return row.edvnr > 0;
    case StammView::BsAboveZero: return row.bsAboveZero;
    case StammView::All: return true;
    }
    return true;
}

// Ignores the views; only gone rows are passed over.
const StammKey* StammIndex::firstByEdvnr(std::int64_t edvnr) const {
    const auto it = byEdvnr_.find(edvnr);
    if (it == byEdvnr_.end()) return nullptr;
    for (const std::size_t i : it->second)
        if (!rows_[i].gone) return &rows_[i];
    return nullptr;
}

const StammKey* StammIndex::first(std::string_view bs, std::string_view ae, StammView view) const {
    const auto it = byKey_.find(pairKey(bs, ae));
    if (it == byKey_.end()) return nullptr;
    for (const std::size_t i : it->second)
        if (visible(rows_[i], view)) return &rows_[i];
    return nullptr;
}

// All rows of the farm that are not gone, whatever their AE, matched by the BS key.
std::vector<const StammKey*> StammIndex::farm(std::string_view bs) const {
    std::vector<const StammKey*> out;
    const auto it = byFarm_.find(collationKey(bs));
    if (it == byFarm_.end()) return out;
    for (const std::size_t i : it->second)
        if (!rows_[i].gone) out.push_back(&rows_[i]);
    return out;
}

// An unknown SatzID is ignored.
void StammIndex::markGone(std::int64_t satzId) {
    const auto it = bySatzId_.find(satzId);
    if (it != bySatzId_.end()) rows_[it->second].gone = true;
}

// ---------------------------------------------------------------------------
// StammWriter

namespace {
// A temporary table, so each connection has its own.
constexpr const char* kStaging = "tmp_stamm_import";
}

// Drops any leftover table, then copies stamm_adr's columns with no rows ("limit 0") and makes
// SatzID the primary key.
StammWriter::StammWriter(db::Connection& conn) : conn_(conn) {
    conn_.execute(std::string("drop temporary table if exists ") + kStaging);
    // The columns of stamm_adr without its indexes; the row key is the key here too.
    conn_.execute(std::string("create temporary table ") + kStaging +
                  " (primary key (SatzID)) select * from stamm_adr limit 0");
}

// Errors are swallowed so the destructor never throws.
StammWriter::~StammWriter() {
    try {
        conn_.execute(std::string("drop temporary table if exists ") + kStaging);
    } catch (...) {
        // The table goes with the connection anyway.
    }
}

// Pending rows are flushed with the old column lists first, because queued values are matched to
// columns by position.
void StammWriter::setColumns(std::vector<std::string> updateColumns, std::vector<std::string> insertColumns,
                             std::vector<std::pair<std::string, std::string>> insertExtras) {
    flush();
    columns_ = std::move(updateColumns);
    insertColumns_ = std::move(insertColumns);
    extras_ = std::move(insertExtras);
}

// One entry per SatzID. A later call replaces the values but keeps the first call's place in the
// queue.
void StammWriter::update(std::int64_t satzId, std::vector<std::string> values) {
    const auto [it, added] = updateAt_.emplace(satzId, updates_.size());
    if (added) updates_.emplace_back(satzId, std::move(values));
    else updates_[it->second].second = std::move(values);
}

// Keyed by the caller's key: a repeated key replaces the queued values.
void StammWriter::insert(const std::string& key, std::vector<std::string> values) {
    const auto [it, added] = insertAt_.emplace(key, inserts_.size());
    if (added) inserts_.push_back(std::move(values));
    else inserts_[it->second] = std::move(values);
}

// Updates go into the staging table kChunk rows per statement, followed by one joined update that
// copies the listed columns into stamm_adr. The staging table is then recreated. Inserts go
// straight into stamm_adr: each row's values, then the extras' fixed values. For example, columns
// {BS,AE} with extra (Quelle,"I") give names "BS,AE,Quelle" and rows ('1','2','I'). The queues are
// cleared only at the end, so an exception leaves them filled.
std::vector<std::int64_t> StammWriter::flush() {
    std::vector<std::int64_t> updated;
    // With no update columns set, queued updates are not written, and they are cleared below like
    // the rest.
    if (!updates_.empty() && !columns_.empty()) {
        std::string names;
        std::string assign;
        for (const auto& c : columns_) {
            names += "," + db::ident(c);
            assign += std::string(assign.empty() ? "" : ",") + "a." + db::ident(c) + "=t." + db::ident(c);
        }
        for (std::size_t from = 0; from < updates_.size(); from += kChunk) {
            std::string sql = std::string("insert into ") + kStaging + " (SatzID" + names + ") values ";
            const std::size_t to = std::min(updates_.size(), from + kChunk);
            for (std::size_t i = from; i < to; ++i) {
                sql += i == from ? "(" : ",(";
                sql += db::n(updates_[i].first);
                for (const auto& v : updates_[i].second) sql += "," + db::q(v);
                sql += ")";
            }
            conn_.execute(sql);
        }
        conn_.execute(std::string("update stamm_adr a join ") + kStaging + " t on a.SatzID=t.SatzID set " + assign);
        // A new staging table is cheaper than deleting its rows inside the transaction.
        conn_.execute(std::string("drop temporary table ") + kStaging);
        conn_.execute(std::string("create temporary table ") + kStaging +
                      " (primary key (SatzID)) select * from stamm_adr limit 0");
        // Returns every queued SatzID in queue order, whether or not a row matched it.
        for (const auto& u : updates_) updated.push_back(u.first);
    }
    if (!inserts_.empty()) {
        std::string names;
        for (const auto& c : insertColumns_) names += std::string(names.empty() ? "" : ",") + db::ident(c);
        std::string extraValues;
        for (const auto& [c, v] : extras_) {
            names += std::string(names.empty() ? "" : ",") + db::ident(c);
            // The leading comma joins the extras after the row's own values. Each row must have
            // exactly as many values as insertColumns_.
            extraValues += (extraValues.empty() && insertColumns_.empty() ? "" : ",") + db::q(v);
        }
        for (std::size_t from = 0; from < inserts_.size(); from += kChunk) {
            std::string sql = "insert into stamm_adr (" + names + ") values ";
            const std::size_t to = std::min(inserts_.size(), from + kChunk);
            for (std::size_t i = from; i < to; ++i) {
                sql += i == from ? "(" : ",(";
                bool firstValue = true;
                for (const auto& v : inserts_[i]) {
                    sql += (firstValue ? "" : ",") + db::q(v);
                    firstValue = false;
                }
                sql += extraValues + ")";
            }
            conn_.execute(sql);
        }
    }
    updates_.clear();
    updateAt_.clear();
    inserts_.clear();
    insertAt_.clear();
    return updated;
}

// Comma-separated numbers, e.g. {3,7} gives "3,7". No ids give an empty text.
std::string satzIdList(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (const auto id : ids) out += (out.empty() ? "" : ",") + db::n(id);
    return out;
}

}  // namespace palvorin::import
