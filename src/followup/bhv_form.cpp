// Layout of the BHV1 form.
#include "followup/bhv_form.h"

#include "foundation/text.h"

namespace palvorin::followup {

namespace {

// Character i (1-based) of a text as one box, "" beyond its end.
std::string charAt(std::string_view text, std::size_t i) {
    // The box is what the first i characters add beyond the first i-1, so a character of several
    // bytes stays one box; a text shorter than i gives "".
    const std::string s = foundation::firstChars(text, i);
    if (foundation::charCount(s) < i) return {};
    const std::string before = foundation::firstChars(text, i - 1);
    return s.substr(before.size());
}

BhvFormRow rowOf(const BhvSample& s) {
    BhvFormRow row;
    std::string nr = std::to_string(s.flnr);
    // Pads to three digits or keeps the last three: flnr 7 gives "007", flnr 1234 gives "234".
    nr = nr.size() < 3 ? std::string(3 - nr.size(), '0') + nr : nr.substr(nr.size() - 3);
    for (std::size_t i = 0; i < 3; ++i) row.bottle[i] = nr.substr(i, 1);
    if (s.ohr.starts_with("276")) {
        // Ten boxes from characters 6 to 15; a 12-character tag fills seven and leaves three "".
        for (std::size_t i = 6; i <= 15; ++i) row.tagBoxes.push_back(charAt(s.ohr, i));
    } else {
        // A missing ohr column gives "", which lands here as a foreign tag with an empty field.
        row.foreign = true;
        row.foreignTag = foundation::firstChars(s.ohr, 15);
    }
    return row;
}

}  // namespace

std::vector<BhvFormPage> layoutBhvForm(std::string_view eu, const std::vector<BhvSample>& samples) {
    BhvFormPage blank;
    // Only header entries 3 to 14 are set; entries 0 to 2 stay "".
    for (std::size_t i = 4; i <= 15; ++i) blank.header[i - 1] = charAt(eu, i);
    // Starting with one blank page means an empty sample list still yields one page.
    std::vector<BhvFormPage> pages{blank};
    for (const auto& s : samples) {
        // A page is added only when the next row arrives: 15 samples give one page, 16 give two.
        if (pages.back().rows.size() == std::size_t(kBhvRowsPerPage)) pages.push_back(blank);
        pages.back().rows.push_back(rowOf(s));
    }
    return pages;
}

std::vector<BhvSample> samplesOfDisplay(const db::ResultSet& lines) {
    std::vector<BhvSample> out;
    const int flnr = lines.columnIndex("flnr_mkg");
    const int ohr = lines.columnIndex("ohr");
    // Without a flnr_mkg column there are no samples.
    if (flnr < 0) return out;
    for (std::size_t r = 0; r < lines.rowCount(); ++r) {
        // Null or empty bottle numbers are skipped, so they never take a row.
        if (lines.at(r, std::size_t(flnr)).isNull() || lines.at(r, std::size_t(flnr)).str().empty()) continue;
        out.push_back({int(lines.at(r, std::size_t(flnr)).toInt()), ohr < 0 ? std::string() : lines.at(r, std::size_t(ohr)).str()});
    }
    return out;
}

}  // namespace palvorin::followup
