#pragma once
// The analyser (MSC) import: result files of the milk analysers, one batch
// per file, collected from the analyser directories and turned into lines
// of the load files "MSC.CSV" (work_msc) and "MSCZU.CSV"
// (work_msc_zusatzfelder). Loading those files is the import command's job.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/context.h"
#include "foundation/directories.h"
#include "import/journal.h"

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

// Layout of an analyser file (positions are 0-based byte offsets here).
namespace msc {
constexpr std::size_t kFieldWidth = 14;       // 4-character code + 10-character value
constexpr std::size_t kCodeListStart = 20;    // position 21: code list or record length
constexpr std::size_t kCodeListMax = 32;      // the list spans 128 characters
constexpr std::size_t kDataStart = 384;       // position 385: "#" opens the data area
constexpr std::string_view kBatchCode = "#63/";
constexpr std::string_view kDateCode = "#66/";
constexpr std::string_view kLimsCode = "#F0/";    // short value = LIMS number
constexpr std::string_view kBottleCode = "#F3/";  // short value = bottle within the LIMS run
constexpr std::string_view kKeepSeparatorsCode = "#09/";
}  // namespace msc

// One row of base_mscin with the work_msc column its alias names (-1: none).
struct MscMapEntry {
    std::string code;
    std::string alias;
    int column = -1;
};

// The analyser code mapping of base_mscin, resolved against the columns of work_msc.
class MscMapping {
public:
    MscMapping() = default;
    // rows: (FeldAlias, CS83_ID) in table order; columns: work_msc in server order.
    MscMapping(const std::vector<std::pair<std::string, std::string>>& rows, const std::vector<std::string>& columns);
    static MscMapping read(db::Connection& conn, const std::vector<std::string>& columns);

    const std::vector<MscMapEntry>& entries() const { return entries_; }
    // The code of a special alias (GNAME, MSCID1..3, PHID, MERKMAL1..3), "" when unmapped.
    std::string codeOf(std::string_view alias) const;
    std::size_t columnCount() const { return columnCount_; }

private:
    std::vector<MscMapEntry> entries_;
    std::size_t columnCount_ = 0;
};

// schl_untersuchungsart by scanCode: the examination kind of an extra field.
struct MscExtraKind {
    int code = 0;
    int nachkomma = 0;
};
using MscExtraKinds = std::map<std::string, MscExtraKind, std::less<>>;
MscExtraKinds readExtraKinds(db::Connection& conn);

// One extra-field result (a line of "MSCZU.CSV").
struct MscExtra {
    int folge = 0;
    std::string wert;  // "." as decimal separator
    int nachkomma = 0;
    int uartCode = 0;
};

struct MscRecord {
    bool rejected = false;         // identity missing or unusable: counted, not written
    std::string problem;           // why an identity number was unusable (logged); "" when blank or 0
    std::int64_t limsNumber = 0;   // 0: none
    std::optional<std::int64_t> bottle;  // from "#F3/"
    bool fixedOnly = false;        // bottle number 0: only the fixed columns
    std::vector<std::string> values;     // UTF-8, by work_msc column; mapped columns only
    std::vector<MscExtra> extras;
};

struct MscFileContent {
    bool valid = false;  // false: "ungültiges MSC-Format "
    std::string batch;
    std::string analysisDate;  // YYYYMMDD, "" when unreadable
    std::string analyserName;
    std::string mscId[3];
    bool hasPh = false;
    std::size_t fieldsPerRecord = 0;
    std::vector<MscRecord> records;
    std::size_t fieldsRead = 0;  // for the gauge (14 bytes each)
};

// Reads the single line of an analyser file (raw cp1252 bytes).
MscFileContent parseMscLine(std::string_view line, const MscMapping& mapping, const MscExtraKinds& kinds,
                            bool merkmaleAnzeigen);

// The record-length check of the collection: the code of the data area's
// first field must open every record. A file whose first code does not recur passes.
bool mscRecordLengthsConsistent(std::string_view line);

// Helpers with the file's own value rules (exposed for the tests).
namespace msc {
std::string prepareLine(std::string_view raw);            // trim, "*" -> blank, "." -> "," in the data area
std::string fieldValue(std::string_view field);           // separators dropped except for "#09/"
std::string shortValue(std::string_view value);           // characters 10-14
std::string longValue(std::string_view value);            // characters 5-14
bool isBlank(std::string_view value);                     // blank, or "n,a,", "n.a.", "na"
std::string analysisDate(std::string_view raw);           // "07.03.24" -> "20240307"
// An identity number ("#F0/", "#F3/") of a field: none when its short value
// is blank; a problem (the value as delivered) when it is negative, not a
// number, or longer than the five characters the station reads.
struct IdentityNumber {
    std::optional<std::int64_t> value;
    std::string problem;
};
IdentityNumber identityNumber(std::string_view field);
constexpr std::string_view kBadBottleNumber = "Flaschen-Nr. ungültig, Datensatz abgewiesen: ";
constexpr std::string_view kBadLimsNumber = "LIMS-Nr. ungültig, Datensatz abgewiesen: ";
}  // namespace msc

// File helpers of the imports.
// The first line of a file's bytes, without its line end.
std::string firstLine(std::string_view bytes);
// Input files of an analyser directory: the source-file rule, except that "*.*" takes every file.
std::vector<std::filesystem::path> mscSourceFiles(const foundation::DirectoryRow& row,
                                                  std::vector<foundation::SkippedEntry>* skipped = nullptr);

// The counters the import window shows.
struct MscCounters {
    int files = 0;      // files in "\work"
    int records = 0;    // records read
    int written = 0;    // lines in "MSC.CSV"
    int rejected = 0;   // records without identity
    int extras = 0;     // lines in "MSCZU.CSV"
};

// What the import reports while it runs (the import window binds to it).
class MscProgress {
public:
    virtual ~MscProgress() = default;
    virtual void counters(const MscCounters&) {}
    virtual void status(std::string_view) {}
    virtual void gauge(int /*percent*/) {}
};

struct MscImportOptions {
    std::vector<std::string> mscColumns;  // work_msc, server order
    std::vector<std::string> extraColumns;  // work_msc_zusatzfelder, server order
    MscProgress* progress = nullptr;
    Checkpoint checkpoint;
};

struct MscImportResult {
    bool collected = false;  // false: nothing to read (or no directory row)
    MscCounters counters;
    std::vector<RejectedFile> rejectedFiles;
};

// Runs the analyser import for a source kind (2): first finishes or takes
// back what an interrupted run left (import journal), then collects and
// reads. Throws db::DbError on a database failure and std::runtime_error for
// a working folder that cannot be made.
MscImportResult runMscImport(foundation::Context& ctx, int sourceKind, const MscImportOptions& options);

}  // namespace palvorin::import
