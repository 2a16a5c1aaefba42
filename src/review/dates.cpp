// Parsing and writing the three date forms of the review screens.
#include "review/dates.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace palvorin::review {

namespace {

// Accepts digits only, with no sign; an empty text gives nullopt. Callers pass at most four
// characters, so the value stays below 10000.
std::optional<int> digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// ok() rejects impossible dates such as day 31 of a 30-day month, or month 0.
std::optional<Date> make(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d) return std::nullopt;
    const Date date{std::chrono::year(*y), std::chrono::month(unsigned(*m)), std::chrono::day(unsigned(*d))};
    if (!date.ok()) return std::nullopt;
    return date;
}

std::string format(const char* fmt, Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return buf;
}

}  // namespace

std::optional<Date> parseScreenDate(std::string_view t) {
    // The format is fixed: dots at positions 2 and 5, with exactly 2, 2 and 4 digits. A day or
    // month without its leading zero fails the length check.
    if (t.size() != 10 || t[2] != '.' || t[5] != '.') return std::nullopt;
    return make(digits(t.substr(6, 4)), digits(t.substr(3, 2)), digits(t.substr(0, 2)));
}

std::optional<Date> parseCompactDate(std::string_view t) {
    if (t.size() != 8) return std::nullopt;
    return make(digits(t.substr(0, 4)), digits(t.substr(4, 2)), digits(t.substr(6, 2)));
}

std::optional<Date> parseSqlDate(std::string_view t) {
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    return make(digits(t.substr(0, 4)), digits(t.substr(5, 2)), digits(t.substr(8, 2)));
}

std::string screenDate(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", unsigned(d.day()), unsigned(d.month()), int(d.year()));
    return buf;
}
std::string screenDateOf(std::string_view sqlDateText) {
    const auto d = parseSqlDate(sqlDateText);
    return d ? screenDate(*d) : std::string();
}

std::string compactDate(Date d) { return format("%04d%02u%02u", d); }
std::string sqlDate(Date d) { return format("%04d-%02u-%02u", d); }

// The sum goes through sys_days, so it carries over month and year ends. For example, 3 days after
// the 30th of a 31-day month fall on the 2nd of the next month.
Date addDays(Date d, int days) { return Date{std::chrono::sys_days(d) + std::chrono::days(days)}; }

Date localDay(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r fills the caller's own tm. tm_year counts from 1900 and tm_mon from 0, which is
    // why the offsets are added.
    localtime_r(&tt, &tm);
    return Date{std::chrono::year(tm.tm_year + 1900), std::chrono::month(unsigned(tm.tm_mon + 1)),
                std::chrono::day(unsigned(tm.tm_mday))};
}

// An empty text also counts as blank.
bool blankDate(std::string_view text) {
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace palvorin::review
