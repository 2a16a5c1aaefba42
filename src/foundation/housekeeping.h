#pragma once
// Start-up housekeeping of the working tables and counters. Only the writer
// runs it: a reader's workstation must not touch another station's import.
#include <cstdint>
#include <optional>

#include "db/connection.h"

namespace palvorin::foundation {

// "delete from work_betriebe where export = 1" (rows left over from an export).
void deleteExportedFarms(db::Connection& conn);

struct InterruptedImport {
    std::int64_t importNr = 0;  // last completed import
    std::int64_t blockNr = 0;   // last block handed out
};

// When BlockNr differs from ImportNr an import was interrupted: its blocks,
// ImportNr < block <= BlockNr, are removed from the working tables and
// BlockNr is set back to ImportNr. Blocks outside that range belong to
// completed imports and stay, also when the numbers wrapped before.
// Returns the range cleaned, nullopt when there was nothing to do.
std::optional<InterruptedImport> cleanUpInterruptedImport(db::Connection& conn);

// BlockNr above 950000: BlockNr and ImportNr start again at 1. Run after
// cleanUpInterruptedImport so that an interrupted range is not forgotten.
bool wrapBlockCounter(db::Connection& conn);

}  // namespace palvorin::foundation
