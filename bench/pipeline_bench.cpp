// Full rebuild (mode 0) against a bare LOAD DATA of the same rows.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/pipeline_bench --socket /tmp/palvorin-bench/mysqld.sock [--sizes 10000,50000,100000]
//                              [--repeat N] [--slow SECONDS] [--keep 1]
//   build/bench/pipeline_bench --socket ... --repeats 2800,5600,11200
//
// Each size gets a fresh database "palvorin_bench" with schema and defaults;
// with --repeat the best of N runs counts (the machine is shared); --keep
// leaves the last database for EXPLAIN.
// --slow lists the statements of the last run that took longer (slow log).
// --repeats runs instead one crate of 50 samples against an analyser file of
// that many records that repeat the crate's 50 bottles, every record outside
// the pH limits (a mutated or re-sent file): the time must grow linearly.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "db/connection.h"
#include "foundation/operator.h"
#include "processing/pipeline.h"
#include "bench_support.h"
#include "row_generator.h"

using namespace palvorin;
using bench::Clock;
using bench::QuietOperator;
using bench::seconds;

namespace {

// Counts come from the generator's tallies, not from the database. Load and rebuild are wall-clock
// seconds; with --repeat each keeps its own minimum, so the two values may come from different
// runs.
struct Result {
    std::size_t samples, analyses, farms, crates;
    double load, rebuild;
};

// Set in main and read by both run functions. freshDatabase drops any earlier palvorin_bench
// before creating it, so only the last run's database survives when this is true.
bool keepDatabase = false;

// Returns a second connection whose default database is palvorin_bench, with the schema loaded.
// admin stays on the server default and later handles the global settings and the final drop.
db::Connection freshDatabase(db::Connection& admin, const db::ConnectParams& server) {
    admin.execute("drop database if exists palvorin_bench");
    admin.execute("create database palvorin_bench");
    db::ConnectParams p = server;
    p.database = "palvorin_bench";
    db::Connection conn;
    conn.open(p);
    bench::loadSchema(conn);
    return conn;
}

// The slow log is switched off first, so this listing query and anything after it add no entries.
// The 40 slowest entries are printed with their SQL flattened to one line and cut at 160
// characters.
void listSlowStatements(db::Connection& admin) {
    admin.execute("set global slow_query_log=0");
    const db::ResultSet rs = admin.query(
        "select query_time, rows_examined, left(replace(convert(sql_text using utf8mb4), '\\n', ' '), 160) "
        "from mysql.slow_log order by query_time desc limit 40");
    for (const auto& r : rs.rows())
        std::printf("    %s s  %10s rows  %s\n", r[0].str().c_str(), r[1].str().c_str(), r[2].str().c_str());
}

// Output goes to the mysql.slow_log table, old entries are cleared, and the threshold is set
// before logging is switched on, so entries from earlier runs are gone when the rebuild starts.
void startSlowLog(db::Connection& admin, db::Connection& conn, double slow) {
    admin.execute("set global log_output='TABLE'");
    admin.execute("truncate mysql.slow_log");
    admin.execute("set global long_query_time=" + db::n(slow));
    admin.execute("set global slow_query_log=1");
    conn.open(conn.params());  // the session takes long_query_time at connect
}

// Full rebuild of one crate (a number with a valid check digit) against `records` analysis rows repeating its bottles.
double runRepeats(const db::ConnectParams& server, std::size_t records, double slow) {
    // One farm row, one crate '10000' holding bottles 1 to 50, and `records` analysis rows for
    // that crate. The crate passes validCheckDigit, since 1 × 32 = 32 and 32 % 11 = 10. Record i
    // goes to bottle i % 50 + 1, so 120 records give bottles 1 to 20 three times each and bottles
    // 21 to 50 twice each.
    db::Connection admin;
    admin.open(server);
    db::Connection conn = freshDatabase(admin, server);
    conn.execute("insert into work_betriebe (BETRIEB, AE, PRD, PRD_orig, PRM, PRS, PRI, MFR, block, Status, fcode, "
                 "EDVNR, NameBS, batchart) values ('276091000001','01','2024-03-01','20240301','A','S','4','2',1,0,0,"
                 "10001,'Hof 1',2)");
    std::string rows;
    for (int b = 1; b <= 50; ++b)
        rows += std::string(rows.empty() ? "" : ",") + "(1,'276091000001','01'," + db::n(b) + ",'10000','880033','250'," +
                db::q("DE09" + std::to_string(100000000 + b)) + ",'20240301','0',30,'1',0)";
    conn.execute("insert into work_mkg (Block, BNBS, AE, FLNR, KASTEN, ENTITY, MK, OHR, PDatum, PRKZ, Status, UpdKz, "
                 "Status_fla) values " + rows);
    rows.clear();
    // Rows go out in batches: a statement is sent once its value list passes 200000 characters, or
    // at the last record, so no single insert grows with `records`.
    for (std::size_t i = 0; i < records; ++i) {
        rows += std::string(rows.empty() ? "" : ",") + "(2,'10000'," + db::n(static_cast<int>(i % 50) + 1) +
                ",'340','412','480','150','800','T',30,'3','MSC1','2024-03-02')";
        if (rows.size() > 200000 || i + 1 == records) {
            conn.execute("insert into work_msc (Block, BATCH, FLNR, EP, FP, LP, ZZ, PHID, fourier, Status, updkz, GName, "
                         "UDAT) values " + rows);
            rows.clear();
        }
    }
    // Only the rebuild is timed; inserting the rows and switching on the slow log both happen
    // before t0.
    if (slow > 0) startSlowLog(admin, conn, slow);
    QuietOperator op;
    processing::RunState state;
    state.mode = processing::mode::Full;
    const auto t0 = Clock::now();
    processing::Pipeline(conn, op).run(state);
    const auto t1 = Clock::now();
    if (slow > 0) listSlowStatements(admin);
    // Every record here carries PHID '800' with fourier 'T'. Any analysis row that still holds a
    // non-empty fp after the rebuild is reported on stderr, but the timing is still returned.
    const std::string kept = conn.scalar("select count(*) from work_msc where fp<>''");
    if (kept != "0") std::fprintf(stderr, "%s rows outside the pH limits kept their values\n", kept.c_str());
    if (!keepDatabase) admin.execute("drop database palvorin_bench");
    return seconds(t0, t1);
}

// Generates the rows into a temporary folder and inserts the farm and master rows untimed. It then
// times the bare LOAD DATA of both files (load) separately from the full rebuild (rebuild), and
// removes the folder at the end.
Result runSize(const db::ConnectParams& server, std::size_t size, double slow) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "palvorin-bench-rows";
    std::filesystem::create_directories(dir);
    const bench::GeneratedRows rows = bench::generateRows(size, dir);

