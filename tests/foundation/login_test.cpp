/*
 * Checks the login flow of the start-up against a scratch database. A user row carries a mark in
 * `inuseTRA` ("S" for writer, "L" for reader, "N" for none) and the hash of a random token. The
 * user directory of the workstation holds a lock file with the user and the plain token.
 * `Login::attempt` and `attemptImportUser` set the mark, token and lock file and return a login
 * code. `loginReaction` and the status functions then turn the resulting `LoginState` into the
 * start-up's next step and its texts. The tests cover crash recovery, the one-writer rule under
 * races, directory and disk checks, legacy passwords and account creation.
 */
#include "foundation/login.h"

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <thread>

#include "db/literal.h"
#include "db_fixture.h"
#include "foundation/lockfile.h"
#include "foundation/password.h"
#include "foundation/useradmin.h"
#include "scripted_operator.h"
#include "temp_dir.h"
#include "workstation.h"

namespace palvorin::foundation {
namespace {

using test::ScriptedOperator;
using test::Workstation;

// Each test gets a fresh temp folder as its user directory. Free disk space comes from `freeMb_`
// rather than from the disk.
class LoginTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir_ = test::makeTempDir();
        // Stored with a trailing slash; the other user directories in these tests are built the
        // same way.
        userDir_ = dir_.string() + "/";
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        DbTest::TearDown();
    }

    // A user with a plain (legacy) password unless hashed is asked for.
    void addUser(const std::string& name, int nr, const std::string& password, const std::string& allow,
                 const std::string& inuse = "N", bool hashed = false) {
        // `Zugang_benutzer` is always "J" here. Without `hashed`, the password lands in the row as
        // plain text, as older rows hold it.
        conn().execute("insert into user_db(User,Usernr,Password,AllowTRA,inuseTRA,Zugang_benutzer) values(" +
                       db::q(name) + "," + db::n(nr) + "," + db::q(hashed ? hashPassword(password) : password) +
                       "," + db::q(allow) + "," + db::q(inuse) + ",\"J\")");
    }
    std::string col(const std::string& column, int nr) {
        return conn().scalar("select " + column + " from user_db where Usernr=" + db::n(nr));
    }
    // An empty `userDir` falls back to the fixture folder. The lambda reads `freeMb_` at call
    // time, so changing it between attempts changes what the next attempt sees.
    LoginEnv env(std::string userDir = {}) {
        LoginEnv e;
        e.userDir = userDir.empty() ? userDir_ : userDir;
        e.freeSpace = [this](std::string_view) { return std::optional<std::uint64_t>(freeMb_); };
        return e;
    }
    // A crashed run of this workstation: the row marked, our lock file left.
    void leaveCrashedLogin(const std::string& name, int nr, const std::string& mark, const std::string& dir) {
        // Reproduces the state a killed session leaves: the row holds the mark and the hash of a
        // fresh token, and the lock file holds the plain token. The test treats a false result of
        // `LockFile::write` as success.
        const std::string token = newLoginToken();
        conn().execute("update user_db set inuseTRA=" + db::q(mark) + ", LoginToken=" + db::q(loginTokenHash(token)) +
                       " where Usernr=" + db::n(nr));
        ASSERT_FALSE(LockFile(dir).write({name, nr, token}));
    }

    std::filesystem::path dir_;
    std::string userDir_;
    // Large enough that the disk thresholds pass unless a test lowers it.
    std::uint64_t freeMb_ = 100000;
};

// Every login state code with the reaction of the start-up.
struct ReactionCase {
    int code;
    LoginReaction::Next next;
    std::string message;
};

