#pragma once
// The two selection boxes of "Batch": the crates of the overview
// (wwDBComboBox1) and its farms (wwDBComboBox2).
#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.h"

namespace palvorin::review {

struct CrateChoice {
    std::string kasten;
    std::int64_t block = 0;
};

struct FarmChoice {
    std::string text;  // number, sub-unit, " / " and name
    std::int64_t block = 0;
};

// What choosing a crate shows: the farm line and the crate's rows by bottle.
struct ChosenCrate {
    std::string farmText;  // number, six blanks, sub-unit, four blanks, name; or "Betrieb nicht gefunden !!"
    db::ResultSet samples;
    db::ResultSet analyses;
};

std::vector<CrateChoice> crateChoices(db::Connection& db);
std::vector<FarmChoice> farmChoices(db::Connection& db);
ChosenCrate chooseCrate(db::Connection& db, const CrateChoice& crate);

}  // namespace palvorin::review
