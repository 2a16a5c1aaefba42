#pragma once
// The statements that prepare an export run on the server: marking the
// finished farms and their flags, the last-test write-back to the master
// data, the assembly of every output line in work_export, the re-archiving
// index, the print lines and the export number. The run sends them inside
// one transaction.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "export/dictionary.h"
#include "export/gauge.h"
#include "foundation/context.h"

namespace palvorin::exporting {

// Farms marked, merged, written back and flagged (steps 2.1 to 2.6).
void markFarms(db::Connection& db, Gauge& gauge);
// The farm, animal, dated, result and definition lines (steps 3.1 to 3.7).
void assembleLines(db::Connection& db, const ExportDictionary& dict, bool internalOutput, bool separateFollowUp,
                   Gauge& gauge);
// The re-archiving index with the export stamp (step 4).
void recordForRearchiving(db::Connection& db, const std::string& stamp, Gauge& gauge);
// The print lines of the farms that report back on paper or by fax (step 6),
// tagged with the day tag and the user's day counter.
void writePrintLines(foundation::Context& ctx, const std::string& dayTag);
// konst.ExportNr plus one, 999 followed by 1; the new value.
std::int64_t advanceExportNumber(db::Connection& db);

// Farm lines per kind (10, 11, 20, 21, 30) for the closing message.
std::map<int, int> farmLineCounts(db::Connection& db);

// The clean-up of the working tables after the files are in place (step 10,
// and the marked farms without samples).
void removeExportedFarms(db::Connection& db, const std::string& stamp);
std::vector<std::string> cleanupStatements(const std::string& stamp);

}  // namespace palvorin::exporting
