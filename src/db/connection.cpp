/*
 * Wraps the MySQL C client in a connection object that turns failures into DbError. open sets the
 * timeout, utf8mb4, the session setup, LOCAL INFILE and reconnect, then installs file handlers
 * bound to a guard in Impl. execute, query and stream all send one statement, report its time to
 * observer_ through Timed, and call fail on any error. LOAD DATA LOCAL goes through
 * loadDataLocalInfile: for the length of the statement it names the only file the handlers will
 * open, and clears it afterwards. Impl lives behind a unique_ptr, so the guard's address given to
 * the client stays valid when a Connection is moved.
 */
#include "db/connection.h"

#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace palvorin::db {

namespace {

// Reports a statement's time to the observer when the scope ends.
class Timed {
public:
    // Reports from its destructor, so statements that fail and throw are timed as well. sql is a
    // view and must outlive the object, which holds for each caller's parameter.
    Timed(const Connection::Observer& o, std::string_view sql) : o_(o), sql_(sql), start_(std::chrono::steady_clock::now()) {}
    ~Timed() {
        if (o_) o_(sql_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
    }

private:
    const Connection::Observer& o_;
    std::string_view sql_;
    std::chrono::steady_clock::time_point start_;
};

// Passed as MYSQL_INIT_COMMAND, so it runs on every connection the handle makes.
constexpr const char* kSessionSetup =
    "SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION', NAMES utf8mb4";

// LOAD DATA LOCAL lets the server name the file the client sends. We answer
// only for the one file the current call asked to load.
struct InfileGuard {
    std::string allowed;  // absolute, normalised; empty = refuse everything
};

// Per-transfer state. err 0 means no specific code, and msg holds the text infileError hands on.
struct InfileState {
    FILE* f = nullptr;
    int err = 0;
    char msg[256] = {0};
};

// The state is stored in *ptr before any check, so infileEnd and infileError find it on the
// refusal paths too. A request is refused with code 2 unless its canonical path equals
// guard->allowed. For example, with allowed "/srv/load/a.csv", a request for "/srv/load/b.csv"
// fails.
int infileInit(void** ptr, const char* filename, void* userdata) {
    auto* st = new InfileState;
    *ptr = st;
    auto* guard = static_cast<InfileGuard*>(userdata);
    std::error_code ec;
    const auto requested = std::filesystem::weakly_canonical(filename, ec).string();
    if (!guard || guard->allowed.empty() || ec || requested != guard->allowed) {
        st->err = 2;
        std::snprintf(st->msg, sizeof st->msg, "Laden der Datei %s nicht erlaubt", filename);
        return 1;
    }
    st->f = std::fopen(filename, "rb");
    if (!st->f) {
        st->err = errno;
        std::snprintf(st->msg, sizeof st->msg, "Datei %s kann nicht geöffnet werden (%d)", filename, errno);
        return 1;
    }
    return 0;
}

// Returns the bytes read, 0 at end of file, and -1 when no file is open or on a read error.
int infileRead(void* ptr, char* buf, unsigned int len) {
    auto* st = static_cast<InfileState*>(ptr);
    if (!st->f) return -1;
    const size_t n = std::fread(buf, 1, len, st->f);
    if (n == 0 && std::ferror(st->f)) {
        st->err = errno;
        std::snprintf(st->msg, sizeof st->msg, "Lesefehler (%d)", errno);
        return -1;
    }
    return static_cast<int>(n);
}

// Closes the file if one was opened and frees the state made in infileInit.
void infileEnd(void* ptr) {
    auto* st = static_cast<InfileState*>(ptr);
    if (st->f) std::fclose(st->f);
    delete st;
}

// Returns the stored code, or 2000 when only a message was set.
int infileError(void* ptr, char* msg, unsigned int len) {
    auto* st = static_cast<InfileState*>(ptr);
    std::snprintf(msg, len, "%s", st->msg);
    return st->err ? st->err : 2000;
}

}  // namespace

// mysql is null while closed; guard is what the installed infile handlers receive as userdata.
struct Connection::Impl {
    MYSQL* mysql = nullptr;
    InfileGuard guard;
};

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() { close(); }
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

// Any earlier handle is closed first. params_ is stored even when connecting fails. A failing
// mysql_init is reported as code 2008.
void Connection::open(const ConnectParams& params) {
    close();
    params_ = params;
    MYSQL* m = mysql_init(nullptr);
    if (!m) throw DbError(2008, "MySQL client ran out of memory");
    unsigned int timeout = 10;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m, MYSQL_INIT_COMMAND, kSessionSetup);
    unsigned int localInfile = 1;
    mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &localInfile);
    my_bool reconnect = reconnect_ ? 1 : 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &reconnect);
    // With a socket given, the host becomes "localhost" so the client takes the socket. An empty
    // host or database becomes null, so no database is selected.
    const char* socket = params.unixSocket.empty() ? nullptr : params.unixSocket.c_str();
    const char* host = params.host.empty() ? nullptr : params.host.c_str();
    if (!mysql_real_connect(m, socket ? "localhost" : host, params.user.c_str(), params.password.c_str(),
                            params.database.empty() ? nullptr : params.database.c_str(), params.port,
                            socket, 0)) {
        // The error is copied before mysql_close frees the handle that holds it.
        DbError e(mysql_errno(m), mysql_error(m));
        mysql_close(m);
        throw e;
    }
    impl_->mysql = m;
    // The handlers are installed only after a successful connect.
    mysql_set_local_infile_handler(m, infileInit, infileRead, infileEnd, infileError, &impl_->guard);
}

