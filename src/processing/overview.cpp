/*
 * Keeps the overview grid's rows of work_batch_neu together with the pieces of SQL that produced
 * them. A title sort checks the column, sets direction and column, builds a select piece and an
 * order piece, and opens their join. A non-empty filter clause replaces the select piece. open
 * stores the rows and the statement, then tells the listener if one is set. The remembered line
 * keeps block and crate so the row can be found again after a reopen.
 */
#include "processing/overview.h"

#include <algorithm>
#include <array>

namespace palvorin::processing {

namespace {

// Both select pieces end in a space so that an order piece can follow directly.
constexpr std::string_view kSelectAll = "select * from work_batch_neu where (kasten=batch) or (kasten>0) or (batch>0) ";
constexpr std::string_view kSelectCrates = "select * from work_batch_neu where kasten>0 or batch>0 ";
constexpr std::string_view kIconOrder =
    "order by status_betr desc,concat(betrieb+ae,Lpad(status_betr,2,\"0\")) desc, block, zeile1 desc, kasten, batch, block";

// Only these names, besides the icon and betrieb columns, ever reach an "order by" verbatim.
constexpr std::array<std::string_view, 15> kPlainColumns = {"sn",    "kurzname", "ae",   "prd",  "kasten",
                                                            "mkg_fla", "batch",  "msc_fla", "gname", "ausg",
                                                            "idat",  "udat",     "mscid1", "mscid2", "mscid3"};

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isPlain(std::string_view c) { return std::find(kPlainColumns.begin(), kPlainColumns.end(), c) != kPlainColumns.end(); }

}  // namespace

void Overview::setVisible(bool v) {
    visible_ = v;
    if (listener_) listener_->overviewVisibleChanged(v);
}

void Overview::setLabel(std::string_view text) {
    label_ = std::string(text);
    if (listener_) listener_->overviewLabelChanged(label_);
}

void Overview::notifyRows() {
    if (listener_) listener_->overviewRowsChanged();
}

void Overview::invertDirection() { direction_ = direction_ == "ASC" ? "DESC" : "ASC"; }

bool Overview::sortable(std::string_view column) {
    const std::string c = lower(column);
    return c == "icon_betr" || c == "icon_batch" || c == "betrieb" || isPlain(c);
}

// Clicking the current column flips the direction, and icon_betr flips on every click. The
// direction carries over to a new column: after kasten DESC, a click on ae sorts ae DESC.
bool Overview::titleClick(std::string_view column) {
    const std::string c = lower(column);
    if (!sortable(c)) return false;
    // c is already lower case, and sortColumn_ is stored lower case.
    if (c == sortColumn_ || c == "icon_betr") invertDirection();
    sortColumn_ = c;
    sortPieces(c);
    open(sortQuery());
    return true;
}

void Overview::reopenSorted() {
    sortPieces(sortColumn_);
    open(sortQuery());
}

// Reads filter_, so a filter has to be set before reopenSorted for the order to match it.
void Overview::sortPieces(const std::string& c) {
    if (c == "icon_betr") {
        select_ = kSelectAll;
        // The icon order ignores the direction; with a filter active it is left empty.
        order_ = filter_.empty() ? std::string(kIconOrder) : std::string();
    } else if (c == "icon_batch") {
        select_ = kSelectAll;
        order_ = "order by status_batch " + direction_ + ", betrieb, ae,block, zeile1 desc,kasten, batch";
    } else if (c == "betrieb") {
        select_ = kSelectCrates;
        order_ = "order by betrieb " + direction_ + ", ae, kasten, batch,  block ";
    } else {
        select_ = kSelectCrates;
        // c has passed sortable, through titleClick or as the initial "icon_betr", so only a
        // listed column name lands here.
        order_ = "order by " + c + " " + direction_ + ", betrieb, ae, kasten, batch,  block";
    }
}

void Overview::openPieces(std::string select, std::string order) {
    select_ = std::move(select);
    order_ = std::move(order);
    open(sortQuery());
}

// In DESC the bold title is "block", whatever column was clicked.
std::string Overview::boldTitleColumn() const { return direction_ == "DESC" ? std::string("block") : sortColumn_; }

std::string Overview::sortQuery() const {
    // The filter follows the table name directly, so it supplies its own "where"; the order piece
    // is still appended.
    if (!filter_.empty()) return "select * from work_batch_neu " + filter_ + " " + order_;
    return select_ + order_;
}

// The listener hears of the new rows only after both rows_ and lastQuery_ are set.
void Overview::open(const std::string& sql) {
    rows_ = db_.query(sql);
    lastQuery_ = sql;
    notifyRows();
}

bool Overview::reopenAfterRebuild() {
    open("select * from work_batch_neu where (kasten=batch)\n"
         "or (kasten>0) or (batch>0) \n"
         "order by betrieb, AE, status_betr desc, kasten, batch,  block");
    // The rows of this first query only decide between showing and hiding; titleClick replaces
    // them.
    if (rows_.empty()) {
        setVisible(false);
        setLabel(kNoDataText);
        return false;
    }
    setLabel("");
    setVisible(true);
    // The title sort flips the direction back.
    invertDirection();
    titleClick(sortColumn_);
    return true;
}

void Overview::reopenForReader() {
    if (!filter_.empty()) {
        open("select * from work_batch_neu " + filter_ + " " + order_);
    } else if (!select_.empty()) {
        open(select_ + order_);
    } else {
        // Before any sort or filter has set pieces, all rows with a block of zero or more are
        // shown, without an order.
        open("select * from work_batch_neu where block>=0");
    }
    setVisible(!rows_.empty());
    // The label is set only for an empty result; otherwise it keeps its text.
    if (rows_.empty()) setLabel(kNoDataText);
}

void Overview::reopenFixed() {
    constexpr std::string_view order = "order by status_betr desc, betrieb, ae,  kasten, batch, block";
    // select_ and order_ stay untouched, so sortQuery still gives the last title sort.
    if (!filter_.empty()) {
        open("select * from work_batch_neu " + filter_ + " \n" + std::string(order));
        return;
    }
    open("select * from work_batch_neu where (kasten=batch)\n"
         "or (kasten>0) or (batch>0) \n" + std::string(order));
}

void Overview::rememberLine(std::size_t row, int visibleRow) {
    // An index past the rows is ignored and the old remembered line stays.
    if (row >= rows_.rowCount()) return;
    // A null block is kept as nullopt, which makes locateRemembered find nothing.
    lineBlock_ = rows_.at(row, "block").isNull() ? std::nullopt : std::optional<std::int64_t>(rows_.at(row, "block").toInt());
    lineKasten_ = rows_.at(row, "kasten").str();
    lineVisibleRow_ = visibleRow;
}

void Overview::goToFirstLine() {
    if (rows_.empty()) return;
    rememberLine(0, 0);
    // Notifies so the grid moves to the new remembered line.
    notifyRows();
}

std::optional<std::size_t> Overview::locateRemembered() const {
    if (!lineBlock_) return std::nullopt;
    const int cb = rows_.columnIndex("block");
    const int ck = rows_.columnIndex("kasten");
    if (cb < 0 || ck < 0) return std::nullopt;
    std::optional<std::size_t> byBlock;
    // An exact block and crate match wins; otherwise the first row with the block is used. With
    // block 7 and crate "3", rows 4 (crate "2") and 9 (crate "3") give 9; without row 9 they give
    // 4.
    for (std::size_t r = 0; r < rows_.rowCount(); ++r) {
        const auto& b = rows_.at(r, static_cast<std::size_t>(cb));
        if (b.isNull() || b.toInt() != *lineBlock_) continue;
        if (rows_.at(r, static_cast<std::size_t>(ck)).str() == lineKasten_) return r;
        if (!byBlock) byBlock = r;
    }
    return byBlock;
}

}  // namespace palvorin::processing
