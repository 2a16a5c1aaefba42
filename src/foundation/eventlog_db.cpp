/*
 * Connects the event log to the database lazily: each write first makes sure the log's own
 * connection is open, then runs the insert built by logInsertStatement.
 */
#include "foundation/eventlog_db.h"

#include "foundation/operator.h"

namespace palvorin::foundation {

void DbEventLog::open() {
    // An open connection is reused, so open costs nothing after the first write.
    if (conn_.isOpen()) return;
    try {
        conn_.open(params_);
    } catch (const db::DbError&) {
        op_.message("MySQL-Server ist womöglich nicht gestartet, bitte starten und noch einmal versuchen",
                    MessageKind::Error);
        throw Terminate(1);
    }
}

void DbEventLog::write(const LogEntry& entry) {
    open();
    conn_.execute(logInsertStatement(entry));
}

}  // namespace palvorin::foundation
