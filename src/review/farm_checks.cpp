// The rules of the farm assignment as plain functions.
#include "review/farm_checks.h"

#include <algorithm>

namespace palvorin::review {

namespace {
// Takes at most the first five characters, so "07:30:00" compares as "07:30" and a shorter text
// stays whole.
std::string_view first5(std::string_view s) { return s.substr(0, std::min<std::size_t>(5, s.size())); }
}  // namespace

bool alternatingScheme(std::string_view prs) { return prs == "T" || prs == "M" || prs == "U"; }

bool milkingTimesPlausible(std::string_view prs, std::string_view morning, std::string_view evening) {
    // Any scheme other than "T", "M" or "U" passes without looking at the times.
    if (!alternatingScheme(prs)) return true;
    // The comparison is on text, not on time values, so it only orders correctly for two-digit
    // hours. For example, morning "06:00" with evening "17:30" passes, but evening "10:45" fails
    // because it is not greater than "11:00".
    return first5(evening) > "11:00" && first5(morning) < "13:00";
}

Rotation rotation(std::string_view prs, std::string_view morning, std::string_view evening, std::string_view gemelk,
                  std::string_view lastGemelk) {
    if (!alternatingScheme(prs)) return Rotation::NotAlternating;
    // A begin of "00:00" in either time fails before the milkings are compared.
    if (first5(evening) == "00:00" || first5(morning) == "00:00") return Rotation::Fails;
    // Repeating the last test's milking fails even for "A" or "M". For example, gemelk "A" after
    // last "M" rotates, but "A" after "A" fails.
    if (gemelk == lastGemelk) return Rotation::Fails;
    if (gemelk == "A" || gemelk == "M") return Rotation::Rotates;
    return Rotation::Fails;
}

bool dateWindowOk(const std::optional<MasterDates>& master, const std::optional<DateWindow>& window,
                  std::string_view rowPrd, Date testDate, Date today) {
    // With no master dates the later row-date and window tests never run.
    if (!master) return true;
    if (!window) return false;
    // A row date of exactly "01.01.1900" fails. A row date that does not parse is not refused by
    // this test.
    if (rowPrd == "01.01.1900") return false;
    if (const auto prd = parseScreenDate(rowPrd); prd && std::chrono::sys_days(*prd) > std::chrono::sys_days(today))
        return false;
    // This is a text comparison: an empty lastTest skips the window, while a value such as
    // "15.03.2020" sorts after "01.01.1900" and so applies it.
    if (master->lastTest > "01.01.1900") {
        const auto last = parseScreenDate(master->lastTest);
        if (!last) return false;
        const auto t = std::chrono::sys_days(testDate);
        // Both bounds are exclusive: a test date equal to last+min or last+max fails.
        if (!(t > std::chrono::sys_days(addDays(*last, window->min)) && t < std::chrono::sys_days(addDays(*last, window->max))))
            return false;
    }
    return true;
}

// Worked cases: codes {"O","N","T"} with current 1 give {1,0}; {"O","X","N"} with current 1 give
// {2}; {"X","T"} with current 0 give {1}; {"X"} gives nothing. at() throws when current is out of
// range.
std::vector<std::size_t> followUpResets(const std::vector<std::string>& codes, std::size_t current) {
    std::vector<std::size_t> out;
    auto first = [&](std::string_view code) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (codes[i] == code) return i;
        return std::nullopt;
    };
    const std::string& own = codes.at(current);
    if (own == "N" || own == "T") {
        out.push_back(current);
        // The search goes on with "N" and "T" when there is no "O", but
        // changes nothing there.
        if (const auto o = first("O")) out.push_back(*o);
    } else if (const auto nRow = first("N")) {
        out.push_back(*nRow);
    } else if (const auto tRow = first("T")) {
        out.push_back(*tRow);
    }
    return out;
}

std::string panelSnapshot(const std::array<std::string, 12>& f) {
    std::string s;
    // Three fields "a","b","c" give "a/b/c/;".
    for (std::size_t i = 0; i < f.size(); ++i) s += f[i] + (i + 1 < f.size() ? "/" : "/;");
    return s;
}

}  // namespace palvorin::review
