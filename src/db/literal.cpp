/*
 * Builds the text fragments that carry values and names into SQL statements: escape
 * backslash-escapes the characters MySQL treats specially, q wraps escaped text in double quotes,
 * n prints numbers bare, ident passes only plain identifier characters and L joins statement
 * lines.
 */
#include "db/literal.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace palvorin::db {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\x1a': out += "\\Z"; break;
        default: out += c;
        }
    }
    return out;
}

std::string q(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += escape(text);
    out += '"';
    return out;
}

// The number goes in as quoted text, so 42 gives "42".
std::string q(std::int64_t value) { return q(std::to_string(value)); }

std::string n(std::int64_t value) { return std::to_string(value); }

std::string n(double value) {
    // NaN and infinities have no SQL literal, so they are refused rather than printed.
    if (!std::isfinite(value)) throw std::invalid_argument("non-finite number in SQL");
    char buf[64];
    // %.15g keeps up to 15 significant digits and drops trailing zeros, so 2.50 prints as 2.5.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

std::string qOrNull(const std::optional<std::string>& text) { return text ? q(*text) : std::string("NULL"); }

std::string ident(std::string_view name) {
    // Empty names and names over 64 characters are refused before the character check.
    if (name.empty() || name.size() > 64) throw std::invalid_argument("bad SQL identifier");
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) throw std::invalid_argument("bad SQL identifier: " + std::string(name));
    }
    return std::string(name);
}

std::string L(std::initializer_list<std::string_view> lines) {
    std::string s;
    for (auto l : lines) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

}  // namespace palvorin::db
