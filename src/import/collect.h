#pragma once
// The collection step both imports share: the input files of their source
// directories, without the entries that cannot be taken (logged), and only
// files that are no longer being written.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "foundation/directories.h"

namespace palvorin::import {

struct SourceFile {
    std::filesystem::path path;
    std::string directory;  // the stored path of its directory row
    bool withSubfolders = false;
};

using SourceLister = std::function<std::vector<std::filesystem::path>(const foundation::DirectoryRow&,
                                                                      std::vector<foundation::SkippedEntry>*)>;

namespace collect_text {
constexpr std::string_view FolderUnreadable = "Verzeichnis nicht lesbar";
}

// The input files of the rows, row by row. A folder that cannot be read and
// every entry left out of one are logged (art 0, action 110) and the rest is
// taken.
std::vector<SourceFile> listSourceFiles(foundation::Context& ctx, const std::vector<foundation::DirectoryRow>& rows,
                                        const SourceLister& list);

// Seconds a source file's size and modification time must stay unchanged
// before it is collected (paramverarb.DateiRuhe; 0 takes files at once).
int settleSeconds(db::Connection& conn);

// The files whose size and modification time did not change while the
// import waited the given seconds: a delivery still being copied into the
// source folder is left for a later run. Without files or seconds no wait.
std::vector<SourceFile> settledFiles(foundation::Context& ctx, std::vector<SourceFile> files, int seconds);

}  // namespace palvorin::import
