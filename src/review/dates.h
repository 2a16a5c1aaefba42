#pragma once
// Calendar dates as the review screens and statements write them:
// "DD.MM.YYYY" on screen, "YYYYMMDD" in work_mkg.PDatum, "YYYY-MM-DD" in SQL.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::review {

using Date = std::chrono::year_month_day;

// A valid calendar date from "DD.MM.YYYY", "YYYYMMDD" or "YYYY-MM-DD"
// (a trailing time is ignored); nullopt otherwise.
std::optional<Date> parseScreenDate(std::string_view text);
std::optional<Date> parseCompactDate(std::string_view text);
std::optional<Date> parseSqlDate(std::string_view text);

std::string screenDate(Date d);   // DD.MM.YYYY
// A SQL date text as DD.MM.YYYY; "" for an empty or invalid one.
std::string screenDateOf(std::string_view sqlDateText);
std::string compactDate(Date d);  // YYYYMMDD
std::string sqlDate(Date d);      // YYYY-MM-DD

Date addDays(Date d, int days);
// The workstation's local calendar day of a moment.
Date localDay(std::chrono::system_clock::time_point t);

// A screen date field holds no digit at all (the empty mask "  .  .    ").
bool blankDate(std::string_view text);

}  // namespace palvorin::review
