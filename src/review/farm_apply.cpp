// Applying the farm assignment panel: finding the farm, checking the test
// details, writing the farm row, the overview line and the log entry.
#include "db/literal.h"
#include "foundation/text.h"
#include "review/dates.h"
#include "review/farm_assignment.h"
#include "review/farm_checks.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

// ---------------------------------------------------------------- C. the farm

bool FarmAssignment::findFarm() {
    // Cleared first so a failed search leaves no stale master row for takeFarm or writeFarm.
    master_.reset();
    // When the entered number is still the line's own farm, the master row is looked up by edvnr,
    // and exactly one row must match.
    if (bnbs_ == line_.betrieb) {
        db::ResultSet rs = ctx_.db.query("select * from stamm_adr where edvnr=" + q(line_.edvnr));
        if (rs.rowCount() == 1) {
            master_ = std::move(rs);
            return true;
        }
    }
    if (schart_.empty()) schart_ = paramSchart();
    // SCHART "1", "2" and "5" choose the bs, bn and eu columns; any other value finds no farm.
    const char* column = schart_ == "1" ? "bs" : schart_ == "2" ? "bn" : schart_ == "5" ? "eu" : nullptr;
    if (!column) return false;
    db::ResultSet rs = ctx_.db.query(
        stmt({std::string("select * from stamm_adr where ") + column + "=" + q(bnbs_), " and ae=" + q(ae_)}));
    // Exactly one master row must match the number and ae; none or several count as not found.
    if (rs.rowCount() != 1) return false;
    master_ = std::move(rs);
    return true;
}

void FarmAssignment::takeFarm() {
    // Requires master_ to hold the row found by a successful findFarm.
    const db::ResultSet& m = *master_;
    if (schart_ == "1") line_.betrieb = m.at(0, "BS").str();
    else if (schart_ == "2") line_.betrieb = m.at(0, "BN").str();
    else if (schart_ == "5") line_.betrieb = m.at(0, "EU").str();
    line_.ae = m.at(0, "AE").str();
    line_.kurzname = m.at(0, "KURZBEZ").str();
    line_.edvnr = m.at(0, "EDVNR").str();
    // Kept even when a later check stops the operation.
    ctx_.db.execute("update work_batch_neu set betrieb=" + q(line_.betrieb) + ", ae=" + q(line_.ae) + ", kurzname=" +
                    q(line_.kurzname) + ", edvnr=" + q(line_.edvnr) + " where ID=" + q(line_.id));
    if (FarmRow* r = row()) {
        // Each _orig column is filled from the master only while it is blank, and the working
        // column then takes _orig only while it is blank, so values already on the row are kept.
        for (const char* c : {"PRM", "PRS", "PRI", "MFR"}) {
            const std::string orig = std::string(c) + "_orig";
            if (r->get(orig).empty()) r->set(orig, m.at(0, c).str());
            if (r->get(c).empty()) r->set(c, r->get(orig));
        }
    }
}

ApplyResult FarmAssignment::apply() {
    // A closed panel cannot be applied.
    if (!open_) return ApplyResult::Stopped;
    leaveBnbs();
    // C1
    if (rebuild_.mode() == processing::mode::Full) rebuild_.setMode(processing::mode::FarmAssigned);
    // ae_ is trimmed of spaces at both ends before it is padded for the master lookup and
    // writeFarm.
    std::string ae = foundation::stripLeading(ae_, " ");
    while (!ae.empty() && ae.back() == ' ') ae.pop_back();
    ae_ = foundation::zeroPad(2, ae);
    // Captured before takeFarm overwrites line_, so the log and previous_ keep the identity this
    // attempt started from.
    const Identity attemptStart{line_.betrieb, line_.ae, line_.edvnr};
    // Without an earlier stopped attempt, the confirmation compares against this attempt's own
    // starting identity.
    const Identity previous = previous_ ? *previous_ : attemptStart;
    // C2
    if (line_.farmAssigned() && previous.edvnr > "0" && area_ == Area::Identity &&
        !ctx_.op.askYesNo("Zuordnung Betrieb ändern ?"))
        return ApplyResult::Stopped;
    // C3, C4
    if (!findFarm()) {
        // A robot farm that cannot be found discards the whole panel rather than offering a retry.
        if (robot_) {
            ctx_.op.message("Roboterbetriebe können nicht geändert werden", MessageKind::Warning);
            cancel();
            return ApplyResult::Discarded;
        }
        if (ctx_.op.askYesNo("Betrieb nicht in der Stamm-Datei, erneut ändern ?")) {
            activate(Area::Identity);
            // On retry the number field shows the line's farm again.
            bnbs_ = line_.betrieb;
            return ApplyResult::Stopped;
        }
        cancel();
        return ApplyResult::Discarded;
    }
    // C5, C6
    takeFarm();
    // C7
    if (area_ == Area::Identity) testAlso_ = line_.farmAssigned();
    // Receives attemptStart so a failed code check can store it in previous_.
    return testDetails(attemptStart);
}

// ---------------------------------------------------------------- D. test details

