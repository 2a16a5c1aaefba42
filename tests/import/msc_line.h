#pragma once
// Builds analyser result lines for the tests, field by field.
#include <string>
#include <utility>
#include <vector>

namespace palvorin::test {

// A field: 4-character code and a value right-aligned in 10 characters.
inline std::string mscField(const std::string& code, const std::string& value) {
    std::string v = value.size() >= 10 ? value.substr(0, 10) : std::string(10 - value.size(), ' ') + value;
    return code + v;
}

struct MscLineSpec {
    std::vector<std::string> codes;  // code list at position 21 (one record's codes)
    bool withCodeList = true;        // else the record length at position 21
    std::vector<std::pair<std::string, std::string>> header = {{"#63/", "4711"}, {"#66/", "07.03.24"}};
    std::vector<std::vector<std::string>> records;  // each field made with mscField
};

inline std::string mscLine(const MscLineSpec& s) {
    std::string line = "CS83 ERGEBNIS       ";  // positions 1-20
    if (s.withCodeList) {
        for (const auto& c : s.codes) line += c;
    } else {
        char len[24];
        std::snprintf(len, sizeof len, "%04zu", s.codes.size() * 14);
        line += len;
    }
    line.resize(128, ' ');
    for (const auto& [code, value] : s.header) line += mscField(code, value);
    line.resize(384, ' ');
    for (const auto& r : s.records)
        for (const auto& f : r) line += f;
    return line;
}

}  // namespace palvorin::test
