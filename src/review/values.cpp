// Value texts of the write-back and the colours of the sample grid.
#include "review/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace palvorin::review {

namespace {

// Text of a whole number as the grid shows it, "" for NULL.
std::string plain(const db::Value& v) { return v.isNull() ? std::string() : v.str(); }

// Removes every ',' and '.', so "23.5" becomes "235".
std::string removeSeparators(std::string s) {
    std::string out;
    for (char c : s)
        if (c != ',' && c != '.') out += c;
    return out;
}

}  // namespace

// std::strtod reads the leading number. If end has not moved, there was no number and the text is
// empty.
std::string hundredthsText(const db::Value& v) {
    if (v.isNull() || v.str().empty()) return {};
    char* end = nullptr;
    const double d = std::strtod(v.str().c_str(), &end);
    if (end == v.str().c_str()) return {};
    const long long h = std::llround(d * 100.0);
    // Worked values: 4.1 gives 410, shown as "410"; 0.05 gives 5, padded by %03lld to "005". Zero
    // and negative values are stored empty.
    if (h <= 0) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld", h);
    return buf;
}

std::string ureaText(const db::Value& v) {
    const std::string s = removeSeparators(plain(v));
    // The comparison is between strings, not numbers. "0", "00" and "000" are not above "000" and
    // become empty, while "1" or "0001" are kept. A display of "25.5" becomes "255".
    return s > "000" ? s : std::string();
}

std::string cellCountText(const db::Value& v) {
    const std::string s = plain(v);
    // The same string comparison as for urea, but the text keeps any separators.
    return s > "000" ? s : std::string();
}

YieldTexts yieldTexts(const db::Value& y, std::string_view entity, std::string_view prs) {
    YieldTexts out;
    if (y.isNull() || y.str().empty()) return out;
    char buf[32];
    // "%.1f" rounds to one decimal, so a yield of 23.5 gives mka "23.5" and tenths "235".
    std::snprintf(buf, sizeof buf, "%.1f", y.toDouble());
    out.mka = buf;
    const std::string tenths = removeSeparators(buf);
    // The tenths go to mk for entity 880022, or for 880033 under the test schemes T, U, G or P;
    // every other case fills mkt. The other column stays empty.
    const bool toMk = entity == "880022" || (entity == "880033" && (prs == "T" || prs == "U" || prs == "G" || prs == "P"));
    (toMk ? out.mk : out.mkt) = tenths;
    return out;
}

LineColour lineColour(const db::Value& statusMkg, const db::Value& flnrMkg) {
    const std::string s = statusMkg.str();
    if (s == "0" || s == "22") return LineColour::Black;
    if (s == "5") return LineColour::Green;
    if (s == "11") {
        const long long f = flnrMkg.toInt();
        // the second ten of every twenty bottles, up to bottle 200
        return f >= 11 && f <= 200 && ((f - 1) / 10) % 2 == 1 ? LineColour::Olive : LineColour::Black;
    }
    if (s == "20") return LineColour::Blue;
    if (s == "18") return LineColour::Red;
    if (s == "16") return LineColour::Maroon;
    if (s == "19") return LineColour::Navy;
    if (s == "12") return LineColour::Fuchsia;
    if (s == "25") return LineColour::Teal;
    if (s == "17") return LineColour::Purple;
    // This is a string comparison, so "31", "300", "4" and "6" are all Grey, while "3" and "100"
    // sort below "30" and stay Black. Statuses matched earlier, such as "5", never reach this
    // line.
    if (s >= "30") return LineColour::Grey;
    return LineColour::Black;
}

}  // namespace palvorin::review
