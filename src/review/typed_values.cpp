// Typed values of the correction panels and the limits they meet.
#include "review/typed_values.h"

#include <cmath>
#include <cstdio>

namespace palvorin::review {

namespace {

// Returns false for an empty text, so callers that allow an empty part must check for it first.
// Only the ASCII digits 0 to 9 pass; a sign, a space or either separator fails.
bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Strips only the space character; tabs and other whitespace stay in the text.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Replaces every '.' with ',', not just the first one.
std::string withComma(std::string s) {
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

// Only the first row of paramverarb is read; with no row the defaults of EntryLimits are returned.
// Once a row exists, yieldCheck and phRequired are true only for an exact "J", so an empty or "N"
// column turns a check off even though the defaults have it on.
EntryLimits readEntryLimits(db::Connection& db) {
    EntryLimits l;
    const db::ResultSet rs = db.query("select * from paramverarb ");
    if (rs.empty()) return l;
    // A crate size of "0", a negative or a non-numeric text keeps the default of 50.
    if (const auto k = wholeNumber(rs.at(0, "KastenGr").str()); k && *k > 0) l.crateSize = *k;
    l.yieldCheck = rs.at(0, "MilchPruef").str() == "J";
    l.yieldMin = rs.at(0, "MilchMin").toDouble();
    l.yieldMax = rs.at(0, "MilchMax").toDouble();
    l.phRequired = rs.at(0, "PHLoesch").str() == "J";
    l.phMin = rs.at(0, "PHMin").toDouble();
    l.phMax = rs.at(0, "PHMax").toDouble();
    return l;
}

std::optional<long long> wholeNumber(std::string_view text) {
    const std::string t = trimmed(text);
    // The 18-digit cap keeps std::stoll in range, since 18 nines stay below the long long maximum.
    // Leading zeros count toward the 18 digits.
    if (!allDigits(t) || t.size() > 18) return std::nullopt;
    return std::stoll(t);
}

// ---- yields ----

std::string yieldFieldText(std::string_view typed) {
    const std::string t = trimmed(typed);
    // A text that already has a comma is returned trimmed but not checked; yieldKilograms rejects
    // it later if it is no number.
    if (t.find(',') != std::string::npos) return t;
    const auto tenths = wholeNumber(t);
    if (!tenths) return "0,0";
    // For example, "235" gives 23 and 5, so "23,5"; "7" gives "0,7".
    return std::to_string(*tenths / 10) + "," + std::to_string(*tenths % 10);
}

std::optional<double> yieldKilograms(std::string_view fieldText) {
    std::string t = trimmed(fieldText);
    if (t.empty()) return std::nullopt;
    const std::size_t comma = t.find(',');
    const std::string whole = comma == std::string::npos ? t : t.substr(0, comma);
    const std::string decimals = comma == std::string::npos ? std::string() : t.substr(comma + 1);
    // Only the comma counts as a separator here, so "23.5" fails allDigits and gives nullopt. ",5"
    // reads as 0.5 and "12," as 12.0, but a lone "," is rejected because both parts are empty.
    if (!(whole.empty() || allDigits(whole)) || !(decimals.empty() || allDigits(decimals)) || (whole + decimals).empty())
        return std::nullopt;
    return std::stod((whole.empty() ? "0" : whole) + "." + (decimals.empty() ? "0" : decimals));
}

std::string yieldScreenText(const db::Value& mka) {
    // For example, a stored "23.5" becomes "23,5" and "25" becomes "25,0".
    if (mka.isNull() || mka.str().empty()) return {};
    std::string s = withComma(mka.str());
    if (s.find(',') == std::string::npos) s += ",0";
    return s;
}

// ---- percentages and pH ----

std::optional<long long> typedHundredths(std::string_view typed) {
    const std::string t = trimmed(typed);
    // Unlike the yields, percentages accept either '.' or ',' as the separator.
    const std::size_t comma = t.find_first_of(",.");
    if (comma == std::string::npos) {
        const auto h = wholeNumber(t);
        // Without a separator the digits are already hundredths, capped at 99999, which is 999,99.
        if (!h || *h > 99999) return std::nullopt;
        return h;
    }
    const std::string whole = t.substr(0, comma), decimals = t.substr(comma + 1);
    if (!(whole.empty() || allDigits(whole)) || !(decimals.empty() || allDigits(decimals)) || (whole + decimals).empty() ||
        whole.size() > 5)
        return std::nullopt;
    // Two decimals count; a third one rounds.
    std::string d = decimals.substr(0, std::min<std::size_t>(decimals.size(), 3));
    while (d.size() < 3) d += '0';
    // Worked values: "6,125" pads to "125", giving 6125 thousandths, and (6125+5)/10 = 613. "4,1"
    // pads to "100", giving 4100 and then 410. Decimals past the third are dropped: "4,1249" uses
    // "124", giving 412.
    const long long thousandths = (whole.empty() ? 0 : std::stoll(whole)) * 1000 + std::stoll(d);
    return (thousandths + 5) / 10;
}

std::string hundredthsField(long long hundredths) {
    char buf[32];
    // For non-negative input the remainder is zero-padded, so 5 gives "0,05" and 1050 gives
    // "10,50".
    std::snprintf(buf, sizeof buf, "%lld,%02lld", hundredths / 100, hundredths % 100);
    return buf;
}

std::string hundredthsColumn(long long hundredths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return buf;
}

std::string percentFieldText(std::string_view typed) {
    const auto h = typedHundredths(typed);
    // When the text is no value, the trimmed text is kept in the field so the operator still sees
    // what was typed.
    return h ? hundredthsField(*h) : trimmed(typed);
}

std::string percentScreenText(const db::Value& value) {
    if (value.isNull() || value.str().empty()) return {};
    // The stored value is scaled and rounded to hundredths, so "4.12" gives 412 and then "4,12". A
    // negative result keeps the stored text and only swaps '.' for ','.
    const long long h = std::llround(value.toDouble() * 100.0);
    return h < 0 ? withComma(value.str()) : hundredthsField(h);
}

}  // namespace palvorin::review
