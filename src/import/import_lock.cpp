// The server-side import lock.
#include "import/import_lock.h"

#include "db/connection.h"
#include "db/literal.h"

namespace palvorin::import {

std::string ImportLock::nameFor(const std::string& database) {
    std::string name = database + ".import";
    if (name.size() > 64) name.erase(0, name.size() - 64);  // the server's limit; the distinct end stays
    return name;
}

ImportLock::ImportLock(db::Connection& conn, int waitSeconds) : conn_(conn), name_(nameFor(conn.params().database)) {
    held_ = conn_.scalar("select GET_LOCK(" + db::q(name_) + "," + db::n(waitSeconds < 0 ? 0 : waitSeconds) + ")") ==
            "1";
}

ImportLock::~ImportLock() {
    if (!held_) return;
    try {
        conn_.scalar("select RELEASE_LOCK(" + db::q(name_) + ")");
    } catch (...) {
        // The server frees the lock with the connection.
    }
}

}  // namespace palvorin::import