    db::Connection admin;
    admin.open(server);
    db::Connection conn = freshDatabase(admin, server);
    for (const auto& s : rows.statements) conn.execute(s);

    const auto t0 = Clock::now();
    conn.loadDataLocalInfile(rows.mkgFile, dir, "work_mkg", rows.mkgColumns);
    conn.loadDataLocalInfile(rows.mscFile, dir, "work_msc", rows.mscColumns);
    const auto t1 = Clock::now();

    if (slow > 0) startSlowLog(admin, conn, slow);
    QuietOperator op;
    processing::RunState state;
    state.mode = processing::mode::Full;
    const auto t2 = Clock::now();
    processing::Pipeline(conn, op).run(state);
    const auto t3 = Clock::now();

    if (slow > 0) listSlowStatements(admin);
    // The generator counts every sample it wrote, duplicates included. Fewer rows in work_mkg than
    // that is reported on stderr, and the result is still returned.
    const std::size_t loaded = static_cast<std::size_t>(std::stoll(conn.scalar("select count(*) from work_mkg")));
    if (loaded < rows.samples) std::fprintf(stderr, "only %zu of %zu samples loaded\n", loaded, rows.samples);
    if (!keepDatabase) admin.execute("drop database palvorin_bench");
    std::filesystem::remove_all(dir);
    return {rows.samples, rows.analyses, rows.farms, rows.crates, seconds(t0, t1), seconds(t2, t3)};
}

}  // namespace

