// The farm assignment panel: opening, areas, lookups and discarding.
#include "review/farm_assignment.h"

#include "db/literal.h"
#include "foundation/text.h"
#include "review/dates.h"
#include "review/farm_checks.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;
using foundation::MessageKind;

namespace {

// Describes one lookup: its code table, the work_betriebe column holding the code, the description
// column and the longest code allowed.
struct KeyTable {
    const char* table;
    const char* column;  // of work_betriebe
    const char* text;    // description column
    std::size_t longest;
};

const KeyTable& keyTable(Lookup l) {
    static const KeyTable tables[] = {
        {"methode", "PRM", "lang", 1},      {"`schema`", "PRS", "lang", 1},  {"intervall", "PRI", "lang", 1},
        {"frequenz", "MFR", "lang", 1},     {"schl_nachk", "PRKNA", "lang2", 2}, {"gemelk", "GEMELK", "Lang", 1},
        {"schl_bhv", "bhv1", "lang", 1},
    };
    // Indexed by the enumerator's value, so the table must list the lookups in the order of the
    // Lookup enumerators.
    return tables[static_cast<int>(l)];
}

// Keeps at most the first five characters, so "08:30:00" becomes "08:30".
std::string first5(const std::string& s) { return s.substr(0, std::min<std::size_t>(5, s.size())); }

}  // namespace

// ---------------------------------------------------------------- A. opening

bool FarmAssignment::open(const std::optional<OverviewLine>& line, bool overviewShown) {
    // The checks run in this order: write permission, shown overview (which fails without a
    // message), a selected first line with an id above "0", and a line not already changed.
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    if (!overviewShown) return false;
    if (!line || line->zeile1 != "1" || !(line->id > "0")) {
        ctx_.op.message("Es ist kein Betrieb ausgewählt", MessageKind::Warning);
        return false;
    }
    if (line->schonUpd == "1") {
        ctx_.op.message("Betrieb wurde bereits geändert", MessageKind::Warning);
        return false;
    }
    // All panel state is reset from the chosen line before the farm rows are loaded.
    line_ = *line;
    open_ = true;
    previous_.reset();
    master_.reset();
    testAlso_ = false;
    bnbs_ = line_.betrieb;
    ae_ = line_.ae;
    date_ = screenDateOf(line_.prd);
    schart_.clear();
    mbm_.clear();
    mba_.clear();
    dateChanged_ = beginsChanged_ = false;
    lookupsChanged_.clear();

    rows_ = FarmRow::load(ctx_.db, line_.block);
    robot_ = false;
    if (rows_.empty()) {
        schart_ = paramSchart();
        area_ = Area::Identity;
    } else {
        robot_ = row()->get("MFR") == "R";
        // A farm with no EDVNR above "0" opens in the identity area unless it is a robot farm.
        area_ = !robot_ && !(row()->get("EDVNR") > "0") ? Area::Identity : Area::Test;
        mbm_ = first5(row()->get("MBM"));
        mba_ = first5(row()->get("MBA"));
        schart_ = row()->get("SCHART").empty() ? paramSchart() : row()->get("SCHART");
    }
    // Taken after the fields are filled, so logChange compares the edits against the panel as
    // opened.
    before_ = snapshot(false);
    focus_ = area_ == Area::Test ? Field::Pruefdatum : Field::Bnbs;
    return true;
}

std::string FarmAssignment::paramSchart() {
    const db::ResultSet p = ctx_.db.query("select * from paramverarb ");
    // An empty parameter table gives an empty SCHART, which findFarm treats as no farm.
    return p.empty() ? std::string() : p.at(0, "SCHART").str();
}

// Spaces are stripped first, then leading zeros, so "  0042" becomes "42".
void FarmAssignment::leaveBnbs() { bnbs_ = foundation::stripLeading(foundation::stripLeading(bnbs_, " "), "0"); }

void FarmAssignment::setTestDate(std::string v) {
    if (v != date_) dateChanged_ = true;
    date_ = std::move(v);
}

// The change test uses the full value before truncation, so "08:30:00" against "08:30" counts as a
// change.
void FarmAssignment::setMorningBegin(std::string v) {
    if (v != mbm_) beginsChanged_ = true;
    mbm_ = first5(v);
}

void FarmAssignment::setEveningBegin(std::string v) {
    if (v != mba_) beginsChanged_ = true;
    mba_ = first5(v);
}

// ---------------------------------------------------------------- lookups

