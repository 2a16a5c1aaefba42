// Renaming a crate or a batch: the panel's rules, the case the new number
// makes, and the statements of each case in one transaction.
#include "review/batch_rename.h"

#include "db/literal.h"
#include "db/transaction.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

namespace {

// Asked when a typed number fails its check digit; "Ja" keeps the number and sets case 3.
constexpr std::string_view kChecksumQuestion = "Prüfsumme ist nicht in Ordnung, trotzdem übernehmen? (J/N)";

// Overview lines of a condition (" where  kasten=..." etc.).
db::ResultSet lines(db::Connection& db, const std::string& condition) {
    // The condition is appended after the table name, so an empty one selects every overview line.
    return db.query(stmt({"select * from work_batch_neu", condition}));
}

}  // namespace

// The statements of one "Übernehmen", run inside its transaction; the log
// entries wait for the commit.
class BatchRename::Run {
public:
    // Holds references to the connection and to the panel's line, so it must not outlive either;
    // the case only decides whether placeholders are deleted after a crate rename.
    Run(db::Connection& db, const OverviewLine& line, int renameCase) : db_(db), line_(line), case_(renameCase) {}

    // Entries gathered during the statements; apply writes them to the context's log only after
    // the commit.
    PendingLog log;

    // First variant: the selected line's crate.
    void renameCrate(const std::string& to) {
        // The extra-fields reference moves first; then the crate's rows in the line's block get
        // the new number, status 30 and updkz 1.
        db_.execute("update work_msc_zusatzfelder set batch_msc=" + q(to) + " where batch_msc=" + q(line_.kasten));
        db_.execute(stmt({"update work_mkg set kasten=" + q(to) + ", status=30, updkz=1 where kasten=" + q(line_.kasten),
                          " and ( block=" + q(line_.block) + ")"}));
        // Code 650 marks a crate rename and 660 a batch rename; each entry holds the block, an
        // empty field, the old number and the new one.
        log.add(650, line_.block, "", line_.kasten, to);
        // Placeholders that carried the new number already.
        if (case_ == 4 || case_ == 6)
            db_.execute(stmt({"delete from  work_mkg where kasten=" + q(to),
                              " and ( block=" + q(line_.block) + ") and status_fla=1"}));
    }
    // First variant: the selected line's batch.
    void renameBatch(const std::string& to) {
        db_.execute("update work_msc_zusatzfelder set batch_msc=" + q(to) + " where batch_msc=" + q(line_.batch));
        db_.execute(stmt({"update work_msc set batch=" + q(to) + ", status=30, updkz=1 where batch=" + q(line_.batch),
                          " and block=" + q(line_.blockMsc)}));
        log.add(660, line_.blockMsc, "", line_.batch, to);
    }
    // Second variants: another line's crate or batch.
    void renameCrateOf(const OverviewLine& r, const std::string& to) {
        db_.execute("update work_msc_zusatzfelder set batch_msc=" + q(to) + " where batch_msc=" + q(r.kasten));
        db_.execute(stmt({"update work_mkg set kasten=" + q(to) + ", status=30, updkz=1 where kasten=" + q(r.kasten),
                          " and ( block=" + q(r.block) + ")"}));
        log.add(650, r.block, "", r.kasten, to);
    }
    void renameBatchOf(const OverviewLine& r, const std::string& to) {
        db_.execute("update work_msc_zusatzfelder set batch_msc=" + q(to) + " where batch_msc=" + q(r.batch));
        db_.execute(stmt({"update work_msc set batch=" + q(to) + ", status=30, updkz=1 where batch=" + q(r.batch),
                          " and ( block=" + q(r.blockMsc) + ")"}));
        log.add(660, r.blockMsc, "", r.batch, to);
    }

    // Moves the overview line with the old crate in the line's block to the new number and sets
    // schonupd "1", which makes open refuse it later; extra is added to the SET list, e.g. ",
    // status_batch=30".
    void crateLine(const std::string& to, const std::string& extra = {}) {
        db_.execute(stmt({"update work_batch_neu set kasten=" + q(to) + extra + ", schonupd=\"1\"",
                          " where  kasten=" + q(line_.kasten), " AND block=" + q(line_.block)}));
    }
    // The batch line is normally found by blockmsc; case 4 passes "block" because there the crate
    // and the batch share one number.
    void batchLine(const std::string& to, const std::string& blockColumn = "blockmsc", const std::string& extra = {}) {
        db_.execute(stmt({"update work_batch_neu set batch=" + q(to) + extra + ", schonupd=\"1\"",
                          " where  batch=" + q(line_.batch), " AND " + blockColumn + "=" + q(line_.blockMsc)}));
    }

