// The whole unattended import ("-i") of a day's delivery: sample files and
// the matching analyser files, collected, read, bulk-loaded, checked.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/e2e_import_bench --socket /tmp/palvorin-bench/mysqld.sock [--farms 1000] [--samples 100]
//                                [--seed S] [--dir DIR]
//
// The run gets a fresh database "palvorin_e2e_bench" with schema, defaults
// and the delivery's master data, and a fresh site folder. The import runs in
// a process of its own (this program again, with the start-up, login and
// automatic mode of the station), so that its peak memory is its own.
// Reported: total time of that process, the split into reading (collection
// and reading of the files into load files), bulk load (loads and kept
// copies) and rebuild (check pipeline and counts), its peak memory, and a
// bare LOAD DATA of the same load files for comparison.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/connection.h"
#include "foundation/startup.h"
#include "foundation/unattended_operator.h"
#include "gendata/adis_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "import/bulkload.h"
#include "import/commands.h"
#include "platform/codec.h"
#include "processing/rebuild.h"

using namespace palvorin;
using bench::Clock;
using bench::seconds;
namespace fs = std::filesystem;

namespace {

// prepare drops and recreates this database on every run, so anything already in it is lost.
constexpr const char* kDatabase = "palvorin_e2e_bench";

// The child is given only socket and dir, so farms, samples and seed matter only to the parent's
// prepare.
struct Args {
    std::string socket;
    int farms = 1000;
    int samples = 100;
    std::uint64_t seed = 11;
    fs::path dir = fs::temp_directory_path() / "palvorin-e2e-bench";
};



// Connects as root over the Unix socket; prepare passes an empty database name for the connection
// that drops and creates the bench database.
db::ConnectParams params(const Args& a, const std::string& database) {
    db::ConnectParams p;
    p.user = "root";
    p.unixSocket = a.socket;
    p.database = database;
    return p;
}

// The child: the station's start-up in the automatic import mode.
int runImport(const Args& a) {
    foundation::StartupEnv env;
    env.programDir = a.dir;
    env.args = {"palvorin", a.dir.string(), "-i"};
    env.database = kDatabase;
    env.unixSocket = a.socket;
    // The operator writes to std::cerr, so its messages stay out of stdout, which the parent reads
    // for the timings line.
    foundation::UnattendedOperator op(std::cerr);
    foundation::Startup startup(env, op);
    std::unique_ptr<processing::Overview> overview;
    std::unique_ptr<processing::Rebuild> rebuild;
    import::ImportTimings timings;
    // Overview and Rebuild are built from the context's database only when start-up calls the
    // hook. Both live in this function's scope and rebuild refers to *overview, so both outlive
    // the whole activate call.
    startup.hooks.runImport = [&](foundation::Context& ctx) {
        overview = std::make_unique<processing::Overview>(ctx.db);
        rebuild = std::make_unique<processing::Rebuild>(*overview);
        return import::runAutomaticImport(ctx, *rebuild, &timings);
    };
    // If create fails, the child ends before any import and the parent sees StartFailed as the
    // exit code.
    if (!startup.create()) return foundation::exit_code::StartFailed;
    // Answers every login request with no credentials, so the child never waits for input.
    struct NoView : foundation::StartupView {
        std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
    } view;
    const auto r = startup.activate(view);
    startup.shutdown();
    // Prints one line with read, load and processing seconds in that order, after shutdown; main
    // parses it from the pipe in the same order.
    std::printf("%.3f %.3f %.3f\n", timings.read, timings.load, timings.processing);
    return r.exitCode;
}

// Builds the whole site before the timed import: a fresh database with schema, the folder tree
// under dir, the folder rows, and the delivery's master data and files.
void prepare(const Args& a) {
    db::Connection admin;
    admin.open(params(a, ""));
    admin.execute(std::string("drop database if exists ") + kDatabase);
    admin.execute(std::string("create database ") + kDatabase + " character set utf8mb4");
    db::Connection conn;
    conn.open(params(a, kDatabase));
    bench::loadSchema(conn);

    // Removing the old tree first keeps files of an earlier run from being collected again.
    fs::remove_all(a.dir);
    const fs::path samples = a.dir / "quelle" / "proben", analyses = a.dir / "quelle" / "analysen";
    for (const auto& d : {a.dir / "daten", samples, analyses, a.dir / "export"}) fs::create_directories(d);
    platform::writeTextFile(a.dir / "mysqllab.ini", {"HOST=localhost", "USER=root", "PASSWORT=", "PORT=3306"});
    // Adds one verzeichnisse row per folder, with kind number, path, file filter and sequence 1.
    auto dir = [&](int kind, const fs::path& p, const char* filter) {
        conn.execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Bench\"," +
                     db::q(p.string()) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
    };
    // The files are complete before the import starts: no settling wait in the measurement.
    conn.execute("update paramverarb set DateiRuhe=0");
    dir(13, a.dir, "");
    dir(14, a.dir / "daten", "");
    dir(15, a.dir / "export", "");
    dir(1, samples, "*.mkg");
    dir(2, analyses, "*.TXT");

    gendata::Options o;
    o.seed = a.seed;
    o.farms = a.farms;
    o.samplesPerFarm = a.samples;
    // brokenPerMille is set to zero for the generated delivery.
    o.brokenPerMille = 0;
    char today[16];
    const std::time_t now = std::time(nullptr);
    // Takes the local date as YYYYMMDD; those eight characters and the terminator fit the 16-byte
    // buffer.
    std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
    o.today = today;
    const gendata::Delivery d = gendata::generate(o);
    // The master data and files are complete before the child starts, so the import finds
    // everything in place.
    for (const auto& s : gendata::masterDataStatements(d)) conn.execute(s);
    const auto mkg = gendata::writeSampleFiles(d, samples);
    gendata::MscOptions m;
    m.seed = a.seed;
    const auto msc = gendata::writeAnalyserFiles(d, m, analyses);
    // Sums the sizes of every written file for the delivery line; dividing by 1048576 gives MiB.
    std::uintmax_t bytes = 0;
    for (const auto& p : mkg) bytes += fs::file_size(p);
    for (const auto& p : msc) bytes += fs::file_size(p);
    std::printf("delivery: %d farms, %d samples, %zu sample files, %zu analyser files, %.1f MB\n",
                int(d.farms.size()), d.sampleCount(), mkg.size(), msc.size(), double(bytes) / 1048576.0);
}

// A bare LOAD DATA of the kept load files into emptied tables.
double bareLoad(const Args& a) {
    db::Connection conn;
    conn.open(params(a, kDatabase));
    const fs::path load = a.dir / "daten" / "load";
    // Reads the column lists of the three work tables from the database.
    const auto cols = import::LoadColumns::read(conn);
    const std::vector<std::pair<std::string, const std::vector<std::string>*>> files = {
        {"work_mkg", &cols.mkg}, {"work_msc", &cols.msc}, {"work_msc_zusatzfelder", &cols.mscExtra}};
    const std::vector<std::string> names = {"MKG_001.CSV", "MSC_001.CSV", "MSCZU_001.CSV"};
    // Emptying the tables first means the timed loads go into empty tables. Main has already read
    // its row counts before calling this.
    for (const auto& [table, c] : files) conn.execute("truncate " + table);
    const auto start = Clock::now();
    // Each load file is paired with its table by index. A file that does not exist is skipped and
    // adds nothing to the time.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path f = load / names[i];
        if (fs::exists(f)) conn.loadDataLocalInfile(f, load, files[i].first, *files[i].second);
    }
    return seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    bool child = false;
    // Arguments are parsed before the --child check, so the child uses the socket and dir the
    // parent passed to it.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Fetches the value after a flag; a flag at the end of the command line exits with status
        // 2.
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
        else {
            std::cerr << "usage: e2e_import_bench --socket SOCK [--farms N] [--samples N] [--seed S] [--dir DIR]\n";
            return 2;
        }
    }
    if (a.socket.empty()) {
        std::cerr << "--socket is required\n";
        return 2;
    }
    // The re-executed child runs only the import and returns its exit code; it never runs prepare.
    if (child) return runImport(a);

    prepare(a);

    // The pipe carries the child's stdout, and with it the timings line, back to the parent.
    int out[2];
    if (pipe(out) != 0) return 1;
    // The clock starts before fork, so total includes process creation and exec.
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // In the child, stdout becomes the write end of the pipe; both original ends are then
        // closed, so only stdout still holds it.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // Runs this same executable again by way of the Linux /proc/self/exe link.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args = {self, "--child", "--socket", a.socket, "--dir", a.dir.string()};
        std::vector<char*> argvChild;
        for (auto& s : args) argvChild.push_back(s.data());
        argvChild.push_back(nullptr);
        execv(self.c_str(), argvChild.data());
        // Reached only if execv fails; _exit keeps the forked copy from running the parent's exit
        // handlers and flushing its buffers.
        _exit(127);
    }
    // The parent must close its write end, or read never sees end of file and the loop below waits
    // forever.
    close(out[1]);
    std::string reply;
    char buf[256];
    // Reads until end of file, which comes when the child exits. Reading before waiting means a
    // full pipe cannot block the child.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) reply.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 also fills in the child's resource usage, which supplies the peak memory figure.
    wait4(pid, &status, 0, &usage);
    const double total = seconds(Clock::now() - start);
    double readS = 0, loadS = 0, rebuildS = 0;
    // If the child printed nothing, all three phases stay at zero and the whole time shows as
    // other.
    std::sscanf(reply.c_str(), "%lf %lf %lf", &readS, &loadS, &rebuildS);
    // A child ended by a signal is reported with exit code -1.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    db::Connection conn;
    conn.open(params(a, kDatabase));
    // Counts the rows left in the work tables after the import; this must happen before bareLoad
    // empties them.
    const auto counts = conn.query(
        "select (select count(*) from work_mkg), (select count(*) from work_msc), "
        "(select count(*) from work_msc_zusatzfelder), (select count(*) from work_batch_neu)");
    // Counts the distinct blocks in each status_betr range; they are printed under the three
    // labels below.
    const auto groups = conn.query(
        "select count(distinct if(status_betr=0, block, null)), "
        "count(distinct if(status_betr between 10 and 20, block, null)), "
        "count(distinct if(status_betr between 30 and 50, block, null)) from work_batch_neu");
    const double bare = bareLoad(a);

    std::printf("palvorin -i: exit %d\n", exitCode);
    std::printf("rows: work_mkg %s, work_msc %s, work_msc_zusatzfelder %s, overview lines %s\n",
                counts.at(0, 0).str().c_str(), counts.at(0, 1).str().c_str(), counts.at(0, 2).str().c_str(),
                counts.at(0, 3).str().c_str());
    std::printf("farms: Fertig %s, Warten %s, Fehler %s\n", groups.at(0, 0).str().c_str(),
                groups.at(0, 1).str().c_str(), groups.at(0, 2).str().c_str());
    std::printf("total      %8.2f s\n", total);
    std::printf("  reading  %8.2f s (collect and read into load files)\n", readS);
    std::printf("  load     %8.2f s (bulk loads and kept copies)\n", loadS);
    std::printf("  rebuild  %8.2f s (check pipeline and status counts)\n", rebuildS);
    // Other is whatever part of total the three phases do not cover, fork and exec included.
    std::printf("  other    %8.2f s (start-up, login, housekeeping, exit)\n", total - readS - loadS - rebuildS);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
    std::printf("peak memory %6.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    // Prints 0 instead of a ratio when the bare load measured no time.
    std::printf("bare LOAD DATA of the same files %.2f s; bulk load / bare = %.2f\n", bare,
                bare > 0 ? loadS / bare : 0.0);
    // The bench exits with the child's code, so a failed import fails the bench run.
    return exitCode;
}
