/*
 * Gives each processing test a fresh database from DbTest, a Fixture builder, an Overview, a
 * Rebuild that works on that Overview, and a Context that joins the connection, the
 * gauge-recording operator, the in-memory event log and a user name. Rebuild is built on the
 * Overview and the Context on op and log, so TearDown releases them in the reverse order of SetUp
 * before the database goes. The query helpers read the first cell of one row from the working
 * tables and return nullopt when there is no row or the cell is NULL.
 */
#pragma once
// Shared set-up of the processing tests: a clean database, the fixture
// builders, a scripted operator and the rebuild controller.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "fixtures.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "processing/overview.h"
#include "processing/rebuild.h"
#include "scripted_operator.h"

namespace palvorin::test {

// Keeps every gauge position, in order.
class GaugeOperator : public ScriptedOperator {
public:
    // The position is stored before the call is forwarded, so tests can check the order of gauge
    // steps while the scripted behaviour still runs.
    void progress(int position, int max, std::string_view text) override {
        positions.push_back(position);
        ScriptedOperator::progress(position, max, text);
    }
    std::vector<int> positions;
};

class ProcessingTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        fx = std::make_unique<Fixture>(conn());
        overview = std::make_unique<processing::Overview>(conn());
        // The Rebuild holds the Overview it is given, so the Overview has to outlive it; TearDown
        // keeps that order.
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        ctx.reset(new foundation::Context{.db = conn(), .op = op, .log = log, .userName = "test"});
    }
    void TearDown() override {
        // Released in the reverse order of SetUp: the context first, then rebuild, overview and
        // fixture, and the connection last in DbTest::TearDown.
        ctx.reset();
        rebuild.reset();
        overview.reset();
        fx.reset();
        DbTest::TearDown();
    }

    Fixture& f() { return *fx; }

    // Requests a rebuild in the given mode and level.
    processing::RebuildOutcome run(int mode = 0, const std::string& level = "0") {
        // Mode and level are set before request, so every call starts from the values passed here
        // and not from those of an earlier run.
        rebuild->setMode(mode);
        rebuild->setLevel(level);
        return rebuild->request(*ctx);
    }

    std::optional<int> intOrNull(const std::string& sql) {
        const db::ResultSet rs = conn().query(sql);
        // Only the first cell of the first row is read; an empty result and a NULL there both give
        // nullopt.
        if (rs.empty() || rs.at(0, 0).isNull()) return std::nullopt;
        return static_cast<int>(rs.at(0, 0).toInt());
    }
    // Status of the real (imported) sample row of a crate and bottle.
    std::optional<int> sampleStatus(const std::string& kasten, int flnr) {
        // status_fla=0 picks the imported rows, and placeholderStatus below uses 1; when several
        // rows match, the one with the lowest lfdnr is taken.
        return intOrNull("select status from work_mkg where status_fla=0 and kasten=" + db::q(kasten) +
                         " and flnr=" + db::n(flnr) + " order by lfdnr limit 1");
    }
    std::optional<int> placeholderStatus(const std::string& kasten, int flnr) {
        return intOrNull("select status from work_mkg where status_fla=1 and kasten=" + db::q(kasten) +
                         " and flnr=" + db::n(flnr) + " order by lfdnr limit 1");
    }
    std::optional<int> analysisStatus(const std::string& batch, int flnr) {
        return intOrNull("select status from work_msc where batch=" + db::q(batch) + " and flnr=" + db::n(flnr) +
                         " order by lfdnr limit 1");
    }
    std::optional<int> farmStatus(std::int64_t block) {
        return intOrNull("select status from work_betriebe where block=" + db::n(block));
    }
    std::optional<int> farmCode(std::int64_t block) {
        return intOrNull("select fcode from work_betriebe where block=" + db::n(block));
    }
    // Overview status of the farm line of a block.
    std::optional<int> overviewStatus(std::int64_t block) {
        // Ordering by zeile1 descending puts the farm line of the block first, and id settles
        // ties.
        return intOrNull("select status_betr from work_batch_neu where block=" + db::n(block) +
                         " order by zeile1 desc, id limit 1");
    }
    // Reads the first cell without a check, so it suits count(*) queries, which always return one
    // row.
    int count(const std::string& sql) { return static_cast<int>(conn().query(sql).at(0, 0).toInt()); }

    GaugeOperator op;
    foundation::MemoryEventLog log;
    std::unique_ptr<Fixture> fx;
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    std::unique_ptr<foundation::Context> ctx;
};

}  // namespace palvorin::test