    // Bottles twice in a crate or batch after two lines came together.
    void duplicates() {
        // Finding 170 is a crate and bottle number that occurs more than once among rows with
        // status 30 and updkz 3; finding 180 is the same for batches.
        db_.execute(stmt({"insert into work_update(block,pruef_id,kasten, flasche)",
                          " (select a.block, 170 as pruef_id, a.kasten, a.flnr",
                          " from work_mkg a where status=30 and updkz=3",
                          " group by a.kasten, a.flnr having count(a.flnr) > 1)"}));
        db_.execute(stmt({"insert into work_update(block,pruef_id,kasten, flasche)",
                          " (select a.block, 180 as pruef_id, a.batch, a.flnr",
                          " from work_msc a where status=30 and updkz=3",
                          " group by a.batch, a.flnr having count(a.flnr) > 1)"}));
        // The 180 finding carries the analyser file's block: the crate is found by its number.
        db_.execute(stmt({"insert into work_mkg (block, kasten, flnr, status, status_fla)",
                          " (select distinct b.block, b.kasten, 998 as flnr, 25 as status, 1 as status_fla",
                          " from work_update a, work_mkg b",
                          " where a.pruef_id=180 and a.kasten=b.kasten and b.status_fla=0)"}));
        // Every finding of either kind puts its bottles on status 25; for 180 the kasten column of
        // work_update holds the batch number.
        const db::ResultSet f = db_.query(stmt({"select * from work_update b", " where b.pruef_id BETWEEN 170 and 180"}));
        for (std::size_t r = 0; r < f.rowCount(); ++r) {
            const std::string kasten = f.at(r, "kasten").str(), flasche = f.at(r, "flasche").str();
            const auto id = f.at(r, "pruef_id").toInt();
            if (id == 170)
                db_.execute(stmt({"update work_mkg set status=25 where kasten=" + q(kasten), " and flnr=" + q(flasche)}));
            else if (id == 180)
                db_.execute(stmt({"update work_msc set status=25 where batch=" + q(kasten), " and flnr=" + q(flasche)}));
        }
    }

    // The one line of a condition, if there is exactly one.
    std::optional<OverviewLine> single(const std::string& condition) {
        // No match and several matches both give no line, so the second-variant renames only touch
        // a line that is unambiguous.
        const db::ResultSet rs = lines(db_, condition);
        if (rs.rowCount() != 1) return std::nullopt;
        return lineAt(rs, 0);
    }

private:
    db::Connection& db_;
    const OverviewLine& line_;
    int case_;
};

// open_ is cleared first, so any refusal leaves the panel closed; a side can be edited only when
// the stored number on it is above zero.
bool BatchRename::open(const std::optional<OverviewLine>& line, bool overviewShown) {
    open_ = false;
    if (!ctx_.canWrite()) {
        ctx_.op.message(processing::kNotAllowed, MessageKind::Warning);
        return false;
    }
    if (!overviewShown || !line) return false;
    line_ = storedLine(ctx_.db, *line);
    if (line_.schonUpd == "1") {
        ctx_.op.message(kAlreadyChanged, MessageKind::Warning);
        return false;
    }
    crate_ = line_.kasten;
    batch_ = line_.batch;
    crateEnabled_ = aboveZero(crate_);
    batchEnabled_ = aboveZero(batch_);
    crateTyped_ = batchTyped_ = false;
    case_ = 0;
    open_ = true;
    return true;
}

// Typing a crate disables the batch side for the rest of this panel session, so apply always sees
// at most one typed side.
void BatchRename::typeCrate(std::string text) {
    if (!open_ || !crateEnabled_) return;
    crate_ = std::move(text);
    crateTyped_ = true;
    batchTyped_ = false;
    batchEnabled_ = false;
}

void BatchRename::typeBatch(std::string text) {
    if (!open_ || !batchEnabled_) return;
    batch_ = std::move(text);
    batchTyped_ = true;
    crateTyped_ = false;
    crateEnabled_ = false;
}

// Every refusal warns and closes the panel; the callers return its result unchanged.
PanelResult BatchRename::refuse(std::string_view text) {
    ctx_.op.message(text, MessageKind::Warning);
    open_ = false;
    return PanelResult::Closed;
}

