#pragma once
// File moves of the imports that never lose a file: the target is complete
// and on disk before the source goes away, and a failure leaves the source
// where it was.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace palvorin::import {

// Writes the bytes (replacing the file) and forces them to disk.
std::error_code writeFileSynced(const std::filesystem::path& file, std::string_view bytes);

// Copies through a temporary name in the target folder, then renames it into
// place: the target is either the old one or the complete copy.
std::error_code copyFileSafely(const std::filesystem::path& from, const std::filesystem::path& to);

enum class MoveOutcome {
    Moved,
    NotCopied,   // the source is where it was, the target untouched
    SourceKept,  // copied across file systems but the source could not be removed: the copy was taken back
};

// Moves a file; an existing target is replaced.
MoveOutcome moveFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace palvorin::import
