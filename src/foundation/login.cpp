/*
 * Decides and records logins. attempt matches user and password in user_db, sets the row's
 * inuseTRA mark ("S" writer, "L" reader, "N" free) with the hash of a fresh token, and writes that
 * token to the local lock file; release takes the mark, the writer lock and the file back at exit.
 * Every decision runs under LoginLock, so the workstations of one database decide in turn.
 * WriterLock, kept for a whole writer session, tells live "S" marks from dead ones. loginReaction
 * and the status functions turn the resulting LoginState into texts.
 */
#include "foundation/login.h"

#include "db/literal.h"
#include "foundation/lockfile.h"
#include "foundation/operator.h"
#include "foundation/password.h"
#include "foundation/text.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::foundation {

struct Login::UserRow {
    std::string user;
    std::string password;
    int nr = 0;
    std::string allow;   // AllowTRA
    std::string inuse;   // inuseTRA
    std::string zugang;  // Zugang_benutzer
    std::string token;   // LoginToken (hash)
};

namespace {

bool isHash(std::string_view stored) { return stored.starts_with("$argon2"); }

// Stored hash, or a legacy plain password compared case-insensitively. An
// empty stored password, or one beginning with "!" (no password set), never
// matches: such a row cannot be logged into.
bool passwordMatches(const std::string& stored, std::string_view entered) {
    if (stored.empty() || stored.starts_with('!')) return false;
    if (isHash(stored)) return verifyPassword(stored, entered);
    return foldPasswordCase(stored) == foldPasswordCase(entered);
}

// Every row update keys on Usernr and User together, because a name alone does not pick the row.
std::string rowWhere(const std::string& user, int nr) {
    return " where Usernr=" + db::n(nr) + " and User=" + db::q(user);
}

struct Stamp {
    std::string date, time;
};
Stamp stampOf(std::chrono::system_clock::time_point t) {
    return {localTimeText(t, "%Y-%m-%d"), localTimeText(t, "%H:%M:%S")};
}

// "\\server\share\" of a user directory on the network, else "".
std::string networkRoot(const std::string& userDir) {
    // Example: for "\\srv\share\daten\" the fourth backslash is at index 11, so the result is
    // "\\srv\share\". A path with fewer than four backslashes gives "".
    if (!userDir.starts_with('\\')) return {};
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        pos = userDir.find('\\', i == 0 ? 0 : pos + 1);
        if (pos == std::string::npos) return {};
    }
    return userDir.substr(0, pos + 1);
}

std::string lockFileMessage(const std::filesystem::path& file, const std::error_code& ec) {
    // ioResult turns the error into a numeric file result, and only access denied gets its own
    // reason text.
    const int n = platform::ioResult(ec, file);
    return fileErrorMessage(file.string(), n,
                            n == platform::ioresult::AccessDenied ? "Zugriff verweigert " : "Grund nicht definiert ");
}

}  // namespace

LoginReaction loginReaction(const LoginState& st) {
    using N = LoginReaction::Next;
    switch (st.code) {
    case login_code::Success:
    case login_code::Reclaimed:
    case login_code::OtherReader: return {N::Continue, {}};
    case login_code::OtherWriter:
        // A plain reader loses nothing under another writer, so no notice is shown.
        if (st.plainReader) return {N::Continue, {}};
        return {N::Continue, "Anderer Benutzer -->" + st.mainUserName +
                                 "<-- bereits angemeldet!\rSie haben nur noch Leserechte !!! "};
    case login_code::CheckFailed: return {N::Retry, st.checkMessage + "\rBitte Programm beenden und überprüfen "};
    case login_code::NoRight: return {N::Retry, "Benutzer ist für diese Anwendung nicht berechtigt !! !"};
    case login_code::LockFileKept: return {N::Retry, "Lokale Benutzerdatei konnte nicht gelöscht werden  !"};
    case login_code::AlreadyIn: return {N::Retry, "Benutzer bereits angemeldet --> Abbruch !"};
    case login_code::Cancelled: return {N::End, {}};
    default: return {N::Retry, "Benutzer/Passwort ungültig !"};
    }
}

