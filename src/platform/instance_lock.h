#pragma once
// Single-instance lock per user directory: an flock on ".{name}.lock" in the
// directory that holds the user's lock file. Every start with the same user
// directory meets the same file, whatever its environment; the kernel drops
// the lock when the process ends, so a crash leaves nothing to clean up.
#include <filesystem>
#include <string>

namespace palvorin::platform {

class InstanceLock {
public:
    InstanceLock(std::string name, const std::filesystem::path& dir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another holder has the lock (heldElsewhere()), or when the
    // lock file cannot be used safely (not ours, a link, no locking there).
    bool tryAcquire();
    void release();
    bool held() const { return fd_ >= 0; }
    // The last tryAcquire met another holder.
    bool heldElsewhere() const { return heldElsewhere_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

}  // namespace palvorin::platform