// Code 78 names the main user in its message, and 91 puts `checkMessage` before its fixed suffix.
// Only 99 ends the program, and it does so without a message.
TEST(LoginReactionTable, EveryCodeHasItsReaction) {
    using N = LoginReaction::Next;
    const ReactionCase cases[] = {
        {0, N::Continue, ""},
        {1, N::Continue, ""},
        {78, N::Continue, "Anderer Benutzer -->CHEF<-- bereits angemeldet!\rSie haben nur noch Leserechte !!! "},
        {79, N::Continue, ""},
        {91, N::Retry, "Prüfung\rBitte Programm beenden und überprüfen "},
        {95, N::Retry, "Benutzer ist für diese Anwendung nicht berechtigt !! !"},
        {97, N::Retry, "Lokale Benutzerdatei konnte nicht gelöscht werden  !"},
        {98, N::Retry, "Benutzer bereits angemeldet --> Abbruch !"},
        {99, N::End, ""},
        {101, N::Retry, "Benutzer/Passwort ungültig !"},
    };
    for (const auto& c : cases) {
        LoginState st;
        st.code = c.code;
        st.mainUserName = "CHEF";
        st.checkMessage = "Prüfung";
        const auto r = loginReaction(st);
        EXPECT_EQ(int(r.next), int(c.next)) << c.code;
        EXPECT_EQ(r.message, c.message) << c.code;
    }
    // A plain reader under a main user is not told.
    LoginState reader;
    reader.code = 78;
    reader.plainReader = true;
    // Code 78 stays silent when the user can only read anyway.
    EXPECT_EQ(loginReaction(reader).message, "");
}

// In main-user mode both names and "NUR LESEN" appear in the panel and the hint. A plain reader
// falls back to the plain user text with no hint.
TEST(LoginStatusLine, PanelsForWriterReaderAndMainUser) {
    LoginState st;
    st.userName = "MAYER";
    EXPECT_EQ(statusUserText(st), "Benutzer = MAYER");
    EXPECT_EQ(statusBarHint(st), "");
    EXPECT_EQ(statusRightText(st), "Status schreiben");
    st.mainUserMode = true;
    st.mainUserName = "CHEF";
    st.right = AccessRight::Read;
    EXPECT_EQ(statusUserText(st), "Haupt-Benutzer = CHEF // MAYER --> NUR LESEN ");
    EXPECT_EQ(statusBarHint(st), "Haupt-Benutzer = CHEF // MAYER --> NUR LESEN ");
    EXPECT_EQ(statusRightText(st), "Status lesen");
    st.plainReader = true;
    EXPECT_EQ(statusUserText(st), "Benutzer = MAYER");
    EXPECT_EQ(statusBarHint(st), "");
}

// The codes as the database produces them.
TEST_F(LoginTest, CodesFromTheUserTable) {
    addUser("CHEF", 1, "geheim", "S");
    addUser("LESER", 2, "lesen", "L");
    addUser("GESPERRT", 3, "x", "N");
    // This mark "L" comes with no lock file in this directory, so it counts as a live session and
    // blocks the login.
    addUser("WEG", 4, "weg", "S", "L");  // a reader's mark left by a crashed run elsewhere
    ScriptedOperator op;
    Login login(conn(), op, env());
    struct Case {
        const char* user;
        const char* password;
        int code;
    };
    const Case cases[] = {
        {"CHEF", "falsch", login_code::Invalid},
        {"NIEMAND", "geheim", login_code::Invalid},
        {"", "", login_code::Invalid},
        {"GESPERRT", "x", login_code::NoRight},
        {"WEG", "weg", login_code::AlreadyIn},
    };
    // None of these failures sets `marked`. The checks below confirm that the rows of users 3 and
    // 4 keep their marks.
    for (const auto& c : cases) {
        LoginState st;
        EXPECT_EQ(login.attempt(st, c.user, c.password), c.code) << c.user;
        EXPECT_FALSE(st.marked) << c.user;
    }
    EXPECT_EQ(col("inuseTRA", 3), "N");
    EXPECT_EQ(col("inuseTRA", 4), "L");
}

TEST_F(LoginTest, WriterMarksRowWritesLockFileAndReleasesAtExit) {
    // Stored hashed. The login below is typed in other cases, and the state takes the spelling
    // from the row.
    addUser("Chef", 1, "Geheim", "S", "N", true);
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    // User and password case-insensitive.
    ASSERT_EQ(login.attempt(st, "chef", "GEHEIM"), login_code::Success);
    EXPECT_EQ(st.userName, "Chef");
    EXPECT_EQ(st.right, AccessRight::Write);
    EXPECT_TRUE(st.userMaintenance);
    EXPECT_FALSE(st.restrictedMenus);
    EXPECT_EQ(col("inuseTRA", 1), "S");
    EXPECT_FALSE(col("updateDatum", 1).empty());

    const LockFile lf(userDir_);
    const auto content = lf.read();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->userName, "Chef");
    EXPECT_EQ(content->userNr, 1);
    // The third line is a token, not the password in any form.
    EXPECT_EQ(content->token.size(), 64u);
    EXPECT_EQ(content->token.find("eheim"), std::string::npos);
    EXPECT_EQ(col("LoginToken", 1), loginTokenHash(content->token));
    struct stat sb {};
    ASSERT_EQ(::stat(lf.path().c_str(), &sb), 0);
    // The lock file is readable by its owner only.
    EXPECT_EQ(sb.st_mode & 0777, 0600u);

    // An empty string from `release` means success: the mark returns to "N", the token is cleared
    // and the lock file is removed.
    EXPECT_EQ(login.release(st), "");
    EXPECT_EQ(col("inuseTRA", 1), "N");
    EXPECT_EQ(col("LoginToken", 1), "");
    EXPECT_FALSE(lf.exists());
}

