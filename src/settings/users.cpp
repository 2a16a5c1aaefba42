// The user administration page.
#include "settings/users.h"

#include "db/transaction.h"
#include "foundation/login.h"
#include "foundation/password.h"
#include "foundation/text.h"
#include "settings/guard.h"

namespace palvorin::settings {

using foundation::MessageKind;

bool UserAdministration::open() {
    if (!mayAdministerUsers(ctx_)) return false;
    rows_.clear();
    // The rows are read in usernr order. `last` takes the highest number over every row, including
    // the skipped ones, so a new number never repeats an existing one. Example: numbers 1, 2 and 5
    // give nextNr_ 6.
    const auto rs = ctx_.db.query("select * from user_db order by usernr");
    int last = 0;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        UserEntry e;
        e.nr = int(rs.at(r, "Usernr").toInt());
        last = std::max(last, e.nr);
        // The logged-in user and user 1 are left out of the list, and change and remove refuse
        // those numbers as well.
        if (e.nr == ctx_.userNr || e.nr == 1) continue;
        e.user = rs.at(r, "User").str();
        e.allowErf = rs.at(r, "AllowERF").str();
        e.allowTra = rs.at(r, "AllowTRA").str();
        e.zugang = rs.at(r, "Zugang_benutzer").str();
        e.inuseTra = rs.at(r, "inuseTRA").str();
        e.inuseErf = rs.at(r, "inuseERF").str();
        e.erzeugt = rs.at(r, "erzeugt").str();
        e.updateDatum = rs.at(r, "updateDatum").str();
        const std::string pw = rs.at(r, "Password").str();
        // Only whether a password is set is kept: the stored value counts as set when it is not
        // empty and does not start with '!'.
        e.hasPassword = !pw.empty() && !pw.starts_with('!');
        rows_.push_back(e);
    }
    // An empty table gives last 0, so nextNr_ is 1.
    nextNr_ = last + 1;
    // The unattended modes' user keeps its number.
    if (nextNr_ == foundation::kImportUserNr) ++nextNr_;
    return true;
}

std::optional<std::string> UserAdministration::checkField(UserField field, std::string_view value, bool newRow,
                                                          int ownNr) const {
    // The J/N check is shared by AllowERF, Zugang_benutzer and the inuse fields of existing rows.
    const auto jn = [&]() -> std::optional<std::string> {
        if (value == "J" || value == "N") return std::nullopt;
        return std::string(kOnlyJN);
    };
    switch (field) {
    case UserField::User: {
        // A value that is empty or made only of blanks is refused.
        if (value.find_first_not_of(' ') == std::string_view::npos) return std::string(kEmptyInput);
        // The name is compared upper-cased against every row except ownNr, so a row may keep its
        // own name or change its case. New rows pass 0 as ownNr.
        const std::string taken = ctx_.db.scalar("select count(*) from user_db where upper(User)=" +
                                                 db::q(foundation::upperCase(value)) + " and Usernr<>" + db::n(ownNr));
        if (taken != "0") return std::string(kUserExists);
        return std::nullopt;
    }
    case UserField::AllowERF:
    case UserField::ZugangBenutzer: return jn();
    case UserField::AllowTRA:
        if (value == "N" || value == "L" || value == "S") return std::nullopt;
        return std::string(kOnlyNLS);
    case UserField::InuseTRA:
    case UserField::InuseERF:
        // A new row accepts only "N" in its inuse fields, while an existing row accepts "J" or
        // "N".
        if (newRow) return value == "N" ? std::nullopt : std::optional<std::string>(std::string(kOnlyJN));
        return jn();
    }
    // This line is reached only for a field value that the switch does not list.
    return std::nullopt;
}

bool UserAdministration::leaveField(UserField field, std::string_view value, bool newRow, int ownNr) {
    // The warning shown is the message from checkField, and the return value reports whether the
    // value was accepted.
    const auto m = checkField(field, value, newRow, ownNr);
    if (m) ctx_.op.message(*m, MessageKind::Warning);
    return !m;
}

bool UserAdministration::checkAll(const UserEntry& e, bool newRow) {
    // The fields are checked in this order, and only the first failing field's message is shown.
    const std::pair<UserField, const std::string*> fields[] = {
        {UserField::User, &e.user},           {UserField::AllowERF, &e.allowErf}, {UserField::AllowTRA, &e.allowTra},
        {UserField::ZugangBenutzer, &e.zugang}, {UserField::InuseTRA, &e.inuseTra}, {UserField::InuseERF, &e.inuseErf}};
    for (const auto& [f, v] : fields)
        if (const auto m = checkField(f, *v, newRow, newRow ? 0 : e.nr)) {
            ctx_.op.message(*m, MessageKind::Warning);
            return false;
        }
    return true;
}

