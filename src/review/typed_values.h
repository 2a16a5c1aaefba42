#pragma once
// What the operator types into the correction panels of "Batch": yields in
// tenths of a kilogram, percentages and pH in hundredths (with or without
// their decimal comma), and the site's limits these are checked against.
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace palvorin::review {

// The row of paramverarb the panels read.
struct EntryLimits {
    long long crateSize = 50;  // KastenGr
    bool yieldCheck = true;    // MilchPruef "J"
    double yieldMin = 2, yieldMax = 99;
    bool phRequired = true;    // PHLoesch "J": the pH must be typed and lie within the limits
    double phMin = 600, phMax = 750;  // the pH times 100
};
EntryLimits readEntryLimits(db::Connection& db);

// A whole number of at most 18 digits; nullopt for anything else.
std::optional<long long> wholeNumber(std::string_view text);

// ---- yields ----
// The yield field after Enter: a text without "," is tenths ("235" -> "23,5",
// "00" -> "0,0"); one that is no number becomes "0,0"; a text with "," stays.
std::string yieldFieldText(std::string_view typed);
// The kilograms of a yield field ("23,5" -> 23.5); nullopt when empty or no number.
std::optional<double> yieldKilograms(std::string_view fieldText);
// A display yield as the panel shows it: always with a decimal comma ("25" -> "25,0").
std::string yieldScreenText(const db::Value& mka);

// ---- percentages and pH ----
// Hundredths of a typed value: without "," the digits are hundredths ("412",
// "0412" -> 412), with "," the value is read as written ("4,12" -> 412,
// "4,1" -> 410, "6,6" -> 660). nullopt for an empty text or no number.
std::optional<long long> typedHundredths(std::string_view typed);
// 412 -> "4,12" (the field) and "4.12" (the display column).
std::string hundredthsField(long long hundredths);
std::string hundredthsColumn(long long hundredths);
// The field after Enter: the value with two decimals, or the text as typed
// when it is no value.
std::string percentFieldText(std::string_view typed);
// A display value (fp, ep, lp, ph) as the field shows it ("4.12" -> "4,12"); "" for none.
std::string percentScreenText(const db::Value& value);

}  // namespace palvorin::review
