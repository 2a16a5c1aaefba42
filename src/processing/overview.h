#pragma once
// The farm/batch overview as the window shows it: the rows of work_batch_neu
// in the order of the last title sort, the remembered query pieces, the
// remembered line and the state of the grid and its message label.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace palvorin::processing {

inline constexpr std::string_view kNoDataText = "Noch keine Daten importiert. Bitte erst Import starten .....";
inline constexpr std::string_view kRebuildingText =
    "Batch wird aufgrund der Änderungen komplett neu aufgebaut ..............................";

// The window binds to these; the core never waits for them.
class OverviewListener {
public:
    virtual ~OverviewListener() = default;
    virtual void overviewRowsChanged() {}
    virtual void overviewVisibleChanged(bool /*visible*/) {}
    virtual void overviewLabelChanged(std::string_view /*text*/) {}
};

class Overview {
public:
    explicit Overview(db::Connection& db) : db_(db) {}

    void setListener(OverviewListener* l) { listener_ = l; }

    const db::ResultSet& rows() const { return rows_; }
    bool visible() const { return visible_; }
    const std::string& label() const { return label_; }
    void setVisible(bool v);
    void setLabel(std::string_view text);

    // ---- title sort ----
    const std::string& sortColumn() const { return sortColumn_; }
    const std::string& direction() const { return direction_; }
    // Goes into "order by": only the two keywords are taken.
    void setDirection(std::string_view d) { direction_ = d == "DESC" ? "DESC" : "ASC"; }
    // "ASC" becomes "DESC", anything else "ASC".
    void invertDirection();
    // Columns whose title does not sort.
    static bool sortable(std::string_view column);
    // A click on a title: flips on the remembered column and on icon_betr,
    // builds the query, remembers its pieces and reopens. False when the
    // column does not sort.
    bool titleClick(std::string_view column);
    // The remembered sort again, in the same direction (after a filter
    // changed or a command changed lines).
    void reopenSorted();
    // The title drawn bold.
    std::string boldTitleColumn() const;

    // The WHERE clause of an active quick or status filter, "" for none.
    const std::string& filterClause() const { return filter_; }
    void setFilterClause(std::string clause) { filter_ = std::move(clause); }

    const std::string& selectPiece() const { return select_; }
    const std::string& orderPiece() const { return order_; }
    // Opens a query given as its two pieces, which are remembered.
    void openPieces(std::string select, std::string order);
    // The statement the grid shows now.
    const std::string& lastQuery() const { return lastQuery_; }
    // The statement the last title sort opened.
    std::string sortQuery() const;

    // ---- opening ----
    // Runs a query and shows its rows (the grid's data set).
    void open(const std::string& sql);
    // Step 37 of a rebuild: reopen, and either show the grid with the
    // remembered sort or hide it with the no-data text. False when empty.
    bool reopenAfterRebuild();
    // A reader's reopen with the remembered query pieces.
    void reopenForReader();
    // Modes 8 and 9 (an active filter stays).
    void reopenFixed();

    // ---- remembered line ----
    void rememberLine(std::size_t row, int visibleRow);
    // The first line becomes the remembered one, and the grid goes there.
    void goToFirstLine();
    std::optional<std::int64_t> rememberedBlock() const { return lineBlock_; }
    const std::string& rememberedKasten() const { return lineKasten_; }
    int rememberedVisibleRow() const { return lineVisibleRow_; }
    // Row of the remembered line by block and crate, else by block; none
    // when nothing was remembered or the block is gone.
    std::optional<std::size_t> locateRemembered() const;

private:
    void notifyRows();
    // The query pieces of a title sort on the column.
    void sortPieces(const std::string& column);

    db::Connection& db_;
    OverviewListener* listener_ = nullptr;
    db::ResultSet rows_;
    bool visible_ = false;
    std::string label_;
    std::string sortColumn_ = "icon_betr";
    std::string direction_ = "ASC";
    std::string filter_;
    std::string select_, order_;
    std::string lastQuery_;
    std::optional<std::int64_t> lineBlock_;
    std::string lineKasten_;
    int lineVisibleRow_ = 0;
};

}  // namespace palvorin::processing