std::string UserAdministration::today() const { return foundation::localTimeText(ctx_.now(), "%Y-%m-%d"); }

bool UserAdministration::keepsLastUserAdmin(int nr, bool keepsRight) {
    // A row that keeps "J" cannot take away the last such right, so no count is needed.
    if (keepsRight) return true;
    // Locked until the change commits, so two administrators cannot both
    // remove the other's right.
    const auto others = ctx_.db.scalar("select count(*) from user_db where Zugang_benutzer=\"J\" and Usernr<>" +
                                       db::n(nr) + " for update");
    // The count covers every other row with "J" and runs with "for update", so the caller must
    // already hold a transaction: change and remove open one first.
    if (others != "0") return true;
    ctx_.op.message(kLastUserAdmin, MessageKind::Warning);
    return false;
}

std::optional<int> UserAdministration::create(const UserEntry& in, std::string_view password, std::string_view repeated) {
    // The inuse fields are forced to "N" before the checks, so the new-row rule for them always
    // passes.
    if (!mayAdministerUsers(ctx_)) return std::nullopt;
    UserEntry e = in;
    e.inuseTra = "N";
    e.inuseErf = "N";
    if (!checkAll(e, true)) return std::nullopt;
    // A new row needs a password, while change accepts an empty one to keep the stored hash.
    if (password.empty()) {
        ctx_.op.message(kEmptyInput, MessageKind::Warning);
        return std::nullopt;
    }
    if (password != repeated) {
        ctx_.op.message(kPasswordsDiffer, MessageKind::Warning);
        return std::nullopt;
    }
    // The number comes from the last open(). The open() after the insert reloads the rows and
    // moves nextNr_ past the new number.
    const int nr = nextNr_;
    const std::string now = foundation::localTimeText(ctx_.now(), "%H:%M:%S");
    // Host is written as "%", the password is stored as its hash, both inuse fields are "N",
    // erzeugt and updateDatum get today's date and geaendertzeit gets the current time.
    ctx_.db.execute("insert into user_db (Host, User, Password, Usernr, AllowERF, AllowTRA, Zugang_benutzer, inuseTRA, "
                    "inuseERF, erzeugt, updateDatum, geaendertzeit) values (\"%\"," +
                    db::q(e.user) + "," + db::q(foundation::hashPassword(password)) + "," + db::n(nr) + "," +
                    db::q(e.allowErf) + "," + db::q(e.allowTra) + "," + db::q(e.zugang) + ",\"N\",\"N\"," +
                    db::q(today()) + "," + db::q(today()) + "," + db::q(now) + ")");
    open();
    return nr;
}

bool UserAdministration::change(const UserEntry& e, std::string_view password, std::string_view repeated) {
    if (!mayAdministerUsers(ctx_)) return false;
    // These numbers are refused without a message because the list never shows them.
    if (e.nr == ctx_.userNr || e.nr == 1) return false;  // not in the list
    if (!checkAll(e, false)) return false;
    if (password != repeated) {
        ctx_.op.message(kPasswordsDiffer, MessageKind::Warning);
        return false;
    }
    // The transaction starts before the locking count, and a refusal returns without commit.
    db::Transaction tx(ctx_.db);
    if (!keepsLastUserAdmin(e.nr, e.zugang == "J")) return false;
    std::string sql = "update user_db set User=" + db::q(e.user) + ", AllowERF=" + db::q(e.allowErf) +
                      ", AllowTRA=" + db::q(e.allowTra) + ", Zugang_benutzer=" + db::q(e.zugang) +
                      ", inuseTRA=" + db::q(e.inuseTra) + ", inuseERF=" + db::q(e.inuseErf) +
                      ", updateDatum=" + db::q(today()) +
                      ", geaendertzeit=" + db::q(foundation::localTimeText(ctx_.now(), "%H:%M:%S"));
    // An empty password passes the comparison only when both fields are empty, and then the stored
    // hash is left as it is.
    if (!password.empty()) sql += ", Password=" + db::q(foundation::hashPassword(password));
    ctx_.db.execute(sql + " where Usernr=" + db::n(e.nr));
    tx.commit();
    open();
    return true;
}

bool UserAdministration::remove(int nr) {
    if (!mayAdministerUsers(ctx_)) return false;
    if (nr == ctx_.userNr || nr == 1) return false;
    // The question is asked before the transaction and the lock.
    if (!ctx_.op.askYesNo(kDeleteQuestion)) return false;
    db::Transaction tx(ctx_.db);
    // Passing false means a deletion always needs another row with "J", whatever the deleted row
    // held.
    if (!keepsLastUserAdmin(nr, false)) return false;
    ctx_.db.execute("delete from user_db where Usernr=" + db::n(nr));
    tx.commit();
    open();
    return true;
}

}  // namespace palvorin::settings
