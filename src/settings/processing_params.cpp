// The processing parameters page.
#include "settings/processing_params.h"

#include <algorithm>
#include <array>

#include "db/transaction.h"
#include "foundation/text.h"
#include "settings/guard.h"
#include "settings/scales.h"

namespace palvorin::settings {

using foundation::MessageKind;

namespace {

// number marks columns for which set() demands digitsOnly.
struct Column {
    std::string_view name;
    bool number;
};

// The columns the page's controls write.
constexpr Column kColumns[] = {
    {"batchid", true},       {"SCHART", true},        {"msifid", true},        {"mbaid", true},
    {"KKVzuKA", true},       {"ziege", false},        {"ausgabe", false},      {"NachKgetrennt", false},
    {"ADISEND", false},      {"PruefIt", false},      {"PruefOhr", false},     {"InhaltoMKG", false},
    {"MKGoInhalt", false},   {"MilchPruef", false},   {"ZZPruef", false},      {"FlOhneWert", false},
    {"PHLoesch", false},     {"schart_streng", false}, {"LaborNr", false},     {"KastenGr", true},
    {"MaxArchive", true},    {"MaxLogMonate", true},  {"GName", false},        {"PHID", false},
    {"MSCID1", false},       {"MSCID2", false},       {"MSCID3", false},       {"PlattenPlatz1", true},
    {"ZZMin", true},         {"ZZMax", true},         {"MilchMin", true},      {"MilchMax", true},
    {"PHMin", true},         {"PHMax", true},         {"MerkmalText1", false}, {"MerkmalText2", false},
    {"MerkmalText3", false}, {"MerkmalWert1", false}, {"MerkmalWert2", false}, {"MerkmalWert3", false},
    {"MerkmalDezimal1", true}, {"MerkmalDezimal2", true}, {"MerkmalDezimal3", true}};

// Case-insensitive lookup that returns the canonical spelling used as the pending_ key, so
// "schart" finds "SCHART".
const Column* columnOf(std::string_view name) {
    const std::string lower = foundation::lowerCase(name);
    for (const auto& c : kColumns)
        if (foundation::lowerCase(c.name) == lower) return &c;
    return nullptr;
}

// A minus is allowed only first and only when digits follow. "-5" passes; "-", "5-" and "" do not.
// There is no length limit.
bool digitsOnly(std::string_view v) {
    if (v.empty()) return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        if ((v[i] < '0' || v[i] > '9') && !(i == 0 && v[i] == '-' && v.size() > 1)) return false;
    return true;
}

// base_mscin aliases and the paramverarb columns copied into them on save.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCodes = {{
    {"GName", "GName"}, {"PHID", "PHID"}, {"MSCID1", "MSCID1"}, {"MSCID2", "MSCID2"},
    {"MSCID3", "MSCID3"}, {"MERKMAL1", "MerkmalWert1"}, {"MERKMAL2", "MerkmalWert2"}, {"MERKMAL3", "MerkmalWert3"}}};

}  // namespace

// n = 1 gives "00013" + "3" = "000133".
std::string ProcessingParameters::featureItem(int n) { return "00013" + std::to_string(2 + n); }

void ProcessingParameters::open() {
    auto rs = ctx_.db.query("select * from paramverarb ");
    if (rs.empty()) {
        // A row of the defaults; without a check-digit rule where the batch kind is "BS".
        ctx_.db.execute("insert into paramverarb (pk) values (1)");
        // Only a fresh row whose batchid is 0 gets PruefIt "N".
        ctx_.db.execute("update paramverarb set PruefIt=\"N\" where batchid=0");
        rs = ctx_.db.query("select * from paramverarb ");
    }
    // Any unsaved edit is lost. Keys are lower-cased so value() finds a column whatever case it is
    // asked in.
    stored_.clear();
    pending_.clear();
    for (std::size_t c = 0; c < rs.columns().size(); ++c)
        stored_[foundation::lowerCase(rs.columns()[c])] = rs.at(0, c).str();
    // pk_ is the key every later UPDATE of the row uses.
    pk_ = rs.at(0, "pk").toInt(1);
    open_ = true;
}

