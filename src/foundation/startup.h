#pragma once
// Start-up and shutdown of the station: control file, server test, main
// connection, login, housekeeping, automatic modes, and the release of the
// login at exit. The window (or the unattended run) drives it and answers
// through StartupView; everything it says goes through the Operator.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "foundation/cmdline.h"
#include "foundation/context.h"
#include "foundation/controlfile.h"
#include "foundation/directories.h"
#include "foundation/eventlog_db.h"
#include "foundation/login.h"

namespace palvorin::foundation {

class Operator;

constexpr const char* kVersion = "1.09.025";
constexpr const char* kDatabaseName = "tarvask";

// The station formats every screen date itself ("dd.mm.yyyy"); the desktop's
// locale is never consulted. The start-up check tests that format.
constexpr const char* kScreenDateFormat = "dd.mm.yyyy";
std::string formatScreenDate(int year, int month, int day);
// The message of a wrong format, nullopt when the format is the standard one.
std::optional<std::string> dateFormatMessage(std::string_view format);

// Connect error of the main connection: the server refused the connection
// (nothing listens at host:port). The error number in parentheses of the
// client text is ECONNREFUSED, or EINPROGRESS which Connector/C reports for a
// refused non-blocking connect.
bool isConnectionRefused(unsigned code, std::string_view text);

struct Credentials {
    std::string user;
    std::string password;
};

// The parts of the start-up the window takes care of.
class StartupView {
public:
    virtual ~StartupView() = default;
    // The login dialog TPasswordDlg; nullopt when the operator cancels.
    virtual std::optional<Credentials> askLogin() = 0;
    // The login's access on the window: reader buttons hidden, menus disabled.
    virtual void applyLogin(const LoginState&) {}
    virtual void setQuickFilterHints(const std::array<std::string, 5>&) {}
    virtual void layoutWindow() {}
    virtual void showInitialPage() {}
    virtual void focusOverview() {}
};

// What later steps of the start-up run; each is optional.
struct StartupHooks {
    std::function<void(Context&)> countOverview;  // status counts
    std::function<void(Context&)> openOverview;   // the overview of the first tab
    // Automatic modes: "-i" import, "-e" export, "-v" both. False (or an
    // exception) ends the run with a non-zero status.
    std::function<bool(Context&)> runImport;
    std::function<bool(Context&)> runExport;
    // Before the marked farms are deleted: finishes an export run that
    // stopped after its files were decided (writer only).
    std::function<void(Context&)> finishExport;
    std::function<void(Context&)> updateCheck;    // interactive writer only
};

// The message for an automatic mode whose command this program has not
// registered ("-e" and "-v" without export, "-i" and "-v" without import);
// nullopt when every command the switches ask for is there.
std::optional<std::string> missingAutomaticCommand(const CommandLine& cmd, const StartupHooks& hooks);

struct StartupEnv {
    std::filesystem::path programDir;  // holds mysqllab.ini
    std::vector<std::string> args;     // without the program name
    std::string database = kDatabaseName;
    std::string unixSocket;            // tests: reach the server by socket
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    FreeSpaceFn freeSpace;             // tests
    std::function<DirectoryTestResult(std::string_view, std::string_view, std::string_view)> testDir;  // tests
};

enum class StartState {
    Ready,       // logged in, window in use
    Finished,    // automatic mode done (exitCode tells how)
    Terminate,   // end the program (exitCode; message already shown)
};

struct StartResult {
    StartState state = StartState::Ready;
    int exitCode = 0;
};

// Exit codes of the program.
namespace exit_code {
constexpr int Ok = 0;
constexpr int StartFailed = 2;      // command line, control file, date format
constexpr int ServerFailed = 3;     // server test, main connection
constexpr int LoginRefused = 4;     // login failed, another writer (unattended)
constexpr int CommandFailed = 5;    // an automatic command failed
constexpr int SecondInstance = 6;   // another instance runs (unattended modes)
constexpr int FilesRejected = 7;    // finished, but input files were moved to "\fehler"
}  // namespace exit_code

class Startup {
public:
    Startup(StartupEnv env, Operator& op);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Window creation: the date-format check. False: told, end the program.
    bool create(std::string_view dateFormat = kScreenDateFormat);

    // The activation sequence. The first call connects, logs in and runs the
    // housekeeping; later calls only refresh the status line.
    StartResult activate(StartupView& view);

    // Closing: takes the login mark back, deletes the lock file, closes both
    // connections. Safe to call twice.
    void shutdown();

    StartupHooks hooks;

    const CommandLine& commandLine() const { return cmd_; }
    const ServerConfig& server() const { return server_; }
    const LoginState& login() const { return login_; }
    bool loggedIn() const { return context_.has_value(); }
    // Valid once logged in.
    Context& context() { return *context_; }
    db::Connection& db() { return main_; }
    Operator& op() { return op_; }
    EventLog* eventLog() { return log_.get(); }

    // Stored path of the program directory (verzeichnisse kind 13) and the
    // data path (kind 14), read after the login.
    const std::string& programPath() const { return programPath_; }
    const std::string& dataPath() const { return dataPath_; }
    // The local program directory: kind 13 when set, else the one the
    // program started from (holds mysqllab.ini, the site scripts' sql/).
    std::filesystem::path programDirectory() const;
    // The key tables of the window's lookups, read after the login.
    const std::map<std::string, db::ResultSet>& keyTables() const { return keyTables_; }
    const db::ResultSet& paramverarb() const { return paramverarb_; }

    // Status panels 1 and 2 from the login.
    void refreshStatusLine();
    // The reader switch of code 78 and of the disk check, everywhere at once.
    void setReadOnly();

    db::ConnectParams connectParams(const std::string& database) const;

private:
    StartResult firstActivation(StartupView& view);
    void loginInteractive(StartupView& view);
    void loginAutomatic();
    void afterLogin(StartupView& view);
    int runAutomatic();

    StartupEnv env_;
    Operator& op_;
    CommandLine cmd_;
    bool cmdRead_ = false;
    ServerConfig server_;
    bool serverRead_ = false;
    db::Connection main_;
    std::unique_ptr<DbEventLog> log_;
    std::unique_ptr<Login> loginCore_;
    LoginState login_;
    bool rightKnown_ = false;
    std::optional<Context> context_;
    bool activated_ = false;
    bool shutDown_ = false;
    int connectAttempts_ = 0;
    std::string programPath_;
    std::string dataPath_;
    std::map<std::string, db::ResultSet> keyTables_;
    db::ResultSet paramverarb_;
};

}  // namespace palvorin::foundation
