// The server-side steps of an export run, composed as the statements read.
#include "export/preparation.h"

#include <initializer_list>
#include <string_view>

#include "db/literal.h"

namespace palvorin::exporting {

using db::n;
using db::q;

namespace {

using db::L;

// Conditions of the farm lines.
constexpr std::string_view kExported = "btr.export=1 and btr.edvnr=adr.edvnr and adr.host=\"J\"";
// When par.nachkgetrennt is "J", follow-up farms (prkna N, T or O) are left out. When it is "N",
// every farm qualifies.
constexpr std::string_view kNotFollowUp =
    "((btr.prkna<>\"N\" and btr.prkna<>\"T\" and btr.prkna<>\"O\" and par.nachkgetrennt=\"J\") or "
    "par.nachkgetrennt=\"N\")";
constexpr std::string_view kNoConversion = "btr.ausg_umrech=\"F\"";
// Left-padding with spaces makes the numbers sort by length first: betrieb "42" sorts before
// "123", because a space orders before a digit.
constexpr std::string_view kOrder = "\n order by lpad(btr.betrieb,15,\" \"), lpad(btr.ae,2,\" \")";

// adr.ausbetr > " " selects addresses with a non-blank value, limited to farms without conversion.
std::string ownCopy() { return "(adr.ausbetr>\" \") and " + std::string(kNoConversion); }
std::string followUp() { return "btr.prkna > \" \" and btr.prkna in (\"N\", \"T\", \"O\")"; }

// Builds one insert-select of farm lines of sort kind art into work_export. Kinds 20 and 30 take
// edvnr, bs and ae from stamm_adr, other kinds from work_betriebe. Kind 20 gets child record type
// "06" and the rest get "33", and only kind 30 carries prkna. The where text must bring its own
// join conditions and order clause.
std::string farmLines(int art, const std::string& fields, const std::string& where) {
    const bool farmFile = art == 20 || art == 30;
    const std::string a = std::to_string(art);
    return L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
              "satzart_child, bs_child, ae_child, schart_child, prd_child" +
                  std::string(art == 30 ? ", prkna" : "") + ", daten)",
              " (select " + a + " as art, btr.block, " + (farmFile ? "adr" : "btr") + ".edvnr, concat(lpad(" +
                  (farmFile ? "adr.bs" : "btr.betrieb") + ", \"15\",\" \"),lpad(" + (farmFile ? "adr" : "btr") +
                  ".ae, \"2\",\" \")), 2 as satzart, 1 as enti, \"" + (art == 20 ? "06" : "33") +
                  "\" as satzart_child, btr.betrieb, btr.ae, 1 as schart, date_format(btr.prd,\"%Y%m%d\") as prd_child," +
                  (art == 30 ? " btr.prkna," : ""),
              " concat(\"VN880001\"," + fields,
              " ) as daten",
              " from work_betriebe btr, stamm_adr adr, paramverarb par",
              " where " + where + ")"});
}

}  // namespace

