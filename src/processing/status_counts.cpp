/*
 * Counts overview rows by farm status. Each of four inserts writes an aggregate row into
 * work_update under a scratch pruef_id from 701 to 704, and the id column carries the count. The
 * rows are read back and deleted again. showStatusCounts writes the counts as text to status panel
 * 2.
 */
#include "processing/status_counts.h"

namespace palvorin::processing {

StatusCounts countStatus(db::Connection& db) {
    db.execute("insert into work_update(pruef_id,block,id)\n"
               " (select 701 as pruef_id, block, count(distinct block)\n"
               " from work_batch_neu where status_betr is null group by status_betr)");
    db.execute("insert into work_update(pruef_id,block,id)\n"
               " (select 702 as pruef_id, block, count(distinct block)\n"
               " from work_batch_neu where status_betr=0 group by status_betr)");
    db.execute("insert into work_update(pruef_id,block, id)\n"
               " (select 703 as pruef_id, block, count(distinct block)\n"
               " from work_batch_neu where status_betr between 10 and 20 group by pruef_id)");
    db.execute("insert into work_update(pruef_id,block,id)\n"
               " (select 704 as pruef_id, block, count(distinct block)\n"
               " from work_batch_neu a where status_betr between 30 and 50 group by pruef_id)");
    const db::ResultSet rs = db.query("select * from work_update where pruef_id between 701 and 704 ");
    // The scratch rows are deleted right after the read, so the next count starts from none.
    db.execute("delete from work_update where pruef_id between 701 and 704 ");
    StatusCounts c;
    // A status with no matching rows inserts no row, so its count keeps its default. 701 (no
    // status) fills mscOhne, 702 (status 0) fertig, 703 (10 to 20) warten and 704 (30 to 50)
    // fehler.
    for (std::size_t r = 0; r < rs.rowCount(); ++r) {
        const std::int64_t count = rs.at(r, "id").toInt();
        switch (rs.at(r, "pruef_id").toInt()) {
        case 701: c.mscOhne = count; break;
        case 702: c.fertig = count; break;
        case 703: c.warten = count; break;
        case 704: c.fehler = count; break;
        default: break;
        }
    }
    return c;
}

std::string statusCountsText(const StatusCounts& c) {
    return "Betrieb  Fertig = " + std::to_string(c.fertig) + " / Warten = " + std::to_string(c.warten) +
           " / Fehler = " + std::to_string(c.fehler) + " / MSC Ohne = " + std::to_string(c.mscOhne);
}

StatusCounts showStatusCounts(db::Connection& db, foundation::Operator& op) {
    const StatusCounts c = countStatus(db);
    op.statusPanel(2, statusCountsText(c));
    return c;
}

}  // namespace palvorin::processing
