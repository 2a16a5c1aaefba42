// The views of the sample display: selector conditions, counters, title sort and marks.
#include <algorithm>
#include <cctype>

#include "db/literal.h"
#include "review/display.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::n;
using db::q;

namespace {

// Appended by reload to the query of a fixed view when a column sort is active, so rows whose
// aktionMKG is "Z" stay out of the sorted grid.
constexpr std::string_view kNotRemoved = " and (aktionMKG is null or aktionMKG <> \"Z\")";

// One grid column's sort, from which reload builds " order by <key> <ASC|DESC><tail>"; for
// example, "stnr" descending gives " order by sort_stnr DESC ,sort_fl".
struct SortOrder {
    std::string_view column;
    std::string_view key;   // order by key
    std::string_view tail;  // after the direction
};

// The grid's sortable columns and what they sort by.
constexpr SortOrder kSortOrders[] = {
    {"mycheck", "MyCheck", " ,sort_fl"}, {"stnr", "sort_stnr", " ,sort_fl"}, {"ohr", "ohr", " ,sort_fl"},
    {"mka", "mka", " , sort_fl"},        {"kasten", "sort_fl", ""},          {"flnr_mkg", "flnr_mkg", ""},
    {"prd", "sort_date", " ,sort_fl"},   {"mtime", "sort_date", " ,sort_fl"}, {"flnr_msc", "flnr_msc", ""},
    {"fp", "fp", " ,sort_fl"},           {"ep", "ep", " ,sort_fl"},           {"lp", "lp", " ,sort_fl"},
    {"zz", "zz", " ,sort_fl"},           {"hst", "hst", " ,sort_fl"},         {"ph", "ph", " ,sort_fl"},
};

// Lowercases byte by byte through unsigned char, so a title such as "STNR" matches the table's
// "stnr".
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

}  // namespace

// Takes up to 10 characters from offset 8 of a view entry; for example, a 12-character entry
// yields its last 4 characters, and an entry of 8 or fewer characters yields an empty crate.
std::string SampleDisplay::entryCrate(std::string_view entry) {
    if (entry.size() <= 8) return {};
    return std::string(entry.substr(8, 10));
}

std::string SampleDisplay::chosenCrate() const {
    // Fixed views and indices past the entry list have no crate, so the result is empty.
    if (viewIndex_ < kFixedViews || std::size_t(viewIndex_) >= entries_.size()) return {};
    return entryCrate(entries_[std::size_t(viewIndex_)]);
}

// Indices 0 to 2 have fixed conditions; any other index selects the rows whose kasten or batch
// equals that entry's crate, and an index outside the entry list gives " and false", so its query
// returns no rows.
std::string SampleDisplay::viewCondition(int index) const {
    switch (index) {
    case 0: return " and (aktionmkg is null or aktionmkg <> \"Z\")";
    case 1: return " and sort_fl>0";
    case 2: return " and status_mkg>0 and status_mkg<99";
    default: break;
    }
    if (index < 0 || std::size_t(index) >= entries_.size()) return " and false";
    const std::string crate = q(entryCrate(entries_[std::size_t(index)]));
    return " and (kasten=" + crate + " or batch=" + crate + ") and status_mkg<99 ";
}

void SampleDisplay::selectView(int index) {
    // With no entries there is nothing to select, and the clamp below would have no valid range.
    if (entries_.empty()) return;
    index = std::clamp(index, 0, int(entries_.size()) - 1);
    viewIndex_ = index;
    // "Alle Tiere " lets the next build start from the overview's crate again.
    if (index == 0)
        remembered_.reset();
    else
        remembered_ = index;
    // A new view starts unsorted, so loadView's order by sort_fl applies.
    sortColumn_.clear();
    loadView();
}

