#include "foundation/writer_lock.h"

#include "db/literal.h"

namespace palvorin::foundation {

WriterLock::~WriterLock() { release(); }

std::string WriterLock::nameFor(std::string_view database) {
    std::string name = "palvorin_writer." + std::string(database);
    if (name.size() > 64) name.resize(64);
    return name;
}

bool WriterLock::heldByAnyone(db::Connection& conn) {
    // NULL (an unusable name) counts as held: nobody becomes writer on a guess.
    return conn.scalar("select IS_FREE_LOCK(" + db::q(nameFor(conn.params().database)) + ")") != "1";
}

bool WriterLock::tryAcquire(const db::ConnectParams& params) {
    if (held_) return true;
    conn_.open(params);
    // The connection sits idle for the whole session: the server must not
    // end it (and drop the lock) after its default idle time.
    conn_.execute("set session wait_timeout=31536000");
    name_ = nameFor(params.database);
    if (conn_.scalar("select GET_LOCK(" + db::q(name_) + ",0)") != "1") {
        conn_.close();
        return false;
    }
    held_ = true;
    return true;
}

void WriterLock::release() {
    if (held_) {
        held_ = false;
        try {
            conn_.scalar("select RELEASE_LOCK(" + db::q(name_) + ")");
        } catch (const db::DbError&) {
            // closing the connection drops the lock as well
        }
    }
    conn_.close();
}

}  // namespace palvorin::foundation
