/*
 * Runs the checking of sample rows (work_mkg) against analysis rows (work_msc) as a fixed sequence
 * of SQL statements on the server's work tables. run() always calls preparation, part C and
 * completion. Part A runs only in Full mode. Part B runs in Full, Partial and FarmAssignLeft
 * modes, while Export mode runs only the mixed-batch check and the two summaries. Checks record
 * findings in work_update under a pruef_id, and later steps read them back by that id, so the
 * order of calls matters: for example, crateSummaries writes findings 400 and 405, which
 * crateError and farmDateOutsideSamples read in part C. The order-dependent walks of the
 * partial-sample rule run in memory through the partial_samples functions, and their results are
 * written back in chunks by updateIds and execChunked.
 */
#include "processing/pipeline.h"

#include <initializer_list>
#include <set>
#include <string_view>

#include "db/literal.h"
#include "processing/partial_samples.h"

namespace palvorin::processing {

using db::L;
using db::n;
using db::q;

// Maps a step number to a percentage through gaugePercent and reports it out of 100. Steps that
// are skipped still call gauge, so the progress display keeps moving forward.
void Pipeline::gauge(int step) { op_.progress(gaugePercent(step), 100, {}); }

// Builds one statement per chunk: head, up to 500 items joined by commas, then tail. For example,
// 1200 items give three statements of 500, 500 and 200 items. An empty list runs no statement at
// all, so callers need not check for an empty list first.
void Pipeline::execChunked(const std::string& head, const std::vector<std::string>& items, std::string_view tail) {
    // The row-wise edits of the walks, applied a few hundred rows at a time.
    constexpr std::size_t chunk = 500;
    for (std::size_t i = 0; i < items.size(); i += chunk) {
        std::string sql = head;
        for (std::size_t j = i; j < items.size() && j < i + chunk; ++j) {
            // The comma goes before every item except the first one of each chunk, so no statement
            // starts or ends with a stray comma.
            if (j > i) sql += ',';
            sql += items[j];
        }
        sql += tail;
        exec(sql);
    }
}

// Each id is rendered with n() and the set clause is inserted verbatim, giving "update
// work_batch_neu set <set> where id in (...)" for every chunk of 500 ids.
void Pipeline::updateIds(const std::string& set, const std::vector<std::int64_t>& ids) {
    std::vector<std::string> items;
    items.reserve(ids.size());
    for (const std::int64_t id : ids) items.push_back(n(id));
    execChunked("update work_batch_neu set " + set + " where id in (", items, ")");
}

// Part A resets and prepares the records, so modes other than Full work on records left by an
// earlier run. Those modes only move the gauge to where part A would have ended.
void Pipeline::run(RunState& state) {
    preparation(state);
    if (state.mode == mode::Full) {
        partA(state);
    } else {
        gauge(kGaugeAfterPartA);
    }
    // Any mode not named here, such as FarmAssigned, skips part B and the summaries. Part C then
    // reads whatever work_batch_mkg and work_batch_msc already hold.
    if (state.mode == mode::Full || state.mode == mode::Partial || state.mode == mode::FarmAssignLeft) {
        partB(state);
    } else if (state.mode == mode::Export) {
        mixedBatches();
        gauge(25);
        crateSummaries();
        batchSummaries();
    }
    gauge(kGaugeAfterPartB);
    partC();
    completion(state);
}

// ---- Preparation (steps 1-3) ----

void Pipeline::preparation(const RunState& state) {
    // The check parameters are read before anything else, because partA decides through params_
    // which optional checks to run.
    params_ = readCheckParams(db_);
    op_.progress(0, 100, {});
    gauge(1);
    // The farm-assign modes delete only findings 520 to 550, the ones the partial-sample and icon
    // steps rebuild, and keep every other finding. All other modes empty work_update completely.
    if (state.mode == mode::FarmAssigned || state.mode == mode::FarmAssignLeft)
        exec("delete from work_update where pruef_id between 520 and 550");
    else
        exec("truncate work_update");
    gauge(2);
    // Removes the placeholder rows that duplicateBottles (flnr 998) and mixedBatches (status_fla
    // 1) inserted in an earlier run, so they are not counted twice.
    exec("delete from work_mkg where flnr=998 or status_fla=1");
    gauge(3);
}

// ---- Part A: record preparation (mode 0) ----

void Pipeline::partA(RunState& state) {
    exec("delete from work_mkg where flnr=998 or status_fla=1");
    // Every record is put back to status 30. Samples get updkz 1 ("not yet handled" for
    // yieldAndCounts), and analysis rows get updkz 3, which phRule requires.
    exec("update work_mkg set status=30, updkz=1 where block>=0");
    exec("update work_msc set status=30, updkz=3 where block>=0");
    // Part B matches rows whose updkz equals this level. clearMarks at the end of part A sets
    // updkz back to "0", so level "0" selects exactly the records prepared here.
    state.level = "0";
    gauge(4);
    farmCodes();
    gauge(5);
    testDateWindow();
    gauge(6);
    yieldAndCounts();  // steps 7 to 10
    gauge(11);
    crateInSeveralBlocks();  // steps 11 and 12
    gauge(13);
    if (params_.checkDigit) checkDigits();
    gauge(16);
    if (params_.phRule) phRule();
    gauge(18);
    clearMarks();
    gauge(kGaugeAfterPartA);
}

// Every farm at status 0 is first marked 40/240. The join then resets to 0 only the farms whose
// prm, prs, pri and mfr all have entries in methode, schema, intervall and frequenz, so a farm
// with any code missing keeps 40/240.
void Pipeline::farmCodes() {
    // schema is a reserved word for the server; the table needs quoting.
    exec("update work_betriebe set status=40, fcode=240 where edvnr>=0 and status=0");
    exec(L({"update work_betriebe a, `schema` s, methode m,intervall i,frequenz f",
            " set a.status=0, a.fcode=0",
            " where a.prm=m.kurz and a.prs=s.kurz and a.pri=i.kurz and a.mfr=f.kurz",
            " and a.status=40 and a.fcode=240"}));
}

// Adds finding 20, with the distance in days in checkdata and pri in kasten, when the distance d
// from lpmdat to prd lies outside [min, max-2]. For example, with min 25 and max 45, d=24 gives
// 25>=25 (finding), d=30 passes, and d=44 gives 45<=45 (finding). Only farms with prdok "F" are
// checked, and rows whose lpmdat equals the literal are skipped.
void Pipeline::testDateWindow() {
    // The distance is kept in days; a plain date difference would subtract
    // the two dates as YYYYMMDD numbers.
    exec(L({"insert into work_update(block,pruef_id, checkdata, kasten)",
            " (select a.block, 20 as pruef_id, datediff(a.prd,c.lpmdat), a.pri",
            " from work_betriebe a, pruef_pmdat b, stamm_adr c ",
            " where a.status=0 and a.edvnr=c.edvnr and a.pri=b.msif",
            " and c.lpmdat<>\"1900-01-01\" and a.prdok=\"F\"",
            " and ( date_ADD(c.lpmdat, INTERVAl b.min DAY) >= date_ADD(a.prd, INTERVAl 1 DAY)",
            " or date_ADD(c.lpmdat, INTERVAL b.max DAY) <= date_ADD(a.prd, INTERVAl 1 DAY)))"}));
    // A farm with a date finding leaves the status-0 set, so the later farm-level steps, which
    // look for status 0, pass it by.
    exec(L({"update work_betriebe a, work_update b",
            " set status=30, fcode=130",
            " where a.block=b.block and b.pruef_id=20"}));
}

void Pipeline::yieldAndCounts() {
    // 7. synthetic crate for samples with a yield but no crate
    exec(L({"update work_mkg a set a.kasten=concat(a.block,\"999\"), flnr=flnr+900",
            " where updkz=\"1\" and kasten=\"\" and (mkt<>\"\" or mk<>\"\") and prkz=\"0\""}));
    gauge(7);
    // 8. yield in kilograms
    exec(L({"update work_mkg a set a.mka=a.mkt/10, a.updkz=\"3\"",
            " where a.mkt <> \"\" and updkz=\"1\" and status=30 and prkz=\"0\""}));
    exec(L({"update work_mkg a set a.mka=a.mk/10, a.updkz=\"3\"",
            " where a.mk <> \"\" and updkz=\"1\" and status=30 and prkz=\"0\""}));
    gauge(8);
    // 9. farm counts
    exec("delete from work_zaehler where appl_id=1");
    // art 1 counts the bottles of all handled samples, art 2 counts the distinct ear tags of
    // samples with a yield (updkz 3), and art 3 counts those without one (still at 1). The three
    // updates below copy them to anz_pr, anz_gem and anz_tr.
    exec(L({"insert into work_zaehler (select block, 1 as appl_id, 1 as art, count(flnr)",
            " from work_mkg where (updkz=\"1\" or updkz=\"3\") and status=30 group by block )"}));
    exec(L({"insert into work_zaehler (select block, 1 as appl_id, 2 as art, count(distinct ohr)",
            " from work_mkg where updkz=\"3\" and status=30 group by block)"}));
    exec(L({"insert into work_zaehler (select block, 1 as appl_id, 3 as art, count(distinct ohr)",
            " from work_mkg where updkz=\"1\" and status=30 group by block)"}));
    exec(L({"update work_zaehler a, work_betriebe b set b.anz_pr=a.wert",
            " where a.appl_id=1 and a.art=1 and a.block=b.block"}));
    exec(L({"update work_zaehler a, work_betriebe b set b.anz_gem=a.wert",
            " where a.appl_id=1 and a.art=2 and a.block=b.block"}));
    exec(L({"update work_zaehler a, work_betriebe b set b.anz_tr=a.wert",
            " where a.appl_id=1 and a.art=3 and a.block=b.block"}));
    gauge(10);
    // 10. samples without crate leave processing
    exec(L({"update work_mkg set updkz=\"0\", status=99", " where updkz=1 and kasten=\"\" and status=30"}));
    // Every remaining status-30 sample now has updkz 3, and clearMarks then resets it to 0 for
    // part B.
    exec(L({"update work_mkg set updkz=\"3\"", " where updkz=\"1\" and status=30"}));
}

void Pipeline::crateInSeveralBlocks() {
    // count(distinct block, kasten) within one crate equals the number of blocks it appears in, so
    // a crate in two blocks gives 2 and a finding. Finding 110 does the same for batches and
    // stores the batch number in the kasten column.
    exec(L({"insert into work_update(pruef_id,kasten)", " (select 100 as pruef_id, a.kasten",
            " from work_mkg a where a.status<99 group by a.kasten",
            " having count(distinct a.block, a.kasten) > 1)"}));
    exec(L({"insert into work_update(pruef_id,kasten)", " (select 110 as pruef_id, a.batch",
            " from work_msc a where a.status<99 group by a.batch",
            " having count(distinct a.block, a.batch) > 1)"}));
    gauge(12);
    const db::ResultSet findings = db_.query("select * from work_update where pruef_id between 100 and 110");
    for (std::size_t r = 0; r < findings.rowCount(); ++r) {
        const std::string kasten = findings.at(r, "kasten").str();
        const std::int64_t pruef = findings.at(r, "pruef_id").toInt();
        // A crate in several blocks goes to status 50. A batch with the same number is put back to
        // 30/updkz 1, so it stays in play as an unmatched batch, and pruef 110 mirrors this the
        // other way round.
        if (pruef == 100) {
            if (!db_.query("select * from work_msc where batch=" + q(kasten)).empty())
                exec("update work_msc set status=30, updkz=1 where batch=" + q(kasten));
            exec("update work_mkg set status=50 where kasten=" + q(kasten));
        } else if (pruef == 110) {
            if (!db_.query("select * from work_mkg where kasten=" + q(kasten)).empty())
                exec("update work_mkg set status=30, updkz=1 where kasten=" + q(kasten));
            exec("update work_msc set status=50 where batch=" + q(kasten));
        }
    }
}

void Pipeline::checkDigits() {
    // The five leading zeros make RIGHT(kasten,5) always five characters long, so numbers shorter
    // than five digits are checked with leading zeros. Digits beyond the last five do not enter
    // the check.
    exec(L({"insert into work_update(block,pruef_id,kasten)",
            " (select distinct a.block , 130 as pruef_id, concat(\"00000\",a.kasten) as kasten",
            " from work_mkg a where a.status=30 and updkz>=0)"}));
    exec(L({"insert into work_update(block,pruef_id,kasten)",
            " (select distinct a.block , 140 as pruef_id, concat(\"00000\",a.batch) as kasten",
            " from work_msc a where a.status=30 and updkz>=0)"}));
    // The last five digits are weighted 32, 16, 8, 4 and 2, and the sum is taken mod 11. A valid
    // number must give 10. For example, "00005" gives 5*2=10, which is valid, and "12345" gives
    // 32+32+24+16+10=114, and 114 mod 11 is 4, which is invalid.
    exec(L({"update work_update set checkdata= MOD(",
            " substring(RIGHT(kasten, 5),1,1)*32+ substring(RIGHT(kasten, 5),2,1)*16 +",
            " substring(RIGHT(kasten, 5),3,1)*8+ substring(RIGHT(kasten, 5),4,1)*4 +",
            " substring(RIGHT(kasten, 5),5,1)*2,11)", " where pruef_id BETWEEN 130 and 140"}));
    gauge(14);

    const std::string walk = L({"select * from work_update b", " where b.pruef_id BETWEEN 130 and 140 and b.checkdata<>10"});
    // Crates of farms with crate type 1 carry no check digit. Deleting a
    // finding and walking again from the start gives the same result as one
    // pass that skips the numbers already deleted.
    {
        const db::ResultSet invalid = db_.query(walk);
        // The set keeps the farm lookup from repeating when the same crate has findings from
        // several blocks. The delete also removes a 140 finding that carries the same padded
        // number.
        std::set<std::string> exempt;
        for (std::size_t r = 0; r < invalid.rowCount(); ++r) {
            if (invalid.at(r, "pruef_id").toInt() != 130) continue;
            const std::string kasten = invalid.at(r, "kasten").str();
            if (exempt.count(kasten)) continue;
            const db::ResultSet farm =
                db_.query("select * from work_betriebe where block=" + q(invalid.at(r, "block").str()));
            if (!farm.empty() && farm.at(0, "batchart").toInt(-1) == 1) {
                exec(L({"delete from work_update", " where pruef_id BETWEEN 130 and 140 and kasten=" + q(kasten)}));
                exempt.insert(kasten);
            }
        }
    }
    gauge(15);
    // The finding holds the number behind five zeros. Comparing the column
    // itself with the number (instead of "00000" and the column with the
    // finding) selects the same rows and lets the server use its index.
    const db::ResultSet invalid = db_.query(walk);
    for (std::size_t r = 0; r < invalid.rowCount(); ++r) {
        const std::string kasten = invalid.at(r, "kasten").str();
        // The size guard keeps substr from throwing on a value shorter than the five-zero prefix;
        // such a value yields an empty number.
        const std::string number = kasten.size() >= 5 ? kasten.substr(5) : std::string();
        const std::int64_t pruef = invalid.at(r, "pruef_id").toInt();
        // Status 40 marks a crate or batch whose number fails the check digit.
        if (pruef == 130)
            exec("update work_mkg set status=40 where kasten=" + q(number));
        else if (pruef == 140)
            exec("update work_msc set status=40 where batch=" + q(number));
    }
}

void Pipeline::phRule() {
    // Analysis rows still carry the updkz 3 given at the start of part A, because phRule runs
    // before clearMarks. Rows whose phid lies outside paramverarb's phmin..phmax get finding 200.
    exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 200 as pruef_id, a.batch, a.flnr",
            " from work_msc a, paramverarb b",
            " where (a.phid<b.phmin or a.phid>b.phmax) and a.fourier=\"T\" and a.status=30 and updkz=3)"}));
    // One finding per analysis row: a bottle that a file repeats r times has
    // r findings, and joining them to its r rows would cost r*r. Each bottle
    // is joined once instead; the same rows lose their values.
    exec(L({"update work_msc a, (select distinct kasten, flasche from work_update where pruef_id=200) b",
            " set fp=\"\", ep=\"\", lp=\"\", hst=\"\", zz=\"\" ", " where b.kasten=a.batch and b.flasche=a.flnr"}));
}

