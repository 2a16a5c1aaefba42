// The data of the print panel's lists.
#include "export/print_lists.h"

#include <initializer_list>

#include "db/literal.h"
#include "db/transaction.h"

namespace palvorin::exporting {

using db::n;
using db::q;

namespace {

// Joins the parts with newlines so each SQL clause stands on its own line; no separator is put
// before the first non-empty part.
std::string L(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (auto l : lines) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

// Each entry is field, caption, hidden, numeric; entries with two values are visible text columns.
const std::vector<GridColumn> kOverviewColumns = {
    {"sn", "Sendername"},       {"kurzname", "Betrieb-Name"}, {"betrieb", "Betrieb"},
    {"ae", "BST"},              {"prd", "Prüfdatum"},         {"prm", "M"},
    {"prs", "S"},               {"pri", "I"},                 {"mfr", "F"},
    {"prkna", "N"},             {"kasten", "MKG-Batch"},      {"mkg_fla", "Fl-Az", false, true},
    {"batch", "MSC-Batch"},     {"msc_fla", "Fl-Az", false, true}, {"udat", "U-Datum"},
    {"gname", "Gerät"},         {"idat", "Import"},
};

const std::vector<GridColumn> kErrorColumns = {
    {"namebs", "Name"},        {"betrieb", "BS"},          {"kasten", "Kasten"},
    {"mkg_fla", "Flasche", false, true}, {"ohr", "Ohrmarke"}, {"mka", "MKg", false, true},
    {"fpr", "Fett%", false, true},       {"epr", "Eiw.%", false, true}, {"zz", "ZZ", false, true},
    {"status", "Status", false, true},   {"kommentar", "Kommentar"}, {"text", "Fehlertext"},
};

const std::vector<GridColumn> kCrateColumns = {
    {"kurzname", "Name"}, {"kasten", "Kasten"}, {"mkg_fla", "Anz.-Flaschen", false, true},
    {"batch", "Batch"},   {"msc_fla", "Anz.-Flaschen", false, true},
};

const std::vector<GridColumn> kImportErrorColumns = {
    {"datum", "Datum"}, {"text", "Aktion"}, {"text1", "Datei"}, {"text2", "Bereich"}, {"text3", "Fehlertext"}, {"text4", "Text4"},
};

// ExportTag is the only hidden column of any list.
const std::vector<GridColumn> kExportPrintColumns = {
    {"ohr", "Ohrmarke"},   {"stnr", "Stallnr"},       {"prkz", "PRKZ"},
    {"mka", "Mkg", false, true}, {"kasten", "Kasten"}, {"flnr_mkg", "Flasche", false, true},
    {"prd", "Prüf.Dat."},  {"mtime", "Zeit"},         {"flnr_msc", "Flasche", false, true},
    {"fp", "F%", false, true}, {"ep", "E%", false, true}, {"lp", "L%", false, true},
    {"zz", "ZZ", false, true}, {"hst", "HST", false, true}, {"ph", "PH", false, true},
    {"ExportTag", "ExportTag", true}, {"Kommentar", "Kommentar"},
};

// The insert column list of drkfehler; the user is the last column.
constexpr std::string_view kErrorInsert =
    "insert into drkfehler (block, ohr, kasten,mkg_fla, msc_fla ,mka, status, status_fla, text, betrieb,namebs, "
    "fpr,epr,zz,kommentar,user_id)";

}  // namespace

std::string listTitle(ListKind kind) {
    switch (kind) {
    case ListKind::Farm: return "Betrieb";
    case ListKind::View: return "Ansicht";
    case ListKind::Errors: return "Fehler-Liste";
    case ListKind::Crates: return "Liste aller Passer nur auf Kasten (ohne Prüftag)";
    case ListKind::ImportErrors: return "Import-Fehler";
    case ListKind::ExportPrint: return "Liste alle Tiere dieses Exportes";
    case ListKind::None: break;
    }
    // ListKind::None, and any value outside the switch, falls back to the panel's default title.
    return std::string(kPanelTitle);
}

const std::vector<GridColumn>& gridColumns(ListKind kind) {
    // A static empty vector lets None return a reference that stays valid.
    static const std::vector<GridColumn> none;
    switch (kind) {
    case ListKind::Farm:
    case ListKind::View: return kOverviewColumns;
    case ListKind::Errors: return kErrorColumns;
    case ListKind::Crates: return kCrateColumns;
    case ListKind::ImportErrors: return kImportErrorColumns;
    case ListKind::ExportPrint: return kExportPrintColumns;
    case ListKind::None: break;
    }
    return none;
}

db::ResultSet farmLines(db::Connection& db, const OverviewSelection& overview) {
    // Without a current line no query runs and an empty result set is returned.
    if (!overview.farm) return {};
    // betrieb and ae are quoted through q; the stored order clause is appended as it stands, so an
    // empty order leaves the rows unsorted.
    return db.query(L({"select * from work_batch_neu where betrieb=" + q(overview.farm->betrieb),
                       " and ae=" + q(overview.farm->ae) + " " + overview.order}));
}

db::ResultSet viewLines(db::Connection& db, const OverviewSelection& overview) {
    // An empty filter selects every overview line.
    return db.query("select * from work_batch_neu " + overview.filter + " " + overview.order);
}

db::ResultSet crateLines(db::Connection& db) {
    // The self-join pairs a crate row with a batch row whose kasten and batch end in the same five
    // characters, both at status_batch 30; one crate matching several batches yields one line per
    // pair.
    return db.query(L({"select a.betrieb, a.kurzname,a.kasten, b.batch, a.mkg_fla, b.msc_fla",
                       "from work_batch_neu a, work_batch_neu b",
                       "where right(a.kasten,5)=right(b.batch,5) and a.status_batch=30 and b.status_batch=30",
                       "order by a.betrieb, a.kasten"}));
}

void rebuildErrorList(db::Connection& db, int user) {
    const std::string u = n(user);
    // PruefOhr is read before the transaction opens; only the exact value "J" switches on the
    // ear-tag checks.
    const bool earTags = db.scalar("select PruefOhr from paramverarb") == "J";
    // Delete and inserts share one transaction, so readers see the previous list until commit.
    db::Transaction t(db);
    db.execute("delete from drkfehler where user_id=" + u);
    if (earTags) {
        // The repeated ear tags of this user's list carry the user in id.
        db.execute("delete from work_update where pruef_id=555 and id=" + u);
        // Collects, per block, each ear tag occurring more than once among the work_mkg rows of
        // the given entity, storing the tag in kasten and the user in id.
        db.execute(L({"insert into work_update(block, pruef_id, kasten, id)",
                      " (select block, 555 as pruef_id, ohr, " + u + " as id",
                      " from work_mkg",
                      " where entity=\"880033\"",
                      " group by block, ohr",
                      " having count(*) >1)"}));
    }
    // Findings with a status text of art_id 1, joined to their analysis bottle by crate and bottle
    // number; fat and protein are divided by 100 before storage.
    db.execute(L({std::string(kErrorInsert),
                  " (select a.block, a.ohr, a.kasten,a.flnr, d.flnr, a.mka, a.status, a.status_fla, b.text, c.betrieb, "
                  "c.namebs, d.fp/100, d.ep/100, d.zz, d.kommentar, " + u,
                  " from work_mkg a, schl_texte b, work_betriebe c, work_msc d",
                  " where a.status between 1 and 29 and b.art_id=1 and concat(a.status,a.status_fla)=b.code",
                  " and a.flnr=d.flnr and a.block=c.block and a.kasten=d.batch and (a.flnr between 1 and 899))"}));
    // Each sample once, as long as its crate has an analysis batch at all;
    // the comment is its own bottle's (joined to every bottle of the batch,
    // a sample came once per analysis with some other bottle's comment).
    db.execute(L({std::string(kErrorInsert),
                  " (select a.block, a.ohr, a.kasten,a.flnr, null, a.mka, a.status, a.status_fla, b.text, c.betrieb, "
                  "c.namebs, null, null, null, d.kommentar, " + u,
                  " from work_mkg a join schl_texte b join work_betriebe c",
                  " left join work_msc d on a.kasten=d.batch and a.flnr=d.flnr",
                  " where a.status between 1 and 29 and b.art_id=0 and concat(a.status,a.status_fla)=b.code",
                  " and a.block=c.block and (a.flnr between 1 and 899)",
                  " and exists (select 1 from work_msc e where e.batch=a.kasten))"}));
    // Rows from the duplicate-tag step, restricted to farms whose ausg_gmlp is "F"; joining
    // paramverarb repeats the PruefOhr test inside the statement.
    if (earTags)
        db.execute(L({"insert into drkfehler (block, ohr, kasten,mkg_fla, msc_fla ,mka, status, status_fla, text, "
                      "betrieb,namebs, fpr,epr,zz,user_id)",
                      " (select a.block, b.ohr, b.kasten,b.flnr, null, b.mka, b.status, b.status_fla, \"Ohrmarke doppelt "
                      "vorhanden\" as text, c.betrieb, c.namebs, null, null, null, " + u,
                      " from work_update a, work_mkg b, work_betriebe c, paramverarb d",
                      " where a.pruef_id=555 and a.id=" + u +
                          " and a.kasten=b.ohr and a.block=c.block and b.block=c.block and c.ausg_gmlp=\"F\" and "
                          "d.pruefohr=\"J\"",
                      " order by b.ohr) "}));
    t.commit();
}

db::ResultSet errorLines(db::Connection& db, int user) {
    // Grouping by crate and bottle collapses the rows the inserts may add for the same sample into
    // one line.
    return db.query("select * from drkfehler where user_id=" + n(user) + " group by kasten, mkg_fla order by kasten, mkg_fla");
}

db::ResultSet importErrorLines(db::Connection& db) {
    // Only log entries of art_id 0 whose action code has a text of art_id 100 are listed, ordered
    // by sort_id.
    return db.query(L({"select a.datum,b.text, text1,text2,text3,text4",
                       " from logdaten a, schl_texte b",
                       " where a.art_id=0 and a.aktions_id=b.code and b.art_id=100",
                       " order by a.sort_id"}));
}

std::int64_t logHighWater(db::Connection& db) {
    const std::string s = db.scalar("select max(sort_id) from logdaten");
    // An empty log gives an empty max, read as 0, so a later acknowledgement touches no entry with
    // a positive sort_id.
    return s.empty() ? 0 : std::stoll(s);
}

void acknowledgePrintedImportErrors(db::Connection& db, std::int64_t upTo) {
    // Unlike acknowledgeAllImportErrors, entries without an action text of art_id 100 stay at
    // art_id 0.
    db.execute(L({"update logdaten a,schl_texte b", " set a.art_id=1",
                  " where a.art_id=0 and a.aktions_id=b.code and b.art_id=100 and a.sort_id<=" + n(upTo)}));
}

void acknowledgeAllImportErrors(db::Connection& db, std::int64_t upTo) {
    // Every open entry up to upTo is closed, whether or not it appeared in the list.
    db.execute("update logdaten set art_id=1 where art_id=0 and sort_id<=" + n(upTo));
}

}  // namespace palvorin::exporting
