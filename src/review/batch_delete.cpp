// Deleting crates and batches: the panel's boxes, the question of each
// choice, and its statements in one transaction. The follow-up question,
// the log entries and the buffer file wait for the commit, so that no
// operator answer holds rows locked and a failed statement deletes nothing.
#include "review/batch_delete.h"

#include "db/literal.h"
#include "db/transaction.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/paths.h"
#include "review/batch_common.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

namespace {

constexpr std::string_view kFollowUpQuestion =
    "Bei diesem Betrieb wurde angemeldete Nachkontrolle gesetzt\rSoll das Kennzeichen Nachkontrolle zurückgesetzt werden ?";

// A crate line that cannot be located stops the choice; nothing is deleted.
struct LineMissing {};

}  // namespace

// Holds what may only happen after the commit: the log entries, the follow-up question and the
// buffer files, collected while the statements run.
struct BatchDelete::Deferred {
    PendingLog log;
    std::string fileId;  // the block's file identifier before anything went
    bool askFollowUp = false;
    std::string followUpFarm;  // EDVNR whose follow-up mark the answer resets
    std::vector<std::filesystem::path> bufferFiles;
};

bool BatchDelete::open(const std::optional<OverviewLine>& line, bool overviewShown) {
    // The panel is cleared first, so any refusal leaves it closed.
    open_ = false;
    if (!ctx_.canWrite()) {
        ctx_.op.message(processing::kNotAllowed, MessageKind::Warning);
        return false;
    }
    // No overview shown, or no selected line, refuses without a message.
    if (!overviewShown || !line) return false;
    // The stored line is checked, not the grid's copy, so a line marked since the grid was drawn
    // is refused.
    line_ = storedLine(ctx_.db, *line);
    if (line_.schonUpd == "1") {
        ctx_.op.message(kAlreadyChanged, MessageKind::Warning);
        return false;
    }
    // Each box is {checked, enabled}: crate and batch start enabled and unchecked, and Alle starts
    // disabled. A line without a crate forces the batch box on and locks the crate box, and the
    // reverse holds for a line without a batch. A line with neither has both boxes checked and
    // locked, which is choice 3.
    mkg_ = {false, true};
    msc_ = {false, true};
    all_ = {false, false};
    if (!aboveZero(line_.kasten)) {
        msc_.checked = true;
        mkg_.enabled = false;
    }
    if (!aboveZero(line_.batch)) {
        mkg_.checked = true;
        msc_.enabled = false;
    }
    // The full rebuild is requested on opening, even when the panel is later cancelled.
    rebuild_.setFullRebuildDue(true);
    open_ = true;
    return true;
}

void BatchDelete::allByLines() {
    // Alle is enabled only when the block has more than one overview line. It is re-evaluated
    // after every click and never clears its own check.
    all_.enabled = ctx_.db.query("select * from work_batch_neu where block=" + q(line_.block)).rowCount() > 1;
}

void BatchDelete::clickMkg(bool checked) {
    // A click is ignored on a closed panel or a locked box.
    if (!open_ || !mkg_.enabled) return;
    mkg_.checked = checked;
    allByLines();
}

void BatchDelete::clickMsc(bool checked) {
    if (!open_ || !msc_.enabled) return;
    msc_.checked = checked;
    allByLines();
}

void BatchDelete::clickAll(bool checked) {
    if (!open_ || !all_.enabled) return;
    all_.checked = checked;
    allByLines();
    if (!checked) return;
    // A pair in the block: its batches may go with the crates.
    if (!msc_.checked &&
        !ctx_.db.query("select 1 from work_batch_neu where block=" + q(line_.block) + " and kasten=batch limit 1").empty())
        msc_.enabled = true;
    if (msc_.enabled) msc_.checked = true;
}

int BatchDelete::choice() const {
    // Crate only gives 1, batch only 2 and both 3; with Alle these become 4, 5 and 6. Neither box
    // checked gives 0 whatever Alle is.
    const bool m = mkg_.checked, s = msc_.checked, a = all_.checked;
    if (!m && !s) return 0;
    if (!a) return m && s ? 3 : m ? 1 : 2;
    return m && s ? 6 : m ? 4 : 5;
}

