// The sample display of a 200-sample farm in a day of 100,000 samples:
// building it, loading each view, writing back 20 staged corrections, each
// command of the sample list and the bottle shift on a 50-bottle crate, an
// EXPLAIN of every statement these send (no whole scan of work_mkg or
// work_msc), and the data reorganisation beside a full rebuild. The
// overview's tools on the same day: quick filters, status views and title
// sorts reopening the overview, and the "Adress-Info" search among 20,000
// master farms.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/display_bench --socket /tmp/palvorin-bench/mysqld.sock [--samples 100000] [--repeat 7] [--keep 1]
//                             [--profile 1]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/connection.h"
#include "foundation/context.h"
#include "foundation/eventlog.h"
#include "maintenance/reorganisation.h"
#include "processing/quick_filters.h"
#include "processing/rebuild.h"
#include "review/bottle_shift.h"
#include "review/list_commands.h"
#include "review/masterdata.h"
#include "review/review.h"
#include "review/staging.h"
#include "review/writeback.h"
#include "row_generator.h"

using namespace palvorin;
using bench::Clock;

namespace {

// The block number given to the large farm's sample rows in work_mkg and to its farm row; the
// overview later opens the farm's lines by this block.
constexpr std::int64_t kBigBlock = 900000;
// A separate block number carried by the large farm's analysis rows in work_msc, so they sit in a
// block of their own.
constexpr std::int64_t kBigMscBlock = 900001;

// Accepts k when a weighted sum of its last five digits leaves remainder 10 modulo 11. From the
// units digit upward the weights are 2, 4, 8, 16, 32, and higher digits are ignored. Example:
// 90000 gives 9*32=288, 288 mod 11 = 2, so it fails; 90004 adds 4*2 for 296, 296 mod 11 = 10, so
// it passes.
bool validCheckDigit(int k) {
    const int w[5] = {32, 16, 8, 4, 2};
    int sum = 0;
    for (int i = 4; i >= 0; --i) {
        sum += (k % 10) * w[i];
        k /= 10;
    }
    return sum % 11 == 10;
}

// A farm of 200 cows in four crates of 50, analyses in a block of their
// own; a few bottles without analysis and one measured twice.
void bigFarm(db::Connection& db) {
    // One farm row whose block is kBigBlock. A matching stamm_adr row with the same EDVNR and BS
    // follows.
    db.execute("insert into work_betriebe (BETRIEB, AE, PRD, PRD_orig, PRM, PRS, PRI, MFR, block, Status, EDVNR, NameBS, "
               "PRDOK, batchart, SN) values ('276099999999', '01', '2024-03-05', '20240305', 'A', 'S', '4', '2', " +
               db::n(kBigBlock) + ", 0, 99999, 'Großbetrieb Süd', 'F', 2, 'LKV')");
    db.execute("insert into stamm_adr (EDVNR, KURZBEZ, BS, AE, LPMDAT) values (99999, 'Großbetrieb Süd', '276099999999', "
               "'01', '2024-02-05')");
    // The crate counter only moves forward, so the four crates get four different numbers that all
    // pass validCheckDigit.
    int crateNumber = 90000;
    std::string mkg, msc;
    for (int c = 0; c < 4; ++c) {
        while (!validCheckDigit(crateNumber)) ++crateNumber;
        const std::string kasten = std::to_string(crateNumber++);
        for (int b = 1; b <= 50; ++b) {
            const int cow = c * 50 + b;
            if (!mkg.empty()) mkg += ',';
            // One sample row per cow, appended to a single multi-row VALUES list. The cow number
            // runs 1 to 200 and becomes STNR; the next field is 180 + cow % 150, so cow 1 gives
            // 181 and cow 150 gives 180.
            mkg += "(" + db::n(kBigBlock) + ",'276099999999','01'," + db::n(b) + "," + db::q(kasten) + ",'880033','" +
                   std::to_string(180 + cow % 150) + "','','DE0" + std::to_string(990000000 + cow) +
                   "','20240305','0','" + std::to_string(cow) + "',30,'1',0)";
            // Crate index 3 bottles 48 to 50 get a sample row but no analysis row. Crate index 2
            // bottle 10 gets two analysis rows. That leaves 200 sample rows and 200 - 3 + 1 = 198
            // analysis rows.
            if (c == 3 && b > 47) continue;  // three bottles without analysis
            const int times = c == 2 && b == 10 ? 2 : 1;
            for (int t = 0; t < times; ++t) {
                if (!msc.empty()) msc += ',';
                msc += "(" + db::n(kBigMscBlock) + "," + db::q(kasten) + "," + db::n(b) + ",'" +
                       std::to_string(300 + cow % 90) + "','" + std::to_string(380 + cow % 80) +
                       "','480','150','22',30,'2024-03-06','MSC1','3','660','T')";
            }
        }
    }
    // Each table is filled by one insert statement rather than 200 separate ones.
    db.execute("insert into work_mkg (Block,BNBS,AE,FLNR,KASTEN,ENTITY,MK,MKT,OHR,PDatum,PRKZ,STNR,Status,UpdKz,Status_fla) "
               "values " + mkg);
    db.execute("insert into work_msc (Block,BATCH,FLNR,EP,FP,LP,ZZ,HST,Status,UDAT,GName,updkz,PHID,fourier) values " + msc);
}

// Times in milliseconds from repeated runs. best and median both read the vector, so at least one
// sample is needed; repeat is clamped to at least 1 for that reason. For an even count, median
// takes the upper middle value, for example index 2 of 4.
struct Timing {
    std::vector<double> ms;
    void add(Clock::time_point a, Clock::time_point b) { ms.push_back(bench::seconds(a, b) * 1000.0); }
    double best() const { return *std::min_element(ms.begin(), ms.end()); }
    double median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// Which of the statement's tables an EXPLAIN row names (alias or table).
std::map<std::string, std::string> aliases(const std::string& sql) {
    // Maps every name an EXPLAIN row may show to its table. The regex matches work_mkg or work_msc
    // and, optionally, the next word as an alias, unless that word is where, set, on, group, order
    // or limit. Example: "update work_mkg m join work_msc s on ..." maps work_mkg and m to
    // work_mkg, and work_msc and s to work_msc. "from work_mkg where" adds only work_mkg.
    std::map<std::string, std::string> out;
    static const std::regex re(R"(\b(work_mkg|work_msc)\b(\s+(?!where\b|set\b|on\b|group\b|order\b|limit\b)([A-Za-z]\w*))?)",
                               std::regex::icase);
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), re); it != std::sregex_iterator(); ++it) {
        out[(*it)[1].str()] = (*it)[1].str();
        if ((*it)[3].matched) out[(*it)[3].str()] = (*it)[1].str();
    }
    return out;
}

}  // namespace

