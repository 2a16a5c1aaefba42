#pragma once
// Stored filter rules of the overview: the check that a rule is one WHERE
// expression over the overview's columns, and the substitution of the
// operator's values for the markers "Win-Erf1" and "Win-Erf2".
//
// A rule is site data that writers store in the settings window, and it is
// pasted into the overview's statement. So it is applied (and saved) only
// when overviewFilterError() finds nothing: "where" and one expression of
// the overview's columns, literals, operators and a fixed set of plain
// functions; no ";", no comment, no subquery, no variable, no other table.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::processing {

inline constexpr std::string_view kMarker1 = "Win-Erf1";
inline constexpr std::string_view kMarker2 = "Win-Erf2";

inline std::string_view marker(int n) { return n == 2 ? kMarker2 : kMarker1; }

// The reason a rule must not be applied (a German text for the operator),
// nullopt when it may. `columns` are the overview's columns (any case); the
// markers count as values.
std::optional<std::string> overviewFilterError(std::string_view clause, const std::vector<std::string>& columns);
// The same with the columns of work_batch_neu read from the server.
std::optional<std::string> overviewFilterError(db::Connection& conn, std::string_view clause);

// Puts the operator's values in place of the markers of a checked rule
// (values[0] for "Win-Erf1", values[1] for "Win-Erf2"; a marker without
// value stays), in one pass, so a value is never read as a marker. A value
// always becomes literal text: inside a quoted text it is escaped there (a
// LIKE pattern also escapes "%", "_" and "\", so the value matches as
// typed while the rule's own "%" stay wildcards); a bare marker becomes a
// quoted literal. Outside a LIKE pattern the quoted form "%Win-Erf1%" is
// replaced whole, so that betrieb = "%Win-Erf1%" compares with the value.
using FilterValues = std::array<std::optional<std::string>, 2>;
std::string substituteFilterValues(std::string_view clause, const FilterValues& values);

// Whether the clause still holds marker n.
bool holdsMarker(std::string_view clause, int marker);

}  // namespace palvorin::processing
