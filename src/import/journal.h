#pragma once
// The import journal (table importdateien): every input file an import takes,
// from the moment its work name is reserved until it has left "\work". A run
// that was killed leaves its rows behind; the next run finishes what they
// describe or takes it back, so that no file is lost, kept twice or read
// twice, and no block number is handed out again.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

// The next value of the block counter konst.BlockNr, reserved at once in a
// statement of its own: work-file stems and blocks are taken from it and
// never given out twice, whatever happens to the run that took them.
std::int64_t reserveBlockNumber(db::Connection& conn);

// Where a file of the journal stands.
enum class FileStage {
    MovingIn = 0,   // its work name is reserved; the move from the source may have happened
    InWork = 1,     // in "\work", nothing of it taken yet
    Reading = 2,    // being read: its load-file lines start at pos1 (pos2), its block is `block`
    Read = 3,       // read completely; only the move to "\archiv" is missing
    Exporting = 4,  // passed to the direct export under `exportNr`; then archived
    Held = 5,       // kept in "\work" for the operator (its copy is in "\fehler"); never read again
};

namespace journal_kind {
constexpr std::string_view Samples = "MKG";
constexpr std::string_view Analyses = "MSC";
constexpr std::string_view Addresses = "ADR";      // fixed-width address files
constexpr std::string_view AdisAddresses = "ADA";  // ADIS address files
constexpr std::string_view StableBook = "STB";
}  // namespace journal_kind

struct JournalRow {
    std::string file;             // name in "\work"
    std::string kind;             // journal_kind
    std::filesystem::path source; // the source file it came from
    FileStage stage = FileStage::MovingIn;
    std::int64_t block = 0;
    std::int64_t exportNr = 0;
    std::uint64_t pos1 = 0;       // size of "MKG.CSV" or "MSC.CSV" when the reading began
    std::uint64_t pos2 = 0;       // size of "MSCZU.CSV" when the reading began
};

// A file an import moved to "\fehler", with the reason the log gives.
struct RejectedFile {
    std::string file;              // name in "\work"
    std::filesystem::path source;  // where it was delivered
    std::string reason;
};

// What the imports call at the points where a kill matters most; the tests
// end the process there. Empty in the station.
using Checkpoint = std::function<void(std::string_view)>;

class ImportJournal {
public:
    explicit ImportJournal(db::Connection& conn) : conn_(conn) {}

    void add(std::string_view file, std::string_view kind, const std::filesystem::path& source);
    void setStage(std::string_view file, FileStage stage);
    void startReading(std::string_view file, std::int64_t block, std::uint64_t pos1, std::uint64_t pos2 = 0);
    void startExport(std::string_view file, std::int64_t exportNr);
    void remove(std::string_view file);

    std::optional<JournalRow> row(std::string_view file);
    // The rows of a kind, by work-file name.
    std::vector<JournalRow> rows(std::string_view kind);
    // Every work-file name the journal knows.
    std::vector<std::string> files();

private:
    db::Connection& conn_;
};

// The part of the recovery both imports share. A copy into "\work" that was
// cut off is removed; a row whose file is no longer in "\work" is dropped (it reached the archive or "\fehler", or never left
// its source); a move into "\work" that stopped after the copy loses its
// source now. True when the file is in "\work" and its stage still needs
// the import's own handling (Reading, Read, Exporting); a held file stays as it is.
bool settleJournalRow(ImportJournal& journal, const JournalRow& row, const std::filesystem::path& workFile);

}  // namespace palvorin::import