std::string statusUserText(const LoginState& st) {
    if (st.mainUserMode && !st.plainReader)
        return "Haupt-Benutzer = " + st.mainUserName + " // " + st.userName + " --> NUR LESEN ";
    return "Benutzer = " + st.userName;
}

std::string statusBarHint(const LoginState& st) {
    return st.mainUserMode && !st.plainReader ? statusUserText(st) : std::string();
}

std::string statusRightText(const LoginState& st, bool rightKnown) {
    if (!rightKnown) return "Status ";
    return std::string("Status ") + (st.right == AccessRight::Read ? "lesen" : "schreiben");
}

LoginLock::LoginLock(db::Connection& conn, int timeoutSeconds) : conn_(conn) {
    name_ = "palvorin_login." + conn.params().database;
    // The server limits lock names to 64 characters, so a long database name is cut.
    if (name_.size() > 64) name_.resize(64);
    // GET_LOCK returns "1" only when the lock was obtained within the timeout. A timeout or an
    // error gives another value, and the attempt fails with a DbError.
    const std::string got = conn_.scalar("select GET_LOCK(" + db::q(name_) + "," + db::n(timeoutSeconds) + ")");
    if (got != "1") {
        name_.clear();
        throw db::DbError(0, "Die Anmeldung ist zur Zeit durch eine andere Anmeldung gesperrt, bitte noch einmal versuchen");
    }
}

LoginLock::~LoginLock() {
    if (name_.empty()) return;
    try {
        conn_.scalar("select RELEASE_LOCK(" + db::q(name_) + ")");
    } catch (...) {
        // the server drops the lock with the connection
    }
}

Login::Login(db::Connection& conn, Operator& op, LoginEnv env) : conn_(conn), op_(op), env_(std::move(env)) {
    if (!env_.testDir) {
        env_.testDir = [](std::string_view p, std::string_view k, std::string_view f) { return testDirectory(p, k, f); };
    }
    if (!env_.freeSpace) env_.freeSpace = platform::freeMegabytesOfStored;
}

std::vector<Login::UserRow> Login::readUsers() {
    const auto rs = conn_.query("select * from user_db order by Usernr");
    const bool hasToken = rs.columnIndex("LoginToken") >= 0;
    std::vector<UserRow> rows;
    for (std::size_t i = 0; i < rs.rowCount(); ++i) {
        const auto r = rs[i];
        rows.push_back({r["User"].str(), r["Password"].str(), int(r["Usernr"].toInt()), r["AllowTRA"].str(),
                        r["inuseTRA"].str(), r["Zugang_benutzer"].str(), hasToken ? r["LoginToken"].str() : ""});
    }
    return rows;
}

bool Login::setWriterMark(const UserRow& row, const std::string& hash) {
    const Stamp s = stampOf(env_.now());
    // Only while nobody else holds write access, decided by the server in
    // the same statement (the derived table is materialised first, so the
    // table may be read while it is updated).
    conn_.execute("update user_db set updateDatum=" + db::q(s.date) + ", geaendertzeit=" + db::q(s.time) +
                  ", inuseTRA=\"S\", LoginToken=" + db::q(hash) + rowWhere(row.user, row.nr) +
                  " and (select w.c from (select count(*) as c from user_db where inuseTRA=\"S\" and not (Usernr=" +
                  db::n(row.nr) + " and User=" + db::q(row.user) + ")) as w)=0");
    // An update that leaves the row unchanged can report no affected rows, so the row is read
    // back. The mark counts as ours when the row already holds "S" with this hash.
    return conn_.affectedRows() > 0 ||
           conn_.scalar("select inuseTRA from user_db" + rowWhere(row.user, row.nr) + " and LoginToken=" + db::q(hash)) ==
               "S";
}

void Login::setMark(const UserRow& row, const char* mark, const std::string& hash) {
    const Stamp s = stampOf(env_.now());
    conn_.execute("update user_db set updateDatum=" + db::q(s.date) + ", geaendertzeit=" + db::q(s.time) +
                  ", inuseTRA=" + db::q(mark) + ", LoginToken=" + db::q(hash) + rowWhere(row.user, row.nr));
}

