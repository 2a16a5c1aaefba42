// The write-back of staged corrections, steps by phase: analysis rows,
// their deletions, sample rows, their deletions, clean-up.
#include "review/writeback.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "db/literal.h"
#include "db/transaction.h"
#include "review/sql_lines.h"
#include "review/values.h"

namespace palvorin::review {

using db::n;
using db::q;

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Each byte is passed to std::tolower as unsigned char, so bytes above 127 do not give a
    // negative argument. Texts of different length never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string withoutParentheses(std::string s) {
    // For example, a shown crate "(12)" becomes "12".
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '(' || c == ')'; }), s.end());
    return s;
}

// One statement of several lines; the affected rows.
std::uint64_t exec(db::Connection& db, const std::string& sql) { return db.execute(sql); }

}  // namespace

// Gives the user id as a quoted literal for the statements on work_anzeige_neu; the work_temp
// queries use n(user_) instead.
std::string WriteBack::user() const { return q(std::int64_t(user_)); }

WriteBackCounts WriteBack::run(std::string_view prs) {
    // The counts restart on every run and hold only what this call wrote.
    counts_ = {};
    {
        // The Transaction commits only at tx.commit(). An exception in any phase leaves the scope
        // without committing, so nothing is written and the lines stay pending.
        db::Transaction tx(db_);
        // All phases share this one read of the lines. The ordering by Zaehler matters to
        // analysisRows, which tracks the block of consecutive lines of the same batch.
        lines_ = db_.query("select * from work_anzeige_neu where user_id=" + user() + " order by Zaehler");
        // The phases run in this order on purpose: sampleDeletes relies on sampleRows having
        // already emptied the crate of a removed bottle, and cleanUp re-links bottles after all
        // work_msc changes.
        analysisRows();
        analysisDeletes();
        sampleRows(prs);
        sampleDeletes();
        cleanUp();
        // What is written is no longer pending: a second write-back would insert it twice.
        db_.execute("update work_anzeige_neu set AktionMKG=null, AktionMSC=null, Bestaetigt=null where user_id=" + user());
        // The pending flags are cleared inside the same transaction, so they and the written rows
        // take effect together or not at all.
        tx.commit();
    }
    return counts_;
}

// ---- B. analysis rows: update and insert ----

