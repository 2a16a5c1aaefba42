/*
 * Exercises Startup end to end against the test database. Each test builds a StartupEnv through
 * the fixture, scripts the operator's expected messages and the view's login answers, and calls
 * activate. It then checks the returned state and exit code, the user's inuseTRA mark in user_db
 * and the lock file in the user directory. Before each test the fixture writes the control file
 * into a temporary program directory and adds user LABOR (number 1, password pw, mark N). Some
 * tests hold the writer role from a second Workstation or a forked child, and the last ones check
 * free helpers for refused connections and date formats.
 */
#include "foundation/startup.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <thread>

#include "db/literal.h"
#include "db_fixture.h"
#include "foundation/lockfile.h"
#include "foundation/writer_lock.h"
#include "platform/codec.h"
#include "scripted_operator.h"
#include "temp_dir.h"
#include "workstation.h"

namespace palvorin::foundation {
namespace {

using test::ScriptedOperator;

// Stands in for the login screen: askLogin hands out the queued credentials front first and
// returns nullopt once the queue is empty, which Startup treats as a cancelled login; asked counts
// every call, including the one that finds the queue empty.
class FakeView : public StartupView {
public:
    std::deque<std::optional<Credentials>> logins;
    int asked = 0;
    bool applied = false;
    // Keeps the five quick filter hints Startup hands over, so a test can read one by index.
    std::array<std::string, 5> hints;
    std::optional<Credentials> askLogin() override {
        ++asked;
        if (logins.empty()) return std::nullopt;
        auto c = logins.front();
        logins.pop_front();
        return c;
    }
    void applyLogin(const LoginState&) override { applied = true; }
    void setQuickFilterHints(const std::array<std::string, 5>& h) override { hints = h; }
};

class StartupTest : public test::DbTest {
protected:
    // DbTest::SetUp runs first so that conn() is usable for the insert of the user row below.
    void SetUp() override {
        DbTest::SetUp();
        home_ = test::makeTempDir();
        userDir_ = test::makeTempDir();
        const auto p = test::serverParams();
        // Points the control file at the same server the fixture uses, so Startup reaches the
        // scratch database given in env.
        writeControl("HOST=" + p.host, "USER=" + p.user, "PASSWORT=" + p.password, "PORT=" + std::to_string(p.port));
        // The row starts with inuseTRA N, so mark(1) later shows whether a login set it to S and
        // whether shutdown set it back.
        conn().execute("insert into user_db(User,Usernr,Password,AllowTRA,inuseTRA) values(\"LABOR\",1,\"pw\",\"S\",\"N\")");
    }
    // The temporary directories go first and the base fixture is torn down last, the reverse of
    // SetUp.
    void TearDown() override {
        std::filesystem::remove_all(home_);
        std::filesystem::remove_all(userDir_);
        DbTest::TearDown();
    }
    void writeControl(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        platform::writeTextFile(home_ / "mysqllab.ini", {a, b, c, d});
    }
    // Arguments are program name, user directory, then the given switches; an empty database name
    // falls back to the fixture's scratch database, and freeSpace reports 100000 for every path.
    StartupEnv env(std::vector<std::string> switches, std::string database = {}) {
        StartupEnv e;
        e.programDir = home_;
        e.args = {"palvorin", userDir_.string()};
        e.args.insert(e.args.end(), switches.begin(), switches.end());
        e.database = database.empty() ? scratch().name() : database;
        e.unixSocket = test::serverParams().unixSocket;
        e.freeSpace = [](std::string_view) { return std::optional<std::uint64_t>(100000); };
        return e;
    }
    // Reads the inuseTRA flag of user nr; the tests expect S while that user is logged in and N
    // once released.
    std::string mark(int nr) { return conn().scalar("select inuseTRA from user_db where Usernr=" + db::n(nr)); }
    // True while a lock file exists in the user directory.
    bool lockFile() { return LockFile(userDir_.string()).exists(); }

