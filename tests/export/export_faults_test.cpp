// Faults while exporting: a full disk or a folder that cannot be written, a
// run killed at any point and finished by the next start or export, two
// workstations exporting at once. Nothing is lost, nothing leaves twice.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include "db/literal.h"
#include "export/file_ops.h"
#include "export/run.h"
#include "export/staging.h"
#include "export_site.h"
#include "foundation/housekeeping.h"
#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;
using exporting::ExportOutcome;

// The real file system, except that the files whose name contains `match`
// fail: at creation, or after `bytes` bytes with ENOSPC, or at closing.
class FailingFiles : public exporting::FileOps {
public:
    // When picks the single point of failure; files whose name does not contain match_ pass
    // straight to the real file system.
    enum class When { Create, Write, Close };
    // bytes only matters for When::Write: it is how many bytes the file takes before ENOSPC; with
    // 400, a 300-byte write passes and a following 150-byte write stores its first 100 bytes and
    // throws.
    FailingFiles(std::string match, When when, std::size_t bytes = 0) : match_(std::move(match)), when_(when), bytes_(bytes) {}

    // A Create fault throws before the real file is made, so nothing exists on disk; any other
    // matching file is created for real and then wrapped.
    std::unique_ptr<exporting::OutFile> create(const fs::path& file) override {
        // Only the file name is tested, not the directory, so every copy carrying that name (the
        // qob file and its archive copy alike) is hit.
        const bool hit = file.filename().string().find(match_) != std::string::npos;
        if (hit && when_ == When::Create) throw exporting::FileError(file, "Rewrite", platform::ioResultOfErrno(EACCES));
        // FileOps::create here is the base class's real implementation, called non-virtually.
        auto real = FileOps::create(file);
        if (!hit) return real;
        return std::make_unique<Failing>(std::move(real), file, when_, bytes_);
    }

private:
    class Failing : public exporting::OutFile {
    public:
        Failing(std::unique_ptr<exporting::OutFile> real, fs::path file, When when, std::size_t bytes)
            : real_(std::move(real)), file_(std::move(file)), when_(when), left_(bytes) {}
        // A chunk exactly as long as left_ still passes and leaves left_ at 0, so the next
        // non-empty write fails.
        void write(std::string_view b) override {
            if (when_ == When::Write && b.size() > left_) {
                real_->write(b.substr(0, left_));  // what fitted stays in the half file
                throw exporting::FileError(file_, "Write", platform::ioResultOfErrno(ENOSPC));
            }
            // Only Write mode spends the budget; in Close mode left_ is never read.
            if (when_ == When::Write) left_ -= b.size();
            real_->write(b);
        }
        void close() override {
            // The real file is closed before the throw, so the whole content is on disk and only
            // the close is reported as failing.
            real_->close();
            if (when_ == When::Close) throw exporting::FileError(file_, "Close", platform::ioResultOfErrno(EIO));
        }

    private:
        std::unique_ptr<exporting::OutFile> real_;
        fs::path file_;
        When when_;
        // Bytes the file may still take before the Write fault fires.
        std::size_t left_;
    };
    std::string match_;
    When when_;
    std::size_t bytes_;
};

// work_betriebe rows are expected to be gone once their farms have left, so an empty set means
// every farm was exported and removed.
std::set<std::int64_t> blocks(ExportSite& s) {
    std::set<std::int64_t> out;
    const auto rs = s.conn().query("select distinct block from work_betriebe");
    for (const auto& r : rs.rows()) out.insert(r[0].toInt());
    return out;
}

// Temporary files anywhere under the export root.
int temps(ExportSite& s) {
    int n = 0;
    std::error_code ec;
    // isTemp's bool adds 0 or 1; the error_code overload makes a missing export root count as zero
    // instead of throwing.
    for (const auto& e : fs::recursive_directory_iterator(s.exportRoot(), ec)) n += exporting::Staging::isTemp(e.path());
    return n;
}

// Only the first farm carries the master column AusBetr=M, and the tests expect a betriebe/LB_
// file for that farm alone.
void twoFarms(ExportSite& s) {
    s.finishedFarm(1, 501, "100000001", {}, {{"AusBetr", "M"}});
    s.finishedFarm(2, 502, "100000002");
    s.rebuildAll();
}

