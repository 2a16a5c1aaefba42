/*
 * Tests UpdateCheck end to end against a local FTP server. The fixture creates a program folder
 * with a stub program and a database ini, and makes a fresh signing key pair. It sets the recorded
 * database versions to the ones offerCurrent announces. offer writes and signs the server folder,
 * startServer launches the server and fills the update settings, and check runs a new UpdateCheck
 * in a Context. Afterwards the tests inspect database versions, new files in the program folder,
 * the recorded list lines, operator messages, and whether an on-exit helper was armed.
 */
#include "maintenance/update_check.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "foundation/terminate.h"
#include "ftp_fixture.h"
#include "maintenance/files.h"
#include "platform/shell.h"
#include "scripted_operator.h"
#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

namespace fs = std::filesystem;
using foundation::AccessRight;

// Later assertions search every output for this value to show that it never leaks.
const char* const kPassword = "Geh31mPw";  // the FTP password of the tests
// The message expected when an update requires the program to end and restart.
const char* const kRestarted = "Das Programm wird für das Update beendet und danach neu gestartet.";

// Writes in binary mode so the CRLF line ends in the test contents reach disk unchanged, then
// applies the mode (0644 by default, 0755 for the program stub).
void put(const fs::path& file, const std::string& content, fs::perms mode = fs::perms(0644)) {
    std::ofstream(file, std::ios::binary) << content;
    fs::permissions(file, mode);
}

// lines mirrors the current list and is emptied by clear, while all keeps every line ever added,
// so has() still finds lines after a clear. everVisible latches once the list has been shown.
// onAdd lets a test react in the middle of a run.
class RecordingList : public ProgressList {
public:
    void clear() override { lines.clear(); }
    void add(std::string_view line) override {
        lines.emplace_back(line);
        all.emplace_back(line);
        if (onAdd) onAdd(line);
    }
    void setListVisible(bool v) override {
        visible = v;
        everVisible = everVisible || v;
    }
    bool has(std::string_view line) const { return std::find(all.begin(), all.end(), line) != all.end(); }
    std::vector<std::string> lines, all;
    bool visible = false, everVisible = false;
    std::function<void(std::string_view)> onAdd;
};

class UpdateCheckTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        tmp_ = test::makeTempDir();
        prog_ = tmp_ / "prog";
        soft_ = tmp_ / "server" / "software";
        fs::create_directories(prog_);
        fs::create_directories(soft_);
        put(prog_ / "palvorin", "#!/bin/sh\necho alt\n", fs::perms(0755));
        put(prog_ / "mysqllab.ini", "HOST=localhost\r\nUSER=labor\r\nPASSWORT=\r\n");
        key_ = generateKeyPair();
        // These match the versions named by offerCurrent, so offering it means nothing is newer.
        conn().execute("update paramverarb set VersionExe=\"1.09.025\", VersionSql=\"1.09.025\"");
        conn().execute("update paramerfass set VersionExe=\"2.01.002\"");
    }
    void TearDown() override {
        fs::remove_all(tmp_);
        DbTest::TearDown();
    }

    // The server's folder: version.ini naming the files, then signed.
    void offer(const std::string& versionIni, const std::map<std::string, std::string>& files) {
        put(soft_ / "version.ini", versionIni);
        for (const auto& [name, content] : files) put(soft_ / name, content);
        // Signing must come after all files are written, because later changes are detected as
        // mismatches with the manifest.
        ASSERT_EQ(signUpdateDirectory(soft_, key_.secretKey).error, "");
    }
    void offerCurrent() {
        offer("[palvorin]\r\nexe=palvorin_1-09-025.exe\r\nsql=palvorin_1-09-025.sql\r\n"
              "[kestrelmantika]\r\nexe=kestrelmantika_2-01-002.exe\r\n",
              {{"palvorin_1-09-025.exe", "alt"}, {"palvorin_1-09-025.sql", "select 1;"},
               {"kestrelmantika_2-01-002.exe", "alt"}});
    }

    void startServer(test::FtpOptions o = {.user = "labor", .password = kPassword}) {
        server_ = std::make_unique<test::LocalFtpServer>(tmp_ / "server", tmp_, o);
        settings_.settings.host = "127.0.0.1";
        settings_.settings.port = server_->port();
        // An empty user means anonymous login, which is how MissingVersionIniStops connects
        // without any password.
        settings_.settings.user = o.user.empty() ? "anonymous" : o.user;
        settings_.settings.password = o.password;
        settings_.settings.requireTls = false;  // the test server speaks plain FTP
        // The hex public key of the fixture's pair, so anything signed with key_.secretKey
        // verifies.
        settings_.settings.publicKey = toHex(key_.publicKey.data(), key_.publicKey.size());
    }

    // The pid the update helper waits for defaults to this test process. restartArgs are later
    // checked against what the new program received.
    UpdateEnv env(pid_t waitFor = ::getpid()) {
        UpdateEnv e;
        e.programFile = prog_ / "palvorin";
        e.controlDir = prog_;
        e.database = scratch().params();
        e.restartArgs = {"-t", "/home/labor/"};
        e.pid = waitFor;
        return e;
    }

    // One check as the logged-in writer (or reader).
    void check(test::ScriptedOperator& op, UpdateCheck::Trigger trigger = UpdateCheck::Trigger::Login,
               AccessRight right = AccessRight::Write, pid_t waitFor = ::getpid()) {
        // A new UpdateCheck per call, but list_, settings_ and onExit_ are shared, so their state
        // accumulates over several checks in one test.
        UpdateCheck c(env(waitFor), settings_, list_, onExit_);
        run(c, op, trigger, right);
    }
    void run(UpdateCheck& c, test::ScriptedOperator& op, UpdateCheck::Trigger trigger = UpdateCheck::Trigger::Login,
             AccessRight right = AccessRight::Write) {
        foundation::MemoryEventLog log;
        foundation::Context ctx{.db = conn(), .op = op, .log = log, .right = right, .userNr = 1, .userName = "labor"};
        c.run(ctx, trigger);
    }

    std::string version(const char* table, const char* column) {
        return conn().scalar(std::string("select ") + column + " from " + table);
    }
    // Files in the program folder besides the two it started with.
    std::set<std::string> newFiles() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(prog_)) out.insert(e.path().filename().string());
        out.erase("palvorin");
        out.erase("mysqllab.ini");
        return out;
    }
    // SHOW TABLES LIKE returns the table name only when the table exists.
    bool probeTableExists() { return conn().scalar("show tables like \"upd_probe\"") == "upd_probe"; }

    fs::path tmp_, prog_, soft_;
    KeyPair key_;
    UpdateSettingsResult settings_;
    RecordingList list_;
    UpdateOnExit onExit_;
    std::unique_ptr<test::LocalFtpServer> server_;
};

// When nothing is newer, only version.ini is fetched, the progress list is never shown and no
// restart is armed.
TEST_F(UpdateCheckTest, EqualVersionsDownloadNothingAndTheListStaysHidden) {
    offerCurrent();
    startServer();
    test::ScriptedOperator op;
    check(op);
    EXPECT_FALSE(list_.everVisible);
    EXPECT_TRUE(list_.has("version.ini"));
    EXPECT_EQ(newFiles(), std::set<std::string>{"version.ini"});
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.025");
    EXPECT_FALSE(onExit_.isSet());
}

// Only the script is newer: it runs and its version is recorded, the program version stays, and no
// restart is armed. The list is shown during the transfer and hidden afterwards.
TEST_F(UpdateCheckTest, OnlyANewScriptRunsAndTheProgramKeepsRunning) {
    const std::string script = "create table upd_probe (x int);\ninsert into upd_probe values (7);\n";
    offer("[palvorin]\r\nexe=palvorin_1-09-025.exe\r\nsql=palvorin_1-09-026.sql\r\n",
          {{"palvorin_1-09-025.exe", "alt"}, {"palvorin_1-09-026.sql", script}});
    startServer();
    test::ScriptedOperator op;
    op.expectMessage("Datenbank-Skript palvorin_1-09-026.sql ausgeführt");
    check(op);
    EXPECT_EQ(conn().scalar("select x from upd_probe"), "7");
    EXPECT_EQ(version("paramverarb", "VersionSql"), "1.09.026");
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.025");
    EXPECT_FALSE(onExit_.isSet());
    EXPECT_TRUE(list_.everVisible);
    EXPECT_FALSE(list_.visible);
    for (const char* line : {"palvorin_1-09-026.sql", "Datenübertragung gestartet", "Datenübertragung beendet",
                             "Disconnected"})
        EXPECT_TRUE(list_.has(line)) << line;
    const std::string size = std::to_string(script.size());
    // Progress lines give received and total bytes, here both equal to the script's length.
    EXPECT_TRUE(list_.has(size + " Bytes von insgesamt " + size + " empfangen"));
}