    std::filesystem::path home_, userDir_;
};

// Three answers are queued and three messages expected; the last answer differs from the stored
// LABOR/pw only in case, and it is the one that logs in, since asked stops at 3 and the state is
// Ready.
TEST_F(StartupTest, InteractiveLoginRetriesUntilValidThenReleasesAtClose) {
    ScriptedOperator op;
    FakeView view;
    view.logins = {Credentials{"", ""}, Credentials{"labor", "falsch"}, Credentials{"Labor", "PW"}};
    op.expectMessage("Ungültige(r/s) Benutzer/Passwort");
    op.expectMessage("Benutzer/Passwort ungültig !");
    op.expectMessage("Benutzer/Passwort ungültig !");
    Startup s(env({}), op);
    // create() with the default date format passes before activation.
    ASSERT_TRUE(s.create());
    const auto r = s.activate(view);
    ASSERT_EQ(r.state, StartState::Ready);
    EXPECT_EQ(view.asked, 3);
    EXPECT_TRUE(view.applied);
    // The first panel names the user, the second shows write status for a writer.
    EXPECT_EQ(op.panels[0], "Benutzer = LABOR");
    EXPECT_EQ(op.panels[1], "Status schreiben");
    EXPECT_EQ(view.hints[4], "Filter aufheben (ALT+0)");
    EXPECT_TRUE(s.loggedIn());
    EXPECT_EQ(s.context().userNr, 1);
    EXPECT_EQ(mark(1), "S");
    EXPECT_TRUE(lockFile());
    // The key tables are loaded once login is done; schl_rb is one of them.
    EXPECT_EQ(s.keyTables().count("schl_rb"), 1u);
    // A later activation changes nothing.
    EXPECT_EQ(s.activate(view).state, StartState::Ready);
    // asked staying at 3 shows the second activate did not ask for a login again.
    EXPECT_EQ(view.asked, 3);
    // shutdown releases both the mark and the lock file.
    s.shutdown();
    EXPECT_EQ(mark(1), "N");
    EXPECT_FALSE(lockFile());
}

// No login is queued, so the first askLogin returns nullopt; Startup ends with Terminate and exit
// code 0 and user 1 is never marked.
TEST_F(StartupTest, CancelledLoginEndsQuietly) {
    ScriptedOperator op;
    FakeView view;
    Startup s(env({}), op);
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Terminate);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(mark(1), "N");
}

// CHEF, logged in from another workstation, holds the writer role; LABOR still gets in, but after
// the message and with read right only.
TEST_F(StartupTest, ReaderUnderMainUserIsToldAndReads) {
    conn().execute("insert into user_db(User,Usernr,Password,AllowTRA,inuseTRA) values(\"CHEF\",2,\"x\",\"S\",\"N\")");
    test::Workstation chef(scratch().params());
    ASSERT_EQ(chef.logIn("CHEF", "x"), login_code::Success);
    ScriptedOperator op;
    FakeView view;
    view.logins = {Credentials{"LABOR", "pw"}};
    op.expectMessage("Anderer Benutzer -->CHEF<-- bereits angemeldet!\rSie haben nur noch Leserechte !!! ");
    Startup s(env({}), op);
    ASSERT_EQ(s.activate(view).state, StartState::Ready);
    EXPECT_EQ(s.context().right, AccessRight::Read);
    // The panel names the main user before the reader.
    EXPECT_EQ(op.panels[0], "Haupt-Benutzer = CHEF // LABOR --> NUR LESEN ");
    EXPECT_EQ(op.panels[1], "Status lesen");
}

// The -i switch logs in as import user 99 without asking the view, runs only runImport, and
// releases the mark and lock file when it ends.
TEST_F(StartupTest, ImportModeLogsInAsImportUserRunsTheHookAndExits) {
    ScriptedOperator op;
    FakeView view;
    Startup s(env({"-i"}), op);
    std::vector<std::string> ran;
    s.hooks.runImport = [&](Context& ctx) {
        ran.push_back("import " + ctx.userName + " " + std::to_string(ctx.userNr));
        EXPECT_TRUE(ctx.unattended);
        // While the hook runs, user 99 is marked and the lock file exists.
        EXPECT_EQ(mark(99), "S");
        EXPECT_TRUE(lockFile());
        return true;
    };
    s.hooks.runExport = [&](Context&) {
        ran.push_back("export");
        return true;
    };
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(view.asked, 0);
    // The export hook, though set, is not called in -i mode.
    EXPECT_EQ(ran, std::vector<std::string>{"import Importuser 99"});
    EXPECT_EQ(mark(99), "N");
    EXPECT_FALSE(lockFile());
}

TEST_F(StartupTest, BothModeRunsImportThenExportAndStopsAtAFailure) {
    ScriptedOperator op;
    FakeView view;
    std::vector<std::string> ran;
    {
        Startup s(env({"-v"}), op);
        s.hooks.runImport = [&](Context&) { ran.push_back("import"); return true; };
        s.hooks.runExport = [&](Context&) { ran.push_back("export"); return true; };
        EXPECT_EQ(s.activate(view).exitCode, 0);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"import", "export"}));
    ran.clear();
    Startup s(env({"-v"}), op);
    // The import fails with a DbError whose text is what the operator is shown.
    s.hooks.runImport = [&](Context&) -> bool { throw db::DbError(1146, "Table 'work_mkg' doesn't exist"); };
    s.hooks.runExport = [&](Context&) { ran.push_back("export"); return true; };
    op.expectMessage("Table 'work_mkg' doesn't exist");
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Finished);
    EXPECT_EQ(r.exitCode, exit_code::CommandFailed);
    // The export never runs after the failed import, and the mark is still released.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(mark(99), "N");
}

