#pragma once
// One explicit transaction on a connection that otherwise runs in
// auto-commit mode: changes that belong together take effect together or
// not at all. Rolled back when it ends without commit (an exception, a
// return); while it is open the connection does not reconnect silently.
#include "db/connection.h"

namespace palvorin::db {

class Transaction {
public:
    explicit Transaction(Connection& conn) : conn_(conn), reconnect_(conn.autoReconnect()) {
        conn_.setAutoReconnect(false);
        try {
            conn_.execute("start transaction");
        } catch (...) {
            conn_.setAutoReconnect(reconnect_);
            throw;
        }
    }
    ~Transaction() {
        if (open_) {
            try {
                conn_.execute("rollback");
            } catch (...) {
                // A lost connection has rolled back on the server already.
            }
        }
        conn_.setAutoReconnect(reconnect_);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        conn_.execute("commit");
        open_ = false;
        conn_.setAutoReconnect(reconnect_);
    }
    // Rolls back at once, for a caller whose clean-up statements must not
    // become part of the transaction they clean up after.
    void rollback() noexcept {
        if (open_) {
            open_ = false;
            try {
                conn_.execute("rollback");
            } catch (...) {
                // A lost connection has rolled back on the server already.
            }
        }
        conn_.setAutoReconnect(reconnect_);
    }

private:
    Connection& conn_;
    bool reconnect_;
    bool open_ = true;
};

}  // namespace palvorin::db