struct WriteFault {
    const char* name;
    std::string match;
    FailingFiles::When when;
    std::size_t bytes;
    std::string message;  // first line of the message
};

// Each case makes one file fail in a different way; in every case the first run must write nothing
// and keep the farms, and a second run with the real file system must then export both farms
// exactly once.
TEST(ExportFaults, AFileThatCannotBeWrittenStopsTheRunBeforeAnyFarmLeaves) {
    const std::vector<WriteFault> cases = {
        {"disk full in the collective file", "LH_4711_1.ads", FailingFiles::When::Write, 400,
         "kann nicht geschrieben werden, IORES=1028"},
        {"close of a farm file", "LB_100000001", FailingFiles::When::Close, 0, ": Close File hat nicht geklappt, IORES=1005"},
        {"collective file cannot be created", "LH_4711_1.ads", FailingFiles::When::Create, 0,
         "kann nicht angelegt werden, IORES Rewrite=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportSite site;
        twoFarms(site);
        FailingFiles files(c.match, c.when, c.bytes);
        exporting::ExportOptions o = site.options();
        o.run.files = &files;
        // LB_ cases name the farm file under betriebe in the message, the others the collective
        // file under qob.
        const fs::path target = c.match.rfind("LB_", 0) == 0 ? site.exportRoot() / "betriebe" / "LB_100000001_01.ads"
                                                              : site.exportRoot() / "qob" / "LH_4711_1.ads";
        // The Close message text begins with ": " itself, so no space is added; the other two need
        // a separating space.
        const std::string which = c.when == FailingFiles::When::Close ? "Exportdatei " + target.string() + c.message
                                                                      : "Exportdatei " + target.string() + " " + c.message;
        site.op.expectMessage(which +
                              "\rDer Export wurde abgebrochen: es wurde nichts ausgegeben, die Betriebe bleiben in der "
                              "Verarbeitung.");
        // A failed run must leave no files, keep both blocks unmarked, leave ExportNr and LPMDAT
        // unchanged, add no export_lauf row and log exactly one action 290 entry.
        EXPECT_EQ(site.exportNow(nullptr, &o), ExportOutcome::Failed);
        EXPECT_EQ(site.exportFiles(), std::set<std::string>{});
        EXPECT_EQ(blocks(site), (std::set<std::int64_t>{1, 2}));
        EXPECT_EQ(site.number("select count(*) from work_betriebe where export<>0"), 0);
        EXPECT_EQ(site.number("select ExportNr from konst"), 0);
        EXPECT_EQ(site.conn().scalar("select LPMDAT from stamm_adr where EDVNR=501"), "2024-02-02");
        EXPECT_EQ(site.number("select count(*) from export_lauf"), 0);
        EXPECT_EQ(site.number("select count(*) from logdaten where aktions_id=290"), 1);

        // The disk has room again: the same farms leave, once.
        site.op.tolerateMessages();
        // The default options carry no run.files, so this run uses the real file system.
        EXPECT_EQ(site.exportNow(), ExportOutcome::Done);
        EXPECT_EQ(site.exportFiles(), (std::set<std::string>{"qob/LH_4711_1.ads", "archiv/qob/LH_4711_1.ads",
                                                             "betriebe/LB_100000001_01.ads"}));
        EXPECT_EQ(blocks(site), std::set<std::int64_t>{});
    }
}

TEST(ExportFaults, AFailedCopyIsToldAndTheRunGoesOn) {
    ExportSite site;
    twoFarms(site);
    // The collective file takes 100 bytes and then runs out of space, but only where ArchiveOnly
    // routes it here.
    FailingFiles files("LH_4711_1.ads", FailingFiles::When::Write, 100);
    // Only the archive copy fails: its temporary file is the second of that name.
    class ArchiveOnly : public exporting::FileOps {
    public:
        explicit ArchiveOnly(exporting::FileOps& failing) : failing_(failing) {}
        std::unique_ptr<exporting::OutFile> create(const fs::path& file) override {
            // A file at archiv/qob/<name> has archiv as its grandparent; the qob file's
            // grandparent is the export root, so it is written normally.
            return file.parent_path().parent_path().filename() == "archiv" ? failing_.create(file) : FileOps::create(file);
        }

    private:
        exporting::FileOps& failing_;
    } archive(files);
    exporting::ExportOptions o = site.options();
    o.run.files = &archive;
    const fs::path from = site.exportRoot() / "qob" / "LH_4711_1.ads";
    const fs::path to = site.exportRoot() / "archiv" / "qob" / "LH_4711_1.ads";
    site.op.expectMessage("Copy LH to ARCHIV hat nicht geklapp !!\r" + from.string() + "\r" + to.string());
    site.op.tolerateMessages();
    EXPECT_EQ(site.exportNow(nullptr, &o), ExportOutcome::Done);
    // The archive copy is missing and no temporary file stays, yet the blocks are cleared: a
    // failed archive copy is reported without failing the run.
    EXPECT_EQ(site.exportFiles(), (std::set<std::string>{"qob/LH_4711_1.ads", "betriebe/LB_100000001_01.ads"}));
    EXPECT_EQ(temps(site), 0);
    EXPECT_EQ(blocks(site), std::set<std::int64_t>{});
}

TEST(ExportFaults, AnInternalFileTheInternFolderCannotTakeIsKeptOutsideQob) {
    ExportSite site;
    // With ausgabe set to J the run is expected to also write an LHI_ file.
    site.param("ausgabe", "J");
    twoFarms(site);
    FailingFiles files("LHI_", FailingFiles::When::Create);
    class InternOnly : public exporting::FileOps {
    public:
        explicit InternOnly(exporting::FileOps& failing) : failing_(failing) {}
        std::unique_ptr<exporting::OutFile> create(const fs::path& file) override {
            // Only files directly inside a folder named intern go to the failing ops, which
            // refuses to create LHI_ files there.
            return file.parent_path().filename() == "intern" ? failing_.create(file) : FileOps::create(file);
        }

    private:
        exporting::FileOps& failing_;
    } intern(files);
    exporting::ExportOptions o = site.options();
    o.run.files = &intern;
    // The message names the qob source, the intern target and the place the file was left:
    // directly under the export root.
    site.op.expectMessage("Copy LHI to ARCHIV hat nicht geklapp !!\r" +
                          (site.exportRoot() / "qob" / "LHI_4711_1.ads").string() + "\r" +
                          (site.exportRoot() / "intern" / "LHI_4711_1.ads").string() + "\rDie Datei liegt in " +
                          (site.exportRoot() / "LHI_4711_1.ads").string());
    site.op.tolerateMessages();
    EXPECT_EQ(site.exportNow(nullptr, &o), ExportOutcome::Done);
    const auto files2 = site.exportFiles();
    EXPECT_TRUE(files2.count("LHI_4711_1.ads"));
    EXPECT_FALSE(files2.count("qob/LHI_4711_1.ads"));
    EXPECT_FALSE(files2.count("intern/LHI_4711_1.ads"));
    // The file left at the root must still pass the check like every other exported file.
    site.expectFilesValid();
}

// ---------------------------------------------------------------------------
// A run killed at a point, in a process of its own.

class QuietOperator : public foundation::Operator {
public:
    // Every question is answered no, cancel or no file, so a run in the child never waits on a
    // person.
    void message(std::string_view, foundation::MessageKind) override {}
    bool askYesNo(std::string_view) override { return false; }
    foundation::Answer askYesNoCancel(std::string_view) override { return foundation::Answer::Cancel; }
    void progress(int, int, std::string_view) override {}
    void progressText(std::string_view) override {}
    void busy(bool) override {}
    std::optional<fs::path> chooseFile(std::string_view, const fs::path&, std::string_view) override { return {}; }
    void statusPanel(int, std::string_view) override {}
};

// Runs the export command in a child process that kills itself at the
// point; true when the child died there.
bool exportKilledAt(ExportSite& site, const std::string& point) {
    // The child opens a connection of its own to the same scratch database and builds its own
    // context, overview and rebuild from it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        db::Connection conn;
        conn.open(site.scratch().params());
        QuietOperator op;
        foundation::MemoryEventLog log;
        foundation::Context ctx{.db = conn, .op = op, .log = log, .unattended = true, .userNr = 7, .userName = "LABOR"};
        // The child shares the site's fixed clock, so its run stamps the same times a normal run
        // would.
        ctx.now = site.ctx().now;
        processing::Overview overview(conn);
        processing::Rebuild rebuild(overview);
        exporting::ExportOptions o = site.options();
        // SIGKILL cannot be caught: no destructor, rollback or cleanup runs, so the run stops
        // exactly at the named checkpoint.
        o.run.checkpoint = [&](std::string_view p) {
            if (p == point) ::raise(SIGKILL);
        };
        // If the point is never reached the child exits normally with _exit, skipping test
        // teardown, and the function returns false.
        exporting::runAutomaticExport(ctx, rebuild, o);
        ::_exit(0);
    }
    // After the child is reaped, the parent polls every 20 ms, up to 750 times (about 15 s), until
    // the server reports the export lock free, since the dead session's lock and transaction are
    // released by the server, not by the child.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The server drops the child's session (its lock, its transaction).
    for (int i = 0; i < 750 && site.conn().scalar("select is_used_lock(concat(\"palvorin_export.\", database()))") != "";
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // True only for death by SIGKILL; a normal exit or any other signal gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Farm lines in the files the data centre collects, per farm number.
std::map<std::string, int> farmsSent(ExportSite& s) {
    // Counts lines beginning with VN880001 in every qob/LH_*.ads file, keyed by the 15 characters
    // from offset 8; a count of 2 would mean a farm left twice.
    std::map<std::string, int> out;
    for (const auto& rel : s.exportFiles()) {
        if (rel.rfind("qob/LH_", 0) != 0 || !rel.ends_with(".ads")) continue;
        for (const auto& l : s.lines(s.exportRoot() / rel))
            if (l.rfind("VN880001", 0) == 0) ++out[l.substr(8, 15)];
    }
    return out;
}

TEST(ExportFaults, ARunKilledAnywhereIsFinishedOnceByTheNextStart) {
    // Each checkpoint name gets a fresh site and a kill at that point.
    const char* points[] = {"marked",    "assembled", "written",         "recorded", "committed",
                            "renamed",   "published", "state-published", "buffers",  "cleaned"};
    for (const char* point : points) {
        SCOPED_TRACE(point);
        ExportSite site;
        site.op.tolerateMessages();
        twoFarms(site);
        // A buffer file present before the run; recovery must leave it deleted.
        const fs::path buffer = site.buffer() / "20240311000001_000001.PFR";
        fs::create_directories(site.buffer());
        platform::writeTextFile(buffer, {"DN08001100800004090", "VN080011000000001"});
        // ASSERT stops the whole test, not just this iteration, if the child did not die at the
        // point.
        ASSERT_TRUE(exportKilledAt(site, point));

        // The start-up finishes what was decided, then deletes what is left marked.
        exporting::finishExportAtStartup(site.ctx(), site.options());
        foundation::deleteExportedFarms(site.conn());
        // The next export sends what was not decided yet.
        const ExportOutcome next = site.exportNow();
        // Done when the kill came before the farms were decided, NothingToExport when recovery
        // already sent them.
        EXPECT_TRUE(next == ExportOutcome::Done || next == ExportOutcome::NothingToExport);

        // Each farm leaves exactly once over all LH files, no second collective file appears, the
        // farm file ends with ZN, and ExportNr counts a single run.
        EXPECT_EQ(farmsSent(site), (std::map<std::string, int>{{"000000100000001", 1}, {"000000100000002", 1}}));
        EXPECT_EQ(site.exportFiles().count("qob/LH_4711_2.ads"), 0u);
        EXPECT_EQ(site.lines(site.exportRoot() / "betriebe" / "LB_100000001_01.ads").back(), "ZN");
        EXPECT_EQ(temps(site), 0);
        EXPECT_FALSE(fs::exists(buffer));
        EXPECT_EQ(blocks(site), std::set<std::int64_t>{});
        EXPECT_EQ(site.number("select count(*) from work_mkg"), 0);
        EXPECT_EQ(site.number("select count(*) from export_lauf where Zustand<>\"fertig\""), 0);
        EXPECT_EQ(site.number("select ExportNr from konst"), 1);
        site.expectFilesValid();
    }
}

TEST(ExportFaults, TheStartUpKeepsTheFarmsOfAnUnfinishedRun) {
    ExportSite site;
    twoFarms(site);
    ASSERT_TRUE(exportKilledAt(site, "committed"));
    // Without the finish (another workstation holds the export lock), the
    // start-up's deletion must leave the marked farms alone.
    foundation::deleteExportedFarms(site.conn());
    EXPECT_EQ(site.number("select count(*) from work_betriebe where export=1"), 2);
    // The next export finishes the run and says so.
    site.op.expectMessage(exporting::recoveredMessage(1));
    site.op.expectMessage(std::string(exporting::kNoFarmToExport));
    EXPECT_EQ(site.exportNow(), ExportOutcome::NothingToExport);
    EXPECT_EQ(farmsSent(site), (std::map<std::string, int>{{"000000100000001", 1}, {"000000100000002", 1}}));
    EXPECT_EQ(blocks(site), std::set<std::int64_t>{});
    EXPECT_EQ(site.logEntries(270).size(), 1u);
}

// ---------------------------------------------------------------------------
// Two workstations.

struct Workstation {
    // conn is declared before overview, so overview(conn) gets the object before the body opens
    // it; userNr 8 sets this workstation apart from the site's 7.
    explicit Workstation(ExportSite& site) : overview(conn), rebuild(overview) {
        conn.open(site.scratch().params());
        ctx = std::make_unique<foundation::Context>(
            foundation::Context{.db = conn, .op = op, .log = log, .userNr = 8, .userName = "ZWEI"});
        ctx->now = site.ctx().now;
    }
    db::Connection conn;
    QuietOperator op;
    foundation::MemoryEventLog log;
    std::unique_ptr<foundation::Context> ctx;
    processing::Overview overview;
    processing::Rebuild rebuild;
};

TEST(ExportFaults, ASecondExportAtTheSameTimeIsRefusedOrWaits) {
    ExportSite site;
    site.op.tolerateMessages();
    twoFarms(site);
    Workstation other(site);

    // The first export stops in the middle until the second has tried.
    std::promise<void> inside, tried;
    auto triedDone = tried.get_future().share();
    exporting::ExportOptions first = site.options();
    first.run.checkpoint = [&](std::string_view p) {
        if (p != "written") return;
        inside.set_value();
        triedDone.wait();
    };
    auto running = std::async(std::launch::async, [&] { return site.exportNow(nullptr, &first); });
    inside.get_future().wait();

    exporting::ExportHost host;
    // The default options give no lock wait, so this command fails at once with kLockBusy.
    exporting::ExportCommand refused(*other.ctx, other.rebuild, host, site.options());
    EXPECT_EQ(refused.expBtnClick(), ExportOutcome::Failed);
    EXPECT_EQ(refused.lastError(), exporting::kLockBusy);

    // One that waits for the lock finds nothing left to export.
    exporting::ExportOptions waiting = site.options();
    waiting.lockWaitSeconds = 30;
    auto second = std::async(std::launch::async, [&] {
        exporting::ExportCommand c(*other.ctx, other.rebuild, host, waiting);
        return c.expBtnClick();
    });
    // The pause gives the waiting command time to block on the lock before the first run is
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tried.set_value();
    EXPECT_EQ(running.get(), ExportOutcome::Done);
    // The waiting command gets the lock only after the first run is done and finds both farms
    // gone.
    EXPECT_EQ(second.get(), ExportOutcome::NothingToExport);

    EXPECT_EQ(farmsSent(site), (std::map<std::string, int>{{"000000100000001", 1}, {"000000100000002", 1}}));
    EXPECT_EQ(site.number("select ExportNr from konst"), 1);
}

}  // namespace
}  // namespace palvorin::test
