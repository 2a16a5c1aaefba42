#pragma once
// Re-archiving: the input files of a farm's last export (the index
// rearchiv_neu the export keeps) go from the archive back into the first
// sample and analyser source directories, so that the import reads them
// again.
#include <filesystem>
#include <string_view>

#include "foundation/context.h"

namespace palvorin::exporting {

// "&Rearchivierung" for a farm (EDVNR): the questions, the copies and the
// messages. True when the operator wants the copies imported now; the
// caller then runs the import command.
bool rearchive(foundation::Context& ctx, std::string_view edvnr);

// Copies a file into a folder under its final name: written under a
// temporary name there (one the folder's source filter does not take where
// possible), synced, then renamed into place over an older copy, so that an
// import never collects a half-written file. False when it failed; no
// temporary file stays.
bool copyIntoFolder(const std::filesystem::path& from, const std::filesystem::path& folder, std::string_view name,
                    std::string_view sourceFilter);

}  // namespace palvorin::exporting
