#pragma once
// Staging a correction: the editing functions of "Batch" change only the
// operator's own display lines and give them an action code; nothing reaches
// work_mkg or work_msc before the write-back. Readers stage nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/context.h"
#include "review/actions.h"

namespace palvorin::review {

// Display columns an editing function may set (value; nullopt = NULL).
using LineValues = std::vector<std::pair<std::string, std::optional<std::string>>>;

class Staging {
public:
    explicit Staging(foundation::Context& ctx) : ctx_(ctx) {}

    // Sets columns of one of this user's lines (by Zaehler) and the action
    // code of a side. False (and "Funktion nicht erlaubt") for a reader;
    // throws std::invalid_argument for a column the display does not have.
    bool stage(std::int64_t zaehler, Side side, std::string_view code, const LineValues& values = {});
    // The same for several lines in one statement (nothing for an empty list).
    bool stage(const std::vector<std::int64_t>& zaehler, Side side, std::string_view code, const LineValues& values = {});
    // A new line of this user's display (Zaehler of the new line), or none for a reader.
    std::optional<std::int64_t> addLine(const LineValues& values);
    // Columns of this user's lines without touching their action codes.
    bool update(std::int64_t zaehler, const LineValues& values);
    bool update(const std::vector<std::int64_t>& zaehler, const LineValues& values);
    // A new line as a copy of one of this user's lines with some columns
    // replaced (Zaehler of the copy; none for a reader or a missing line).
    std::optional<std::int64_t> copyLine(std::int64_t zaehler, const LineValues& replaced);
    // Removes one of this user's lines.
    bool removeLine(std::int64_t zaehler);

    // The event-log entry of a correction: pending (kind 70) until this
    // user's write-back succeeds.
    void logPending(int action, std::int64_t block, std::string_view t1 = {}, std::string_view t2 = {},
                    std::string_view t3 = {}, std::string_view t4 = {});

    // The columns of work_anzeige_neu that staging may touch.
    static bool settable(std::string_view column);

private:
    bool allowed();
    foundation::Context& ctx_;
};

// Lines of this user with a pending action on either side.
bool hasPendingLines(db::Connection& db, int user);

// One of this user's lines by its Zaehler (empty when it is gone).
db::ResultSet readLine(db::Connection& db, int user, std::int64_t zaehler);

// The sort key of a crate and bottle: the crate followed by the bottle padded to four digits.
std::string sortKey(std::string_view crate, long long bottle);

}  // namespace palvorin::review
