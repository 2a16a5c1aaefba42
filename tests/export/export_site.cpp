// The export tests' station.
#include "export_site.h"

#include <fstream>
#include <thread>

#include "db/literal.h"
#include "export/adis_check.h"
#include "gendata/adis_writer.h"
#include "gendata/msc_writer.h"
#include "import/commands.h"
#include "local_time.h"
#include "platform/codec.h"
#include "temp_dir.h"

namespace palvorin::test {

namespace fs = std::filesystem;

// fixture_ is initialised from db_'s connection; db_ is declared before it, so the connection
// exists first.
ExportSite::ExportSite() : dir_(makeTempDir()), fixture_(db_.conn()) {
    for (const auto& p : {data(), exportRoot(), program() / "sql", samples(), analyses()}) fs::create_directories(p);
    // Registers one folder in verzeichnisse with its kind number and file filter, the path and
    // filter quoted with db::q.
    auto dir = [&](int kind, const fs::path& p, const std::string& filter) {
        conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DateiEXT,DatenID,MitVerz) values(\"Test\"," +
                       db::q(p.string()) + ",1," + db::q(filter) + "," + db::n(kind) + ",\"N\")");
    };
    dir(13, program(), "");
    dir(14, data(), "");
    dir(15, exportRoot(), "");
    dir(1, samples(), "*.mkg");
    dir(2, analyses(), "*.TXT");
    // The tests then find 4711 in file names such as LH_4711_1.ads.
    param("KdNr", "4711");
    log_ = std::make_unique<foundation::DbEventLog>(db_.params(), op);
    ctx_ = std::make_unique<foundation::Context>(
        foundation::Context{.db = conn(), .op = op, .log = *log_, .userNr = 7, .userName = "LABOR"});
    // A fixed clock, so every run stamps the same times.
    ctx_->now = [] { return localTime(2024, 3, 11, 9, 5, 3); };
    overview_ = std::make_unique<processing::Overview>(conn());
    rebuild_ = std::make_unique<processing::Rebuild>(*overview_);
}

// op.verify comes first so expected messages that never came fail the test; rebuild is released
// before the overview it was built on, the context before the log it refers to, and removal errors
// of the folder are ignored.
ExportSite::~ExportSite() {
    op.verify();
    rebuild_.reset();
    overview_.reset();
    ctx_.reset();
    log_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ExportSite::master(std::int64_t edvnr, const std::string& bs, const std::map<std::string, std::string>& more) {
    RowBuilder r(conn(), "stamm_adr");
    r.number("EDVNR", double(edvnr));
    r.text("BS", bs);
    r.text("AE", "01");
    r.text("KURZBEZ", "Hof " + bs);
    // The fault tests check that a failed export leaves this LPMDAT unchanged.
    r.text("LPMDAT", "2024-02-02");
    for (const auto& [c, v] : more) r.text(c, v);
    r.write();
}

// Tries numbers upward from crate_ until one passes crateCheckValid, then moves crate_ past it so
// the next call never repeats it.
std::string ExportSite::nextCrate() {
    for (;; ++crate_)
        if (gendata::crateCheckValid(std::to_string(crate_))) return std::to_string(crate_++);
}

std::string ExportSite::finishedFarm(std::int64_t block, std::int64_t edvnr, const std::string& bs,
                                     const std::map<std::string, std::string>& farmColumns,
                                     const std::map<std::string, std::string>& masterColumns, int bottles) {
    master(edvnr, bs, masterColumns);
    RowBuilder farm(conn(), "work_betriebe");
    farm.text("BETRIEB", "2760" + bs);
    farm.text("AE", "01");
    farm.text("PRD", "2024-03-01");
    farm.text("PRD_orig", "20240301");
    farm.text("PRM", "A");
    farm.text("PRS", "S");
    farm.text("PRI", "4");
    farm.text("MFR", "2");
    farm.number("Status", 0);
    farm.number("block", double(block));
    farm.number("EDVNR", double(edvnr));
    farm.number("batchart", 3);
    farm.text("NameBS", "Hof " + bs);
    for (const auto& [c, v] : farmColumns) farm.text(c, v);
    farm.write();
    const std::string crate = nextCrate();
    for (int b = 1; b <= bottles; ++b) {
        auto s = fixture_.sample(block, crate, b);
        // The ear tag of bottle b is "276", bs and 100+b, so bottle 1 of farm 100000001 gets
        // "276100000001101".
        s.ohr("276" + bs + std::to_string(100 + b));
        s.write();
        fixture_.analysis(crate, b).write();
    }
    // Runs after the samples are written, so every work_mkg row of the block gets the block id,
    // farm number, AE, STNR and TNAME.
    conn().execute("update work_mkg set BlockID=" + db::q("2024031100000" + std::to_string(block)) +
                   ", BNBS=" + db::q("2760" + bs) + ", AE=\"01\", STNR=" + db::q(std::to_string(block)) +
                   ", TNAME=\"Käthe\" where block=" + db::n(block));
    conn().execute("update work_msc set BlockID=" + db::q("MSC" + crate) + " where batch=" + db::q(crate));
    return crate;
}

void ExportSite::param(const std::string& column, const std::string& text) {
    // The column name goes through db::ident, the value through db::q.
    conn().execute("update paramverarb set " + db::ident(column) + "=" + db::q(text));
}

void ExportSite::rebuildAll() {
    rebuild_->setMode(processing::mode::Full);
    rebuild_->setLevel("0");
    rebuild_->request(*ctx_);
}

void ExportSite::deliver(const gendata::Delivery& d) {
    for (const auto& s : gendata::masterDataStatements(d)) conn().execute(s);
    gendata::writeSampleFiles(d, samples());
    gendata::writeAnalyserFiles(d, CleanAnalyses::options(d.options.seed), analyses());
}

void ExportSite::importAll() {
    // The import gets its own tolerant operator and memory log, so its messages do not meet the
    // expectations set on site.op.
    ScriptedOperator quiet;
    quiet.tolerateMessages();
    foundation::MemoryEventLog memLog;
    foundation::Context ic{.db = conn(), .op = quiet, .log = memLog, .userNr = 7, .userName = "LABOR"};
    ic.now = ctx_->now;
    import::ImportHost host;
    import::ImportCommands commands(ic, *rebuild_, host);
    ASSERT_EQ(commands.importButton(), import::CommandOutcome::Done) << commands.lastError();
}

std::map<std::int64_t, int> ExportSite::farmStatuses() {
    std::map<std::int64_t, int> out;
    const auto rs = conn().query("select block, status_betr from work_batch_neu where zeile1=1");
    for (const auto& r : rs.rows())
        out[r[0].toInt()] = int(r[1].toInt(-99));
    return out;
}

exporting::ExportOptions ExportSite::options() {
    exporting::ExportOptions o;
    o.programDir = program();
    // Scripts are limited to 5 seconds and every requested sleep lasts only 5 ms, so waiting loops
    // in the export finish fast.
    o.scriptLimit = std::chrono::seconds(5);
    o.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    return o;
}

exporting::ExportOutcome ExportSite::exportNow(exporting::ExportHost* host, const exporting::ExportOptions* options) {
    exporting::ExportHost plain;
    // A copy, so the command cannot change the caller's options.
    const exporting::ExportOptions o = options ? *options : this->options();
    exporting::ExportCommand command(*ctx_, *rebuild_, host ? *host : plain, o);
    return command.expBtnClick();
}

std::set<std::string> ExportSite::exportFiles() const {
    std::set<std::string> out;
    std::error_code ec;
    // With the error_code overload a missing export root gives an empty set.
    for (const auto& e : fs::recursive_directory_iterator(exportRoot(), ec))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), exportRoot()).generic_string());
    return out;
}