void Login::clearMark(const std::string& user, int nr, const std::string& hash) {
    // The token condition leaves the row alone once another login has taken it over with a new
    // hash.
    conn_.execute("update user_db set inuseTRA=\"N\", LoginToken=\"\"" + rowWhere(user, nr) +
                  " and LoginToken=" + db::q(hash));
}

void Login::clearDeadWriterMarks() {
    // Clears every "S" mark, our own included. Both callers reach it only while the writer lock is
    // free.
    conn_.execute("update user_db set inuseTRA=\"N\", LoginToken=\"\" where inuseTRA=\"S\"");
}

void Login::downgradeMark(LoginState& st) {
    // Guarded by the token hash like clearMark. The writer lock is released even when no mark was
    // set.
    if (st.marked)
        conn_.execute("update user_db set inuseTRA=\"L\"" + rowWhere(st.userName, st.userNr) +
                      " and LoginToken=" + db::q(st.tokenHash));
    writer_.release();
}

int Login::attempt(LoginState& st, std::string_view user, std::string_view password) {
    // The state is rebuilt from scratch so no field of an earlier attempt survives.
    LoginState fresh;
    fresh.enteredUser = upperCase(user);
    st = fresh;
    // Warnings are collected inside the block and shown only after LoginLock is released, so
    // showing them does not hold the lock other workstations wait for.
    std::vector<std::string> warnings;
    {
        LoginLock lock(conn_);
        const auto rows = readUsers();
        std::size_t me = rows.size();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The first row whose name matches case-insensitively and whose password fits wins. A
            // matching name with a wrong password does not stop the search.
            if (upperCase(rows[i].user) == st.enteredUser && passwordMatches(rows[i].password, password)) {
                me = i;
                break;
            }
        }
        if (me == rows.size()) return st.code = login_code::Invalid;
        const UserRow& row = rows[me];
        st.userName = row.user;
        st.userNr = row.nr;
        // Anything but "L" and "S" grants nothing.
        if (row.allow != "L" && row.allow != "S") return st.code = login_code::NoRight;
        // This runs before the mark decisions, so even an attempt that ends as AlreadyIn or
        // CheckFailed leaves the password hashed.
        if (!isHash(row.password)) {
            // A legacy plain password is accepted once and stored as a hash.
            conn_.execute("update user_db set Password=" + db::q(hashPassword(password)) + rowWhere(row.user, row.nr));
        }

        const LockFile lockFile(env_.userDir);
        // Every writer session holds the writer lock: while it is free, no
        // "S" mark belongs to a running session.
        const bool writerAlive = WriterLock::heldByAnyone(conn_);
        bool reclaim = false;
        st.code = login_code::Success;
        // There are three cases by the row's mark. "S" is our own writer mark. "N" is free. Any
        // other value is taken back only when the local lock file carries the matching token.
        if (row.inuse == "S") {
            // Our own writer session runs elsewhere, or is being started twice.
            if (writerAlive) return st.code = login_code::AlreadyIn;
            st.code = login_code::Reclaimed;  // a killed session's mark, taken over
        } else if (row.inuse != "N") {
            if (!lockFile.matches(row.user, row.nr, row.token)) return st.code = login_code::AlreadyIn;
            reclaim = true;
            st.code = login_code::Reclaimed;
        }
        st.plainReader = row.allow == "L";
        st.right = st.plainReader ? AccessRight::Read : AccessRight::Write;

        // Looks at every row but our own. The first "S" row counts only while a writer is live,
        // and any "L" row means another reader. A found writer beats readers and lowers our right
        // to Read.
        auto findOthers = [&](const std::vector<UserRow>& all, bool writerLive) {
            const UserRow* writer = nullptr;
            bool reader = false;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].nr == row.nr && all[i].user == row.user) continue;
                if (all[i].inuse == "S" && writerLive && !writer) writer = &all[i];
                if (all[i].inuse == "L") reader = true;
            }
            if (writer) {
                st.mainUserMode = true;
                st.mainUserName = writer->user;
                st.mainUserNr = writer->nr;
                st.right = AccessRight::Read;
                st.code = login_code::OtherWriter;
            } else if (reader) {
                st.code = login_code::OtherReader;
            }
        };
        findOthers(rows, writerAlive);

        // A crashed run's reader mark is taken back only while nobody else is
        // in and nobody writes.
        if (reclaim && (writerAlive || st.code == login_code::OtherWriter || st.code == login_code::OtherReader))
            return st.code = login_code::AlreadyIn;
        // remove yields a non-zero error code on failure, which ends the attempt as LockFileKept.
        if (reclaim && lockFile.remove()) return st.code = login_code::LockFileKept;
        // With the writer lock free, every "S" mark is dead, our own included when the code is
        // Reclaimed. All of them are cleared before the new mark is set.
        if (!writerAlive) clearDeadWriterMarks();

        const std::string token = newLoginToken();
        st.tokenHash = loginTokenHash(token);
        if (st.right == AccessRight::Write) {
            // Both steps must succeed: taking the writer lock, and the conditional update that
            // refuses while another row holds "S". Either failure means another session got write
            // access first, so findOthers runs again with the writer taken as live.
            if (!writer_.tryAcquire(conn_.params()) || !setWriterMark(row, st.tokenHash)) {
                // Somebody became writer meanwhile: we read under him.
                writer_.release();
                findOthers(readUsers(), true);
                if (!st.mainUserMode) {
                    st.mainUserMode = true;
                    // The writer lock is held but no other row shows "S", so the writer is named
                    // kUnknownMainUser.
                    st.mainUserName = kUnknownMainUser;
                    st.right = AccessRight::Read;
                    st.code = login_code::OtherWriter;
                }
                setMark(row, "L", st.tokenHash);
            }
        } else {
            setMark(row, "L", st.tokenHash);
        }
        st.marked = true;
        st.userMaintenance = row.zugang == "J";

        // Existence is checked before the write below, so the user directory is tested only on a
        // workstation that had no lock file.
        std::optional<std::string> failed = runChecks(st, lockFile.exists());
        if (!failed) {
            // In main-user mode the file carries the login user's own data.
            if (const auto ec = lockFile.write({st.userName, st.userNr, token}))
                failed = lockFileMessage(lockFile.path(), ec);
        }
        // A failed check takes the mark and the writer lock back, leaving the row "N".
        if (failed) {
            clearMark(st.userName, st.userNr, st.tokenHash);
            writer_.release();
            st.marked = false;
            st.checkMessage = *failed;
            return st.code = login_code::CheckFailed;
        }
        if (st.mainUserMode || st.right == AccessRight::Read) st.restrictedMenus = true;
        warnings = std::move(st.warnings);
    }
    for (const auto& w : warnings) op_.message(w, MessageKind::Warning);
    return st.code;
}

