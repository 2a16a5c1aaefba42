// Listing and settling the input files of the source directories.
#include "import/collect.h"

#include <sys/stat.h>

#include "db/connection.h"
#include "foundation/text.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// Snapshot of a file for settledFiles. Two snapshots are equal only when both looks found a
// regular file with the same size and nanosecond mtime, so a file that vanished or failed stat is
// never taken.
struct Seen {
    bool ok = false;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const Seen& o) const {
        return ok && o.ok && size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

Seen look(const fs::path& p) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link, or anything that is not a regular file,
    // gives ok false.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {true, st.st_size, st.st_mtim};
}

}  // namespace

std::vector<SourceFile> listSourceFiles(foundation::Context& ctx, const std::vector<foundation::DirectoryRow>& rows,
                                        const SourceLister& list) {
    std::vector<SourceFile> out;
    for (const auto& row : rows) {
        std::vector<foundation::SkippedEntry> skipped;
        std::vector<fs::path> files;
        try {
            files = list(row, &skipped);
        } catch (const fs::filesystem_error&) {
            // The folder is logged once and skipped; the other rows are still listed.
            ctx.log.write(0, 110, 0, "", foundation::logPath(row.pfad), "", collect_text::FolderUnreadable);
            continue;
        }
        for (const auto& s : skipped)
            ctx.log.write(0, 110, 0, "", foundation::logPath(s.path.parent_path().string()),
                          s.path.filename().string(), s.reason);
        for (auto& f : files) out.push_back({std::move(f), row.pfad, row.withSubfolders()});
    }
    return out;
}

int settleSeconds(db::Connection& conn) {
    const auto rs = conn.query("select DateiRuhe from paramverarb");
    // No row or a NULL value means no wait; negative values are clamped to 0.
    if (rs.empty() || rs.at(0, 0).isNull()) return 0;
    const auto v = rs.at(0, 0).toInt();
    return v < 0 ? 0 : int(v);
}

std::vector<SourceFile> settledFiles(foundation::Context& ctx, std::vector<SourceFile> files, int seconds) {
    if (files.empty() || seconds <= 0) return files;
    std::vector<Seen> first;
    first.reserve(files.size());
    for (const auto& f : files) first.push_back(look(f.path));
    // One sleep covers all files: every file is looked at before and after the same interval, not
    // once per file.
    ctx.sleep(std::chrono::seconds(seconds));
    std::vector<SourceFile> out;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (look(files[i].path) == first[i]) out.push_back(std::move(files[i]));
    return out;
}

}  // namespace palvorin::import
