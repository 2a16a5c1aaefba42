/*
 * Creates one user_db row for a new account after checking that the name and password are
 * non-empty and the name is unused. The password is hashed, and the next user number is chosen
 * while stepping over kImportUserNr; that number is returned.
 */
#include "foundation/useradmin.h"

#include <stdexcept>

#include "db/literal.h"
#include "foundation/login.h"
#include "foundation/password.h"
#include "foundation/text.h"

namespace palvorin::foundation {

int createWriterAccount(db::Connection& conn, const std::string& user, const std::string& password,
                        std::chrono::system_clock::time_point now) {
    if (user.empty() || password.empty()) throw std::runtime_error("Benutzer und Passwort dürfen nicht leer sein");
    if (conn.scalar("select count(*) from user_db where User=" + db::q(user)) != "0")
        throw std::runtime_error("Benutzer " + user + " existiert bereits");
    // The maximum leaves kImportUserNr out. So when the highest other number is one below it, the
    // result equals it and is raised by one.
    int nr = int(std::stoll(conn.scalar("select coalesce(max(Usernr),0)+1 from user_db where Usernr<>" +
                                        db::n(kImportUserNr))));
    if (nr == kImportUserNr) ++nr;
    const std::string date = localTimeText(now, "%Y-%m-%d");
    conn.execute("insert into user_db(Host,User,Password,Usernr,inuseTRA,inuseERF,AllowTRA,AllowERF,erzeugt,"
                 "Zugang_benutzer) values(\"%\"," +
                 db::q(user) + "," + db::q(hashPassword(password)) + "," + db::n(nr) +
                 ",\"N\",\"N\",\"S\",\"N\"," + db::q(date) + ",\"J\")");
    return nr;
}

}  // namespace palvorin::foundation
