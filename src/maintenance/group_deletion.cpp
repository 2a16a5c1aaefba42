// "Löschen von Gruppen": farms, analysis batches or export prints before a day.
#include "maintenance/group_deletion.h"

#include <chrono>

#include "db/literal.h"
#include "db/transaction.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/paths.h"

namespace palvorin::maintenance {

using db::q;
using foundation::MessageKind;

namespace {

// A file identifier may name a file only when it is a plain name.
bool plainName(const std::string& s) {
    // Rejects empty names, a leading dot, path separators, colons and control characters, so the
    // name cannot leave the buffer directory.
    if (s.empty() || s.front() == '.') return false;
    for (unsigned char c : s)
        if (c < 32 || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// The analysis rows of a batch's crates and their additional results.
void deleteAnalysesOfCrates(db::Connection& db, const std::string& block) {
    // Only non-empty crate values are used, and each one is taken as a batch number in work_msc
    // and work_msc_zusatzfelder.
    const db::ResultSet crates =
        db.query("select distinct kasten from work_mkg where block=" + q(block) + " and kasten<>\"\"");
    for (const auto& row : crates.rows()) {
        db.execute("delete from work_msc where batch=" + q(row[0].str()));
        db.execute("delete from work_msc_zusatzfelder where batch_msc=" + q(row[0].str()));
    }
}

}  // namespace

// Spaces are dropped first, so the blank mask "  .  .    " shrinks to ".." and fails the length
// check. Digit checks run before stoi, so stoi never throws here, and year_month_day::ok() rejects
// a day such as 31 in a 30-day month.
std::optional<std::string> typedDate(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ' ') t += c;
    if (t.size() != 10 || t[2] != '.' || t[5] != '.') return std::nullopt;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (t[i] < '0' || t[i] > '9') return std::nullopt;
    const std::chrono::year_month_day d{std::chrono::year{std::stoi(t.substr(6, 4))},
                                        std::chrono::month{unsigned(std::stoi(t.substr(3, 2)))},
                                        std::chrono::day{unsigned(std::stoi(t.substr(0, 2)))}};
    if (!d.ok()) return std::nullopt;
    // Year first, so these strings compare in calendar order in the text comparisons of the
    // queries.
    return t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
}

// HAVING max(UDAT) excludes a batch if even one of its rows is on or after the day.
std::vector<AnalysedBatch> batchesAnalysedBefore(db::Connection& db, const std::string& day) {
    // A batch of one analyser file is analysed before the day when all its
    // rows are; its block is the file's, never the farm's.
    const db::ResultSet rs = db.query("select Block, BATCH from work_msc group by Block, BATCH having max(UDAT)<" + q(day) +
                                      " order by Block, BATCH");
    std::vector<AnalysedBatch> out;
    for (const auto& row : rs.rows()) out.push_back({row[0].str(), row[1].str()});
    return out;
}

// Readers get a warning and the panel stays closed. Otherwise the panel opens only if the overview
// is shown.
bool GroupDeletion::open(bool overviewShown) {
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    open_ = overviewShown;
    return open_;
}

// deleted_ is cleared before any check, so a refused or failed "OK" never reports the blocks of an
// earlier run.
bool GroupDeletion::ok(GroupChoice choice, std::string_view dateText) {
    deleted_.clear();
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    // The date is parsed once, and only the chosen branch requires it, each with its own
    // missing-date warning.
    const auto day = typedDate(dateText);
    switch (choice) {
    case GroupChoice::None: ctx_.op.message("Keine Auswahl getroffen !", MessageKind::Warning); return false;
    case GroupChoice::Farms:
        if (!day) {
            ctx_.op.message("Prüfungsdatum fehlt, bitte eingeben!", MessageKind::Warning);
            return false;
        }
        return deleteFarms(*day);
    case GroupChoice::Batches:
        if (!day) {
            ctx_.op.message("Untersuchungsdatum fehlt, bitte eingeben!", MessageKind::Warning);
            return false;
        }
        return deleteBatches(*day);
    case GroupChoice::ExportPrints:
        if (!day) {
            ctx_.op.message("Exportdatum fehlt, bitte eingeben!", MessageKind::Warning);
            return false;
        }
        {
            // The export day is stored without dashes, so YYYY-MM-DD is compared as YYYYMMDD.
            std::string compact;
            for (char c : *day)
                if (c != '-') compact += c;
            // Before the day, not on it.
            ctx_.db.execute("delete from work_anzeige_print where exporttag<" + q(compact));
        }
        // Closes the panel without requesting a rebuild.
        finish(false);
        return true;
    }
    // Reached only for an enum value outside the listed cases.
    return false;
}

bool GroupDeletion::deleteFarms(const std::string& day) {
    // The counter rows tagged 6 are rebuilt on every run. Each block gets one row with the count
    // of its work_batch_neu crates that are before the day and have zeile1 "1".
    ctx_.db.execute("delete from work_zaehler where appl_id=6");
    ctx_.db.execute("insert into work_zaehler (select block,  6 as appl_id, 1 as art, count(kasten)\n"
                    " from work_batch_neu where prd<" + q(day) + " and zeile1=\"1\" group by block)");
    const db::ResultSet counted = ctx_.db.query("select * from work_zaehler where appl_id=6 and art=1");
    // Answering "Nein" returns false with nothing deleted and the panel open. The refilled counter
    // rows stay.
    if (!ctx_.op.askYesNo("Es werden " + std::to_string(counted.rowCount()) + " Betriebe gelöscht." +
                          std::string(kContinueQuestion)))
        return false;
    std::vector<std::int64_t> blocks;
    for (const auto& row : counted.rows()) blocks.push_back(row[0].toInt());
    // A single block goes through deleteOneFarm, which also handles the follow-up flag, the
    // address fields, the log entry and the buffer file. Several blocks only lose their rows, in
    // one transaction.
    if (blocks.size() == 1) {
        deleteOneFarm(blocks.front());
    } else if (!blocks.empty()) {
        db::Transaction tx(ctx_.db);
        for (const std::int64_t b : blocks) {
            const std::string block = std::to_string(b);
            deleteAnalysesOfCrates(ctx_.db, block);
            ctx_.db.execute("delete from work_betriebe where block=" + q(block));
            ctx_.db.execute("delete from work_mkg where block=" + q(block));
        }
        tx.commit();
    }
    // Set even when empty, and finish requests a rebuild only if some block was deleted.
    deleted_ = blocks;
    finish(!blocks.empty());
    return true;
}

void GroupDeletion::deleteOneFarm(std::int64_t b) {
    const std::string block = std::to_string(b);
    // Reads the farm, asks about the follow-up flag, builds the log summary and finds the file id,
    // all before the transaction opens.
    const db::ResultSet farm = ctx_.db.query("select HNK, EDVNR from work_betriebe where block=" + q(block) + " limit 1");
    const std::string edvnr = farm.empty() ? std::string() : farm.at(0, "EDVNR").str();
    // Compares as text: an EDVNR counts as assigned only when it sorts after "0".
    const bool assigned = edvnr > "0";
    // Asked before anything changes: no rows stay locked while the operator decides.
    const bool resetFollowUp = !farm.empty() && farm.at(0, "HNK").str() == "1" && ctx_.op.askYesNo(kFollowUpQuestion);
    // Ordering by zeile1 descending and then id picks the highest zeile1 line, with the lowest id
    // on ties.
    const db::ResultSet line = ctx_.db.query("select * from work_batch_neu where block=" + q(block) +
                                             " order by zeile1 desc, id limit 1");
    std::string summary;
    // The twelve columns are joined with "/" into the summary written to the log.
    if (!line.empty())
        for (const char* c : {"sn", "kurzname", "betrieb", "ae", "prd", "prm", "prs", "pri", "mfr", "prkna", "mkg_fla", "block"})
            summary += (summary.empty() ? "" : "/") + line.at(0, c).str();
    const std::string id = ctx_.db.scalar("select BlockID from work_mkg where block=" + q(block) +
                                          " and status=99 order by blockid desc limit 1");
    // Without a matching work_mkg row, the block number itself names the buffer file.
    const std::string fileId = id.empty() ? block : id;
    {
        db::Transaction tx(ctx_.db);
        deleteAnalysesOfCrates(ctx_.db, block);
        ctx_.db.execute("delete from work_mkg where block=" + q(block));
        // Runs only when the operator agreed and the farm has an EDVNR, inside the same
        // transaction as the deletes.
        if (resetFollowUp && assigned) ctx_.db.execute("update stamm_adr set NachK=\"O\" where edvnr=" + q(edvnr));
        ctx_.db.execute("delete from work_betriebe where block=" + q(block));
        if (assigned)
            ctx_.db.execute("update stamm_adr set Agemelk=\"\", AMZM=\"\", AMZA=\"\", APNR=\"\", AANZGem=\"\", AANZTR=\"\", "
                            "AANZProben=\"\" where edvnr=" + q(edvnr));
        tx.commit();
    }
    // Logged after the commit, so the entry is written only once the deletion has gone through.
    ctx_.log.write(6, 640, b, "", summary, " ", " ");
    // The block's buffer file goes with it.
    const auto data = foundation::readDirectories(ctx_.db, foundation::kind::DataPath);
    // Without a data directory, or with an id that is not a plain name, no file is touched.
    // Removal errors go into ec and are ignored.
    if (!data.empty() && plainName(fileId)) {
        const std::filesystem::path file = platform::joinPath(data.front().pfad, "\\puffer") /
                                           (fileId + "_" + foundation::zeroPad(6, block) + ".PFR");
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

bool GroupDeletion::deleteBatches(const std::string& day) {
    // The list is built before the question, so the count shown is the count deleted.
    const std::vector<AnalysedBatch> batches = batchesAnalysedBefore(ctx_.db, day);
    if (!ctx_.op.askYesNo("Es werden " + std::to_string(batches.size()) + " Batches gelöscht." + std::string(kContinueQuestion)))
        return false;
    if (!batches.empty()) {
        db::Transaction tx(ctx_.db);
        for (const AnalysedBatch& a : batches) {
            const std::string where = " m.block=" + q(a.block) + " and m.batch=" + q(a.batch);
            // Additional results tied to the batch's rows by batch and row number must go first.
            // Once the rows are deleted, this join finds nothing.
            ctx_.db.execute("delete z from work_msc_zusatzfelder z, work_msc m where z.batch_msc=m.batch and "
                            "z.lfdnr_msc=m.LfdNr and" + where);
            ctx_.db.execute("delete from work_msc where block=" + q(a.block) + " and batch=" + q(a.batch));
            // Additional results not yet tied to a row go with the last rows of their batch.
            ctx_.db.execute("delete from work_msc_zusatzfelder where batch_msc=" + q(a.batch) + " and lfdnr_msc is null"
                            " and not exists (select 1 from work_msc where batch=" + q(a.batch) + ")");
        }
        tx.commit();
    }
    finish(!batches.empty());
    return true;
}

// Always closes the panel. Only an actual deletion sets level "0" and full mode, requests the
// rebuild and then refreshes the status counts, in that order.
void GroupDeletion::finish(bool deleted) {
    open_ = false;
    if (!deleted) return;
    rebuild_.setLevel("0");
    rebuild_.setMode(processing::mode::Full);
    rebuild_.request(ctx_);
    rebuild_.statusCounts(ctx_);
}

}  // namespace palvorin::maintenance
