#pragma once
// The sample display of the tab "Batch": the bottles of one farm block line
// by line in the operator's own rows of work_anzeige_neu (sample left,
// analysis right), the view selector with its counters, the title sort, the
// marks and the snapshot of the rows the display was built from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::review {

// The fixed entries of the view selector.
inline constexpr std::string_view kViewAllAnimals = "Alle Tiere ";
inline constexpr std::string_view kViewAllSamples = "Alle Proben ";
inline constexpr std::string_view kViewFaulty = "Fehlerhafte Proben";
inline constexpr int kFixedViews = 3;

// The window binds to these.
class DisplayListener {
public:
    virtual ~DisplayListener() = default;
    virtual void displayLinesChanged() {}
    virtual void displayViewsChanged() {}
};

class SampleDisplay {
public:
    explicit SampleDisplay(db::Connection& db) : db_(db) {}

    void setListener(DisplayListener* l) { listener_ = l; }

    // A display for a farm line of the overview: block, the line's crate
    // (the selector starts on it) and farm. The selector is filled afresh
    // at the next build.
    void open(int user, std::int64_t block, std::string overviewCrate, std::optional<std::int64_t> edvnr);
    // No display (the marker "XXX"); the user's lines stay until the next build.
    void close();
    bool isOpen() const { return block_.has_value(); }
    std::optional<std::int64_t> block() const { return block_; }
    int user() const { return user_; }

    // Builds the user's lines of the block, fills the selector and loads
    // the remembered view. With duplicate ear tags checked (PruefOhr "J")
    // the lines of a repeated ear tag are marked.
    void build();

    // ---- view selector (ComboBox1) ----
    const std::vector<std::string>& viewEntries() const { return entries_; }
    int viewIndex() const { return viewIndex_; }
    // ComboBox1Click: opens the grid on the chosen view and counts.
    void selectView(int index);
    // The view condition of an entry (appended to "where user_id=...").
    std::string viewCondition(int index) const;
    // The crate of a crate entry: the entry text from its 9th character, 10 long.
    static std::string entryCrate(std::string_view entry);

    // ---- grid ----
    const db::ResultSet& lines() const { return lines_; }
    std::int64_t sampleCount() const { return sampleCount_; }
    std::int64_t analysisCount() const { return analysisCount_; }
    // Crate size shown with the display ("999" or KastenGr).
    const std::string& crateSize() const { return crateSize_; }
    // An empty grid (no display open).
    void clearView();
    // The current view loaded again (after a correction changed its lines).
    void reloadView() { selectView(viewIndex_); }
    // The crate of the chosen crate view; empty for the fixed views.
    std::string chosenCrate() const;
    // Lines of a repeated ear tag marked (PruefOhr "J"); the build and the bottle shift run it.
    void markDuplicateEarTags();

    // Title click: a new column sorts "ASC", the same column again flips.
    // False for a column that does not sort.
    bool titleClick(std::string_view column);
    const std::string& sortColumn() const { return sortColumn_; }
    const std::string& sortDirection() const { return direction_; }

    // ---- marks (MyCheck) of the lines in grid order ----
    void toggleMark(std::size_t row);
    // The right button: this line and every line below toggles; the middle
    // button: this line and every line above.
    void toggleMarks(std::size_t row, bool below);
    // The title button: every line of the user to "0" or "1".
    void setAllMarks(bool on);

private:
    void buildLines();
    void crateSizeOfFarm();
    void fillSelector();
    void snapshot();
    void loadView();
    void reload();
    void flipMarks(std::size_t from, std::size_t to);
    void exec(const std::string& sql) { db_.execute(sql); }
    std::string userText() const;

    db::Connection& db_;
    DisplayListener* listener_ = nullptr;
    int user_ = 0;
    std::optional<std::int64_t> block_;
    std::string overviewCrate_;
    std::optional<std::int64_t> edvnr_;
    std::string crateSize_ = "999";

    std::vector<std::string> entries_;
    bool selectorFilled_ = false;
    std::optional<int> remembered_;  // none: start from the overview's crate again
    int viewIndex_ = -1;

    std::string query_;  // the view's select without order
    db::ResultSet lines_;
    std::int64_t sampleCount_ = 0, analysisCount_ = 0;
    std::string sortColumn_, direction_;
};

}  // namespace palvorin::review
