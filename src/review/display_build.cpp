// Building the sample display: the lines of one block for one user, the
// crate size, duplicate ear tags, placeholders and the snapshot of the rows.
#include <map>

#include "db/literal.h"
#include "db/transaction.h"
#include "processing/check_params.h"
#include "review/display.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::n;
using db::q;

namespace {

// The display columns the sample side fills, with the select lines that
// derive them from work_mkg a: date, time and the two sort keys.
constexpr std::string_view kDateLines[] = {
    " concat(substring(a.PDatum,7,2),\".\",substring(a.PDatum,5,2),\".\",substring(a.PDatum,1,4)) as prd,",
    " concat(substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as mtime, a.mka,",
    " concat(substring(a.PDatum,1,4),\"-\",substring(a.PDatum,5,2),\"-\",substring(a.PDatum,7,2),\" \", "
    "substring(a.mtime,1,2),\":\",substring(a.mtime,3,2),\":\",substring(a.mtime,5,2)) as sort_date , "
    "concat(a.kasten,lpad(a.flnr,4,\"0\")) as sort_fl,"};

constexpr std::string_view kBothColumns =
    "insert into work_anzeige_neu (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,mka,sort_date,"
    "sort_fl,status_mkg,kzaehl_mkg,lfdnr_msc,batch,flnr_msc,fp,ep,lp,zz,hst,ph,status_msc,kzaehl_msc,prkz,kommentar,"
    "mfr,sort_stnr,kzstnr)";
constexpr std::string_view kAnalysisColumns =
    "insert into work_anzeige_neu (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,mka,sort_date,"
    "sort_fl,status_mkg,kzaehl_mkg,lfdnr_msc,batch,flnr_msc,fp,ep,lp,zz,hst,ph,status_msc,kzaehl_msc,prkz,kommentar,"
    "mfr,sort_stnr)";
constexpr std::string_view kSampleColumns =
    "insert into work_anzeige_neu (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,mka,sort_date,"
    "sort_fl,status_mkg,kzaehl_mkg, prkz,kommentar,mfr,sort_stnr,kzstnr)";

// The first select line of a sample line; tname is "" for samples beyond the crate size.
std::string sampleHead(const std::string& user, std::string_view tname = "tname") {
    return " (select a.block, " + user + " as user_id, a.lfdnr as lfdnr_mkg, a.ohr, a.stnr, " + std::string(tname) +
           ", a.kasten, a.flnr as flnr_mkg,";
}

// An analysis-only line (status 22) of work_msc a; the tail names the tables and rows.
std::string analysisLine(const std::string& user, std::string_view from, std::string_view where) {
    return stmt({kAnalysisColumns,
                  " (select a.block, " + user + " as user_id, null as lfdnr_mkg, null, null, null, a.batch, null as flnr_mkg,",
                  " null as prd,", " null as mtime, null,",
                  " \"0000-00-00 00:00:00\" as sort_date , concat(a.batch,lpad(a.flnr,4,\"0\")) as sort_fl,",
                  " 22 as status_mkg, 0 as kzaehl_mkg,",
                  " a.lfdnr as lfdnr_msc, a.batch, a.flnr as flnr_msc, a.fp/100 as fp,", " a.ep/100 as ep,",
                  " a.lp/100 as lp, a.zz, a.hst, a.phid/100, 22 as status_msc, 1 as kzaehl_msc, 0, \"\" , 2, 0", from,
                  where});
}

}  // namespace

std::string SampleDisplay::userText() const { return q(std::int64_t(user_)); }

void SampleDisplay::open(int user, std::int64_t block, std::string overviewCrate, std::optional<std::int64_t> edvnr) {
    user_ = user;
    block_ = block;
    overviewCrate_ = std::move(overviewCrate);
    edvnr_ = edvnr;
    selectorFilled_ = false;
    remembered_.reset();
    sortColumn_.clear();
}

void SampleDisplay::close() { block_.reset(); }

void SampleDisplay::build() {
    if (!block_) return;
    // The lines and their snapshot change together: a failure leaves the display as it was.
    {
        db::Transaction tx(db_);
        buildLines();
        crateSizeOfFarm();
        if (processing::readCheckParams(db_).duplicateEarTags) markDuplicateEarTags();
        // 12. placeholders show their crate in parentheses, no bottle, date or time
        exec(stmt({"update work_anzeige_neu", " set kasten=concat(\"(\",kasten,\")\"), flnr_mkg=null, prd=null, mtime=null",
                    " where user_id=" + userText() + " and ((status_mkg=22 and kzaehl_mkg=0) or status_mkg=5)"}));
        snapshot();
        tx.commit();
    }
    fillSelector();
    sortColumn_.clear();
    selectView(remembered_ ? *remembered_ : 0);
}

