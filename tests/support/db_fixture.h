#pragma once
// A clean database on a real MariaDB server for every test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/connection.h"

namespace palvorin::test {

// The checkout's top folder (for sql/ and fixtures).
std::filesystem::path sourceDir();

// How to reach the test server: PALVORIN_TEST_SOCKET, or PALVORIN_TEST_HOST,
// _PORT, _USER, _PASSWORD; with neither, a private server is started once.
db::ConnectParams serverParams();

// Creates a fresh database with schema and site defaults and drops it again.
class ScratchDatabase {
public:
    explicit ScratchDatabase(bool withDefaults = true);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    db::ConnectParams params() const;  // connects into the scratch database
    db::Connection& conn() { return conn_; }

private:
    std::string name_;
    db::Connection admin_;
    db::Connection conn_;
};

class DbTest : public ::testing::Test {
protected:
    void SetUp() override { db_ = std::make_unique<ScratchDatabase>(); }
    void TearDown() override { db_.reset(); }
    db::Connection& conn() { return db_->conn(); }
    ScratchDatabase& scratch() { return *db_; }

private:
    std::unique_ptr<ScratchDatabase> db_;
};

}  // namespace palvorin::test
