#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace palvorin::platform {
namespace {

std::filesystem::path defaultDir() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        std::error_code ec;
        if (std::filesystem::is_directory(run, ec)) return run;
    }
    return "/tmp";
}

}  // namespace

InstanceLock::InstanceLock(std::string name, std::filesystem::path dir) {
    if (dir.empty()) dir = defaultDir();
    file_ = dir / (name + "-" + std::to_string(::getuid()) + ".lock");
}

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::tryAcquire() {
    if (fd_ >= 0) return true;
    // O_NOFOLLOW and the owner check keep another user's file or link in a
    // shared /tmp from being used.
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !S_ISREG(st.st_mode) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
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