bool FarmAssignment::codeKnown(Lookup which, std::string_view code) const {
    const KeyTable& k = keyTable(which);
    return !ctx_.db.query(std::string("select kurz from ") + k.table + " where kurz=" + q(code)).empty();
}

std::string FarmAssignment::setLookup(Lookup which, std::string text) {
    FarmRow* r = row();
    // Closed panels, missing rows and lookups that cannot be edited return the stored code
    // unchanged.
    if (!open_ || !r || !lookupEditable(which)) return lookup(which);
    const KeyTable& k = keyTable(which);
    // Codes that are too long, Bhv1 values other than "B" or " ", and codes not found in their
    // table are stored as empty; an empty value skips the table check.
    if (text.size() > k.longest) text.clear();
    if (which == Lookup::Bhv1 && text != "B" && text != " ") text.clear();
    if (!text.empty() && !codeKnown(which, text)) text.clear();
    // Bhv1 edits are not tracked, so they never trigger the discard question in switchArea.
    if (text != r->get(k.column) && which != Lookup::Bhv1) lookupsChanged_.insert(which);
    r->set(k.column, text);
    return text;
}

std::string FarmAssignment::lookup(Lookup which) const {
    const FarmRow* r = row();
    return r ? r->get(keyTable(which).column) : std::string();
}

void FarmAssignment::openList(Lookup which) {
    // Only these three lookups are preset to " ", which then passes through setLookup's checks.
    if (which == Lookup::Nachkontrolle || which == Lookup::AtGemelk || which == Lookup::Bhv1) setLookup(which, " ");
}

std::vector<KeyEntry> FarmAssignment::entries(Lookup which) const {
    const KeyTable& k = keyTable(which);
    const db::ResultSet rs = ctx_.db.query(std::string("select kurz, ") + k.text + " from " + k.table + " order by kurz");
    std::vector<KeyEntry> out;
    // For Bhv1 only the "B", " " and empty codes are offered.
    for (const auto& r : rs.rows())
        if (which != Lookup::Bhv1 || r[0].str() == "B" || r[0].str() == " " || r[0].str().empty())
            out.push_back({r[0].str(), r[1].str()});
    return out;
}

std::string FarmAssignment::description(Lookup which) const {
    const std::string code = lookup(which);
    // Without a code no description is queried.
    if (code.empty()) return {};
    const KeyTable& k = keyTable(which);
    return ctx_.db.scalar(std::string("select ") + k.text + " from " + k.table + " where kurz=" + q(code));
}

// ---------------------------------------------------------------- B. areas

void FarmAssignment::activate(Area a) {
    area_ = a;
    // Changing area clears testAlso_, so apply decides it again from the identity area.
    testAlso_ = false;
    focus_ = a == Area::Test ? Field::Pruefdatum : Field::Bnbs;
}

bool FarmAssignment::testDetailsChanged() const {
    for (Lookup l : {Lookup::Methode, Lookup::Schema, Lookup::Intervall, Lookup::Frequenz, Lookup::Nachkontrolle,
                     Lookup::AtGemelk})
        if (lookupsChanged_.count(l)) return true;
    return dateChanged_ || beginsChanged_;
}

void FarmAssignment::switchArea() {
    if (!open_ || robot_) return;
    const std::string edvnr = row() ? row()->get("EDVNR") : std::string();
    // An empty EDVNR, or no row at all, compares below "0" and keeps the current area.
    if (edvnr < "0") return;
    if (!testDetailsChanged()) {
        activate(area_ == Area::Identity ? Area::Test : Area::Identity);
        return;
    }
    // Leaving with unsaved test edits asks first: yes drops the edits and goes to the identity
    // area, and no stays in the test area.
    if (ctx_.op.askYesNo("Eingaben verwerfen ?")) {
        mbm_.clear();
        mba_.clear();
        if (row()) row()->discard();
        dateChanged_ = beginsChanged_ = false;
        lookupsChanged_.clear();
        activate(Area::Identity);
    } else {
        activate(Area::Test);
    }
}

// ---------------------------------------------------------------- E. discarding

void FarmAssignment::close() {
    open_ = false;
    focus_ = Field::None;
}

void FarmAssignment::cancel() {
    if (!open_) return;
    // Unlike close, every loaded row's edits are discarded and the rows are dropped.
    for (FarmRow& r : rows_) r.discard();
    rows_.clear();
    master_.reset();
    close();
    // Back to the remembered line; it may carry the farm already.
    rebuild_.overview().reopenForReader();
}

}  // namespace palvorin::review
