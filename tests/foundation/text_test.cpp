/*
 * Checks the text helpers: case mapping for ASCII and umlauts, stripping, replacing and removing,
 * path normalising, padding that counts characters rather than bytes, and the numeric check with
 * its optional operator message.
 */
#include "foundation/text.h"

#include <gtest/gtest.h>

#include "scripted_operator.h"

namespace palvorin::foundation {
namespace {

TEST(Text, CaseOfAsciiAndUmlauts) {
    // ß and é keep their form; only ASCII letters and the umlauts ä, ö, ü change case.
    EXPECT_EQ(upperCase("daten.mkg äöü ß é"), "DATEN.MKG ÄÖÜ ß é");
    EXPECT_EQ(lowerCase("MÜLLER Ärger ÖL"), "müller ärger öl");
}

TEST(Text, StripReplaceRemove) {
    EXPECT_EQ(stripLeading("000120", "0"), "120");
    EXPECT_EQ(stripLeading("0000", "0"), "");
    EXPECT_EQ(stripLeading("x00", "0"), "x00");
    EXPECT_EQ(replaceAll("a;b;;c", ";", ""), "abc");
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");  // no re-scan of inserted text
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(removeChar("\"Müller\"", "\""), "Müller");
    EXPECT_EQ(removeChar("Mäßig", "ä"), "Mßig");
}

TEST(Text, LogPath) {
    // Backslashes become slashes and doubled separators collapse to one, including the leading
    // pair of a share path.
    EXPECT_EQ(logPath("D:\\daten\\\\work\\x.mkg"), "D:/daten/work/x.mkg");
    EXPECT_EQ(logPath("\\\\server\\share\\x"), "/server/share/x");
    EXPECT_EQ(logPath("/srv//daten/"), "/srv/daten/");
}

// padRight and padLeft never cut, zeroPad cuts to width and keeps a leading minus, as -123 at
// width 2 gives -1; an empty input yields question marks, except with zeroPadMeasured, which
// yields zeros.
TEST(Text, PaddingCountsCharactersNotBytes) {
    const struct {
        std::string got, want;
    } cases[] = {
        {padRight(5, "ab"), "ab   "},
        {padRight(2, "abcd"), "abcd"},
        {padRight(3, ""), "???"},
        {padRight(5, "Jäß"), "Jäß  "},
        {padLeft(5, "ab"), "   ab"},
        {padLeft(2, "abcd"), "abcd"},
        {padLeft(2, ""), "??"},
        {padLeft(4, "€1"), "  €1"},
        {zeroPad(3, "-5"), "-05"},
        {zeroPad(6, "1234567"), "123456"},
        {zeroPad(2, ""), "??"},
        {zeroPadMeasured(2, ""), "00"},
        {zeroPad(4, "7"), "0007"},
        {zeroPad(3, "-"), "-00"},
        {zeroPad(2, "-123"), "-1"},
        {zeroPad(4, "ä1"), "00ä1"},
        {zeroPad(2, "äöü"), "äö"},
        {zeroPadMeasured(3, "12"), "012"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, NotANumber) {
    const struct {
        const char* text;
        bool notNumber;
    } cases[] = {
        {"", false},      {"0042", false}, {"-7", false},  {"4,2", true},
        {"4.2", true},    {"12a", true},   {" 1", true},   {"-", true},
        {"+5", false},    {"+-5", true},   {"9223372036854775807", false},
        {"9223372036854775808", true},     {"-9223372036854775808", false},
    };
    // Empty text and a leading plus pass; 9223372036854775807 passes and one more is flagged,
    // while -9223372036854775808 passes.
    for (const auto& c : cases) EXPECT_EQ(notANumber(c.text), c.notNumber) << c.text;
}

// The message goes to the operator only when one is passed and the text is not a number.
TEST(Text, NotANumberTellsTheOperatorOnlyWhenAsked) {
    test::ScriptedOperator op;
    op.expectMessage("Kein numerischer Wert");
    EXPECT_TRUE(notANumber("4,2", &op));
    EXPECT_FALSE(notANumber("42", &op));
    EXPECT_FALSE(notANumber("", &op));
    EXPECT_TRUE(notANumber("x"));  // no operator, no message
}

}  // namespace
}  // namespace palvorin::foundation