void SampleDisplay::buildLines() {
    const std::string user = n(user_);
    const std::string block = q(*block_);
    // Each sample row and each analysis row appears once: the later kinds
    // leave out the rows an earlier kind already shows.
    const std::string notShownYet =
        " and not exists (select 1 from work_anzeige_neu s where s.user_id=" + userText() + " and s.lfdnr_mkg=a.lfdnr)";

    exec("delete from work_anzeige_neu where user_id=" + userText());
    // 2. matched bottles
    exec(stmt({kBothColumns, sampleHead(user), kDateLines[0], kDateLines[1], kDateLines[2],
                " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg,",
                " b.lfdnr as lfdnr_msc, b.batch, b.flnr as flnr_msc, b.fp/100 as fp,", " b.ep/100 as ep,",
                " b.lp/100 as lp, b.zz, b.hst, b.phid/100, b.status as status_msc, 1 as kzaehl_msc, a.prkz, b.kommentar,"
                "a.mfr, a.stnr, a.kzstallnr",
                " from work_mkg a, work_msc b",
                " where a.block=" + block + " and a.status<25 and b.status<25 and a.kasten=b.batch and a.flnr=b.flnr)"}));
    // 3. samples of unmatched crates
    exec(stmt({kBothColumns, sampleHead(user), kDateLines[0], kDateLines[1], kDateLines[2],
                " 7 as status_mkg, 1 as kzaehl_mkg,", " null as lfdnr_msc, null, null as flnr_msc, null as fp,",
                " null as ep,",
                " null as lp, null, null, null, 0 as status_msc, 0 as kzaehl_msc, 0, \"\", 2, a.stnr,a.kzstallnr",
                " from work_mkg a", " where a.block=" + block + " and a.status=7)"}));
    // 4. the analyses of those crates
    const db::ResultSet unmatched = db_.query(stmt(
        {"select kasten from work_anzeige_neu where user_id=" + userText(),
         " and block=" + block + " and status_mkg=7 group by kasten"}));
    for (const auto& row : unmatched.rows())
        exec(analysisLine(user, " from work_msc a", " where a.batch=" + q(row[0].str()) + " and a.status=7)"));
    // 5. other samples of the block
    exec(stmt({kSampleColumns, sampleHead(user), kDateLines[0], kDateLines[1], kDateLines[2],
                " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg, a.prkz, \" \",a.mfr, a.stnr, a.kzstallnr",
                " from work_mkg a",
                " where a.block=" + block + " and  ((a.status>=30) or (a.status=25 and a.flnr<>998)",
                " or (a.status=22 and a.status_fla=0) )" + notShownYet + ")"}));
    // 6. duplicate analysis bottles of the displayed crates, one line per
    // analysis row (the crates are gathered first, so that each batch is read once)
    exec(stmt({"insert into work_anzeige_neu (block,user_id,sort_fl,status_mkg,kzaehl_mkg,lfdnr_msc,batch,flnr_msc,fp,ep,"
                "lp,zz,hst,ph,status_msc,kzaehl_msc, prkz,kommentar,mfr,sort_stnr)",
                " (select a.block, " + user + " as user_id, concat(b.batch,lpad(b.flnr,4,\"0\")) as sort_fl,",
                " 25 as status_mkg, 0 as kzaehl_mkg,",
                " b.lfdnr as lfdnr_msc, b.batch, b.flnr as flnr_msc, b.fp/100 as fp,", " b.ep/100 as ep,",
                " b.lp/100 as lp, b.zz, b.hst, b.phid/100, b.status as status_msc, 1 as kzaehl_msc, a.prkz,b.kommentar,a.mfr,"
                "a.stnr",
                " from (select kasten, min(block) as block, min(prkz) as prkz, min(mfr) as mfr, min(stnr) as stnr",
                " from work_anzeige_neu where user_id=" + userText() + " and block=" + block + " group by kasten) a, work_msc b",
                " where a.kasten=b.batch and b.status=25)"}));
    // 7. samples beyond the crate size
    exec(stmt({kSampleColumns, sampleHead(user, "\"\" as tname"), kDateLines[0], kDateLines[1], kDateLines[2],
                " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg, a.prkz, \" \" , a.mfr, a.stnr, a.kzstallnr",
                " from work_mkg a", " where a.block=" + block, " and a.status=19 and a.flnr<998" + notShownYet + ")"}));
    // 8. samples of duplicate analysis bottles
    exec(stmt({"insert into work_anzeige_neu (block,user_id,lfdnr_mkg,ohr,stnr,tname,kasten,flnr_mkg,prd,mtime,mka,"
                "sort_date,sort_fl,status_mkg,kzaehl_mkg,kommentar,mfr,sort_stnr,kzstnr)",
                " (select distinct a.block, " + user + " as user_id, a.lfdnr as lfdnr_mkg, a.ohr, a.stnr, tname, a.kasten, "
                "a.flnr as flnr_mkg,",
                kDateLines[0], kDateLines[1], kDateLines[2],
                " a.status as status_mkg, 1-a.status_fla as kzaehl_mkg, \" \",a.mfr, a.stnr, a.kzstallnr",
                " from work_mkg a, work_update b",
                " where a.block=" + block + " and b.kasten=a.kasten and (b.pruef_id=180 and a.flnr=b.flasche)" +
                    notShownYet + ")"}));
    // 9. analyses of duplicate sample bottles of this block
    exec(analysisLine(user, " from work_msc a, work_update b",
                      " where a.batch=b.kasten and (b.pruef_id=170 and a.flnr=b.flasche) and b.block=" + block + ")"));
}