void Pipeline::clearMarks() {
    // The comparison is between strings, so every mark other than "0" and the empty string is
    // reset.
    exec("update work_mkg set updkz=\"0\" where updkz>\"0\"");
    exec("update work_msc set updkz=\"0\" where updkz>\"0\"");
}

// ---- Part B: matching and sample checks (modes 0, 1, 7) ----

void Pipeline::partB(RunState& state) {
    params_ = readCheckParams(db_);
    // An empty or "0" crate size from the caller is replaced by the configured one.
    if (state.crateSize.empty() || state.crateSize == "0") state.crateSize = params_.crateSize;
    gauge(21);
    // The level is "0" after part A in Full mode. Other modes use whatever level the caller put in
    // state.
    const std::string level = state.level;
    matching(level);
    gauge(22);
    duplicateBottles();  // steps 18 and 19
    gauge(24);
    mixedBatches();
    gauge(25);
    mixedCrates(level);
    gauge(26);
    if (params_.yieldRange) yieldRange(level);
    gauge(27);
    unmatchedAndCrateSize();
    gauge(28);
    yieldAgainstValues(level);
    gauge(29);
    if (params_.cellCount) cellCount(level);
    clearMarks();
    gauge(30);
    crateSummaries();
    batchSummaries();
}

void Pipeline::matching(const std::string& level) {
    // A sample and an analysis row with the same crate/batch and bottle number, both at 30 and at
    // the level, both go to status 0. Rows left at 30 are unmatched, and unmatchedAndCrateSize
    // handles them later.
    exec(L({"update work_mkg a, work_msc b", " set a.status=0, b.status=0",
            " where a.kasten=b.batch and a.flnr=b.flnr and", " a.status=30 and b.status=30 and",
            " a.updkz=" + q(level) + " and b.updkz=" + q(level) + " "}));
}