// An automatic mode whose command is not part of the program fails before
// it logs in or changes anything, and says why.
TEST_F(StartupTest, AutomaticModeWithoutItsCommandFails) {
    // One case per switch: which hooks are present and the message expected when the needed one is
    // missing.
    struct Case {
        const char* sw;
        bool importHook, exportHook;
        const char* message;
    };
    const Case cases[] = {
        {"-e", true, false, "Der Export ist in diesem Programm nicht vorhanden: \"-e\" wird nicht ausgeführt"},
        {"-v", true, false, "Der Export ist in diesem Programm nicht vorhanden: \"-v\" wird nicht ausgeführt"},
        {"-v", false, true, "Der Import ist in diesem Programm nicht vorhanden: \"-v\" wird nicht ausgeführt"},
        {"-i", false, true, "Der Import ist in diesem Programm nicht vorhanden: \"-i\" wird nicht ausgeführt"},
    };
    // BlockNr 6 lets the end of the test tell whether housekeeping changed konst.
    conn().execute("update konst set ImportNr=5, BlockNr=6");
    for (const Case& c : cases) {
        ScriptedOperator op;
        FakeView view;
        Startup s(env({c.sw}), op);
        bool ran = false;
        // Each hook returns ran = true, so ran records whether any hook was called.
        if (c.importHook) s.hooks.runImport = [&](Context&) { return ran = true; };
        if (c.exportHook) s.hooks.runExport = [&](Context&) { return ran = true; };
        op.expectMessage(c.message);
        const auto r = s.activate(view);
        EXPECT_EQ(r.state, StartState::Terminate) << c.sw;
        EXPECT_EQ(r.exitCode, exit_code::CommandFailed) << c.sw;
        EXPECT_FALSE(ran) << c.sw;
        EXPECT_FALSE(s.loggedIn()) << c.sw;
        // Checks per case that the expected message was given before the next case starts.
        op.verify();
    }
    EXPECT_EQ(mark(99), "N");
    EXPECT_FALSE(lockFile());
    // No housekeeping ran either.
    EXPECT_EQ(conn().scalar("select BlockNr from konst"), "6");
}