void SampleDisplay::crateSizeOfFarm() {
    // 10. crate-sized farms show the crate size of the site
    crateSize_ = "999";
    std::string batchart;
    if (edvnr_) {
        const db::ResultSet farm = db_.query("select BATCHART from stamm_adr where edvnr=" + q(*edvnr_));
        if (farm.rowCount() == 1) batchart = farm.at(0, 0).str();
    }
    if (batchart.empty()) batchart = db_.scalar("select batchart from work_betriebe where block=" + q(*block_) + " limit 1");
    const db::ResultSet params = db_.query("select KastenGr, batchid from paramverarb ");
    if (params.empty()) return;
    const std::string kastenGr = params.at(0, "KastenGr").str();
    if (batchart > "1" || (batchart == "0" && params.at(0, "batchid").str() != "0")) crateSize_ = kastenGr;
}

void SampleDisplay::markDuplicateEarTags() {
    // The finding 557 carries the user in id, so that displays of several
    // workstations do not mark each other's lines.
    const std::string user = q(std::int64_t(user_));
    exec("delete from work_update where pruef_id=557 and id=" + n(user_));
    exec(stmt({"insert into work_update(pruef_id,kasten,id)", " (select 557 as pruef_id, a.ohr, " + n(user_) + " as id",
                " from work_anzeige_neu a where a.user_id=" + user +
                    " and a.status_mkg<=99 and a.kzaehl_mkg=1 group by ohr having count(a.ohr)>1)"}));
    exec(stmt({"update work_anzeige_neu a, work_batch_neu b, work_update c", " set a.status_mkg=12",
                " where a.user_id=" + user + " and a.block=" + q(*block_) +
                    " and b.status_betr=12 and a.ohr=c.kasten and c.pruef_id=557 and c.id=" + n(user_)}));
}

void SampleDisplay::fillSelector() {
    // 13. Once per display (and again after "Alle Tiere " was chosen): the
    // fixed entries and one entry per crate; later builds keep the entry.
    if (selectorFilled_ && remembered_) return;
    entries_ = {std::string(kViewAllAnimals), std::string(kViewAllSamples), std::string(kViewFaulty)};
    remembered_.reset();
    // The first line of each crate in the grid's order decides its mark.
    const db::ResultSet rs = db_.query("select kasten, status_mkg from work_anzeige_neu where user_id=" + userText() +
                                       " and block=" + q(*block_) + " order by kasten, sort_fl, Zaehler");
    std::string last;
    bool first = true;
    for (const auto& row : rs.rows()) {
        const std::string kasten = row[0].str();
        if (!first && kasten == last) continue;
        first = false;
        last = kasten;
        if (kasten.empty() || kasten.find('(') != std::string::npos) continue;
        entries_.push_back((row[1].str() > "15" ? "? Batch " : "  Batch ") + kasten);
        if (!remembered_ && kasten == overviewCrate_) remembered_ = int(entries_.size()) - 1;
    }
    selectorFilled_ = true;
    if (!remembered_) remembered_ = 0;
    if (listener_) listener_->displayViewsChanged();
}

void SampleDisplay::snapshot() {
    // 14. The rows the display was built from, for the write-back.
    exec("delete from work_temp where pruef_id between 4711 and 4712 and user_id=" + n(user_));
    exec(stmt({"insert into work_temp (block,kasten, flasche, pruef_id, id, user_id)",
                " (select b.block, a.batch, a.flnr_msc, 4711 as pruef_id, a.lfdnr_msc, " + n(user_),
                " from work_anzeige_neu a, work_msc b",
                " where a.user_id=" + userText() + " and a.batch=b.batch and a.lfdnr_msc=b.lfdnr and a.flnr_msc=b.flnr)"}));
    exec(stmt({"insert into work_temp (block,kasten, flasche, pruef_id, id, user_id)",
                "(select b.block, a.kasten, a.flnr_mkg, 4712 as pruef_id, a.lfdnr_mkg, " + n(user_),
                " from work_anzeige_neu a, work_mkg b",
                "where a.user_id=" + userText() + " and a.block=b.block and a.lfdnr_mkg=b.lfdnr and a.flnr_mkg=b.flnr)"}));
}

}  // namespace palvorin::review