TEST_F(LoginTest, SecondUserBecomesReaderUnderTheWriter) {
    addUser("CHEF", 1, "a", "S");
    addUser("MAYER", 2, "b", "S");
    addUser("LESER", 3, "c", "L");
    // The workstation already holds the writer mark, so a second user allowed to write becomes a
    // reader under it with code 78.
    Workstation chef(scratch().params());
    ASSERT_EQ(chef.logIn("CHEF", "a"), login_code::Success);
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attempt(st, "MAYER", "b"), login_code::OtherWriter);
    EXPECT_TRUE(st.mainUserMode);
    EXPECT_EQ(st.mainUserName, "CHEF");
    EXPECT_EQ(st.userName, "MAYER");
    EXPECT_EQ(st.right, AccessRight::Read);
    EXPECT_TRUE(st.restrictedMenus);
    EXPECT_EQ(col("inuseTRA", 2), "L");
    // The lock file carries the login user, not the main user.
    EXPECT_EQ(LockFile(userDir_).read()->userName, "MAYER");
    EXPECT_EQ(login.release(st), "");
    EXPECT_EQ(col("inuseTRA", 2), "N");
    EXPECT_EQ(col("inuseTRA", 1), "S");

    LoginState r;
    // A user whose `AllowTRA` is "L" also gets 78, but as a plain reader, so no message is shown.
    EXPECT_EQ(login.attempt(r, "LESER", "c"), login_code::OtherWriter);
    EXPECT_TRUE(r.plainReader);
    EXPECT_EQ(loginReaction(r).message, "");
}

TEST_F(LoginTest, ReaderNextToReaderGets79AndWritesNormally) {
    // A reader mark does not block a writer: code 79 is returned, yet the right is Write and the
    // row gets "S".
    addUser("LESER", 1, "a", "L", "L");
    addUser("CHEF", 2, "b", "S");
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attempt(st, "CHEF", "b"), login_code::OtherReader);
    EXPECT_EQ(st.right, AccessRight::Write);
    EXPECT_EQ(col("inuseTRA", 2), "S");
}

// A reader's mark tells nothing about its session: only the lock file does.
TEST_F(LoginTest, CrashedReaderLoginIsReclaimedFromTheSameWorkstationOnly) {
    addUser("CHEF", 1, "a", "S");
    // The crashed session held only a reader mark, which is why the lock file decides it.
    leaveCrashedLogin("CHEF", 1, "L", userDir_);
    ScriptedOperator op;

    // Another workstation: its user directory has no lock file.
    const auto other = test::makeTempDir();
    Login elsewhere(conn(), op, env(other.string() + "/"));
    LoginState st;
    // No lock file in that directory, so the mark counts as a live session.
    EXPECT_EQ(elsewhere.attempt(st, "CHEF", "a"), login_code::AlreadyIn);
    // A lock file naming the user but with another token does not help either.
    ASSERT_FALSE(LockFile(other.string()).write({"CHEF", 1, newLoginToken()}));
    EXPECT_EQ(elsewhere.attempt(st, "CHEF", "a"), login_code::AlreadyIn);
    std::filesystem::remove_all(other);

    Login here(conn(), op, env());
    // Case differs again; the lock file and token match, so the login takes the row over,
    // upgrading the mark to "S".
    EXPECT_EQ(here.attempt(st, "chef", "A"), login_code::Reclaimed);
    EXPECT_EQ(loginReaction(st).next, LoginReaction::Next::Continue);
    EXPECT_EQ(col("inuseTRA", 1), "S");
    // A new token: the old lock file no longer fits.
    EXPECT_EQ(col("LoginToken", 1), loginTokenHash(LockFile(userDir_).read()->token));
}

