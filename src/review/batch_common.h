#pragma once
// What the overview commands that rename, merge and delete crates and
// batches share: the line marks, the line summary of their log entries,
// the check-digit rule, and the log entries written once their changes
// have been committed.
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "foundation/eventlog.h"
#include "review/overview_line.h"

namespace palvorin::review {

inline constexpr std::string_view kAlreadyChanged = "Daten wurden bereits geändert";

// The overview's comparisons with "0" are text comparisons ("" and "-1" are not above "0").
inline bool aboveZero(std::string_view s) { return s > std::string_view("0"); }

// Marking a line: geloescht and SchonUPD become "1" (drawn blue until the
// next rebuild; a marked line refuses the commands).
void markLine(db::Connection& db, std::string_view id);

// kurzname, betrieb, ae, prd, prm, prs, pri, mfr, prkna, kasten, block and
// batch, each followed by "/", the last by "/;".
std::string lineSummary(const OverviewLine& line);

// The line as stored now: the grid's copy may predate a mark.
OverviewLine storedLine(db::Connection& db, const OverviewLine& line);

// The check-digit rule of crate and batch numbers on the last five digits
// (shorter numbers count as padded with zeros): the weights 32, 16, 8, 4, 2
// sum to 10 modulo 11. An empty number is valid.
bool checkDigitValid(std::string_view number);

// Log entries of kind 6, kept until the command's transaction has committed.
class PendingLog {
public:
    void add(int action, std::string_view block, std::string_view text1, std::string_view text2,
             std::string_view text3);
    void writeTo(foundation::EventLog& log);

private:
    std::vector<foundation::LogEntry> entries_;
};

}  // namespace palvorin::review