// The whole road: script and both programs, the program ends, the helper
// puts the files in place, and the next start records the versions.
TEST_F(UpdateCheckTest, ANewReleaseInstallsEndToEnd) {
    offer("[palvorin]\r\nexe=palvorin_1-09-026.exe\r\nsql=palvorin_1-09-026.sql\r\n"
          "[kestrelmantika]\r\nexe=kestrelmantika_2-01-003.exe\r\n",
          {{"palvorin_1-09-026.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/gestartet\"\n"},
           {"palvorin_1-09-026.sql", "create table upd_probe (x int);\n"},
           {"kestrelmantika_2-01-003.exe", "erfassung neu"}});
    // The settings come from the site settings file, the port included.
    startServer();
    // The settings are re-read from palvorin.ini (mode 0600), replacing settings_.
    // UPDATE_OHNE_TLS=J allows the plain test server.
    put(prog_ / "palvorin.ini",
        "UPDATE_HOST=127.0.0.1\nUPDATE_PORT=" + std::to_string(server_->port()) + "\nUPDATE_USER=labor\n" +
            "UPDATE_PASSWORT=" + kPassword + "\nUPDATE_OHNE_TLS=J\nUPDATE_SCHLUESSEL=" + settings_.settings.publicKey +
            "\n",
        fs::perms(0600));
    settings_ = readUpdateSettings(prog_);
    ASSERT_EQ(settings_.error, "");

    // The sleep process takes the place of the running program: its pid becomes waitFor, and the
    // helper waits for it to exit.
    const pid_t old = platform::startProgram("/bin/sleep", {"30"});  // stands in for this program
    test::ScriptedOperator op;
    op.expectMessage("Datenbank-Skript palvorin_1-09-026.sql ausgeführt").expectMessage(kRestarted);
    // Because new programs must be installed, the check ends by throwing Terminate after the
    // restart message.
    EXPECT_THROW(check(op, UpdateCheck::Trigger::Button, AccessRight::Write, old), foundation::Terminate);
    op.verify();
    EXPECT_TRUE(probeTableExists());
    // The script version is recorded at once because the script has already run. The program
    // versions stay at their old values until the files are actually in place.
    EXPECT_EQ(version("paramverarb", "VersionSql"), "1.09.026");
    // Not yet in place: not yet recorded.
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.025");
    EXPECT_EQ(version("paramerfass", "VersionExe"), "2.01.002");
    ASSERT_TRUE(onExit_.isSet());
    // Downloaded programs are made executable before the helper is armed.
    EXPECT_EQ(fs::status(prog_ / "palvorin_1-09-026.exe").permissions(), fs::perms(0755));

    // No secret on the helper's command line, in its file, the note, the list or a message.
    const std::string password = kPassword;
    // The password must not appear in any helper argument, the helper or pending files, any list
    // line, or any operator message.
    for (const auto& a : onExit_.args()) EXPECT_EQ(a.find(password), std::string::npos) << a;
    EXPECT_EQ(readWholeFile(prog_ / kHelperFile).find(password), std::string::npos);
    EXPECT_EQ(readWholeFile(prog_ / kPendingFile).find(password), std::string::npos);
    for (const auto& l : list_.all) EXPECT_EQ(l.find(password), std::string::npos) << l;
    for (const auto& m : op.messages) EXPECT_EQ(m.find(password), std::string::npos) << m;

    // The program ends; the helper does its work and starts the new program.
    const pid_t helper = onExit_.launch();
    ::kill(old, SIGTERM);
    platform::waitExit(old);
    ASSERT_EQ(platform::waitExit(helper), 0);
    // The new program writes its arguments one per line, which proves restartArgs reached it. The
    // old program is kept as palvorin.bak, and the capture program is installed under its plain
    // name.
    EXPECT_EQ(readWholeFile(prog_ / "gestartet"), "-t\n/home/labor/\n");
    EXPECT_EQ(readWholeFile(prog_ / "palvorin.bak"), "#!/bin/sh\necho alt\n");
    EXPECT_EQ(readWholeFile(prog_ / "kestrelmantika"), "erfassung neu");

    // The next check finds them in place and records their versions.
    test::ScriptedOperator next;
    next.expectMessage("Live-Update: kestrelmantika Version 2.01.003 ist installiert")
        .expectMessage("Live-Update: palvorin Version 1.09.026 ist installiert");
    // A fresh UpdateOnExit and a fresh check read the pending file, record both installed versions
    // (capture program first), arm nothing, and remove the pending file.
    UpdateOnExit again;
    UpdateCheck c(env(), settings_, list_, again);
    run(c, next);
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.026");
    EXPECT_EQ(version("paramerfass", "VersionExe"), "2.01.003");
    EXPECT_FALSE(again.isSet());
    EXPECT_FALSE(fs::exists(prog_ / kPendingFile));
}

