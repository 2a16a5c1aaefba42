/*
 * UTF-8 string helpers that count and cut by code point rather than by byte, change the case of
 * ASCII letters and the three umlaut pairs, pad and zero-fill fields to a character width, rewrite
 * substrings and paths, format local time and check integer text. Counting characters rests on
 * skipping continuation bytes, which both charCount and offsetOfChar do, so widths hold only for
 * valid UTF-8. Padding measures with charCount but adds one single-byte pad character for each
 * missing character.
 */
#include "foundation/text.h"

#include <charconv>
#include <cstdint>
#include <ctime>

#include "foundation/operator.h"

namespace palvorin::foundation {
namespace {

// A continuation byte has the top bits 10, and any other byte starts a character.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the n-th character (or the size).
std::size_t offsetOfChar(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    // Each step passes one lead byte and its continuation bytes, so for "äb" with n=1 the result
    // is 2. An n beyond the text yields text.size().
    for (; i < text.size() && n > 0; --n) {
        ++i;
        while (i < text.size() && isContinuation(text[i])) ++i;
    }
    return i;
}

// The umlauts in UTF-8: upper and lower form share the lead byte 0xC3 and
// differ by 0x20 in the second byte.
constexpr std::string_view kUpperUmlauts = "\x84\x96\x9C";  // Ä Ö Ü
constexpr std::string_view kLowerUmlauts = "\xA4\xB6\xBC";  // ä ö ü

std::string changeCase(std::string_view text, bool upper) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z') c = char(c + 32);
        else if (c == '\xC3' && i + 1 < out.size()) {
            char& second = out[i + 1];
            const auto from = upper ? kLowerUmlauts : kUpperUmlauts;
            if (from.find(second) != std::string_view::npos) second = char(upper ? second - 0x20 : second + 0x20);
            ++i;
        }
    }
    return out;
}

std::string zeroPadImpl(std::size_t n, std::string_view text, char emptyFill) {
    if (text.empty()) return std::string(n, emptyFill);
    std::string out = firstChars(text, n);
    const std::size_t have = charCount(out);
    // The cut comes first, so a longer text is truncated. The zeros go after a minus sign: with
    // n=5, "-42" has 3 characters and becomes "-0042".
    if (have < n) out.insert(out.front() == '-' ? 1 : 0, n - have, '0');
    return out;
}

}  // namespace

std::size_t charCount(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string firstChars(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, offsetOfChar(text, n)));
}

std::string upperCase(std::string_view text) { return changeCase(text, true); }
std::string lowerCase(std::string_view text) { return changeCase(text, false); }

std::string stripLeading(std::string_view text, std::string_view c) {
    // An empty c would always satisfy starts_with, so the text is returned unchanged.
    if (c.empty()) return std::string(text);
    while (text.starts_with(c)) text.remove_prefix(c.size());
    return std::string(text);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t pos = 0;
    // The search resumes after each hit, so inserted text is never searched again. "aaa" with from
    // "aa" gets one replacement followed by the kept "a".
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

std::string logPath(std::string_view path) {
    std::string out;
    for (char c : path) {
        if (c == '\\') c = '/';
        // A slash is dropped when the last kept character is already a slash, so two backslashes
        // in a row become one "/".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

std::string removeChar(std::string_view text, std::string_view c) { return replaceAll(text, c, ""); }

std::string padRight(std::size_t n, std::string_view text) {
    if (text.empty()) return std::string(n, '?');
    std::string out(text);
    const std::size_t have = charCount(text);
    if (have < n) out.append(n - have, ' ');
    return out;
}

std::string padLeft(std::size_t n, std::string_view text) {
    if (text.empty()) return std::string(n, '?');
    const std::size_t have = charCount(text);
    // A text of n or more characters comes back unchanged.
    return std::string(have < n ? n - have : 0, ' ') + std::string(text);
}

std::string zeroPad(std::size_t n, std::string_view text) { return zeroPadImpl(n, text, '?'); }
std::string zeroPadMeasured(std::size_t n, std::string_view text) { return zeroPadImpl(n, text, '0'); }

std::string localTimeText(std::chrono::system_clock::time_point t, const char* format) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[64];
    // strftime returns 0 when the result does not fit the 64 bytes, and the result is then empty.
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

bool notANumber(std::string_view text, Operator* showMessageTo) {
    // Empty text is not reported as failing.
    if (text.empty()) return false;
    std::string_view digits = text;
    // from_chars does not accept "+", so a leading "+" is removed first. "+-5" is emptied so that
    // it fails instead of passing as -5.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') digits = {};
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The text counts as whole only if every character was consumed and the value fits in int64,
    // so "12a" and an out-of-range number both fail.
    const bool whole = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
    if (!whole && showMessageTo) showMessageTo->message("Kein numerischer Wert", MessageKind::Warning);
    return !whole;
}

}  // namespace palvorin::foundation