bool ProcessingParameters::known(std::string_view column) const { return columnOf(column) != nullptr; }

// The pending edit wins. Its keys keep canonical case, so they are compared lower-cased one by
// one; a column found nowhere gives "".
std::string ProcessingParameters::value(std::string_view column) const {
    for (const auto& [k, v] : pending_)
        if (foundation::lowerCase(k) == foundation::lowerCase(column)) return v;
    const auto it = stored_.find(foundation::lowerCase(column));
    return it == stored_.end() ? std::string() : it->second;
}

bool ProcessingParameters::set(std::string_view column, std::string value) {
    if (!mayChange(ctx_)) return false;
    const Column* c = columnOf(column);
    // An unknown column throws instead of returning false with a message.
    if (!c) throw std::invalid_argument("paramverarb: no control writes " + std::string(column));
    if (c->number && !digitsOnly(value)) {
        ctx_.op.message(kNumberWrong, MessageKind::Warning);
        return false;
    }
    const std::string name(c->name);
    // Any SCHART other than 1, 2 or 5 is quietly stored as "1".
    if (name == "SCHART" && value != "1" && value != "2" && value != "5") value = "1";
    // value("batchid") includes a pending batchid, so a batchid set to 0 earlier in the same edit
    // already blocks PruefIt "J".
    if (name == "PruefIt" && value != "N" && this->value("batchid") == "0") value = "N";
    pending_[name] = value;
    // The reverse order: setting batchid to 0 overrides a PruefIt "J" that is already pending.
    if (name == "batchid" && value == "0") pending_["PruefIt"] = "N";
    return true;
}

bool ProcessingParameters::setYield(std::string_view column, std::string_view typed) {
    if (!mayChange(ctx_)) return false;
    // A nullopt from the converter means refusal; the pending value is the converted number, not
    // the typed text.
    const auto v = yieldFromTyped(typed);
    if (!v) {
        ctx_.op.message(kNumberWrong, MessageKind::Warning);
        return false;
    }
    // Any column name other than milchmax, in any case, writes MilchMin.
    const std::string name = foundation::lowerCase(column) == "milchmax" ? "MilchMax" : "MilchMin";
    pending_[name] = db::n(*v);
    return true;
}

bool ProcessingParameters::setPh(std::string_view column, std::string_view typed) {
    if (!mayChange(ctx_)) return false;
    const auto v = phFromTyped(typed);
    if (!v) {
        ctx_.op.message(kNumberWrong, MessageKind::Warning);
        return false;
    }
    // Likewise, anything other than phmax writes PHMin.
    const std::string name = foundation::lowerCase(column) == "phmax" ? "PHMax" : "PHMin";
    pending_[name] = std::to_string(*v);
    return true;
}

bool ProcessingParameters::setFeatureCode(int n, std::string_view code) {
    // An n outside 1 to 3 returns false before the rights check, so no message is shown.
    if (n < 1 || n > 3 || !mayChange(ctx_)) return false;
    const std::string nr = std::to_string(n);
    pending_["MerkmalWert" + nr] = std::string(code);
    // This update happens immediately, outside any transaction, while the paramverarb column waits
    // for post().
    ctx_.db.execute("update base_mscin set CS83_ID=" + db::q(code) + " where FeldAlias=" + db::q("MERKMAL" + nr));
    return true;
}

