// An import killed at any stage, then run again: every input file ends in
// "\archiv" or "\fehler" exactly once, nothing stays in "\work" or "\load",
// the direct export goes out once, and every sample and analysis row is
// loaded exactly once. The first run is a child process that ends itself
// with SIGKILL at the stage under test; its connection dies with it, so the
// server drops its transaction and its import lock as after a real crash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "foundation/text.h"
#include "gendata/adis_writer.h"
#include "gendata/masterdata_writer.h"
#include "gendata/model.h"
#include "gendata/msc_writer.h"
#include "import/commands.h"
#include "import/import_lock.h"
#include "msc_site.h"
#include "processing/rebuild.h"

namespace palvorin::import {
namespace {

namespace fs = std::filesystem;
using gendata::FarmFault;
using gendata::FileFault;

// Same day as the fixed clock set in SetUp, so the generated files and the import's idea of today
// agree.
constexpr const char* kToday = "20240308";

// One kill point. The name labels the test instance, the stage is the checkpoint string the child
// compares against, and the occurrence picks which report of that stage kills it.
struct KillCase {
    const char* name;
    std::string stage;
    // With 2, the child lives through the first report of the stage and dies at the second, so one
    // pass of that step has already finished.
    int occurrence;  // the n-th time the stage is reached
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// The parameterised kill test and the plain lock test at the end both use this SetUp, so both
// start from the same delivery.
class InterruptedImportTest : public test::ImportSiteTest, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override {
        ImportSiteTest::SetUp();
        // The child copies this same clock function, so the killed run and the rerun see the same
        // day.
        ctx().now = [] { return test::localTime(2024, 3, 8, 14); };
        mkgDir_ = source(1, "mkg", "*.mkg");
        mscDir_ = source(2, "msc", "*.TXT");
        // Target of the direct export; the test later expects exactly one file under its "qob"
        // subfolder.
        addDirectory(15, (tmp() / "export").string(), "", "N");
        conn().execute("update paramverarb set KdNr=\"4711\"");

        gendata::Options o;
        // The fixed seed makes the delivery the same for every kill case, so the expected counts
        // below do not vary between instances.
        o.seed = 31;
        o.today = kToday;
        o.samplesPerFarm = 24;
        o.crateSize = 10;
        o.datedPerMille = 0;
        // Three farms to read, one without samples (direct export), one broken file (to "\fehler").
        model_ = gendata::generateCases(o, {FarmFault::None, FarmFault::None, FarmFault::None, FarmFault::NoSamples},
                                        {FileFault::NoClosingLine});
        // Master data goes straight into the database before any import, so masterRows_ starts
        // from these rows.
        for (const auto& s : gendata::masterDataStatements(model_)) conn().execute(s);
        // inputs_ keeps the exact bytes of every input file. keptCopies identifies archived files
        // by content, so an index here stands for one input file.
        for (const auto& f : model_.files) inputs_.push_back(gendata::adisBytes(model_, f));
        gendata::writeSampleFiles(model_, mkgDir_);
        gendata::MscOptions m;
        m.seed = 31;
        m.missingPerMille = m.duplicatePerMille = m.noLimsPerMille = 0;
        m.extraFieldsPerMille = 500;
        batches_ = gendata::analyserBatches(model_, m);
        for (const auto& b : batches_) {
            // Each analyser file holds one line ended by CR LF.
            const std::string bytes = gendata::analyserLine(b, kToday) + "\r\n";
            writeFile(mscDir_ / b.fileName, bytes);
            inputs_.push_back(bytes);
            // Each record flagged with extra fields is expected to add two rows to
            // work_msc_zusatzfelder.
            for (const auto& r : b.records) extras_ += r.extraFields ? 2 : 0;
            // One work_msc row is expected per record; the check below counts only rows whose flnr
            // is not 995.
            bottles_ += int(b.records.size());
        }
        // Only the first three farms count. The fourth was generated with FarmFault::NoSamples, so
        // it is not expected in work_mkg.
        for (int k = 0; k < 3; ++k) samples_ += int(model_.farms[std::size_t(k)].samples.size());

        // Address files of both formats and three stable-book pages.
        addrDir_ = source(7, "adressen", "");
        stbDir_ = source(4, "stallbuch", "");
        gendata::writeMasterDataFiles(model_, addrDir_, stbDir_, 2, 3);
        // The master-data files are read back after writing, so they too must end up archived
        // exactly once.
        for (const auto* dir : {&addrDir_, &stbDir_})
            for (const auto& e : fs::directory_iterator(*dir)) inputs_.push_back(platform::readFileBytes(e.path()));
        // The rows already present plus two new rows expected from each of the two address files.
        masterRows_ = std::stoll(conn().scalar("select count(*) from stamm_adr")) + 2 + 2;
        for (const auto& e : fs::directory_iterator(stbDir_))
            for (const auto& line : platform::readLines(e.path())) animals_ += line.rfind("VN080011", 0) == 0;
    }

