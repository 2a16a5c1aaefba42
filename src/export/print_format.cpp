// Values on printed lists and the averages of sample lists.
#include "export/print_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/text.h"

namespace palvorin::exporting {

// snprintf rounds to the requested decimals with a '.' point; that point is then swapped for the
// locale's separator, so 12.46 with 1 decimal and ',' becomes "12,5".
std::string decimalText(double value, int decimals, char separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // "-0,0" says nothing a "0,0" does not.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    for (char& c : s)
        if (c == '.') c = separator;
    return s;
}

namespace {

// The whole text must be consumed and finite: "12,5" fails because strtod stops at the comma, and
// "inf" or "nan" fail the isfinite test.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// A missing column, NULL or non-numeric text all give 0, which the averages then treat like a
// value at or below their 0.01 floor.
double numberOf(const db::ResultSet& rows, std::size_t row, std::string_view column) {
    const int c = rows.columnIndex(column);
    if (c < 0) return 0;
    double v = 0;
    return parseNumber(rows.at(row, std::size_t(c)).str(), v) ? v : 0;
}

// A value counts as present only if the column exists, is not NULL and its text is non-empty.
bool present(const db::ResultSet& rows, std::size_t row, std::string_view column) {
    const int c = rows.columnIndex(column);
    return c >= 0 && !rows.at(row, std::size_t(c)).isNull() && !rows.at(row, std::size_t(c)).str().empty();
}

}  // namespace

std::string numberCell(const db::Value& v, int decimals, char separator) {
    double d = 0;
    if (v.isNull() || !parseNumber(v.str(), d)) return {};
    return decimalText(d, decimals, separator);
}

std::string screenDate(std::string_view s) {
    const auto digits = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = from; i < from + n; ++i)
            if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    // Exactly four digits, '-', two digits, '-', two digits are required at the start; anything
    // shorter or differently shaped is returned unchanged.
    if (s.size() < 10 || !digits(0, 4) || s[4] != '-' || !digits(5, 2) || s[7] != '-' || !digits(8, 2)) return std::string(s);
    std::string out = std::string(s.substr(8, 2)) + "." + std::string(s.substr(5, 2)) + "." + std::string(s.substr(0, 4));
    // Whatever follows the tenth character, such as " 10:11:12", is kept after the reordered date.
    if (s.size() > 10) out += std::string(s.substr(10));
    return out;
}

std::string printStamp(std::chrono::system_clock::time_point t) {
    return foundation::localTimeText(t, "%d.%m.%Y %H:%M:%S");
}

// Rows with a NULL in either column are skipped; a repeated code1 keeps the last row's letters.
EarTags::EarTags(db::Connection& db) {
    const auto rs = db.query("select code1, Code2 from iso");
    for (const auto& r : rs.rows())
        if (!r[0].isNull() && !r[1].isNull()) letters_[r[0].str()] = r[1].str();
}

std::string EarTags::printed(std::string_view ohr) const {
    // Tags under three characters or with an unknown prefix come back unchanged; otherwise at most
    // 12 characters after the prefix follow the letters and a space.
    if (ohr.size() < 3) return std::string(ohr);
    const auto it = letters_.find(std::string(ohr.substr(0, 3)));
    if (it == letters_.end()) return std::string(ohr);
    return it->second + " " + std::string(ohr.substr(3, 12));
}

AverageLine averageLineOf(const db::ResultSet& rows, std::size_t row) {
    AverageLine l;
    l.bothBottles = present(rows, row, "flnr_mkg") && present(rows, row, "flnr_msc");
    l.yield = numberOf(rows, row, "mka");
    l.fat = numberOf(rows, row, "fp");
    l.protein = numberOf(rows, row, "ep");
    l.lactose = numberOf(rows, row, "lp");
    l.cells = numberOf(rows, row, "zz");
    l.urea = numberOf(rows, row, "hst");
    return l;
}

Averages averagesOf(const std::vector<AverageLine>& lines) {
    constexpr double kFloor = 0.01;
    struct Weighted {
        double sum = 0, weight = 0;
        void add(double yield, double v) {
            if (yield > kFloor && v > kFloor) {
                sum += yield * v;
                weight += yield;
            }
        }
        double mean() const { return weight > 0 ? sum / weight : 0; }
    } fat, protein, lactose, cells, urea;
    Averages a;
    // Lines without both bottle numbers are ignored entirely. Example: yields 20 and 30 with fat
    // 4.0 and 3.0 give fat (80+90)/50 = 3.4; a third line with yield 0 still raises count to 3, so
    // yield = 50/3 = 16.7.
    for (const auto& l : lines) {
        if (!l.bothBottles) continue;
        ++a.count;
        if (l.yield > kFloor) a.yieldSum += l.yield;
        fat.add(l.yield, l.fat);
        protein.add(l.yield, l.protein);
        lactose.add(l.yield, l.lactose);
        cells.add(l.yield, l.cells);
        urea.add(l.yield, l.urea);
    }
    a.yield = a.count > 0 ? a.yieldSum / double(a.count) : 0;
    a.fat = fat.mean();
    a.protein = protein.mean();
    a.lactose = lactose.mean();
    a.cells = cells.mean();
    a.urea = urea.mean();
    return a;
}

report::Row averagesRow(const Averages& a, const AverageColumns& at, std::size_t columnCount, char separator) {
    report::Row row;
    row.style = report::boldStyle();
    row.cells.assign(columnCount, std::string());
    auto put = [&](std::size_t col, std::string text) {
        if (col < columnCount) row.cells[col] = std::move(text);
    };
    // Only the label and the five mean columns are filled here, so count and yield cells remain
    // empty strings.
    if (!a.complete()) {
        put(at.label, std::string(kAveragesIncomplete));
        for (std::size_t c : {at.fat, at.protein, at.lactose, at.cells, at.urea}) put(c, std::string(kNoMean));
        return row;
    }
    put(at.label, std::string(kAveragesLabel));
    put(at.count, std::to_string(a.count));
    put(at.yield, decimalText(a.yield, 1, separator));
    put(at.fat, decimalText(a.fat, 2, separator));
    put(at.protein, decimalText(a.protein, 2, separator));
    put(at.lactose, decimalText(a.lactose, 2, separator));
    put(at.cells, decimalText(a.cells, 0, separator));
    put(at.urea, decimalText(a.urea, 0, separator));
    return row;
}

}  // namespace palvorin::exporting
