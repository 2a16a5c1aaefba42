#pragma once
// The record an export run keeps of itself in the database (export_lauf,
// export_datei), written in the same transaction as the run's changes, so
// that the next export or start-up knows exactly what a stopped run had
// done and finishes it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "export/staging.h"

namespace palvorin::exporting {

namespace run_state {
constexpr const char* Ready = "bereit";         // committed, files under temporary names
constexpr const char* Published = "verteilt";   // files under their final names
constexpr const char* Finished = "fertig";      // farms removed
}  // namespace run_state

struct RunRecord {
    std::int64_t id = 0;
    std::int64_t exportNr = 0;
    std::string stamp;
    std::string state;
    int userNr = 0;
    std::vector<StagedFile> files;
    std::vector<std::filesystem::path> buffers;
    std::map<int, int> counts;  // farm lines per kind
    int deliveredBuffers = 0;
};

// Inserts the record with state "bereit"; sets rec.id.
void recordRun(db::Connection& db, RunRecord& rec);
void setRunState(db::Connection& db, const RunRecord& rec, const char* state);
// The oldest run that is not finished, with its files.
std::optional<RunRecord> unfinishedRun(db::Connection& db);

}  // namespace palvorin::exporting
