// Merging the blocks of a farm: the checks, the question, and the new block
// for every delivery of the farm in one transaction.
#include "review/batch_merge.h"

#include <algorithm>
#include <string>

#include "db/literal.h"
#include "db/transaction.h"
#include "review/batch_common.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

namespace {

// Removes every 'D' from a code, so "12D" becomes "12"; a 'D' in prkna is what marks a farm that
// sits in more than one block.
std::string withoutD(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), 'D'), s.end());
    return s;
}

// The first character, or an empty string for an empty input; the selected line's prm, prs, pri
// and mfr are cut to this before the farm's other lines are compared with them.
std::string first(const std::string& s) { return s.substr(0, 1); }

}  // namespace

// The checks each warn and return false before anything is written. After them comes the question,
// and then the writes run in one transaction; the result is also true when the farm has only one
// delivery and just the 'D' goes.
bool mergeBlocks(foundation::Context& ctx, processing::Rebuild& rebuild, const std::optional<OverviewLine>& grid,
                 bool overviewShown) {
    if (!ctx.canWrite()) {
        ctx.op.message(processing::kNotAllowed, MessageKind::Warning);
        return false;
    }
    if (!overviewShown || !grid) return false;
    // The grid row is read again from storage, so every check below uses the stored values and not
    // what the grid showed.
    const OverviewLine line = storedLine(ctx.db, *grid);
    auto refuse = [&](std::string_view text) {
        ctx.op.message(text, MessageKind::Warning);
        return false;
    };
    if (!aboveZero(line.edvnr)) return refuse("Es können nur bekannte Betriebe zusammengefasst werden.");
    // Only the farm's first line (zeile1 "1") with an id above zero can start a merge.
    if (line.zeile1 != "1" || !aboveZero(line.id)) return refuse("Es ist kein Betrieb ausgewählt");
    if (line.schonUpd == "1") return refuse(kAlreadyChanged);
    // A farm in more than one block: its code carries "D", or its lines show the blocks.
    if (line.prkna.find('D') == std::string::npos &&
        std::stoll(ctx.db.scalar("select count(distinct block) from work_batch_neu where edvnr=" + q(line.edvnr))) < 2)
        return refuse("augewählter Betrieb nicht doppelt vorhanden ");

    const db::ResultSet farmLines = ctx.db.query("select * from work_batch_neu where edvnr=" + q(line.edvnr));
    // With a single line nothing is compared; otherwise each line must match the first characters
    // of the four fields and the whole prkna, or the merge is refused.
    if (farmLines.rowCount() > 1) {
        for (std::size_t r = 0; r < farmLines.rowCount(); ++r) {
            const OverviewLine l = lineAt(farmLines, r);
            if (l.prm != first(line.prm) || l.prs != first(line.prs) || l.pri != first(line.pri) ||
                l.mfr != first(line.mfr) || l.prkna != line.prkna)
                return refuse("Es können nur Betriebe zusammengefasst werden, die in\rPrüfmethode,-schema. intervall, "
                              "frequenz und Nachkontrolle identisch sind.");
        }
    }
    // Two or more lines with status_batch 50 stop the merge.
    if (ctx.db.query("select * from work_batch_neu where edvnr=" + q(line.edvnr) + " and status_batch=50").rowCount() >= 2)
        return refuse("Betriebe mit doppelten Batches können nicht zusammengefasst werden");

    // The farm's deliveries: its rows of work_betriebe, in load order.
    const db::ResultSet farms = ctx.db.query("select * from work_betriebe where EDVNR=" + q(line.edvnr) + " order by betr_id");
    // The number given in the question is the count of the farm's work_betriebe rows, one per
    // delivery.
    if (!ctx.op.askYesNo("Es werden " + std::to_string(farms.rowCount()) +
                         " Blöcke zusammegefasst\rDiese Aktion kann nicht mehr rückgängig gemacht werden. Weiter (J/N) ?"))
        return false;

    db::Transaction tx(ctx.db);
    // The selected line loses its 'D' even when there is only one delivery and no block is merged.
    ctx.db.execute("update work_batch_neu set prkna=" + q(withoutD(line.prkna)) + " where ID=" + q(line.id));
    if (farms.rowCount() >= 2) {
        std::string fresh;
        // The counter is raised until the new BlockNr is not used by any line of work_batch_neu,
        // so the merged block cannot join an existing one.
        do {
            ctx.db.execute("update konst set BlockNr=BlockNr+1, ImportNr=BlockNr");
            fresh = ctx.db.scalar("select BlockNr from konst");
        } while (!ctx.db.query("select 1 from work_batch_neu where block=" + q(fresh) + " limit 1").empty());
        for (std::size_t r = 0; r < farms.rowCount(); ++r) {
            const std::string b = farms.at(r, "block").str();
            ctx.db.execute("update work_mkg set block=" + q(fresh) + " where block=" + q(b));
            const db::ResultSet blockLines = ctx.db.query("select * from work_batch_neu where Block=" + q(b));
            // Crates move for every delivery; overview lines move only when the old block has more
            // than one line, and they lose their 'D' on the way.
            if (blockLines.rowCount() > 1)
                for (std::size_t k = 0; k < blockLines.rowCount(); ++k)
                    ctx.db.execute("update work_batch_neu set block=" + q(fresh) + ", prkna=" +
                                   q(withoutD(blockLines.at(k, "prkna").str())) + " where ID=" +
                                   q(blockLines.at(k, "ID").str()));
        }
        // The first delivery by betr_id stays and points to the new block; the farm's other rows
        // are deleted, except any that already carry the new block.
        const std::string keep = farms.at(0, "betr_id").str();
        ctx.db.execute("update work_betriebe set block=" + q(fresh) + " where betr_id=" + q(keep));
        ctx.db.execute("delete from work_betriebe where EDVNR=" + q(line.edvnr) + " and betr_id<>" + q(keep) +
                       " and block<>" + q(fresh));
    }
    tx.commit();
    // With fewer than two deliveries only the mark changed, so the overview is just reopened in
    // its order; otherwise a partial rebuild is requested.
    if (farms.rowCount() < 2) {
        rebuild.overview().reopenSorted();
        return true;
    }
    rebuild.setMode(processing::mode::Partial);
    rebuild.request(ctx);
    return true;
}

}  // namespace palvorin::review
