#pragma once
// Single-instance lock per machine and user: an flock on a file in
// $XDG_RUNTIME_DIR (per user already) or, without it, "/tmp/{name}-{uid}.lock".
// The kernel drops the lock when the process ends, so a crash leaves nothing
// to clean up.
#include <filesystem>
#include <string>

namespace palvorin::platform {

class InstanceLock {
public:
    // dir overrides the lock directory (tests); the file is "{name}-{uid}.lock".
    explicit InstanceLock(std::string name = "PALVORIN", std::filesystem::path dir = {});
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another holder has the lock, or when the lock file cannot
    // be used safely (not ours, a link, unreadable): then we do not run either.
    bool tryAcquire();
    void release();
    bool held() const { return fd_ >= 0; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

}  // namespace palvorin::platform
