#pragma once
// The login: user and password against user_db, the login mark (inuseTRA)
// with the one-writer rule, the local lock file, the directory and disk
// checks, and the release of the mark at exit.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "foundation/context.h"
#include "foundation/directories.h"
#include "foundation/writer_lock.h"

namespace palvorin::foundation {

class Operator;

// Login state codes (outcome of the last attempt).
namespace login_code {
constexpr int Success = 0;
constexpr int Reclaimed = 1;       // own mark of a crashed run taken back
constexpr int OtherWriter = 78;    // another user holds write access
constexpr int OtherReader = 79;    // another user reads
constexpr int CheckFailed = 91;    // directory or drive check failed
constexpr int NoRight = 95;        // AllowTRA "N"
constexpr int LockFileKept = 97;   // the lock file could not be deleted
constexpr int AlreadyIn = 98;      // marked in use, no matching lock file
constexpr int Cancelled = 99;
constexpr int Invalid = 101;       // no matching user and password
}  // namespace login_code

constexpr const char* kImportUserName = "Importuser";
constexpr int kImportUserNr = 99;

struct LoginState {
    // The login user.
    std::string userName;
    int userNr = 0;
    // Main-user mode: another user holds write access; we read under him.
    bool mainUserMode = false;
    std::string mainUserName;
    int mainUserNr = 0;

    AccessRight right = AccessRight::Write;
    bool plainReader = false;      // the user's own right is "L"
    int code = login_code::Invalid;
    bool userMaintenance = false;  // Zugang_benutzer "J": menu "&Benutzer" enabled
    // Settings, group deletion, import, data reorganisation and follow-up
    // registration disabled (main-user mode, reader, low disk space).
    bool restrictedMenus = false;
    std::string enteredUser;       // upper case, for messages
    std::string checkMessage;      // message of a failed check (code 91)
    std::vector<std::string> warnings;  // disk-space warnings of the last attempt

    bool marked = false;           // our mark is on the row (released at exit)
    std::string tokenHash;         // hash of the lock file's token

    bool loggedIn() const { return !userName.empty() && (code <= login_code::OtherReader); }
};

// What the activation sequence does after an attempt.
struct LoginReaction {
    enum class Next { Continue, Retry, End };
    Next next = Next::Retry;
    std::string message;  // shown before the next step; empty: nothing to show
};
LoginReaction loginReaction(const LoginState& st);

// Status-bar panels 1 and 2.
std::string statusUserText(const LoginState& st);
// The status bar's own hint: the main-user text of panel 1 while the login
// reads under another writer, else empty.
std::string statusBarHint(const LoginState& st);
std::string statusRightText(const LoginState& st, bool rightKnown = true);

struct LoginEnv {
    std::string userDir;  // stored style, with closing separator
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
    // Replaced in tests.
    FreeSpaceFn freeSpace;
    std::function<DirectoryTestResult(std::string_view path, std::string_view kind, std::string_view file)> testDir;
};

// The one-writer rule: a writer session holds the server's writer lock
// (WriterLock) as long as it runs. A writer mark "S" is live while that lock
// is held; when it is free, every "S" mark was left by a session that ended
// without logging out (killed, crashed), and the next login takes it over.
// A reader mark "L" is reclaimed only from the workstation whose lock file
// names it.
class Login {
public:
    Login(db::Connection& conn, Operator& op, LoginEnv env);

    // One press of "OK" in the login dialog: sets and returns st.code.
    // Warnings of the disk check are shown through the operator.
    int attempt(LoginState& st, std::string_view user, std::string_view password);

    // The unattended modes: "Importuser" number 99 with write access, but only
    // while no other session holds write access (code 78 otherwise, with the
    // other user as main user; 98 when another unattended run is writing).
    // Marks the row of user 99 when there is one.
    int attemptImportUser(LoginState& st);

    // Shutdown: takes our mark back, gives up the writer lock and deletes the
    // lock file. Returns the message to show, empty when all went well.
    std::string release(LoginState& st);

    // Turns a reader/low-disk switch into "L" on the row (a writer mark
    // must not stay when the user only reads) and gives up the writer lock.
    void downgradeMark(LoginState& st);

    // This session holds the writer lock.
    bool holdsWriterLock() const { return writer_.held(); }

private:
    struct UserRow;
    std::vector<UserRow> readUsers();
    bool setWriterMark(const UserRow& row, const std::string& hash);
    void setMark(const UserRow& row, const char* mark, const std::string& hash);
    void clearMark(const std::string& user, int nr, const std::string& hash);
    // Writer marks of sessions that are gone (the writer lock is free).
    void clearDeadWriterMarks();
    std::optional<std::string> runChecks(LoginState& st, bool lockFileExisted);

    db::Connection& conn_;
    Operator& op_;
    LoginEnv env_;
    WriterLock writer_;
};

// Main user shown when the writer lock is held but no row carries the mark
// (an unattended run without its user row).
constexpr const char* kUnknownMainUser = "unbekannt";

// The server-side lock that serialises the login decisions of all workstations
// of one database (named lock per database, held for one attempt).
class LoginLock {
public:
    explicit LoginLock(db::Connection& conn, int timeoutSeconds = 30);
    ~LoginLock();
    LoginLock(const LoginLock&) = delete;
    LoginLock& operator=(const LoginLock&) = delete;

private:
    db::Connection& conn_;
    std::string name_;
};

}  // namespace palvorin::foundation
