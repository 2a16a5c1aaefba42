#pragma once
// The reports of the print panel's lists and of the batch tab's sample
// list, built from the rows the panel shows.
#include <string>

#include "db/connection.h"
#include "export/print_format.h"
#include "export/report.h"

namespace palvorin::exporting {

struct ReportContext {
    std::string printedAt;   // "dd.mm.yyyy hh:mm:ss"
    char decimal = ',';      // the locale's decimal separator
    std::string comment;     // the panel's comment line
};

// Overview lines ("Betrieb", "Ansicht"): landscape, the panel's title on the first page.
report::Document overviewReport(const db::ResultSet& lines, const std::string& title, const ReportContext& rc);
// "Fehler-Liste": landscape, the title on every page.
report::Document errorReport(const db::ResultSet& lines, const ReportContext& rc);
// Crates matching by their last five digits: portrait.
report::Document crateReport(const db::ResultSet& lines, const ReportContext& rc);
// Open import errors.
report::Document importErrorReport(const db::ResultSet& lines, const ReportContext& rc);

// The head of the sample list of "Batch": the farm of the current overview line.
struct SampleReportHead {
    std::string betrieb, kurzname;
    std::string fax;  // a fax number still known from an export print
};
// The lines of the sample display with the averages line; empty when the
// display has no lines.
report::Document sampleReport(const db::ResultSet& lines, const SampleReportHead& head, const ReportContext& rc);

}  // namespace palvorin::exporting
