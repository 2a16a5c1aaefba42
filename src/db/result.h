#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvorin::db {

// One column value as text, as the server sent it; NULL is distinct from "".
class Value {
public:
    Value() = default;
    explicit Value(std::optional<std::string> v) : v_(std::move(v)) {}
    bool isNull() const { return !v_.has_value(); }
    // NULL reads as "" / 0, as the station's statements expect.
    const std::string& str() const;
    std::int64_t toInt(std::int64_t fallback = 0) const;
    double toDouble(double fallback = 0.0) const;
    const std::optional<std::string>& raw() const { return v_; }

private:
    std::optional<std::string> v_;
};

// A fully read result set. Column names keep server order; lookup by name
// is case-insensitive like MySQL's column names.
class ResultSet {
public:
    ResultSet() = default;
    ResultSet(std::vector<std::string> columns, std::vector<std::vector<Value>> rows);

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t rowCount() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // -1 when absent.
    int columnIndex(std::string_view name) const;

    const Value& at(std::size_t row, std::size_t col) const { return rows_.at(row).at(col); }
    const Value& at(std::size_t row, std::string_view name) const;
    const std::vector<Value>& row(std::size_t r) const { return rows_.at(r); }
    const std::vector<std::vector<Value>>& rows() const { return rows_; }

    // Cursor-style reading for row walks.
    class Row {
    public:
        Row(const ResultSet& rs, std::size_t r) : rs_(&rs), r_(r) {}
        const Value& operator[](std::size_t col) const { return rs_->at(r_, col); }
        const Value& operator[](std::string_view name) const { return rs_->at(r_, name); }
        std::size_t index() const { return r_; }

    private:
        const ResultSet* rs_;
        std::size_t r_;
    };
    Row operator[](std::size_t r) const { return Row(*this, r); }

private:
    std::vector<std::string> columns_;
    std::unordered_map<std::string, int> byName_;  // lower-cased
    std::vector<std::vector<Value>> rows_;
};

// One row of a streamed result; its values live until the next row.
class StreamRow {
public:
    StreamRow(const char* const* values, const unsigned long* lengths, std::size_t count)
        : values_(values), lengths_(lengths), count_(count) {}
    std::size_t size() const { return count_; }
    bool isNull(std::size_t col) const { return values_[col] == nullptr; }
    // NULL reads as "".
    std::string_view view(std::size_t col) const {
        return values_[col] ? std::string_view(values_[col], lengths_[col]) : std::string_view{};
    }
    std::string str(std::size_t col) const { return std::string(view(col)); }
    std::int64_t toInt(std::size_t col, std::int64_t fallback = 0) const;

private:
    const char* const* values_;
    const unsigned long* lengths_;
    std::size_t count_;
};

}  // namespace palvorin::db