void Pipeline::duplicateBottles() {
    // Finding 170 is a bottle number that occurs more than once in one block and crate of the
    // samples, and finding 180 the same for batches of analysis rows. Rows at status 99 are
    // ignored.
    exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 170 as pruef_id, a.kasten, a.flnr",
            " from work_mkg a where status <> 99", " group by a.block, a.kasten, a.flnr having count(a.flnr) > 1)"}));
    exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 180 as pruef_id, a.batch, a.flnr",
            " from work_msc a where status <> 99", " group by a.block, a.batch, a.flnr having count(a.flnr) > 1)"}));
    // The 180 finding carries the block of the analyser file, which is never
    // the samples' block: the crate is found by its number alone, and the
    // placeholder goes into the block of the crate's samples.
    exec(L({"insert into work_mkg (block, kasten, flnr, status, status_fla)",
            " (select distinct b.block, b.kasten, 998 as flnr, 25 as status, 1 as status_fla",
            " from work_update a, work_mkg b", " where a.pruef_id=180 and a.kasten=b.kasten and b.status_fla=0)"}));
    // The placeholders have status_fla 1, so crateSummaries takes them off the bottle count, while
    // their status 25 still raises the crate's max status.
    gauge(23);
    const db::ResultSet findings = db_.query(L({"select distinct kasten, flasche, pruef_id, block, checkdata, id from work_update",
                                                " where pruef_id BETWEEN 170 and 180"}));
    for (std::size_t r = 0; r < findings.rowCount(); ++r) {
        const std::string kasten = findings.at(r, "kasten").str();
        const std::string block = findings.at(r, "block").str();
        const std::string flasche = findings.at(r, "flasche").str();
        const std::int64_t pruef = findings.at(r, "pruef_id").toInt();
        // Only matched rows (status 0) with the duplicated bottle get 25, so unmatched duplicates
        // keep their own status.
        if (pruef == 170)
            exec(L({"update work_mkg set status=25 where kasten=" + q(kasten), " and block=" + q(block),
                    " and flnr=" + q(flasche) + " and status=0"}));
        else if (pruef == 180)
            exec(L({"update work_msc set status=25 where batch=" + q(kasten), " and block=" + q(block),
                    " and flnr=" + q(flasche) + " and status=0"}));
    }
}

