/*
 * Checks the ADIS import helpers against fixed inputs and expected outputs, with no file input:
 * value decoding under each record kind's rules, parsing of definition lines into layouts, and
 * slicing of value lines by those layouts. It also covers unmasking of value lines, matching
 * layout items to table columns, reading the ADR year from a header line, dictionary lookups and
 * the export header lines. The layout tests parse a definition first, because itemValue and
 * resolveColumns work only on a parsed Layout. Apart from DictionaryDbTest, which reads the
 * fixture's database, every test runs in memory.
 */
#include "import/adis.h"

#include <gtest/gtest.h>

#include "db_fixture.h"

namespace palvorin::import::adis {
namespace {

// ---------------------------------------------------------------------------
// Decoding: one table for the rules of every record kind.

struct DecodeCase {
    // name becomes the test's name through the lambda closing the instantiation. type, decimals
    // and itemLength build the FieldType that decodeValue gets. raw is the value as sliced from
    // the line, and expected is the text decodeValue must return.
    const char* name;
    RecordKind kind;
    char type;
    int decimals;
    int itemLength;
    // The alias is passed twice, inside FieldType and as decodeValue's last argument; the AE cases
    // show that the rule keyed on it ignores case.
    std::string alias;
    std::string raw;
    std::string expected;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, Decodes) {
    const auto& c = GetParam();
    // The field's length and the length argument both come from itemLength, so no case here has
    // the two disagreeing.
    const FieldType field{c.alias, c.type, c.itemLength, c.decimals};
    EXPECT_EQ(decodeValue(c.raw, &field, c.itemLength, c.kind, c.alias), c.expected);
}

// The number cases fit one reading: the comma goes before the character at itemLength minus
// decimals plus one, a zero left of it is dropped, and a comma in first place yields empty. Sample
// values of three characters take it untrimmed (" 15" gives "1,5"), while four-character "0412" is
// left alone. The farm rule uses the trimmed value, so "  15" becomes "15" with the comma
// appended. The stable book uses the untrimmed value, so "  15" gives "1,5".
INSTANTIATE_TEST_SUITE_P(
    Rules, DecodeTest,
    ::testing::Values(
        // dates and times
        DecodeCase{"dateTurned", RecordKind::Sample, 'D', 0, 8, "PDAT", "20240131", "31.01.2024"},
        DecodeCase{"dateBlankIsEmpty", RecordKind::Farm, 'D', 0, 8, "PRD", "        ", ""},
        DecodeCase{"dateTime14", RecordKind::Sample, 'T', 0, 14, "MTIME", "20240131063000", "06:30:00"},
        DecodeCase{"dateTime14NoTime", RecordKind::Sample, 'T', 0, 14, "MTIME", "20240131      ", ""},
        DecodeCase{"time6", RecordKind::Farm, 'T', 0, 6, "MBM", "053000", "05:30:00"},
        DecodeCase{"time6Blank", RecordKind::Farm, 'T', 0, 6, "MBM", "      ", ""},
        DecodeCase{"timeOtherLength", RecordKind::Farm, 'T', 0, 4, "MBM", "0530", ""},
        // sample records, short-value rule
        DecodeCase{"sampleTwoBlanksAnd5", RecordKind::Sample, 'N', 1, 3, "MKX", "  5", ",5"},
        DecodeCase{"sampleBlankAnd15", RecordKind::Sample, 'N', 1, 3, "MKX", " 15", "1,5"},
        DecodeCase{"sample150", RecordKind::Sample, 'N', 1, 3, "MKX", "150", "15,0"},
        DecodeCase{"sampleZeroIsEmpty", RecordKind::Sample, 'N', 1, 3, "MKX", "  0", ""},
        DecodeCase{"sampleLeadingZero", RecordKind::Sample, 'N', 1, 3, "MKX", "050", "5,0"},
        DecodeCase{"sampleFourCharsNoComma", RecordKind::Sample, 'N', 2, 4, "FETT", "0412", "0412"},
        DecodeCase{"sampleBlank", RecordKind::Sample, 'N', 1, 3, "MKX", "   ", ""},
        DecodeCase{"sampleInteger007", RecordKind::Sample, 'N', 0, 3, "LMU", "007", "7"},
        DecodeCase{"sampleAeKeepsZeros", RecordKind::Sample, 'N', 0, 2, "AE", "01", "01"},
        DecodeCase{"sampleAeAnyCase", RecordKind::Sample, 'C', 0, 2, "ae", "01", "01"},
        DecodeCase{"sampleCharTrimmed", RecordKind::Sample, 'C', 0, 6, "MER", "  0A1 ", "A1"},
        // farm record, full-width rule
        DecodeCase{"farm0150", RecordKind::Farm, 'N', 1, 4, "X", "0150", "15,0"},
        DecodeCase{"farmInteger", RecordKind::Farm, 'N', 0, 4, "X", " 007", "7"},
        DecodeCase{"farmAeLosesZeros", RecordKind::Farm, 'N', 0, 2, "AE", "01", "1"},
        DecodeCase{"farmShortAppends", RecordKind::Farm, 'N', 1, 4, "X", "  15", "15,"},
        // stable book, full-width rule on the untrimmed value
        DecodeCase{"stbTwoBlanksAnd15", RecordKind::StableBook, 'N', 1, 4, "X", "  15", "1,5"},
        DecodeCase{"stb0150", RecordKind::StableBook, 'N', 1, 4, "X", "0150", "15,0"},
        DecodeCase{"stbCommaFirstIsEmpty", RecordKind::StableBook, 'N', 4, 4, "X", "1234", ""},
        // other types are only trimmed
        DecodeCase{"otherTrimmed", RecordKind::Sample, 'A', 0, 15, "OHR", " 276000012345678", "276000012345678"},
        DecodeCase{"otherKeepsZeros", RecordKind::Sample, 'A', 0, 6, "MTIME", "063000", "063000"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no FieldType, no type rule applies and the value is only trimmed.
TEST(Decode, UnknownFieldIsTrimmed) { EXPECT_EQ(decodeValue("  x  ", nullptr, 5, RecordKind::Sample, "Q"), "x"); }

// isBlank(s, n) holds when s is at most n bytes long and each byte is at or below a blank,
// compared as unsigned bytes; an empty string counts as blank.
TEST(Decode, BlankComparesBytewise) {
    EXPECT_TRUE(isBlank("", 4));
    EXPECT_TRUE(isBlank("    ", 4));
    EXPECT_TRUE(isBlank("\t", 4));  // sorts below a blank
    EXPECT_FALSE(isBlank("     ", 4));  // longer than the run
    EXPECT_FALSE(isBlank("   0", 4));
    EXPECT_FALSE(isBlank("\xE4", 1));  // bytes above 0x7F are not below a blank
}

// The index is 1-based, the character the comma goes before. Values at or below 1 put the comma
// first, and values past the end append it, as -3 and 9 show.
TEST(Decode, InsertCommaIndexRule) {
    EXPECT_EQ(insertComma("15", 1), ",15");
    EXPECT_EQ(insertComma("15", -3), ",15");
    EXPECT_EQ(insertComma("15", 2), "1,5");
    EXPECT_EQ(insertComma("15", 3), "15,");
    EXPECT_EQ(insertComma("15", 9), "15,");
}

// ---------------------------------------------------------------------------
// Layouts and values

TEST(Layout, GroupsGiveStartPositions) {
    // After the 8-character head, each 11-character group holds three ignored characters, the
    // six-digit item, a two-digit length and a trailing digit. "00800004090" is item 800004 of
    // length 9. Starts are 1-based in the value line: 9 after the head, then 9+9=18. width() is
    // 9+2=11.
    const Layout l = parseDefinition("DN880001" "00800004090" "00800043020");
    EXPECT_EQ(l.entity, "880001");
    ASSERT_EQ(l.items.size(), 2u);
    EXPECT_EQ(l.items[0].item, "800004");
    EXPECT_EQ(l.items[0].start, 9);
    EXPECT_EQ(l.items[0].length, 9);
    EXPECT_EQ(l.items[1].item, "800043");
    EXPECT_EQ(l.items[1].start, 18);
    EXPECT_EQ(l.items[1].length, 2);
    EXPECT_EQ(l.width(), 11);

    const std::string value = "VN880001" "012345678" "03";
    EXPECT_EQ(itemValue(value, l, "800004"), "012345678");
    EXPECT_EQ(itemValue(value, l, "800043"), "03");
    // An item the layout lacks gives an empty string rather than an error.
    EXPECT_EQ(itemValue(value, l, "900025"), "");
}

TEST(Layout, LeadingDigitsOfTheItemAreNotCompared) {
    // The leading "999" instead of "009" changes neither the item read nor its decimals.
    const Layout l = parseDefinition("DN880033" "99900025040");
    ASSERT_EQ(l.items.size(), 1u);
    EXPECT_EQ(l.items[0].item, "900025");
    EXPECT_EQ(l.items[0].decimals, 0);
}

TEST(Layout, ShortValueLineGivesShortOrEmptyValues) {
    const Layout l = parseDefinition("DN880033" "00900024060" "00900025040");
    // A value line shorter than the layout gives its cut-off remainder to the item it reaches into
    // and an empty string to any item starting past its end.
    EXPECT_EQ(itemValue("VN880033" "0012", l, "900024"), "0012");
    EXPECT_EQ(itemValue("VN880033" "0012", l, "900025"), "");
}

TEST(Layout, ValuesAreSlicedByBytes) {
    // "ä" is one byte in the file; the next item must not move.
    const Layout l = parseDefinition("DN880033" "00900045040" "00900025040");
    // \xE4 is one byte, so "M\xE4ra" fills the 4-byte item exactly and "0012" starts at byte 13.
    const std::string line = std::string("VN880033") + "M\xE4ra" + "0012";
    EXPECT_EQ(itemValue(line, l, "900045"), "M\xE4ra");
    EXPECT_EQ(itemValue(line, l, "900025"), "0012");
}

TEST(Layout, TrailingBlanksAfterTheGroupsAreIgnored) {
    // Blanks after the last group are not read as a group, and a head with no groups gives zero
    // items.
    EXPECT_EQ(parseDefinition("DN880033" "00900025040" "           ").items.size(), 1u);
    EXPECT_EQ(parseDefinition("DN880033").items.size(), 0u);
}

TEST(Layout, MalformedDefinitionsAreRefused) {
    // A non-digit inside a group and a trailing group shorter than 11 characters both throw
    // FormatError.
    EXPECT_THROW(parseDefinition("DN880033" "009000250x0"), FormatError);
    EXPECT_THROW(parseDefinition("DN880033" "00900025040" "0090002"), FormatError);
    // Exactly 50 groups parse; a 51st throws FormatError whose text names the definition's head.
    std::string fifty = "DN880033", fiftyOne;
    for (int i = 0; i < 50; ++i) fifty += "00900025010";
    EXPECT_EQ(parseDefinition(fifty).items.size(), 50u);
    fiftyOne = fifty + "00900025010";
    try {
        parseDefinition(fiftyOne);
        FAIL() << "51 items accepted";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Definition DN880033: mehr als 50 Items");
    }
}

TEST(Lines, MaskedCharactersBecomeBlanks) {
    // Only the entities answered true here get masked. unmasked turns each '?' and '*' into a
    // blank and keeps the length.
    EXPECT_TRUE(masksUnknown("880033"));
    EXPECT_TRUE(masksUnknown("990001"));
    EXPECT_FALSE(masksUnknown("880006"));
    EXPECT_EQ(unmasked("VN880033??12*3"), "VN880033  12 3");
}

TEST(Lines, ColumnsResolveIgnoringCase) {
    // resolveColumns sets each item's column to the 1-based position of its alias in the list,
    // ignoring case. FLNR is sixth, "ohr" matches OHR at 15, and an empty alias gets 0.
    Layout l = parseDefinition("DN880033" "00900025040" "00900080150" "00800051010");
    l.items[0].alias = "FLNR";
    l.items[1].alias = "ohr";
    l.items[2].alias = "";
    resolveColumns(l, {"Block", "LfdNr", "BNBS", "AE", "SCHART", "FLNR", "KASTEN", "ENTITY", "GEMELK", "MBA",
                       "MBM", "MK", "MKT", "MKA", "OHR"});
    EXPECT_EQ(l.items[0].column, 6);
    EXPECT_EQ(l.items[1].column, 15);
    EXPECT_EQ(l.items[2].column, 0);
}

// ---------------------------------------------------------------------------
// ADR year and dictionary

TEST(AdrYear, AdrAndAgro) {
    // The year comes from the ADR or AGRO marker in the header value line; with both, AGRO2003
    // wins over ADR2001. agroTooOld holds for AGRO2003 but not for AGRO2004 or an ADR-only line,
    // and a line with neither marker gives no result.
    auto y = adrYearOf("VH990001DD:     ADED-ISO20240307120000SENDER                  1.0     ADR2004");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->year, "2004");
    EXPECT_FALSE(y->agroTooOld());
    y = adrYearOf("VH990001 ADR2001 AGRO2003");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->year, "2003");
    EXPECT_TRUE(y->agroTooOld());
    EXPECT_FALSE(adrYearOf("VH990001 AGRO2004")->agroTooOld());
    EXPECT_FALSE(adrYearOf("VH990001 ISO"));
}

TEST(Dictionary, LookupByModeTakesTheFirstMatchOfAnyYear) {
    // Rows are year, entity, item, alias and a last field the modes select by. Farm takes the
    // "betrieb" row, Address the "adresse" row, and Other the first row in list order whatever its
    // year. For the doubled 880033/900025 pair, Other therefore returns FLNR.
    const Dictionary d({{"2004", "880001", "800004", "BETRIEBX", "adresse"},
                        {"2001", "880001", "800004", "BETRIEB", "betrieb"},
                        {"2001", "880033", "900025", "FLNR", "betrieb"},
                        {"2001", "880033", "900025", "SPAET", "betrieb"}},
                       {{"FLNR", 'N', 4, 0}});
    EXPECT_EQ(d.aliasOf("880001", "800004", LookupMode::Farm), "BETRIEB");
    EXPECT_EQ(d.aliasOf("880001", "800004", LookupMode::Address), "BETRIEBX");
    EXPECT_EQ(d.aliasOf("880001", "800004", LookupMode::Other), "BETRIEBX");
    EXPECT_EQ(d.aliasOf("880033", "900025", LookupMode::Other), "FLNR");
    EXPECT_EQ(d.aliasOf("880033", "900099", LookupMode::Other), "");
    EXPECT_TRUE(d.knowsEntity("880033"));
    // With a year given, only rows of that year count, and 880033 has rows only for 2001.
    EXPECT_FALSE(d.knowsEntity("880033", "2004"));
    // field() finds aliases ignoring case; an alias with no field entry gives nullptr.
    ASSERT_NE(d.field("flnr"), nullptr);
    EXPECT_EQ(d.field("flnr")->type, 'N');
    EXPECT_EQ(d.field("OHR"), nullptr);
}

class DictionaryDbTest : public test::DbTest {};

// Without a year, the existence check and Dictionary::read use the default year; there are no 2004
// rows.
TEST_F(DictionaryDbTest, DefaultDictionaryIsReadAgainstYear2001) {
    EXPECT_TRUE(dictionaryYearExists(conn()));
    EXPECT_FALSE(dictionaryYearExists(conn(), "2004"));
    const Dictionary d = Dictionary::read(conn());
    EXPECT_TRUE(d.knowsEntity("880001"));
    EXPECT_TRUE(d.knowsEntity("880033"));
    EXPECT_TRUE(d.knowsEntity("880022"));
    EXPECT_EQ(d.aliasOf("880001", "900032", LookupMode::Farm), "PRD");
    EXPECT_EQ(d.aliasOf("880033", "900025", LookupMode::Other), "FLNR");
    ASSERT_NE(d.field("PRD"), nullptr);
    EXPECT_EQ(d.field("PRD")->type, 'D');
    // A quote in the year cannot break the statement.
    EXPECT_FALSE(dictionaryYearExists(conn(), "20\"01"));
}

// ---------------------------------------------------------------------------
// Export header

TEST(Header, ValueLineHas169Characters) {
    // The group lengths 8, 8, 8, 6, 24, 8 and 99 sum to 161, and with the 8-character head they
    // give the 169 bytes of the value line.
    const std::string def = headerDefinitionLine();
    EXPECT_EQ(def, "DH990001" "00000000080" "00900002080" "00900003080" "00900004060" "00900006240" "00900008080"
                   "00800622990");
    const std::string value = headerValueLine("20240307", "061500", "1.09");
    EXPECT_EQ(value.size(), 169u);
    const Layout l = parseDefinition(def);
    EXPECT_EQ(l.width() + 8, 169);
    EXPECT_EQ(itemValue(value, l, "000000"), "DD:     ");
    EXPECT_EQ(itemValue(value, l, "900002"), "ADED-ISO");
    EXPECT_EQ(itemValue(value, l, "900003"), "20240307");
    EXPECT_EQ(itemValue(value, l, "900004"), "061500");
    EXPECT_EQ(itemValue(value, l, "900006"), "LABOR-Verarbeitung QOB  ");
    EXPECT_EQ(itemValue(value, l, "900008"), "1.09    ");
    EXPECT_EQ(trim(itemValue(value, l, "800622")), "DIES IST DIE ABSENDERADRESSE, MAX. 99 ZEICHEN LANG");
    // Offset 62 is the version item, after the 8-byte head plus 8+8+8+6+24 bytes; an empty version
    // fills it with question marks.
    EXPECT_EQ(headerValueLine("20240307", "061500", "").substr(62, 8), "????????");
    EXPECT_EQ(headerValueLine("20240307", "061500", "1.09.025b").size(), 170u);  // padding never cuts
}

}  // namespace
}  // namespace palvorin::import::adis
