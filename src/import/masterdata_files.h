#pragma once
// The file side the address and stable-book imports share: the working
// folders, the collection of their source files into "\work" under a
// reserved stem (each file in the import journal before it moves), the
// recovery of what an interrupted run left, and the moves out of "\work"
// that never lose or overwrite a file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "foundation/directories.h"
#include "import/files.h"
#include "import/journal.h"

namespace palvorin::import {

struct MasterFileKind {
    std::string_view journalKind;  // journal_kind
    int sourceKind;                // DatenID of the source directories
    std::string_view prefix;       // lower-case beginning of the input file names
    std::string_view extension;    // of the work name
    std::string_view tag;          // of the checkpoints ("{tag}:collected", ...)
};

namespace master_kind {
constexpr MasterFileKind Addresses{journal_kind::Addresses, foundation::kind::Addresses, "mladr_", ".adr", "adr"};
constexpr MasterFileKind AdisAddresses{journal_kind::AdisAddresses, foundation::kind::Addresses, "dalmor_adressen_",
                                       ".adr", "ada"};
constexpr MasterFileKind StableBook{journal_kind::StableBook, foundation::kind::StableBook, "mlstb_", ".stb", "stb"};
}  // namespace master_kind

// The input files of a source directory: regular files whose lower-cased
// name begins with the prefix (no subfolders). Links and unreadable entries
// of that name go to `skipped`.
std::vector<std::filesystem::path> prefixedFiles(const foundation::DirectoryRow& row, std::string_view prefix,
                                                 std::vector<foundation::SkippedEntry>* skipped = nullptr);
// Whether any of the rows' directories holds such a file (an unreadable folder holds none).
bool anyPrefixedFile(const std::vector<foundation::DirectoryRow>& rows, std::string_view prefix);

class MasterFiles {
public:
    MasterFiles(foundation::Context& ctx, MasterFileKind kind, Checkpoint checkpoint = {});

    // Reads the data path and makes the working folders; throws
    // std::runtime_error with the operator's text when that fails.
    void open();
    const std::string& dataPath() const { return dataPath_; }
    const std::filesystem::path& work() const { return work_; }
    const std::filesystem::path& load() const { return load_; }
    std::string workPathForLog(const std::filesystem::path& file) const;

    // Finishes what the journal says an interrupted run left: a file read
    // completely is archived, a file being read goes back to "\work" (after
    // takeBack, which undoes what it wrote outside the database).
    void recover(const std::function<void(const JournalRow&)>& takeBack = {});

    // Moves the settled input files of the rows into "\work"; each failed
    // move is reported to onFailure(stem, source directory, file name).
    // Returns the number moved.
    using MoveFailure = std::function<void(const std::string&, const std::string&, const std::string&)>;
    int collect(const std::vector<foundation::DirectoryRow>& rows, const MoveFailure& onFailure);

    // The files of this kind waiting in "\work" to be read, by name.
    std::vector<std::filesystem::path> workFiles();
    // Where the file was delivered (journal), empty when unknown.
    std::filesystem::path source(const std::filesystem::path& file);
    std::string stem(const std::filesystem::path& file) const { return file.filename().string().substr(0, 14); }

    void startReading(const std::filesystem::path& file, std::uint64_t loadPosition = 0);
    void markRead(const std::filesystem::path& file);
    // Moves the file to "\archiv" (under a free name); false when it stays in "\work".
    bool archive(const std::filesystem::path& file);
    // Moves the file to "\fehler" (under a free name); false when it stays in "\work".
    bool reject(const std::filesystem::path& file);
    // Keeps the file in "\work" for the operator with a copy in "\fehler";
    // the path of the copy, empty when it could not be made.
    std::filesystem::path hold(const std::filesystem::path& file);
    void backToWork(const std::filesystem::path& file);

    void checkpoint(std::string_view stage);
    ImportJournal& journal() { return journal_; }

private:
    foundation::Context& ctx_;
    MasterFileKind kind_;
    Checkpoint checkpoint_;
    ImportJournal journal_;
    std::string dataPath_;
    std::filesystem::path work_, archive_, rejected_, load_;
};

// How the precondition names a file an import held in "\work" for the operator.
std::string heldFileText(const JournalRow& row);

}  // namespace palvorin::import