    // The first run, in a child process that kills itself at the stage.
    void runChildUntil(const std::string& stage, int occurrence) {
        // The child builds its own connection, operator, log and commands from the scratch
        // parameters. Of the parent's fixture it uses only the clock function.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            {
                db::Connection c;
                c.open(scratch().params());
                test::ScriptedOperator quiet;
                quiet.tolerateMessages();
                foundation::MemoryEventLog childLog;
                foundation::Context cc{.db = c, .op = quiet, .log = childLog, .unattended = true, .userName = "TEST"};
                cc.now = ctx().now;
                processing::Overview overview(c);
                processing::Rebuild rebuild(overview);
                ImportHost host;
                ImportCommands commands(cc, rebuild, host);
                int seen = 0;
                // SIGKILL cannot be caught, so no destructor, flush or commit runs after the
                // checkpoint. Files and journal stay exactly as the step left them.
                commands.setCheckpoint([&](std::string_view s) {
                    if (s == stage && ++seen == occurrence) ::kill(::getpid(), SIGKILL);
                });
                commands.importPending();
            }
            ::_exit(0);  // the stage was never reached
        }
        int status = 0;
        // Reaps the child. Only a death by SIGKILL passes; a normal exit or any other signal fails
        // the case.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "stage " << stage << " not reached";
    }

    // How often each input file's bytes are kept in "\archiv" and "\fehler".
    std::map<std::size_t, int> keptCopies() {
        // Maps an input index to the number of copies found. A file whose bytes match several
        // inputs counts once for each of them.
        std::map<std::size_t, int> count;
        for (const auto* dir : {"archiv", "fehler"})
            for (const auto& e : fs::directory_iterator(data() / dir)) {
                // Subfolders of "archiv" and "fehler" are skipped.
                if (!e.is_regular_file()) continue;
                const std::string bytes = platform::readFileBytes(e.path());
                bool known = false;
                for (std::size_t i = 0; i < inputs_.size(); ++i)
                    if (inputs_[i] == bytes) ++count[i], known = true;
                // Any kept file that matches no input is reported as a failure.
                EXPECT_TRUE(known) << e.path();
            }
        return count;
    }

    fs::path mkgDir_, mscDir_, addrDir_, stbDir_;
    std::int64_t masterRows_ = 0;
    int animals_ = 0;
    gendata::Delivery model_;
    std::vector<gendata::MscBatchModel> batches_;
    std::vector<std::string> inputs_;
    // Expected counts worked out in SetUp from the generated delivery.
    int samples_ = 0, bottles_ = 0, extras_ = 0;
};

TEST_P(InterruptedImportTest, NextRunFinishesWhatTheKilledOneLeft) {
    const auto& c = GetParam();
    runChildUntil(c.stage, c.occurrence);
    // An ASSERT inside runChildUntil only leaves that helper, so the test has to stop here itself.
    if (HasFatalFailure()) return;

    // The rerun works in the parent on the fixture's connection and must complete with Done.
    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportHost host;
    ImportCommands commands(ctx(), rebuild, host);
    ctx().unattended = true;
    op.tolerateMessages();
    ASSERT_EQ(commands.importPending(), CommandOutcome::Done) << commands.lastError();

    // Every input folder and "\work" are empty after the rerun.
    for (const auto& dir : {mkgDir_, mscDir_, addrDir_, stbDir_, work()}) EXPECT_TRUE(fs::is_empty(dir)) << dir;
    for (const char* f : {"MKG.CSV", "MSC.CSV", "MSCZU.CSV", "STB.CSV"}) EXPECT_FALSE(fs::exists(load() / f)) << f;
    const auto kept = keptCopies();
    // An input found nowhere counts as 0, so both a lost file and a doubled one fail.
    for (std::size_t i = 0; i < inputs_.size(); ++i) EXPECT_EQ(kept.count(i) ? kept.at(i) : 0, 1) << "input " << i;
    // Exactly one file ends in "\fehler", matching the single broken file in the delivery.
    EXPECT_EQ(std::distance(fs::directory_iterator(data() / "fehler"), fs::directory_iterator()), 1);
    // The delivery without samples went out once.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp() / "export" / "qob"), fs::directory_iterator()), 1);

    EXPECT_EQ(number("select count(*) from work_betriebe"), 3);
    // Three farm rows, each in its own block, so no farm is loaded twice.
    EXPECT_EQ(number("select count(distinct block) from work_betriebe"), 3);
    EXPECT_EQ(number("select count(*) from work_mkg"), samples_);
    // Distinct OHR equal to the row count means no sample was loaded twice.
    EXPECT_EQ(number("select count(distinct OHR) from work_mkg"), samples_);
    // Every sample row has its farm row.
    EXPECT_EQ(number("select count(*) from work_mkg m left join work_betriebe b on m.Block=b.block "
                     "where b.block is null"),
              0);
    EXPECT_EQ(number("select count(*) from work_msc where flnr<>995"), bottles_);
    EXPECT_EQ(number("select count(distinct batch, flnr) from work_msc where flnr<>995"), bottles_);
    EXPECT_EQ(number("select count(*) from work_msc_zusatzfelder"), extras_);
    EXPECT_EQ(number("select count(distinct batch_msc, Flasche, folge) from work_msc_zusatzfelder"), extras_);
    // Every farm of the address files once, every animal of the pages once.
    EXPECT_EQ(number("select count(*) from stamm_adr"), masterRows_);
    // No BS, AE pair occurs twice in the master data.
    EXPECT_EQ(number("select count(*) from (select BS, AE from stamm_adr group by BS, AE having count(*)>1) d"), 0);
    EXPECT_EQ(number("select count(*) from work_stb"), animals_);
    EXPECT_EQ(number("select count(distinct BNBS, Vorgang, VLfdnr) from work_stb"), animals_);
    // No rows are left in importdateien once the rerun has finished.
    EXPECT_EQ(number("select count(*) from importdateien"), 0);
}

