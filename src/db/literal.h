#pragma once
// The one way values enter SQL text. Texts and dates become double-quoted,
// escaped string literals; numbers stay bare.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::db {

// Escapes a text for use inside a double-quoted MySQL string literal
// (the connection never runs with NO_BACKSLASH_ESCAPES).
std::string escape(std::string_view text);

// Text or date value: "escaped".
std::string q(std::string_view text);
inline std::string q(const char* text) { return q(std::string_view(text)); }
inline std::string q(const std::string& text) { return q(std::string_view(text)); }
// Numbers with a quoted text representation (some statements compare text columns with "123").
std::string q(std::int64_t value);

// Bare numbers.
std::string n(std::int64_t value);
std::string n(double value);
template <std::integral T>
std::string n(T value) { return n(static_cast<std::int64_t>(value)); }

// NULL for an empty optional, else q(text).
std::string qOrNull(const std::optional<std::string>& text);

// An identifier checked against [A-Za-z0-9_]; throws std::invalid_argument otherwise.
// Use only for names that were checked against the schema first.
std::string ident(std::string_view name);

// A statement written line by line, as the statements are composed: the lines
// joined with "\n". Values still go in through q/n.
std::string L(std::initializer_list<std::string_view> lines);

}  // namespace palvorin::db
