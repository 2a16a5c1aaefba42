// Scaled number fields of the processing parameters.
#include "settings/scales.h"

#include <cmath>
#include <cstdio>

namespace palvorin::settings {

namespace {

// The digits of a typed number without its commas; nullopt for anything else.
std::optional<std::int64_t> digitsWithoutCommas(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    // The value is built digit by digit with commas skipped, and a sixteenth digit returns
    // nullopt, so the result stays below 10^15. Example: " 1,234 " is trimmed to "1,234" and gives
    // 1234.
    std::int64_t v = 0;
    int digits = 0;
    for (char c : typed) {
        if (c == ',') continue;
        if (c < '0' || c > '9' || digits >= 15) return std::nullopt;
        v = v * 10 + (c - '0');
        ++digits;
    }
    // A field with no digits is refused, for example one that holds only blanks or only commas
    // such as ",,".
    if (digits == 0) return std::nullopt;
    return v;
}

// snprintf rounds to `decimals` places, and every '.' it writes becomes ','. Example: 6.5 with 2
// decimals gives "6,50".
std::string withComma(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

std::optional<double> yieldFromTyped(std::string_view typed) {
    const auto v = digitsWithoutCommas(typed);
    if (!v) return std::nullopt;
    // The digits count as whole tenths: "25" reads as 25 and gives 2.5.
    return double(*v) / 10.0;
}

std::optional<std::int64_t> phFromTyped(std::string_view typed) { return digitsWithoutCommas(typed); }

std::string showYield(double kilograms) { return withComma(std::round(kilograms * 10.0) / 10.0, 1); }

std::string showPh(double hundredths) { return withComma(hundredths / 100.0, 2); }

std::optional<int> decimalsFromTyped(std::string_view typed) {
    while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
    while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
    // Only one digit from 0 to 2 is accepted after the blanks are trimmed, so "3", "12" and ""
    // give nullopt.
    if (typed.size() != 1 || typed[0] < '0' || typed[0] > '2') return std::nullopt;
    return typed[0] - '0';
}

}  // namespace palvorin::settings
