#pragma once
// The event-log writer: its own connection to the station's database, opened
// on first use, so an entry stays stored whatever the main connection does.
#include <functional>
#include <string>

#include "db/connection.h"
#include "foundation/eventlog.h"
#include "foundation/terminate.h"

namespace palvorin::foundation {

class Operator;

class DbEventLog : public EventLog {
public:
    DbEventLog(db::ConnectParams params, Operator& op) : params_(std::move(params)), op_(op) {}

    // Opens the log connection when it is not open. When it cannot be opened
    // the operator is told "MySQL-Server ist womöglich nicht gestartet, ..."
    // and Terminate is thrown.
    void open();
    void close() { conn_.close(); }
    bool isOpen() const { return conn_.isOpen(); }

    // Inserts one entry; a failing insert throws db::DbError.
    void write(const LogEntry& entry) override;
    using EventLog::write;

    db::Connection& connection() { return conn_; }

private:
    db::ConnectParams params_;
    Operator& op_;
    db::Connection conn_;
};

}  // namespace palvorin::foundation
