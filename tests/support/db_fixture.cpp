/*
 * Provides each test with its own empty database on a MariaDB server, and finds the checkout
 * folder and the server connection from environment variables. serverParams resolves the
 * connection once per process, starting a private server if nothing else is configured.
 * ScratchDatabase builds on it: an admin connection creates a uniquely named database, and a
 * second connection loads the cached schema and defaults scripts into it. The destructor drops the
 * database again.
 */
#include "db_fixture.h"

#include <unistd.h>

#include <atomic>
#include <map>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace palvorin::test {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable gives an empty string, so callers test with empty() and cannot tell unset
    // from set-but-empty.
    return v ? v : "";
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Schema and defaults are read once per process.
const std::string& script(const char* file) {
    static std::mutex m;
    static std::map<std::string, std::string> cache;
    std::lock_guard lock(m);
    auto it = cache.find(file);
    if (it == cache.end()) it = cache.emplace(file, readFile(sourceDir() / "sql" / file)).first;
    return it->second;
}

}  // namespace

std::filesystem::path sourceDir() {
    const std::string s = env("PALVORIN_SOURCE_DIR");
    if (!s.empty()) return s;
    return PALVORIN_SOURCE_DIR_DEFAULT;
}

db::ConnectParams serverParams() {
    static std::once_flag once;
    static db::ConnectParams params;
    std::call_once(once, [] {
        params.user = env("PALVORIN_TEST_USER").empty() ? "root" : env("PALVORIN_TEST_USER");
        params.password = env("PALVORIN_TEST_PASSWORD");
        if (!env("PALVORIN_TEST_HOST").empty()) {
            params.host = env("PALVORIN_TEST_HOST");
            // A host setting takes precedence over any socket setting. std::stoi throws on a
            // non-numeric port, and since call_once does not mark a throwing call as done, a later
            // call tries again.
            params.port = env("PALVORIN_TEST_PORT").empty() ? 3306 : std::stoi(env("PALVORIN_TEST_PORT"));
            return;
        }
        std::string sock = env("PALVORIN_TEST_SOCKET");
        if (sock.empty()) {
            // The folder is per user id, so several users on one machine each get a separate
            // private server.
            const std::string dir = "/tmp/palvorin-testdb-" + std::to_string(getuid());
            const std::string cmd = (sourceDir() / "scripts" / "dbserver.sh").string() + " start " + dir;
            if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot start test server: " + cmd);
            sock = dir + "/mysqld.sock";
        }
        params.unixSocket = sock;
    });
    return params;
}

ScratchDatabase::ScratchDatabase(bool withDefaults) {
    static std::atomic<int> counter{0};
    // The pid plus a per-process counter keeps names apart between concurrent test processes and
    // between fixtures in one process, e.g. "pt_4321_0", then "pt_4321_1".
    name_ = "pt_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    admin_.open(serverParams());
    // Dropping first clears a database left behind by an earlier process that had the same pid.
    admin_.execute("drop database if exists " + name_);
    admin_.execute("create database " + name_ + " character set utf8mb4");
    conn_.open(params());
    conn_.executeScript(script("schema.sql"));
    if (withDefaults) conn_.executeScript(script("defaults.sql"));
}

ScratchDatabase::~ScratchDatabase() {
    // The scratch connection is closed before the drop. Drop errors are swallowed so the
    // destructor never throws during test teardown.
    conn_.close();
    try {
        admin_.execute("drop database if exists " + name_);
    } catch (...) {
    }
}

db::ConnectParams ScratchDatabase::params() const {
    db::ConnectParams p = serverParams();
    p.database = name_;
    return p;
}

}  // namespace palvorin::test