PanelResult BatchRename::apply() {
    if (!open_) return PanelResult::Closed;
    if (!ctx_.canWrite()) return refuse(processing::kNotAllowed);
    const std::string& c0 = line_.kasten;
    const std::string& b0 = line_.batch;
    const std::string n4 = crate_, n5 = batch_;
    const bool m4 = crateTyped_, m5 = batchTyped_;
    // Refused when the typed value equals the old one, when nothing was typed, or when both fields
    // hold the same text, e.g. crate "200" with batch "200".
    if ((m4 && n4 == c0) || (m5 && n5 == b0) || (!m4 && !m5) || n4 == n5) return refuse("Werte nicht verändert !!, Abbruch");
    if (!aboveZero(n4) && !aboveZero(n5)) return refuse("Keine bzw. leere Eingaben !!, Abbruch");

    case_ = 0;
    const db::ResultSet params = ctx_.db.query("select * from paramverarb ");
    // Check digits are tested only when the first row of paramverarb has PruefIt "J"; an empty
    // table turns them off.
    const bool checkDigits = !params.empty() && params.at(0, "PruefIt").str() == "J";
    std::string batchart;
    const bool farmKnown = line_.farmAssigned();
    if (farmKnown) {
        const db::ResultSet farm = ctx_.db.query("select * from work_betriebe where EDVNR=" + q(line_.edvnr) + " limit 1");
        if (!farm.empty()) batchart = farm.at(0, "batchart").str();
    }
    const bool crateSide = aboveZero(n4) && m4;
    const bool batchSide = aboveZero(n5) && m5;

    // The check digit, unless the farm's crates carry none.
    if (checkDigits && (!farmKnown || batchart != "1")) {
        if (crateSide && !checkDigitValid(n4)) {
            case_ = 3;
            if (!ctx_.op.askYesNo(kChecksumQuestion)) return PanelResult::KeepOpen;
        }
        if (batchSide && !checkDigitValid(n5)) {
            ctx_.op.message("Prüfsumme ist nicht in Ordnung !", MessageKind::Warning);
            case_ = 3;
            if (!ctx_.op.askYesNo(kChecksumQuestion)) return PanelResult::KeepOpen;
        }
    }

    // The case.
    auto classify = [&](const char* own, const char* other, const std::string& old, const std::string& fresh) {
        // With two status-50 lines holding the old number the result is case 1, and with more it
        // is case 2. A new number already present on its own side is case 7. If no case is set
        // yet, it is 6 when no line carries the new number on the other side and 5 when one does;
        // e.g. crate 100 to 200 with a batch 200 present gives 5.
        const std::size_t twice =
            lines(ctx_.db, std::string(" where  ") + own + "=" + q(old) + "\n and status_batch=50").rowCount();
        if (twice == 2) case_ = 1;
        else if (twice > 2) case_ = 2;
        if (fresh != old && !lines(ctx_.db, std::string(" where  ") + own + "=" + q(fresh)).empty()) {
            case_ = 7;
            return;
        }
        if (case_ < 1) case_ = lines(ctx_.db, std::string(" where  ") + other + "=" + q(fresh)).empty() ? 6 : 5;
    };
    // Only one side can be typed, so at most one classification runs; a case 3 from the digit
    // check survives unless 1, 2 or 7 replaces it.
    if (crateSide) classify("kasten", "batch", c0, n4);
    if (batchSide) classify("batch", "kasten", b0, n5);

    // When no case was found and crate and batch share a number, the user chooses whether the
    // assigned batch follows; "Ja" gives case 4.
    if (case_ == 0 && c0 == b0) {
        if (!ctx_.op.askYesNo("Zugeordneten Batch umbenennen ? (J/N)")) return PanelResult::KeepOpen;
        case_ = 4;
    }
    if (case_ == 7) {
        ctx_.op.message("Batch-Nummer ist schon vorhanden", MessageKind::Warning);
        return PanelResult::KeepOpen;
    }
    // Asked before anything is marked: "Nein" leaves the line as it was.
    if (case_ == 6 &&
        !ctx_.op.askYesNo("Keinen passenden Batch auf der Gegenseite gefunden. Trotzdem fortfahren ? (J/N)"))
        return PanelResult::KeepOpen;

    // The case is fixed here; from now on every statement runs inside the transaction.
    Run run(ctx_.db, line_, case_);
    db::Transaction tx(ctx_.db);
    markLine(ctx_.db, line_.id);
    switch (case_) {
    case 0:
    case 2:
    case 3:
    case 6: {
        // Case 0 renames only the side typed in; the others whatever holds a number.
        const bool marks = case_ == 0;
        if (aboveZero(n4) && (!marks || m4)) {
            run.renameCrate(n4);
            run.crateLine(n4);
        }
        if (aboveZero(n5) && (!marks || m5)) {
            run.renameBatch(n5);
            run.batchLine(n5);
        }
        break;
    }
    // Both numbers move, their data first and the overview lines after.
    case 4:
        if (aboveZero(n4)) run.renameCrate(n4);
        if (aboveZero(n5)) run.renameBatch(n5);
        if (aboveZero(n4)) run.crateLine(n4);
        if (aboveZero(n5)) run.batchLine(n5, "block");
        break;
    case 5:
        // The other side's single line that already carries the new number, without status 50, is
        // written again with the same number, status 30 and updkz 1 and logged; then the lines
        // whose batch was the old crate number take the new one, so crate and batch stay paired.
        if (crateSide) {
            run.renameCrate(n4);
            run.crateLine(n4);
            if (const auto r = run.single(" where  batch=" + q(n4) + "\n and status_batch<>50")) run.renameBatchOf(*r, n4);
            ctx_.db.execute(stmt({"update work_batch_neu set batch=" + q(n4) + ", schonupd=\"1\"",
                                  " where  batch=" + q(c0), " AND blockmsc=" + q(line_.blockMsc)}));
        }
        if (batchSide) {
            run.renameBatch(n5);
            run.batchLine(n5);
            if (const auto r = run.single(" where  kasten=" + q(n5) + "\n and status_batch<>50")) run.renameCrateOf(*r, n5);
            ctx_.db.execute(stmt({"update work_batch_neu set kasten=" + q(n5) + ", schonupd=\"1\"",
                                  " where  kasten=" + q(b0), " AND block=" + q(line_.block)}));
        }
        break;
    case 1: {
        // The old number stood on two lines: the one left behind is looked at again.
        if (aboveZero(n4)) {
            run.renameCrate(n4);
            run.crateLine(n4, ", status_batch=30");
            // If exactly one status-50 line still holds the old number, its crate is written again
            // under that number and checked for doubled bottles. Its lines in that block then drop
            // to status 30; with no such line the block is empty.
            const db::ResultSet others = lines(ctx_.db, " where  kasten=" + q(c0) + "\n and status_batch=50");
            const std::string otherBlock = others.empty() ? std::string() : others.at(0, "block").str();
            if (others.rowCount() == 1) {
                run.renameCrateOf(lineAt(others, 0), c0);
                run.duplicates();
            }
            ctx_.db.execute(stmt({"update work_batch_neu set status_batch=30, schonupd=\"1\"",
                                  " where  kasten=" + q(c0), " and block=" + q(otherBlock)}));
            if (const auto r = run.single(" where  batch=" + q(n4) + "\n and status_batch=30")) run.renameBatchOf(*r, n4);
        }
        if (aboveZero(n5)) {
            run.renameBatch(n5);
            run.batchLine(n5, "blockmsc", ", status_batch=30");
            const db::ResultSet others = lines(ctx_.db, " where  batch=" + q(b0) + "\n and status_batch=50");
            const std::string otherBlock = others.empty() ? std::string() : others.at(0, "blockmsc").str();
            if (others.rowCount() == 1) {
                run.renameBatchOf(lineAt(others, 0), b0);
                run.duplicates();
            }
            ctx_.db.execute(stmt({"update work_batch_neu set status_batch=30, schonupd=\"1\"",
                                  " where  batch=" + q(b0), " and blockmsc=" + q(otherBlock)}));
            if (const auto r = run.single(" where  kasten=" + q(n5) + "\n and status_batch=30")) run.renameCrateOf(*r, n5);
        }
        // A single status-30 line still holding the old number is written again the same way and
        // checked for duplicates.
        if (!c0.empty())
            if (const auto l = run.single(" where  kasten=" + q(c0) + "\n and status_batch=30")) {
                run.renameCrateOf(*l, c0);
                ctx_.db.execute(stmt({"update work_batch_neu set kasten=" + q(c0) + ", status_batch=30, schonupd=\"1\"",
                                      " where  kasten=" + q(c0), " AND block=" + q(l->block)}));
                run.duplicates();
            }
        if (!b0.empty())
            if (const auto l = run.single(" where  Batch=" + q(b0) + "\n and status_batch=30")) {
                run.renameBatchOf(*l, b0);
                ctx_.db.execute(stmt({"update work_batch_neu set batch=" + q(b0) + ", status_batch=30, schonupd=\"1\"",
                                      " where  batch=" + q(b0), " AND blockmsc=" + q(l->blockMsc)}));
                run.duplicates();
            }
        break;
    }
    default: break;
    }
    // The log waits for the commit, so a failed transaction leaves no entries.
    tx.commit();
    run.log.writeTo(ctx_.log);

    // The next refresh runs the whole pipeline.
    rebuild_.setFullRebuildDue(true);
    // With check digits on, the rebuild runs in full mode at level "0"; otherwise it runs partial
    // at level "1".
    if (checkDigits) {
        rebuild_.setMode(processing::mode::Full);
        rebuild_.setLevel("0");
    } else {
        rebuild_.setMode(processing::mode::Partial);
        rebuild_.setLevel("1");
    }
    open_ = false;
    // The panel is already closed when the overview is reopened.
    rebuild_.setOpenOverviewFlag(true);
    rebuild_.openOverview(ctx_);
    return PanelResult::Closed;
}

}  // namespace palvorin::review
