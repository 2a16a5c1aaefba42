#pragma once
// The plausibility rules of the farm assignment, free of the panel: milking
// times (M), rotation of the alternating milking (R), test-date window (W),
// the follow-up rule (F) and the before/after texts of the log entry.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/dates.h"

namespace palvorin::review {

// Schemes that sample morning and evening milkings alternately.
bool alternatingScheme(std::string_view prs);

// Check M: with an alternating scheme the evening begin must lie after
// "11:00" and the morning begin before "13:00" (first five characters, as text).
bool milkingTimesPlausible(std::string_view prs, std::string_view morning, std::string_view evening);

// Check R.
enum class Rotation {
    NotAlternating,  // the check does not apply
    Rotates,         // "A" or "M" and not the milking of the last test
    Fails,
};
Rotation rotation(std::string_view prs, std::string_view morning, std::string_view evening, std::string_view gemelk,
                  std::string_view lastGemelk);

// Check W. master: the farm's last test date LPMDAT (nullopt: the farm is not
// in the master data, the check passes); window: min and max days of the
// farm's interval (nullopt: no row in pruef_pmdat, the check fails).
struct DateWindow {
    int min = 0, max = 0;
};
struct MasterDates {
    std::string lastTest;  // LPMDAT as DD.MM.YYYY, "" when empty
};
bool dateWindowOk(const std::optional<MasterDates>& master, const std::optional<DateWindow>& window,
                  std::string_view rowPrd, Date testDate, Date today);

// Rule F: which of the block's farm rows (codes PRKNA of the rows with the
// current row's EDVNR, in load order; current is one of them) get Status 0.
std::vector<std::size_t> followUpResets(const std::vector<std::string>& codes, std::size_t current);

// The log text of the panel: 12 fields, each followed by "/", the last by "/;".
std::string panelSnapshot(const std::array<std::string, 12>& fields);

}  // namespace palvorin::review
