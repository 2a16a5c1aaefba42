#pragma once
// The ordered single pass over work_export that writes the export files:
// the collective files (QOB and internal), the farm files, the follow-up
// files with their buffer export files, the copies for the archive folders
// and the query file. Every file is staged (see staging.h); what the pass
// has to say (log entries, failed copies) is collected and told by the run
// once the run is committed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/connection.h"
#include "export/dictionary.h"
#include "export/file_ops.h"
#include "export/run_settings.h"
#include "export/staging.h"
#include "foundation/eventlog.h"

namespace palvorin::exporting {

// Export kinds (work_export.sort_art).
namespace kind {
constexpr int Collective = 10;
constexpr int Internal = 11;
constexpr int FarmFile = 20;
constexpr int FollowUp = 30;
}  // namespace kind

struct PassInput {
    const RunSettings& settings;
    const ExportFolders& folders;
    const ExportDictionary& dictionary;
    std::int64_t exportNr = 0;
    std::string date;  // YYYYMMDD of the file headers
    std::string time;  // hhmmss
};

struct PassResult {
    std::string collectiveName;                  // "LH_{KdNr}_{nr}.ads"
    std::string internalName;                    // "LHI_{KdNr}_{nr}.ads"
    std::vector<foundation::LogEntry> log;       // in the order they happened
    std::vector<std::string> messages;           // failed copies, kept files
    std::vector<std::filesystem::path> buffers;  // buffer files taken (deleted after publishing)
    int deliveredBuffers = 0;                    // buffer export files
};

// Runs the pass and the steps that follow it on the written files (archive
// copies, the internal collective file's place, the query file). Throws
// FileError when an export file cannot be written: the caller abandons the
// staging and nothing is under a final name.
PassResult writeExportFiles(db::Connection& db, FileOps& ops, Staging& staging, const PassInput& in);

// The lines of a buffer file to copy into an export file: empty lines and
// closing or header lines are skipped; a value line without a definition of
// its entity before it in the buffer is left out (it would be read with
// another layout) and reported through dropped.
std::vector<std::string> bufferLines(const std::string& bytes, int* dropped = nullptr);

// "QN" line of the query file for one farm.
std::string queryLine(std::string_view farm, std::string_view ae, std::string_view kdnr);

}  // namespace palvorin::exporting
