// The print lines of an export run in work_anzeige_print.
#include <initializer_list>
#include <string_view>

#include "db/literal.h"
#include "export/preparation.h"

namespace palvorin::exporting {

using db::n;
using db::q;

namespace {

// Joins the fragments with a newline between each pair and none at either end: L({"a", "b"}) gives
// "a\nb"; an empty list gives "".
std::string L(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (auto l : lines) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

}  // namespace

// For each farm and block: three inserts of untagged lines for this user, then updates that
// bracket some lines, tag the lines with the day and counter, and mark lines without a stall
// number; the later steps depend on the earlier ones.
void writePrintLines(foundation::Context& ctx, const std::string& dayTag) {
    db::Connection& db = ctx.db;
    // One row per farm and block: a farm with two blocks in the run gets
    // the lines of both.
    const auto farms = db.query(L({"select btr.fax, exp.sort_block, exp.sort_edvnr from stamm_adr btr, work_export exp",
                                   " where btr.edvnr=exp.sort_edvnr and (btr.art=\"1\" or btr.art=\"F\")",
                                   " and exp.sort_enti=1 and exp.sort_satzart=2",
                                   " group by btr.bs, btr.ae, exp.sort_block"}));
    // With no farm in the run nothing is written and no counter is read.
    if (farms.empty()) return;
    const std::string user = n(ctx.userNr);
    // The counter of the day runs over every user's exports: an export
    // print and its deletion take exactly this run's lines. Exports take the
    // server's export lock one at a time, so two runs never share a number.
    const auto last = db.query("select max(tagzaehler) from work_anzeige_print where exporttag=" + q(dayTag) +
                               " and tagzaehler>=0");
    // One past the day's highest counter, or 0 when the day has none yet (no row, or a NULL
    // maximum): with a highest counter of 4 this run uses 5. Rows with a negative counter are left
    // out of the maximum.
    const std::int64_t counter = last.empty() || last.at(0, 0).isNull() ? 0 : last.at(0, 0).toInt() + 1;
    // The lines of this run of this user are the ones not tagged yet.
    const std::string mine = " and user_id=" + user + " and exporttag is null";

    for (const auto& f : farms.rows()) {
        const std::string fax = f[0].str();
        // The block is quoted once and spliced into every statement of this farm.
        const std::string block = q(f[1].str());
        const std::string edvnr = f[2].str();
        // Sample lines paired with their analysis lines (crate equals batch and same field
        // number), both with status below 25. PDatum digits 7–8, 5–6 and 1–4 become prd with dots;
        // sort_date is "YYYY-MM-DD hh:mm:ss" built from PDatum and mtime; sort_fl is the crate
        // followed by the field number padded to four digits (crate 12, field 7 gives "120007").
        // fp, ep, lp and phid are divided by 100.
        db.execute(L({"insert into work_anzeige_print (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,"
                      "mka,sort_date,sort_fl,status_mkg,kzaehl_mkg,lfdnr_msc,batch,flnr_msc,fp,ep,lp,zz,hst,ph,status_msc,"
                      "kzaehl_msc,kommentar,sort_stnr,prkz,sort_bs_ae)",
                      " (select a.block, " + user + " as user_id, a.lfdnr as lfdnr_mkg, a.ohr, a.stnr, tname, a.kasten, "
                      "a.flnr as flnr_mkg,",
                      " concat(substring(a.PDatum,7,2),\".\",substring(a.PDatum,5,2),\".\",substring(a.PDatum,1,4)) as prd,",
                      " concat(substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as mtime, "
                      "a.mka,",
                      " concat(substring(a.PDatum,1,4),\"-\",substring(a.PDatum,5,2),\"-\",substring(a.PDatum,7,2),\" \", "
                      "substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as sort_date , "
                      "concat(a.kasten,lpad(a.flnr,4,\"0\")) as sort_fl,",
                      " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg,",
                      " b.lfdnr as lfdnr_msc, b.batch, b.flnr as flnr_msc, b.fp/100 as fp,",
                      " b.ep/100 as ep,",
                      " b.lp/100 as lp, b.zz, b.hst, b.phid/100, b.status as status_msc, 1 as kzaehl_msc,b.kommentar, "
                      "a.stnr, a.prkz, concat(lpad(a.bnbs, \"15\",\" \"),lpad(a.ae, \"2\",\" \"))",
                      " from work_mkg a, work_msc b",
                      " where a.block=" + block +
                          " and a.status<25 and b.status<25 and a.kasten=b.batch and a.flnr=b.flnr)"}));
        // Sample lines without analysis columns: status 30 or more, status 25 except field number
        // 998, or status 22 with status_fla 0.
        db.execute(L({"insert into work_anzeige_print (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,"
                      "mka,sort_date,sort_fl,status_mkg,kzaehl_mkg,sort_stnr,prkz,sort_bs_ae)",
                      " (select a.block, " + user + " as user_id, a.lfdnr as lfdnr_mkg, a.ohr, a.stnr, tname, a.kasten, "
                      "a.flnr as flnr_mkg,",
                      " concat(substring(a.PDatum,7,2),\".\",substring(a.PDatum,5,2),\".\",substring(a.PDatum,1,4)) as prd,",
                      " concat(substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as mtime, "
                      "a.mka,",
                      " concat(substring(a.PDatum,1,4),\"-\",substring(a.PDatum,5,2),\"-\",substring(a.PDatum,7,2),\" \", "
                      "substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as sort_date , "
                      "concat(a.kasten,lpad(a.flnr,4,\"0\")) as sort_fl,",
                      " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg, a.stnr, a.prkz, concat(lpad(a.bnbs, "
                      "\"15\",\" \"),lpad(a.ae, \"2\",\" \"))",
                      " from work_mkg a",
                      " where a.block=" + block +
                          " and (a.status>=30 or (a.status=25 and flnr<>998) or (a.status=22 and status_fla=0)))"}));
        // Analysis lines with status 25 for each crate already inserted for this block by this
        // user and still untagged. The query reads work_anzeige_print itself, so it must follow
        // the two inserts above. The sample columns stay empty, with status_mkg 25 and kzaehl_mkg
        // 0; distinct keeps one line per matching analysis even when a crate has several sample
        // lines.
        db.execute(L({"insert into work_anzeige_print (block,user_id,sort_fl,status_mkg,kzaehl_mkg,lfdnr_msc,batch,flnr_msc,"
                      "fp,ep,lp,zz,hst,ph,status_msc,kzaehl_msc,kommentar,sort_stnr,prkz, sort_bs_ae)",
                      " (select distinct a.block, " + user + " as user_id, concat(b.batch,lpad(b.flnr,4,\"0\")) as sort_fl,",
                      " 25 as status_mkg, 0 as kzaehl_mkg,",
                      " b.lfdnr as lfdnr_msc, b.batch, b.flnr as flnr_msc, b.fp/100 as fp,",
                      " b.ep/100 as ep,",
                      " b.lp/100 as lp, b.zz, b.hst, b.phid/100, b.status as status_msc, 1 as kzaehl_msc,b.kommentar,a.stnr, "
                      "a.prkz, a.sort_bs_ae",
                      " from work_anzeige_print a, work_msc b",
                      " where a.block=" + block + " and a.kasten=b.batch and b.status=25 and a.user_id=" + user +
                          " and a.exporttag is null)"}));
        // Only this run's lines of this farm: earlier lines keep their brackets.
        db.execute(L({"update work_anzeige_print",
                      " set kasten=concat(\"(\",kasten,\")\"), flnr_mkg=null, prd=null, mtime=null",
                      " where block=" + block + mine + " and ((status_mkg=22 and kzaehl_mkg=0) or status_mkg=5 and flnr_mkg=0)"}));
        // Tags every untagged line of this block and user with the day, the counter (stored as a
        // quoted text), the farm's EDVNR and fax, and tkenn "1". From here these lines fall
        // outside `mine`, so they cannot be taken into later statements that use it.
        db.execute(L({"update work_anzeige_print set exporttag=" + q(dayTag) + ", tagzaehler=" + q(std::to_string(counter)) + ",",
                      " edvnr=" + q(edvnr) + ", fax=" + q(fax) + ", tkenn=" + q("1"),
                      " where block=" + block + mine}));
        // Selects by day and counter rather than by `mine`, because the lines are tagged already.
        // A stall number compared as text not above "0", or NULL, gets sort_stnr 99999.
        db.execute(L({"update work_anzeige_print set sort_stnr=99999",
                      " where block=" + block + " and user_id=" + user + " and exporttag=" + q(dayTag) +
                          " and tagzaehler=" + q(std::to_string(counter)) + " and (stnr<=\"0\" or stnr is null)"}));
    }
}

}  // namespace palvorin::exporting