void Pipeline::mixedBatches() {
    // min(block): a batch normally lies in one block; the lowest keeps the
    // finding the same on every server.
    exec(L({"insert into work_update(block,pruef_id,kasten)", " (select min(a.block), 310 as pruef_id, a.batch",
            " from work_msc a where status<=30 group by a.batch", " having min(a.status) <> max(a.status))"}));
    // A batch is mixed when its rows below 31 carry more than one status. Each analysis bottle at
    // 22 to 30 gets a placeholder sample in the crate's block: status 5 when both ep and fp are
    // empty, status 22 when either has a value.
    exec(L({"insert into work_mkg (block, kasten, flnr, status, status_fla)",
            " (select distinct a.block, b.kasten, c.flnr, 5 as status, 1 as status_fla",
            " from work_mkg a, work_update b, work_msc c", " where b.pruef_id=310 and b.kasten=a.kasten and b.kasten=c.batch",
            " and c.status between 22 and 30 and c.ep=\"\" and c.fp=\"\")"}));
    exec(L({"insert into work_mkg (block, kasten, flnr, status, status_fla)",
            " (select distinct a.block, b.kasten, c.flnr, 22 as status, 1 as status_fla",
            " from work_mkg a, work_update b, work_msc c", " where b.pruef_id=310 and b.kasten=a.kasten and b.kasten=c.batch",
            " and c.status between 22 and 30 and (c.ep>\"0\" or c.fp>\"0\"))"}));
    // The analysis rows of a mixed batch that are still unmatched (30) go to 22 only after the
    // placeholders are built, because the two inserts above select bottles at 22 to 30.
    exec(L({"update work_msc a, work_update b", " set status=22", " where b.pruef_id=310 and b.kasten=a.batch and a.status=30"}));
}

