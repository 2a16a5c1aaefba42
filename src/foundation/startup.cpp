/*
 * Drives the station from start to exit. create checks the screen date format. The first activate
 * call parses the command line, reads the control file, tests the server, opens the main
 * connection with retries and logs in, either unattended or through the window. It then builds the
 * Context and runs the housekeeping before it hands over to the window or runs the automatic
 * commands. Every fatal step throws Terminate with an exit code, which activate turns into a
 * StartResult after shutdown. shutdown runs at most once and releases the login only after a
 * successful login.
 */
#include "foundation/startup.h"

#include <cstdio>

#include "db/literal.h"
#include "foundation/commands.h"
#include "foundation/housekeeping.h"
#include "foundation/logexport.h"
#include "foundation/operator.h"
#include "foundation/stopwatch.h"
#include "foundation/terminate.h"
#include "foundation/text.h"
#include "platform/paths.h"

namespace palvorin::foundation {

namespace {

// afterLogin reads each of these tables whole into keyTables_, keyed by the table name.
constexpr const char* kKeyTables[] = {"ausgabe", "wahrtabelle", "schlart",  "methode",       "schema",
                                      "intervall", "frequenz", "schl_nachk", "art_rueck", "schl_batchart",
                                      "gemelk",  "schl_bhv",    "schl_rb"};

// The number between the first "(" and the first ")" of a text, 0 if none.
long numberInParentheses(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return 0;
    // The number leads; the client may add its text: "(111 "Connection refused")".
    long n = 0;
    // At most nine digits are read, so n stays below 10^9 and fits even a 32-bit long. Example:
    // "(111 \"Connection refused\")" gives 111, and "(abc)" gives 0.
    for (std::size_t i = open + 1; i < close && i < open + 10 && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + (text[i] - '0');
    return n;
}

}  // namespace

std::string formatScreenDate(int year, int month, int day) {
    char buf[16];
    // Example: (2024, 2, 1) gives "01.02.2024".
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, month, year);
    return buf;
}

std::optional<std::string> dateFormatMessage(std::string_view format) {
    // Lower-casing makes the comparison ignore case, so "DD.MM.YYYY" passes. The message shows the
    // lower-cased format.
    const std::string f = lowerCase(format);
    if (f == "dd.mm.yyyy") return std::nullopt;
    return "Ihr Datumsformat " + f +
           " enspricht nicht dem Standard-Format --> TT.MM.JJJJ <--\rbitte ändern Sie das Format in :\r\r"
           "Systemeinstellungen-->Ländereinstellungen-->Datum-->Kurzes Datumsformat\r"
           "ihres Rechners auf das Standard-Format ab.\r\r"
           "Das Programm wird jetzt beendet. Nach der Änderung bitte erneut starten.";
}

bool isConnectionRefused(unsigned code, std::string_view text) {
    // Only these two client codes are looked at; any other code is false whatever its text says.
    if (code != 2002 && code != 2003) return false;
    const long n = numberInParentheses(text);
    return n == 111 || n == 115 || n == 10061;
}

std::optional<std::string> missingAutomaticCommand(const CommandLine& cmd, const StartupHooks& hooks) {
    // "-v" takes precedence over "-e", and anything else is labelled "-i".
    const char* mode = cmd.importExport ? "-v" : cmd.exportMode ? "-e" : "-i";
    auto missing = [&](const char* what) {
        return std::string(what) + " ist in diesem Programm nicht vorhanden: \"" + mode + "\" wird nicht ausgeführt";
    };
    // Import is checked first, so "-v" with neither hook reports the missing import.
    if ((cmd.importMode || cmd.importExport) && !hooks.runImport) return missing("Der Import");
    if ((cmd.exportMode || cmd.importExport) && !hooks.runExport) return missing("Der Export");
    return std::nullopt;
}

Startup::Startup(StartupEnv env, Operator& op) : env_(std::move(env)), op_(op) {}

Startup::~Startup() {
    // shutdown can throw from the operator or the login release, and a destructor must not let
    // that escape.
    try {
        shutdown();
    } catch (...) {
    }
}

bool Startup::create(std::string_view dateFormat) {
    // The station's own format must give the screen dates it promises.
    std::optional<std::string> msg = dateFormatMessage(dateFormat);
    // An accepted format still has to match what formatScreenDate really produces. If it does not,
    // "?" is passed, which never equals the standard, so the error message is built.
    if (!msg && formatScreenDate(2024, 2, 1) != "01.02.2024") msg = dateFormatMessage("?");
    if (msg) {
        op_.message(*msg, MessageKind::Error);
        return false;
    }
    return true;
}

db::ConnectParams Startup::connectParams(const std::string& database) const {
    db::ConnectParams p = serverConnectParams(server_, database);
    // The socket from the environment replaces whatever serverConnectParams set, for every
    // database.
    p.unixSocket = env_.unixSocket;
    return p;
}

void Startup::refreshStatusLine() {
    op_.statusPanel(0, statusUserText(login_));
    op_.statusPanel(1, statusRightText(login_, rightKnown_));
}

void Startup::setReadOnly() {
    login_.right = AccessRight::Read;
    login_.restrictedMenus = true;
    // Before the login there is no Context, so only login_ and the login core's mark are changed.
    if (context_) context_->right = AccessRight::Read;
    if (loginCore_) loginCore_->downgradeMark(login_);
}

StartResult Startup::activate(StartupView& view) {
    // activated_ is set once the login succeeded, so later calls only refresh the status line,
    // even if the housekeeping failed.
    if (activated_) {
        refreshStatusLine();
        return {};
    }
    try {
        return firstActivation(view);
    } catch (const Terminate& t) {
        // Releases the login, if any, and closes the connections before the caller sees the exit
        // code.
        shutdown();
        return {StartState::Terminate, t.exitCode()};
    }
}

StartResult Startup::firstActivation(StartupView& view) {
    // The stopwatch exists only when this call parsed the command line, so its stop at the end is
    // skipped otherwise.
    std::optional<Stopwatch> watch;
    for (;;) {
        // Each retry of the loop starts from a closed main connection.
        main_.close();
        // Command line (read once).
        if (!cmdRead_) {
            auto parsed = parseCommandLine(env_.args);
            if (!parsed.ok()) {
                op_.message(parsed.error, MessageKind::Error);
                op_.message("Fehler bei der Parameter-Übergabe", MessageKind::Error);
                throw Terminate(exit_code::StartFailed);
            }
            cmd_ = parsed.line;
            cmdRead_ = true;
            // A scheduler must not take a run that cannot do its job for a success.
            if (cmd_.unattended()) {
                if (const auto missing = missingAutomaticCommand(cmd_, hooks)) {
                    op_.message(*missing, MessageKind::Error);
                    throw Terminate(exit_code::CommandFailed);
                }
            }
            watch.emplace(op_, cmd_);
            watch->start();
        }
        refreshStatusLine();

        // The control file is read only on the first pass, not again on a retry.
        if (!serverRead_) {
            auto cf = readControlFile(env_.programDir);
            if (!cf.ok()) {
                op_.message(cf.error, MessageKind::Error);
                throw Terminate(exit_code::StartFailed);
            }
            server_ = cf.config;
            serverRead_ = true;
        }

        // The server itself must answer before we look for our database.
        try {
            db::Connection test;
            // Connects to the server's "mysql" database, so a failure here means the server itself
            // cannot be reached, not just the station's database.
            test.open(connectParams("mysql"));
            test.close();
        } catch (const db::DbError& e) {
            op_.message(std::string(e.what()) + " --> der Mysql-Server ist nicht verfügbar, Abbruch", MessageKind::Error);
            throw Terminate(exit_code::ServerFailed);
        }

        try {
            main_.open(connectParams(env_.database));
        } catch (const db::DbError& e) {
            ++connectAttempts_;
            // This error text ends the run without a message.
            if (upperCase(e.what()) == "OPERATION ABGEBROCHEN") throw Terminate(exit_code::ServerFailed);
            // The first two failures either end the run (refused connection) or show a message and
            // loop again. The loop repeats the status line, the server test and the open. The
            // third failure always ends the run.
            if (connectAttempts_ < 3) {
                if (isConnectionRefused(e.code(), e.what())) {
                    op_.message("Der MySQL-Server ist womöglich nicht gestartet,\r\rbitte starten und noch einmal "
                                "versuchen\r\rProgramm wird jetzt erstmal beendet !!",
                                MessageKind::Error);
                    throw Terminate(exit_code::ServerFailed);
                }
                op_.message("Sie konnten keine Verbingung mit dem MySQL-Server aufbauen,\r\rUser oder Passwort waren "
                            "falsch !\r\rBitte versuchen Sie es nochmal !!",
                            MessageKind::Error);
                continue;
            }
            op_.message("Aus Sicherheitsgründen wird der Zugriff auf den\r\r MySQL-Server verweigert. Bitte wenden sie "
                        "sich an Ihren\r\rSystem-Administrator. Das Programm wird jetzt beendet !!",
                        MessageKind::Error);
            throw Terminate(exit_code::ServerFailed);
        }
        break;
    }

    try {
        // "limit 0" fetches no rows; the query only proves the table can be read.
        main_.query("select * from user_db limit 0");
    } catch (const db::DbError&) {
        // Nobody can log in without the table: nothing is left to do.
        op_.message("Tabelle user_db konnte nicht geöffet werden", MessageKind::Error);
        throw Terminate(exit_code::LoginRefused);
    }
    // The login starts from write access only the first time; a right already known is kept.
    if (!rightKnown_) {
        login_.right = AccessRight::Write;
        rightKnown_ = true;
    }

    log_ = std::make_unique<DbEventLog>(connectParams(env_.database), op_);
    LoginEnv le;
    le.userDir = cmd_.userDir;
    le.now = env_.now;
    le.freeSpace = env_.freeSpace;
    le.testDir = env_.testDir;
    loginCore_ = std::make_unique<Login>(main_, op_, le);

    if (cmd_.unattended())
        loginAutomatic();
    else
        loginInteractive(view);

    // This check runs before activated_ is set, so the Terminate it throws leads to a shutdown
    // that releases no login mark. Exit code Ok means the end is not reported as a failure.
    if (login_.code > 90 || login_.userName.empty()) throw Terminate(exit_code::Ok);
    activated_ = true;

    // The Context holds main_, op_ and the event log owned by this object, and copies the login's
    // right, user and clock; setReadOnly keeps its right in step with login_.
    context_.emplace(Context{.db = main_,
                             .op = op_,
                             .log = *log_,
                             .unattended = cmd_.unattended(),
                             .timing = cmd_.timings,
                             .right = login_.right,
                             .userNr = login_.userNr,
                             .userName = login_.userName,
                             .now = env_.now});
    refreshStatusLine();
    view.applyLogin(login_);

    try {
        afterLogin(view);
    } catch (const Terminate&) {
        throw;
    } catch (const std::exception& e) {
        // The hooks of other subsystems fail with more than database errors.
        op_.message(e.what(), MessageKind::Error);
        // An unattended run ends with CommandFailed. The window instead stays in use after only
        // part of the housekeeping, with state Ready.
        if (cmd_.unattended()) {
            shutdown();
            return {StartState::Finished, exit_code::CommandFailed};
        }
        return {};
    }
    if (watch) watch->stop("Aktierung");

    if (cmd_.unattended()) {
        // The automatic commands need the Context and the housekeeping, so they run only here, and
        // the program then shuts down.
        const int rc = runAutomatic();
        shutdown();
        return {StartState::Finished, rc};
    }
    if (login_.right == AccessRight::Write && hooks.updateCheck) hooks.updateCheck(*context_);
    view.focusOverview();
    return {};
}

void Startup::loginAutomatic() {
    try {
        // A database error here ends the run with the server's text, since no one can retry.
        loginCore_->attemptImportUser(login_);
    } catch (const db::DbError& e) {
        // Nobody is there to retry: the run ends with the server's reason.
        op_.message(e.what(), MessageKind::Error);
        throw Terminate(exit_code::LoginRefused);
    }
    switch (login_.code) {
    // Success and Reclaimed are the only codes that let the run go on; every other code shows a
    // message and ends with LoginRefused.
    case login_code::Success:
    case login_code::Reclaimed: return;
    case login_code::OtherWriter:
        op_.message("Anderer Benutzer -->" + login_.mainUserName + "<-- bereits angemeldet!", MessageKind::Error);
        break;
    case login_code::CheckFailed: op_.message(login_.checkMessage, MessageKind::Error); break;
    default: op_.message(loginReaction(login_).message, MessageKind::Error); break;
    }
    throw Terminate(exit_code::LoginRefused);
}

void Startup::loginInteractive(StartupView& view) {
    for (;;) {
        const auto creds = view.askLogin();
        // Cancelling resets the login state and marks it Cancelled; firstActivation then ends the
        // program because the user name is empty.
        if (!creds) {
            login_ = LoginState{};
            login_.code = login_code::Cancelled;
            return;
        }
        // An empty user name is only warned about; the attempt is still made.
        if (creds->user.empty()) op_.message("Ungültige(r/s) Benutzer/Passwort", MessageKind::Warning);
        try {
            loginCore_->attempt(login_, creds->user, creds->password);
        } catch (const db::DbError& e) {
            op_.message(e.what(), MessageKind::Error);
            // A database error shows its text and opens the dialog again.
            continue;
        }
        const LoginReaction r = loginReaction(login_);
        if (!r.message.empty())
            op_.message(r.message, login_.code == login_code::OtherWriter ? MessageKind::Warning : MessageKind::Error);
        if (r.next != LoginReaction::Next::Retry) return;
    }
}

void Startup::afterLogin(StartupView& view) {
    // The right is taken once at entry, so both writer blocks follow the right the login gave,
    // even if a hook changes login_.right in between.
    const bool writer = login_.right == AccessRight::Write;
    if (writer) {
        // The unfinished export is completed before deleteExportedFarms removes the marked farms.
        if (hooks.finishExport) hooks.finishExport(*context_);
        deleteExportedFarms(main_);
    }

    if (programPath_.empty()) {
        const auto rows = readDirectories(main_, kind::Program);
        // Only the first kind-13 row counts, and it gets a closing separator. An empty result
        // leaves programPath_ empty, so programDirectory falls back to the start directory.
        programPath_ = rows.empty() ? std::string() : platform::withClosingSeparator(rows.front().pfad);
    }
    view.setQuickFilterHints(quickFilterHints(main_));

    keyTables_.clear();
    // Every table is read whole on each call. A failing query propagates to firstActivation, which
    // shows it as a housekeeping error.
    for (const char* t : kKeyTables) keyTables_[t] = main_.query(std::string("select * from ") + t);
    paramverarb_ = main_.query("select * from paramverarb ");

    if (hooks.countOverview) hooks.countOverview(*context_);
    view.layoutWindow();

    if (writer) {
        // An interrupted import is finished or taken back by the next import
        // (import journal); its block numbers are never handed out again.
        wrapBlockCounter(main_);
        // The monthly export before the one-year clean-up: entries leave the
        // database only after their file was written.
        exportOldLogEntries(main_, op_, programDirectory(), env_.now());
        // Runs after the export above so that entries are deleted only once their export file was
        // written.
        deleteOldLogEntries(main_, env_.now());
    }

    view.showInitialPage();
    if (hooks.openOverview) hooks.openOverview(*context_);
    const auto data = readDirectories(main_, kind::DataPath);
    // The first kind-14 row is kept as stored, without the closing separator the program path
    // gets.
    dataPath_ = data.empty() ? std::string() : data.front().pfad;
}

std::filesystem::path Startup::programDirectory() const {
    return programPath_.empty() ? env_.programDir : platform::localPath(programPath_);
}

int Startup::runAutomatic() {
    auto run = [&](const std::function<bool(Context&)>& cmd) -> bool {
        // Runs without the hook ended before the login in missingAutomaticCommand.
        if (!cmd) return false;  // refused before the login already
        try {
            return cmd(*context_);
        } catch (const db::DbError& e) {
            op_.message(e.what(), MessageKind::Error);
        } catch (const Terminate&) {
            throw;
        } catch (const std::exception& e) {
            op_.message(e.what(), MessageKind::Error);
        }
        return false;
    };
    const bool doImport = cmd_.importMode || cmd_.importExport;
    const bool doExport = cmd_.exportMode || cmd_.importExport;
    // Import runs before export, and a failed import skips the export.
    if (doImport && !run(hooks.runImport)) return exit_code::CommandFailed;
    if (doExport && !run(hooks.runExport)) return exit_code::CommandFailed;
    // Both commands succeeded, but any rejected input file still gives the run its own exit code.
    return context_->rejectedFiles > 0 ? exit_code::FilesRejected : exit_code::Ok;
}

void Startup::shutdown() {
    // The flag makes a second call, from the destructor or after activate, do nothing.
    if (shutDown_) return;
    shutDown_ = true;
    // Logged in once the first activation got past the login.
    if (activated_) {
        try {
            // A non-empty text from the release is a problem the operator must see, so it is shown
            // as an error.
            const std::string msg = loginCore_->release(login_);
            if (!msg.empty()) op_.message(msg, MessageKind::Error);
        } catch (const std::exception& e) {
            op_.message(e.what(), MessageKind::Error);
        }
    }
    main_.close();
    // The event log is closed last, and only if the login got far enough to create it.
    if (log_) log_->close();
}

}  // namespace palvorin::foundation