void Connection::close() {
    if (impl_ && impl_->mysql) {
        mysql_close(impl_->mysql);
        impl_->mysql = nullptr;
    }
}

bool Connection::isOpen() const { return impl_ && impl_->mysql != nullptr; }

// Always throws: code 2006 without a handle, otherwise the handle's own code and text with the
// statement.
void Connection::fail(std::string_view statement) {
    if (!isOpen()) throw DbError(2006, "Keine Verbindung zur Datenbank", std::string(statement));
    throw DbError(mysql_errno(impl_->mysql), mysql_error(impl_->mysql), std::string(statement));
}

std::uint64_t Connection::execute(std::string_view sql) {
    const Timed timed(observer_, sql);
    if (!isOpen()) fail(sql);
    if (mysql_real_query(impl_->mysql, sql.data(), sql.size()) != 0) fail(sql);
    // A statement that unexpectedly returns rows must not leave them pending.
    if (MYSQL_RES* res = mysql_store_result(impl_->mysql)) mysql_free_result(res);
    else if (mysql_field_count(impl_->mysql) != 0) fail(sql);
    const my_ulonglong a = mysql_affected_rows(impl_->mysql);
    // The client reports (my_ulonglong)-1 when there is no count; that is stored as 0.
    affected_ = a == static_cast<my_ulonglong>(-1) ? 0 : a;
    return affected_;
}

// Buffers the whole result. A SQL NULL becomes nullopt, and the lengths keep embedded zero bytes.
// affected_ becomes the row count, or the server's count for statements without rows.
ResultSet Connection::query(std::string_view sql) {
    const Timed timed(observer_, sql);
    if (!isOpen()) fail(sql);
    if (mysql_real_query(impl_->mysql, sql.data(), sql.size()) != 0) fail(sql);
    MYSQL_RES* res = mysql_store_result(impl_->mysql);
    if (!res) {
        if (mysql_field_count(impl_->mysql) != 0) fail(sql);
        affected_ = mysql_affected_rows(impl_->mysql);
        return {};
    }
    const unsigned nf = mysql_num_fields(res);
    std::vector<std::string> cols;
    cols.reserve(nf);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    for (unsigned i = 0; i < nf; ++i) cols.emplace_back(fields[i].name);
    std::vector<std::vector<Value>> rows;
    rows.reserve(mysql_num_rows(res));
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        std::vector<Value> row;
        row.reserve(nf);
        for (unsigned i = 0; i < nf; ++i)
            row.emplace_back(r[i] ? std::optional<std::string>(std::string(r[i], len[i])) : std::nullopt);
        rows.push_back(std::move(row));
    }
    mysql_free_result(res);
    affected_ = rows.size();
    return ResultSet(std::move(cols), std::move(rows));
}

// mysql_use_result fetches rows one at a time. Each StreamRow points into client buffers that are
// valid only during that call to fn. If fn throws, the result is freed and the exception passes
// on.
std::uint64_t Connection::stream(std::string_view sql, const std::function<void(const StreamRow&)>& fn) {
    const Timed timed(observer_, sql);
    if (!isOpen()) fail(sql);
    if (mysql_real_query(impl_->mysql, sql.data(), sql.size()) != 0) fail(sql);
    MYSQL_RES* res = mysql_use_result(impl_->mysql);
    if (!res) {
        if (mysql_field_count(impl_->mysql) != 0) fail(sql);
        return 0;
    }
    const unsigned nf = mysql_num_fields(res);
    std::uint64_t count = 0;
    try {
        while (MYSQL_ROW r = mysql_fetch_row(res)) {
            fn(StreamRow(r, mysql_fetch_lengths(res), nf));
            ++count;
        }
    } catch (...) {
        mysql_free_result(res);  // reads and drops the rest of the result
        throw;
    }
    // A fetch that ended on an error (connection lost) is not the end of the rows.
    const bool failed = mysql_errno(impl_->mysql) != 0;
    mysql_free_result(res);
    if (failed) fail(sql);
    affected_ = count;
    return count;
}