// LABOR is logged in as writer from another workstation; the -e run is refused with LoginRefused
// before its hook runs.
TEST_F(StartupTest, UnattendedRunStopsWhileAWriterIsLoggedIn) {
    test::Workstation labor(scratch().params());
    ASSERT_EQ(labor.logIn("LABOR", "pw"), login_code::Success);
    ScriptedOperator op;
    FakeView view;
    Startup s(env({"-e"}), op);
    bool ran = false;
    s.hooks.runExport = [&](Context&) { return ran = true; };
    op.expectMessage("Anderer Benutzer -->LABOR<-- bereits angemeldet!");
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Terminate);
    EXPECT_EQ(r.exitCode, exit_code::LoginRefused);
    EXPECT_FALSE(ran);
    // The other station's mark stays, and this run leaves no lock file in its own user directory.
    EXPECT_EQ(mark(1), "S");
    EXPECT_FALSE(lockFile());
}

// A second unattended run with the same user directory (started with another
// environment, so that the local lock does not meet it) while the first one
// imports: it neither becomes writer nor touches the first run's mark or lock
// file, and the first run finishes normally.
TEST_F(StartupTest, SecondUnattendedRunLeavesTheRunningOneAlone) {
    // The second run is started from inside the first run's import hook, so both are active at
    // once.
    ScriptedOperator op;
    FakeView view;
    Startup first(env({"-i"}), op);
    bool secondImported = false;
    first.hooks.runImport = [&](Context&) {
        // The first run's login token and lock file are read before the second run, to compare
        // afterwards.
        const std::string token = conn().scalar("select LoginToken from user_db where Usernr=99");
        const auto lockFile = LockFile(userDir_.string()).read();
        ScriptedOperator op2;
        op2.expectMessage("Benutzer bereits angemeldet --> Abbruch !");
        FakeView view2;
        Startup second(env({"-i"}), op2);
        second.hooks.runImport = [&](Context&) { return secondImported = true; };
        const auto r = second.activate(view2);
        EXPECT_EQ(r.state, StartState::Terminate);
        EXPECT_EQ(r.exitCode, exit_code::LoginRefused);
        // Even the second run's shutdown must leave the first run's mark, token and lock file as
        // they were.
        second.shutdown();
        op2.verify();
        EXPECT_EQ(mark(99), "S");
        EXPECT_EQ(conn().scalar("select LoginToken from user_db where Usernr=99"), token);
        // The lock file still carries the first run's token.
        EXPECT_EQ(LockFile(userDir_.string()).read()->token, lockFile->token);
        return true;
    };
    const auto r = first.activate(view);
    EXPECT_EQ(r.state, StartState::Finished);
    EXPECT_EQ(r.exitCode, exit_code::Ok);
    EXPECT_FALSE(secondImported);
    EXPECT_EQ(mark(99), "N");
    EXPECT_FALSE(lockFile());
}

