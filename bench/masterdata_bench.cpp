// Address imports of the data centre's full file against a master data of
// the same size, beside a bare LOAD DATA of the same rows as the floor.
//
//   scripts/dbserver.sh start /tmp/palvorin-bench
//   build/bench/masterdata_bench --socket /tmp/palvorin-bench/mysqld.sock [--farms 50000] [--repeat N]
//
// For half the farms and for all of them, each in a fresh database
// "palvorin_masterdata_bench": stamm_adr is filled with the farms by one
// LOAD DATA (timed: the floor), then an address file of the same farms (2 %
// of them new, the rest known with new names and addresses) is imported,
// once fixed-width and once as ADIS, each into its own fresh master data.
// With --repeat the best run of each counts. With --interleaved the ADIS file
// gives each farm's address record right after its farm record.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "db/connection.h"
#include "foundation/context.h"
#include "foundation/eventlog_db.h"
#include "gendata/masterdata_writer.h"
#include "import/address_import.h"
#include "import/address_record.h"
#include "import/loadfile.h"

using namespace palvorin;
using bench::Clock;
using bench::QuietOperator;
using bench::seconds;
namespace fs = std::filesystem;

namespace {

struct Site {
    db::ConnectParams params;
    db::Connection conn;
    fs::path root;
};

void addDirectory(db::Connection& c, int kind, const fs::path& p) {
    c.execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Bench\"," +
              db::q(p.string()) + ",1,\"\"," + db::n(kind) + ",\"N\")");
}

// A fresh database with `farms` in stamm_adr, loaded by one LOAD DATA; returns its seconds.
double freshSite(Site& s, const db::ConnectParams& server, const fs::path& root,
                 const std::vector<gendata::AddressFarm>& farms) {
    const std::string name = "palvorin_masterdata_bench";
    db::Connection admin;
    admin.open(server);
    admin.execute("drop database if exists " + name);
    admin.execute("create database " + name + " character set utf8mb4");
    s.params = server;
    s.params.database = name;
    s.conn.close();
    s.conn.open(s.params);
    bench::loadSchema(s.conn);
    s.root = root;
    fs::remove_all(root);
    for (const char* d : {"daten", "adressen", "load"}) fs::create_directories(root / d);
    addDirectory(s.conn, 14, root / "daten");
    addDirectory(s.conn, 7, root / "adressen");
    s.conn.execute("update paramverarb set DateiRuhe=0");

    // The same rows the address record carries, as a load file.
    const fs::path csv = root / "load" / "stamm.csv";
    {
        import::LoadFileWriter w(csv);
        for (const auto& f : farms) {
            const auto rec = import::parseAddressLine(gendata::addressLine(f), false);
            for (const auto& v : rec.values) w.value(v);
            w.endLine();
        }
        w.close();
    }
    const std::vector<std::string> columns(import::kAddressColumns.begin(), import::kAddressColumns.end());
    const auto t0 = Clock::now();
    s.conn.loadDataLocalInfile(csv, root / "load", "stamm_adr", columns);
    return seconds(t0, Clock::now());
}

double importFile(Site& s, const std::string& fileName, const std::string& bytes, bool adis) {
    std::ofstream(s.root / "adressen" / fileName, std::ios::binary) << bytes;
    QuietOperator op;
    foundation::DbEventLog log(s.params, op);
    foundation::Context ctx{.db = s.conn, .op = op, .log = log, .unattended = true, .userName = "BENCH"};
    const auto t0 = Clock::now();
    const auto result = adis ? import::runAdisAddressImport(ctx) : import::runAddressImport(ctx);
    const double t = seconds(t0, Clock::now());
    if (!result.collected || result.status != 0) throw std::runtime_error("address import failed");
    return t;
}

struct Times {
    double floor = 1e9, fixed = 1e9, adis = 1e9;
    long rows = 0;
};

