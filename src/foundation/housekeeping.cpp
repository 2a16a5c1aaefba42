#include "foundation/housekeeping.h"

namespace palvorin::foundation {

// Marked farms of an export run that has not put its files in place yet stay
// until that run is finished.
void deleteExportedFarms(db::Connection& conn) {
    conn.execute("delete from work_betriebe where export = 1\n and not exists (select * from export_lauf where "
                 "Zustand<>\"fertig\")");
}

bool wrapBlockCounter(db::Connection& conn) {
    return conn.execute("update konst set BlockNr=1, ImportNr=1 where BlockNr > 950000") > 0;
}

}  // namespace palvorin::foundation
