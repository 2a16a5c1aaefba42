// Quick filters, status views and the undo of view actions.
#include "processing/quick_filters.h"

#include "db/literal.h"

namespace palvorin::processing {

namespace {

// Rows with the highest farm status come first; the rest orders them by farm, AE, crate, batch and
// block.
constexpr std::string_view kStatusOrder = "order by status_betr desc, betrieb, AE,  kasten, batch, block";

// The ID of a variable definition named in a rule's Bezeichnung; 0 for none.
int variableId(std::string_view names, int marker) {
    // Marker 1 takes the text before the first comma of names. Marker 2 reads one or two
    // characters just in front of the quoted marker-2 name. Example: a comma, then "12", four
    // characters and the quoted name puts the quote at p = 7; names[0] is the comma, so id = "12".
    std::string id;
    if (marker == 1) {
        id = std::string(names.substr(0, names.find(',')));
    } else {
        // ",{one or two digits}{four characters}"Win-Erf2"".
        const std::size_t p = names.find("\"" + std::string(kMarker2) + "\"");
        // A name found fewer than six characters in leaves no room for an id, so the rule names no
        // variable.
        if (p == std::string_view::npos || p < 6) return 0;
        if (p >= 7 && names[p - 7] == ',')
            id = std::string(names.substr(p - 6, 2));
        else
            id = std::string(names.substr(p - 5, 1));
    }
    // Only one or two digits get past this check, so stoi cannot throw; values outside 1..19 count
    // as no variable.
    if (id.empty() || id.size() > 2 || id.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int v = std::stoi(id);
    return v >= 1 && v <= 19 ? v : 0;
}

}  // namespace

std::string valuePrompt(std::string_view name) { return "Bitte Wert für Variable \" " + std::string(name) + " \" eingeben : "; }

std::string QuickFilters::variableName(foundation::Context& ctx, int marker) {
    const int id = variableId(names_, marker);
    if (!id) return {};
    const db::ResultSet rs = ctx.db.query("select * from filter where ID=" + db::n(id));
    return rs.empty() ? std::string() : rs.at(0, "Bezeichnung").str();
}

void QuickFilters::clearFilter() {
    // All three button states go to 0 and the collected values are dropped, so the next rule asks
    // again from marker 1.
    active_ = pressed_ = asking_ = 0;
    rule_.clear();
    names_.clear();
    prompt_.clear();
    values_ = {};
}

std::optional<std::string> QuickFilters::apply(foundation::Context& ctx, int n) {
    if (n < 1 || n > 4 || !overview().visible()) return std::nullopt;
    // Pressing the button whose filter is already in force changes nothing and is not counted as
    // an action.
    if (active_ == n) return std::nullopt;
    clearFilter();
    pressed_ = n;
    ++actions_;
    // Button n's rule is filter row 90 + n, so F3 reads row 93: Wert holds the rule and
    // Bezeichnung the variable names.
    const db::ResultSet rs = ctx.db.query("select * from filter where ID=" + db::n(90 + n));
    rule_ = rs.empty() ? std::string() : rs.at(0, "Wert").str();
    names_ = rs.empty() ? std::string() : rs.at(0, "Bezeichnung").str();
    if (rule_.empty()) {
        // No rule stored under this button: the overview shows everything.
        clearFilter();
        overview().setFilterClause("");
        overview().reopenSorted();
        return std::nullopt;
    }
    if (const auto error = overviewFilterError(ctx.db, rule_)) {
        refuse(ctx, *error);
        return std::nullopt;
    }
    return evaluate(ctx);
}

std::optional<std::string> QuickFilters::evaluate(foundation::Context& ctx) {
    for (int m : {1, 2}) {
        // Marker 1 is asked before marker 2, and a marker the rule lacks or that already has a
        // value is skipped. Each call asks at most one question; enterValue stores the answer and
        // calls back here.
        if (!holdsMarker(rule_, m) || values_[std::size_t(m - 1)]) continue;
        asking_ = m;
        prompt_ = valuePrompt(variableName(ctx, m));
        // The filter left before asking is no longer in force.
        if (!overview().filterClause().empty()) {
            overview().setFilterClause("");
            overview().reopenSorted();
        }
        return prompt_;
    }
    // The stored rule keeps its markers; only this clause carries the values.
    const std::string clause = substituteFilterValues(rule_, values_);
    if (const auto error = overviewFilterError(ctx.db, clause)) {
        refuse(ctx, *error);
        return std::nullopt;
    }
    asking_ = 0;
    // The button becomes the active one only after the substituted clause has passed the check.
    active_ = pressed_;
    overview().setFilterClause(clause);
    overview().open("select * from work_batch_neu " + clause + " " + overview().orderPiece());
    return std::nullopt;
}

void QuickFilters::refuse(foundation::Context& ctx, std::string_view reason) {
    // pressed_ is read before clearFilter zeroes it, so the message names the refused button.
    const int n = pressed_;
    clearFilter();
    ctx.op.message("Filter F" + std::to_string(n) + " wird nicht angewendet: die Regel " + std::string(reason),
                   foundation::MessageKind::Warning);
    if (!overview().filterClause().empty()) {
        overview().setFilterClause("");
        overview().reopenSorted();
    }
}

std::optional<std::string> QuickFilters::enterValue(foundation::Context& ctx, std::string_view text) {
    if (!asking_) return std::nullopt;
    // An empty answer drops the filter, and through remove it counts as a view action.
    if (text.empty()) {
        asking_ = 0;
        remove(ctx);
        return std::nullopt;
    }
    values_[std::size_t(asking_ - 1)] = std::string(text);
    asking_ = 0;
    return evaluate(ctx);
}

void QuickFilters::remove(foundation::Context&) {
    if (!overview().visible()) return;
    clearFilter();
    overview().setFilterClause("");
    overview().reopenSorted();
    ++actions_;
}

void QuickFilters::showStatus(foundation::Context&, StatusButton button) {
    if (!overview().visible()) return;
    ++actions_;
    // Yellow is counted as an action but leaves the view and any quick filter unchanged.
    if (button == StatusButton::Yellow) return;
    // A status view takes the place of a quick filter.
    clearFilter();
    if (button == StatusButton::All) {
        overview().setFilterClause("");
        overview().openPieces("select * from work_batch_neu where (kasten=batch)\nor (kasten>0) or (batch>0)\n",
                              std::string(kStatusOrder));
    } else {
        const char* status = button == StatusButton::Green ? "(status_betr<10)" : "(status_betr>=30 and status_betr<=49)";
        overview().setFilterClause(std::string("where ((kasten=batch)\nor (kasten>0) or (batch>0)) and ") + status);
        overview().openPieces(overview().selectPiece(), std::string(kStatusOrder));
    }
    overview().goToFirstLine();
}

bool QuickFilters::undo(foundation::Context& ctx) {
    // A single action is never offered. The question names actions_ - 1, so 4 counted actions
    // offer 3.
    if (actions_ <= 1) return false;
    if (!ctx.op.askYesNo("Es können " + std::to_string(actions_ - 1) + " Aktionen zurückgesetzt werden J/N")) return false;
    actions_ = 0;
    // A status view is a view action: it goes; a quick filter stays.
    if (!active_ && !overview().filterClause().empty()) {
        overview().setFilterClause("");
        overview().reopenSorted();
    }
    rebuild_.refreshCommand(ctx, Tab::Betriebe);
    return true;
}

void QuickFilters::reapply(foundation::Context&) {
    if (!active_ || overview().filterClause().empty()) return;
    // The grid is reopened only when its last query differs from the sort query, so a grid already
    // showing the filter is left as it is.
    if (overview().lastQuery() != overview().sortQuery()) overview().open(overview().sortQuery());
}

}  // namespace palvorin::processing