bool BatchDelete::question(int c) {
    std::string text;
    if (c == 1) text = "Es wird 1 Kasten gelöscht, weiter ?";
    if (c == 2) text = "Es wird 1 Batch gelöscht, weiter ?";
    if (c == 3) text = "Es wird 1 Kasten und 1 Batch gelöscht, weiter ?";
    // Choices 4 to 6 count first. The work_zaehler rows of appl_id 5 are rebuilt, with art 1 as
    // crates per block and art 2 as batches per block. Crates are counted by betrieb and ae when
    // the farm is unassigned and betrieb is above "0", otherwise by edvnr; batches are always
    // counted by betrieb and ae.
    if (c >= 4) {
        ctx_.db.execute("delete from work_zaehler where appl_id=5");
        const bool byNumber = !line_.farmAssigned() && aboveZero(line_.betrieb);
        ctx_.db.execute(stmt({"insert into work_zaehler (select block,  5 as appl_id, 1 as art, count(kasten)",
                              byNumber ? " from work_batch_neu where betrieb=" + q(line_.betrieb) + " and ae=" + q(line_.ae) +
                                             " and kasten>0  group by block)"
                                       : " from work_batch_neu where edvnr=" + q(line_.edvnr) + " and kasten>0  group by block)"}));
        ctx_.db.execute(stmt({"insert into work_zaehler (select block,  5 as appl_id, 2 as art, count(batch)",
                              " from work_batch_neu where betrieb=" + q(line_.betrieb) + " and ae=" + q(line_.ae) +
                                  " and batch>0 group by block)"}));
        // The counts of the line's block, which is the one that goes.
        auto count = [&](int art) {
            // block<>X is 0 for the line's block, so its row sorts first; with no rows the count
            // reads "0".
            const db::ResultSet rs = ctx_.db.query("select * from work_zaehler where appl_id=5 and art=" + db::n(art) +
                                                   " order by block<>" + q(line_.block));
            return rs.empty() ? std::string("0") : rs.at(0, "Wert").str();
        };
        const std::string n = count(1);
        std::string m = count(2);
        // Without crates, choice 5 takes every batch without crate.
        if (c == 5 && ctx_.db.query("select 1 from work_mkg where block=" + q(line_.block) + " and kasten>\"0\" limit 1").empty())
            m = ctx_.db.scalar("select count(distinct batch) from work_msc where batch>0 and status=30");
        if (c == 4) text = "Es werden " + n + " Kästen und keine Batches gelöscht, weiter ?";
        if (c == 5) text = "Es werden keine Kästen und " + m + " Batches gelöscht, weiter ?";
        if (c == 6) text = "Es werden " + n + " Kästen und " + m + " Batches gelöscht, weiter ?";
    }
    // Returns the operator's answer; a choice outside 1 to 6 asks with an empty text.
    return ctx_.op.askYesNo(text);
}

PanelResult BatchDelete::ok() {
    if (!open_) return PanelResult::Closed;
    // Write permission is checked again on OK; without it the panel closes.
    if (!ctx_.canWrite()) {
        ctx_.op.message(processing::kNotAllowed, MessageKind::Warning);
        cancel();
        return PanelResult::Closed;
    }
    const int c = choice();
    // No box checked keeps the panel open for another choice.
    if (c == 0) {
        ctx_.op.message("Ungültige Auswahl", MessageKind::Warning);
        return PanelResult::KeepOpen;
    }
    if (!question(c)) {
        cancel();
        return PanelResult::Closed;
    }
    // Told before anything changes.
    if (c == 1 && aboveZero(line_.batch)) ctx_.op.message("Zugeordneter Kasten wird gelöscht", MessageKind::Info);
    // The batch note appears only when the batch number is not in exactly two blocks, which is the
    // case where choice 2 in run removes just this block's batch.
    if (c == 2 && aboveZero(line_.kasten) &&
        ctx_.db.query("select * from work_msc where batch=" + q(line_.batch) + " group by block").rowCount() != 2)
        ctx_.op.message("Zugeordneter Batch wird gelöscht", MessageKind::Info);

    Deferred later;
    // A choice may delete every row that names the block's input file before
    // the block goes; its buffer file is still found by this name.
    later.fileId = ctx_.db.scalar("select BlockID from work_mkg where block=" + q(line_.block) +
                                  " and BlockID>\"\" order by status=99 desc, BlockID desc limit 1");
    try {
        db::Transaction tx(ctx_.db);
        // Everything run does happens inside the transaction; a missing crate line throws
        // LineMissing out of it before the commit.
        run(c, later);
        tx.commit();
    } catch (const LineMissing&) {
        ctx_.op.message("Fehler beim löschen", MessageKind::Error);
        finish();
        return PanelResult::Closed;
    }
    // The log entries are written, and the operator is asked, only after the commit.
    later.log.writeTo(ctx_.log);
    // The follow-up mark is reset to "O" only when a farm asked for it, the operator agrees and
    // the EDVNR is above "0".
    if (later.askFollowUp && ctx_.op.askYesNo(kFollowUpQuestion) && aboveZero(later.followUpFarm))
        ctx_.db.execute("update stamm_adr set NachK=\"O\" where edvnr=" + q(later.followUpFarm));
    for (const auto& f : later.bufferFiles) {
        // The error_code overload of std::filesystem::remove reports failure without throwing, so
        // a missing file does not stop the command.
        std::error_code ec;
        std::filesystem::remove(f, ec);
    }
    // Only the single-line choices 1 to 3 set rebuild level "1".
    if (c <= 3) rebuild_.setLevel("1");
    finish();
    return PanelResult::Closed;
}

