// Safe writes, copies and moves of the imports.
#include "import/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::import {

namespace fs = std::filesystem;

namespace {

// rename() that fails with EEXIST instead of replacing the target. Where the
// file system cannot do that in one step, the check and the rename are two
// (the import lock keeps other imports out of the folders in between).
std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return {err, std::generic_category()};
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) return {EEXIST, std::generic_category()};
    fs::rename(from, to, ec);
    return ec;
}

}  // namespace

// Opens with truncation, loops until every byte is written (retrying on EINTR), then fsyncs and
// closes, so a zero return means the bytes were handed to the device; the first error seen is the
// one returned.
std::error_code writeFileSynced(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return {errno, std::generic_category()};
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        done += std::size_t(n);
    }
    // An fsync failing with EINVAL is taken as success, since that errno means the descriptor
    // cannot be synced at all; a close error counts only when nothing failed earlier.
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    return err ? std::error_code(err, std::generic_category()) : std::error_code();
}

// "MKG.CSV" gives ".MKG.CSV.part": hidden, and in the same folder as its target so the later
// rename stays on one file system.
std::string partFileName(std::string_view name) { return "." + std::string(name) + ".part"; }

// The target only ever appears complete: the bytes go to the part file first, which is then
// renamed without replacing anything; on any failure the part file is removed.
std::error_code writeFileNew(const fs::path& to, std::string_view bytes) {
    std::error_code ec;
    // symlink_status makes a dangling symlink count as taken; this early check only spares writing
    // the bytes, as renameNoReplace refuses a target that appears later.
    if (fs::exists(fs::symlink_status(to, ec))) return {EEXIST, std::generic_category()};
    const fs::path part = to.parent_path() / partFileName(to.filename().string());
    if (auto wec = writeFileSynced(part, bytes)) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return wec;
    }
    ec = renameNoReplace(part, to);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
    }
    return ec;
}

// Reads the whole source into memory; a read failure comes back as the filesystem_error's code and
// nothing is written.
std::error_code copyFileSafely(const fs::path& from, const fs::path& to) {
    std::string bytes;
    try {
        bytes = platform::readFileBytes(from);
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    return writeFileNew(to, bytes);
}

MoveOutcome moveFile(const fs::path& from, const fs::path& to) {
    const std::error_code ec = renameNoReplace(from, to);
    if (!ec) return MoveOutcome::Moved;
    if (ec == std::errc::file_exists) return MoveOutcome::TargetExists;
    // Only a cross-device rename falls back to copy and delete; any other rename error leaves both
    // sides untouched.
    if (ec != std::errc::cross_device_link) return MoveOutcome::NotCopied;
    if (const auto cec = copyFileSafely(from, to))
        return cec == std::errc::file_exists ? MoveOutcome::TargetExists : MoveOutcome::NotCopied;
    std::error_code rec;
    // remove() returning false (the source was already gone) is treated like an error, so the copy
    // is taken back here too.
    if (!fs::remove(from, rec) || rec) {
        // Two copies would be read twice: take the new one back.
        std::error_code ignored;
        fs::remove(to, ignored);
        return MoveOutcome::SourceKept;
    }
    return MoveOutcome::Moved;
}

// With "a.csv" taken this tries "a_1.csv", "a_2.csv" and so on with no upper bound; stem() keeps
// all but the last extension, so "x.tar.gz" gives "x.tar_1.gz".
fs::path freeName(const fs::path& dir, const fs::path& name) {
    std::error_code ec;
    fs::path candidate = dir / name;
    if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    const std::string stem = name.stem().string(), ext = name.extension().string();
    for (int n = 1;; ++n) {
        candidate = dir / (stem + "_" + std::to_string(n) + ext);
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

KeepResult keepFile(const fs::path& from, const fs::path& dir, const fs::path& name) {
    // A name taken between the look and the move is looked for again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path target = freeName(dir, name);
        const MoveOutcome m = moveFile(from, target);
        if (m != MoveOutcome::TargetExists) return {m, target};
    }
    // After 100 lost races it gives up and returns an empty path.
    return {MoveOutcome::TargetExists, {}};
}

// Reads in 64 KiB chunks; open and read failures are reported separately, and bytes read before a
// read error stay in r.bytes.
ReadResult readAll(const fs::path& file) {
    ReadResult r;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        r.openError = platform::ioResult(std::error_code(errno, std::generic_category()), file);
        return r;
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.readError = platform::ioResultOfErrno(errno);
            break;
        }
        if (n == 0) break;
        r.bytes.append(buf, std::size_t(n));
    }
    ::close(fd);
    return r;
}

// A line ends at LF, CR or CRLF: "a\r\nb\rc" gives "a", "b", "c", and "a\n\nb" gives "a", "", "b".
// consumed_ includes the terminator, and a final terminator yields no trailing empty line.
bool LineCursor::next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        line = rest_;
        consumed_ += rest_.size();
        rest_ = {};
        return true;
    }
    line = rest_.substr(0, end);
    std::size_t skip = end + 1;
    if (rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n') ++skip;
    consumed_ += skip;
    rest_.remove_prefix(skip);
    return true;
}

// Any read failure counts as different content, so an unreadable file never matches.
bool sameContent(const fs::path& a, const fs::path& b) {
    try {
        return platform::readFileBytes(a) == platform::readFileBytes(b);
    } catch (const fs::filesystem_error&) {
        return false;
    }
}

}  // namespace palvorin::import
