// Re-archiving a farm's input files, each copy landing by a rename.
#include "export/rearchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "db/literal.h"
#include "foundation/directories.h"
#include "platform/paths.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;
using foundation::MessageKind;

namespace {

// Identifiers come from the data; only a plain file stem is used as a name.
bool plainStem(std::string_view id) {
    // Rejects empty ids and any character other than a letter, digit, '_' or '-': "ab_1" passes,
    // while "../x" and "a.b" fail. The cast to unsigned char keeps isalnum defined for bytes above
    // 127.
    if (id.empty()) return false;
    for (char c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

std::vector<std::string> identifiers(db::Connection& db, std::string_view edvnr, const char* column) {
    // The column name is spliced in unquoted, so only fixed column names are passed. `>""` drops
    // empty values and NULLs; group by gives each value once, in sorted order.
    const db::ResultSet rs = db.query("select * from rearchiv_neu where edvnr=" + db::q(edvnr) + " and " + column +
                                      ">\"\"\n group by " + column + " order by " + column);
    std::vector<std::string> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back(rs.at(r, column).str());
    return out;
}

// write may take fewer bytes than asked for, so the loop moves on by the count written. An
// interrupted call is retried; any other error returns false.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool copyContents(int in, int out) {
    // 64 KiB per read; a read of 0 bytes is end of file and counts as success.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (!writeAll(out, buffer.data(), std::size_t(n))) return false;
    }
}

// Syncs the directory so the rename is on disk as well. Open or sync errors are ignored, because
// the copy is already in place.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool copyIntoFolder(const fs::path& from, const fs::path& folder, std::string_view name, std::string_view filter) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    fs::path temp;
    int out = -1;
    // Up to 100 candidate names. The first 50 skip names the filter would take; after that any
    // name is accepted. O_EXCL makes an existing name fail with EEXIST and the loop tries the next
    // k; any other open error ends the search.
    for (int k = 0; k < 100 && out < 0; ++k) {
        const std::string candidate = "~rearchiv" + std::to_string(::getpid()) + "_" + std::to_string(k);
        // A name without "." that the folder's filter does not take, where one exists.
        if (k < 50 && foundation::matchesSourceFilter(candidate, filter)) continue;
        temp = folder / candidate;
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        ::close(in);
        return false;
    }
    // fsync runs only when the copy succeeded, so the data is on disk before the rename makes it
    // visible under its final name.
    const bool copied = copyContents(in, out) && ::fsync(out) == 0;
    ::close(in);
    const bool closed = ::close(out) == 0;
    std::error_code ec;
    // The comma expression renames and then tests the error code; the rename runs only when the
    // copy and the close succeeded. On any failure the temporary file is removed and false is
    // returned.
    if (!copied || !closed || (fs::rename(temp, folder / std::string(name), ec), ec)) {
        fs::remove(temp, ec);
        return false;
    }
    syncFolder(folder);
    return true;
}

bool rearchive(foundation::Context& ctx, std::string_view edvnr) {
    if (!ctx.canWrite()) {
        ctx.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    // A farm with no rows in the index gets a warning and nothing is copied.
    if (ctx.db.query("select * from rearchiv_neu where edvnr=" + db::q(edvnr)).empty()) {
        ctx.op.message("Es gibt keine Daten für diesen Betrieb im Archiv ", MessageKind::Warning);
        return false;
    }
    const auto samples = identifiers(ctx.db, edvnr, "id_mkg");
    const auto analyses = identifiers(ctx.db, edvnr, "id_msc");
    // The counts come from the distinct ids, and "\r" breaks the question into two lines.
    if (!ctx.op.askYesNo("Sollen " + std::to_string(samples.size()) + " Mkg-Datei(en) und " +
                         std::to_string(analyses.size()) + " Msc-Datei(en)\rzurückgeladen werden? (J/N) ?"))
        return false;

    const auto sampleDirs = foundation::readDirectories(ctx.db, foundation::kind::Samples);
    const auto analyserDirs = foundation::readDirectories(ctx.db, foundation::kind::Analyses);
    const auto dataDirs = foundation::readDirectories(ctx.db, foundation::kind::DataPath);
    std::error_code ec;
    // Each of the three directory kinds needs at least one row, and the first data path must exist
    // as a directory. Only the first row of each kind is used.
    if (sampleDirs.empty() || analyserDirs.empty() || dataDirs.empty() ||
        !fs::is_directory(platform::localPath(dataDirs.front().pfad), ec)) {
        ctx.op.message("Verzeichnis-Pfad ist nicht vorhanden ", MessageKind::Warning);
        return false;
    }
    const fs::path archive = platform::joinPath(dataDirs.front().pfad, foundation::folder::Archive);
    auto bringBack = [&](const std::vector<std::string>& ids, const char* archived, const char* returned,
                         const foundation::DirectoryRow& target) {
        const fs::path folder = platform::localPath(target.pfad);
        for (const auto& id : ids) {
            const fs::path source = archive / (id + archived);
            std::error_code e;
            // An id that is not a plain stem gets the same message as a missing file, so no id can
            // build a path with separators or dots.
            if (!plainStem(id) || !fs::is_regular_file(source, e)) {
                ctx.op.message("Datei " + source.string() + " konnte nicht im Archiv gefunden werden ", MessageKind::Warning);
                continue;
            }
            // The name in the target changes the extension: id "A17" goes from A17.mkg in the
            // archive to A17.ads in the sample folder, while analyses keep .msc. A failed copy is
            // reported and the loop goes on with the next id.
            if (!copyIntoFolder(source, folder, id + returned, foundation::sourceFilter(target.dateiExt)))
                ctx.op.message("Datei " + source.string() + " konnte nicht kopiert werden ", MessageKind::Error);
        }
    };
    bringBack(samples, ".mkg", ".ads", sampleDirs.front());
    bringBack(analyses, ".msc", ".msc", analyserDirs.front());
    // The copies stay in place whatever the answer; only the decision to import depends on it.
    return ctx.op.askYesNo("Sollen die zurückgeladenen Dateien importiert werden? (J/N) ?");
}

}  // namespace palvorin::exporting
