/*
 * Builds the shared fixture for the import tests on top of DbTest. Each test gets a fresh
 * temporary folder whose "daten" subfolder is registered as a directory row of kind 14, and
 * DateiRuhe is set to 0. The test also gets a Context wired to the test connection, the scripted
 * operator and the in-memory log, with a fixed clock. SetUp must run before any helper that calls
 * conn() or ctx(). TearDown checks the operator, drops the context and removes the folder before
 * the database fixture tears down.
 */
#pragma once
// A site for the import tests: a scratch database with data path and source
// directories in a temporary folder, an operator that expects its texts, and
// a log that keeps the entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "local_time.h"
#include "db_fixture.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "import/loadfile.h"
#include "platform/codec.h"
#include "scripted_operator.h"
#include "temp_dir.h"

namespace palvorin::test {

class ImportSiteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir_ = makeTempDir();
        data_ = dir_ / "daten";
        std::filesystem::create_directories(data_);
        addDirectory(14, data_.string(), "", "N");
        // Every paramverarb row gets DateiRuhe=0 before any import runs, so each test starts from
        // the same value.
        conn().execute("update paramverarb set DateiRuhe=0");
        ctx_ = std::make_unique<foundation::Context>(foundation::Context{.db = conn(), .op = op, .log = log, .userName = "TEST"});
        // The clock is replaced with a fixed local time, so file names and log texts built from it
        // are the same on every run.
        ctx_->now = [] { return test::localTime(2024, 3, 8, 9, 30, 5); };
    }
    void TearDown() override {
        op.verify();
        ctx_.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown, so
        // DbTest::TearDown still runs.
        std::filesystem::remove_all(dir_, ec);
        DbTest::TearDown();
    }

    // A source directory row; returns the folder (created).
    std::filesystem::path source(int kind, const std::string& name, const std::string& filter = "*.*",
                                 const std::string& mitVerz = "N") {
        const auto p = dir_ / name;
        std::filesystem::create_directories(p);
        addDirectory(kind, p.string(), filter, mitVerz);
        return p;
    }

    void addDirectory(int kind, const std::string& path, const std::string& filter, const std::string& mitVerz) {
        // Each row gets bezeichnung "Test" and folge 1; text values pass through db::q and the
        // kind through db::n as the SQL string is built.
        conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(" +
                       db::q("Test") + "," + db::q(path) + ",1," + db::q(filter) + "," + db::n(kind) + "," +
                       db::q(mitVerz) + ")");
    }

    static void writeFile(const std::filesystem::path& p, const std::string& bytes) {
        // Binary mode writes the bytes unchanged, so "\r\n" line ends and code-page bytes reach
        // the file exactly as given.
        std::ofstream out(p, std::ios::binary);
        out << bytes;
    }

    // The values of every line of a load file.
    static std::vector<std::vector<std::string>> loadLines(const std::filesystem::path& p) {
        std::vector<std::vector<std::string>> out;
        // The outer vector keeps the file's line order; each inner vector holds the values that
        // parseLoadLine split from one line.
        for (const auto& l : platform::readLines(p)) out.push_back(import::parseLoadLine(l));
        return out;
    }

    // Expects the query to yield a single value that std::stoll can read; a non-numeric value
    // makes stoll throw.
    std::int64_t number(const std::string& sql) { return std::stoll(conn().scalar(sql)); }

    foundation::Context& ctx() { return *ctx_; }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& tmp() const { return dir_; }
    // work and load lie under the data folder and are not created here; the import code is
    // expected to make them.
    std::filesystem::path work() const { return data_ / "work"; }
    std::filesystem::path load() const { return data_ / "load"; }

    ScriptedOperator op;
    foundation::MemoryEventLog log;

private:
    std::filesystem::path dir_, data_;
    std::unique_ptr<foundation::Context> ctx_;
};

}  // namespace palvorin::test