ApplyResult FarmAssignment::testDetails(const Identity& attemptStart) {
    const Date today = localDay(ctx_.now());
    // D1
    std::optional<Date> date;
    // A blank date stops with an error, and an unparsable one stops with focus on the date field;
    // both stop before anything is written.
    if (!blankDate(date_)) {
        date = parseScreenDate(date_);
        if (!date) {
            ctx_.op.message("Ungültiges Datum", MessageKind::Warning);
            focus_ = Field::Pruefdatum;
            return ApplyResult::Stopped;
        }
    } else {
        ctx_.op.message("'" + date_ + "' ist kein gültiges Datum", MessageKind::Error);
        return ApplyResult::Stopped;
    }
    // The test date may be today but never later than today.
    if (std::chrono::sys_days(*date) > std::chrono::sys_days(today)) {
        ctx_.op.message("Datum größer Tages-Datum !!", MessageKind::Warning);
        return ApplyResult::Stopped;
    }
    FarmRow* r = row();
    // D2 to D6 run only for a farm that is already assigned and has a loaded row; otherwise
    // writeFarm follows straight after the date checks.
    if (line_.farmAssigned() && r) {
        // D2
        const std::string bhv = r->get("bhv1");
        ctx_.db.execute("update stamm_adr set bhv1=" + q(bhv) + " where edvnr=" + q(line_.edvnr));
        // The new bhv1 is written to the master and to every loaded row of the same EDVNR, and
        // each of those rows is posted.
        for (FarmRow& other : rows_)
            if (other.get("EDVNR") == line_.edvnr) {
                other.set("bhv1", bhv);
                other.post(ctx_.db);
            }
        // D3
        const std::string prs = r->get("PRS");
        if (!milkingTimesPlausible(prs, mbm_, mba_)) {
            ctx_.op.message("Fehler beim Melkbeginn / -Ende, Abbruch", MessageKind::Warning);
            activate(Area::Test);
            return ApplyResult::Stopped;
        }
        // fcode and Status restart at "0" before the rotation check.
        r->set("fcode", "0");
        r->set("Status", "0");
        // D4
        const Rotation rot = rotation(prs, mbm_, mba_, r->get("GEMELK"), master_->at(0, "Lgemelk").str());
        if (rot == Rotation::Rotates) r->set("fcode", "0");
        // A failed rotation is passed only when GEMOK is already "1" or the operator confirms; the
        // GEMELK value must compare greater than " ", so an empty value or a single space fails.
        if (rot == Rotation::Fails && r->get("GEMOK") != "1") {
            if (!(r->get("GEMELK") > " ")) {
                ctx_.op.message("AT-Gemelk muss gefüllt sein", MessageKind::Warning);
                focus_ = Field::AtGemelk;
                return ApplyResult::Stopped;
            }
            if (ctx_.op.askYesNo("AT-Gemelk rotiert nicht, trotzdem übernehmen ?")) {
                r->set("GEMOK", "1");
            } else {
                reject("GEMOK", true);
                return ApplyResult::Stopped;
            }
        }
        // D5
        if (!codeKnown(Lookup::Methode, r->get("PRM")) || !codeKnown(Lookup::Schema, prs) ||
            !codeKnown(Lookup::Intervall, r->get("PRI")) || !codeKnown(Lookup::Frequenz, r->get("MFR"))) {
            ctx_.op.message("MSIF fehlerhaft, bitte ändern", MessageKind::Warning);
            // Stored so the next apply compares its change question against this attempt's
            // starting identity.
            previous_ = attemptStart;
            focus_ = Field::Methode;
            return ApplyResult::Stopped;
        }
        // D6
        std::optional<MasterDates> master;
        const db::ResultSet m = ctx_.db.query("select * from stamm_adr where edvnr=" + q(line_.edvnr));
        // A missing master row or date window is passed on as empty to dateWindowOk.
        if (!m.empty()) master = MasterDates{screenDateOf(m.at(0, "LPMDAT").str())};
        std::optional<DateWindow> window;
        const db::ResultSet w = ctx_.db.query("select * from pruef_pmdat where msif=" + q(r->get("PRI")));
        if (!w.empty()) window = DateWindow{int(w.at(0, "min").toInt()), int(w.at(0, "max").toInt())};
        const bool inWindow = dateWindowOk(master, window, screenDateOf(r->get("PRD")), *date, today);
        if (!inWindow && r->get("PRDOK") != "1") {
            // On confirmation, PRD takes the entered date and PRDOK is set, so the next apply does
            // not ask again.
            if (ctx_.op.askYesNo("PM-Datum nicht gültig, trotzdem übernehmen ?")) {
                r->set("PRD", sqlDate(*date));
                r->set("PRDOK", "1");
                r->post(ctx_.db);
            } else {
                reject("PRDOK", false);
                return ApplyResult::Stopped;
            }
        }
        // Reached only when the date is in the window or was confirmed, so PRDOK ends as "1".
        r->set("PRDOK", "1");
    }
    // D7
    writeFarm();
    return ApplyResult::Applied;
}