void BatchDelete::cancel() { finish(); }

void BatchDelete::finish() {
    open_ = false;
    // The remembered order and line come back; the marks show.
    rebuild_.overview().reopenSorted();
}

void BatchDelete::run(int c, Deferred& later) {
    const std::string& b = line_.block;
    const std::string& k = line_.kasten;
    const std::string& batch = line_.batch;
    auto exec = [&](const std::string& sql) { ctx_.db.execute(sql); };
    switch (c) {
    case 1:
        // Choice 1, crate: without the crate's overview line the whole choice fails.
        if (!deleteCrate(b, k, later)) throw LineMissing{};
        // Without a paired batch, rows of entity 880033 with this crate number get status 99; with
        // a paired batch, all rows of the crate go to status 30. In both cases the batch of the
        // same number goes to status 30 with updkz set.
        if (!aboveZero(batch)) {
            exec("update work_mkg set status=99, updkz=1 where entity=880033 and kasten=" + q(k));
            markLine(ctx_.db, line_.id);
            exec("update work_msc set status=30, updkz=1 where batch=" + q(k));
        } else {
            exec("update work_mkg set status=30, updkz=1 where kasten=" + q(k));
            markLine(ctx_.db, line_.id);
            exec(stmt({"update work_msc set status=30, updkz=\"1\"", " where batch=" + q(k)}));
        }
        // Each single-line choice ends by removing the farm row once the block has no sample rows,
        // then the whole block once it has no crate above "0".
        farmRowCheck(b, later);
        crateCheck(b, later);
        break;
    case 2: {
        // Counts the blocks in which this batch number has analysis rows.
        const std::size_t groups = ctx_.db.query("select * from work_msc where batch=" + q(batch) + " group by block").rowCount();
        if (groups == 2) {
            // The number exists in two blocks: only this block's batch goes.
            exec(stmt({"delete from work_msc where block=" + q(b) + " and", " batch=" + q(batch)}));
            later.log.add(630, b, "", batch, " ");
            exec("delete from work_msc_zusatzfelder where  batch_msc=" + q(batch));
            later.log.add(630, b, "", batch, " ");
            exec("update work_msc set status=30, updkz=1 where batch=" + q(batch));
            markLine(ctx_.db, line_.id);
            // Among changed analysis rows of status 30, any batch and bottle pair that occurs more
            // than once is set to status 25.
            const db::ResultSet twice = ctx_.db.query(stmt({"select * from work_msc where status=30 and updkz=\"1\"",
                                                            " group by batch, flnr having count(flnr) > 1"}));
            for (std::size_t r = 0; r < twice.rowCount(); ++r)
                exec(stmt({"update work_msc set status=25 where batch=" + q(twice.at(r, "batch").str()),
                           " and flnr=" + q(twice.at(r, "flnr").str())}));
            // Sample rows at status 30 whose crate number equals an analysis batch are flagged as
            // changed.
            exec("update work_mkg a, work_msc b set a.updkz=\"1\" where a.status=30 and a.kasten=b.batch");
        } else if (!aboveZero(k)) {
            exec(stmt({"delete from work_msc where block=" + q(b) + " and", " batch=" + q(batch)}));
            exec("delete from work_msc_zusatzfelder where batch_msc=" + q(batch));
            markLine(ctx_.db, line_.id);
            later.log.add(630, b, "", batch, " ");
        } else {
            exec("delete from work_msc where batch=" + q(batch));
            exec("delete from work_msc_zusatzfelder where batch_msc=" + q(batch));
            markLine(ctx_.db, line_.id);
            later.log.add(630, b, "", batch, " ");
            exec(stmt({"update work_mkg set status=30, updkz=\"1\", status_fla=0", " where kasten=" + q(k)}));
        }
        farmRowCheck(b, later);
        crateCheck(b, later);
        break;
    }
    case 3:
        markLine(ctx_.db, line_.id);
        // The batch numbered like the crate is deleted only when the block has sample rows of that
        // crate.
        if (!ctx_.db.query(stmt({"select * from work_mkg where block=" + q(b), " and kasten=" + q(k) + " group by kasten"}))
                 .empty()) {
            exec("delete from work_msc where batch=" + q(k));
            exec("delete from work_msc_zusatzfelder where batch_msc=" + q(k));
            later.log.add(630, b, "", k, " ");
        }
        if (!deleteCrate(b, k, later)) throw LineMissing{};
        exec(stmt({"update work_mkg set status=30, updkz=\"1\", status_fla=0", " where kasten=" + q(k)}));
        farmRowCheck(b, later);
        crateCheck(b, later);
        break;
    case 4: {
        markLine(ctx_.db, line_.id);
        const db::ResultSet crates =
            ctx_.db.query(stmt({"select * from work_mkg where block=" + q(b), " group by kasten order by blockid desc"}));
        for (std::size_t r = 0; r < crates.rowCount(); ++r) {
            const std::string crate = crates.at(r, "kasten").str();
            // Its batch stays, unpaired.
            if (!crate.empty()) exec("update work_msc set status=30 where batch=" + q(crate));
        }
        // Choice 4 removes every crate of the block, then the block itself, then marks all its
        // lines.
        deleteAllCrates(b);
        blockRemoval(b, later);
        markBlock(b);
        break;
    }
    case 5:
        markLine(ctx_.db, line_.id);
        // Choice 5 deletes the batches of the block's crates, or, when the block has no crates,
        // every unassigned batch.
        deleteBatchesOfCrates(b, true, later);
        markBlock(b);
        break;
    case 6:
        markLine(ctx_.db, line_.id);
        // Choice 6 deletes the batches before the crates, because the batches are found through
        // the block's crate rows.
        deleteBatchesOfCrates(b, false, later);
        deleteAllCrates(b);
        blockRemoval(b, later);
        markBlock(b);
        break;
    default: break;
    }
}

