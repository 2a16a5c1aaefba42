#pragma once
// The server-side lock that lets one workstation export at a time. It is a
// lock of the session: a workstation that dies loses it with its connection.
#include "db/connection.h"

namespace palvorin::exporting {

class ExportLock {
public:
    explicit ExportLock(db::Connection& db) : db_(db) {}
    ~ExportLock() { release(); }
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;

    // Waits up to the given seconds; false when another session holds it.
    bool acquire(int waitSeconds);
    void release();
    bool held() const { return held_; }

private:
    db::Connection& db_;
    bool held_ = false;
};

}  // namespace palvorin::exporting
