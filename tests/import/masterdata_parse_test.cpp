// Reading the master-data files without a database: the fixed-width address
// record, the stable-book values, the parameter-file lines, the collation
// keys the address imports match with, and the generator's address files.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "gendata/masterdata_writer.h"
#include "import/address_record.h"
#include "import/files.h"
#include "import/parameter_import.h"
#include "import/stamm_rows.h"
#include "import/stb_import.h"
#include "platform/codec.h"

namespace palvorin::import {
namespace {

// A record line of blanks with fields put at byte positions (1-based).
class RecordLine {
public:
    // Starts as 778 blanks, the same width the generator's address lines have (see the size check
    // in GeneratorLinesReadBack), so every field position of the record exists before anything is
    // placed.
    RecordLine() : bytes_(778, ' ') {}
    // Positions are 1-based as in the record layout: at(1, "00012345") fills bytes 0 to 7. The
    // text is converted to Windows-1252 first, so each umlaut or ß takes one byte and the fields
    // after it keep their positions. replace overwrites exactly as many bytes as the converted
    // field has, so the line stays 778 bytes long as long as the field ends inside it. Returning
    // *this lets the calls chain as in fullRecord.
    RecordLine& at(std::size_t from, std::string_view utf8) {
        const std::string b = platform::utf8ToCp1252(utf8);
        bytes_.replace(from - 1, b.size(), b);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// One line with a distinct value in every field of the record.
RecordLine fullRecord() {
    // Each field gets a value no other field has, so a parser that reads the wrong offset or width
    // yields a wrong value in some column. KA is present twice: "KKV" at 66 and "123" at 776, and
    // parseAddressLine's second argument chooses between them. The second PLZ at 747 and second
    // street at 757 are the fallbacks the rule cases below clear the first blocks to reach.
    // KURZBEZ starts with three blanks that must not come back.
    RecordLine l;
    l.at(1, "00012345")                      // BN
        .at(9, "000300042")                  // BS
        .at(18, "000276091234567")           // EU
        .at(33, "0004711")                   // EDVNR
        .at(40, "02")                        // AE
        .at(66, "KKV")                       // KA of KKVzuKA 1
        .at(78, "   Hof Größlingen")         // KURZBEZ
        .at(108, "Herrn")                    // Anschrift1
        .at(146, "Jürgen Weiß")              // Anschrift2
        .at(184, "Am Mühlbach 7")            // Anschrift3
        .at(222, "01067 Dresden")            // Anschrift4
        .at(260, "Zeile 5")                  // Anschrift5
        .at(298, "Zeile 6")                  // Anschrift6
        .at(337, "P17")                      // Probenehmer
        .at(340, "0351 123456")              // TELEFON
        .at(380, "0351 123457")              // FAX
        .at(400, "hof@example.org")          // EMAIL
        .at(464, "2")                        // TKENN
        .at(495, "1")                        // ANREDE
        .at(497, "Jürgen")                   // VORNAME
        .at(527, "Weiß")                     // NAME
        .at(647, "Oberdorf")                 // ORTSTEIL
        .at(677, "Am Mühlbach 7")            // STRASSE
        .at(707, "01067")                    // PLZ
        .at(717, "Dresden")                  // ORT
        .at(747, "09999")                    // second PLZ
        .at(757, "Postfach 12")              // second street
        .at(772, "A")                        // PRM
        .at(773, "S")                        // PRS
        .at(774, "4")                        // PRI
        .at(775, "2")                        // MFR
        .at(776, "123");                     // KA of KKVzuKA 0
    // Returned by value, so each test starts from an unchanged full line and may edit its own
    // copy.
    return l;
}

// AddressRecord::values is read as parallel to kAddressColumns: the index of the name in that list
// is the index of its value. An unknown name adds a test failure and yields an empty string, so a
// misspelt column fails visibly instead of matching an expected "".
std::string column(const AddressRecord& r, std::string_view name) {
    for (std::size_t i = 0; i < kAddressColumns.size(); ++i)
        if (kAddressColumns[i] == name) return r.values[i];
    ADD_FAILURE() << "no column " << name;
    return {};
}

struct FieldCase {
    const char* column;
    const char* expected;
};
// gtest prints a parameter through PrintTo in failure messages; only the column name is shown.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.column; }

class AddressFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AddressFieldTest, ReadsItsPositions) {
    // Parsed with the flag false, so KA is expected from position 776 ("123"), not from the KKV
    // field.
    const AddressRecord r = parseAddressLine(fullRecord().bytes(), false);
    EXPECT_EQ(column(r, GetParam().column), GetParam().expected);
}

// The expected values show the parser's field rules: numbers lose their leading zeros ("00012345"
// becomes "12345", "000300042" becomes "300042"), KURZBEZ loses its leading blanks, AE keeps "02",
// and text comes back as UTF-8 with umlauts and ß. The last lambda names each test after its
// column.
INSTANTIATE_TEST_SUITE_P(
    Record, AddressFieldTest,
    ::testing::Values(FieldCase{"BN", "12345"}, FieldCase{"BS", "300042"}, FieldCase{"EU", "276091234567"},
                      FieldCase{"EDVNR", "4711"}, FieldCase{"AE", "02"}, FieldCase{"KA", "123"},
                      FieldCase{"KURZBEZ", "Hof Größlingen"}, FieldCase{"Anschrift1", "Herrn"},
                      FieldCase{"Anschrift2", "Jürgen Weiß"}, FieldCase{"Anschrift3", "Am Mühlbach 7"},
                      FieldCase{"Anschrift4", "01067 Dresden"}, FieldCase{"Anschrift5", "Zeile 5"},
                      FieldCase{"Anschrift6", "Zeile 6"}, FieldCase{"Probenehmer", "P17"},
                      FieldCase{"TELEFON", "0351 123456"}, FieldCase{"FAX", "0351 123457"},
                      FieldCase{"EMAIL", "hof@example.org"}, FieldCase{"TKENN", "2"}, FieldCase{"ANREDE", "1"},
                      FieldCase{"VORNAME", "Jürgen"}, FieldCase{"NAME", "Weiß"}, FieldCase{"ORTSTEIL", "Oberdorf"},
                      FieldCase{"STRASSE", "Am Mühlbach 7"}, FieldCase{"PLZ", "01067"}, FieldCase{"ORT", "Dresden"},
                      FieldCase{"PRM", "A"}, FieldCase{"PRS", "S"}, FieldCase{"PRI", "4"}, FieldCase{"MFR", "2"}),
    [](const auto& info) { return std::string(info.param.column); });

struct RuleCase {
    const char* name;
    // Edits the full line before it is parsed; an empty lambda keeps fullRecord unchanged.
    std::function<void(RecordLine&)> change;
    bool kkvAsKa;
    const char* column;
    const char* expected;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class AddressRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AddressRuleTest, Applies) {
    RecordLine l = fullRecord();
    GetParam().change(l);
    // Parses the edited line with the case's flag and compares a single column.
    EXPECT_EQ(column(parseAddressLine(l.bytes(), GetParam().kkvAsKa), GetParam().column), GetParam().expected);
}

// The street falls back to the second block at 757 only when the first is blank and the second's
// first five characters hold text: "     Postfach" gives "". PLZ falls back to 747 only when 707
// is blank. Leading zeros are stripped but inner zeros kept ("000100200" becomes "100200"), and
// also stripped ahead of letters ("00DE 4711" becomes "DE 4711").
INSTANTIATE_TEST_SUITE_P(
    Rules, AddressRuleTest,
    ::testing::Values(
        RuleCase{"kaFromKkv", [](RecordLine&) {}, true, "KA", "KKV"},
        RuleCase{"kaFromOwnField", [](RecordLine&) {}, false, "KA", "123"},
        RuleCase{"streetMissingTakesSecondBlock", [](RecordLine& l) { l.at(677, std::string(30, ' ')); }, false,
                 "STRASSE", "Postfach 12"},
        RuleCase{"streetMissingSecondBlockBlank",
                 [](RecordLine& l) { l.at(677, std::string(30, ' ')).at(757, std::string(5, ' ')); }, false,
                 "STRASSE", ""},
        RuleCase{"secondBlockNeedsItsFirstFiveCharacters",
                 [](RecordLine& l) { l.at(677, std::string(30, ' ')).at(757, "     Postfach"); }, false, "STRASSE",
                 ""},
        RuleCase{"plzMissingTakesSecondBlock", [](RecordLine& l) { l.at(707, "     "); }, false, "PLZ", "09999"},
        RuleCase{"plzPresentStays", [](RecordLine&) {}, false, "PLZ", "01067"},
        RuleCase{"plzBothBlank", [](RecordLine& l) { l.at(707, "     ").at(747, "     "); }, false, "PLZ", ""},
        RuleCase{"numbersKeepInnerZeros", [](RecordLine& l) { l.at(9, "000100200"); }, false, "BS", "100200"},
        RuleCase{"farmNumberWithLetters", [](RecordLine& l) { l.at(9, "00DE 4711"); }, false, "BS", "DE 4711"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EdvnrCase {
    const char* name;
    // Seven bytes, so every field value here is exactly seven characters and overwrites the whole
    // EDVNR of fullRecord.
    const char* field;  // positions 33-39
    std::optional<std::int64_t> expected;
};
void PrintTo(const EdvnrCase& c, std::ostream* os) { *os << c.name; }

class EdvnrTest : public ::testing::TestWithParam<EdvnrCase> {};

// edvnr is set only when the seven bytes read as a whole number above zero. Leading blanks are
// accepted ("   4711" gives 4711); all blanks, zero, a letter inside or a minus sign leave it
// empty.
TEST_P(EdvnrTest, UsedOnlyAboveZero) {
    RecordLine l = fullRecord();
    l.at(33, GetParam().field);
    EXPECT_EQ(parseAddressLine(l.bytes(), false).edvnr, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edvnr, EdvnrTest,
                         ::testing::Values(EdvnrCase{"padded", "0000042", 42}, EdvnrCase{"blank", "       ", {}},
                                           EdvnrCase{"zero", "0000000", {}}, EdvnrCase{"letters", "00047A1", {}},
                                           EdvnrCase{"negative", "-000042", {}},
                                           EdvnrCase{"blankPadded", "   4711", 4711}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressRecord, LineOfJustOverTheLimitHasEmptyTail) {
    // A line one byte longer than kAddressMaxInvalidLength is still parsed. The fields past its
    // end come back empty (PRM at 772, KA at 776), while ORT at 717 still lies inside it, so the
    // cut falls after ORT's text and before PRM.
    const std::string line = fullRecord().bytes().substr(0, kAddressMaxInvalidLength + 1);
    const AddressRecord r = parseAddressLine(line, false);
    EXPECT_EQ(column(r, "PRM"), "");
    EXPECT_EQ(column(r, "KA"), "");
    EXPECT_EQ(column(r, "ORT"), "Dresden");
}

// The generator's address files read back as they were written.
TEST(AddressRecord, GeneratorLinesReadBack) {
    // Each generated farm is written as a line by the generator and read back by the importer's
    // parser, so the two stay in step on positions and encoding.
    for (const auto& a : gendata::syntheticAddressFarms(30, 500, 9)) {
        const std::string line = gendata::addressLine(a);
        ASSERT_EQ(line.size(), 778u);
        const AddressRecord r = parseAddressLine(line, false);
        // Both sides are compared as they are, so a farm the generator gives no EDVNR must also
        // read back without one.
        EXPECT_EQ(r.edvnr, a.edvnr);
        EXPECT_EQ(column(r, "BS"), a.bs);
        EXPECT_EQ(column(r, "NAME"), a.name);
        EXPECT_EQ(column(r, "PLZ"), a.plz);
        EXPECT_EQ(column(r, "TELEFON"), a.phone);
        EXPECT_EQ(column(r, "KA"), a.ka);
    }
}

// ---------------------------------------------------------------------------

struct KeyCase {
    const char* a;
    const char* b;
    bool equal;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.a << " / " << c.b; }

class CollationKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CollationKeyTest, ComparesAsTheServer) {
    // Two strings count as equal when their collation keys are equal. The cases show the rules:
    // case is ignored, trailing blanks are ignored but leading blanks are not, ü compares as U, ß
    // as a single S ("Straße" equals "STRASE"), and leading zeros count ("01" differs from "1").
    EXPECT_EQ(collationKey(GetParam().a) == collationKey(GetParam().b), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(Keys, CollationKeyTest,
                         ::testing::Values(KeyCase{"abc", "ABC", true}, KeyCase{"12345  ", "12345", true},
                                           KeyCase{" 12345", "12345", false}, KeyCase{"Müller", "MULLER", true},
                                           KeyCase{"Straße", "STRASE", true}, KeyCase{"0123", "123", false},
                                           KeyCase{"01", "1", false}));

TEST(LineCursor, EndsLinesAtEveryLineEnd) {
    // CR LF, a lone LF and a lone CR each end a line, and CR LF counts as a single end, so no
    // empty line appears between "a" and "bb".
    LineCursor c("a\r\nbb\ncc\rd\r\n");
    std::vector<std::string> lines;
    std::string_view l;
    while (c.next(l)) lines.emplace_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "cc", "d"}));
    // position() is the byte offset after the last line end: 3 bytes for "a\r\n", 3 for "bb\n", 3
    // for "cc\r" and 3 for "d\r\n" make 12.
    EXPECT_EQ(c.position(), 12u);
}

// ---------------------------------------------------------------------------

struct StbCase {
    const char* name;
    const char* alias;
    char type;
    int decimals;
    int length;
    std::string raw;
    std::string expected;
};
void PrintTo(const StbCase& c, std::ostream* os) { *os << c.name; }

class StbValueTest : public ::testing::TestWithParam<StbCase> {};

TEST_P(StbValueTest, Decodes) {
    const auto& c = GetParam();
    // The field type carries alias, type letter, length and decimals; the layout item repeats
    // alias and length. The ISO map turns numeric country codes into letters for ear tags.
    const adis::FieldType field{c.alias, c.type, c.length, c.decimals};
    adis::LayoutItem item;
    item.alias = c.alias;
    item.length = c.length;
    const IsoCodes iso = {{"276", "DE"}, {"040", "AT"}};
    // Cases: an OHR tag beginning with a known numeric code gets the letters and a blank ("276…"
    // becomes "DE 000012345678"), a blank-padded " 40" counts as code 040, unknown codes stay, and
    // tags with letters only lose trailing blanks. AE "00" or blanks become "01". Numbers lose
    // leading zeros; with one decimal "0150" becomes "15,0" and "  15" becomes "1,5". A 6-byte
    // time is formatted even when blank, a 14-byte value keeps its time part, other lengths give
    // "". Dates turn from yyyymmdd into dd.mm.yyyy.
    EXPECT_EQ(decodeStbValue(c.raw, &field, item, iso), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StbValueTest,
    ::testing::Values(StbCase{"earTagGerman", "OHR", 'A', 0, 15, "276000012345678", "DE 000012345678"},
                      StbCase{"earTagShortPadded", "OHR", 'A', 0, 15, " 40012345678901", "AT 012345678901"},
                      StbCase{"earTagUnknownCountry", "OHR", 'A', 0, 15, "999000012345678", "999000012345678"},
                      StbCase{"earTagLetters", "OHR", 'A', 0, 15, "DE 0123456789  ", "DE 0123456789"},
                      StbCase{"subUnitZeroBecomesOne", "AE", 'N', 0, 2, "00", "01"},
                      StbCase{"subUnitBlankBecomesOne", "AE", 'N', 0, 2, "  ", "01"},
                      StbCase{"subUnitKept", "AE", 'N', 0, 2, "03", "03"},
                      StbCase{"integerLosesZeros", "Vorgang", 'N', 0, 6, "000012", "12"},
                      StbCase{"decimalFullWidth", "X", 'N', 1, 4, "0150", "15,0"},
                      StbCase{"decimalBlanks", "X", 'N', 1, 4, "  15", "1,5"},
                      StbCase{"timeWithoutBlankCheck", "T1", 'T', 0, 6, "      ", "  :  :  "},
                      StbCase{"dateTime", "T2", 'T', 0, 14, "20240131063000", "06:30:00"},
                      StbCase{"timeOtherLength", "T3", 'T', 0, 4, "0630", ""},
                      StbCase{"date", "D1", 'D', 0, 8, "20240131", "31.01.2024"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(ParameterFile, UpdateFilesByNameInAnyCase) {
    // An update file is recognised by ".upd" in the file name in any case, even followed by more
    // text ("werte.Upd.txt").
    EXPECT_TRUE(isUpdateFile("WERTE.UPD"));
    EXPECT_TRUE(isUpdateFile("/x/werte.upd"));
    EXPECT_TRUE(isUpdateFile("werte.Upd.txt"));
    EXPECT_FALSE(isUpdateFile("werte.prm"));
    // Only the last path component is looked at.
    EXPECT_FALSE(isUpdateFile("/x.upd/werte.prm")) << "the folder's name does not count";
}

struct ParamLineCase {
    const char* name;
    std::string text;
    std::size_t badLine;
    std::size_t lines;
};
void PrintTo(const ParamLineCase& c, std::ostream* os) { *os << c.name; }

class ParameterLineTest : public ::testing::TestWithParam<ParamLineCase> {};

TEST_P(ParameterLineTest, Splits) {
    // badLine is the 1-based number of the first refused line and 0 when the file is accepted; the
    // line count is only checked for accepted files.
    const auto f = parseParameterFile(GetParam().text);
    EXPECT_EQ(f.badLine, GetParam().badLine);
    if (!GetParam().badLine) {
        EXPECT_EQ(f.lines.size(), GetParam().lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParameterLineTest,
    ::testing::Values(ParamLineCase{"twoLines", "wahrtabelle;J;Ja;\r\nwahrtabelle;N;Nein;\r\n", 0, 2},
                      ParamLineCase{"blankLinesLeftOut", "\r\nwahrtabelle;J;Ja;\r\n   \r\n", 0, 1},
                      ParamLineCase{"tenValues", "filter;1;2;3;4;5;6;7;8;9;10;\r\n", 0, 1},
                      ParamLineCase{"elevenValues", "x;ok;\r\nfilter;1;2;3;4;5;6;7;8;9;10;11;\r\n", 2, 0},
                      ParamLineCase{"lastValueOpen", "wahrtabelle;J;Ja;\r\nwahrtabelle;N;Nein\r\n", 2, 0},
                      ParamLineCase{"emptyValuesKept", "wahrtabelle;;;\r\n", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterFile, ValuesAsWritten) {
    // A lone LF also ends a line. The table name is the first value; the others keep their blanks,
    // and the closing ';' ends the last value without adding an empty one.
    const auto f = parseParameterFile("wahrtabelle; J ;Ja ;\n");
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0].table, "wahrtabelle");
    EXPECT_EQ(f.lines[0].values, (std::vector<std::string>{" J ", "Ja "}));
}

struct TableCase {
    const char* name;
    const char* expected;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class ParameterTableTest : public ::testing::TestWithParam<TableCase> {};

// Names on the list come back lower-cased whatever their case; any other name, including other
// application tables, a bare "schl_" and names with ';' or a backtick, gives "".
TEST_P(ParameterTableTest, OnlyTheAllowlist) { EXPECT_EQ(parameterTable(GetParam().name), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Tables, ParameterTableTest,
    ::testing::Values(TableCase{"paramverarb", "paramverarb"}, TableCase{"PARAMVERARB", "paramverarb"},
                      TableCase{"schl_texte", "schl_texte"}, TableCase{"Schl_Nachk", "schl_nachk"},
                      TableCase{"schema", "schema"}, TableCase{"iso", "iso"}, TableCase{"user_db", ""},
                      TableCase{"konst", ""}, TableCase{"logdaten", ""}, TableCase{"work_mkg", ""},
                      TableCase{"stamm_adr", ""}, TableCase{"verzeichnisse", ""}, TableCase{"importdateien", ""},
                      TableCase{"schl_", ""}, TableCase{"schl_x;drop", ""}, TableCase{"schl_x`", ""}),
    [](const auto& info) {
        // gtest test names may hold only letters, digits and underscores, so every other character
        // becomes '_'; the index appended keeps names unique should two differ only in replaced
        // characters.
        std::string n;
        for (const char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n + "_" + std::to_string(info.index);
    });

}  // namespace
}  // namespace palvorin::import
