// The export's file operations on the real file system.
#include "export/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;

namespace {

// Turns a raw errno into the operator-message error number for this file, by wrapping it as a
// std::error_code of the generic category.
int ioOf(int err, const fs::path& file) { return platform::ioResult(std::error_code(err, std::generic_category()), file); }

// Writes are collected in memory and handed to the descriptor once 64 KiB are buffered. close()
// flushes, syncs and closes. Every failure becomes a FileError that names its operation.
class PosixFile : public OutFile {
public:
    explicit PosixFile(fs::path file) : file_(std::move(file)) {
        // O_TRUNC replaces an existing file. The 0666 mode is still reduced by the process umask.
        fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw FileError(file_, "Rewrite", ioOf(errno, file_));
    }
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void write(std::string_view bytes) override {
        buffer_.append(bytes);
        // 1u << 16 is 65536 bytes. A smaller write stays in the buffer until a later write crosses
        // the threshold or close() flushes it.
        if (buffer_.size() >= (1u << 16)) flush();
    }
    void close() override {
        if (fd_ < 0) return;
        flush();
        // fsync fails with EINVAL when the descriptor does not support syncing, and that case is
        // not treated as an error.
        if (::fsync(fd_) != 0 && errno != EINVAL) fail("Close", errno);
        const int fd = fd_;
        // fd_ is cleared before ::close, so the destructor never closes the descriptor a second
        // time, even when this close throws.
        fd_ = -1;
        if (::close(fd) != 0) throw FileError(file_, "Close", ioOf(errno, file_));
    }

private:
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0) {
                // A write interrupted by a signal is retried from the same offset. A short write
                // loops on with done advanced by the bytes taken.
                if (errno == EINTR) continue;
                fail("Write", errno);
            }
            done += std::size_t(n);
        }
        buffer_.clear();
    }
    // Releases the descriptor and drops the buffer before throwing, so a later close() returns at
    // once.
    [[noreturn]] void fail(const char* op, int err) {
        ::close(fd_);
        fd_ = -1;
        buffer_.clear();
        throw FileError(file_, op, ioOf(err, file_));
    }

    fs::path file_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace

FileError::FileError(fs::path file, std::string operation, int ioResult)
    : std::runtime_error(operation + " " + file.string() + ": IORES=" + std::to_string(ioResult)),
      file_(std::move(file)),
      operation_(std::move(operation)),
      ioResult_(ioResult) {}

std::unique_ptr<OutFile> FileOps::create(const fs::path& file) { return std::make_unique<PosixFile>(file); }

void FileOps::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) throw FileError(to, "Rename", platform::ioResult(ec, to));
}

bool FileOps::exists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// Removing a file that is not there leaves ec unset, so it also returns true.
bool FileOps::remove(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    return !ec;
}

// Failing to open the folder is ignored, and so is the fsync result: the folder sync is best
// effort.
void FileOps::syncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string FileOps::read(const fs::path& file) {
    try {
        return platform::readFileBytes(file);
    } catch (const fs::filesystem_error& e) {
        // Errors thrown by the library while reading become FileError "Read", with the same
        // error-number mapping as the other operations.
        throw FileError(file, "Read", platform::ioResult(e.code(), file));
    }
}

FileOps& realFiles() {
    // One function-local instance, created on first use and shared by every caller.
    static FileOps ops;
    return ops;
}

}  // namespace palvorin::exporting
