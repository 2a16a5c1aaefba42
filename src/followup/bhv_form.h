#pragma once
// The BHV1 submission form box by box: a pre-printed form that takes one
// character per box, fifteen sample rows a page under the farm's EU number.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/result.h"

namespace palvorin::followup {

inline constexpr int kBhvRowsPerPage = 15;

struct BhvFormRow {
    std::array<std::string, 3> bottle;  // the bottle number zero-padded, one digit per box
    // An ear tag beginning with "276": characters 6 to 15, one per box.
    std::vector<std::string> tagBoxes;
    // Any other ear tag: "X" "X" in bold boxes and its first 15 characters
    // in one wide bold field.
    bool foreign = false;
    std::string foreignTag;
};

struct BhvFormPage {
    std::array<std::string, 15> header;  // boxes 4 to 15: characters 4 to 15 of the EU number
    std::vector<BhvFormRow> rows;
};

struct BhvSample {
    int flnr = 0;
    std::string ohr;
};

// Every page of the form; an empty display gives one page without rows.
std::vector<BhvFormPage> layoutBhvForm(std::string_view eu, const std::vector<BhvSample>& samples);

// The samples of display lines in their order: lines whose flnr_mkg is set.
std::vector<BhvSample> samplesOfDisplay(const db::ResultSet& lines);

}  // namespace palvorin::followup
