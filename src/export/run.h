#pragma once
// One export run: every finished farm written out as ADIS files and then
// removed from the working tables, exactly once.
//
// The run prepares everything on the server (marks, master-data write-back,
// lines, re-archiving index, print lines, export number) and writes every
// file under a temporary name inside one transaction; the transaction also
// records the run (journal.h). Only after the commit are the files renamed
// into place, the buffer files deleted and the farms removed. A run stopped
// before the commit leaves nothing behind but temporary files; a run stopped
// after it is finished by finishUnfinishedRun().
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "export/file_ops.h"
#include "export/gauge.h"
#include "foundation/context.h"

namespace palvorin::exporting {

struct RunOptions {
    FileOps* files = nullptr;         // the real file system when null
    ExportProgress* view = nullptr;   // the export window's bar
    // Called at named points of the run (tests stop a run there).
    std::function<void(std::string_view point)> checkpoint;
};

struct RunResult {
    std::int64_t exportNr = 0;
    std::map<int, int> counts;  // farm lines per kind 10, 11, 20, 21, 30
    int deliveredBuffers = 0;
};

// A run that stopped on an export file it could not write: nothing was
// exported, every change of the run was taken back.
class ExportFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the export. The caller holds the export lock and has emptied
// work_export. Throws db::DbError or ExportFailed.
RunResult runExport(foundation::Context& ctx, const RunOptions& options = {});

// Finishes a run that stopped after its commit: renames its remaining files
// into place, deletes its buffer files and removes its farms. Its export
// number, nullopt when there was none. The caller holds the export lock.
std::optional<std::int64_t> finishUnfinishedRun(foundation::Context& ctx, const RunOptions& options = {});

// "Daten-Export abgeschlossen :" and its six lines.
std::string closingMessage(const RunResult& r);

// The message of an export file that could not be written.
std::string fileFailureMessage(const FileError& e);

}  // namespace palvorin::exporting
