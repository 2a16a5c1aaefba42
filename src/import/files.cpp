#include "import/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/codec.h"

namespace palvorin::import {

namespace fs = std::filesystem;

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
    if (!err && ::fsync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    return err ? std::error_code(err, std::generic_category()) : std::error_code();
}

std::error_code copyFileSafely(const fs::path& from, const fs::path& to) {
    std::string bytes;
    try {
        bytes = platform::readFileBytes(from);
    } catch (const fs::filesystem_error& e) {
        return e.code();
    }
    const fs::path part = to.parent_path() / ("." + to.filename().string() + ".part");
    if (auto ec = writeFileSynced(part, bytes)) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return ec;
    }
    std::error_code ec;
    fs::rename(part, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
    }
    return ec;
}

MoveOutcome moveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return MoveOutcome::Moved;
    if (ec != std::errc::cross_device_link) return MoveOutcome::NotCopied;
    if (copyFileSafely(from, to)) return MoveOutcome::NotCopied;
    if (!fs::remove(from, ec) || ec) {
        // Two copies would be read twice: take the new one back.
        std::error_code ignored;
        fs::remove(to, ignored);
        return MoveOutcome::SourceKept;
    }
    return MoveOutcome::Moved;
}

}  // namespace palvorin::import
