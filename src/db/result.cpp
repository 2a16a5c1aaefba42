/*
 * Reads server values held as text: Value and StreamRow turn them into numbers, with a fallback
 * for NULL, empty or unreadable text. ResultSet finds columns through a lower-cased name index
 * built once in its constructor.
 */
#include "db/result.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace palvorin::db {

namespace {
const std::string kEmpty;

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

const std::string& Value::str() const { return v_ ? *v_ : kEmpty; }

std::int64_t Value::toInt(std::int64_t fallback) const {
    if (!v_ || v_->empty()) return fallback;
    const char* b = v_->data();
    const char* e = b + v_->size();
    while (b < e && *b == ' ') ++b;
    // from_chars takes a leading minus but not a plus, so " +7" has its spaces and plus skipped
    // first and reads as 7; text after the digits is ignored.
    if (b < e && *b == '+') ++b;
    std::int64_t out = 0;
    auto [p, ec] = std::from_chars(b, e, out);
    // When from_chars finds no digits at the start, strtod reads the whole text and keeps its
    // integer part: ".5" gives 0, and text with no number at all returns the fallback.
    if (ec != std::errc()) {
        // Server values like "12.0" for a double column read as their integer part.
        char* end = nullptr;
        const double d = std::strtod(v_->c_str(), &end);
        if (end == v_->c_str()) return fallback;
        return static_cast<std::int64_t>(d);
    }
    return out;
}

std::int64_t StreamRow::toInt(std::size_t col, std::int64_t fallback) const {
    if (isNull(col)) return fallback;
    // Copies the column into a Value so that streamed rows parse exactly like fully read ones.
    return Value(std::string(view(col))).toInt(fallback);
}

double Value::toDouble(double fallback) const {
    if (!v_ || v_->empty()) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v_->c_str(), &end);
    return end == v_->c_str() ? fallback : d;
}

ResultSet::ResultSet(std::vector<std::string> columns, std::vector<std::vector<Value>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {
    // emplace keeps the first of two columns whose names differ only in case, so columnIndex
    // returns the earlier one.
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) byName_.emplace(lower(columns_[i]), i);
}

int ResultSet::columnIndex(std::string_view name) const {
    auto it = byName_.find(lower(name));
    return it == byName_.end() ? -1 : it->second;
}

const Value& ResultSet::at(std::size_t row, std::string_view name) const {
    const int c = columnIndex(name);
    if (c < 0) throw std::out_of_range("no column " + std::string(name));
    return rows_.at(row).at(static_cast<std::size_t>(c));
}

}  // namespace palvorin::db
