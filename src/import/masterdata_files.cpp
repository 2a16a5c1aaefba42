// Collection, recovery and the safe moves of the address and stable-book imports.
#include "import/masterdata_files.h"

#include <stdexcept>

#include "foundation/text.h"
#include "import/collect.h"
#include "platform/paths.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// Only the file name is lower-cased; the prefix is compared as given, so it matches only when it
// is written in lower case.
bool hasPrefix(const fs::path& p, std::string_view prefix) {
    return foundation::lowerCase(p.filename().string()).rfind(prefix, 0) == 0;
}

}  // namespace

std::vector<fs::path> prefixedFiles(const foundation::DirectoryRow& row, std::string_view prefix,
                                    std::vector<foundation::SkippedEntry>* skipped) {
    std::vector<foundation::SkippedEntry> all;
    std::vector<fs::path> out;
    // Files without the prefix are skipped silently. Skipped entries are passed on only when they
    // carry the prefix or are the source folder itself.
    for (auto& f : foundation::sourceFiles(platform::localPath(row.pfad), "", false, &all))
        if (hasPrefix(f, prefix)) out.push_back(std::move(f));
    if (skipped)
        for (auto& s : all)
            if (hasPrefix(s.path, prefix) || s.path == platform::localPath(row.pfad)) skipped->push_back(std::move(s));
    return out;
}

bool anyPrefixedFile(const std::vector<foundation::DirectoryRow>& rows, std::string_view prefix) {
    for (const auto& row : rows) {
        // The search stops at the first folder with a matching file. Only filesystem errors are
        // swallowed; any other exception reaches the caller.
        try {
            if (!prefixedFiles(row, prefix).empty()) return true;
        } catch (const fs::filesystem_error&) {
            // An unreachable source folder holds no input for us.
        }
    }
    return false;
}

std::string heldFileText(const JournalRow& row) {
    return "work/" + row.file + " (geliefert: " + foundation::logPath(row.source.string()) +
           ") wurde wegen eines Fehlers nicht vollständig eingelesen; eine Kopie liegt in fehler/. "
           "Bitte prüfen und die Datei aus work/ entfernen.";
}

MasterFiles::MasterFiles(foundation::Context& ctx, MasterFileKind kind, Checkpoint checkpoint)
    : ctx_(ctx), kind_(kind), checkpoint_(std::move(checkpoint)), journal_(ctx.db) {}

void MasterFiles::open() {
    const auto rows = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
    // open must run before any other member, because it sets the work, archive, fehler and load
    // folders they use. It throws when no data path is configured or the folders cannot be made
    // ready.
    if (rows.empty() || rows.front().pfad.empty()) throw std::runtime_error("Fehler, Work-Pfad fehlt");
    dataPath_ = rows.front().pfad;
    if (const auto err = foundation::ensureWorkingFolders(dataPath_)) throw std::runtime_error(*err);
    work_ = platform::joinPath(dataPath_, foundation::folder::Work);
    archive_ = platform::joinPath(dataPath_, foundation::folder::Archive);
    rejected_ = platform::joinPath(dataPath_, foundation::folder::Rejected);
    load_ = platform::joinPath(dataPath_, foundation::folder::Load);
}

std::string MasterFiles::workPathForLog(const fs::path& file) const {
    // The log text is built with a backslash separator, whatever the platform separator is.
    return foundation::logPath(platform::withClosingSeparator(dataPath_) + "work\\" + file.filename().string());
}

void MasterFiles::checkpoint(std::string_view stage) {
    // The name passed on is the kind's tag, a colon and the stage, such as "{tag}:collected", so
    // the tests can tell the two imports' kill points apart.
    if (checkpoint_) checkpoint_(std::string(kind_.tag) + ":" + std::string(stage));
}

void MasterFiles::recover(const std::function<void(const JournalRow&)>& takeBack) {
    for (const JournalRow& row : journal_.rows(kind_.journalKind)) {
        // A Reading row is handed to takeBack before settling, so the load lines it wrote are
        // taken back even when its work file has already left "\work".
        if (row.stage == FileStage::Reading && takeBack) takeBack(row);  // also when the file is gone
        const fs::path file = work_ / row.file;
        if (!settleJournalRow(journal_, row, file)) continue;
        // A Read file needs only its archive move. If that fails, the row stays at Read and the
        // next recovery tries again. Reading and Exporting files go back to InWork and are read
        // again.
        if (row.stage == FileStage::Read) archive(file);
        else journal_.setStage(row.file, FileStage::InWork);
    }
}

