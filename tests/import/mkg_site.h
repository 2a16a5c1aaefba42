/*
 * Sets up a temporary import site on top of DbTest. SetUp creates data, source and export folders
 * and registers them in verzeichnisse, seeds parameters and two waiting farms, and builds an event
 * log and a Context whose clock is fixed at 11 March 2024, 10:00. Tests fill the source folder
 * with deliver or putFile and call run. They then inspect logdaten, the MKG.CSV load file and
 * folder listings. TearDown checks the operator script first, then frees the context before the
 * log it was given, and deletes the folder.
 */
#pragma once
// A station for the sample-import tests: scratch database, data path, source
// and export folders in a temporary folder, the database event log, and the
// delivery generator to fill the source folder.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "local_time.h"
#include "db_fixture.h"
#include "foundation/context.h"
#include "foundation/eventlog_db.h"
#include "gendata/adis_writer.h"
#include "gendata/model.h"
#include "import/loadfile.h"
#include "import/mkg_import.h"
#include "platform/codec.h"
#include "scripted_operator.h"
#include "temp_dir.h"

namespace palvorin::test {

// One logdaten row as logRows reads it; the defaulted == lets tests compare whole vectors of rows
// with EXPECT_EQ.
struct LogRow {
    int art = 0;
    int action = 0;
    std::int64_t block = 0;
    std::string t1, t2, t3, t4;
    bool operator==(const LogRow&) const = default;
};

// Prints a row in initializer form, so a failed comparison shows values that can be pasted back as
// an expected LogRow.
inline std::ostream& operator<<(std::ostream& os, const LogRow& r) {
    return os << "{" << r.art << ", " << r.action << ", " << r.block << ", \"" << r.t1 << "\", \"" << r.t2
              << "\", \"" << r.t3 << "\", \"" << r.t4 << "\"}";
}

class MkgSiteTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir_ = makeTempDir();
        data_ = dir_ / "daten";
        source_ = dir_ / "eingang";
        export_ = dir_ / "export";
        // The folders exist before they are registered, so the import finds each configured path
        // present.
        for (const auto& p : {data_, source_, export_}) std::filesystem::create_directories(p);
        // Only the source folder, kind 1, gets a file filter, and kind 1 is the kind run passes to
        // runMkgImport.
        addDirectory(14, data_.string(), "");
        addDirectory(1, source_.string(), "*.mkg");
        addDirectory(15, export_.string(), "");
        conn().execute("update paramverarb set KdNr=\"4711\", DateiRuhe=0");
        // Farms of an address file wait in the master data with EDVNR 0, as at every site.
        conn().execute("insert into stamm_adr(EDVNR, KURZBEZ, BS, BN, EU, AE, NachK) values"
                       "(0, \"Gut Größlingen\", \"300000071\", \"10000071\", \"\", \"01\", \"O\"),"
                       "(0, \"Hof Bärenwäldle\", \"300000072\", \"10000072\", \"\", \"01\", \"H\")");
        // ctx_ receives *log_, so the log is built first and TearDown releases the two in reverse
        // order.
        log_ = std::make_unique<foundation::DbEventLog>(scratch().params(), op);
        ctx_ = std::make_unique<foundation::Context>(foundation::Context{.db = conn(), .op = op, .log = *log_, .userName = "TEST"});
        // A fixed clock keeps generated names stable; stem depends on this date.
        ctx_->now = [] { return test::localTime(2024, 3, 11, 10); };
    }
    void TearDown() override {
        // Checked before anything is torn down, so operator expectations left unmet fail the test
        // that set them.
        op.verify();
        ctx_.reset();
        log_.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(dir_, ec);
        DbTest::TearDown();
    }

    void addDirectory(int kind, const std::string& path, const std::string& filter) {
        conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(" +
                       db::q("Test") + "," + db::q(path) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
    }

    // The files and master data of a delivery.
    void deliver(const gendata::Delivery& d) {
        gendata::writeSampleFiles(d, source_);
        for (const auto& s : gendata::masterDataStatements(d)) conn().execute(s);
    }
    void putFile(const std::string& name, const std::vector<std::string>& utf8Lines) {
        // Binary mode stops newline translation, so every line, the last included, ends in exactly
        // CR LF after its text is converted from UTF-8 to CP1252.
        std::ofstream out(source_ / name, std::ios::binary);
        for (const auto& l : utf8Lines) out << platform::utf8ToCp1252(l) << "\r\n";
    }

    import::MkgImportResult run(const import::MkgImportOptions& options = {}) {
        return import::runMkgImport(*ctx_, 1, options);
    }

    // Action 0 returns every row; any other value keeps only that aktions_id, in sort_id order.
    std::vector<LogRow> logRows(int action = 0) {
        std::string sql = "select art_id, aktions_id, Block, Text1, Text2, Text3, Text4 from logdaten";
        if (action) sql += " where aktions_id=" + std::to_string(action);
        const auto rs = conn().query(sql + " order by sort_id");
        std::vector<LogRow> out;
        for (std::size_t r = 0; r < rs.rowCount(); ++r)
            out.push_back({int(rs.at(r, 0).toInt()), int(rs.at(r, 1).toInt()), rs.at(r, 2).toInt(), rs.at(r, 3).str(),
                           rs.at(r, 4).str(), rs.at(r, 5).str(), rs.at(r, 6).str()});
        return out;
    }

    // The lines of "MKG.CSV", each by work_mkg column name.
    std::vector<std::map<std::string, std::string>> mkgLines() {
        const auto cols = conn().columnsOf("work_mkg");
        std::vector<std::map<std::string, std::string>> out;
        const auto file = load() / "MKG.CSV";
        // A run that wrote no MKG.CSV yields an empty list rather than a failure.
        if (!std::filesystem::exists(file)) return out;
        for (const auto& l : platform::readLines(file)) {
            const auto values = import::parseLoadLine(l);
            // A count mismatch is reported, but the line is still mapped up to the shorter of the
            // two lists.
            EXPECT_EQ(values.size(), cols.size()) << l;
            std::map<std::string, std::string> m;
            for (std::size_t i = 0; i < cols.size() && i < values.size(); ++i) m[cols[i]] = values[i];
            out.push_back(std::move(m));
        }
        return out;
    }

    static std::vector<std::string> names(const std::filesystem::path& dir) {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error_code overload a missing folder gives an empty list; sorting makes results
        // independent of directory order.
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // std::stoll throws if the query returns no number, which ends the test with an exception.
    std::int64_t number(const std::string& sql) { return std::stoll(conn().scalar(sql)); }

    std::filesystem::path work() const { return data_ / "work"; }
    std::filesystem::path archive() const { return data_ / "archiv"; }
    std::filesystem::path rejected() const { return data_ / "fehler"; }
    std::filesystem::path puffer() const { return data_ / "puffer"; }
    std::filesystem::path load() const { return data_ / "load"; }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& source() const { return source_; }
    const std::filesystem::path& exportRoot() const { return export_; }
    foundation::Context& ctx() { return *ctx_; }

    // The work-file stem of the n-th number reserved on a fresh site (konst.BlockNr starts at 1).
    static std::string stem(std::int64_t n) {
        char buf[32];
        // The clock's date followed by n+1 in six digits: stem(0) gives "20240311000001" and
        // stem(41) gives "20240311000042".
        std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(n + 1));
        return std::string("20240311") + buf;
    }

    // Public so tests can script expected operator messages; TearDown verifies it.
    ScriptedOperator op;

private:
    std::filesystem::path dir_, data_, source_, export_;
    std::unique_ptr<foundation::DbEventLog> log_;
    std::unique_ptr<foundation::Context> ctx_;
};

}  // namespace palvorin::test
