// The crate and farm lists of the two selection boxes of "Batch".
#include "review/selection_boxes.h"

#include "db/literal.h"
#include "review/sql_lines.h"

namespace palvorin::review {

// Lists one entry per crate with non-negative crate and batch, in crate order; stmt joins the
// parts with line breaks, and each entry keeps the block of its grouped row.
std::vector<CrateChoice> crateChoices(db::Connection& db) {
    const db::ResultSet rs = db.query(stmt({"select * from work_batch_neu where kasten>=0 and batch>=0",
                                             "group by kasten ", "order by kasten, block"}));
    std::vector<CrateChoice> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r) out.push_back({rs.at(r, "kasten").str(), rs.at(r, "block").toInt()});
    return out;
}

// Lists one entry per farm and sub-unit, shown as number, sub-unit, " / " and short name.
std::vector<FarmChoice> farmChoices(db::Connection& db) {
    const db::ResultSet rs = db.query(
        stmt({"select * from work_batch_neu where kasten>=0", "group by betrieb, ae ", "order by betrieb, ae, block"}));
    std::vector<FarmChoice> out;
    for (std::size_t r = 0; r < rs.rowCount(); ++r)
        out.push_back({rs.at(r, "betrieb").str() + " " + rs.at(r, "ae").str() + " / " + rs.at(r, "kurzname").str(),
                       rs.at(r, "block").toInt()});
    return out;
}

ChosenCrate chooseCrate(db::Connection& db, const CrateChoice& crate) {
    ChosenCrate out;
    const db::ResultSet farm = db.query("select BETRIEB, AE, NameBS from work_betriebe where block=" + db::q(crate.block));
    // An empty result or an empty farm number shows "Betrieb nicht gefunden !!"; the crate's rows
    // are read either way.
    if (farm.empty() || farm.at(0, 0).str().empty())
        out.farmText = "Betrieb nicht gefunden !!";
    else
        out.farmText = farm.at(0, 0).str() + "      " + farm.at(0, 1).str() + "    " + farm.at(0, 2).str();
    out.samples = db.query("select * from work_mkg where kasten=" + db::q(crate.kasten) + " order by flnr");
    // Analyses are found by a batch equal to the crate's kasten; both row sets are sorted by
    // bottle.
    out.analyses = db.query("select * from work_msc where batch=" + db::q(crate.kasten) + " order by flnr");
    return out;
}

}  // namespace palvorin::review
