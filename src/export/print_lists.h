#pragma once
// The lists of the print panel: which rows each list shows, in which grid
// columns, and the statements behind them (the error list rebuilt in
// drkfehler, the open import errors and their acknowledgement).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::exporting {

enum class ListKind {
    None,
    Farm,          // "Betrieb": the overview lines of the current line's farm
    View,          // "Ansicht": the overview lines under the active quick filter
    Errors,        // "Fehler": every sample with a finding
    Crates,        // "Passer": crates matching batches by their last five digits
    ImportErrors,  // "Import-Fehler": unacknowledged import errors of the event log
    ExportPrint,   // "Batch / alle Tiere": the lines of one export
};

inline constexpr std::string_view kPanelTitle = "Betrieb drucken mit zusätzlicher Kommentarzeile";

// The title the panel shows for a list.
std::string listTitle(ListKind kind);

struct GridColumn {
    std::string field;
    std::string caption;
    bool hidden = false;
    bool numeric = false;
};
const std::vector<GridColumn>& gridColumns(ListKind kind);

// The overview as the print command finds it.
struct OverviewSelection {
    bool gridVisible = false;
    // The current line's farm; none without a line.
    struct Farm {
        std::string betrieb, ae, kurzname;
    };
    std::optional<Farm> farm;
    std::string order;   // the last title sort's "order by …" ("" until the operator sorted)
    std::string filter;  // the active quick filter's condition ("" for none)
};

db::ResultSet farmLines(db::Connection& db, const OverviewSelection& overview);
db::ResultSet viewLines(db::Connection& db, const OverviewSelection& overview);
db::ResultSet crateLines(db::Connection& db);

// Rebuilds the user's rows of drkfehler: every sample with a finding on a
// real bottle, with its status text; with PruefOhr "J" also the repeated
// ear tags of farms without separate sample collection. The old list stays
// until the new one is complete.
void rebuildErrorList(db::Connection& db, int user);
// One line per crate and bottle.
db::ResultSet errorLines(db::Connection& db, int user);

// The unacknowledged import errors with their action texts, in writing order.
db::ResultSet importErrorLines(db::Connection& db);
// The newest log entry now; acknowledging stops there, so that entries
// written after the list was opened stay open.
std::int64_t logHighWater(db::Connection& db);
// After printing: the listed errors (those with an action text) become kind 1.
void acknowledgePrintedImportErrors(db::Connection& db, std::int64_t upTo);
// After "Abbrechen": every open entry up to the list's opening becomes kind 1.
void acknowledgeAllImportErrors(db::Connection& db, std::int64_t upTo);

}  // namespace palvorin::exporting