TEST_F(UpdateCheckTest, AReplacementThatDidNotHappenIsOfferedAgain) {
    writePending(prog_, {{"paramverarb", "1.09.026", std::string(64, 'a'), "palvorin", "palvorin_1-09-026.exe"}});
    put(prog_ / "palvorin_1-09-026.exe", "liegen geblieben");
    offerCurrent();
    startServer();
    test::ScriptedOperator op;
    op.expectMessage("Live-Update: palvorin Version 1.09.026 wurde nicht installiert und wird erneut angeboten");
    check(op);
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.025");
    EXPECT_EQ(newFiles(), std::set<std::string>{"version.ini"});
}

// version.ini is signed and then removed, so only its absence can cause the refusal. The list is
// never shown and nothing is fetched.
TEST_F(UpdateCheckTest, MissingVersionIniStops) {
    put(soft_ / "version.ini", "");
    ASSERT_EQ(signUpdateDirectory(soft_, key_.secretKey).error, "");
    fs::remove(soft_ / "version.ini");
    startServer({});  // anonymous: no password at all
    test::ScriptedOperator op;
    op.expectMessage("Schwerwiegender Fehler, Version.ini - Datei auf dem Download-Server fehlt !!, Abbruch");
    check(op);
    EXPECT_FALSE(list_.everVisible);
    EXPECT_TRUE(newFiles().empty());
}

// A leftover partial download in the program folder is removed by the check.
TEST_F(UpdateCheckTest, PartsLeftByAKilledProgramAreRemoved) {
    put(prog_ / ".palvorin_1-09-026.exe.4711.part", "halb");
    offerCurrent();
    startServer();
    test::ScriptedOperator op;
    check(op);
    EXPECT_EQ(newFiles(), std::set<std::string>{"version.ini"});
}

TEST_F(UpdateCheckTest, ADownloadBreakingOffKeepsTheRecordedVersions) {
    offer("[palvorin]\r\nexe=palvorin_1-09-026.exe\r\nsql=palvorin_1-09-026.sql\r\n",
          {{"palvorin_1-09-026.exe", std::string(200000, 'x')},
           {"palvorin_1-09-026.sql", "create table upd_probe (x int);\n"}});
    // failAfter makes the server break off the exe download after 50000 bytes.
    startServer({.user = "labor", .password = kPassword, .failAfter = {"palvorin_1-09-026.exe=50000"}});
    test::ScriptedOperator op;
    op.tolerateMessages();
    check(op);
    ASSERT_GE(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[op.messages.size() - 2], "Download gescheitert");
    // The report sequence is a general error report first, then the failed download, then the
    // processing abort. The script is not run, neither version changes, and no partial file
    // remains.
    EXPECT_EQ(op.messages.back(), "Verarbeitungsfehler Programm-Dateien, Abbruch");
    EXPECT_TRUE(op.messages.front().starts_with("Fehler/Error : Bitte Meldung notieren:")) << op.messages.front();
    EXPECT_EQ(version("paramverarb", "VersionExe"), "1.09.025");
    EXPECT_EQ(version("paramverarb", "VersionSql"), "1.09.025");
    EXPECT_FALSE(probeTableExists());
    EXPECT_EQ(newFiles(), std::set<std::string>{"version.ini"});
    EXPECT_FALSE(onExit_.isSet());
}