// Nine statements, each followed by one gauge step. The order matters: export marks come first
// because the later updates filter on export=1.
void markFarms(db::Connection& db, Gauge& gauge) {
    db.execute(L({"update work_betriebe a, work_batch_neu b",
                  " set a.export=1",
                  " where a.block=b.block and a.edvnr=b.edvnr and b.status_betr<=0 and b.zeile1=1 and a.prkna<>\"H\" "
                  "and (a.bhv1<>\"B\" or a.bhv1 is null)"}));
    gauge.step();
    // Pairs an "RB" row with an "RE" row of the same block and edvnr. The RE animal count is added
    // to RB, and both prkna values are cleared, so the pair is no longer treated as RB.
    db.execute(L({"update work_betriebe a, work_betriebe b",
                  " set a.anz_tr=a.anz_tr+b.anz_tr, a.prkna=\"\", b.prkna=\"\"",
                  " where a.block=b.block and a.edvnr=b.edvnr and a.prkna=\"RB\" and b.prkna=\"RE\" and a.export=1 "
                  "and b.export=1"}));
    gauge.step();
    // Because the previous step cleared paired RB rows, only an RB without its RE partner is
    // skipped here, along with "N" farms.
    db.execute(L({"update work_betriebe a, stamm_adr b",
                  " set b.lpnr=a.pnr, b.lgemelk=a.gemelk, b.lamza=a.mba, b.lamzm=a.mbm, b.lanztr=a.anz_tr, "
                  "b.lanzgem=a.anz_gem, b.lanzproben=a.anz_pr, b.lpmdat=a.prd,",
                  " b.lverdat=date_format(sysdate(),\"%d.%m.%Y %T\"), b.prm_orig=\"\", b.prs_orig=\"\", "
                  "b.pri_orig=\"\", b.mfr_orig=\"\", b.agemelk=\"\", b.amzm=\"\",",
                  " b.amza=\"\", b.aanzgem=null, b.aanztr=null, b.aanzproben=null, b.apmdat=\"\"",
                  " where a.edvnr=b.edvnr and export=1 and prkna<>\"N\" and prkna<>\"RB\""}));
    gauge.step();
    db.execute(L({"update work_betriebe a, stamm_adr b", " set a.ausg_ziege=\"T\"",
                  " where a.edvnr=b.edvnr and b.ziege=\"J\" and a.export=1"}));
    gauge.step();
    // Resetting every row to "F" first means each farm has a defined value before the "T"
    // conditions are applied.
    db.execute(L({"update work_betriebe a", " set ausg_umrech=\"F\""}));
    gauge.step();
    db.execute(L({"update work_betriebe a", " set ausg_umrech=\"T\"",
                  " where prs=\"G\" or prs=\"P\" or prs=\"U\" or prs=\"T\" or prs=\"M\" or mfr=\"R\" or "
                  "ausg_ziege=\"T\" or ausg_gmlp=\"T\"",
                  " or (prs=\"N\" and mfr=\"3\")"}));
    gauge.step();
    // Blocks having a sample with prs "N" and mfr "3" are recorded under marker 850, which the
    // next update joins on.
    db.execute(L({"insert into work_update(block,pruef_id)", " (select distinct block, 850 as pruef_id",
                  " from work_mkg", " where prs=\"N\" and mfr=\"3\")"}));
    gauge.step();
    db.execute(L({"update work_betriebe a, work_update b", " set ausg_umrech=\"T\"",
                  " where a.block=b.block and a.ausg_umrech=\"F\" and a.export=1 and b.pruef_id=850"}));
    gauge.step();
    // Because umrech and rueck differ here, the concatenation is "FT" or "TF", and the replaces
    // leave umrech's letter. For example, umrech "T" and rueck "F" give "TF", which becomes "T".
    db.execute(L({"update work_betriebe a, paramverarb b",
                  " set a.ausg_rueck=replace(replace(concat(a.ausg_umrech,a.ausg_rueck),\"FT\",\"F\"),\"TF\",\"T\")",
                  " where ((a.ausg_umrech=\"T\" and b.ausgabe=\"J\") or a.ausg_rueck=\"T\" ) and a.ausg_umrech <> "
                  "a.ausg_rueck and a.export=1"}));
    gauge.step();
}

