#pragma once
// File moves of the imports that never lose or replace a file: the target is
// complete and on disk before the source goes away, a failure leaves the
// source where it was, and an existing file of the target name is never
// overwritten.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace palvorin::import {

// Writes the bytes (replacing the file) and forces them to disk.
std::error_code writeFileSynced(const std::filesystem::path& file, std::string_view bytes);

// The temporary name a file is written under before it is renamed into place.
std::string partFileName(std::string_view name);

// Writes the bytes through a temporary name in the target folder, then
// renames it into place unless the target exists (file_exists): the target is
// either absent or complete.
std::error_code writeFileNew(const std::filesystem::path& to, std::string_view bytes);

// Copies a file the same way as writeFileNew.
std::error_code copyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to);

enum class MoveOutcome {
    Moved,
    NotCopied,     // the source is where it was, the target untouched
    SourceKept,    // copied across file systems but the source could not be removed: the copy was taken back
    TargetExists,  // a file of the target name exists: nothing moved
};

// Moves a file; an existing target is never replaced.
MoveOutcome moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// The name a file is kept under in a folder: the name itself, or when that
// is taken "{stem}_{n}{extension}" with the smallest free n.
std::filesystem::path freeName(const std::filesystem::path& dir, const std::filesystem::path& name);

// Moves a file into a folder under its name, or under a free variant of it
// when a file of that name is kept there already; gives the outcome and the
// path it went to.
struct KeepResult {
    MoveOutcome outcome = MoveOutcome::NotCopied;
    std::filesystem::path target;
};
KeepResult keepFile(const std::filesystem::path& from, const std::filesystem::path& dir,
                    const std::filesystem::path& name);

// The bytes of a file, with the IOResult numbers of a failed open or read.
struct ReadResult {
    std::string bytes;
    int openError = 0;  // IOResult numbers, 0 = fine
    int readError = 0;
};
ReadResult readAll(const std::filesystem::path& file);

// The lines of a file from outside, one at a time, without copying: a line
// ends at CR LF, LF or a lone CR; a final line break gives no empty line.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : rest_(bytes) {}
    bool next(std::string_view& line);
    // Bytes consumed so far (line ends included).
    std::size_t position() const { return consumed_; }

private:
    std::string_view rest_;
    std::size_t consumed_ = 0;
};

// True when both files exist and hold the same bytes.
bool sameContent(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace palvorin::import
