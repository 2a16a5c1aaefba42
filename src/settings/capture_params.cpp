// The capture parameters page.
#include "settings/capture_params.h"

#include "settings/guard.h"

namespace palvorin::settings {

namespace {

// These are the only columns set() accepts. Any other name throws std::invalid_argument instead of
// returning false.
bool isField(std::string_view column) {
    static const char* const kFields[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8",
                                          "Feld1", "Feld2", "Feld3", "Feld4", "Feld5", "Feld6", "Feld7", "Feld8",
                                          "BIC",   "NAT",   "LC",    "Bedeck", "BicOma", "RotKZ", "PruefPM", "Checker",
                                          "check1", "check2", "check3", "check4", "check5", "check6", "check7", "check8"};
    for (auto f : kFields)
        if (column == f) return true;
    return false;
}

}  // namespace

void CaptureParameters::open() {
    auto rs = ctx_.db.query("select * from paramerfass ");
    // A missing row is created with all flags "000000", but only when writing is allowed.
    // Otherwise stored_ stays empty and value() returns "" for every column.
    if (rs.empty() && ctx_.canWrite()) {
        ctx_.db.execute("insert into paramerfass (Checker) values (\"000000\")");
        rs = ctx_.db.query("select * from paramerfass ");
    }
    stored_.clear();
    pending_.clear();
    if (rs.empty()) return;
    // Every column of the single row is kept as text, keyed by its name.
    for (std::size_t c = 0; c < rs.columns().size(); ++c) stored_[rs.columns()[c]] = rs.at(0, c).str();
}

std::string CaptureParameters::value(std::string_view column) const {
    // An unposted edit takes precedence over the stored value.
    if (const auto p = pending_.find(column); p != pending_.end()) return p->second;
    const auto s = stored_.find(column);
    return s == stored_.end() ? std::string() : s->second;
}

bool CaptureParameters::flag(int position) const {
    const std::string c = value("Checker");
    // Positions past the end of Checker read as off; for example, Checker "01" gives flag(3)
    // false.
    return position >= 1 && std::size_t(position) <= c.size() && c[std::size_t(position) - 1] == '1';
}

bool CaptureParameters::setFlag(int position, bool on) {
    if (position < 1 || position > 6) return false;
    std::string c = value("Checker");
    // resize pads a short Checker with '0' and cuts a longer one to six characters.
    c.resize(6, '0');
    c[std::size_t(position) - 1] = on ? '1' : '0';
    // "Melkzeit Ende" belongs to "Melkzeit Beginn".
    if (position == 2 && !on) c[2] = '0';
    // For example, on "000000", setFlag(3, true) first writes '1' and then resets it because
    // position 2 is off. Checker is unchanged, yet the call still returns true.
    if (position == 3 && on && c[1] != '1') c[2] = '0';
    return set("Checker", c);
}

bool CaptureParameters::setMandatory(int n, bool on) {
    if (n < 1 || n > 8) return false;
    const std::string nr = std::to_string(n);
    // A text of only spaces counts as empty. The box is then stored as "0" rather than refused.
    if (on && value("Text" + nr).find_first_not_of(' ') == std::string::npos) on = false;
    return set("check" + nr, on ? "1" : "0");
}

bool CaptureParameters::set(std::string_view column, std::string value) {
    if (!mayChange(ctx_)) return false;
    if (!isField(column)) throw std::invalid_argument("paramerfass: no control writes " + std::string(column));
    // For these two columns any value other than "0" or "1" is rejected and nothing is staged.
    if ((column == "Bedeck" || column == "BicOma") && value != "0" && value != "1") return false;
    pending_[std::string(column)] = std::move(value);
    return true;
}

void CaptureParameters::post() {
    if (pending_.empty()) return;
    // One statement writes all staged columns. It has no where clause, so it changes every row of
    // paramerfass.
    std::string sql = "update paramerfass set ";
    bool first = true;
    for (const auto& [column, v] : pending_) {
        if (!first) sql += ", ";
        first = false;
        sql += db::ident(column) + "=" + db::q(v);
    }
    // stored_ takes the staged values only after execute returns. If the statement throws, the
    // edits stay pending.
    ctx_.db.execute(sql);
    for (auto& [column, v] : pending_) stored_[column] = v;
    pending_.clear();
}

// Returns false without posting when mayChange refuses; close() posts silently whenever canWrite
// allows it.
bool CaptureParameters::save() {
    if (!mayChange(ctx_)) return false;
    post();
    return true;
}

void CaptureParameters::close() {
    if (ctx_.canWrite()) post();
    pending_.clear();
}

}  // namespace palvorin::settings