// A writer killed in the middle of its work (kill -9 of the process): the
// server drops its writer lock with its connections, and the next login
// takes its mark over instead of being kept out until that station runs
// again.
TEST_F(StartupTest, KilledWriterIsTakenOverByTheNextLogin) {
    // The child writes one byte into this pipe once it has reached its import hook.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const StartupEnv childEnv = env({"-i"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child every path ends in _exit(3), so it never returns into the test runner; the hook
    // writes the byte and then pauses until killed.
    if (child == 0) {
        ::close(ready[0]);
        try {
            ScriptedOperator op;
            op.tolerateMessages();
            FakeView view;
            Startup s(childEnv, op);
            s.hooks.runImport = [&](Context&) {
                const char c = 'x';
                if (::write(ready[1], &c, 1) != 1) ::_exit(3);
                for (;;) ::pause();
                return true;
            };
            s.activate(view);
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(ready[1]);
    char c = 0;
    // The parent closed its write end, so read returns 1 only if the child wrote its byte, and 0
    // if the child ended before reaching the import.
    const bool importing = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    // The child is killed only when it signalled; otherwise it has already ended and waitpid just
    // collects it.
    if (importing) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(importing) << "the unattended run did not get to its import";
    // WIFSIGNALED tells the kill apart from the child's own _exit(3).
    ASSERT_TRUE(WIFSIGNALED(status));
    // The killed run never released, so user 99 is still marked.
    EXPECT_EQ(mark(99), "S");
    // The server notices the dead connections on its own time.
    for (int i = 0; i < 500 && WriterLock::heldByAnyone(conn()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above waits up to 500 times 10 ms, about five seconds, for the server to let go of
    // the writer lock; if it is still held the test stops here.
    ASSERT_FALSE(WriterLock::heldByAnyone(conn()));

    ScriptedOperator op;
    FakeView view;
    view.logins = {Credentials{"LABOR", "pw"}};
    Startup next(env({}), op);
    ASSERT_EQ(next.activate(view).state, StartState::Ready);
    // LABOR becomes writer although user 99 is still marked, and the login takes that mark over.
    EXPECT_EQ(next.context().right, AccessRight::Write);
    EXPECT_EQ(op.panels[0], "Benutzer = LABOR");
    EXPECT_EQ(mark(1), "S");
    // The taken over mark of user 99 is cleared while LABOR's is set.
    EXPECT_EQ(mark(99), "N");
    next.shutdown();

    // And so does the next unattended run.
    Startup run(env({"-i"}), op);
    // After next's shutdown, an unattended run also gets in and finishes with Ok.
    run.hooks.runImport = [](Context&) { return true; };
    EXPECT_EQ(run.activate(view).exitCode, exit_code::Ok);
}

// The trigger makes every update of user_db fail with that text, so the unattended login cannot
// set its mark.
TEST_F(StartupTest, UnattendedLoginThatTheServerRefusesEndsWithTheLoginStatus) {
    // The default data holds the row of user 99, so the login marks it.
    conn().execute("create trigger user_db_locked before update on user_db for each row "
                   "signal sqlstate '45000' set message_text = 'user_db gesperrt'");
    ScriptedOperator op;
    FakeView view;
    Startup s(env({"-i"}), op);
    bool ran = false;
    s.hooks.runImport = [&](Context&) { return ran = true; };
    op.expectMessage("user_db gesperrt");
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Terminate);
    EXPECT_EQ(r.exitCode, exit_code::LoginRefused);
    EXPECT_FALSE(ran);
    // The refused login leaves user 99 unmarked and no lock file.
    EXPECT_EQ(mark(99), "N");
    EXPECT_FALSE(lockFile());
}

// The countOverview hook throws before the import; its exception text is shown and the run ends as
// Finished with CommandFailed, with the mark and lock file released.
TEST_F(StartupTest, UnattendedRunWhoseOverviewHookFailsEndsAsAFailedCommand) {
    ScriptedOperator op;
    FakeView view;
    Startup s(env({"-i"}), op);
    bool ran = false;
    s.hooks.countOverview = [](Context&) { throw std::out_of_range("no column status_betr"); };
    s.hooks.runImport = [&](Context&) { return ran = true; };
    op.expectMessage("no column status_betr");
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Finished);
    EXPECT_EQ(r.exitCode, exit_code::CommandFailed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(mark(99), "N");
    EXPECT_FALSE(lockFile());
}

// Sets up ImportNr 5 and BlockNr 6, one work_mkg row in block 6, one exported work_betriebe row,
// and a reader LESER whose AllowTRA is L.
TEST_F(StartupTest, WriterHousekeepingRunsReaderLeavesTablesAlone) {
    conn().execute("update konst set ImportNr=5, BlockNr=6");
    conn().execute("insert into work_mkg(Block,KASTEN,FLNR) values(6,\"1\",1)");
    conn().execute("insert into work_betriebe(block,BETRIEB,export) values(2,\"a\",1)");
    conn().execute("insert into user_db(User,Usernr,Password,AllowTRA,inuseTRA) values(\"LESER\",3,\"l\",\"L\",\"N\")");
    ScriptedOperator op;
    {
        FakeView view;
        view.logins = {Credentials{"LESER", "l"}};
        // The reader's start leaves both tables and BlockNr as they were.
        Startup reader(env({}), op);
        ASSERT_EQ(reader.activate(view).state, StartState::Ready);
        EXPECT_EQ(conn().scalar("select count(*) from work_mkg"), "1");
        EXPECT_EQ(conn().scalar("select count(*) from work_betriebe"), "1");
        EXPECT_EQ(conn().scalar("select BlockNr from konst"), "6");
    }
    FakeView view;
    view.logins = {Credentials{"LABOR", "pw"}};
    Startup writer(env({}), op);
    ASSERT_EQ(writer.activate(view).state, StartState::Ready);
    // Exported farms go; the rows of blocks above ImportNr stay (the next
    // import finishes an interrupted one) and BlockNr is never set back.
    EXPECT_EQ(conn().scalar("select count(*) from work_mkg"), "1");
    // The writer's start removed the exported farm row.
    EXPECT_EQ(conn().scalar("select count(*) from work_betriebe"), "0");
    EXPECT_EQ(conn().scalar("select BlockNr from konst"), "6");
    // paramverarb holds a positive ExportLogMonate after the writer's start.
    EXPECT_EQ(conn().scalar("select ExportLogMonate>0 from paramverarb"), "1");
}

// Several program directories: the first by folge wins, whatever order the
// rows were entered in.
TEST_F(StartupTest, ProgramDirectoryIsTheFirstRowByFolge) {
    // The rows go in with folge 3, 1 and 2, in that order.
    for (const auto& [folge, pfad] : {std::pair{3, "/srv/drei"}, {1, "/srv/eins"}, {2, "/srv/zwei"}})
        conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DatenID) values(\"Programm\"," + db::q(pfad) +
                       "," + db::n(folge) + ",13)");
    ScriptedOperator op;
    FakeView view;
    view.logins = {Credentials{"LABOR", "pw"}};
    auto e = env({});
    // The directory test returns a default DirectoryTestResult for every path.
    e.testDir = [](std::string_view, std::string_view, std::string_view) { return DirectoryTestResult{}; };
    Startup s(e, op);
    ASSERT_EQ(s.activate(view).state, StartState::Ready);
    // The path of folge 1 wins, with a trailing slash added.
    EXPECT_EQ(s.programPath(), "/srv/eins/");
}

// Without the control file the message holds its path and code 2, and the start ends with
// StartFailed.
TEST_F(StartupTest, ControlFileErrorEndsTheStart) {
    std::filesystem::remove(home_ / "mysqllab.ini");
    ScriptedOperator op;
    FakeView view;
    op.expectMessage(home_.string() + "/mysqllab.ini////2////   Steuerungsdatei für die Datenbank fehlt !!, -->  Abbruch");
    Startup s(env({}), op);
    const auto r = s.activate(view);
    EXPECT_EQ(r.state, StartState::Terminate);
    EXPECT_EQ(r.exitCode, exit_code::StartFailed);
}

// A user directory that does not exist yields two messages and StartFailed.
TEST_F(StartupTest, MissingUserDirectoryIsAParameterError) {
    ScriptedOperator op;
    FakeView view;
    auto e = env({});
    e.args = {"palvorin", "/gibt/es/nicht"};
    op.expectMessage("Angegebenes Verzeichnis /gibt/es/nicht existiert nicht");
    op.expectMessage("Fehler bei der Parameter-Übergabe");
    Startup s(e, op);
    EXPECT_EQ(s.activate(view).exitCode, exit_code::StartFailed);
}

// The control file points at port 1 on the local host, and only one message, with the given
// ending, may come before ServerFailed.
TEST_F(StartupTest, ServerThatDoesNotAnswerEndsTheStart) {
    writeControl("HOST=127.0.0.1", "USER=root", "PASSWORT=", "PORT=1");
    ScriptedOperator op;
    op.tolerateMessages();
    FakeView view;
    auto e = env({});
    // Clears the fixture's socket path, leaving host and port from the control file.
    e.unixSocket.clear();
    Startup s(e, op);
    const auto r = s.activate(view);
    EXPECT_EQ(r.exitCode, exit_code::ServerFailed);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_TRUE(op.messages[0].ends_with(" --> der Mysql-Server ist nicht verfügbar, Abbruch")) << op.messages[0];
}

// An unknown database makes the connection fail: two retry messages, then the refusal, so three
// attempts before ServerFailed.
TEST_F(StartupTest, MainConnectionIsTriedThreeTimes) {
    ScriptedOperator op;
    FakeView view;
    const std::string again =
        "Sie konnten keine Verbingung mit dem MySQL-Server aufbauen,\r\rUser oder Passwort waren falsch !\r\r"
        "Bitte versuchen Sie es nochmal !!";
    op.expectMessage(again).expectMessage(again);
    op.expectMessage("Aus Sicherheitsgründen wird der Zugriff auf den\r\r MySQL-Server verweigert. Bitte wenden sie "
                     "sich an Ihren\r\rSystem-Administrator. Das Programm wird jetzt beendet !!");
    Startup s(env({}, "gibt_es_nicht_xyz"), op);
    EXPECT_EQ(s.activate(view).exitCode, exit_code::ServerFailed);
}

// Codes 2002 and 2003 count as refused with the texts carrying 115 or 111; 2002 with 110, and
// codes 1045 and 2005, do not.
TEST(StartupChecks, RefusedConnectionIsRecognised) {
    EXPECT_TRUE(isConnectionRefused(2002, "Can't connect to server on '127.0.0.1' (115)"));
    EXPECT_TRUE(isConnectionRefused(2003, "Can't connect to MySQL server on '10.0.0.1' (111 \"Connection refused\")"));
    EXPECT_FALSE(isConnectionRefused(2002, "Can't connect to server on 'db' (110)"));
    EXPECT_FALSE(isConnectionRefused(1045, "Access denied for user 'x'@'localhost' (using password: YES)"));
    EXPECT_FALSE(isConnectionRefused(2005, "Unknown server host 'nix' (-2)"));
    // And what the client library really says for a closed port.
    db::Connection c;
    db::ConnectParams p;
    p.host = "127.0.0.1";
    p.port = 1;
    p.user = "x";
    try {
        c.open(p);
        // A connect to port 1 must fail; the error it raises has to be recognised as a refused
        // connection.
        FAIL() << "port 1 answered";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(isConnectionRefused(e.code(), e.what())) << e.code() << " " << e.what();
    }
}

// DD.MM.YYYY is accepted; other formats yield the message, which quotes the format in lower case,
// as M/d/yyyy becomes m/d/yyyy.
TEST(StartupChecks, DateFormatMessage) {
    EXPECT_EQ(dateFormatMessage("DD.MM.YYYY"), std::nullopt);
    // Day, month and year come out zero padded and separated by dots.
    EXPECT_EQ(formatScreenDate(2024, 2, 1), "01.02.2024");
    EXPECT_EQ(dateFormatMessage("M/d/yyyy"),
              "Ihr Datumsformat m/d/yyyy enspricht nicht dem Standard-Format --> TT.MM.JJJJ <--\rbitte ändern Sie "
              "das Format in :\r\rSystemeinstellungen-->Ländereinstellungen-->Datum-->Kurzes Datumsformat\rihres "
              "Rechners auf das Standard-Format ab.\r\rDas Programm wird jetzt beendet. Nach der Änderung bitte "
              "erneut starten.");
    ScriptedOperator op;
    StartupEnv e;
    Startup s(e, op);
    EXPECT_TRUE(s.create());
    op.expectMessage(*dateFormatMessage("yyyy-MM-dd"));
    // create() with a different date format shows that format's message and returns false.
    EXPECT_FALSE(s.create("yyyy-MM-dd"));
}

}  // namespace
}  // namespace palvorin::foundation
