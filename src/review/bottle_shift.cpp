// The bottle shift of one crate: checks, then the statements that set the
// crate's lines aside and pair them anew.
#include "review/bottle_shift.h"

#include "db/literal.h"
#include "db/transaction.h"
#include "processing/check_params.h"
#include "review/sample_change.h"
#include "review/sql_lines.h"
#include "review/staging.h"
#include "review/typed_values.h"

namespace palvorin::review {

using db::n;
using db::q;
using foundation::MessageKind;

// The scratch rows of the shift in work_temp (per user), never the checks' work_update.
constexpr int kShiftScratch = 555;

std::string BottleShift::title() const {
    return side_ == ShiftSide::Sample ? "Aufrücken von Flaschen innerhalb eines Kastens"
                                      : "Aufrücken von Flaschen innerhalb eines Batches";
}

// Shows the text as a warning and moves the cursor, then returns false so that each check can end
// with return refuse(...).
bool BottleShift::refuse(std::string_view text, ShiftFocus focus) {
    ctx_.op.message(text, MessageKind::Warning);
    focus_ = focus;
    return false;
}

// Clearing open_ first keeps the panel closed after any refusal. A crate view is one where the
// display has a chosen crate, so none of the fixed views counts.
bool BottleShift::open(ShiftSide side, std::optional<std::int64_t> currentLine, bool onBatchTab) {
    open_ = false;
    if (!onBatchTab || !ctx_.canWrite()) return refuse("Funktion nicht erlaubt", ShiftFocus::None);
    side_ = side;
    const bool crateView = !review_.display().chosenCrate().empty();
    const db::ResultSet line = currentLine ? readLine(ctx_.db, ctx_.userNr, *currentLine) : db::ResultSet();
    if (side == ShiftSide::Sample) {
        if (!crateView) return refuse(kSampleCrateViewText, ShiftFocus::ViewSelector);
        // The line is refused when its crate is shown in parentheses or its sample bottle number
        // is not above zero; build() puts placeholders in parentheses. This side checks the view
        // before the line, while the analysis side checks the line first, so the same situation
        // can give a different text.
        if (line.empty() || line.at(0, "kasten").str().find('(') != std::string::npos || line.at(0, "flnr_mkg").toInt() <= 0)
            return refuse(kNoBottleHereText, ShiftFocus::Grid);
        // Bottles numbered from this one on are the ones the shift moves.
        first_ = line.at(0, "flnr_mkg").toInt();
    } else {
        // The analysis bottle is compared as text: an empty field or "0" fails, and "7" passes.
        if (line.empty() || !(line.at(0, "flnr_msc").str() > "0")) return refuse(kNoBottleHereText, ShiftFocus::Grid);
        if (!crateView) return refuse(kAnalysisCrateViewText, ShiftFocus::ViewSelector);
        first_ = line.at(0, "flnr_msc").toInt();
    }
    open_ = true;
    focus_ = ShiftFocus::NewNumber;
    return true;
}

// Only a whole number below the first bottle is refused. The first bottle's own number passes and
// later gives an offset of 0. On success the cursor goes on to "Übernehmen".
bool BottleShift::checkNewNumber(std::string_view text) {
    const auto to = wholeNumber(text);
    if (!to) return refuse("Kein numerischer Wert", ShiftFocus::NewNumber);
    if (*to < first_) return refuse(kNotGreaterText, ShiftFocus::NewNumber);
    focus_ = ShiftFocus::Apply;
    return true;
}

bool BottleShift::apply(std::string_view text) {
    if (!open_ || !checkNewNumber(text)) return false;
    // checkNewNumber has just accepted the text, so the parse is not empty here. A first bottle of
    // 12 and a new number of 15 give an offset of 3.
    const long long offset = *wholeNumber(text) - first_;
    SampleDisplay& display = review_.display();
    const std::string crate = display.chosenCrate();
    // The highest bottle of the side in the view (not merely the last line,
    // which may belong to the other side).
    const std::string column = side_ == ShiftSide::Sample ? "flnr_mkg" : "flnr_msc";
    long long last = 0;
    for (std::size_t r = 0; r < display.lines().rowCount(); ++r)
        last = std::max<long long>(last, display.lines().at(r, column).toInt());
    // A crate size that is not a whole number counts as 999. With a highest bottle of 40, an
    // offset of 3 and a crate size of 42, the shift is refused because 43 > 42.
    const long long crateSize = wholeNumber(display.crateSize()).value_or(999);
    if (last + offset > crateSize)
        return refuse("Durch diese Änderung wird die letzte Flaschennummer " + std::to_string(last + offset) +
                          " größer als die Vorgabe der Kastengrösse " + std::to_string(crateSize),
                      ShiftFocus::NewNumber);
    const std::int64_t block = display.block().value_or(0);
    {
        // All statements of the shift are committed together in one transaction.
        db::Transaction tx(ctx_.db);
        shift(crate, offset);
        tx.commit();
    }
    ctx_.log.write({70, side_ == ShiftSide::Sample ? 710 : 720, block, crate, std::to_string(first_),
                    std::to_string(first_ + offset), " ", ctx_.userNr});
    // The panel closes and the view is reloaded only after the commit, so the grid then shows the
    // newly paired lines.
    open_ = false;
    focus_ = ShiftFocus::None;
    display.reloadView();
    return true;
}

void BottleShift::shift(const std::string& crate, long long offset) {
    const std::string user = q(std::int64_t(ctx_.userNr)), userN = n(ctx_.userNr);
    const std::string from = q(std::int64_t(first_));
    // Only the moved side gets the offset, and the other side adds 0. For a sample shift by 3, S
    // is 3 and A is 0, so old sample bottle 12 meets analysis bottle 15.
    const std::string S = n(side_ == ShiftSide::Sample ? offset : 0), A = n(side_ == ShiftSide::Analysis ? offset : 0);
    // Analyses that meet no sample: "M"/"Y" when the first moved analysis
    // lands on a bottle the analyser delivered, else "I"/"X".
    std::string mscCode = "M", mkgCode = "Y";
    // The codes are used only for analysis-only lines. For an analysis shift they start as I/X.
    // They turn to M/Y when the display holds a row of this crate at the target bottle whose
    // lfdnr_msc is at most 100000; the first matching row decides.
    if (side_ == ShiftSide::Analysis) {
        mscCode = "I";
        mkgCode = "X";
        const db::ResultSet& lines = review_.display().lines();
        for (std::size_t r = 0; r < lines.rowCount(); ++r)
            if (lines.at(r, "flnr_msc").toInt() == first_ + offset && lines.at(r, "batch").str() == crate &&
                !lines.at(r, "lfdnr_msc").isNull()) {
                if (lines.at(r, "lfdnr_msc").toInt() <= 100000) {
                    mscCode = "M";
                    mkgCode = "Y";
                }
                break;
            }
    }
    auto exec = [&](const std::string& sql) { ctx_.db.execute(sql); };
    // The hiding step below marks a line when either of its bottles is at or above the first
    // bottle, so such lines are paired again as well. The three inserts read only these hidden
    // rows, and scratch restricts the left-joined work_temp rows to this shift's id and user.
    const std::string scratch = " and a.pruef_id=" + n(kShiftScratch) + " and a.user_id=" + userN;

    // The lines of the crate from the first bottle on are set aside ...
    exec(stmt({"update work_anzeige_neu", " set versteckt=\"A\"",
               " where user_id=" + user + " and ((kasten=" + q(crate) + " or batch=" + q(crate) + ") and",
               " (flnr_msc>=" + from + " or flnr_mkg>=" + from + "))", " and versteckt=\"0\""}));
    // ... a sample and an analysis that meet at their new numbers become one line ...
    exec(stmt({"insert into work_anzeige_neu(block,user_id,lfdnr_mkg,ohr, kasten,",
               "flnr_mkg, batch, flnr_msc, sort_fl,lfdnr_msc,fp,ep,lp,zz,hst,ph,prd,mtime,stnr,mka,",
               " kzaehl_mkg,kzaehl_msc,status_mkg,status_msc,aktionmsc,aktionmkg,kommentar,",
               " tname,sort_date,prkz,MFR,kzstnr,Sort_Stnr,fourier,Bestaetigt)",
               " (select a.block, " + userN + " as user_id,a.lfdnr_mkg,a.ohr, a.kasten,",
               " a.flnr_mkg+" + S + ", b.batch, b.flnr_msc+" + A + ",",
               " concat(a.kasten, lpad(a.flnr_mkg+" + S + ",4,\"0\")) as sort_fl,", " b.lfdnr_msc,", " b.fp, b.ep,",
               " b.lp, b.zz, b.hst, b.ph,",
               " a.prd, a.mtime, a.stnr,a.mka,a.kzaehl_mkg,b.kzaehl_msc,0 ,0 , \"M\" , \"M\", b.kommentar,",
               " a.tname, a.sort_date, a.prkz, a.MFR, a.kzstnr, a.Sort_Stnr, b.fourier, a.Bestaetigt",
               " from work_anzeige_neu a, work_anzeige_neu b",
               " where a.user_id=" + user + " and b.user_id=" + user + " and a.versteckt=\"A\" and b.versteckt=\"A\" and a.flnr_mkg+" +
                   S + "=b.flnr_msc+" + A,
               " order by a.sort_fl)"}));
    // ... an analysis that meets no sample becomes an analysis-only line ...
    exec("delete from work_temp where pruef_id=" + n(kShiftScratch) + " and user_id=" + userN);
    // The scratch is emptied just before it is filled, so rows from an earlier run cannot match.
    // It holds the old sample numbers from the first bottle on. The left join adds S to them, so
    // an analysis whose new number meets a shifted sample is left out below.
    exec(stmt({"insert into work_temp(pruef_id, flasche, user_id)",
               " (select " + n(kShiftScratch) + ", flnr_mkg, " + userN + " from work_anzeige_neu",
               " where user_id=" + user + " and versteckt=\"A\" and flnr_mkg>=" + from + ")"}));
    // Hidden analysis rows with a null fp produce no line here. An analysis left alone gets its
    // batch in parentheses as crate, status_mkg 22 and a zero sort_date.
    exec(stmt({"insert into work_anzeige_neu(block,user_id,lfdnr_mkg, kasten,batch,",
               " flnr_msc, sort_fl,lfdnr_msc,fp,ep,lp,zz,hst,ph,kzaehl_mkg,kzaehl_msc,aktionmsc,aktionmkg,",
               " kommentar,fourier,status_mkg,status_msc,MFR,sort_date)",
               " (select b.block, " + userN + " as user_id, null as lfdnr_mkg,",
               " concat(\"(\",b.batch,\")\") as kasten, b.batch, b.flnr_msc+" + A + ",",
               " concat(b.batch, lpad(b.flnr_msc+" + A + ",4,\"0\")) as sort_fl,", " b.lfdnr_msc,", " b.fp, b.ep,",
               " b.lp, b.zz, b.hst, b.ph, 0 as kzaehl_mkg,1 as kzaehl_msc, " + q(mscCode) + " as aktionmsc, " + q(mkgCode) +
                   " as aktionmkg,",
               " b.kommentar, b.fourier, 22, b.status_msc, \"2\", \"0000-00-00 00:00:00\"",
               " from work_anzeige_neu b left join work_temp a on a.flasche+" + S + "=b.flnr_msc+" + A + scratch,
               " where b.user_id=" + user + " and b.versteckt=\"A\" and a.pruef_id is null and b.fp is not null)"}));
    // ... and a sample that meets no analysis a sample-only line.
    exec("delete from work_temp where pruef_id=" + n(kShiftScratch) + " and user_id=" + userN);
    // The scratch is refilled, after its sample rows were removed, with the old analysis numbers
    // from the first bottle on.
    exec(stmt({"insert into work_temp(pruef_id, flasche, user_id)",
               " (select " + n(kShiftScratch) + ", flnr_msc, " + userN + " from work_anzeige_neu",
               " where user_id=" + user + " and versteckt=\"A\" and flnr_msc>=" + from + ")"}));
    // Only hidden lines with a non-empty ohr become sample-only lines. Such a line gets status 22
    // on both sides and aktionmkg "H".
    exec(stmt({"insert into work_anzeige_neu(block,user_id,lfdnr_mkg,ohr, kasten,batch,",
               "flnr_mkg, sort_fl,lfdnr_msc,prd,mtime,stnr,mka,kzaehl_mkg,kzaehl_msc, aktionmsc,aktionmkg, status_msc,status_mkg,",
               " tname,sort_date,prkz,MFR,kzstnr,Sort_Stnr,Bestaetigt)",
               " (select a.block, " + userN + " as user_id,a.lfdnr_mkg,a.ohr,",
               " a.kasten, a.batch, a.flnr_mkg+" + S + ", ",
               " concat(a.kasten, lpad(a.flnr_mkg+" + S + ",4,\"0\")) as sort_fl,", " null,",
               " a.prd, a.mtime, a.stnr, a.mka,1 as kzaehl_mkg,0 as kzaehl_msc, \"M\" as aktionmsc, \"H\" as aktionmkg, 22 as "
               "status_msc, 22 as status_mkg,",
               " a.tname, a.sort_date, a.prkz, a.MFR, a.kzstnr, a.Sort_Stnr, a.Bestaetigt",
               " from work_anzeige_neu a left join work_temp b on a.flnr_mkg+" + S + "=b.flasche+" + A +
                   " and b.pruef_id=" + n(kShiftScratch) + " and b.user_id=" + userN,
               " where a.user_id=" + user + " and a.versteckt=\"A\" and b.pruef_id is null and ohr<>\"\")"}));
    // The hidden originals are deleted last, after all three inserts have read them. A hidden row
    // that produced no new line is gone after this step.
    exec(stmt({" delete from work_anzeige_neu", " where user_id=" + user + " and versteckt=\"A\""}));
    exec("delete from work_temp where pruef_id=" + n(kShiftScratch) + " and user_id=" + userN);
    // The lines were replaced, so repeated ear tags are marked again when that check is switched
    // on.
    if (processing::readCheckParams(ctx_.db).duplicateEarTags) review_.display().markDuplicateEarTags();
}

}  // namespace palvorin::review
