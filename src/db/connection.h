#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/error.h"
#include "db/literal.h"
#include "db/result.h"

namespace palvorin::db {

struct ConnectParams {
    std::string host = "localhost";
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database;
    std::string unixSocket;  // optional; used instead of TCP when set
};

// One client connection in auto-commit mode. Every (re)connect sets the
// session the statements rely on: non-strict sql_mode without ANSI_QUOTES,
// ONLY_FULL_GROUP_BY and NO_BACKSLASH_ESCAPES; utf8mb4; local infile.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;

    // Throws DbError with the client's text on failure.
    void open(const ConnectParams& params);
    void close();
    bool isOpen() const;
    const ConnectParams& params() const { return params_; }

    // Runs one statement; throws DbError. Returns affected rows.
    std::uint64_t execute(std::string_view sql);
    // Runs a query and reads the whole result.
    ResultSet query(std::string_view sql);
    // Runs a script of several statements separated by ";" (schema and
    // site-data files); throws on the first failing statement.
    void executeScript(std::string_view script);
    // First column of the first row, or "" when there is no row.
    std::string scalar(std::string_view sql);
    // Runs a query and hands its rows to fn one at a time as they arrive,
    // without holding the whole result (large exports). No other statement
    // may run on this connection inside fn. Returns the number of rows.
    std::uint64_t stream(std::string_view sql, const std::function<void(const StreamRow&)>& fn);

    // Off while a transaction is open: a silent reconnect would end it and
    // run the rest of its statements in auto-commit mode.
    void setAutoReconnect(bool on);
    bool autoReconnect() const { return reconnect_; }

    // Told of every statement sent through execute, query and stream with the
    // seconds it took (benchmarks find their slowest statements with it).
    using Observer = std::function<void(std::string_view sql, double seconds)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    std::uint64_t affectedRows() const { return affected_; }
    std::uint64_t lastInsertId() const;
    unsigned warningCount() const;

    // Column names of a table in server order.
    std::vector<std::string> columnsOf(std::string_view table);

    // LOAD DATA LOCAL INFILE of a load file into a table. The file must lie
    // under loadRoot; anything else is refused before the server sees it.
    // Returns the number of rows loaded.
    std::uint64_t loadDataLocalInfile(const std::filesystem::path& file,
                                      const std::filesystem::path& loadRoot,
                                      std::string_view table,
                                      const std::vector<std::string>& columns);

    // The statement text of loadDataLocalInfile, for logs and tests.
    static std::string loadDataStatement(const std::filesystem::path& file, std::string_view table,
                                         const std::vector<std::string>& columns);

    // Last error of this connection (0 / "" when none).
    unsigned lastErrorCode() const;
    std::string lastErrorText() const;

private:
    [[noreturn]] void fail(std::string_view statement);
    void setupSession();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    ConnectParams params_;
    std::uint64_t affected_ = 0;
    bool reconnect_ = true;
    Observer observer_;
};

}  // namespace palvorin::db