// Whatever the site's key did not sign is refused, deleted and never run.
TEST_F(UpdateCheckTest, UnsignedOrChangedFilesAreRefused) {
    const std::string release = "[palvorin]\r\nexe=palvorin_1-09-025.exe\r\nsql=palvorin_1-09-026.sql\r\n";
    const std::string script = "create table upd_probe (x int);\n";
    struct Case {
        const char* what;
        std::function<void(const fs::path& soft, const SecretKey& key)> spoil;
        const char* message;
    } cases[] = {
        {"script changed after signing",
         [](const fs::path& soft, const SecretKey&) { put(soft / "palvorin_1-09-026.sql", "drop table paramverarb;\n"); },
         "Live-Update abgelehnt: palvorin_1-09-026.sql stimmt nicht mit dem signierten Manifest überein und wurde "
         "gelöscht"},
        {"version.ini changed after signing",
         [](const fs::path& soft, const SecretKey&) { put(soft / "version.ini", "[palvorin]\r\nsql=palvorin_1-09-099.sql\r\n"); },
         "Live-Update abgelehnt: version.ini stimmt nicht mit dem signierten Manifest überein und wurde gelöscht"},
        {"file added after signing",
         [](const fs::path& soft, const SecretKey& key) {
             // The manifest is signed anew but lists only version.ini, so the signature is valid
             // while the new script is not covered by it.
             put(soft / "version.ini", "[palvorin]\r\nsql=palvorin_1-09-027.sql\r\n");
             put(soft / "palvorin_1-09-027.sql", "create table upd_probe (x int);\n");
             const Manifest m{{{"version.ini", sha256File(soft / "version.ini")}}};
             put(soft / kManifestFile, formatManifest(m));
             put(soft / kSignatureFile, signManifest(formatManifest(m), key));
         },
         "Live-Update abgelehnt: palvorin_1-09-027.sql stimmt nicht mit dem signierten Manifest überein und wurde "
         "gelöscht"},
        {"signed with another key",
         [](const fs::path& soft, const SecretKey&) { ASSERT_EQ(signUpdateDirectory(soft, generateKeyPair().secretKey).error, ""); },
         "Live-Update abgelehnt: die Signatur des Manifests ist ungültig, nichts wurde installiert"},
        {"no signature",
         [](const fs::path& soft, const SecretKey&) { fs::remove(soft / kSignatureFile); },
         "Live-Update abgelehnt: Manifest oder Signatur fehlt auf dem Download-Server, nichts wurde installiert"},
        {"a path as file name",
         [](const fs::path& soft, const SecretKey& key) {
             put(soft / "version.ini", "[palvorin]\r\nsql=../palvorin_1-09-026.sql\r\n");
             // signUpdateDirectory refuses the path-like name with an error starting "version.ini
             // ", so the manifest is signed by hand to get the refused name onto the server.
             ASSERT_EQ(signUpdateDirectory(soft, key).error.substr(0, 12), "version.ini ");
             const Manifest m{{{"version.ini", sha256File(soft / "version.ini")}}};
             put(soft / kManifestFile, formatManifest(m));
             put(soft / kSignatureFile, signManifest(formatManifest(m), key));
         },
         "Live-Update abgelehnt: ungültiger Dateiname in version.ini: ../palvorin_1-09-026.sql"},
    };
    startServer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the server folder keeps files from one case out of the next.
        for (const auto& e : fs::directory_iterator(soft_)) fs::remove(e.path());
        offer(release, {{"palvorin_1-09-025.exe", "alt"}, {"palvorin_1-09-026.sql", script}});
        c.spoil(soft_, key_.secretKey);
        test::ScriptedOperator op;
        op.expectMessage(c.message);
        check(op);
        EXPECT_FALSE(probeTableExists());
        EXPECT_EQ(version("paramverarb", "VersionSql"), "1.09.025");
        const auto files = newFiles();
        // Depending on where the refusal happens, version.ini may already have been copied, but
        // nothing else may be.
        EXPECT_TRUE(files.empty() || files == std::set<std::string>{"version.ini"});
        // Removing the copied version.ini lets the next case start from the same program folder.
        fs::remove(prog_ / "version.ini");
    }
}

// A failing script produces exactly one message, starting with error number 1 and a CR and naming
// the missing table. Its version is not recorded, no restart is armed, and the new program is not
// left in the folder.
TEST_F(UpdateCheckTest, AFailingScriptKeepsItsVersionAndTheOldProgram) {
    offer("[palvorin]\r\nexe=palvorin_1-09-026.exe\r\nsql=palvorin_1-09-026.sql\r\n",
          {{"palvorin_1-09-026.exe", "neu"}, {"palvorin_1-09-026.sql", "insert into gibt_es_nicht values (1);\n"}});
    startServer();
    test::ScriptedOperator op;
    op.tolerateMessages();
    check(op);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_TRUE(op.messages[0].starts_with("Datenbank-Skript palvorin_1-09-026.sql gescheitert, Fehler-Nr: 1\r"))
        << op.messages[0];
    EXPECT_NE(op.messages[0].find("gibt_es_nicht"), std::string::npos);
    EXPECT_EQ(version("paramverarb", "VersionSql"), "1.09.025");
    EXPECT_FALSE(onExit_.isSet());
    EXPECT_FALSE(fs::exists(prog_ / "palvorin_1-09-026.exe"));
}