void WriteBack::analysisRows() {
    // The 4711 snapshot holds the analysis rows the display was built from. counter is the next
    // running number from konst.LfdInsert, written back at the end or when the phase stops early.
    const db::ResultSet snap = db_.query("select * from work_temp where pruef_id=4711 and user_id=" + n(user_) + " order by id");
    std::int64_t counter = db_.query("select LfdInsert from konst").at(0, 0).toInt();
    std::string currentBlock;
    std::optional<std::string> previousBatch;

    for (std::size_t r = 0; r < lines_.rowCount(); ++r) {
        const auto l = lines_[r];
        const std::string batch = l["batch"].str();
        // A new batch starts with no block, so every block found or created for a batch applies
        // only to the consecutive lines of that batch.
        if (previousBatch && *previousBatch != batch) currentBlock.clear();
        previousBatch = batch;
        // A line without a pending analysis action is skipped, but it has already moved
        // previousBatch forward.
        if (l["AktionMSC"].str().empty()) continue;
        // A line with no running number and a bottle number of "" or "0" (compared as text) has
        // nothing to write.
        if (l["lfdnr_msc"].isNull() && !(l["flnr_msc"].str() > "0")) continue;
        const std::string lfdnr = l["lfdnr_msc"].isNull() ? "0" : l["lfdnr_msc"].str();

        // A snapshot row is matched on batch and running number, ignoring case.
        std::optional<std::size_t> known;
        for (std::size_t s = 0; s < snap.rowCount(); ++s)
            if (sameIgnoringCase(snap.at(s, "kasten").str(), batch) && sameIgnoringCase(snap.at(s, "id").str(), lfdnr)) {
                known = s;
                break;
            }

        const std::string fp = hundredthsText(l["fp"]), ep = hundredthsText(l["ep"]), lp = hundredthsText(l["lp"]),
                          ph = hundredthsText(l["ph"]), hst = ureaText(l["hst"]), zz = cellCountText(l["zz"]);
        if (known) {
            const db::ResultSet row = db_.query("select Block, fourier from work_msc where batch=" + q(batch) +
                                                " and lfdnr=" + q(lfdnr) + " and block=" + q(snap.at(*known, "block").str()));
            // If the snapshot row no longer exists in work_msc, the line is skipped silently and
            // not counted.
            if (row.empty()) continue;
            currentBlock = row.at(0, "Block").str();
            // A line that never carried the analyser's pH code keeps the row's.
            const std::string fourier = l["fourier"].isNull() ? row.at(0, "fourier").str() : l["fourier"].str();
            exec(db_, stmt({"update work_msc set flnr=" + q(l["flnr_msc"].str()) + ", batch=" + q(batch) + ",",
                             " ep=" + q(ep) + ", fp=" + q(fp) + ", lp=" + q(lp) + ", hst=" + q(hst) + ", zz=" + q(zz) +
                                 ", phid=" + q(ph) + " ,kommentar=" + q(l["Kommentar"].str()) + ",",
                             " lfdnr=" + q(lfdnr) + ",", " fourier=" + q(fourier),
                             " where lfdnr=" + q(lfdnr) + " and block=" + q(currentBlock)}));
            ++counts_.mscUpdated;
            continue;
        }

        // A new analysis row.
        if (!(currentBlock > "0")) {
            for (std::size_t s = 0; s < snap.rowCount(); ++s) {
                if (!sameIgnoringCase(snap.at(s, "kasten").str(), batch)) continue;
                if (snap.at(s, "kasten").str() != batch) {
                    op_.message(kBatchMissingText, foundation::MessageKind::Error);
                    db_.execute("update konst set LfdInsert=" + n(counter));
                    return;
                }
                currentBlock = snap.at(s, "block").str();
                break;
            }
        }
        // BlockID and UDAT are copied from any existing row of the batch. When no row exists, "0"
        // and a fixed default date are used.
        const db::ResultSet sibling = db_.query("select BlockID, UDAT from work_msc where batch=" + q(batch) + " limit 1");
        const std::string blockId = sibling.empty() ? "0" : sibling.at(0, 0).str();
        const std::string udat = sibling.empty() || sibling.at(0, 1).isNull() ? "2000-01-01" : sibling.at(0, 1).str();
        // If there is still no block, a new one is taken from konst.BlockNr+1 and also stored as
        // ImportNr. For example, BlockNr 41 gives block 42 for this batch.
        if (!(currentBlock > "0")) {
            const std::int64_t fresh = db_.query("select BlockNr from konst").at(0, 0).toInt() + 1;
            db_.execute("update konst set BlockNr=" + n(fresh) + ", ImportNr=" + n(fresh));
            currentBlock = std::to_string(fresh);
        }
        // The counter advances only for lines without a running number, so the shown running
        // numbers are kept.
        const std::string newLfdnr = l["lfdnr_msc"].isNull() ? std::to_string(counter++) : l["lfdnr_msc"].str();
        db_.execute("insert into work_msc (FLNR,BATCH,EP,FP,LP,HST,ZZ,PHID,Kommentar,fourier,BlockID,Status,UDAT,Block,LfdNr)"
                    " values (" + q(l["flnr_msc"].str()) + "," + q(batch) + "," + q(ep) + "," + q(fp) + "," + q(lp) + "," +
                    q(hst) + "," + q(zz) + "," + q(ph) + "," + q(l["Kommentar"].str()) + "," + q(l["fourier"].str()) + "," +
                    q(blockId) + ",0," + q(udat) + "," + q(currentBlock) + "," + q(newLfdnr) + ")");
        ++counts_.mscInserted;
    }
    db_.execute("update konst set LfdInsert=" + n(counter));
}

// ---- C. analysis rows no longer shown ----