bool ProcessingParameters::setFeatureDecimals(int n, std::string_view typed) {
    if (n < 1 || n > 3 || !mayChange(ctx_)) return false;
    const auto d = decimalsFromTyped(typed);
    if (!d) {
        ctx_.op.message(kDecimalsWrong, MessageKind::Warning);
        return false;
    }
    const std::string item = featureItem(n);
    // For example, d = 2 gives "102": width 10 followed by the decimals digit.
    const std::string group = "10" + std::to_string(*d);
    // The dictionary, definition lines and base_felder updates plus the pending decimals share one
    // transaction, committed at the end.
    db::Transaction tx(ctx_.db);
    // Rows whose laenge is the three-digit group (length 10, decimals d)
    // take the new group; rows that keep the plain width stay 10 wide.
    ctx_.db.execute("update aded_ddeddi_exp set laenge=if(char_length(laenge)=3," + db::q(group) +
                    ",\"10\") where ddi=" + db::q(item));
    // Every definition line that holds the item, not only some of them:
    // a farm file announcing other decimals than its values carry is wrong.
    const auto lines = ctx_.db.query("select appl_id, id, daten from aded_ddeddi_header_exp where appl_id=1 order by id");
    for (std::size_t r = 0; r < lines.rowCount(); ++r) {
        std::string daten = lines.at(r, "daten").str();
        // Items sit in groups of 11 after the 8 characters of line kind and entity.
        bool changed = false;
        // Each 11-character group holds the item at offsets 2 to 7 and its three-character length
        // group at offsets 8 to 10. A daten of 30 characters has groups at 8 and 19; a trailing
        // partial group is skipped.
        for (std::size_t at = 8; at + 11 <= daten.size(); at += 11) {
            if (daten.compare(at + 2, 6, item) != 0) continue;
            daten.replace(at + 8, 3, group);
            changed = true;
        }
        // Only lines that actually held the item are rewritten.
        if (changed)
            ctx_.db.execute("update aded_ddeddi_header_exp set daten=" + db::q(daten) + " where appl_id=1 and id=" +
                            db::n(lines.at(r, "id").toInt()));
    }
    ctx_.db.execute("update base_felder set dezimal=" + db::n(*d) + " where feldinhalt=" + db::q("Zusatzmerkmal " + std::to_string(n)));
    pending_["MerkmalDezimal" + std::to_string(n)] = std::to_string(*d);
    tx.commit();
    return true;
}

// Nothing pending means no UPDATE at all. Otherwise every pending column goes into one UPDATE as a
// quoted value, numbers included.
void ProcessingParameters::post() {
    if (pending_.empty()) return;
    // Repeated here because stored and pending values together decide batchid.
    if (value("batchid") == "0") pending_["PruefIt"] = "N";
    std::string sql = "update paramverarb set ";
    bool first = true;
    for (const auto& [column, v] : pending_) {
        if (!first) sql += ", ";
        first = false;
        sql += db::ident(column) + "=" + db::q(v);
    }
    ctx_.db.execute(sql + " where pk=" + db::n(pk_));
    // The posted values are copied into stored_ under lower-case keys, so value() sees them once
    // pending_ is cleared.
    for (const auto& [column, v] : pending_) stored_[foundation::lowerCase(column)] = v;
    pending_.clear();
}

bool ProcessingParameters::save() {
    if (!mayChange(ctx_)) return false;
    db::Transaction tx(ctx_.db);
    // Posting first lets value() below read the just-stored codes from stored_.
    post();
    // The analysis import recognises the analyser's fields by these codes.
    for (const auto& [alias, column] : kCodes)
        ctx_.db.execute("update base_mscin set CS83_ID=" + db::q(value(column)) + " where FeldAlias=" + db::q(alias));
    tx.commit();
    return true;
}

void ProcessingParameters::cancel() {
    pending_.clear();
    const std::string schart = value("SCHART");
    // Only a writer has an invalid SCHART repaired; a reader gets no message and no change.
    if (schart != "1" && schart != "2" && schart != "5" && ctx_.canWrite()) {
        ctx_.db.execute("update paramverarb set SCHART=1 where pk=" + db::n(pk_));
        stored_["schart"] = "1";
    }
}

void ProcessingParameters::close() {
    // A reader's pending edit, or one made while the page is not open, is dropped without posting.
    // A second close() does nothing further.
    if (open_ && ctx_.canWrite()) post();
    pending_.clear();
    open_ = false;
}

}  // namespace palvorin::settings