void FarmAssignment::reject(std::string_view mark, bool rotation) {
    // Requires a loaded row: its edits are discarded before the marks are reset.
    FarmRow* r = row();
    r->discard();
    // The mark stays "1" when it was already confirmed; otherwise it becomes "0".
    if (r->get(mark) != "1") r->set(mark, "0");
    if (rotation) {
        r->set("fcode", "0");
        r->post(ctx_.db);
    }
    logChange();
    activate(Area::Test);
}

void FarmAssignment::writeFarm() {
    if (FarmRow* r = row()) {
        // An empty edvnr is stored as "0".
        r->set("EDVNR", line_.edvnr.empty() ? std::string("0") : line_.edvnr);
        r->set("BETRIEB", line_.betrieb);
        r->set("NameBS", line_.kurzname);
        r->set("AE", ae_);
        r->set("SCHART", schart_);
        if (testEnabled()) {
            // date_ has already passed the parse check in testDetails, so the parse result is
            // dereferenced without a test.
            if (!blankDate(date_)) r->set("PRD", sqlDate(*parseScreenDate(date_)));
            // The "  :  " value of an empty time field is not written; a filled time gets seconds
            // appended, so "08:30" becomes "08:30:00".
            if (!mbm_.empty() && mbm_ != "  :  ") r->set("MBM", mbm_ + ":00");
            if (!mba_.empty() && mba_ != "  :  ") r->set("MBA", mba_ + ":00");
            // Rule F: the follow-up code frees its partner rows of the farm.
            if (r->get("PRKNA") > " ") {
                std::vector<std::string> codes;
                std::vector<std::size_t> index;
                // Gathers the follow-up codes of row 0 and of every row with the same EDVNR; index
                // maps each position in codes back to its row in rows_.
                for (std::size_t i = 0; i < rows_.size(); ++i)
                    if (i == 0 || rows_[i].get("EDVNR") == r->get("EDVNR")) {
                        codes.push_back(rows_[i].get("PRKNA"));
                        index.push_back(i);
                    }
                for (std::size_t k : followUpResets(codes, 0)) rows_[index[k]].set("Status", "0");
            }
        }
        // Every loaded row is posted, including rows changed by D2 and the follow-up rule.
        for (FarmRow& each : rows_) each.post(ctx_.db);
    }
    logChange();

    // The overview line: farm status 50 when the farm is not the master row found.
    std::string status = line_.statusBetr ? std::to_string(*line_.statusBetr) : std::string();
    // A missing master row, or one with another EDVNR, forces status 50; otherwise the line's own
    // farm status is kept, or NULL when it has none.
    if (!master_ || master_->at(0, "EDVNR").str() != line_.edvnr) status = "50";
    ctx_.db.execute("update work_batch_neu set SchonUPD=\"1\", status_betr=" + (status.empty() ? std::string("NULL") : q(status)) +
                    " where block=" + q(line_.block) + " order by zeile1 desc, ID limit 1");
    close();

    // The focus leaves "Übernehmen" with the panel closed: the overview is
    // rebuilt from the new farm data.
    if (rebuild_.mode() != processing::mode::FarmAssigned) rebuild_.setMode(processing::mode::FarmAssignLeft);
    // Modes 5 and 7 keep the findings of the last run; the block's date
    // findings must follow the test date just written.
    ctx_.db.execute(stmt({"update work_update a, work_betriebe b",
                           " set a.flasche=concat(substring(b.Prd,1,4),substring(b.Prd,6,2),substring(b.Prd,9,2))",
                           " where a.block=b.block and a.pruef_id=405 and a.block=" + q(line_.block)}));
    // The block's pruef_id 495 findings are deleted before the rebuild is requested.
    ctx_.db.execute("delete from work_update where pruef_id=495 and block=" + q(line_.block));
    rebuild_.request(ctx_);
}

std::string FarmAssignment::snapshot(bool after) const {
    const FarmRow* r = row();
    auto col = [&](const char* c) { return r ? r->get(c) : std::string(); };
    if (!after)
        return panelSnapshot({bnbs_, schart_, ae_, screenDateOf(line_.prd), line_.prm, line_.prs, line_.pri, line_.mfr,
                              line_.prkna, col("GEMELK"), mbm_, mba_});
    // The follow-up code is logged with a leading "D" when the line's original code began with
    // 'D'; for example, original "D1" and new "2" log "D2".
    const std::string followUp = (!line_.prkna.empty() && line_.prkna[0] == 'D' ? "D" : "") + col("PRKNA");
    return panelSnapshot({bnbs_, schart_, ae_, date_, col("PRM"), col("PRS"), col("PRI"), col("MFR"), followUp,
                          col("GEMELK"), mbm_, mba_});
}

void FarmAssignment::logChange() {
    // A line without a block number is logged under block 0.
    const auto block = line_.blockNumber();
    ctx_.log.write(6, 610, block.value_or(0), " ", before_, snapshot(true), " ");
}

}  // namespace palvorin::review
