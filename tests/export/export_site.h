#pragma once
// A station for the export tests: a scratch database with the site's
// directories in a temporary folder (data path, export root, program folder
// with sql/, sample and analyser sources), the database event log, the
// fixture builders, the overview and its rebuild, and helpers to deliver a
// generated day, import it and look at what the export wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "export/command.h"
#include "fixtures.h"
#include "foundation/context.h"
#include "foundation/eventlog_db.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "processing/overview.h"
#include "processing/rebuild.h"
#include "scripted_operator.h"

namespace palvorin::test {

class ExportSite {
public:
    ExportSite();
    ~ExportSite();
    ExportSite(const ExportSite&) = delete;
    ExportSite& operator=(const ExportSite&) = delete;

    db::Connection& conn() { return db_.conn(); }
    ScratchDatabase& scratch() { return db_; }
    foundation::Context& ctx() { return *ctx_; }
    Fixture& f() { return fixture_; }
    processing::Rebuild& rebuild() { return *rebuild_; }

    const std::filesystem::path& root() const { return dir_; }
    std::filesystem::path data() const { return dir_ / "daten"; }
    std::filesystem::path buffer() const { return dir_ / "daten" / "puffer"; }
    std::filesystem::path exportRoot() const { return dir_ / "export"; }
    std::filesystem::path program() const { return dir_ / "programm"; }
    std::filesystem::path samples() const { return dir_ / "quelle" / "proben"; }
    std::filesystem::path analyses() const { return dir_ / "quelle" / "analysen"; }

    // A master row (stamm_adr) with BS and AE; more columns by name.
    void master(std::int64_t edvnr, const std::string& bs, const std::map<std::string, std::string>& more = {});
    // A finished farm: master row, farm row of the block, one matched crate
    // of `bottles` bottles. Returns the crate number.
    std::string finishedFarm(std::int64_t block, std::int64_t edvnr, const std::string& bs,
                             const std::map<std::string, std::string>& farmColumns = {},
                             const std::map<std::string, std::string>& masterColumns = {}, int bottles = 3);
    // A crate number that passes the check rule, new with every call.
    std::string nextCrate();
    void param(const std::string& column, const std::string& text);
    // A full rebuild (mode 0).
    void rebuildAll();

    // A generated delivery's sample, analyser and master data, ready to import.
    void deliver(const gendata::Delivery& d);
    // The combined import and its rebuild (messages tolerated).
    void importAll();
    // Block -> status_betr of every farm line.
    std::map<std::int64_t, int> farmStatuses();

    exporting::ExportOptions options();
    exporting::ExportOutcome exportNow(exporting::ExportHost* host = nullptr,
                                       const exporting::ExportOptions* options = nullptr);

    // Every file under the export root, as a path relative to it ("qob/LH_4711_1.ads").
    std::set<std::string> exportFiles() const;
    // Every exported file passes the ADIS check (a query file its own rules).
    void expectFilesValid() const;
    // The lines of a file (raw bytes, without CR LF).
    std::vector<std::string> lines(const std::filesystem::path& file) const;

    std::int64_t number(const std::string& sql) { return std::stoll(conn().scalar(sql)); }
    // logdaten entries of an action: Block, Text1..Text4 joined by "|".
    std::vector<std::string> logEntries(int action);

    ScriptedOperator op;

private:
    std::filesystem::path dir_;
    ScratchDatabase db_;
    std::unique_ptr<foundation::DbEventLog> log_;
    std::unique_ptr<foundation::Context> ctx_;
    Fixture fixture_;
    std::unique_ptr<processing::Overview> overview_;
    std::unique_ptr<processing::Rebuild> rebuild_;
    int crate_ = 10000;
};

// A clean day for the export: every farm without fault, every bottle
// analysed and with a yield, no robot farms.
gendata::Delivery cleanDelivery(int farms, int samplesPerFarm, std::uint64_t seed, const std::string& today = "20240311");

// The analyser batches of a delivery without faults.
struct CleanAnalyses {
    static gendata::MscOptions options(std::uint64_t seed);
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override { site_ = std::make_unique<ExportSite>(); }
    void TearDown() override { site_.reset(); }
    ExportSite& site() { return *site_; }

private:
    std::unique_ptr<ExportSite> site_;
};

}  // namespace palvorin::test