TEST_F(LoginTest, ReclaimIsRefusedWhileAnotherUserIsInAndTheLockFileStays) {
    addUser("CHEF", 1, "a", "S");
    addUser("LESER", 2, "b", "L", "L");
    // User 2 is marked as a reader, so the crashed row cannot be taken over yet.
    leaveCrashedLogin("CHEF", 1, "L", userDir_);
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::AlreadyIn);
    EXPECT_TRUE(LockFile(userDir_).exists());
    conn().execute("update user_db set inuseTRA=\"N\" where Usernr=2");
    // Nor while a writer runs that has no mark (an unattended run without its row).
    conn().execute("delete from user_db where Usernr=99");
    {
        Workstation unattended(scratch().params());
        ASSERT_EQ(unattended.logInUnattended(), login_code::Success);
        EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::AlreadyIn);
        EXPECT_TRUE(LockFile(userDir_).exists());
        unattended.logOut();
    }
    // No other user marked and no writer running, so the same lock file now reclaims the row.
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::Reclaimed);
}

// The plain value "Alt" matches case-insensitively once and is then replaced by an argon2 hash.
// Later logins check against the hash, and typing the stored hash itself fails.
TEST_F(LoginTest, LegacyPlainPasswordIsAcceptedOnceAndStoredAsHash) {
    addUser("CHEF", 1, "Alt", "S");
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    ASSERT_EQ(login.attempt(st, "CHEF", "aLT"), login_code::Success);
    const std::string stored = col("Password", 1);
    EXPECT_TRUE(stored.starts_with("$argon2"));
    EXPECT_TRUE(verifyPassword(stored, "ALT"));
    login.release(st);
    EXPECT_EQ(login.attempt(st, "CHEF", "alt"), login_code::Success);
    login.release(st);
    EXPECT_EQ(login.attempt(st, "CHEF", "$argon2"), login_code::Invalid);
}

TEST_F(LoginTest, RowWithoutPasswordCannotBeLoggedInto) {
    // A row without a usable password is refused even when the matching text is typed. The same
    // holds for the name of the unattended user.
    conn().execute("insert into user_db(User,Usernr,AllowTRA) values(\"OHNE\",5,\"S\")");  // Password default "!"
    conn().execute("insert into user_db(User,Usernr,AllowTRA,Password) values(\"LEER\",6,\"S\",\"\")");
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attempt(st, "OHNE", "!"), login_code::Invalid);
    EXPECT_EQ(login.attempt(st, "LEER", ""), login_code::Invalid);
    EXPECT_EQ(login.attempt(st, "Importuser", ""), login_code::Invalid);
    EXPECT_EQ(login.attempt(st, "Importuser", "!"), login_code::Invalid);
}

TEST_F(LoginTest, NetworkPathOfProgramDirectoryFailsTheDriveCheck) {
    addUser("CHEF", 1, "a", "S");
    // `DatenID` 13 marks the program directory. Through the C++ and SQL escapes the stored path is
    // \\srv\prog.
    conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DatenID) values(\"Programm\",\"\\\\\\\\srv\\\\prog\","
                   "1,13)");
    ScriptedOperator op;
    LoginEnv e = env();
    // The directory test is stubbed to a default-constructed result, so only the drive check
    // decides the outcome.
    e.testDir = [](std::string_view, std::string_view, std::string_view) { return DirectoryTestResult{}; };
    Login login(conn(), op, e);
    LoginState st;
    // The failed check leaves neither a mark nor a lock file behind.
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::CheckFailed);
    EXPECT_EQ(st.checkMessage, "Laufwerk --> \\ <-- existiert nicht\rVerzeichnis \"Programm\" : --> \\\\srv\\prog <--");
    EXPECT_EQ(col("inuseTRA", 1), "N");
    EXPECT_FALSE(LockFile(userDir_).exists());
}

