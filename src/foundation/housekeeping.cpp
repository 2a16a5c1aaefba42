#include "foundation/housekeeping.h"

namespace palvorin::foundation {

void deleteExportedFarms(db::Connection& conn) { conn.execute("delete from work_betriebe where export = 1"); }

bool wrapBlockCounter(db::Connection& conn) {
    return conn.execute("update konst set BlockNr=1, ImportNr=1 where BlockNr > 950000") > 0;
}

}  // namespace palvorin::foundation
