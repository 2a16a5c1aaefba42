#pragma once
// Bulk loads of the CSV load files in "\load" into the working tables, and
// the numbered keeping of each file after its load.
//
// Exactly once: a load runs in one transaction together with a row in
// ladekontrolle that names the file and its content (size and hash). The
// file is renamed only after the commit. Should the program stop between
// the commit and the rename, the next import command finds the file with a
// matching row, keeps it under its number without loading it again, and
// only then lets the import append to a fresh file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

enum class LoadKind { Mkg, Msc, MscExtra, Stb };

struct LoadFileInfo {
    std::string_view file;         // "MSC.CSV"
    std::string_view table;        // work_msc
    std::string_view keptPrefix;   // "MSC_" + nnn + ".CSV"
    std::string_view counter;      // konst column of the keeping number ("" for MSCZU: MSC's number)
    std::string_view renameError;  // raised when the rename fails
};
const LoadFileInfo& loadFileInfo(LoadKind kind);

// A load file that could not be renamed after its load; what() is the operator's text.
class LoadFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Column names of the tables the load files fill, in server order.
struct LoadColumns {
    std::vector<std::string> mkg, msc, mscExtra, stb;
    static LoadColumns read(db::Connection& conn);
    // The columns a load file of that kind fills.
    const std::vector<std::string>& of(LoadKind kind) const;
};

// Size and content hash of a file ("" when it does not exist).
std::string loadFileIdentity(const std::filesystem::path& file);

class BulkLoader {
public:
    BulkLoader(db::Connection& conn, std::filesystem::path loadDir) : conn_(conn), loadDir_(std::move(loadDir)) {}

    std::filesystem::path path(LoadKind kind) const;
    bool exists(LoadKind kind) const;

    // Loads the file into its table; nullopt when there is no file. A failed
    // load throws db::DbError with the server's text and leaves the file as it is.
    // beforeLoad runs first in the load's transaction (what the load replaces).
    std::optional<std::uint64_t> load(LoadKind kind, const std::vector<std::string>& columns,
                                      const std::function<void()>& beforeLoad = {});

    // Renames a loaded file to its numbered name. The number is the counter's
    // next value (0 after MaxArchive), stored before the rename; MSCZU takes
    // the number MSC holds. Throws LoadFileError on a failed rename. Returns the number.
    int keep(LoadKind kind);

    // Keeps, without loading, every load file whose load committed but which
    // was not renamed (a stop between the two). Returns the kinds kept.
    std::vector<LoadKind> settleLoadedFiles();

    // The next keeping number of a counter value.
    static std::int64_t nextKeepingNumber(std::int64_t stored, std::int64_t maxArchive);

    // Called with "load:{file}:loaded" after the load statement (before the
    // commit) and "load:{file}:committed" before the rename; tests end the process there.
    void setCheckpoint(std::function<void(std::string_view)> checkpoint) { checkpoint_ = std::move(checkpoint); }

private:
    void checkpoint(LoadKind kind, std::string_view stage);

    db::Connection& conn_;
    std::filesystem::path loadDir_;
    std::function<void(std::string_view)> checkpoint_;
};

}  // namespace palvorin::import
