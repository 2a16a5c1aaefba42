#pragma once
// Start-up housekeeping of the working tables and counters. Only the writer
// runs it: a reader's workstation must not touch another station's import.
#include "db/connection.h"

namespace palvorin::foundation {

// "delete from work_betriebe where export = 1" (rows left over from an export).
void deleteExportedFarms(db::Connection& conn);

// BlockNr above 950000: BlockNr and ImportNr start again at 1. (An import
// that was interrupted needs no clean-up here: the next import finishes or
// takes back what it left, see import/journal.h.)
bool wrapBlockCounter(db::Connection& conn);

}  // namespace palvorin::foundation