std::optional<std::string> Login::runChecks(LoginState& st, bool lockFileExisted) {
    if (!lockFileExisted) {
        const auto r = env_.testDir(env_.userDir, "", kUserFileName);
        if (!r.ok()) return r.message;
    }
    const auto rows = readAllDirectories(conn_);
    // Only writers have their data directories tested; readers go straight to the disk check.
    if (st.right == AccessRight::Write) {
        const std::string root = networkRoot(env_.userDir);
        for (const auto& row : rows) {
            if (row.datenId == kind::NotTested) continue;
            // On a network user directory each stored path is moved onto the same share by
            // dropping its first three characters. For example, "D:\daten\" with root
            // "\\srv\share\" becomes "\\srv\share\daten\", and a path of three characters or fewer
            // becomes the root itself.
            const std::string path = root.empty() ? row.pfad : root + (row.pfad.size() > 3 ? row.pfad.substr(3) : "");
            const auto r = env_.testDir(path, std::to_string(row.datenId), kTestFileName);
            if (!r.ok()) return r.message;
        }
    }
    const auto params = conn_.query("select * from paramverarb ");
    const std::int64_t p1 = params.empty() ? 0 : params.at(0, "PlattenPlatz1").toInt();
    const std::int64_t p2 = params.empty() ? 0 : params.at(0, "PlattenPlatz2").toInt();
    const auto space = checkFreeSpace(rows, p1, p2, st.right == AccessRight::Read, env_.freeSpace);
    if (space.error != 0) return space.errorMessage;
    st.warnings = space.warnings;
    // Low disk space can turn a writer into a reader without failing the login. downgradeMark then
    // sets "L" on the row and gives up the writer lock.
    if (space.switchToReadOnly) {
        st.right = AccessRight::Read;
        st.restrictedMenus = true;
        downgradeMark(st);
    }
    return std::nullopt;
}

