// A whole day unattended ("-v"): a day's sample and analyser files with
// every farm finished, imported, checked and exported in one run of the
// station, as a scheduled run would do it.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/e2e_day_bench --socket /tmp/palvorin-bench/mysqld.sock [--farms 1000] [--samples 100]
//                             [--seed S] [--dir DIR] [--stop-at POINT]
//
// The run gets a fresh database "palvorin_day_bench" with schema, defaults
// and the master data of a clean delivery (no faulty farms, files or
// analyses, no robot farms, every sample with a yield), so that every farm
// reaches status 0 and leaves with the export. The station runs in a process
// of its own (this program again), so that its peak memory is its own.
// Reported: the import (reading, bulk load), the rebuild, the export with its
// phases, the peak memory, the files written, and the three slowest
// statements of the export with their EXPLAIN.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/connection.h"
#include "export/command.h"
#include "export/preparation.h"
#include "foundation/startup.h"
#include "foundation/unattended_operator.h"
#include "gendata/adis_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "import/commands.h"
#include "platform/codec.h"
#include "processing/rebuild.h"

using namespace palvorin;
using bench::Clock;
using bench::seconds;
namespace fs = std::filesystem;

namespace {

// Created by prepare in the parent and opened by the child's start-up through StartupEnv.
constexpr const char* kDatabase = "palvorin_day_bench";

// stopAt names an export checkpoint. When the child reaches it, the child kills itself, so the
// tables stay as they were at that point.
struct Args {
    std::string socket;
    int farms = 1000;
    int samples = 100;
    std::uint64_t seed = 11;
    fs::path dir = fs::temp_directory_path() / "palvorin-day-bench";
    std::string stopAt;  // the station is killed at this point of the export (to look at its tables)
};

// Every connection uses root over the socket. An empty database name gives the server-level
// connection that drops and creates the bench database.
db::ConnectParams params(const Args& a, const std::string& database) {
    db::ConnectParams p;
    p.user = "root";
    p.unixSocket = a.socket;
    p.database = database;
    return p;
}

// One statement of the export and what it cost.
struct Timed {
    std::string sql;
    double seconds = 0;
    std::string explain;
    bool planOnly = false;  // a plan taken before the statement ran
};

// Keeps a statement on one output line. The parent sorts the child's output by line prefix, and a
// newline would split a TOP line.
std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

// The plan is written as tab-separated header and rows, with NULL spelled out. A failing EXPLAIN
// leaves its message in parentheses instead of throwing, so the export hook keeps going.
std::string explainOf(db::Connection& db, const std::string& sql) {
    std::ostringstream out;
    try {
        const auto rs = db.query("explain " + sql);
        for (const auto& c : rs.columns()) out << c << "\t";
        out << "\n";
        for (const auto& r : rs.rows()) {
            for (const auto& v : r) out << (v.isNull() ? "NULL" : v.str()) << "\t";
            out << "\n";
        }
    } catch (const std::exception& e) {
        out << "(" << e.what() << ")\n";
    }
    return out.str();
}

// The child: the station's start-up in the automatic mode "-v".
int runDay(const Args& a) {
    // The child runs the station's start-up with the "-v" argument against the prepared folder and
    // database. Login, import and export all happen inside activate.
    foundation::StartupEnv env;
    env.programDir = a.dir;
    env.args = {"palvorin", a.dir.string(), "-v"};
    env.database = kDatabase;
    env.unixSocket = a.socket;
    foundation::UnattendedOperator op(std::cerr);
    foundation::Startup startup(env, op);
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    import::ImportTimings timings;
    std::map<std::string, double> at;  // seconds since the export started, by checkpoint
    double exportTotal = 0;
    std::vector<Timed> statements;
    bool inExport = false;
    // The import hook creates the overview and the rebuild. The export hook dereferences that
    // rebuild, so the import must run before the export in the same process.
    startup.hooks.runImport = [&](foundation::Context& ctx) {
        overview = std::make_unique<processing::Overview>(ctx.db);
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        return import::runAutomaticImport(ctx, *rebuild, &timings);
    };
    startup.hooks.runExport = [&](foundation::Context& ctx) {
        exporting::ExportOptions o;
        o.programDir = a.dir;
        const auto start = Clock::now();
        // Every statement the connection reports is kept with its duration, but only while
        // inExport is set.
        ctx.db.setObserver([&](std::string_view sql, double s) {
            if (inExport) statements.push_back({std::string(sql), s, {}});
        });
        inExport = true;
        // Records each checkpoint as seconds since the export started. SIGKILL at the stop point
        // cannot be caught, so nothing after it runs. The parent then sees no normal exit and
        // reports -1.
        o.run.checkpoint = [&](std::string_view p) {
            at[std::string(p)] = seconds(Clock::now() - start);
            if (p == a.stopAt) ::raise(SIGKILL);
            // The plans while the tables are full: the run's statements inside
            // its transaction, and the clean-up before it runs.
            if (p == "recorded") {
                inExport = false;
                // The copy of the farm lines the line inserts read, as they saw it.
                ctx.db.execute("create temporary table if not exists export_farmlines (key (sort_block, sort_enti))"
                               " select * from work_export where sort_enti=1 and sort_satzart=2");
                for (auto& t : statements)
                    if (t.seconds > 0.05 && t.explain.empty() && t.sql.rfind("select", 0) != 0 &&
                        t.sql.rfind("truncate", 0) != 0)
                        t.explain = explainOf(ctx.db, t.sql);
                ctx.db.execute("drop temporary table if exists export_farmlines");
                inExport = true;
            }
            // The latest export_lauf stamp selects the clean-up statements. An empty table passes
            // the empty text. Their plans are stored with seconds -1 and marked planOnly.
            if (p == "buffers") {
                inExport = false;
                const auto rs = ctx.db.query("select Stempel from export_lauf order by ID desc limit 1");
                for (const auto& sql : exporting::cleanupStatements(rs.empty() ? "" : rs.at(0, 0).str()))
                    statements.push_back({sql, -1, explainOf(ctx.db, sql), true});
                inExport = true;
            }
        };
        const bool ok = exporting::runAutomaticExport(ctx, *rebuild, o);
        inExport = false;
        ctx.db.setObserver({});
        exportTotal = seconds(Clock::now() - start);
        return ok;
    };
    // If the station cannot be created, the run ends with the start-up failure code and prints no
    // report lines.
    if (!startup.create()) return foundation::exit_code::StartFailed;
    // A login prompt gets no credentials back from this view.
    struct NoView : foundation::StartupView {
        std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
    } view;
    const auto r = startup.activate(view);
    startup.shutdown();

    // The clean-up statements ran after their plans were taken: give them their times.
    for (auto& t : statements) {
        if (t.seconds >= 0) continue;
        for (const auto& u : statements)
            if (u.seconds >= 0 && u.sql == t.sql) t.seconds = u.seconds;
    }
    // Copies of statements that have both a plan and a time, taken before the sort. The SLOW lines
    // look up plans here, so an executed clean-up statement finds the plan taken before it ran.
    std::vector<Timed> planned;
    for (const auto& t : statements)
        if (!t.explain.empty() && t.seconds >= 0) planned.push_back(t);
    // Sorts slowest first. Entries still at -1 end up last.
    std::sort(statements.begin(), statements.end(), [](auto& x, auto& y) { return x.seconds > y.seconds; });

    // The lines printed here are read by the parent. TIMES carries import reading, bulk load,
    // processing and export total. A checkpoint that was never reached prints -1.
    std::printf("TIMES %.3f %.3f %.3f %.3f\n", timings.read, timings.load, timings.processing, exportTotal);
    for (const char* p : {"marked", "assembled", "written", "committed", "cleaned"})
        std::printf("AT %s %.3f\n", p, at.count(p) ? at[p] : -1.0);
    // Where the export's time went, statement by statement (the ten largest).
    std::vector<Timed> executed;
    for (const auto& t : statements)
        if (!t.planOnly) executed.push_back(t);
    for (std::size_t i = 0; i < executed.size() && i < 10; ++i)
        std::printf("TOP %.3f s: %s\n", executed[i].seconds, oneLine(executed[i].sql).substr(0, 110).c_str());
    // Prints the three slowest distinct executed statements, cut to 400 characters. The plan comes
    // from the statement itself or from a planned entry with the same text, otherwise "(no plan)".
    int shown = 0;
    std::vector<std::string> seen;
    for (const auto& t : statements) {
        if (t.planOnly || shown == 3 || std::find(seen.begin(), seen.end(), t.sql) != seen.end()) continue;
        seen.push_back(t.sql);
        ++shown;
        std::string plan = t.explain;
        for (const auto& p : planned)
            if (plan.empty() && p.sql == t.sql) plan = p.explain;
        std::printf("SLOW %.3f s: %s\n%s", t.seconds, oneLine(t.sql).substr(0, 400).c_str(),
                    plan.empty() ? "(no plan)\n" : plan.c_str());
    }
    // The child's exit code is the start-up's, which the parent passes on.
    return r.exitCode;
}

void prepare(const Args& a) {
    db::Connection admin;
    admin.open(params(a, ""));
    admin.execute(std::string("drop database if exists ") + kDatabase);
    // The database is rebuilt with utf8mb4, and the work folder is wiped, so files from earlier
    // runs cannot reach the import.
    admin.execute(std::string("create database ") + kDatabase + " character set utf8mb4");
    db::Connection conn;
    conn.open(params(a, kDatabase));
    bench::loadSchema(conn);

    fs::remove_all(a.dir);
    const fs::path samples = a.dir / "quelle" / "proben", analyses = a.dir / "quelle" / "analysen";
    for (const auto& d : {a.dir / "daten", samples, analyses, a.dir / "export"}) fs::create_directories(d);
    platform::writeTextFile(a.dir / "mysqllab.ini", {"HOST=localhost", "USER=root", "PASSWORT=", "PORT=3306"});
    // Registers one folder in verzeichnisse with the given DatenID and file filter. The station
    // finds its source, data and export folders through these rows.
    auto dir = [&](int kind, const fs::path& p, const char* filter) {
        conn.execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Bench\"," +
                     db::q(p.string()) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
    };
    dir(13, a.dir, "");
    dir(14, a.dir / "daten", "");
    dir(15, a.dir / "export", "");
    dir(1, samples, "*.mkg");
    dir(2, analyses, "*.TXT");
    conn.execute("update paramverarb set KdNr=\"4711\"");

    // All the fault rates are set to zero so the delivery has no broken, faulty, dated or two-farm
    // cases. The delivery day is today's local date as YYYYMMDD.
    gendata::Options o;
    o.seed = a.seed;
    o.farms = a.farms;
    o.samplesPerFarm = a.samples;
    o.brokenPerMille = 0;
    o.faultPerMille = 0;
    o.datedPerMille = 0;
    o.twoFarmPerMille = 0;
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    o.today = today;
    gendata::Delivery d = gendata::generate(o);
    // Every farm finishes: a yield in every bottle, no follow-up marks, and
    // crate numbers the analysers can carry (farm-number crates of long farm
    // numbers are never analysed) - those farms get numbered crates instead.
    int crate = 900000;
    // Hands out increasing crate numbers from 900000 that pass crateCheckValid, each used once.
    auto nextCrate = [&] {
        while (!gendata::crateCheckValid(std::to_string(crate))) ++crate;
        return std::to_string(crate++);
    };
    // A yield of 0 becomes 250. If any lab crate of a farm is longer than 10 characters, the whole
    // farm switches to batch kind 3 and gets numbered crates. A new crate starts every crateSize
    // samples and bottles count from 1. With a crate size of 40, for example, sample 45 lands in
    // the second crate as bottle 6.
    for (auto& f : d.farms) {
        bool longCrates = false;
        for (auto& s : f.samples) {
            if (s.yield == 0) s.yield = 250;
            longCrates = longCrates || s.labCrate.size() > 10;
        }
        if (longCrates) {
            f.batchKind = 3;
            std::string current;
            for (std::size_t i = 0; i < f.samples.size(); ++i) {
                if (i % std::size_t(o.crateSize) == 0) current = nextCrate();
                f.samples[i].crate = f.samples[i].labCrate = current;
                f.samples[i].bottle = int(i % std::size_t(o.crateSize)) + 1;
            }
        }
        // Clearing nachk removes every follow-up mark. Farms whose index is divisible by 5 get
        // ausbetr "M".
        for (auto& m : f.master) {
            m.nachk.clear();
            if (longCrates) m.batchart = 3;
            // Some farms want their own copy of the results.
            if (f.index % 5 == 0) m.ausbetr = "M";
        }
    }
    for (const auto& s : gendata::masterDataStatements(d)) conn.execute(s);
    const auto mkg = gendata::writeSampleFiles(d, samples);
    gendata::MscOptions m;
    m.seed = a.seed;
    // The analyser files get no missing, duplicate, unavailable, LIMS-less or out-of-range pH
    // cases, matching the clean delivery.
    m.missingPerMille = m.duplicatePerMille = m.notAvailablePerMille = m.noLimsPerMille = m.phOutPerMille = 0;
    const auto msc = gendata::writeAnalyserFiles(d, m, analyses);
    // Totals the sizes of every written sample and analyser file for the delivery line.
    std::uintmax_t bytes = 0;
    for (const auto& p : mkg) bytes += fs::file_size(p);
    for (const auto& p : msc) bytes += fs::file_size(p);
    std::printf("delivery: %d farms, %d samples, %zu sample files, %zu analyser files, %.1f MB\n",
                int(d.farms.size()), d.sampleCount(), mkg.size(), msc.size(), double(bytes) / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    bool child = false;
    // Options take their value from the next argument. A missing value exits with code 2 from
    // inside next. --child is the switch the parent passes to its re-executed copy.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "missing value for " << arg << "\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--socket") a.socket = next();
        else if (arg == "--farms") a.farms = std::stoi(next());
        else if (arg == "--samples") a.samples = std::stoi(next());
        else if (arg == "--seed") a.seed = std::stoull(next());
        else if (arg == "--dir") a.dir = next();
        else if (arg == "--child") child = true;
        else if (arg == "--stop-at") a.stopAt = next();
        else {
            std::cerr << "usage: e2e_day_bench --socket SOCK [--farms N] [--samples N] [--seed S] [--dir DIR]\n";
            return 2;
        }
    }
    if (a.socket.empty()) {
        std::cerr << "--socket is required\n";
        return 2;
    }
    // The child skips preparation and runs the day against what the parent prepared.
    if (child) return runDay(a);

    prepare(a);
    double load1 = 0;
    {
        // The first field of /proc/loadavg is the one-minute load. If it cannot be read, 0 is
        // reported.
        std::FILE* f = std::fopen("/proc/loadavg", "r");
        if (f) {
            if (std::fscanf(f, "%lf", &load1) != 1) load1 = 0;
            std::fclose(f);
        }
    }

    // The child's standard output goes into a pipe so the parent can read the report lines.
    // Standard error is not redirected.
    int out[2];
    if (pipe(out) != 0) return 1;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Re-executing this program through /proc/self/exe gives the station a new process image.
        // wait4 then reports that process's own peak memory. If execv fails, the child exits with
        // 127.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {self, "--child", "--socket", a.socket, "--dir", a.dir.string()};
        if (!a.stopAt.empty()) args.insert(args.end(), {"--stop-at", a.stopAt});
        std::vector<char*> argvChild;
        for (auto& s : args) argvChild.push_back(s.data());
        argvChild.push_back(nullptr);
        execv(self.c_str(), argvChild.data());
        _exit(127);
    }
    close(out[1]);
    std::string reply;
    char buf[4096];
    // The whole output is read before waiting, so the child never blocks on a full pipe while the
    // parent waits for it.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double total = seconds(Clock::now() - start);
    // A child that was killed, for example by --stop-at, has no exit status and is reported as -1.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    double readS = 0, loadS = 0, rebuildS = 0, exportS = 0;
    std::map<std::string, double> at;
    std::string slow, top;
    std::istringstream lines(reply);
    // Lines are sorted by prefix into times, checkpoints and the top list. Every other line,
    // including the SLOW lines and their plan rows, goes into the slow text unchanged.
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("TIMES ", 0) == 0) std::sscanf(l.c_str() + 6, "%lf %lf %lf %lf", &readS, &loadS, &rebuildS, &exportS);
        else if (l.rfind("AT ", 0) == 0) {
            char name[32] = {0};
            double s = 0;
            if (std::sscanf(l.c_str() + 3, "%31s %lf", name, &s) == 2) at[name] = s;
        } else if (l.rfind("TOP ", 0) == 0) {
            top += "  " + l.substr(4) + "\n";
        } else slow += l + "\n";
    }

    db::Connection conn;
    conn.open(params(a, kDatabase));
    // Rows still left in work_mkg or work_betriebe belong to farms that did not finish. The export
    // number shows how far numbering advanced.
    const auto left = conn.query(
        "select (select count(*) from work_mkg), (select count(*) from work_betriebe), (select ExportNr from konst)");
    std::uintmax_t files = 0, bytes = 0;
    std::error_code ec;
    // The error_code overload keeps a missing export folder from throwing. It then counts zero
    // files.
    for (const auto& e : fs::recursive_directory_iterator(a.dir / "export", ec))
        if (e.is_regular_file()) ++files, bytes += e.file_size();

    std::printf("machine load before the run (1 min): %.2f\n", load1);
    std::printf("palvorin -v: exit %d\n", exitCode);
    std::printf("left in the working tables (farms not finished): work_mkg %s, work_betriebe %s; export number %s\n",
                left.at(0, 0).str().c_str(), left.at(0, 1).str().c_str(), left.at(0, 2).str().c_str());
    std::printf("export folders: %ju files, %.1f MB\n", files, double(bytes) / 1048576.0);
    std::printf("total        %8.2f s\n", total);
    std::printf("  import     %8.2f s (reading %.2f, bulk load %.2f)\n", readS + loadS, readS, loadS);
    std::printf("  rebuild    %8.2f s (check pipeline and counts after the import)\n", rebuildS);
    std::printf("  export     %8.2f s (command: lock, run, rebuild of the emptied overview, counts)\n", exportS);
    // Phase lengths are differences of checkpoint times. A checkpoint that never arrived reads as
    // 0 here, or as -1 when the child printed it as missing.
    std::printf("    prepared %8.2f s (marks, master data, lines, index, prints, number)\n", at["assembled"]);
    std::printf("    files    %8.2f s (the ordered pass, staged and synced)\n", at["written"] - at["assembled"]);
    std::printf("    commit   %8.2f s\n", at["committed"] - at["written"]);
    std::printf("    in place %8.2f s (renames, buffer files, farms removed)\n", at["cleaned"] - at["committed"]);
    // Whatever the measured phases do not cover is reported as other time.
    std::printf("  other      %8.2f s (start-up, login, housekeeping, exit)\n", total - readS - loadS - rebuildS - exportS);
    // ru_maxrss comes in kilobytes on Linux, so dividing by 1024 gives megabytes.
    std::printf("peak memory %6.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    // The ratio is printed as 0 when no rebuild time was reported, which avoids a division by
    // zero.
    std::printf("export / rebuild = %.2f\n", rebuildS > 0 ? exportS / rebuildS : 0.0);
    std::printf("largest statements of the export:\n%s", top.c_str());
    std::printf("the three slowest with their plans:\n%s", slow.c_str());
    // The parent ends with the child's exit code, or -1 after a kill.
    return exitCode;
}