TEST_F(UpdateCheckTest, ASecondCheckWhileConnectedIsTurnedAway) {
    offerCurrent();
    startServer();
    UpdateCheck c(env(), settings_, list_, onExit_);
    test::ScriptedOperator op;
    op.expectMessage(
        "Weiterer FTP-Client aktiv, diesen Vorgang bitte erst beenden, \rdann MERO nochmal starten um den Live-Update "
        "zu staten oder\rSie arbeiten jetzt mit der bisherigen Version weiter einfach weiter. ");
    int nested = 0;
    list_.onAdd = [&](std::string_view line) {
        // When the outer run reports "Connected", a second run of the same UpdateCheck starts
        // once; it is turned away with the message while the outer run finishes normally.
        if (line == "Connected" && nested++ == 0) run(c, op, UpdateCheck::Trigger::Button);
    };
    run(c, op);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(list_.has("version.ini"));
}

// With TLS required, the plain server is refused, the last message reports the failed access, and
// nothing is fetched.
TEST_F(UpdateCheckTest, TlsRequiredByDefaultRefusesAPlainServer) {
    offerCurrent();
    startServer();
    settings_.settings.requireTls = true;
    test::ScriptedOperator op;
    op.tolerateMessages();
    check(op);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back(), "Zugriff für Download hat nicht geklappt");
    EXPECT_TRUE(newFiles().empty());
}

// Refusals before any connection.
TEST_F(UpdateCheckTest, WhoAndWhatMayCheck) {
    const std::string key = toHex(key_.publicKey.data(), key_.publicKey.size());
    struct Case {
        const char* what;
        std::string host, publicKey, settingsError;
        UpdateCheck::Trigger trigger;
        AccessRight right;
        const char* message;  // nullptr: none
    } cases[] = {
        {"no server, at login", "", key, "", UpdateCheck::Trigger::Login, AccessRight::Write, nullptr},
        {"no server, button", "", key, "", UpdateCheck::Trigger::Button, AccessRight::Write,
         "Kein Download-Server eingestellt (UPDATE_HOST in palvorin.ini)"},
        {"reader", "127.0.0.1", key, "", UpdateCheck::Trigger::Button, AccessRight::Read, "Funktion nicht erlaubt"},
        {"no key", "127.0.0.1", "", "", UpdateCheck::Trigger::Login, AccessRight::Write,
         "Live-Update abgelehnt: kein öffentlicher Update-Schlüssel eingestellt (UPDATE_SCHLUESSEL in palvorin.ini)"},
        {"bad key", "127.0.0.1", key.substr(1), "", UpdateCheck::Trigger::Login, AccessRight::Write,
         "Live-Update abgelehnt: UPDATE_SCHLUESSEL in palvorin.ini ist kein gültiger Schlüssel"},
        {"settings refused", "127.0.0.1", key, "Live-Update abgelehnt: X", UpdateCheck::Trigger::Login,
         AccessRight::Write, "Live-Update abgelehnt: X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings_.settings.host = c.host;
        // A missing host is silent at login but reported on the button, readers are refused, a
        // missing or malformed key is refused, and a settings error is shown unchanged.
        settings_.settings.port = 1;  // nothing listens: a connection attempt would fail loudly
        settings_.settings.publicKey = c.publicKey;
        settings_.error = c.settingsError;
        test::ScriptedOperator op;
        if (c.message) op.expectMessage(c.message);
        check(op, c.trigger, c.right);
    }
}

// With unattended set, the check refuses with one message and the offered script is never run.
TEST_F(UpdateCheckTest, NeverInTheUnattendedModes) {
    offer("[palvorin]\r\nsql=palvorin_1-09-026.sql\r\n", {{"palvorin_1-09-026.sql", "create table upd_probe (x int);\n"}});
    startServer();
    test::ScriptedOperator op;
    op.expectMessage("Live-Update wird im unbeaufsichtigten Betrieb nicht ausgeführt");
    UpdateCheck c(env(), settings_, list_, onExit_);
    foundation::MemoryEventLog log;
    foundation::Context ctx{.db = conn(), .op = op, .log = log, .unattended = true, .userNr = 99, .userName = "Importuser"};
    c.run(ctx, UpdateCheck::Trigger::Login);
    EXPECT_FALSE(probeTableExists());
}

}  // namespace
}  // namespace palvorin::maintenance
