#pragma once
// Small text helpers shared by the imports and exports. All take and return
// UTF-8; lengths count characters (code points), not bytes, because the
// files they end up in hold one byte per character.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace palvorin::foundation {

class Operator;

// Number of characters of UTF-8 text.
std::size_t charCount(std::string_view text);
// The first n characters.
std::string firstChars(std::string_view text, std::size_t n);

// Upper/lower case of ASCII letters and the German umlauts (ß stays).
std::string upperCase(std::string_view text);
std::string lowerCase(std::string_view text);

// Removes c from the front as long as the text begins with it.
std::string stripLeading(std::string_view text, std::string_view c);
// Every occurrence of from replaced by to (an empty from changes nothing).
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// "\" becomes "/", then runs of "/" become one; for paths in log texts.
std::string logPath(std::string_view path);
// Deletes every occurrence of c.
std::string removeChar(std::string_view text, std::string_view c);

// Blanks appended / prepended up to n characters, never truncated;
// an empty text becomes n "?".
std::string padRight(std::size_t n, std::string_view text);
std::string padLeft(std::size_t n, std::string_view text);
// Cut to n characters, then "0" inserted up to n characters, after a leading
// "-" if there is one. Empty text: n "?" (zeroPad) or n "0" (measured values).
std::string zeroPad(std::size_t n, std::string_view text);
std::string zeroPadMeasured(std::size_t n, std::string_view text);

// The workstation's local time of t, formatted by strftime (dates and
// times of rows, stamps of log lines).
std::string localTimeText(std::chrono::system_clock::time_point t, const char* format);

// True when a non-empty text is not a whole 64-bit number (optional "-" or
// "+", digits only). With an operator a failing text shows "Kein numerischer Wert".
bool notANumber(std::string_view text, Operator* showMessageTo = nullptr);

}  // namespace palvorin::foundation
