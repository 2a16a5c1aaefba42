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
    // A new line of this user's display (Zaehler of the new line), or none for a reader.
    std::optional<std::int64_t> addLine(const LineValues& values);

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

}  // namespace palvorin::review