void SampleDisplay::loadView() {
    // query_ is kept without an order clause so reload can append whichever sort is active.
    query_ = "select * from work_anzeige_neu where user_id=" + userText() + viewCondition(viewIndex_);
    lines_ = db_.query(query_ + " order by sort_fl");
    std::string counted = viewCondition(viewIndex_);
    // Only the spacing of the crate condition's last "status_mkg<99" changes; the counts use the
    // same rows as the grid.
    if (viewIndex_ >= kFixedViews) counted.replace(counted.rfind("status_mkg<99"), 13, "status_mkg < 99");
    const db::ResultSet c = db_.query("select sum(kzaehl_mkg) as anz_mkg, sum(kzaehl_msc) as anz_msc from "
                                      "work_anzeige_neu where user_id=" +
                                      userText() + counted);
    // An empty sum result counts as zero for both totals.
    sampleCount_ = c.empty() ? 0 : c.at(0, 0).toInt();
    analysisCount_ = c.empty() ? 0 : c.at(0, 1).toInt();
    if (listener_) listener_->displayLinesChanged();
}

void SampleDisplay::reload() {
    if (query_.empty()) return;
    std::string order = " order by sort_fl";
    if (!sortColumn_.empty()) {
        // An unknown sortColumn_ leaves the default order by sort_fl.
        for (const auto& s : kSortOrders)
            if (s.column == sortColumn_) order = " order by " + std::string(s.key) + " " + direction_ + std::string(s.tail);
    }
    std::string sql = query_;
    // Fixed views add the not-removed condition only while a column sort is active.
    if (!sortColumn_.empty() && viewIndex_ < kFixedViews) sql += kNotRemoved;
    lines_ = db_.query(sql + order);
    if (listener_) listener_->displayLinesChanged();
}

// Emptying query_ makes reload and titleClick do nothing until a view is loaded again.
void SampleDisplay::clearView() {
    query_.clear();
    lines_ = db::ResultSet();
    sampleCount_ = analysisCount_ = 0;
    if (listener_) listener_->displayLinesChanged();
}

bool SampleDisplay::titleClick(std::string_view column) {
    const std::string c = lower(column);
    // Only columns from the sort table are sortable, and nothing is sorted before a view is
    // loaded.
    const bool known = std::any_of(std::begin(kSortOrders), std::end(kSortOrders), [&](const SortOrder& s) { return s.column == c; });
    if (!known || query_.empty()) return false;
    // Clicking the same ascending column switches to descending; any other click sorts ascending,
    // so three clicks on "stnr" give ASC, DESC, ASC.
    direction_ = c == sortColumn_ && direction_ == "ASC" ? "DESC" : "ASC";
    sortColumn_ = c;
    reload();
    return true;
}

void SampleDisplay::toggleMark(std::size_t row) { flipMarks(row, row + 1); }

// below flips from row to the last row; otherwise it flips rows 0 through row inclusive.
void SampleDisplay::toggleMarks(std::size_t row, bool below) {
    if (below)
        flipMarks(row, lines_.rowCount());
    else
        flipMarks(0, row + 1);
}

void SampleDisplay::flipMarks(std::size_t from, std::size_t to) {
    // The half-open range [from, to) is clipped to the grid; an empty range or a start past the
    // last row writes nothing.
    if (from >= lines_.rowCount() || from >= to) return;
    std::string list;
    // Collects the Zaehler ids of the rows, comma-separated, for the "in" list; for example, rows
    // 2 to 4 give "id2,id3,id4".
    for (std::size_t r = from; r < to && r < lines_.rowCount(); ++r)
        list += (list.empty() ? "" : ",") + n(lines_.at(r, "Zaehler").toInt());
    // "0" becomes "1", anything else "0".
    exec("update work_anzeige_neu set MyCheck=if(MyCheck=\"0\",\"1\",\"0\") where user_id=" + userText() +
         " and Zaehler in (" + list + ")");
    // The grid is requeried so the new MyCheck values show in the current sort.
    reload();
}

void SampleDisplay::setAllMarks(bool on) {
    // Sets every row of the user in work_anzeige_neu, not only the rows of the current view.
    exec("update work_anzeige_neu set MyCheck=" + q(on ? "1" : "0") + " where user_id=" + userText());
    reload();
}

}  // namespace palvorin::review