TEST_F(LoginTest, UnwritableDirectoryFailsTheWriterOnly) {
    addUser("CHEF", 1, "a", "S");
    addUser("LESER", 2, "b", "L");
    // `DatenID` 1 points to a missing folder, so writing `tarva_t.txt` there fails with error 3.
    // The message names only this entry.
    conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DatenID) values(\"MKG\",\"/nicht/da/\",1,1)");
    conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DatenID) values(\"egal\",\"/auch/nicht/\",1,3)");
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::CheckFailed);
    EXPECT_EQ(st.checkMessage,
              "Datei : /nicht/da/tarva_t.txt --> Fehler-Nr 3\r --> Das System kann den angegebenen Pfad nicht finden ");
    EXPECT_EQ(loginReaction(st).message, st.checkMessage + "\rBitte Programm beenden und überprüfen ");
    EXPECT_EQ(col("inuseTRA", 1), "N");
    // The same directories do not stop a user who only reads.
    EXPECT_EQ(login.attempt(st, "LESER", "b"), login_code::Success);
}

TEST_F(LoginTest, LowDiskSpaceWarnsAndDegradesTheWriterToReader) {
    addUser("CHEF", 1, "a", "S");
    // Two thresholds in MB: below 500 only a warning is shown, and below 100 the writer also drops
    // to reading. Entry 14 points the check at the user directory.
    conn().execute("update paramverarb set PlattenPlatz1=500, PlattenPlatz2=100");
    conn().execute("insert into verzeichnisse(bezeichnung,pfad,folge,DatenID) values(\"Daten\"," +
                   db::q(userDir_) + ",1,14)");
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;

    // 300 MB is under 500 but over 100, so the login warns once and keeps Write.
    freeMb_ = 300;
    op.expectMessage("WARNUNG : Verzeichnis " + userDir_ + " hat den Info-Grenzwert unterschritten.");
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::Success);
    EXPECT_EQ(st.right, AccessRight::Write);
    op.verify();
    login.release(st);

    // 50 MB is under both thresholds: two messages, the Read right and restricted menus.
    freeMb_ = 50;
    op.expectMessage("WARNUNG : Verzeichnis " + userDir_ + " hat den Info-Grenzwert unterschritten.");
    op.expectMessage("Ihre Festplatte Laufwerk /: hat den Grenzwert\rfür die Mindestgrösse unterschritten, nur noch "
                     "\"Lese-Modus\"");
    EXPECT_EQ(login.attempt(st, "CHEF", "a"), login_code::Success);
    EXPECT_EQ(st.right, AccessRight::Read);
    EXPECT_TRUE(st.restrictedMenus);
    // Nobody is kept out by a writer mark of a user who only reads.
    EXPECT_EQ(col("inuseTRA", 1), "L");
}

// Two workstations press "OK" in the same instant: at most one writer.
TEST_F(LoginTest, TwoSimultaneousWriterLoginsGiveOneWriter) {
    addUser("EINS", 1, "a", "S");
    addUser("ZWEI", 2, "b", "S");
    // Five rounds make a lucky ordering less likely to hide a race. Each round starts from clear
    // marks and fresh directories.
    for (int round = 0; round < 5; ++round) {
        conn().execute("update user_db set inuseTRA=\"N\", LoginToken=\"\"");
        const auto d1 = test::makeTempDir(), d2 = test::makeTempDir();
        std::atomic<int> ready{0}, done{0};
        int codes[2] = {-1, -1};
        AccessRight rights[2];
        // Each thread uses its own connection, operator and directory, like a separate
        // workstation. The `ready` counter lines both attempts up, and each thread writes only its
        // own slot of `codes` and `rights`, which are read after `join`.
        auto run = [&](int i, const char* user, const char* pw, const std::filesystem::path& dir) {
            db::Connection c;
            c.open(scratch().params());
            ScriptedOperator op;
            Login login(c, op, env(dir.string() + "/"));
            LoginState st;
            ++ready;
            while (ready < 2) std::this_thread::yield();
            codes[i] = login.attempt(st, user, pw);
            rights[i] = st.right;
            // Both sessions go on running until both have logged in.
            ++done;
            while (done < 2) std::this_thread::yield();
        };
        std::thread t1(run, 0, "EINS", "a", d1), t2(run, 1, "ZWEI", "b", d2);
        t1.join();
        t2.join();
        std::filesystem::remove_all(d1);
        std::filesystem::remove_all(d2);
        // Exactly one "S" mark and one Write right. Codes 0 and 78 are split between the two
        // threads in either order.
        EXPECT_EQ(conn().scalar("select count(*) from user_db where inuseTRA=\"S\""), "1") << round;
        EXPECT_EQ(int(rights[0] == AccessRight::Write) + int(rights[1] == AccessRight::Write), 1) << round;
        EXPECT_TRUE((codes[0] == 0 && codes[1] == 78) || (codes[0] == 78 && codes[1] == 0)) << round;
    }
}

