/*
 * Builds the SQL insert for one event-log entry in logdaten. Numbers go through db::n and texts
 * through db::q. The row takes the server's time from Sysdate(). The Usernr column is added only
 * when the entry names a user.
 */
#include "foundation/eventlog.h"

#include "db/literal.h"

namespace palvorin::foundation {

namespace {
// An empty text is written as one blank, not as an empty literal.
std::string textLiteral(const std::string& t) { return db::q(t.empty() ? std::string(" ") : t); }
}  // namespace

std::string logInsertStatement(const LogEntry& e) {
    // With user 0 the statement omits Usernr entirely, leaving that column to whatever the table
    // gives it, instead of storing 0.
    if (e.user != 0)
        return "insert into logdaten(art_id,aktions_id,datum,Block,Text1,Text2,Text3,Text4,Usernr) VALUES(" +
               db::n(e.kind) + "," + db::n(e.action) + ",Sysdate()," + db::n(e.block) + "," + textLiteral(e.text1) +
               "," + textLiteral(e.text2) + "," + textLiteral(e.text3) + "," + textLiteral(e.text4) + "," +
               db::n(e.user) + ")";
    return "insert into logdaten(art_id,aktions_id,datum,Block,Text1,Text2,Text3,Text4) VALUES(" + db::n(e.kind) +
           "," + db::n(e.action) + ",Sysdate()," + db::n(e.block) + "," + textLiteral(e.text1) + "," +
           textLiteral(e.text2) + "," + textLiteral(e.text3) + "," + textLiteral(e.text4) + ")";
}

}  // namespace palvorin::foundation