// The same ADIS file with both definitions first and each farm's two records
// next to each other, as a data centre may also write it.
std::string interleave(const std::string& adis) {
    std::vector<std::string> head, farm, address, tail;
    std::size_t from = 0;
    while (from < adis.size()) {
        std::size_t end = adis.find("\r\n", from);
        if (end == std::string::npos) end = adis.size();
        std::string line = adis.substr(from, end - from);
        from = end + 2;
        if (line.rfind("VN880001", 0) == 0) farm.push_back(line);
        else if (line.rfind("VN880021", 0) == 0) address.push_back(line);
        else if (farm.empty() || line.rfind("DN", 0) == 0) head.push_back(line);
        else tail.push_back(line);
    }
    std::string out;
    for (const auto& l : head) out += l + "\r\n";
    for (std::size_t i = 0; i < std::max(farm.size(), address.size()); ++i) {
        if (i < farm.size()) out += farm[i] + "\r\n";
        if (i < address.size()) out += address[i] + "\r\n";
    }
    for (const auto& l : tail) out += l + "\r\n";
    return out;
}

bool interleaved = false;

Times measure(const db::ConnectParams& server, const fs::path& root, int farms, int repeat) {
    const auto all = gendata::syntheticAddressFarms(farms + farms / 50, 100001, 3);
    const std::vector<gendata::AddressFarm> existing(all.begin(), all.begin() + farms);
    // The file: the farms again with new names and addresses, 2 % of them new.
    std::vector<gendata::AddressFarm> file(all.begin() + farms / 50, all.end());
    for (auto& f : file) {
        f.name = "Neu" + f.name;
        f.street += "a";
    }
    const std::string fixedBytes = gendata::addressFileBytes(file);
    std::string adisBytes = gendata::adisAddressFileBytes(file, "20240308");
    if (interleaved) adisBytes = interleave(adisBytes);
    Times t;
    for (int r = 0; r < repeat; ++r) {
        Site s;
        t.floor = std::min(t.floor, freshSite(s, server, root, existing));
        t.fixed = std::min(t.fixed, importFile(s, "mladr_bench.txt", fixedBytes, false));
        t.rows = std::stol(s.conn.scalar("select count(*) from stamm_adr"));
        freshSite(s, server, root, existing);
        t.adis = std::min(t.adis, importFile(s, "dalmor_adressen_bench.ads", adisBytes, true));
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    db::ConnectParams server;
    server.user = "root";
    int farms = 50000, repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--socket") server.unixSocket = next();
        else if (a == "--farms") farms = std::stoi(next());
        else if (a == "--repeat") repeat = std::max(1, std::stoi(next()));
        else if (a == "--interleaved") interleaved = true;
        else {
            std::cerr << "usage: masterdata_bench --socket SOCK [--farms N] [--repeat N] [--interleaved]\n";
            return 2;
        }
    }
    if (server.unixSocket.empty()) {
        std::cerr << "masterdata_bench: --socket is required\n";
        return 2;
    }
    try {
        const fs::path root = fs::temp_directory_path() / "palvorin-masterdata-bench";
        const Times half = measure(server, root, farms / 2, repeat);
        const Times whole = measure(server, root, farms, repeat);
        std::printf("%8s %12s %12s %12s %10s %10s %10s\n", "farms", "LOAD DATA", "fixed-width", "ADIS", "rows",
                    "fixed/LD", "ADIS/LD");
        for (const auto& [n, t] : {std::pair{farms / 2, half}, std::pair{farms, whole}})
            std::printf("%8d %11.2fs %11.2fs %11.2fs %10ld %9.1fx %9.1fx\n", n, t.floor, t.fixed, t.adis, t.rows,
                        t.fixed / t.floor, t.adis / t.floor);
        std::printf("growth %d -> %d: fixed-width %.2fx, ADIS %.2fx\n", farms / 2, farms, whole.fixed / half.fixed,
                    whole.adis / half.adis);
        fs::remove_all(root);
    } catch (const std::exception& e) {
        std::cerr << "masterdata_bench: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