// A stage reached more than once, such as "mkg:archived" with 3, kills the child after earlier
// passes of that step have finished.
INSTANTIATE_TEST_SUITE_P(
    Stages, InterruptedImportTest,
    ::testing::Values(KillCase{"whileCollectingSamples", "mkg:collected", 2},
                      KillCase{"directExportNumbered", "mkg:exporting", 1},
                      KillCase{"directExportSent", "mkg:exported", 1},
                      KillCase{"whileReadingSamples", "mkg:reading", 2},
                      KillCase{"sampleFileReadNotArchived", "mkg:read", 1},
                      KillCase{"afterArchivingSamples", "mkg:archived", 3},
                      KillCase{"duringTheSampleLoad", "load:MKG.CSV:loaded", 1},
                      KillCase{"sampleLoadCommitted", "load:MKG.CSV:committed", 1},
                      KillCase{"whileCollectingAnalyses", "msc:collected", 2},
                      KillCase{"whileReadingAnalyses", "msc:reading", 2},
                      KillCase{"analysisFileReadNotArchived", "msc:read", 1},
                      KillCase{"afterArchivingAnalyses", "msc:archived", 3},
                      KillCase{"duringTheAnalysisLoad", "load:MSC.CSV:loaded", 1},
                      KillCase{"extraLoadCommitted", "load:MSCZU.CSV:committed", 1},
                      KillCase{"whileCollectingAdisAddresses", "ada:collected", 1},
                      KillCase{"adisAddressesNotCommitted", "ada:reading", 1},
                      KillCase{"adisAddressesReadNotArchived", "ada:read", 1},
                      KillCase{"whileCollectingAddresses", "adr:collected", 1},
                      KillCase{"betweenTheAddressPasses", "adr:reading", 1},
                      KillCase{"addressesReadNotArchived", "adr:read", 1},
                      KillCase{"whileCollectingStableBook", "stb:collected", 2},
                      KillCase{"whileReadingStableBook", "stb:reading", 2},
                      KillCase{"stableBookOnDiskNotMarkedRead", "stb:synced", 1},
                      KillCase{"stableBookReadNotArchived", "stb:read", 1},
                      KillCase{"afterArchivingStableBook", "stb:archived", 2},
                      KillCase{"duringTheStableBookLoad", "load:STB.CSV:loaded", 1},
                      KillCase{"stableBookLoadCommitted", "load:STB.CSV:committed", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// While another import holds the lock, a second one refuses with a message
// and leaves that run's files and journal alone.
TEST_F(InterruptedImportTest, SecondImportAtTheSameTimeIsRefused) {
    db::Connection other;
    other.open(scratch().params());
    // Another connection takes the import lock and seeds a work file and a journal row at the
    // Reading stage, as a run in progress would.
    ImportLock running(other, 0);
    ASSERT_TRUE(running.held());
    fs::create_directories(work());
    writeFile(work() / "20240308000001.mkg", inputs_[0]);
    ImportJournal(other).add("20240308000001.mkg", journal_kind::Samples, mkgDir_ / "x.mkg");
    ImportJournal(other).startReading("20240308000001.mkg", 2, 0);

    processing::Overview overview(conn());
    processing::Rebuild rebuild(overview);
    ImportHost host;
    ImportCommands commands(ctx(), rebuild, host);
    // No wait for the lock, so the second import gives up at once.
    commands.setLockWait(0);
    op.expectMessage(kImportRunning);
    EXPECT_EQ(commands.importPending(), CommandOutcome::Stopped);
    EXPECT_EQ(commands.lastError(), kImportRunning);
    // All five sample files are still in the source folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(mkgDir_), fs::directory_iterator()), 5);
    EXPECT_TRUE(fs::exists(work() / "20240308000001.mkg"));
    // The other run's journal row keeps its stage.
    EXPECT_EQ(ImportJournal(conn()).row("20240308000001.mkg")->stage, FileStage::Reading);
}

}  // namespace
}  // namespace palvorin::import