void Pipeline::mixedCrates(const std::string& level) {
    // min(block), as for the mixed batches: the same finding on every server.
    exec(L({"insert into work_update(block,pruef_id,kasten)", " (select min(a.block), 320 as pruef_id, a.kasten",
            " from work_mkg a where a.updkz<=" + q(level) + " and a.status<=30 and a.status<>19",
            " group by a.kasten having min(a.status) <> max(a.status))"}));
    exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 330 as pruef_id, a.kasten, a.flnr",
            " from work_mkg a, work_update b",
            " where a.updkz<=" + q(level) + " and a.status=30 and a.kasten=b.kasten and b.pruef_id=320)"}));
    exec(L({"update work_mkg a, work_update b", " set status=22", " where a.kasten=b.kasten and a.flnr=b.flasche and b.pruef_id=330"}));
}

void Pipeline::yieldRange(const std::string& level) {
    // Only samples at 0 to 21 or 26 to 29 are checked, so rows already at 22 to 25 or still
    // unmatched at 30 keep their status. The update also requires the same block and skips bottle
    // 995.
    exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 340 as pruef_id, a.kasten, a.flnr",
            " from work_mkg a, paramverarb d",
            " where a.updkz=" + q(level) +
                " and (a.mka<d.milchmin or a.mka>d.milchmax) and (status between 0 and 21 or status between 26 and 29) )"}));
    exec(L({"update work_mkg a, work_update b", " set status=20",
            " where b.pruef_id=340 and b.kasten=a.kasten and a.flnr=b.flasche and a.flnr<>995 and a.block=b.block"}));
}

void Pipeline::unmatchedAndCrateSize() {
    // Rows still at 30 on both sides whose crate and batch numbers match did not pair by bottle,
    // and both go to status 7.
    exec(L({"update work_mkg a, work_msc b", " set a.status=7, b.status=7", " where a.kasten=b.batch and",
            " a.status=30 and b.status=30"}));
    // On farms with batchart above 1, a bottle number above paramverarb's kastengr marks the
    // sample 19 unless it is already at 19 to 25. The next statement copies 19 to the analysis row
    // with the same crate and bottle.
    exec(L({"update work_mkg a, work_betriebe b, paramverarb c", " set a.status=19",
            " where a.block=b.block and a.flnr>c.kastengr and a.flnr<>995 and", " (a.status<19 or a.status>25) and b.batchart>1"}));
    exec(L({"update work_msc a, work_mkg b set a.status=19 where a.batch=b.kasten",
            " and b.flnr<>995 and a.flnr=b.flnr and b.status=19"}));
    exec(L({"update work_mkg a, work_msc b", " set a.status=11, b.status=11", " where a.kasten=b.batch and",
            " a.status<10 and b.status<10 and a.entity=880022 and a.prolion=\"P\""}));
    exec(L({"update work_mkg", " set status=99, flnr=0, kasten=\"\"", " where entity=880022 and flnr=900"}));
}

void Pipeline::yieldAgainstValues(const std::string& level) {
    // Each enabled rule inserts its findings first, and apply then sets the given status on the
    // samples with that finding's crate, bottle and block.
    auto apply = [&](int pruef, int status) {
        exec(L({"update work_mkg a, work_update b", " set status=" + n(status),
                " where b.pruef_id=" + n(pruef) + " and b.kasten=a.kasten and a.flnr=b.flasche and a.block=b.block"}));
    };
    // The three rules exclude one another: 350 needs mka 0 or null with values, 360 needs mka
    // above 0 without values, and 365 needs mka null without values. A sample therefore ends with
    // at most one of 18, 17 or 16.
    if (params_.valuesWithoutYield) {
        exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select a.block, 350 as pruef_id, a.kasten, a.flnr",
                " from work_mkg a, work_msc b",
                " where a.updkz=" + q(level) +
                    " and a.flnr<>995 and (a.status between 0 and 21 or a.status=30 ) and (a.mka=0 or a.mka is null) and "
                    "a.kasten=b.batch and a.flnr=b.flnr and (b.ep>\"0\" or b.fp>\"0\"))"}));
        apply(350, 18);
    }
    if (params_.yieldWithoutValues) {
        exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select b.block, 360 as pruef_id, b.kasten, b.flnr",
                " from work_msc a, work_mkg b",
                " where b.updkz=" + q(level) +
                    " and b.flnr<>995 and a.ep=\"\" and a.fp=\"\" and (b.status between 0 and 21 or b.status=30 ) and "
                    "b.kasten=a.batch and a.flnr=b.flnr and b.mka>0)"}));
        apply(360, 17);
    }
    if (params_.bottleWithoutValues) {
        exec(L({"insert into work_update(block,pruef_id,kasten, flasche)", " (select b.block, 365 as pruef_id, b.kasten, b.flnr",
                " from work_msc a, work_mkg b",
                " where b.updkz=" + q(level) +
                    " and b.flnr<>995 and b.mka is null and a.ep=\"\" and a.fp=\"\" and (b.status between 0 and 21 or "
                    "b.status=30 ) and b.kasten=a.batch and a.flnr=b.flnr)"}));
        apply(365, 16);
    }
}

void Pipeline::cellCount(const std::string& level) {
    // Finding 370 has no block. The samples are found through crate and bottle alone, and their
    // lfdnr goes into finding 371's id before they are set to 20.
    exec(L({"insert into work_update(pruef_id,kasten, flasche)", " (select 370 as pruef_id, a.batch, a.flnr",
            " from work_msc a, paramverarb b",
            " where a.updkz=" + q(level) + " and a.flnr<>995 and (a.zz>b.zzmax or a.zz<b.zzmin) and a.status<30)"}));
    exec(L({"insert into work_update(pruef_id,kasten, flasche,id)", " (select 371 as pruef_id, a.kasten, a.flnr, a.lfdnr",
            " from work_mkg a, work_update b",
            " where a.status<30 and b.pruef_id=370 and b.kasten=a.kasten and b.flasche=a.flnr)"}));
    exec(L({"update work_mkg a, work_update b", " set status=20", " where b.pruef_id=371 and b.kasten=a.kasten and b.flasche=a.flnr"}));
}