// Returns false, with nothing changed, when the block has no overview line for this crate. The
// line found is marked, and it may be a different line from the one the panel opened on.
bool BatchDelete::deleteCrate(const std::string& b, const std::string& k, Deferred& later) {
    const db::ResultSet line =
        ctx_.db.query("select * from work_batch_neu where block=" + q(b) + " and kasten=" + q(k) + " limit 1");
    if (line.empty()) return false;
    markLine(ctx_.db, line.at(0, "ID").str());
    // Three kinds of sample rows of the crate go: entity 880033, entity null and bottle 995. %K
    // takes the quoted crate number.
    for (const char* last : {" and kasten=%K and entity=880033", " and kasten=%K and entity is null", " and kasten=%K and flnr=995"}) {
        std::string cond = last;
        cond.replace(cond.find("%K"), 2, q(k));
        ctx_.db.execute(stmt({"delete from work_mkg", " where block=" + q(b), cond}));
    }
    // The farm rows stay, without crate.
    ctx_.db.execute(stmt({"update work_mkg set flnr=0, kasten=\"\", status=30", " where block=" + q(b),
                          " and kasten=" + q(k) + " and entity=880022"}));
    // Log action 620 carries the crate in the second text.
    later.log.add(620, b, "", k, " ");
    return true;
}

void BatchDelete::deleteAllCrates(const std::string& b) {
    ctx_.db.execute(stmt({"delete from work_mkg", " where block=" + q(b), " and entity=880033"}));
    // deleteCrate returns such rows to status 30, but here all of the block's farm rows get status
    // 99.
    ctx_.db.execute(stmt({"update work_mkg set flnr=0, kasten=\"\", status=99", " where block=" + q(b), " and entity=880022"}));
}

void BatchDelete::followUpMark(const std::string& b, Deferred& later) {
    const db::ResultSet farm = ctx_.db.query("select * from work_betriebe where block=" + q(b) + " limit 1");
    // Only a farm row with HNK "1" leads to the question. The farm's own EDVNR is used when above
    // "0", otherwise the overview line's. A block whose farm row is already gone leaves an earlier
    // decision as it was.
    if (farm.empty() || farm.at(0, "HNK").str() != "1") return;
    later.askFollowUp = true;
    const std::string edvnr = farm.at(0, "EDVNR").str();
    later.followUpFarm = aboveZero(edvnr) ? edvnr : line_.edvnr;
}