TEST_F(LoginTest, ImportUserRespectsTheOneWriterRule) {
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    // The unattended login uses user 99 and, like an interactive writer, marks its row and writes
    // the lock file.
    ASSERT_EQ(login.attemptImportUser(st), login_code::Success);
    EXPECT_EQ(st.userName, "Importuser");
    EXPECT_EQ(st.userNr, 99);
    EXPECT_EQ(col("inuseTRA", 99), "S");
    EXPECT_EQ(LockFile(userDir_).read()->userName, "Importuser");

    // While it runs, an interactive writer only reads.
    addUser("CHEF", 1, "a", "S");
    const auto other = test::makeTempDir();
    Login elsewhere(conn(), op, env(other.string() + "/"));
    LoginState chef;
    // The running import is the main user here, so the interactive writer gets 78.
    EXPECT_EQ(elsewhere.attempt(chef, "CHEF", "a"), login_code::OtherWriter);
    EXPECT_EQ(chef.mainUserName, "Importuser");
    elsewhere.release(chef);
    std::filesystem::remove_all(other);

    EXPECT_EQ(login.release(st), "");
    EXPECT_EQ(col("inuseTRA", 99), "N");

    // With a writer logged in the unattended run does not start.
    Workstation writer(scratch().params());
    ASSERT_EQ(writer.logIn("CHEF", "a"), login_code::Success);
    LoginState again;
    // A logged-in writer keeps the unattended run out, and row 99 stays "N".
    EXPECT_EQ(login.attemptImportUser(again), login_code::OtherWriter);
    EXPECT_EQ(again.mainUserName, "CHEF");
    EXPECT_EQ(col("inuseTRA", 99), "N");
}

TEST_F(LoginTest, ImportUserWithoutItsRowStillChecksForWriters) {
    // Removes every row, including row 99, so the unattended run has no row to mark.
    conn().execute("delete from user_db");
    addUser("CHEF", 1, "a", "S");
    Workstation chef(scratch().params());
    ASSERT_EQ(chef.logIn("CHEF", "a"), login_code::Success);
    ScriptedOperator op;
    Login login(conn(), op, env());
    LoginState st;
    EXPECT_EQ(login.attemptImportUser(st), login_code::OtherWriter);
    chef.logOut();
    EXPECT_EQ(login.attemptImportUser(st), login_code::Success);
    // It succeeds but leaves no mark. The next writer still sees a writer running and shows
    // `kUnknownMainUser`, because no row names it.
    EXPECT_FALSE(st.marked);
    // It still writes without a mark: an interactive writer only reads.
    Workstation later(scratch().params());
    EXPECT_EQ(later.logIn("CHEF", "a"), login_code::OtherWriter);
    EXPECT_EQ(later.state.mainUserName, kUnknownMainUser);
    EXPECT_EQ(col("inuseTRA", 1), "L");
}

// A second session of a running writer, from the same or from another
// workstation, neither becomes writer nor disturbs the first.
TEST_F(LoginTest, RunningWriterIsNeitherReplacedNorDisturbed) {
    addUser("CHEF", 1, "a", "S");
    ScriptedOperator op;
    Login first(conn(), op, env());
    LoginState st;
    ASSERT_EQ(first.attempt(st, "CHEF", "a"), login_code::Success);
    const std::string token = col("LoginToken", 1);
    const auto lockFile = LockFile(userDir_).read();
    ASSERT_TRUE(lockFile);

    struct Case {
        const char* name;
        std::string userDir;
        bool unattended;
        int code;
    };
    const auto other = test::makeTempDir();
    const Case cases[] = {
        {"same workstation again", userDir_, false, login_code::AlreadyIn},
        {"another workstation", other.string() + "/", false, login_code::AlreadyIn},
        {"unattended run on the same workstation", userDir_, true, login_code::OtherWriter},
    };
    for (const Case& c : cases) {
        db::Connection second;
        second.open(scratch().params());
        Login login(second, op, env(c.userDir));
        LoginState st2;
        EXPECT_EQ(c.unattended ? login.attemptImportUser(st2) : login.attempt(st2, "CHEF", "a"), c.code) << c.name;
        // A refused second session never holds the writer lock, even though it uses the same user
        // and directory.
        EXPECT_FALSE(login.holdsWriterLock()) << c.name;
        EXPECT_EQ(col("inuseTRA", 1), "S") << c.name;
        EXPECT_EQ(col("LoginToken", 1), token) << c.name;
        const auto now = LockFile(userDir_).read();
        ASSERT_TRUE(now) << c.name;
        EXPECT_EQ(now->token, lockFile->token) << c.name;
    }
    std::filesystem::remove_all(other);
    EXPECT_TRUE(first.holdsWriterLock());
    EXPECT_EQ(first.release(st), "");
    EXPECT_EQ(col("inuseTRA", 1), "N");
}