int Login::attemptImportUser(LoginState& st) {
    st = LoginState{};
    st.enteredUser = upperCase(kImportUserName);
    st.userName = kImportUserName;
    st.userNr = kImportUserNr;
    st.right = AccessRight::Write;
    st.code = login_code::Success;
    // Unlike attempt, LoginLock is held until return, through the lock file write. No password or
    // AllowTRA is checked.
    LoginLock lock(conn_);
    const auto rows = readUsers();
    const UserRow* own = nullptr;
    const UserRow* writer = nullptr;
    // own is the row of number 99 with the import user's name; writer is the first other row
    // marked "S".
    for (const auto& r : rows) {
        if (r.nr == kImportUserNr && upperCase(r.user) == st.enteredUser)
            own = &r;
        else if (r.inuse == "S" && !writer)
            writer = &r;
    }
    auto otherWriter = [&](const UserRow* w) {
        st.mainUserMode = true;
        st.mainUserName = w ? w->user : kUnknownMainUser;
        st.mainUserNr = w ? w->nr : 0;
        st.right = AccessRight::Read;
        return st.code = login_code::OtherWriter;
    };
    if (WriterLock::heldByAnyone(conn_)) {
        // Another unattended run is writing: it is left alone.
        if (!writer && own && own->inuse == "S") return st.code = login_code::AlreadyIn;
        return otherWriter(writer);
    }
    // Nobody writes: every writer mark is a killed session's and is taken over.
    const LockFile lockFile(env_.userDir);
    if (own && own->inuse == "S") {
        st.code = login_code::Reclaimed;
    } else if (own && own->inuse != "N") {
        if (!lockFile.matches(own->user, own->nr, own->token)) return st.code = login_code::AlreadyIn;
        st.code = login_code::Reclaimed;
    }
    clearDeadWriterMarks();
    if (!writer_.tryAcquire(conn_.params())) return otherWriter(nullptr);
    const std::string token = newLoginToken();
    st.tokenHash = loginTokenHash(token);
    // Without its own row nothing is marked, yet the writer lock is kept and the lock file
    // written. st.marked stays false, so release clears no row.
    if (own) {
        st.userName = own->user;
        if (!setWriterMark(*own, st.tokenHash)) {
            writer_.release();
            const auto now = readUsers();
            for (const auto& r : now)
                if (r.inuse == "S" && r.nr != own->nr) return otherWriter(&r);
            return otherWriter(nullptr);
        }
        st.marked = true;
    }
    // The file stores the row's spelling of the name when a row exists, else kImportUserName.
    if (const auto ec = lockFile.write({st.userName, st.userNr, token})) {
        if (st.marked) clearMark(st.userName, st.userNr, st.tokenHash);
        writer_.release();
        st.marked = false;
        st.checkMessage = lockFileMessage(lockFile.path(), ec);
        return st.code = login_code::CheckFailed;
    }
    return st.code;
}

std::string Login::release(LoginState& st) {
    std::string message;
    // On a database error the mark stays recorded as set, and the message is returned before the
    // lock file is touched. The file keeps its token, so a later login on this workstation can
    // reclaim the mark.
    if (st.marked) {
        try {
            clearMark(st.userName, st.userNr, st.tokenHash);
            st.marked = false;
        } catch (const db::DbError& e) {
            message = std::string(e.what()) + " Fehler beim schliessen, \rTabelle user_db konnte nicht geöffet werden";
        }
    }
    // After the mark: a login in between sees a live writer, never a dead one.
    writer_.release();
    if (!message.empty()) return message;
    const LockFile lockFile(env_.userDir);
    if (lockFile.exists() && lockFile.remove()) return "Fehler beim löschen der USER-INI Datei !!";
    return {};
}

}  // namespace palvorin::foundation
