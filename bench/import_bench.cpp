// Sample import of a generated delivery against a plain read of the same files.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/import_bench --socket /tmp/palvorin-bench/mysqld.sock [--farms 1000] [--samples 100]
//                            [--repeat N] [--seed S] [--clean]
//
// Each run gets a fresh database "palvorin_import_bench" with schema and
// defaults, the master data of the delivery, and fresh folders. Timed: the
// plain read of the delivered files (open, read, split into lines), and the
// import with its phases: collection into "\work", direct export and header
// check, and reading with "MKG.CSV", work_betriebe and the event log (its
// own connection, as at the station). With --repeat the best run counts.
// --clean: a delivery without faults or broken files.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/connection.h"
#include "foundation/context.h"
#include "foundation/eventlog_db.h"
#include "foundation/operator.h"
#include "gendata/adis_writer.h"
#include "gendata/model.h"
#include "import/adis.h"
#include "import/farm_records.h"
#include "import/loadfile.h"
#include "import/mkg_import.h"
#include "platform/codec.h"

using namespace palvorin;
using bench::Clock;
using bench::seconds;
using bench::QuietOperator;
namespace fs = std::filesystem;

namespace {


// CPU seconds of this thread: the work of the station itself, without the
// time it waits for the server.
double cpuSeconds() {
    // ts starts zeroed, so the result is 0 if clock_gettime leaves it untouched.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Marks the phases of the import as they are reported.
class PhaseClock : public import::MkgProgress {
public:
    // Marks the start of collection when the import reports the Collecting status text.
    void status(std::string_view text) override {
        if (text == import::mkg_text::Collecting) collectStart = Clock::now();
    }
    // Collection ends at the first counters report with at least one file. The default time point
    // means "not yet set", so later reports leave the mark alone.
    void counters(const import::MkgCounters& c) override {
        if (c.files > 0 && collectEnd == Clock::time_point{}) collectEnd = Clock::now();
    }
    // The first gauge report marks the start of reading, in wall time and in thread CPU time;
    // runOnce measures reading from here to the end of the import.
    void gauge(int) override {
        if (readStart == Clock::time_point{}) {
            readStart = Clock::now();
            readCpuStart = cpuSeconds();
        }
    }
    // runOnce takes collect as collectEnd minus collectStart, and checks as readStart minus
    // collectEnd. A mark that is never reported stays at the clock's epoch.
    Clock::time_point collectStart{}, collectEnd{}, readStart{};
    double readCpuStart = 0;
};



// Holds one run's figures: delivery sizes, the import's counters, and wall and CPU times in
// seconds.
struct Result {
    std::size_t files = 0, bytes = 0, lineCount = 0;
    int samples = 0, farms = 0, direct = 0, rejected = 0;
    double plainRead = 0, plainReadCpu = 0, collect = 0, checks = 0, read = 0, readCpu = 0, total = 0;
    double lines = 0, linesCpu = 0;  // the sample lines alone: read, decode, write "MKG.CSV"
    // Counts the statements the import sent on both connections, taken from the server's Questions
    // counter.
    std::size_t statements = 0;
};

// The sample lines of every file through the record steps into a load file,
// without farm records, database statements or log writes: what reading the
// lines costs the station.
double sampleLinesOnly(db::Connection& conn, const std::vector<fs::path>& files, const fs::path& out, double& cpu) {
    // A memory event log and the quiet operator keep database log writes and operator output out
    // of this measurement.
    QuietOperator op;
    foundation::MemoryEventLog log;
    foundation::Context ctx{.db = conn, .op = op, .log = log, .userName = "BENCH"};
    // Dictionary, parameters and columns are read before the clock starts, so these queries are
    // not timed.
    const auto dict = import::adis::Dictionary::read(conn);
    const auto params = import::SampleImportParams::read(conn);
    const auto columns = import::MkgColumns::read(conn);
    import::LoadFileWriter mkg(out);
    import::BufferFile buffer(log);
    import::RecordSteps steps(ctx, dict, params, columns, mkg, buffer, 1);
    // Only this part is timed: reading and splitting each file, the record steps, and the load
    // file writes.
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    std::int64_t block = 0;
    for (const auto& f : files) {
        const auto lines = platform::splitLines(platform::readFileBytes(f));
        // Each file starts with the next block number, counting up from 1.
        steps.startFile({++block, "20240311000001", "20240311000001", false});
        buffer.start(out.parent_path() / "lines.pfr", "", block);
        import::adis::Layout layout;
        for (const auto& line : lines) {
            // A definition line sets the layout for the value lines after it. The layout is
            // resolved against the dictionary and the MKG column names before use.
            if (import::adis::startsWith(line, "DN880033") || import::adis::startsWith(line, "DN880022")) {
                try {
                    layout = import::adis::parseDefinition(line);
                } catch (const import::adis::FormatError&) {
                    // A definition that cannot be parsed ends this file's lines; the section is
                    // still ended and the buffer discarded afterwards.
                    break;
                }
                dict.resolve(layout, import::adis::LookupMode::Other);
                import::adis::resolveColumns(layout, columns.names());
                if (line[5] == '3') steps.beginSamples(layout);
                else steps.beginDated(layout, line);
            } else if (import::adis::startsWith(line, "VN880033")) {
                steps.sampleLine(line);
            } else if (import::adis::startsWith(line, "VN880022")) {
                steps.datedLine(line);
            }
        }
        steps.endSection();
        // The buffer is discarded after each file, so nothing collected in it is kept.
        buffer.discard();
    }
    // Closing the writer inside the timed part counts whatever the close still writes.
    mkg.close();
    cpu = cpuSeconds() - c0;
    return seconds(t0, Clock::now());
}

// Registers a folder as a verzeichnisse row with the given kind number, path and filter.
void addDirectory(db::Connection& c, int kind, const fs::path& p, const std::string& filter) {
    c.execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Bench\"," +
              db::q(p.string()) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
}

// Does one full run in its own fresh database and folder tree. Both are removed at the end, so
// each repeat starts from the same state.
Result runOnce(const db::ConnectParams& server, const gendata::Options& o, const fs::path& root) {
    const std::string dbName = "palvorin_import_bench";
    db::Connection admin;
    admin.open(server);
    admin.execute("drop database if exists " + dbName);
    admin.execute("create database " + dbName + " character set utf8mb4");
    db::ConnectParams p = server;
    p.database = dbName;
    db::Connection conn;
    conn.open(p);
    bench::loadSchema(conn);

    fs::remove_all(root);
    // Creates three folders under root; the generated sample files go into eingang, registered
    // with the *.mkg filter.
    const fs::path data = root / "daten", in = root / "eingang", out = root / "export";
    for (const auto& d : {data, in, out}) fs::create_directories(d);
    addDirectory(conn, 14, data, "");
    addDirectory(conn, 1, in, "*.mkg");
    addDirectory(conn, 15, out, "");
    conn.execute("update paramverarb set KdNr=\"4711\", DateiRuhe=0");  // no settling wait in the measurement

    const gendata::Delivery d = gendata::generate(o);
    // The files and master data are in place before any timing starts.
    const auto files = gendata::writeSampleFiles(d, in);
    for (const auto& s : gendata::masterDataStatements(d)) conn.execute(s);

    Result r;
    r.files = files.size();
    // The plain read: every byte of every file once, split into lines.
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    for (const auto& f : files) {
        const std::string bytes = platform::readFileBytes(f);
        r.bytes += bytes.size();
        r.lineCount += platform::splitLines(bytes).size();
    }
    r.plainRead = seconds(t0, Clock::now());
    r.plainReadCpu = cpuSeconds() - c0;
    // The lines-only pass runs before the import on the same files and writes its load file to
    // lines.csv under root.
    r.lines = sampleLinesOnly(conn, files, root / "lines.csv", r.linesCpu);
    // Reads the Questions counter of the main connection's session.
    const auto questions = [&] {
        return std::stoull(conn.query("show session status like 'Questions'").at(0, 1).str());
    };
    const auto q0 = questions();

    QuietOperator op;
    // The event log opens its own connection from p, so its statements are counted in that
    // session's counter.
    foundation::DbEventLog log(p, op);
    foundation::Context ctx{.db = conn, .op = op, .log = log, .unattended = true, .userName = "BENCH"};
    // A fixed clock gives the import the same current time on every run; tm_isdst of -1 lets
    // mktime decide daylight saving.
    ctx.now = [] {
        std::tm tm{};
        tm.tm_year = 2024 - 1900;
        tm.tm_mon = 2;
        tm.tm_mday = 11;
        tm.tm_hour = 10;
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    };
    PhaseClock phases;
    import::MkgImportOptions options;
    options.progress = &phases;
    const auto t1 = Clock::now();
    const auto result = import::runMkgImport(ctx, 1, options);
    const auto t2 = Clock::now();
    // Measures this thread's CPU time from the first gauge report to the end of the import.
    r.readCpu = cpuSeconds() - phases.readCpuStart;
    // Main connection: the rise of its counter, less one for the status query that reads it. Log
    // connection: its whole session count.
    r.statements = std::size_t(questions() - q0 - 1) + std::size_t(std::stoull(
        log.connection().query("show session status like 'Questions'").at(0, 1).str()));
    // An aborted import throws; main reports the message and exits with 1.
    if (result.aborted) throw std::runtime_error("import aborted");
    r.samples = result.counters.samples;
    r.farms = result.counters.farms;
    r.direct = result.counters.directExports;
    r.rejected = result.counters.rejected;
    r.total = seconds(t1, t2);
    // The three phases come from the PhaseClock marks, and the last one ends when runMkgImport
    // returns.
    r.collect = seconds(phases.collectStart, phases.collectEnd);
    r.checks = seconds(phases.collectEnd, phases.readStart);
    r.read = seconds(phases.readStart, t2);
    // The log is closed before the database is dropped.
    log.close();
    conn.close();
    admin.execute("drop database if exists " + dbName);
    fs::remove_all(root);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    db::ConnectParams server;
    server.user = "root";
    gendata::Options o;
    o.farms = 1000;
    o.samplesPerFarm = 100;
    // At least one run; the max below raises a smaller --repeat value to 1.
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            // A flag at the end of the command line throws invalid_argument.
            if (i + 1 >= argc) throw std::invalid_argument("missing value for " + a);
            return argv[++i];
        };
        if (a == "--socket") server.unixSocket = next();
        else if (a == "--host") server.host = next();
        else if (a == "--port") server.port = unsigned(std::stoi(next()));
        else if (a == "--user") server.user = next();
        else if (a == "--farms") o.farms = std::stoi(next());
        else if (a == "--samples") o.samplesPerFarm = std::stoi(next());
        else if (a == "--seed") o.seed = std::stoull(next());
        else if (a == "--repeat") repeat = std::max(1, std::stoi(next()));
        else if (a == "--clean") o.faultPerMille = o.brokenPerMille = 0;
        else {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    // The password comes only from the environment, never from the command line.
    if (const char* pw = std::getenv("PALVORIN_BENCH_PASSWORD")) server.password = pw;
    // Every run uses the same folder; runOnce clears it before and after each run.
    const fs::path root = fs::temp_directory_path() / "palvorin-import-bench";
    try {
        Result best;
        for (int k = 0; k < repeat; ++k) {
            const Result r = runOnce(server, o, root);
            // The first run seeds best; a later run replaces it only with a lower import total,
            // and the whole Result goes with it, plain read included.
            if (k == 0 || r.total < best.total) best = r;
        }
        const Result& r = best;
        // Reports the delivery size in decimal MB, 1e6 bytes each.
        std::printf("delivery: %zu files, %.1f MB, %zu lines; %d farms read, %d samples, %d direct exports, "
                    "%d rejected\n",
                    r.files, double(r.bytes) / 1e6, r.lineCount, r.farms, r.samples, r.direct, r.rejected);
        std::printf("plain read (open, read, split lines): %8.3f s (cpu %.3f s)\n", r.plainRead, r.plainReadCpu);
        std::printf("import total:                         %8.3f s\n", r.total);
        std::printf("  collect into work:                  %8.3f s\n", r.collect);
        std::printf("  direct export and header check:     %8.3f s\n", r.checks);
        std::printf("  read, MKG.CSV, farm rows, log:      %8.3f s (cpu of the station %.3f s)\n", r.read, r.readCpu);
        std::printf("statements sent (main and log connection): %zu\n", r.statements);
        std::printf("sample lines only (read, decode, MKG.CSV): %8.3f s (cpu %.3f s)\n", r.lines, r.linesCpu);
        // Each ratio prints 0 when its divisor measured no time.
        std::printf("ratio sample lines / plain read:      %8.1f\n", r.plainRead > 0 ? r.lines / r.plainRead : 0.0);
        std::printf("ratio read / plain read:              %8.1f\n", r.plainRead > 0 ? r.read / r.plainRead : 0.0);
        std::printf("ratio total / plain read:             %8.1f\n", r.plainRead > 0 ? r.total / r.plainRead : 0.0);
        std::printf("ratio read cpu / plain read cpu:      %8.1f\n",
                    r.plainReadCpu > 0 ? r.readCpu / r.plainReadCpu : 0.0);
    } catch (const std::exception& e) {
        std::cerr << "import_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
