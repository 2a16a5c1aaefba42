#pragma once
// The server-side lock every import command holds while it runs (a named
// lock "{database}.import" of the main connection). It keeps a second import
// out while one runs anywhere, and it tells the journal rows of a run that
// was killed (the server freed its lock with its connection) from those of a
// run still going.
#include <string>

namespace palvorin::db {
class Connection;
}

namespace palvorin::import {

constexpr const char* kImportRunning =
    "Ein anderer Import läuft gerade (an dieser oder einer anderen Station).\rBitte warten und dann noch einmal "
    "importieren.";

class ImportLock {
public:
    // Waits up to waitSeconds for the lock.
    ImportLock(db::Connection& conn, int waitSeconds);
    ~ImportLock();
    ImportLock(const ImportLock&) = delete;
    ImportLock& operator=(const ImportLock&) = delete;

    bool held() const { return held_; }
    static std::string nameFor(const std::string& database);

private:
    db::Connection& conn_;
    std::string name_;
    bool held_ = false;
};

}  // namespace palvorin::import
