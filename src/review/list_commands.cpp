// The commands of the sample list on the marked lines and the current crate.
#include "review/list_commands.h"

#include <vector>

#include "db/literal.h"
#include "db/transaction.h"
#include "review/sql_lines.h"
#include "review/staging.h"

namespace palvorin::review {

using db::n;
using db::q;
using foundation::MessageKind;

namespace {

// A marked line of the view as the commands remember it.
struct Marked {
    // zaehler identifies the display line in every update below; block goes into the log entries.
    std::int64_t zaehler = 0, block = 0;
    std::string sortKey, kasten, batch, flnrMkg, flnrMsc;
    std::string ep, fp, lp, hst, zz, ph;
};

// The marked lines of the view in grid order.
std::vector<Marked> markedLines(const db::ResultSet& lines) {
    std::vector<Marked> out;
    for (std::size_t r = 0; r < lines.rowCount(); ++r) {
        const auto l = lines[r];
        // Only lines whose MyCheck reads exactly "1" count as marked.
        if (l["MyCheck"].str() != "1") continue;
        Marked m;
        m.zaehler = l["Zaehler"].toInt();
        m.block = l["block"].toInt();
        m.sortKey = l["sort_fl"].str();
        m.kasten = l["kasten"].str();
        m.batch = l["batch"].str();
        m.flnrMkg = l["flnr_mkg"].str();
        m.flnrMsc = l["flnr_msc"].str();
        // The six analysis values are copied by column name so emptyAnalyses can log them.
        for (auto [field, column] : {std::pair{&m.ep, "ep"}, {&m.fp, "fp"}, {&m.lp, "lp"}, {&m.hst, "hst"}, {&m.zz, "zz"},
                                     {&m.ph, "ph"}})
            *field = l[column].str();
        out.push_back(std::move(m));
    }
    return out;
}

// The last four characters of a sort key: the bottle with its leading zeros.
std::string bottleText(const std::string& sortKey) { return sortKey.size() > 4 ? sortKey.substr(sortKey.size() - 4) : sortKey; }

}  // namespace

// Permission needs all three: the batch tab, write rights and an open display. The warning is
// shown only for the first two, so a closed display refuses silently.
bool ListCommands::allowed(bool onBatchTab) {
    if (onBatchTab && ctx_.canWrite() && review_.display().isOpen()) return true;
    if (!onBatchTab || !ctx_.canWrite()) ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
    return false;
}

void ListCommands::modeStep() {
    processing::Rebuild& r = review_.rebuild();
    // ReopenOnly becomes Full; every other mode, including Full itself, becomes Partial.
    r.setMode(r.mode() == processing::mode::ReopenOnly ? processing::mode::Full : processing::mode::Partial);
}

// ---- "Flasche löschen" ----

void ListCommands::deleteBottles(bool onBatchTab) {
    if (!allowed(onBatchTab)) return;
    foundation::BusyScope busy(ctx_.op);
    // The staging helper is created before the transaction starts, so its updates run inside it.
    Staging staging(ctx_);
    std::vector<foundation::LogEntry> log;
    {
        // All updates of the walk commit together; the log entries are collected meanwhile and
        // written only after the commit.
        db::Transaction tx(ctx_.db);
        std::vector<std::int64_t> unmark;
        std::vector<Marked> todo;
        for (Marked& m : markedLines(review_.display().lines())) {
            // An analysis-only line has no bottle to remove.
            if (m.kasten.find('(') != std::string::npos)
                unmark.push_back(m.zaehler);
            else
                todo.push_back(std::move(m));
        }
        // Analysis-only lines (crate in parentheses) just lose their mark and are not walked.
        staging.update(unmark, {{"MyCheck", "0"}});
        // Every marked line is treated (no cap on the selection); a line
        // without bottle ends the walk, the lines below it stay marked.
        for (const Marked& m : todo) {
            // The check is a text comparison, so an empty sort key or "0" ends the walk.
            if (!(m.sortKey > "0")) break;
            // A line without crate is logged under its batch instead.
            const std::string crate = m.kasten.empty() ? m.batch : m.kasten;
            const std::string bottle = bottleText(m.sortKey);
            // Bottle numbers are tested as text, so "" and "0" both count as no bottle.
            const bool sample = m.flnrMkg > "0", analysis = m.flnrMsc > "0";
            // Every entry is logged with category 70; the action code tells which of the three
            // cases ran.
            auto entry = [&](int action) { log.push_back({70, action, m.block, crate, bottle, " ", " ", ctx_.userNr}); };
            // With both bottles the copy keeps the analysis under "(crate)", so a later call
            // treats it as analysis-only through the '(' test above. The original line then loses
            // both bottles and all analysis values.
            if (sample && analysis) {
                entry(775);
                // The analysis lives on as a line of its own.
                staging.copyLine(m.zaehler, {{"ohr", std::nullopt},
                                             {"stnr", std::nullopt},
                                             {"tname", std::nullopt},
                                             {"flnr_mkg", std::nullopt},
                                             {"prd", std::nullopt},
                                             {"mtime", std::nullopt},
                                             {"sort_date", std::nullopt},
                                             {"kzaehl_mkg", std::nullopt},
                                             {"Sort_Stnr", std::nullopt},
                                             {"kzstnr", std::nullopt},
                                             {"fourier", std::nullopt},
                                             {"Bestaetigt", std::nullopt},
                                             {"status_mkg", "22"},
                                             {"AktionMSC", std::string(msc_action::Inserted)},
                                             {"MyCheck", "0"},
                                             {"kasten", "(" + crate + ")"}});
                ctx_.db.execute(stmt({"update work_anzeige_neu set status_mkg=99, mycheck=0, sort_fl=0, prkz=\"4\", mka=null, "
                                      "flnr_mkg=0, kasten=\"\", status_mkg=99, aktionmsc=\"\", aktionmkg=\"D\",",
                                      " lfdnr_msc=null, batch=null, flnr_msc=null, fp=null, lp=null, ep=null,",
                                      " zz=null, hst=null, ph=null, status_msc=0, kzaehl_msc=0, versteckt=0",
                                      " where zaehler=" + q(m.zaehler) + " and user_id=" + q(std::int64_t(ctx_.userNr))}));
            } else if (sample) {
                // With only a sample bottle, the bottle number goes to 0 and the crate is cleared;
                // the analysis side stays untouched.
                entry(750);
                ctx_.db.execute("update work_anzeige_neu set mycheck=0, sort_fl=0, prkz=\"4\", flnr_mkg=0, kasten=\"\", "
                                "status_mkg=99, aktionmsc=\"\", aktionmkg=\"D\" where zaehler=" +
                                q(m.zaehler) + " and user_id=" + q(std::int64_t(ctx_.userNr)));
            } else if (analysis) {
                entry(760);
                // With only an analysis bottle, flnr_mkg takes the bottle text and kasten the
                // crate (possibly the batch), and the analysis is marked "D".
                ctx_.db.execute("update work_anzeige_neu set mycheck=0, flnr_mkg=" + q(bottle) + ", kasten=" + q(crate) +
                                " , status_mkg=99, aktionmsc=\"D\", aktionmkg=\"\" where zaehler=" + q(m.zaehler) +
                                " and user_id=" + q(std::int64_t(ctx_.userNr)));
            } else {
                // Neither bottle: nothing to remove, the mark goes.
                staging.update(m.zaehler, {{"MyCheck", "0"}});
            }
        }
        tx.commit();
    }
    // The log entries are written only once the transaction has committed.
    for (const auto& e : log) ctx_.log.write(e);
    review_.display().reloadView();
    // The mode is left alone while it is SampleChanged.
    if (review_.rebuild().mode() != processing::mode::SampleChanged) modeStep();
}

// ---- "Zeile löschen" ----

void ListCommands::deleteLines(bool onBatchTab) {
    if (!allowed(onBatchTab)) return;
    std::vector<std::int64_t> keys;
    // Every marked line is taken, analysis-only lines included; nothing is skipped by its sort
    // key.
    for (const Marked& m : markedLines(review_.display().lines())) keys.push_back(m.zaehler);
    // Without its running numbers the line's rows are deleted by the write-back.
    Staging(ctx_).stage(keys, Side::Sample, mkg_action::LineRemoved,
                        {{"status_mkg", "99"},     {"MyCheck", "0"},         {"sort_fl", "0"},
                         {"prkz", "4"},            {"mka", std::nullopt},    {"flnr_mkg", "0"},
                         {"lfdnr_msc", std::nullopt}, {"lfdnr_mkg", std::nullopt}, {"batch", std::nullopt},
                         {"fp", std::nullopt},     {"lp", std::nullopt},     {"ep", std::nullopt},
                         {"zz", std::nullopt},     {"hst", std::nullopt},    {"ph", std::nullopt},
                         {"status_msc", "0"},      {"kzaehl_msc", "0"},      {"Versteckt", "0"}});
    // Unlike the other list commands, this one leaves the rebuild mode unchanged.
    review_.display().reloadView();
}

// ---- "MSC-Flaschen leeren" ----

void ListCommands::emptyAnalyses(bool onBatchTab) {
    if (!allowed(onBatchTab)) return;
    foundation::BusyScope busy(ctx_.op);
    std::vector<std::int64_t> unmark, empty;
    std::vector<foundation::LogEntry> log;
    // Every marked line is logged with its old six values, even one whose sort key later keeps it
    // from being emptied.
    for (const Marked& m : markedLines(review_.display().lines())) {
        // The old values go into the log before they are emptied.
        log.push_back({70, 730, m.block, m.kasten, bottleText(m.sortKey),
                       m.ep + "/" + m.fp + "/" + m.lp + "/" + m.hst + "/" + m.zz + "/" + m.ph + "/;", " ", ctx_.userNr});
        unmark.push_back(m.zaehler);
        // All marked lines lose their mark, but only those with a sort key above "0" get their
        // values emptied.
        if (m.sortKey > "0") empty.push_back(m.zaehler);
    }
    {
        db::Transaction tx(ctx_.db);
        Staging staging(ctx_);
        staging.update(unmark, {{"MyCheck", "0"}});
        staging.stage(empty, Side::Analysis, msc_action::Emptied,
                      {{"ep", ""}, {"fp", ""}, {"lp", ""}, {"hst", ""}, {"zz", ""}, {"ph", ""}});
        tx.commit();
    }
    for (const auto& e : log) ctx_.log.write(e);
    review_.display().reloadView();
    // The mode step always runs here, unlike in deleteBottles.
    modeStep();
}

// ---- "Leerflaschen erzeugen" ----

void ListCommands::createEmptyBottles(std::optional<std::int64_t> currentLine) {
    // Only write rights are checked: this command works without the batch tab and without asking
    // whether the display is open.
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return;
    }
    // Without a current line, or when readLine finds none (next check), the command ends without a
    // message.
    if (!currentLine) return;
    const db::ResultSet line = readLine(ctx_.db, ctx_.userNr, *currentLine);
    // The current line's crate then picks the update's targets: this operator's lines in that
    // crate with a sample bottle (flnr_mkg>0) and no analysis bottle. Each gets an analysis bottle
    // of the same number, the crate as batch and zeroed values.
    if (line.empty()) return;
    // Only this operator's lines: another workstation may show the same crate.
    ctx_.db.execute(stmt({"update work_anzeige_neu set aktionmsc=\"I\",",
                          " lfdnr_msc=null, flnr_msc=flnr_mkg, fp=0.00, lp=0.00, ep=0.00,",
                          " batch=kasten, zz=0, hst=0, ph=0, status_mkg=0, status_msc=0, kzaehl_msc=1, versteckt=0",
                          " where user_id=" + q(std::int64_t(ctx_.userNr)) +
                              " and flnr_mkg>0 and flnr_msc is null and kasten=" + q(line.at(0, "kasten").str())}));
    review_.display().reloadView();
}

