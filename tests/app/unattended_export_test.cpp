// "-e" and "-v" as the program runs them: the start-up with the commands
// wired as in the program, the exit status and what goes to stderr. The
// start-up finishes an export that stopped after its commit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/wiring.h"
#include "export/run.h"
#include "export_site.h"
#include "foundation/startup.h"
#include "foundation/unattended_operator.h"
#include "gendata/adis_writer.h"
#include "platform/codec.h"

namespace palvorin::test {
namespace {

namespace fs = std::filesystem;

class UnattendedExportTest : public ExportTest {
protected:
    struct Run {
        int exitCode = -1;
        std::string err;
    };

    // The site's server parameters are written to mysqllab.ini and a StartupEnv is built as the
    // program builds it. Create, activate and shutdown then run with an UnattendedOperator that
    // writes its messages into `err`.
    Run start(const std::string& mode) {
        const auto p = serverParams();
        platform::writeTextFile(site().program() / "mysqllab.ini",
                                {"HOST=" + p.host, "USER=" + p.user, "PASSWORT=" + p.password,
                                 "PORT=" + std::to_string(p.port)});
        foundation::StartupEnv env;
        env.programDir = site().program();
        env.args = {"palvorin", site().program().string(), mode};
        env.database = site().scratch().name();
        env.unixSocket = p.unixSocket;
        env.now = site().ctx().now;
        // Every path reports the same free space, 100000.
        env.freeSpace = [](std::string_view) { return std::optional<std::uint64_t>(100000); };
        std::ostringstream err;
        foundation::UnattendedOperator op(err);
        foundation::Startup startup(env, op);
        app::wireCommands(startup, nullptr);
        // Any login request is answered with no credentials.
        struct NoView : foundation::StartupView {
            std::optional<foundation::Credentials> askLogin() override { return std::nullopt; }
        } view;
        Run r;
        // When create fails, the result keeps exit code -1 and an empty err, and shutdown is not
        // called.
        if (!startup.create()) return r;
        r.exitCode = startup.activate(view).exitCode;
        // err is read after shutdown so that messages from shutdown are included.
        startup.shutdown();
        r.err = err.str();
        return r;
    }
};

TEST_F(UnattendedExportTest, NothingToExportIsNoFailure) {
    // "-e" with no finished farm still exits with 0.
    EXPECT_EQ(start("-e").exitCode, 0);
}

TEST_F(UnattendedExportTest, ImportThenExport) {
    const auto day = cleanDelivery(3, 8, 5);
    site().deliver(day);
    // "-v" imports the delivered day and then exports it; afterwards the export file exists and
    // work_betriebe is empty.
    const Run r = start("-v");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(site().exportRoot() / "qob" / "LH_4711_1.ads"));
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 0);
    site().expectFilesValid();
}

TEST_F(UnattendedExportTest, AFailedExportEndsWithItsReason) {
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    fs::remove_all(site().exportRoot());
    // A file now sits where the export root folder should be, so creating its qob folder fails.
    // The farm then stays in work_betriebe.
    std::ofstream(site().exportRoot()) << "a file where the folder should be";
    const Run r = start("-e");
    EXPECT_EQ(r.exitCode, foundation::exit_code::CommandFailed);
    EXPECT_EQ(r.err, "FEHLER: Verzeichnis " + site().exportRoot().string() + "\\qob kann nicht erstellt werden\n");
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 1);
}

TEST_F(UnattendedExportTest, TheStartFinishesAnExportThatStoppedAfterItsCommit) {
    site().finishedFarm(1, 501, "100000001");
    site().rebuildAll();
    exporting::ExportOptions o = site().options();
    // The checkpoint throws at "committed", so the first export stops after its commit: no file is
    // written, but the farm is marked export=1.
    o.run.checkpoint = [](std::string_view p) {
        if (p == "committed") throw std::runtime_error("Rechner ausgeschaltet");
    };
    site().op.expectMessage("Rechner ausgeschaltet");
    site().exportNow(nullptr, &o);
    ASSERT_FALSE(fs::exists(site().exportRoot() / "qob" / "LH_4711_1.ads"));
    ASSERT_EQ(site().number("select count(*) from work_betriebe where export=1"), 1);

    // The next "-e" start finishes that export: it writes the file, empties work_betriebe and sets
    // ExportNr to 1.
    const Run r = start("-e");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::exists(site().exportRoot() / "qob" / "LH_4711_1.ads"));
    EXPECT_EQ(site().number("select count(*) from work_betriebe"), 0);
    EXPECT_EQ(site().number("select ExportNr from konst"), 1);
}

}  // namespace
}  // namespace palvorin::test
