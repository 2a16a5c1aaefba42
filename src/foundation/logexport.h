#pragma once
// Upkeep of the event log: the monthly export of old entries to text files,
// the one-year clean-up, and the acceptance of staged corrections.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.h"

namespace palvorin::foundation {

class Operator;
struct Context;

struct LogExportPlan {
    int current = 0;      // YYYYMM of today
    std::string cutoff;   // "YYYY-MM-01 00:00:00", entries before it go out
    int fileMonth = 0;    // YYYYMM in the file names: the month before the cut-off
};

// maxLogMonate months back from the current month (months counted across
// years, also for 12 or more months).
LogExportPlan logExportPlan(int year, int month, int maxLogMonate);

struct LogExportResult {
    bool ran = false;                             // false: already exported this month
    std::vector<std::filesystem::path> written;   // files appended to
    std::vector<int> keptKinds;                   // file could not be written: rows kept
};

// Once a month: every kind 1..10 that has a file name (schl_texte art_id 10)
// is appended to "{name}_{YYYYMM}.log" in dir, and only then its exported
// rows are deleted. A file that cannot be written keeps its rows in the
// database (the operator gets a warning) for the next monthly run.
LogExportResult exportOldLogEntries(db::Connection& conn, Operator& op, const std::filesystem::path& dir,
                                    std::chrono::system_clock::time_point now);

// Deletes entries older than 365 days, except those of the kinds the monthly
// export writes out: those leave the database only through their file.
void deleteOldLogEntries(db::Connection& conn, std::chrono::system_clock::time_point now);

// "update logdaten set art_id=7 where art_id=70" (staged corrections accepted).
void acceptStagedCorrections(db::Connection& conn);
// The same for the entries one user's corrections left pending (logdaten.Usernr).
void acceptStagedCorrections(db::Connection& conn, int userNr);

// Local calendar date of a time point.
struct LocalDate {
    int year, month, day;
};
LocalDate localDate(std::chrono::system_clock::time_point t);

}  // namespace palvorin::foundation