void ExportSite::expectFilesValid() const {
    for (const auto& rel : exportFiles()) {
        const auto bytes = platform::readFileBytes(exportRoot() / rel);
        // Every problem checkAdis finds is one test failure naming file, line and column.
        for (const auto& p : exporting::checkAdis(bytes))
            ADD_FAILURE() << rel << ":" << p.line << ":" << p.column << ": " << p.text;
    }
}

std::vector<std::string> ExportSite::lines(const fs::path& file) const { return platform::readLines(file); }

std::vector<std::string> ExportSite::logEntries(int action) {
    std::vector<std::string> out;
    const auto rs = conn().query("select Block, Text1, Text2, Text3, Text4 from logdaten where aktions_id=" +
                                 db::n(action) + " order by sort_id");
    for (const auto& r : rs.rows())
        out.push_back(r[0].str() + "|" + r[1].str() + "|" + r[2].str() + "|" + r[3].str() + "|" + r[4].str());
    return out;
}

gendata::Delivery cleanDelivery(int farms, int samplesPerFarm, std::uint64_t seed, const std::string& today) {
    gendata::Options o;
    o.seed = seed;
    o.today = today;
    o.samplesPerFarm = samplesPerFarm;
    o.datedPerMille = 0;
    o.oddNamePerMille = 0;
    // One entry per farm, all FarmFault::None, so no farm carries a fault.
    gendata::Delivery d = gendata::generateCases(o, std::vector<gendata::FarmFault>(std::size_t(farms),
                                                                                    gendata::FarmFault::None));
    for (auto& f : d.farms)
        for (auto& s : f.samples)
            if (s.yield == 0) s.yield = 250;
    return d;
}

gendata::MscOptions CleanAnalyses::options(std::uint64_t seed) {
    gendata::MscOptions m;
    m.seed = seed;
    // All five fault rates are zero.
    m.missingPerMille = m.duplicatePerMille = m.notAvailablePerMille = m.noLimsPerMille = m.phOutPerMille = 0;
    return m;
}

}  // namespace palvorin::test
