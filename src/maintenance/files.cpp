/*
 * Writes a whole file by filling a sibling temporary file, setting its mode, syncing it and
 * renaming it over the target, so the target holds either its old or its complete new content.
 * Reading passes straight to the platform codec.
 */
#include "maintenance/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/codec.h"

namespace palvorin::maintenance {

namespace fs = std::filesystem;

void writeFileAtomically(const fs::path& file, std::string_view content, mode_t mode) {
    // The process id in the temporary name keeps two processes writing the same file from sharing
    // one temporary.
    const fs::path tmp = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) throw fs::filesystem_error("cannot write", tmp, std::error_code(errno, std::generic_category()));
    int err = 0;
    std::string_view rest = content;
    while (!rest.empty() && !err) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns zero becomes ENOSPC, so the loop cannot spin forever.
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else rest.remove_prefix(std::size_t(n));
    }
    // open applies the umask to mode; fchmod sets the exact mode.
    if (!err && ::fchmod(fd, mode) != 0) err = errno;
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
    // On any failure the temporary is unlinked and the target is left untouched.
    if (err) {
        ::unlink(tmp.c_str());
        throw fs::filesystem_error("cannot write", file, std::error_code(err, std::generic_category()));
    }
}

std::string readWholeFile(const fs::path& file) { return platform::readFileBytes(file); }

}  // namespace palvorin::maintenance
