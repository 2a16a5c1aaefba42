#pragma once
// The farm master data as the address imports see it: the keys of every
// stamm_adr row held in memory (one read per run, no search of the table per
// record), and the writes of stamm_adr in batches (updates by row key through
// a staging table, inserts as multi-row statements).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

// Farm numbers and sub-units compared as the server's collation compares
// them: letters without case, Latin letters without their accents, trailing
// blanks ignored.
std::string collationKey(std::string_view utf8);

struct StammKey {
    std::int64_t satzId = 0;
    std::int64_t edvnr = 0;
    std::string bs, ae;
    bool bsAboveZero = false;  // "bs>0" on the server; rows this run inserted count as such
    bool gone = false;         // deleted during the run
};

// Which rows a lookup sees (the rows of the statement the import opened).
enum class StammView {
    EdvnrAboveZero,  // "select * from stamm_adr where edvnr>0"
    All,             // "select * from stamm_adr"
    BsAboveZero,     // "select * from stamm_adr where bs>0"
};

class StammIndex {
public:
    // Every row's keys, by SatzID.
    void load(db::Connection& conn);
    // Adds the rows above the highest SatzID known (those inserted since).
    void refresh(db::Connection& conn);

    // The first row of that EDVNR (above 0).
    const StammKey* firstByEdvnr(std::int64_t edvnr) const;
    // The first row (farm number, sub-unit) the view shows.
    const StammKey* first(std::string_view bs, std::string_view ae, StammView view) const;
    // The rows of a farm number (all sub-units, any view), deleted ones left out.
    std::vector<const StammKey*> farm(std::string_view bs) const;
    void markGone(std::int64_t satzId);
    std::size_t size() const { return rows_.size(); }

private:
    void add(StammKey row);
    static bool visible(const StammKey& row, StammView view);
    std::vector<StammKey> rows_;
    std::unordered_map<std::int64_t, std::size_t> bySatzId_;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byEdvnr_;
    std::unordered_map<std::string, std::vector<std::size_t>> byKey_;   // bs, ae
    std::unordered_map<std::string, std::vector<std::size_t>> byFarm_;  // bs
    std::int64_t maxSatzId_ = 0;
    bool loaded_ = false;
};

// Batched writes of stamm_adr on one connection (inside the caller's
// transaction). Pending rows are written by flush() and before the columns change.
class StammWriter {
public:
    // Rows per statement.
    static constexpr std::size_t kChunk = 500;
    // Pending rows the callers write at the latest: one statement over many
    // more rows of a large transaction grows faster than the rows.
    static constexpr std::size_t kBatch = 5000;

    // Makes the staging table (temporary, the columns of stamm_adr); call
    // outside a transaction.
    explicit StammWriter(db::Connection& conn);
    ~StammWriter();
    StammWriter(const StammWriter&) = delete;
    StammWriter& operator=(const StammWriter&) = delete;

    // Columns of stamm_adr (names checked against the schema) that the next
    // updates set, those the next inserts set, and the columns and values a
    // new row gets besides.
    void setColumns(std::vector<std::string> updateColumns, std::vector<std::string> insertColumns,
                    std::vector<std::pair<std::string, std::string>> insertExtras = {});
    // Sets the update columns of an existing row; a later update of the same row replaces it.
    void update(std::int64_t satzId, std::vector<std::string> values);
    // A new row with values for the insert columns, named by key among the
    // pending ones: a later insert of the same key replaces its values (the
    // row is written once).
    void insert(const std::string& key, std::vector<std::string> values);
    bool insertPending(const std::string& key) const { return insertAt_.count(key) > 0; }
    std::size_t pending() const { return updates_.size() + inserts_.size(); }
    // Writes what is pending; returns the SatzIDs of the updated rows.
    std::vector<std::int64_t> flush();

private:
    db::Connection& conn_;
    std::vector<std::string> columns_, insertColumns_;
    std::vector<std::pair<std::string, std::string>> extras_;
    std::vector<std::pair<std::int64_t, std::vector<std::string>>> updates_;
    std::unordered_map<std::int64_t, std::size_t> updateAt_;
    std::vector<std::vector<std::string>> inserts_;
    std::unordered_map<std::string, std::size_t> insertAt_;
};

// Row keys as the list of an "in (...)" condition.
std::string satzIdList(const std::vector<std::int64_t>& ids);

}  // namespace palvorin::import