// The writer mark of a session that ended without logging out (killed) does
// not keep anybody out: the next login takes it over.
TEST_F(LoginTest, KilledWritersMarkIsTakenOverByTheNextLogin) {
    addUser("CHEF", 1, "a", "S");
    addUser("MAYER", 2, "b", "S");
    addUser("LESER", 3, "c", "L");
    struct Case {
        const char* name;
        std::function<int(Workstation&)> next;
        int code;
        std::string nextMark;  // the mark of the next login's row
        int nextNr;
    };
    const Case cases[] = {
        {"another writer", [](Workstation& w) { return w.logIn("MAYER", "b"); }, login_code::Success, "S", 2},
        {"a reader", [](Workstation& w) { return w.logIn("LESER", "c"); }, login_code::Success, "L", 3},
        {"the same user elsewhere", [](Workstation& w) { return w.logIn("CHEF", "a"); }, login_code::Reclaimed, "S", 1},
        {"the unattended run", [](Workstation& w) { return w.logInUnattended(); }, login_code::Success, "S", 99},
    };
    for (const Case& c : cases) {
        conn().execute("update user_db set inuseTRA=\"N\", LoginToken=\"\"");
        {
            Workstation killed(scratch().params());
            ASSERT_EQ(killed.logIn("CHEF", "a"), login_code::Success) << c.name;
            killed.end();
        }
        ASSERT_EQ(col("inuseTRA", 1), "S") << c.name;
        Workstation next(scratch().params());
        EXPECT_EQ(c.next(next), c.code) << c.name;
        EXPECT_FALSE(next.state.mainUserMode) << c.name;
        EXPECT_EQ(col("inuseTRA", c.nextNr), c.nextMark) << c.name;
        // Another user's login clears the stale mark of row 1. For row 1 itself the reclaim turns
        // the mark into "S", which the check above already covers.
        if (c.nextNr != 1) {
            EXPECT_EQ(col("inuseTRA", 1), "N") << c.name;
        }
        next.logOut();
    }
}

}  // namespace
}  // namespace palvorin::foundation

namespace palvorin::foundation {
namespace {

// Account creation is checked by logging in with what it stored.
class UserAdminTest : public test::DbTest {};

TEST_F(UserAdminTest, FirstWriterCanLogInWithTheGeneratedPassword) {
    const std::string pw = generatePassword();
    const int nr = createWriterAccount(conn(), "LABOR", pw);
    EXPECT_EQ(nr, 1);  // 99 belongs to the unattended modes
    EXPECT_TRUE(conn().scalar("select Password from user_db where Usernr=1").starts_with("$argon2"));
    // `AllowTRA`, `inuseTRA` and `Zugang_benutzer` in one string: "S", "N" and "J".
    EXPECT_EQ(conn().scalar("select concat(AllowTRA,inuseTRA,Zugang_benutzer) from user_db where Usernr=1"), "SNJ");
    // Names clash regardless of case, so "labor" is refused after "LABOR".
    EXPECT_THROW(createWriterAccount(conn(), "labor", "x"), std::runtime_error);
    EXPECT_EQ(createWriterAccount(conn(), "ZWEI", "y"), 2);

    const auto dir = test::makeTempDir();
    test::ScriptedOperator op;
    LoginEnv env;
    env.userDir = dir.string() + "/";
    Login login(conn(), op, env);
    LoginState st;
    EXPECT_EQ(login.attempt(st, "labor", pw), login_code::Success);
    EXPECT_EQ(st.right, AccessRight::Write);
    EXPECT_TRUE(st.userMaintenance);
    login.release(st);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace palvorin::foundation
