/*
 * Holds a lock file open under an exclusive, non-blocking flock, so another process that tries the
 * same file is refused for as long as the descriptor stays open.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace palvorin::platform {

InstanceLock::InstanceLock(std::string name, const std::filesystem::path& dir) : file_(dir / ("." + name + ".lock")) {}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::tryAcquire() {
    // This is cleared on each call, so heldElsewhere reflects only the latest attempt.
    heldElsewhere_ = false;
    // A second call while the lock is held succeeds without reopening the file.
    if (fd_ >= 0) return true;
    // O_NOFOLLOW and the owner check keep a planted link or another user's
    // file from being used.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder; any other flock failure just returns false.
        heldElsewhere_ = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace palvorin::platform
