#pragma once
// The one-writer rule on the server: a writer session holds a named lock for
// its whole life, on a connection of its own. The server drops the lock with
// that connection, so a killed writer frees it at once, and a second start
// meets it whatever its environment or workstation.
#include <string>
#include <string_view>

#include "db/connection.h"

namespace palvorin::foundation {

class WriterLock {
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // The lock's name for one database (the server allows 64 characters).
    static std::string nameFor(std::string_view database);
    // Whether some session holds the writer lock of conn's database, asked
    // on conn (which does not hold it).
    static bool heldByAnyone(db::Connection& conn);

    // Opens a connection with these parameters and takes the lock without
    // waiting; false when another session holds it. Throws db::DbError when
    // the server cannot be asked.
    bool tryAcquire(const db::ConnectParams& params);
    bool held() const { return held_; }
    // Gives the lock back and closes the connection (safe to call again).
    void release();

private:
    db::Connection conn_;
    std::string name_;
    bool held_ = false;
};

}  // namespace palvorin::foundation
