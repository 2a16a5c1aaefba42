#include "foundation/housekeeping.h"

#include "db/literal.h"

namespace palvorin::foundation {

// Marked farms of an export run that has not put its files in place yet stay
// until that run is finished.
void deleteExportedFarms(db::Connection& conn) {
    conn.execute("delete from work_betriebe where export = 1\n and not exists (select * from export_lauf where "
                 "Zustand<>\"fertig\")");
}

std::optional<InterruptedImport> cleanUpInterruptedImport(db::Connection& conn) {
    const auto k = conn.query("select * from konst");
    if (k.empty()) return std::nullopt;
    InterruptedImport r{k.at(0, "ImportNr").toInt(), k.at(0, "BlockNr").toInt()};
    if (r.blockNr == r.importNr) return std::nullopt;
    const std::string from = db::q(r.importNr), to = db::q(r.blockNr);
    auto range = [&](const char* col) {
        return std::string("(") + col + " > " + from + " and " + col + " <= " + to + ")";
    };
    conn.execute("delete from work_batch_neu where " + range("block") + "\n or " + range("blockmsc"));
    conn.execute("delete from work_mkg where " + range("block"));
    conn.execute("delete from work_msc where " + range("block"));
    conn.execute("delete from work_betriebe where " + range("block"));
    conn.execute("update konst set BlockNr=ImportNr");
    return r;
}

bool wrapBlockCounter(db::Connection& conn) {
    return conn.execute("update konst set BlockNr=1, ImportNr=1 where BlockNr > 950000") > 0;
}

}  // namespace palvorin::foundation