// Command-line options come in name/value pairs. A trailing option without a value is skipped by
// the loop condition. An unknown name ends the run with code 2.
int main(int argc, char** argv) {
    db::ConnectParams server;
    server.user = "root";
    std::size_t samples = 100000;
    int repeat = 7;
    bool keep = false;
    bool profile = false;
    // The environment socket is read first, so a --socket option overrides it.
    if (const char* s = std::getenv("PALVORIN_BENCH_SOCKET")) server.unixSocket = s;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--socket") server.unixSocket = v;
        else if (a == "--samples") samples = std::stoul(v);
        else if (a == "--repeat") repeat = std::max(1, std::stoi(v));
        else if (a == "--keep") keep = v != "0";
        else if (a == "--profile") profile = v != "0";
        else {
            std::cerr << "unknown option " << a << '\n';
            return 2;
        }
    }
    // Without a socket no server can be reached, so the usage line is printed and the run ends
    // with code 2.
    if (server.unixSocket.empty()) {
        std::cerr << "usage: display_bench --socket DIR/mysqld.sock [--samples N] [--repeat N] [--keep 1]\n";
        return 2;
    }

    // ---- a day of samples, the farm, the full rebuild ----
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "palvorin-display-bench";
    // The generated rows go to files in a temporary folder and are bulk loaded with LOAD DATA
    // LOCAL INFILE. The folder is removed once both tables are loaded. The large farm is inserted
    // afterwards with plain inserts.
    std::filesystem::create_directories(dir);
    const bench::GeneratedRows rows = bench::generateRows(samples, dir);
    db::Connection admin;
    admin.open(server);
    // Each run starts from a newly created database, so earlier runs or --keep leftovers cannot
    // change the numbers.
    admin.execute("drop database if exists palvorin_display_bench");
    admin.execute("create database palvorin_display_bench");
    db::ConnectParams p = server;
    p.database = "palvorin_display_bench";
    db::Connection conn;
    conn.open(p);
    bench::loadSchema(conn);
    for (const auto& s : rows.statements) conn.execute(s);
    conn.loadDataLocalInfile(rows.mkgFile, dir, "work_mkg", rows.mkgColumns);
    conn.loadDataLocalInfile(rows.mscFile, dir, "work_msc", rows.mscColumns);
    std::filesystem::remove_all(dir);
    bigFarm(conn);

    bench::QuietOperator op;
    foundation::MemoryEventLog log;
    // The user number 7 ties everything together: the display lines counted later are filtered by
    // user_id=7, and WriteBack is given 7 as well.
    foundation::Context ctx{.db = conn, .op = op, .log = log, .userNr = 7, .userName = "BENCH"};
    processing::Overview overview(conn);
    processing::Rebuild rebuild(overview);
    review::Review review(conn, rebuild);
    // Page changes requested by the review are swallowed so that opening the display only builds
    // data.
    review.showPage = [](foundation::Page) {};
    const auto r0 = Clock::now();
    // The full rebuild fills the overview tables from the working tables. It is timed once and
    // printed with the row counts.
    rebuild.setMode(processing::mode::Full);
    rebuild.request(ctx);
    const auto r1 = Clock::now();
    std::printf("working tables: %s samples, %s analyses; full rebuild %.1f s\n", conn.scalar("select count(*) from work_mkg").c_str(),
                conn.scalar("select count(*) from work_msc").c_str(), bench::seconds(r0, r1));

    // Opens the overview on the large farm's block only. rememberLine(0, 0) then selects its first
    // line, which selectedLine reads back.
    overview.open("select * from work_batch_neu where block=" + db::n(kBigBlock) + " order by zeile1 desc, kasten");
    overview.rememberLine(0, 0);
    const auto line = review::selectedLine(overview);
    if (!line) {
        std::cerr << "the farm has no overview line\n";
        return 1;
    }
    review::SampleDisplay& display = review.display();

    // Server profiling keeps at most profiling_history_size statements, here 100. SHOW PROFILES
    // returns duration in seconds in column 1 and the query in column 2. Durations are scaled to
    // milliseconds, sorted descending through reverse iterators, summed, and the top 12 are
    // printed with the query cut to 150 characters.
    if (profile) {  // the statements of one build by their time
        conn.execute("set profiling_history_size=100");
        conn.execute("set profiling=1");
        const auto a = Clock::now();
        review.openDisplay(ctx, *line);
        const auto b = Clock::now();
        conn.execute("set profiling=0");
        const db::ResultSet prof = conn.query("show profiles");
        std::vector<std::pair<double, std::string>> byTime;
        for (const auto& r : prof.rows()) byTime.emplace_back(r[1].toDouble() * 1000.0, r[2].str().substr(0, 150));
        std::sort(byTime.rbegin(), byTime.rend());
        double total = 0;
        for (const auto& t : byTime) total += t.first;
        std::printf("one build: %.1f ms, %zu statements, %.1f ms on the server\n", bench::seconds(a, b) * 1000.0,
                    byTime.size(), total);
        for (std::size_t i = 0; i < byTime.size() && i < 12; ++i) std::printf("%8.2f ms  %s\n", byTime[i].first, byTime[i].second.c_str());
    }

    // The statements of one round go to the general log for EXPLAIN.
    const std::string thread = conn.scalar("select connection_id()");
    // The general log is written to the mysql.general_log table and emptied first. From here until
    // it is switched off, it holds only the statements of the timed build, views, write-back and
    // commands. These are filtered later by this connection's id.
    admin.execute("set global log_output='TABLE'");
    admin.execute("truncate mysql.general_log");
    admin.execute("set global general_log=1");

    // ---- build ----
    Timing build;
    // Each repetition builds the display anew for the same overview line. Only openDisplay sits
    // between the two clock readings.
    for (int i = 0; i < repeat; ++i) {
        const auto a = Clock::now();
        review.openDisplay(ctx, *line);
        build.add(a, Clock::now());
    }
    // The line count comes from work_anzeige_neu for user 7. The sample and analysis counts come
    // from the display itself.
    std::printf("display lines: %zu (%lld samples, %lld analyses in the first view), %zu views\n",
                std::size_t(std::stoul(conn.scalar("select count(*) from work_anzeige_neu where user_id=7"))),
                static_cast<long long>(display.sampleCount()), static_cast<long long>(display.analysisCount()),
                display.viewEntries().size());

    // ---- views ----
    std::vector<Timing> views(display.viewEntries().size());
    // Views are walked in turn inside each repetition, so every timing measures a switch from
    // another view rather than reselecting the same one.
    for (int i = 0; i < repeat; ++i)
        for (std::size_t v = 0; v < views.size(); ++v) {
            const auto a = Clock::now();
            display.selectView(int(v));
            views[v].add(a, Clock::now());
        }

    // ---- write-back of 20 corrections ----
    Timing writeBack;
    // Every 7th line of view 1 is tried until 20 are staged, so at least 134 lines are needed.
    // Even turns try an analysis fp change on lines that have an analysis; otherwise a sample stnr
    // change on lines that have a sample. Lines with neither are skipped and not counted. Example:
    // i=1, staged=3 gives stnr 523, and values never repeat across repetitions.
    for (int i = 0; i < repeat; ++i) {
        display.selectView(1);
        review::Staging staging(ctx);
        int staged = 0;
        for (std::size_t r = 0; r < display.lines().rowCount() && staged < 20; r += 7) {
            const auto z = display.lines().at(r, "Zaehler").toInt();
            if (staged % 2 == 0 && !display.lines().at(r, "lfdnr_msc").isNull())
                staging.stage(z, review::Side::Analysis, "A", {{"fp", std::to_string(3 + (i + staged) % 3) + ".5"}});
            else if (!display.lines().at(r, "lfdnr_mkg").isNull())
                staging.stage(z, review::Side::Sample, "A", {{"stnr", std::to_string(500 + i * 20 + staged)}});
            else
                continue;
            ++staged;
        }
        const auto a = Clock::now();
        // Only the write-back is timed. It is handed the connection, operator, user 7 and the
        // line's prs, not the staging object.
        review::WriteBack(conn, op, 7).run(line->prs);
        writeBack.add(a, Clock::now());
        if (staged != 20) std::fprintf(stderr, "only %d corrections staged\n", staged);
    }
    // ---- the commands of the sample list on one crate of 50 ----
    // Each run starts from a fresh display on the first crate's view with
    // five lines marked; only the command is timed.
    auto freshCrate = [&] {
        review.openDisplay(ctx, *line);
        display.selectView(review::kFixedViews);
        for (std::size_t r = 10; r < 15 && r < display.lines().rowCount(); ++r)
            conn.execute("update work_anzeige_neu set MyCheck='1' where Zaehler=" + db::n(display.lines().at(r, "Zaehler").toInt()));
        display.reloadView();
    };
    // Turns a display row into its Zaehler, wrapped in the optional the command calls take.
    auto lineAt = [&](std::size_t r) { return std::optional<std::int64_t>(display.lines().at(r, "Zaehler").toInt()); };
    struct Command {
        const char* name;
        std::function<Clock::duration()> run;
    };
    // Room for a shift by two behind the crate's 50 bottles.
    conn.execute("update paramverarb set KastenGr=60");
    // Each lambda starts the clock just before its command and returns the elapsed time. The setup
    // inside a lambda, such as the status update, stays outside the timing.
    const Command commands[] = {
        {"Flasche löschen (5)", [&] { const auto a = Clock::now(); review::ListCommands(ctx, review).deleteBottles(true); return Clock::now() - a; }},
        {"Zeile löschen (5)", [&] { const auto a = Clock::now(); review::ListCommands(ctx, review).deleteLines(true); return Clock::now() - a; }},
        {"MSC-Flaschen leeren (5)", [&] { const auto a = Clock::now(); review::ListCommands(ctx, review).emptyAnalyses(true); return Clock::now() - a; }},
        {"Leerflaschen erzeugen", [&] { const auto a = Clock::now(); review::ListCommands(ctx, review).createEmptyBottles(lineAt(0)); return Clock::now() - a; }},
        {"Grenzwerte bestätigen", [&] {
             // As after the unpaired bottles were repaired: the findings are accepted, not refused.
             conn.execute("update work_anzeige_neu set status_mkg=17 where user_id=7 and status_mkg between 11 and 98");
             const auto a = Clock::now();
             review::ListCommands(ctx, review).confirmLimits(lineAt(0), true);
             return Clock::now() - a;
         }},
        {"MKG-Flaschen aufrücken", [&] {
             const auto a = Clock::now();
             review::BottleShift shift(ctx, review);
             // Opens the shift on the sample side at row 20 and asks for a start two bottles
             // later. If the first bottle is 21, for example, the text passed is "23". A refusal
             // is reported, but its time is still recorded.
             if (!shift.open(review::ShiftSide::Sample, lineAt(20), true) ||
                 !shift.apply(std::to_string(shift.firstBottle() + 2)))
                 std::fprintf(stderr, "the sample shift was refused\n");
             return Clock::now() - a;
         }},
        {"MSC-Flaschen aufrücken", [&] {
             const auto a = Clock::now();
             review::BottleShift shift(ctx, review);
             if (!shift.open(review::ShiftSide::Analysis, lineAt(20), true) ||
                 !shift.apply(std::to_string(shift.firstBottle() + 2)))
                 std::fprintf(stderr, "the analysis shift was refused\n");
             return Clock::now() - a;
         }},
    };
    // freshCrate runs before every command, so no command sees the deletions or shifts of the one
    // before. Its own cost is not timed.
    std::vector<Timing> commandTimes(std::size(commands));
    for (int i = 0; i < repeat; ++i)
        for (std::size_t c = 0; c < std::size(commands); ++c) {
            freshCrate();
            commandTimes[c].ms.push_back(std::chrono::duration<double, std::milli>(commands[c].run()).count());
        }
    // Logging stops here, so the overview tools below stay out of the EXPLAIN check.
    admin.execute("set global general_log=0");

    // ---- the overview's tools ----
    // Master farms up to 20,000, as a large site keeps them.
    const int masters = std::stoi(conn.scalar("select count(*) from stamm_adr"));
    for (int from = masters; from < 20000; from += 1000) {
        std::string values;
        for (int i = from; i < std::min(20000, from + 1000); ++i) {
            if (!values.empty()) values += ',';
            const std::string n = std::to_string(i);
            values += "(" + db::n(300000 + i) + "," + db::q((i % 7 == 0 ? "Meier " : i % 5 == 0 ? "Müller " : "Hof ") + n) +
                      "," + db::q(std::to_string(10000000 + i * 37 % 89999999)) + "," + db::q(std::to_string(1000 + i % 9000)) +
                      "," + db::q("2760" + std::to_string(100000000000LL + i * 7919LL)) + ",'01')";
        }
        conn.execute("insert into stamm_adr (EDVNR, KURZBEZ, BS, BN, EU, AE) values " + values);
    }
    processing::QuickFilters filters(rebuild);
    // A partial rebuild at level "1" brings the overview back after the display. Its line count is
    // read right after.
    rebuild.setMode(processing::mode::Partial);
    rebuild.setLevel("1");
    rebuild.request(ctx);  // shows the overview again after the display
    const std::size_t overviewLines = overview.rows().rowCount();
    Timing quick, status, sort;
    // Picks an arbitrary non-empty farm number, the 101st row returned without an order, for the
    // second quick filter.
    const std::string someFarm = conn.scalar("select betrieb from work_batch_neu where betrieb>'' limit 1 offset 100");
    // Each repetition adds three timings to quick, three to status and four to sort. The final
    // remove is counted as a quick-filter timing because it also reopens the overview.
    for (int i = 0; i < repeat; ++i) {
        auto a = Clock::now();
        filters.apply(ctx, 2);
        filters.enterValue(ctx, "of");
        quick.add(a, Clock::now());
        a = Clock::now();
        filters.apply(ctx, 1);
        filters.enterValue(ctx, someFarm);
        quick.add(a, Clock::now());
        for (auto b : {processing::StatusButton::Green, processing::StatusButton::Red, processing::StatusButton::All}) {
            a = Clock::now();
            filters.showStatus(ctx, b);
            status.add(a, Clock::now());
        }
        for (const char* c : {"kasten", "betrieb", "icon_betr", "icon_batch"}) {
            a = Clock::now();
            overview.titleClick(c);
            sort.add(a, Clock::now());
        }
        a = Clock::now();
        filters.remove(ctx);
        quick.add(a, Clock::now());
    }
    // The search texts grow one character at a time, from digits, then from names, and end with
    // the empty text. found keeps the longest result list seen.
    review::AddressInfo info(ctx);
    Timing search;
    std::size_t found = 0;
    for (int i = 0; i < repeat; ++i)
        for (const char* text : {"1", "12", "123", "1234", "m", "me", "mei", "meie", "Müll", ""}) {
            const auto a = Clock::now();
            info.search(text);
            search.add(a, Clock::now());
            found = std::max(found, info.lines().size());
        }
    std::printf("overview: %zu lines; master farms: %s (largest list %zu)\n", overviewLines,
                conn.scalar("select count(*) from stamm_adr").c_str(), found);

    // Each row prints best and median in milliseconds next to a fixed goal. Views use the median
    // of the slowest view only for worstView.
    std::printf("\n%-28s %10s %10s %8s\n", "", "best ms", "median ms", "goal ms");
    std::printf("%-28s %10.1f %10.1f %8d\n", "build of the display", build.best(), build.median(), 50);
    double worstView = 0;
    for (std::size_t v = 0; v < views.size(); ++v) {
        std::printf("%-28s %10.1f %10.1f %8d\n", ("view \"" + display.viewEntries()[v] + "\"").c_str(), views[v].best(),
                    views[v].median(), 20);
        worstView = std::max(worstView, views[v].median());
    }
    std::printf("%-28s %10.1f %10.1f %8d\n", "write-back of 20", writeBack.best(), writeBack.median(), 100);
    for (std::size_t c = 0; c < std::size(commands); ++c)
        std::printf("%-28s %10.1f %10.1f %8d\n", commands[c].name, commandTimes[c].best(), commandTimes[c].median(), 50);
    std::printf("%-28s %10.1f %10.1f %8d\n", "quick filter (reopen)", quick.best(), quick.median(), 200);
    std::printf("%-28s %10.1f %10.1f %8d\n", "status button (reopen)", status.best(), status.median(), 200);
    std::printf("%-28s %10.1f %10.1f %8d\n", "title sort (reopen)", sort.best(), sort.median(), 200);
    std::printf("%-28s %10.1f %10.1f %8d\n", "Adress-Info search", search.best(), search.median(), 100);
    std::printf("%-28s %10.1f %10s %8d\n", "  slowest search", *std::max_element(search.ms.begin(), search.ms.end()), "", 100);

    // ---- EXPLAIN ----
    const db::ResultSet logged = admin.query(
        "select convert(argument using utf8mb4) from mysql.general_log where thread_id=" + thread +
        " and command_type='Query' order by event_time");
    int explained = 0, scans = 0;
    std::map<std::string, int> seen;
    for (const auto& row : logged.rows()) {
        const std::string sql = row[0].str();
        // Each distinct statement is explained once, at its first occurrence.
        if (seen[sql]++) continue;
        db::ResultSet plan;
        // Statements the server cannot EXPLAIN throw DbError. They are skipped and do not count as
        // explained.
        try {
            plan = conn.query("explain " + sql);
        } catch (const db::DbError&) {
            continue;  // transaction control and the like
        }
        ++explained;
        const auto names = aliases(sql);
        for (std::size_t r = 0; r < plan.rowCount(); ++r) {
            const auto it = names.find(plan.at(r, "table").str());
            // An EXPLAIN type of ALL is a full table scan. Only rows naming work_mkg or work_msc,
            // directly or by alias, are counted. Scans of other tables pass.
            if (it == names.end() || plan.at(r, "type").str() != "ALL") continue;
            ++scans;
            std::printf("\nWHOLE SCAN of %s (%s rows):\n%s\n", it->second.c_str(), plan.at(r, "rows").str().c_str(), sql.c_str());
        }
    }
    admin.execute("truncate mysql.general_log");
    std::printf("\n%d distinct statements explained, %d whole scans of work_mkg or work_msc\n", explained, scans);

    // ---- the data reorganisation beside the full rebuild it ends with ----
    review.openDisplay(ctx, *line);
    const auto f0 = Clock::now();
    rebuild.setLevel("0");
    rebuild.setMode(processing::mode::Full);
    rebuild.request(ctx);
    const auto f1 = Clock::now();
    if (!maintenance::Reorganisation(ctx, rebuild).run()) std::fprintf(stderr, "the reorganisation stopped\n");
    const auto f2 = Clock::now();
    std::printf("full rebuild %.2f s, data reorganisation %.2f s (%.2f x, goal <= 2)\n", bench::seconds(f0, f1),
                bench::seconds(f1, f2), bench::seconds(f1, f2) / bench::seconds(f0, f1));
    if (!keep) admin.execute("drop database palvorin_display_bench");
    // The exit code is 1 whenever any whole scan of work_mkg or work_msc was found, even if all
    // timings met their goals.
    return scans == 0 ? 0 : 1;
}
