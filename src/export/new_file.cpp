// Files written whole under a free name.
#include "export/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace palvorin::exporting {

namespace fs = std::filesystem;

namespace {

// Reads errno at the moment of the call, so it must come right after the failing system call.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Moves the file to `to` unless a file of that name exists (EEXIST).
std::error_code renameNoReplace(const fs::path& from, const fs::path& to) {
    // With RENAME_NOREPLACE the move fails with EEXIST instead of overwriting, in one atomic step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int err = errno;
    // These three errors mean the kernel or filesystem lacks the flag, so the link fallback is
    // used. Anything else, EEXIST included, goes back to the caller.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return {err, std::generic_category()};
    // link() never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0) return lastError();
    ::unlink(from.c_str());
    return {};
}

// Syncing the folder makes the new directory entry durable. A folder that cannot be opened is left
// unsynced without error.
void syncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

NewFile writeNewFile(const fs::path& dir, std::string_view stem, std::string_view ext, std::string_view bytes) {
    NewFile out;
    // The leading dot keeps the temporary file out of ordinary listings. mkostemp replaces the six
    // X's in place, so it needs a writable, NUL-terminated buffer, not the string's own data.
    std::string pattern = (dir / ("." + std::string(stem) + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        out.error = lastError();
        // Even on failure, path holds the first intended name so the caller can report it.
        out.path = dir / (std::string(stem) + "." + std::string(ext));
        return out;
    }
    const fs::path temp(name.data());
    std::size_t done = 0;
    std::error_code ec;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = lastError();
            break;
        }
        done += std::size_t(n);
    }
    if (!ec && ::fchmod(fd, 0644) != 0) ec = lastError();
    // EINVAL from fsync is tolerated, since some files do not support syncing. Any other failure
    // stops the naming loop.
    if (!ec && ::fsync(fd) != 0 && errno != EINVAL) ec = lastError();
    if (::close(fd) != 0 && !ec) ec = lastError();
    // Tries "stem.ext", then "stem_2.ext", "stem_3.ext", and so on. EEXIST clears the error and
    // moves on to the next number, while any other error ends the loop.
    for (int n = 1; !ec; ++n) {
        out.path = dir / (std::string(stem) + (n == 1 ? std::string() : "_" + std::to_string(n)) + "." + std::string(ext));
        ec = renameNoReplace(temp, out.path);
        if (!ec) {
            syncFolder(dir);
            return out;
        }
        if (ec == std::errc::file_exists) ec.clear();
    }
    ::unlink(temp.c_str());
    out.error = ec;
    return out;
}

}  // namespace palvorin::exporting