void WriteBack::analysisDeletes() {
    // The snapshot is read again. Any row whose batch and running number match no line with an
    // lfdnr_msc is deleted. This match is case-sensitive, unlike the one in analysisRows. Rows
    // just inserted are not in the snapshot, so they are never deleted here.
    const db::ResultSet snap = db_.query("select * from work_temp where pruef_id=4711 and user_id=" + n(user_) + " order by id");
    for (std::size_t s = 0; s < snap.rowCount(); ++s) {
        const std::string kasten = snap.at(s, "kasten").str(), id = snap.at(s, "id").str();
        bool shown = false;
        for (std::size_t r = 0; r < lines_.rowCount() && !shown; ++r)
            shown = !lines_.at(r, "lfdnr_msc").isNull() && lines_.at(r, "batch").str() == kasten &&
                    lines_.at(r, "lfdnr_msc").str() == id;
        if (shown) continue;
        // The snapshot row names the block: running numbers repeat across imports.
        counts_.mscDeleted += int(exec(db_, "delete from work_msc where batch=" + q(kasten) + " and lfdnr=" + q(id) +
                                                " and block=" + q(snap.at(s, "block").str())));
    }
}

// ---- D. sample rows: update ----

void WriteBack::sampleRows(std::string_view prs) {
    // The 4712 snapshot holds the sample rows the display was built from.
    const db::ResultSet snap = db_.query("select * from work_temp where pruef_id=4712 and user_id=" + n(user_) + " order by id");
    for (std::size_t r = 0; r < lines_.rowCount(); ++r) {
        const auto l = lines_[r];
        const std::string code = l["AktionMKG"].str();
        const std::string block = l["block"].str();
        // Accepted findings ("Grenzwerte bestätigen") beside another pending
        // correction: both take effect.
        const bool accepted = l["Bestaetigt"].str() == "1";
        // "F", or a confirmation with no other action, only resets the status to 0. It uses the
        // shown crate and touches no other column.
        if (code == "F" || (code.empty() && accepted)) {
            if (!l["lfdnr_mkg"].isNull())
                exec(db_, stmt({"update work_mkg set status=0", " where lfdnr=" + n(l["lfdnr_mkg"].toInt()),
                                 " and block=" + q(block) + " and kasten=" + q(l["kasten"].str())}));
            continue;
        }
        // Every other update needs a block, an action code and a running number.
        if (block.empty() || code.empty() || l["lfdnr_mkg"].isNull()) continue;
        const std::string shownCrate = l["kasten"].str();
        // The crate is matched without its parentheses.
        const std::string crate = shownCrate.find('(') != std::string::npos ? withoutParentheses(shownCrate) : shownCrate;
        const std::string id = l["lfdnr_mkg"].str();

        std::string whereBlock = block, whereCrate = crate, setCrate = crate;
        std::optional<std::size_t> known;
        for (std::size_t s = 0; s < snap.rowCount() && !known; ++s)
            if (snap.at(s, "block").str() == block && snap.at(s, "kasten").str() == crate && snap.at(s, "id").str() == id)
                known = s;
        // If there is no exact match, the first snapshot row with the same running number is used.
        // The row is then found by its old block and crate, and the shown crate, parentheses
        // included, is written into it.
        if (!known) {
            for (std::size_t s = 0; s < snap.rowCount() && !known; ++s)
                if (snap.at(s, "id").str() == id) known = s;
            if (!known) continue;
            whereBlock = snap.at(*known, "block").str();
            whereCrate = snap.at(*known, "kasten").str();
            setCrate = shownCrate;
        }
        const db::ResultSet row = db_.query("select ENTITY from work_mkg where Block=" + q(whereBlock) +
                                            " and KASTEN=" + q(whereCrate) + " and LfdNr=" + q(id));
        // If the row is missing from work_mkg, nothing is updated and nothing is counted.
        if (row.empty()) continue;
        const std::string entity = row.at(0, 0).str();
        // The entity stored in work_mkg, not one from the line, decides between mk and mkt.
        const YieldTexts y = yieldTexts(l["mka"], entity, prs);
        exec(db_, stmt({"update work_mkg set ", " entity=" + q(entity) + ",", " flnr=" + q(l["flnr_mkg"].str()) + ",",
                         " ohr=" + q(l["ohr"].str()) + ",", " stnr=" + q(l["stnr"].str()) + ",",
                         " kzstallnr=" + q(l["kzstnr"].str()) + ",", " kasten=" + q(setCrate) + ",",
                         " mka=" + (y.mka ? q(*y.mka) : std::string("NULL")) + ",", " mk=" + q(y.mk) + ",",
                         " mkt=" + q(y.mkt) + ",", " kzstallnr=" + q(l["kzstnr"].str()) + ",",
                         " prkz=" + q(l["prkz"].str()) + ",", " mfr=" + q(l["MFR"].str()) + (accepted ? ", status=0" : ""),
                         " where lfdnr=" + n(l["lfdnr_mkg"].toInt()),
                         " and block=" + q(whereBlock) + " and kasten=" + q(whereCrate)}));
        // A confirmed line also gets status 0, through the appended ", status=0".
        ++counts_.mkgUpdated;
    }
}