int MasterFiles::collect(const std::vector<foundation::DirectoryRow>& rows, const MoveFailure& onFailure) {
    const std::string prefix(kind_.prefix);
    const auto candidates = listSourceFiles(
        ctx_, rows, [&prefix](const foundation::DirectoryRow& r, std::vector<foundation::SkippedEntry>* skipped) {
            return prefixedFiles(r, prefix, skipped);
        });
    const auto files = settledFiles(ctx_, candidates, settleSeconds(ctx_.db));
    const std::string date = foundation::localTimeText(ctx_.now(), "%Y%m%d");
    int moved = 0;
    for (const auto& f : files) {
        // The work name is the date followed by the block number, zero-padded to six places. Each
        // file reserves a number of its own.
        const std::string stem = date + foundation::zeroPad(6, std::to_string(reserveBlockNumber(ctx_.db)));
        const std::string name = stem + std::string(kind_.extension);
        // The row is written before the move, so a kill during moveFile leaves a MovingIn row.
        // settleJournalRow then keeps either the source or the work file, never both.
        journal_.add(name, kind_.journalKind, f.path);
        if (moveFile(f.path, work_ / name) == MoveOutcome::Moved) {
            journal_.setStage(name, FileStage::InWork);
            ++moved;
            checkpoint("collected");
        } else {
            // The reserved block number is not handed back. A failed move only drops the row and
            // reports the stem, folder and delivered name to onFailure.
            journal_.remove(name);
            if (onFailure) onFailure(stem, f.directory, f.path.filename().string());
        }
    }
    return moved;
}

std::vector<fs::path> MasterFiles::workFiles() {
    std::vector<fs::path> files;
    for (const auto& row : journal_.rows(kind_.journalKind)) {
        // Only untouched files are offered. Held, Reading or Read rows never reach the reader from
        // here, and rows whose file has left "\work" are ignored.
        if (row.stage != FileStage::InWork) continue;
        const fs::path p = work_ / row.file;
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(p, ec))) files.push_back(p);
    }
    return files;
}

fs::path MasterFiles::source(const fs::path& file) {
    const auto row = journal_.row(file.filename().string());
    // An empty path means the journal has no row for that work name.
    return row ? row->source : fs::path();
}

void MasterFiles::startReading(const fs::path& file, std::uint64_t loadPosition) {
    // Block 0 and pos2 0 are stored; loadPosition is the load-file size to cut back to if this run
    // is killed while reading.
    journal_.startReading(file.filename().string(), 0, loadPosition);
}

void MasterFiles::markRead(const fs::path& file) { journal_.setStage(file.filename().string(), FileStage::Read); }

void MasterFiles::backToWork(const fs::path& file) { journal_.setStage(file.filename().string(), FileStage::InWork); }

bool MasterFiles::archive(const fs::path& file) {
    // keepFile takes a free variant of the name when the archive already holds one. The row is
    // removed only after a real move, so a failure leaves the row and the file as they were.
    if (keepFile(file, archive_, file.filename()).outcome != MoveOutcome::Moved) return false;
    journal_.remove(file.filename().string());
    return true;
}

bool MasterFiles::reject(const fs::path& file) {
    if (keepFile(file, rejected_, file.filename()).outcome != MoveOutcome::Moved) return false;
    journal_.remove(file.filename().string());
    return true;
}

fs::path MasterFiles::hold(const fs::path& file) {
    fs::path copy;
    // Up to 100 tries: freeName picks a name, and copyFileSafely refuses it with file_exists if
    // another file took that name in the meantime, so the next try picks again. Any other error
    // stops the loop.
    for (int attempt = 0; attempt < 100 && copy.empty(); ++attempt) {
        const fs::path target = freeName(rejected_, file.filename());
        const std::error_code ec = copyFileSafely(file, target);
        if (!ec) copy = target;
        else if (ec != std::errc::file_exists) break;
    }
    // The stage becomes Held whether or not a copy was made, so the file is never read again. An
    // empty returned path means no copy reached "\fehler".
    journal_.setStage(file.filename().string(), FileStage::Held);
    return copy;
}

}  // namespace palvorin::import