// Twelve gauge steps in all. Optional kinds still step the gauge, so the positions after this call
// do not depend on the flags.
void assembleLines(db::Connection& db, const ExportDictionary& dict, bool internalOutput, bool separateFollowUp,
                   Gauge& gauge) {
    db.execute(L({"update work_betriebe a, stamm_adr b", " set a.betrieb=b.bs, a.schart=1",
                  " where a.edvnr=b.edvnr and a.export=1"}));
    gauge.step();
    // Fetched once and shared by every farm-line kind.
    const std::string farmFields = dict.fieldList("880001", true) + "\n";
    const std::string exported(kExported), notFollowUp(kNotFollowUp), order(kOrder);
    db.execute(farmLines(10, farmFields, exported + " and " + notFollowUp + order));
    gauge.step();
    // Kind 11 is built only for internal output; the step after it runs either way.
    if (internalOutput)
        db.execute(farmLines(11, farmFields, exported + " and " + notFollowUp + " and " + std::string(kNoConversion) + order));
    gauge.step();
    db.execute(farmLines(20, farmFields, exported + " and " + notFollowUp + " and " + ownCopy() + order));
    gauge.step();
    if (separateFollowUp) db.execute(farmLines(30, farmFields, exported + " and (" + followUp() + ")" + order));
    gauge.step();

    // The animal, dated and result lines join the farm lines. Read from a copy
    // of them, the inserts need not first set aside everything they read from
    // work_export itself (the same lines, a third less time at 100,000 samples).
    db.execute("drop temporary table if exists export_farmlines");
    // Holds only the farm lines (sort_enti 1). The index on block and entity serves the joins of
    // the inserts below.
    db.execute("create temporary table export_farmlines (key ix_farmlines_block (sort_block, sort_enti))\n"
               " select * from work_export where sort_enti=1");

    // Animal lines of every farm line. The farm row is the one the farm line
    // came from: a block with two farm rows must not double its animals.
    db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                  "sort_oma, mkg_id, msc_id, daten)",
                  " (select exp.sort_art, exp.sort_block, exp.sort_edvnr, exp.sort_bs_ae, 2 as satzart, "
                  "exp.satzart_child, mkg.ohr, mkg.blockid as mkg_id, msc.blockid as msc_id,",
                  " concat(\"VN8800\",exp.satzart_child," + dict.fieldList("880033", true) + "\n ) as daten",
                  " from export_farmlines exp, work_mkg mkg, work_msc msc, work_betriebe btr",
                  " where exp.sort_block=mkg.block and mkg.kasten=msc.batch and mkg.flnr=msc.flnr and "
                  "mkg.entity=880033 and mkg.flnr<>995",
                  " and exp.sort_enti=1 and btr.block=mkg.block and btr.edvnr=exp.sort_edvnr)"}));
    gauge.step();
    // Animal lines of samples with status 99. There is no work_msc join, so these get the
    // dictionary's other field list and no msc_id.
    db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                  "sort_oma, mkg_id, daten)",
                  " (select exp.sort_art, exp.sort_block, exp.sort_edvnr, exp.sort_bs_ae, 2 as satzart, "
                  "exp.satzart_child, mkg.ohr, mkg.blockid as mkg_id,",
                  " concat(\"VN8800\",exp.satzart_child," + dict.fieldList("880033", false) + "\n ) as daten",
                  " from export_farmlines exp, work_mkg mkg, work_betriebe btr",
                  " where exp.sort_block=mkg.block and mkg.entity=880033 and mkg.status=99",
                  " and exp.sort_enti=1 and btr.block=mkg.block and btr.edvnr=exp.sort_edvnr)"}));
    gauge.step();
    // Entity-22 lines are built only for kind 10 farm lines and require a matching work_msc
    // bottle.
    db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                  "sort_oma, mkg_id, msc_id, daten)",
                  " (select exp.sort_art, exp.sort_block, exp.sort_edvnr, exp.sort_bs_ae, 2 as satzart, \"22\" as "
                  "enti, mkg.ohr, mkg.blockid as mkg_id, msc.blockid as msc_id,",
                  " concat(\"VN880022\"," + dict.fieldList("880022", true) + "\n ) as daten",
                  " from export_farmlines exp, work_mkg mkg, work_msc msc",
                  " where exp.sort_block=mkg.block and mkg.kasten=msc.batch and mkg.flnr=msc.flnr and "
                  "mkg.entity=880022 and exp.sort_art=10 and exp.sort_enti=1)"}));
    gauge.step();
    // Status-99 entity-22 lines for kinds 10 and 11, one statement and one gauge step each.
    for (const int art : {10, 11}) {
        db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                      "sort_oma, mkg_id, daten)",
                      " (select exp.sort_art, exp.sort_block, exp.sort_edvnr, exp.sort_bs_ae, 2 as satzart, \"22\" as "
                      "enti, mkg.ohr, mkg.blockid as mkg_id,",
                      " concat(\"VN880022\"," + dict.fieldList("880022", false) + "\n ) as daten",
                      " from export_farmlines exp, work_mkg mkg",
                      " where exp.sort_block=mkg.block and mkg.entity=880022 and mkg.status=99 and exp.sort_art=" +
                          n(art) + " and exp.sort_enti=1)"}));
        gauge.step();
    }
    // Entity-81 lines need additional fields for the bottle, and only kind 10 farm lines get them.
    // Its gauge step comes after the copy is dropped.
    db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                  "sort_oma, daten)",
                  " (select exp.sort_art, exp.sort_block, exp.sort_edvnr, exp.sort_bs_ae, 2 as satzart, \"81\" as "
                  "enti, mkg.ohr, ",
                  " concat(\"VN880081\"," + dict.fieldList("880081", true) + "\n ) as daten",
                  " from export_farmlines exp, work_mkg mkg, work_msc msc, work_betriebe btr, work_msc_zusatzfelder msczu",
                  " where exp.sort_block=mkg.block and mkg.kasten=msc.batch and mkg.flnr=msc.flnr and "
                  "mkg.entity=880033 and mkg.flnr<>995",
                  " and msc.batch=msczu.batch_msc and msc.flnr=msczu.flasche and exp.sort_enti=1 and exp.sort_art=10 "
                  "and btr.block=mkg.block and btr.edvnr=exp.sort_edvnr)"}));
    // Dropped only after its last reader, so the temporary copy does not outlive the assembly.
    db.execute("drop temporary table if exists export_farmlines");
    gauge.step();
    // The definition text depends on the entity key alone: the lines are made
    // distinct before it is joined (the same rows, without sorting long texts).
    db.execute(L({"insert into work_export (sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_satzart, sort_enti, "
                  "daten)",
                  " (select a.sort_art, a.sort_block, a.sort_edvnr, a.sort_bs_ae, 1 as satzart, a.sort_enti, b.daten",
                  " from (select distinct sort_art, sort_block, sort_edvnr, sort_bs_ae, sort_enti from work_export) a, "
                  "aded_ddeddi_header_exp b",
                  " where a.sort_enti=b.id and b.appl_id=1)"}));
    gauge.step();
}