// ---- E. sample rows no longer shown ----

void WriteBack::sampleDeletes() {
    // A snapshot row counts as shown when a line has the same block, running number and crate. A
    // line with the same block and running number but an empty crate marks a removed bottle.
    const db::ResultSet snap = db_.query("select * from work_temp where pruef_id=4712 and user_id=" + n(user_) + " order by id");
    for (std::size_t s = 0; s < snap.rowCount(); ++s) {
        const std::string block = snap.at(s, "block").str(), kasten = snap.at(s, "kasten").str(), id = snap.at(s, "id").str();
        bool shown = false;
        std::optional<std::size_t> removedBottle;
        for (std::size_t r = 0; r < lines_.rowCount(); ++r) {
            if (lines_.at(r, "block").str() != block || lines_.at(r, "lfdnr_mkg").isNull() ||
                lines_.at(r, "lfdnr_mkg").str() != id)
                continue;
            if (lines_.at(r, "kasten").str() == kasten) shown = true;
            if (lines_.at(r, "kasten").str().empty() && !removedBottle) removedBottle = r;
        }
        if (shown) continue;
        // By block and running number: a removed bottle's row already lost its
        // crate in the sample update above.
        if (db_.query("select 1 from work_mkg where block=" + q(block) + " and lfdnr=" + q(id)).empty()) continue;
        // Ear numbers are compared as text, so "" and "0" are not above "0". An animal with an ear
        // number keeps its row, with an empty crate, prkz 4 and status 99.
        if (removedBottle && lines_.at(*removedBottle, "ohr").str() > "0") {
            // The animal stays without a bottle.
            exec(db_, stmt({"update work_mkg set kasten=\"\", ohr=" + q(lines_.at(*removedBottle, "ohr").str()) + ",",
                             " prkz=4, status=99 where block=" + q(block) + " and", " lfdnr=" + q(id) + " "}));
            ++counts_.mkgKept;
        } else if (removedBottle) {
            counts_.mkgDeleted += int(exec(db_, stmt({"delete from work_mkg", " where block=" + q(block) + " and",
                                                       " lfdnr=" + q(id)})));
        } else {
            counts_.mkgDeleted += int(exec(db_, stmt({"delete from work_mkg", " where block=" + q(block) + " and",
                                                       " kasten=" + q(kasten) + " and", " lfdnr=" + q(id)})));
        }
    }
}

// ---- clean-up ----

void WriteBack::cleanUp() {
    // This statement has no user filter, so it removes rows without a running number from every
    // user's work.
    exec(db_, "delete from work_mkg where lfdnr is null");
    // The additional results follow their bottles; only the batches of this
    // display can have moved.
    exec(db_, stmt({"update work_msc_zusatzfelder msczu, work_msc msc", " set msczu.flasche=msc.flnr",
                     " where msczu.batch_msc=msc.batch and msczu.lfdnr_msc=msc.LfdNr",
                     " and msczu.batch_msc in (select batch from work_anzeige_neu where user_id=" + user() +
                         " and batch is not null union select kasten from work_temp where pruef_id=4711 and user_id=" +
                         n(user_) + ")"}));
}

}  // namespace palvorin::review
