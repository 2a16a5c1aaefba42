/*
 * Tests conversion between cp1252 and UTF-8, line splitting, and text file reading and writing.
 * The conversions must round-trip all 256 bytes, and UTF-8 that cp1252 cannot hold or that is
 * malformed becomes '?'. Written files are cp1252 with a CRLF after every line, and readLines
 * splits them back into raw bytes.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace palvorin::platform {
namespace {

struct HighByte {
    unsigned char byte;
    const char* utf8;
};

// Every byte of 0x80..0x9F, the five undefined ones as C1 controls.
const HighByte kHighBytes[] = {
    {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x82, "\u201A"}, {0x83, "\u0192"}, {0x84, "\u201E"},
    {0x85, "\u2026"}, {0x86, "\u2020"}, {0x87, "\u2021"}, {0x88, "\u02C6"}, {0x89, "\u2030"},
    {0x8A, "\u0160"}, {0x8B, "\u2039"}, {0x8C, "\u0152"}, {0x8D, "\u008D"}, {0x8E, "\u017D"},
    {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x91, "\u2018"}, {0x92, "\u2019"}, {0x93, "\u201C"},
    {0x94, "\u201D"}, {0x95, "\u2022"}, {0x96, "\u2013"}, {0x97, "\u2014"}, {0x98, "\u02DC"},
    {0x99, "\u2122"}, {0x9A, "\u0161"}, {0x9B, "\u203A"}, {0x9C, "\u0153"}, {0x9D, "\u009D"},
    {0x9E, "\u017E"}, {0x9F, "\u0178"},
};

// Each entry is checked in both directions; the byte value is traced so a failure names it.
TEST(Codec, HighRangeBothWays) {
    for (const auto& c : kHighBytes) {
        const std::string byte(1, char(c.byte));
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(cp1252ToUtf8(byte), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), byte);
    }
}

// All 256 bytes survive the round trip, including the five undefined ones that the table maps to
// C1 controls.
TEST(Codec, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Codec, GermanText) {
    const std::string cp = "Gr\xF6\xDF" "e \xC4pfel \xDC" "ber \x80 5";
    const std::string utf8 = "Größe Äpfel Über € 5";
    EXPECT_EQ(cp1252ToUtf8(cp), utf8);
    EXPECT_EQ(utf8ToCp1252(utf8), cp);
    EXPECT_EQ(cp1252ToUtf8("\xE4\xF6\xFC\xD6"), "äöüÖ");
}

// Each bad or unmappable sequence becomes a single '?', whatever its length. The Latin-1 range A0
// to FF maps back to its single bytes.
TEST(Codec, UnmappableAndMalformedBecomeQuestionMarks) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"\u0100", "?"},            // Ā, not in cp1252
        {"a\u4E2Db", "a?b"},        // CJK
        {"\U0001F600", "?"},        // 4-byte sequence
        {"x\xFFy", "x?y"},          // stray byte
        {"\xC3", "?"},              // truncated sequence
        {"\xC0\x80", "?"},          // overlong NUL
        {"\u00A0\u00FF", "\xA0\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToCp1252(c.in), c.out) << c.in;
}

// Lines end at '\n' and a '\r' just before it is dropped, but a lone '\r' stays inside the line. A
// final line end adds no empty line, and empty input gives no lines.
TEST(Codec, SplitLines) {
    const struct {
        std::string in;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\n", {"a\rb"}},
        {"\xE4\xF6\r\n", {"\xE4\xF6"}},  // bytes stay raw
    };
    for (const auto& c : cases) EXPECT_EQ(splitLines(c.in), c.lines) << c.in;
}

// '\r', '\n' and "\r\n" each end one line, so "a\n\r\nb" holds one empty line between a and b.
TEST(Codec, SplitLinesAnyEnd) {
    const struct {
        std::string in;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitLinesAnyEnd(c.in), c.lines) << c.in;
}

class CodecFiles : public test::TempDirTest {};

TEST_F(CodecFiles, WriteThenReadRoundTrip) {
    const auto file = dir() / "out.txt";
    writeTextFile(file, {"Kühe €", "", "Straße"});
    // UTF-8 input is written as cp1252 with CRLF after every line, the last one included.
    EXPECT_EQ(readFileBytes(file), "K\xFChe \x80\r\n\r\nStra\xDF" "e\r\n");
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(cp1252ToUtf8(lines[2]), "Straße");
}

TEST_F(CodecFiles, AppendKeepsExistingLines) {
    const auto file = dir() / "log.txt";
    writeTextFile(file, {"eins"});
    // Append mode writes after the existing content instead of replacing it.
    TextWriter w(file, TextWriter::Mode::Append);
    w.writeLine("zwei");
    w.close();
    EXPECT_EQ(readFileBytes(file), "eins\r\nzwei\r\n");
}

TEST_F(CodecFiles, LargeFileIsWrittenCompletely) {
    const auto file = dir() / "big.txt";
    std::vector<std::string> lines(20000, std::string(40, 'x'));
    writeTextFile(file, lines);
    EXPECT_EQ(readLines(file).size(), 20000u);
    // Each line is 40 bytes plus CRLF: 20000 × 42 = 840000 bytes.
    EXPECT_EQ(std::filesystem::file_size(file), 20000u * 42);
}

TEST_F(CodecFiles, ErrorsCarryTheOsCode) {
    try {
        readFileBytes(dir() / "missing.txt");
        FAIL() << "no exception";
    } catch (const std::filesystem::filesystem_error& e) {
        // The filesystem_error keeps the operating system's error code.
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    EXPECT_THROW(TextWriter(dir() / "no" / "such" / "dir.txt"), std::filesystem::filesystem_error);
    TextWriter closed;
    // A default-constructed writer has no file, so writing to it throws.
    EXPECT_THROW(closed.writeLine("x"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace palvorin::platform