// First records every data line's ids (satzart 2, entity other than 1) under this run's stamp. An
// edvnr that then has two or more distinct stamps gets its smallest stamp recorded under marker
// 880, and the rows of that stamp are deleted. With stamps S1 < S2, the S1 rows go. Only the
// smallest stamp is removed per run.
void recordForRearchiving(db::Connection& db, const std::string& stamp, Gauge& gauge) {
    db.execute(L({"insert into rearchiv_neu", " (select distinct b.sort_edvnr, b.mkg_id, b.msc_id, " + q(stamp) +
                                                  " as export",
                  " from work_export b", " where b.sort_enti<>1 and sort_satzart=2)"}));
    gauge.step();
    db.execute(L({"insert into work_update (block, pruef_id, kasten, checkdata)",
                  " (select edvnr, 880 as pruef_id, min(export), count(distinct edvnr, export) as anzahl",
                  " from rearchiv_neu", " group by edvnr", " having anzahl>1)"}));
    gauge.step();
    db.execute(L({"delete rearchiv_neu from rearchiv_neu , work_update",
                  " where rearchiv_neu.edvnr=work_update.block and rearchiv_neu.export=work_update.kasten and "
                  "work_update.pruef_id=880"}));
    gauge.step();
}

// Wraps after 999 back to 1. If konst has no row, 1 is returned.
std::int64_t advanceExportNumber(db::Connection& db) {
    db.execute("update konst set ExportNr=if(ExportNr+1>999,1,ExportNr+1)");
    const auto rs = db.query("select ExportNr from konst");
    return rs.empty() ? 1 : rs.at(0, 0).toInt(1);
}

// Counts farm lines (satzart 2, entity 1) per kind. All five kinds are present in the map, even
// with zero lines.
std::map<int, int> farmLineCounts(db::Connection& db) {
    std::map<int, int> counts{{10, 0}, {11, 0}, {20, 0}, {21, 0}, {30, 0}};
    for (const int art : {10, 11, 20, 21, 30})
        counts[art] = int(db.query("select * \n from work_export where sort_art=" + n(art) +
                                   " and sort_satzart=2 and sort_enti=1")
                              .rowCount());
    return counts;
}

// Runs in this order because of what each statement reads. The first deletes read work_betriebe
// and work_mkg, and the placeholder delete reads work_batch_neu rows with status_betr 0. Those
// tables are emptied only in the last three statements.
std::vector<std::string> cleanupStatements(const std::string& stamp) {
    return {
        // The additional results of the exported farms' crates: every crate
        // once, not once per bottle (the same rows as joining the samples).
        L({"delete work_msc_zusatzfelder from work_msc_zusatzfelder,",
           " (select distinct work_mkg.kasten from work_betriebe, work_mkg",
           " where work_betriebe.block=work_mkg.block and work_betriebe.export=1) exported",
           " where batch_msc=exported.kasten"}),
        L({"delete work_msc from work_msc, rearchiv_neu",
           " where work_msc.blockid=rearchiv_neu.id_msc and rearchiv_neu.export=" + q(stamp) +
               " and rearchiv_neu.id_msc<>\"\""}),
        // Only the placeholders of the farms that leave: a finished farm held
        // back ("H", BHV "B") keeps its rows.
        L({"delete work_msc from work_msc, rearchiv_neu, work_batch_neu, work_betriebe",
           " where work_msc.flnr=995 and rearchiv_neu.export=" + q(stamp) + " and rearchiv_neu.id_msc=\"\"",
           " and work_msc.block=work_batch_neu.block and work_batch_neu.status_betr=0",
           " and work_betriebe.block=work_msc.block and work_betriebe.export=1"}),
        L({"update stamm_adr adr, work_betriebe btr set adr.nachk=null",
           " where btr.export=1 and btr.edvnr=adr.edvnr and adr.host=\"J\"", " and (adr.nachk=\"N\" or adr.nachk=\"O\") "}),
        L({"delete work_betriebe, work_mkg from work_betriebe, work_mkg",
           " where work_betriebe.block=work_mkg.block and work_betriebe.export=1"}),
        "delete from work_batch_neu where status_betr=0",
        // The marked farms that had no sample rows.
        "delete from work_betriebe where export = 1",
    };
}

// Runs the statements one after another, in the order cleanupStatements lists them.
void removeExportedFarms(db::Connection& db, const std::string& stamp) {
    for (const auto& sql : cleanupStatements(stamp)) db.execute(sql);
}

}  // namespace palvorin::exporting