void BatchDelete::farmRowCheck(const std::string& b, Deferred& later) {
    // Acts only when the block has no sample rows at all: it logs 670 with the line summary, runs
    // the follow-up check and deletes the farm row.
    if (!ctx_.db.query("select * from work_mkg where block=" + q(b) + " limit 1").empty()) return;
    later.log.add(670, b, "", lineSummary(line_), " ");
    followUpMark(b, later);
    ctx_.db.execute("delete from work_betriebe where block=" + q(b));
}

void BatchDelete::blockRemoval(const std::string& b, Deferred& later) {
    const db::ResultSet ids =
        ctx_.db.query(stmt({"select * from work_mkg where block=" + q(b), " and status=99 order by blockid desc"}));
    // The file identifier is the newest status-99 row's BlockID, otherwise the one remembered
    // before the transaction, otherwise the block number itself.
    std::string fileId = ids.empty() ? std::string() : ids.at(0, "BlockID").str();
    if (fileId.empty()) fileId = later.fileId.empty() ? b : later.fileId;
    // Every sample row of the block goes, then the farm row; entries 620 with the file identifier
    // and 640 with the line summary are logged.
    ctx_.db.execute("delete from work_mkg where block=" + q(b));
    later.log.add(620, b, fileId, "", " ");
    followUpMark(b, later);
    ctx_.db.execute("delete from work_betriebe where block=" + q(b));
    later.log.add(640, b, "", lineSummary(line_), " ");
    // An assigned farm has its Agemelk, AMZM, AMZA and APNR cleared in stamm_adr.
    if (line_.farmAssigned())
        ctx_.db.execute("update stamm_adr set Agemelk=\"\", AMZM=\"\", AMZA=\"\", APNR=\"\" where edvnr=" + q(line_.edvnr));
    // The block's buffer file goes once the deletion is committed. The
    // identifier comes from the data: only a plain file name is taken.
    const auto data = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
    if (!data.empty() && fileId.find_first_of("/\\") == std::string::npos && fileId.find("..") == std::string::npos) {
        // The name is the identifier, "_", the block padded by zeroPad to 6 and ".PFR", placed in
        // the Buffer folder of the first DataPath directory. With no such directory no file is
        // queued.
        const std::string name = fileId + "_" + foundation::zeroPad(6, b) + ".PFR";
        later.bufferFiles.push_back(platform::joinPath(data.front().pfad, std::string(foundation::folder::Buffer) + "\\" + name));
    }
}

void BatchDelete::crateCheck(const std::string& b, Deferred& later) {
    // The comparison with "0" is on text, so the block goes when no sample row has a crate above
    // "0".
    if (ctx_.db.query(stmt({"select * from work_mkg where (block=" + q(b), " and kasten>\"0\") group by block"})).empty())
        blockRemoval(b, later);
}

void BatchDelete::deleteBatchesOfCrates(const std::string& b, bool fallback, Deferred& later) {
    // For each crate above "0", the batch of the same number and its additional fields are deleted
    // in every block and logged as 630.
    const db::ResultSet crates =
        ctx_.db.query(stmt({"select * from work_mkg where block=" + q(b), " and kasten>\"0\" group by kasten"}));
    for (std::size_t r = 0; r < crates.rowCount(); ++r) {
        const std::string crate = crates.at(r, "kasten").str();
        ctx_.db.execute("delete from work_msc where batch=" + q(crate));
        ctx_.db.execute("delete from work_msc_zusatzfelder where batch_msc=" + q(crate));
        later.log.add(630, b, "", crate, " ");
    }
    // The fallback runs only for choice 5, and only when the block had no crate.
    if (!crates.empty() || !fallback) return;
    // A block without crates: every batch without crate goes, of all farms.
    ctx_.db.execute(
        "delete z from work_msc_zusatzfelder z, work_msc m where m.batch>0 and m.status=30 and z.batch_msc=m.batch");
    ctx_.db.execute("delete from work_msc where batch>0 and status=30");
    // This entry is logged under block "0".
    later.log.add(630, "0", " Alle nicht zugeordneten ", "", "");
}

void BatchDelete::markBlock(const std::string& b) {
    // Marks every line of the block, not only the panel's line.
    ctx_.db.execute("update work_batch_neu set geloescht=\"1\", SchonUPD=\"1\" where block=" + q(b));
}

}  // namespace palvorin::review