void Pipeline::crateSummaries() {
    exec("truncate work_batch_mkg");
    exec("truncate work_batch_msc");
    exec("truncate work_batch_neu");
    // The crate rows are numbered in crate order, and the farm line is the
    // block's first crate row: the same rows on every server.
    exec(L({"insert into work_batch_mkg (block, kasten, flaschen, status_batch)",
            " (select a.block, a.kasten, count(a.flnr)-sum(a.status_fla) as flaschen, max(a.status) as status_batch",
            " from work_mkg a where a.status<99 group by a.block, a.kasten order by a.block, a.kasten)"}));
    // Finding 400 per block holds the worst crate status in checkdata and the block's first crate
    // row in id. For example, crates at 0 and 20 give checkdata 20, which crateError later flags
    // because it is above 6.
    exec(L({"insert into work_update(block,pruef_id,kasten, checkdata,id)",
            " (select block, 400 as pruef_id, min(kasten), max(status_batch), min(id)", " from work_batch_mkg group by block)"}));
    // Finding 405 holds the block's earliest pdatum in checkdata and its latest in id.
    exec(L({"insert into work_update(block,pruef_id,kasten, checkdata,id)",
            " (select block, 405 as pruef_id, min(kasten), min(pdatum) as checkdata, max(pdatum) as id",
            " from work_mkg where (flnr>=1 or status=99) and lfdnr is not null group by block)"}));
    // prd is reduced to its digits in the shape "YYYY-MM-DD" → "YYYYMMDD", so
    // farmDateOutsideSamples can compare it with the pdatum range.
    exec(L({"update work_betriebe a, work_update b",
            " set b.flasche=concat(substring(a.Prd,1,4),substring(a.Prd,6,2),substring(a.Prd,9,2))",
            " where a.block=b.block and b.pruef_id=405"}));
    // zeile1=1 marks the farm line. overviewRows uses it to pick the farm icon for that row and
    // the status-99 icon for all other rows.
    exec(L({"update work_batch_mkg a, work_update b", "set zeile1=1 where a.id=b.id and b.pruef_id=400"}));
}

void Pipeline::batchSummaries() {
    // Date, device and identifiers are the batch's; max() takes them from a
    // row that has them, whichever row the server reads first.
    exec(L({"insert into work_batch_msc (block, batch, flaschen, status_batch, udat, gname, idat, mscid1, mscid2, mscid3)",
            " (select a.block, a.batch, count(a.flnr) as flnr, max(a.status) as status_batch, max(a.udat), max(a.gname), "
            "max(a.idat), max(a.mscid1), max(a.mscid2), max(a.mscid3)",
            " from work_msc a where a.status<99 group by a.block, a.batch)"}));
}

// ---- Part C: overview and farm rules ----

void Pipeline::partC() {
    overviewRows();
    gauge(32);
    farmDateOutsideSamples();
    gauge(33);
    crateError();
    if (params_.duplicateEarTags) duplicateEarTags();
    gauge(34);
    partialSamples();
    gauge(35);
    farmIcons();
}

void Pipeline::overviewRows() {
    // This insert covers crates that have a matching batch and are both at or below 30. insert
    // ignore skips ids that are already present, so the next insert adds only crates at 30 to 50
    // that were not placed here, without batch columns.
    exec(L({"insert ignore into work_batch_neu(id, block, edvnr, status_betr, icon_betr, sn,",
            " betrieb, ae, kurzname, prd, prm, prs, pri, mfr, prkna, kasten, mkg_fla, status_batch, icon_batch, batch, msc_fla, "
            "udat, gname, idat,zeile1, mscid1, mscid2, mscid3, blockmsc, ausg)",
            " (select a.id, b.block , b.edvnr, b.status as status_betr, e.icon as icon_betr, b.sn, b.betrieb, b.ae, b.namebs, "
            "b.prd, b.prm, b.prs, b.pri, b.mfr, b.prkna,",
            " a.kasten, a.flaschen as mkg_fla, a.status_batch, d.icon as icon_batch, c.batch, c.flaschen as msc_fla, udat, gname, "
            "idat, a.zeile1, mscid1, mscid2, mscid3, c.block, b.ausg_rueck",
            " from work_batch_mkg a, work_betriebe b, work_batch_msc c, schl_icon d, schl_icon e",
            " where a.block=b.block and a.kasten=c.batch and a.status_batch<=30 and",
            " c.status_batch<=30 and d.art=\"2\" and d.status=a.status_batch and e.art=\"1\" and ((a.zeile1=0 and e.status=99) "
            "or(a.zeile1=1 and e.status=b.status)))"}));
    exec(L({"insert ignore into work_batch_neu(id, block, edvnr, status_betr, icon_betr, sn, betrieb, ae, kurzname, prd, prm, "
            "prs, pri, mfr, prkna, kasten, mkg_fla, status_batch, icon_batch,zeile1, ausg)",
            " (select a.id, b.block , b.edvnr, b.status as status_betr, e.icon as icon_betr, b.sn, b.betrieb, b.ae, b.namebs, "
            "b.prd, b.prm, b.prs, b.pri, b.mfr, b.prkna,",
            " a.kasten, a.flaschen as mkg_fla, a.status_batch, d.icon as icon_batch, a.zeile1, b.ausg_rueck",
            " from work_batch_mkg a, work_betriebe b, schl_icon d, schl_icon e",
            " where a.block=b.block and a.status_batch between 30 and 50 and e.art=1 and",
            " d.art=2 and d.status=a.status_batch and ((a.zeile1=0 and e.status=99) or(a.zeile1=1 and e.status=b.status)))"}));
    // Batches at 30 to 50 get a line of their own with zeile1 1 and no farm or crate columns.
    exec(L({"insert ignore into work_batch_neu(block, zeile1, status_batch, icon_batch, batch, msc_fla, udat, gname, idat, "
            "mscid1, mscid2, mscid3, blockmsc)",
            " (select c.block, 1 as zeile1, c.status_batch, d.icon as icon_batch, c.batch, c.flaschen as msc_fla, c.udat, "
            "c.gname, c.idat, c.mscid1, c.mscid2, c.mscid3, c.block",
            " from work_batch_msc c, schl_icon d", " where c.status_batch between 30 and 50 and d.art=\"2\"",
            " and d.status=c.status_batch)"}));
    exec("update work_batch_neu set ausg=\"\"");
    // Only the exclusion rows are this step's; the display snapshots of the
    // workstations (4711, 4712) must outlive a rebuild.
    exec("delete from work_temp where pruef_id=99");
    // work_temp reuses block for the farm's edvnr and kasten for its ausbetr text, which the next
    // update copies into ausg of every line of that farm.
    exec(L({"insert into work_temp (block,kasten, pruef_id)", " (select edvnr, ausbetr, 99 as pruef_id", " from stamm_adr",
            " where ausbetr <> \"\")"}));
    exec("update work_batch_neu a, work_temp b set a.ausg=b.kasten where a.edvnr=b.block");
}