// Remembered for later opens and applied at once to an open handle.
void Connection::setAutoReconnect(bool on) {
    reconnect_ = on;
    if (!isOpen()) return;
    my_bool v = on ? 1 : 0;
    mysql_options(impl_->mysql, MYSQL_OPT_RECONNECT, &v);
}

// Multi-statement mode is on only for this call. mysql_next_result gives 0 for another result, -1
// at the end and more than 0 on error. Every result set is freed so the next statement can run.
void Connection::executeScript(std::string_view script) {
    if (!isOpen()) fail("script");
    mysql_set_server_option(impl_->mysql, MYSQL_OPTION_MULTI_STATEMENTS_ON);
    int status = mysql_real_query(impl_->mysql, script.data(), script.size());
    bool failed = status != 0;
    while (!failed) {
        if (MYSQL_RES* res = mysql_store_result(impl_->mysql)) mysql_free_result(res);
        status = mysql_next_result(impl_->mysql);
        if (status > 0) failed = true;
        if (status != 0) break;
    }
    if (failed) {
        DbError e(mysql_errno(impl_->mysql), mysql_error(impl_->mysql), "script");
        // Drain whatever the server still holds, then leave multi-statement mode.
        while (mysql_next_result(impl_->mysql) == 0) {
            if (MYSQL_RES* res = mysql_store_result(impl_->mysql)) mysql_free_result(res);
        }
        mysql_set_server_option(impl_->mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
        throw e;
    }
    mysql_set_server_option(impl_->mysql, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
}

std::string Connection::scalar(std::string_view sql) {
    ResultSet rs = query(sql);
    // With no rows or no columns the result is an empty string.
    if (rs.empty() || rs.columns().empty()) return {};
    return rs.at(0, 0).str();
}

std::uint64_t Connection::lastInsertId() const { return isOpen() ? mysql_insert_id(impl_->mysql) : 0; }

unsigned Connection::warningCount() const { return isOpen() ? mysql_warning_count(impl_->mysql) : 0; }

unsigned Connection::lastErrorCode() const { return isOpen() ? mysql_errno(impl_->mysql) : 0; }

std::string Connection::lastErrorText() const { return isOpen() ? mysql_error(impl_->mysql) : std::string(); }

std::vector<std::string> Connection::columnsOf(std::string_view table) {
    // limit 0 returns only the column names, with no rows.
    ResultSet rs = query("select * from " + ident(table) + " limit 0");
    return rs.columns();
}

// Lists the columns with a line break after every tenth. For 12 columns that gives "a,…,j,\nk,l",
// since i == 10 adds ",\n".
std::string Connection::loadDataStatement(const std::filesystem::path& file, std::string_view table,
                                          const std::vector<std::string>& columns) {
    std::string path = file.generic_string();
    std::string sql = "LOAD DATA LOCAL INFILE " + q(path) + " INTO TABLE " + ident(table) + "\n";
    // The load files are written in Windows-1252 with backslash escapes for
    // the separator, backslash, CR and LF inside values.
    sql += "CHARACTER SET latin1\n";
    sql += "FIELDS TERMINATED BY \";\" ESCAPED BY \"\\\\\"\n";
    sql += "LINES TERMINATED BY \"\\n\"\n";
    sql += "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += (i % 10 == 0) ? ",\n" : ",";
        sql += ident(columns[i]);
    }
    sql += ");";
    return sql;
}

// The file must lie inside loadRoot once both are canonical. For root /srv/load, the file
// /srv/load/x/a.csv gives x/a.csv and passes; /srv/other.csv gives ../other.csv and throws code
// 2000.
std::uint64_t Connection::loadDataLocalInfile(const std::filesystem::path& file,
                                              const std::filesystem::path& loadRoot, std::string_view table,
                                              const std::vector<std::string>& columns) {
    std::error_code ec;
    const auto abs = std::filesystem::weakly_canonical(file, ec);
    const auto root = std::filesystem::weakly_canonical(loadRoot, ec);
    auto rel = abs.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == ".." || rel.is_absolute())
        throw DbError(2000, "Ladedatei " + file.string() + " liegt nicht im Ladeverzeichnis " + loadRoot.string());
    const std::string sql = loadDataStatement(abs, table, columns);
    // The statement names abs itself, so the path the server asks for canonicalises to this same
    // string. allowed is cleared afterwards whether execute succeeds or throws.
    impl_->guard.allowed = abs.string();
    try {
        execute(sql);
    } catch (...) {
        impl_->guard.allowed.clear();
        throw;
    }
    impl_->guard.allowed.clear();
    return affected_;
}

}  // namespace palvorin::db
