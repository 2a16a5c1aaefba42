#pragma once
// One loaded row of work_betriebe with the changes a panel has not posted
// yet, as a record view edits it: read, change, post or discard.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::review {

class FarmRow {
public:
    FarmRow(const db::ResultSet& rs, std::size_t row);

    // The current value (pending change, else the stored one); NULL reads "".
    std::string get(std::string_view column) const;
    bool isNull(std::string_view column) const;
    void set(std::string_view column, std::optional<std::string> value);
    bool changed() const { return !pending_.empty(); }
    bool changed(std::string_view column) const;
    void discard() { pending_.clear(); }
    // Writes the pending changes to the row (by its key betr_id).
    void post(db::Connection& db);

    // Every row of a block, in load order.
    static std::vector<FarmRow> load(db::Connection& db, std::string_view block);

private:
    static std::string key(std::string_view column);
    std::map<std::string, std::string> names_;  // lower-case -> column name of the server
    std::map<std::string, std::optional<std::string>> stored_, pending_;
};

}  // namespace palvorin::review