void Pipeline::farmDateOutsideSamples() {
    // edvnr, prkna and prd are the block's farm values on every line, so
    // min() only makes the choice of the line explicit.
    exec(L({"insert into work_update(block,pruef_id, flasche, id, checkdata, kasten)",
            " (select a.block, 495 as pruef_id, min(a.edvnr), min(a.id), min(a.prkna),min(a.prd)",
            " from work_batch_neu a, work_update b", " where b.pruef_id=405",
            " and (not (b.flasche between b.checkdata and b.id) and b.checkdata>0 and b.flasche <> b.id )",
            " and a.status_betr=0 and a.block=b.block group by b.block)"}));
    std::set<std::int64_t> blocks;
    const db::ResultSet findings = db_.query("select block from work_update where pruef_id=495");
    for (const auto& row : findings.rows()) blocks.insert(row[0].toInt());
    if (blocks.empty()) return;
    std::vector<std::int64_t> ids;
    const db::ResultSet lines = db_.query("select id, block from work_batch_neu order by block");
    for (const auto& row : lines.rows())
        if (blocks.count(row[1].toInt())) ids.push_back(row[0].toInt());
    // Every line of a flagged block gets 29, not only the line that carried the finding.
    updateIds("status_betr=29", ids);
}

void Pipeline::crateError() {
    // For example, a block whose worst crate is at 7 (unmatched) has checkdata 7, which is above
    // 6, so its status-0 lines get 20.
    exec(L({"insert into work_update(block,pruef_id,id)", " (select a.block, 500 as pruef_id, a.id",
            " from work_batch_neu a, work_update b",
            " where b.pruef_id=400 and b.checkdata>6 and a.status_betr=0 and a.block=b.block)"}));
    exec(L({"update work_batch_neu a, work_update b", " set status_betr=20", " where b.pruef_id=500 and b.id=a.id"}));
}

void Pipeline::duplicateEarTags() {
    // Finding 510 is an ear tag that occurs more than once in a block for entity "880033". Only
    // farms with ausg_gmlp "F" get status 12, which completion uses.
    exec(L({"insert into work_update(block,pruef_id)", " (select distinct block , 510 as pruef_id",
            " from work_mkg where entity=\"880033\"", " group by block, ohr having count(*) >1)"}));
    exec(L({"update work_batch_neu a, work_update b, work_betriebe c", " set a.status_betr=12",
            " where b.pruef_id=510 and b.block=a.block and b.block=c.block and c.ausg_gmlp=\"F\""}));
}