// ---- "Grenzwerte bestätigen" ----

bool ListCommands::confirmLimits(std::optional<std::int64_t> currentLine, bool onBatchTab) {
    if (!allowed(onBatchTab)) return false;
    // A missing current line gives an empty result and so the same false as an unknown one.
    const db::ResultSet line = currentLine ? readLine(ctx_.db, ctx_.userNr, *currentLine) : db::ResultSet();
    if (line.empty()) return false;
    const std::string user = q(std::int64_t(ctx_.userNr)), block = q(line.at(0, "block").str());
    // Any line of the block with status_mkg from 21 to 98 blocks the acceptance.
    if (!ctx_.db.query(stmt({"select * from work_anzeige_neu", " where status_mkg<99 and status_mkg>20",
                             " and user_id=" + user + " and block=" + block}))
             .empty()) {
        ctx_.op.message(kUnassignedSamplesText, MessageKind::Warning);
        return false;
    }
    // Findings are status 16 to 20 or 11; the same WHERE text serves the select and the update, so
    // both hit the same lines.
    const std::string findings = stmt({" where status_mkg<99 and (status_mkg between 16 and 20 or status_mkg=11)",
                                       " and user_id=" + user + " and block=" + block});
    const db::ResultSet accepted = ctx_.db.query("select * from work_anzeige_neu" + findings);
    // The count message also appears when nothing is found, then reading 0.
    ctx_.op.message("Der Info-Status wurde für " + std::to_string(accepted.rowCount()) + " Probe(n) zurückgesetzt",
                    MessageKind::Info);
    if (!accepted.empty()) {
        // A line with a pending correction keeps it: the acceptance is kept
        // beside it and the write-back does both.
        ctx_.db.execute(stmt({"update work_anzeige_neu set aktionmkg=if(aktionmkg is null or aktionmkg=\"\", \"F\", aktionmkg),",
                              " Bestaetigt=\"1\", status_mkg=0" + findings}));
        // The log reads the accepted result fetched before the update, so each entry carries the
        // line's old status_mkg, not the 0 just written.
        for (std::size_t r = 0; r < accepted.rowCount(); ++r)
            ctx_.log.write({70, 770, line.at(0, "block").toInt(), accepted.at(r, "kasten").str(),
                            accepted.at(r, "flnr_mkg").str(), accepted.at(r, "status_mkg").str(), " ", ctx_.userNr});
        // farmsSetReady is set only when at least one finding was accepted.
        review_.farmsSetReady = true;
    }
    review_.display().reloadView();
    modeStep();
    // Returns true once the check passes, even with zero findings.
    return true;
}

}  // namespace palvorin::review