int main(int argc, char** argv) {
    db::ConnectParams server;
    server.user = "root";
    std::vector<std::size_t> sizes = {10000, 50000, 100000};
    std::vector<std::size_t> repeats;
    double slow = 0;
    int repeat = 1;
    if (const char* s = std::getenv("PALVORIN_BENCH_SOCKET")) server.unixSocket = s;
    // Options are read as flag-value pairs. --sizes and --repeats take comma-separated counts that
    // replace their defaults, and an unknown flag ends with status 2. A --socket flag overrides
    // PALVORIN_BENCH_SOCKET.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--socket") server.unixSocket = v;
        else if (a == "--slow") slow = std::stod(v);
        else if (a == "--repeat") repeat = std::max(1, std::stoi(v));
        else if (a == "--keep") keepDatabase = v != "0";
        else if (a == "--sizes" || a == "--repeats") {
            auto& list = a == "--sizes" ? sizes : repeats;
            list.clear();
            std::stringstream ss(v);
            for (std::string item; std::getline(ss, item, ',');) list.push_back(std::stoul(item));
        } else {
            std::cerr << "unknown option " << a << '\n';
            return 2;
        }
    }
    if (server.unixSocket.empty()) {
        std::cerr << "usage: pipeline_bench --socket DIR/mysqld.sock [--sizes 10000,50000,100000] [--slow SECONDS]\n";
        return 2;
    }
    // When --repeats is given, only the repeat test runs and --sizes is ignored.
    if (!repeats.empty()) {
        std::printf("%10s %12s\n", "records", "rebuild s");
        for (std::size_t n : repeats) {
            double best = runRepeats(server, n, slow);
            // Only the first run of each size passes the slow threshold; the repeats pass 0, so
            // any slow listing comes from that first run.
            for (int i = 1; i < repeat; ++i) best = std::min(best, runRepeats(server, n, 0));
            std::printf("%10zu %12.2f\n", n, best);
            std::fflush(stdout);
        }
        return 0;
    }
    std::vector<Result> results;
    std::printf("%10s %10s %7s %7s %10s %12s %8s\n", "samples", "analyses", "farms", "crates", "load s", "rebuild s",
                "ratio");
    for (std::size_t n : sizes) {
        Result r = runSize(server, n, slow);
        for (int i = 1; i < repeat; ++i) {
            const Result again = runSize(server, n, 0);
            r.load = std::min(r.load, again.load);
            r.rebuild = std::min(r.rebuild, again.rebuild);
        }
        results.push_back(r);
        std::printf("%10zu %10zu %7zu %7zu %10.2f %12.2f %8.1f\n", r.samples, r.analyses, r.farms, r.crates, r.load,
                    r.rebuild, r.rebuild / r.load);
        std::fflush(stdout);
    }
    // Prints every pair where one size has about twice the samples of another, within i/20 either
    // way, since duplicate bottles can push the generated count past the size asked for. For 50000
    // the window is 97500 to 102500. The printed figure is the ratio of the rebuild times.
    for (std::size_t i = 0; i < results.size(); ++i)
        for (std::size_t j = 0; j < results.size(); ++j)
            if (results[j].samples >= 2 * results[i].samples - results[i].samples / 20 &&
                results[j].samples <= 2 * results[i].samples + results[i].samples / 20)
                std::printf("growth %zu -> %zu samples: %.2fx\n", results[i].samples, results[j].samples,
                            results[j].rebuild / results[i].rebuild);
    return 0;
}