void Pipeline::partialSamples() {
    // 1. farm lines with a partial-sample code
    exec(L({"insert into work_update(block,pruef_id, kasten, flasche, checkdata, id)",
            " (select edvnr, 520 as pruef_id, prkna, kasten, count(block) as anzahl, id",
            " from work_batch_neu where edvnr>0 and zeile1=1 and status_betr=0 group by block,id",
            " having anzahl>1 and (prkna=\"N\" or prkna=\"O\" or prkna=\"T\") or (anzahl=1 and (prkna=\"N\" or prkna=\"O\" or "
            "prkna=\"T\"))",
            " or (anzahl>=2 and (prkna=\"RE\" or prkna=\"RB\"))", " or (anzahl=1 and (prkna=\"RE\" or prkna=\"RB\")) or prkna=\"H\" order by id )"}));
    // 2. "H" is a part that is always incomplete
    exec(" update work_update set kasten=\"RC\" where Kasten=\"H\"");
    // 3. pairs of the same farm
    exec(L({"insert into work_update(block,pruef_id, kasten, checkdata, id)",
            " (select a.edvnr, 530 as pruef_id, a.prkna, a.block as checkdata, a.Prd",
            " from work_batch_neu a, work_batch_neu b, work_update c", " where c.pruef_id=520 and a.status_betr=0 and b.status_betr=0",
            " and (((a.prkna=\"RE\" and b.prkna=\"RB\") or (b.prkna=\"RE\" and a.prkna=\"RB\"))",
            " OR (((a.prkna=\"N\" or a.prkna=\"T\" ) and b.prkna=\"O\")", " or ((b.prkna=\"N\" or b.prkna=\"T\" )and a.prkna=\"O\")",
            " OR (a.prkna=\"N\" and b.prkna=\"T\")))", " and a.edvnr=b.edvnr and a.edvnr=c.block group by a.block)"}));

    // Maps block, kasten, checkdata and id of each finding to farm, code, block and id, the shape
    // both walks expect.
    auto readFindings = [&](const std::string& sql) {
        std::vector<PairingFinding> out;
        const db::ResultSet rs = db_.query(sql);
        for (std::size_t r = 0; r < rs.rowCount(); ++r) {
            PairingFinding f;
            f.farm = rs.at(r, "block").toInt();
            f.code = rs.at(r, "kasten").str();
            f.block = rs.at(r, "checkdata").toInt();
            f.id = rs.at(r, "id").toInt();
            out.push_back(std::move(f));
        }
        return out;
    };

    // 4. test dates of pairs
    const auto pairs = readFindings(L({"select * from work_update", " where pruef_id = 530 order by block, kasten desc"}));
    if (pairs.size() > 1) {
        std::vector<OverviewLine> lines;
        const db::ResultSet rs =
            db_.query("select id, block, edvnr, prd from work_batch_neu order by betrieb, status_betr desc, kasten, block");
        lines.reserve(rs.rowCount());
        for (const auto& row : rs.rows()) lines.push_back({row[0].toInt(), row[1].toInt(), row[2].toInt(), row[3].str()});
        const std::set<std::int64_t> conflicts = pairDateConflicts(pairs, lines);
        updateIds("status_betr=28", std::vector<std::int64_t>(conflicts.begin(), conflicts.end()));
    }

    // 5. incomplete sets
    const auto sets = readFindings(L({"select * from work_update", " where pruef_id = 520 order by block, kasten desc, flasche"}));
    const auto flagged = incompleteSets(sets);
    std::vector<std::string> rows;
    rows.reserve(flagged.size());
    // Each flagged finding becomes a 540 row with checkdata 1 that carries the finding's farm,
    // code and overview line id.
    for (const PairingFinding& f : flagged) rows.push_back("(" + n(f.farm) + ",540," + q(f.code) + ",1," + n(f.id) + ")");
    execChunked("insert into work_update(block,pruef_id,kasten,checkdata,id) values ", rows, "");

    // 6. apply, then spread 10 over the block
    exec(L({"update work_batch_neu a, work_update b", " set a.status_betr=10",
            " where a.id=b.id and b.pruef_id=540 and (b.checkdata=1 or (b.checkdata>2 and b.kasten <> \"\")) and a.status_betr=0"}));
    std::vector<StatusLine> lines;
    // Only blocks that appear in some work_update row are read. The group by returns each line
    // once, and the descending status places a block's 10 before its 0 lines. For example, a block
    // with lines at 10, 0 and 0 returns the two 0 lines.
    const db::ResultSet rs = db_.query(L({"select a.id, a.block, a.status_betr from work_batch_neu a, work_update b",
                                          " where a.block=b.block group by a.id order by a.block, a.status_betr desc"}));
    lines.reserve(rs.rowCount());
    // A NULL status becomes -1, which is neither 0 nor 10, so such a line is never changed and
    // never triggers the spread.
    for (const auto& row : rs.rows()) lines.push_back({row[0].toInt(), row[1].toInt(), row[2].isNull() ? -1 : row[2].toInt()});
    updateIds("status_betr=10", propagateWaiting(lines));
}

void Pipeline::farmIcons() {
    // Finding 550 records the status of each farm line at 1 to 30, and the last update sets the
    // farm icon from that status.
    exec(L({"insert into work_update(block,pruef_id, checkdata, id)", " (select a.block, 550 as pruef_id, status_betr, a.id",
            " from work_batch_neu a", " where status_betr between 1 and 30 and zeile1=1)"}));
    // Modes that skip part B reach this rule only here.
    exec(L({"update work_mkg a, work_msc b", " set a.status=11, b.status=11", " where a.kasten=b.batch and",
            " a.status<10 and b.status<10 and a.entity=880022 and a.prolion=\"P\""}));
    exec(L({"update work_batch_neu a, work_update b, schl_icon c", " set a.icon_betr=c.icon",
            " where a.id=b.id and b.pruef_id=550 and b.checkdata=c.status and c.art=1"}));
}

// ---- Completion (steps 35, 36) ----
// The display's duplicate ear tags (557) carry the user they were found for in id.

void Pipeline::completion(const RunState& state) {
    // Copies the ear tag of the sample and the lfdnr of the analysis row into the extra fields,
    // matched by batch and bottle.
    exec(L({"update work_msc_zusatzfelder msczu, work_mkg mkg", " set msczu.ohrmarke=mkg.ohr",
            " where msczu.batch_msc=mkg.kasten and msczu.flasche=mkg.flnr"}));
    exec(L({"update work_msc_zusatzfelder msczu, work_msc msc", " set msczu.lfdnr_msc=msc.lfdnr",
            " where msczu.batch_msc=msc.batch and msczu.flasche=msc.flnr"}));
    gauge(36);
    // With a display block, only that block's display rows can be marked 12. Without one, the
    // update covers every block.
    if (state.displayBlock)
        exec(L({"update work_anzeige_neu a, work_batch_neu b, work_update c", " set a.status_mkg=12",
                " where a.block=" + q(*state.displayBlock) + " and b.status_betr=12 and a.ohr=c.kasten and c.pruef_id=557",
                " and c.id=a.user_id"}));
    else
        exec(L({"update work_anzeige_neu a, work_batch_neu b, work_update c", " set a.status_mkg=12",
                " where b.status_betr=12 and a.ohr=c.kasten and c.pruef_id=557", " and c.id=a.user_id"}));
}

}  // namespace palvorin::processing
