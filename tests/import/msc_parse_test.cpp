// The analyser file format: header, identity, value rules, extra fields.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>

#include "import/msc_import.h"
#include "msc_line.h"

namespace palvorin::import {
namespace {

using test::mscField;
using test::mscLine;
using test::MscLineSpec;

// Column order of a load line; each MscRecord's values follow it, and column() looks names up in
// it.
const std::vector<std::string> kColumns = {
    "Block",  "LfdNr",  "BATCH",   "FLNR",     "EP",       "FP",       "LP",         "HST",         "ZZ",
    "Barcode", "MSCART", "BlockID", "Status",   "UDAT",     "GName",    "IDAT",       "updkz",       "MSCID1",
    "MSCID2", "MSCID3", "PHID",    "fourier",  "Kommentar", "Merkmal1", "Merkmal2", "Merkmal3",   "LIMSKasten",
    "LIMSFlasche", "LIMSNummer"};

// Maps column names to field codes. The Merkmal1 cases show MERKMAL1 filling the Merkmal1 column,
// and the ZUFELD entries turn their codes into extra lines.
MscMapping mapping() {
    return MscMapping({{"FLNR", "#F3/"},
                       {"Barcode", "#F0/"},
                       {"FP", "#01/"},
                       {"EP", "#02/"},
                       {"LP", "#03/"},
                       {"ZZ", "#04/"},
                       {"HST", "#09/"},
                       {"PHID", "#07/"},
                       {"Kommentar", "#K1/"},
                       {"MERKMAL1", "#M1/"},
                       {"ZUFELD1", "#Z1/"},
                       {"ZUFELD2", "#Z2/"},
                       {"ZUFELDX", "#Z9/"},
                       {"GNAME", "#60/"},
                       {"MSCID1", "#61/"}},
                      kColumns);
}

// Kind rows for extra codes, as UartCode and decimals: #Z1/ gives UartCode 11 with 2 decimals, so
// "0000012345" becomes 123.45. #Z2/ has no row, so it gets 0 and 0 and stays undivided.
const MscExtraKinds kKinds = {{"#Z1/", {11, 2}}, {"#Z9/", {19, 0}}};

// Fails the test for any name outside kColumns.
std::string column(const MscRecord& r, const std::string& name) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == name) return r.values.at(i);
    ADD_FAILURE() << "no column " << name;
    return {};
}

// The code list is taken from the first record's field prefixes, so every record is read with
// those codes. The header is MscLineSpec's default, with batch 4711 and date 07.03.24.
MscFileContent parseRecords(const std::vector<std::vector<std::string>>& records, bool merkmale = false) {
    MscLineSpec s;
    for (const auto& f : records.at(0)) s.codes.push_back(f.substr(0, 4));
    s.records = records;
    return parseMscLine(mscLine(s), mapping(), kKinds, merkmale);
}

// One record and how it should read; for rejected cases only the problem text is checked.
struct RecordCase {
    const char* name = "";
    std::vector<std::string> fields = {};
    bool merkmale = false;
    bool rejected = false;
    std::string problem = "";  // the log text of a rejected record; "" when it goes silently
    // Set when only the fixed columns are filled, as for bottle 0.
    bool fixedOnly = false;
    // Expected LIMS number; cases that leave it unset expect 0.
    std::int64_t lims = 0;
    std::map<std::string, std::string> columns = {};  // expected values; unnamed mapped columns stay ""
    std::vector<std::tuple<int, std::string, int, int>> extras = {};  // folge, wert, nachkomma, UartCode
};

// Fat "4.12" becomes 412 and pH "6.65" becomes 665. Urea "0.031" becomes 310 but "27" stays 27. A
// value of n.a. or na empties its column. A LIMS number of 0, blank or n.a. rejects silently,
// while a non-numeric, negative or over-five-digit one rejects with a logged problem. "0000099999"
// fits as bottle 99999. An extra field that is n.a., or whose alias has no number, gives no line.
const RecordCase kRecordCases[] = {
    {.name = "all mapped values",
     .fields = {mscField("#F0/", "12345"), mscField("#F3/", "7"), mscField("#01/", "4.12"), mscField("#02/", "3.45"),
                mscField("#03/", "4.80"), mscField("#04/", "123"), mscField("#09/", "0.025"),
                mscField("#07/", "6.65")},
     .lims = 12345,
     .columns = {{"FLNR", "7"}, {"Barcode", "12345"}, {"FP", "412"}, {"EP", "345"}, {"LP", "480"}, {"ZZ", "123"},
                 {"HST", "250"}, {"PHID", "665"}}},
    {.name = "n.a. leaves the column empty",
     .fields = {mscField("#F3/", "3"), mscField("#01/", "n.a."), mscField("#02/", "3.30"), mscField("#04/", "na")},
     .columns = {{"FLNR", "3"}, {"FP", ""}, {"EP", "330"}, {"ZZ", ""}}},
    {.name = "LIMS number 0 rejects",
     .fields = {mscField("#F0/", "0"), mscField("#F3/", "7"), mscField("#01/", "4.12")},
     .rejected = true},
    {.name = "blank LIMS number rejects", .fields = {mscField("#F0/", ""), mscField("#F3/", "7")}, .rejected = true},
    {.name = "n.a. LIMS number rejects", .fields = {mscField("#F0/", "n.a."), mscField("#F3/", "7")},
     .rejected = true},
    {.name = "non-numeric LIMS number rejects", .fields = {mscField("#F0/", "A17"), mscField("#F3/", "7")},
     .rejected = true,
     .problem = "LIMS-Nr. ungültig, Datensatz abgewiesen: A17 "},
    {.name = "negative LIMS number rejects", .fields = {mscField("#F0/", "-5"), mscField("#F3/", "7")},
     .rejected = true,
     .problem = "LIMS-Nr. ungültig, Datensatz abgewiesen: -5 "},
    {.name = "LIMS number longer than five digits rejects", .fields = {mscField("#F0/", "1234567"), mscField("#F3/", "7")},
     .rejected = true,
     .problem = "LIMS-Nr. ungültig, Datensatz abgewiesen: 1234567 "},
    {.name = "bottle longer than five digits rejects", .fields = {mscField("#F0/", "55"), mscField("#F3/", "123456789")},
     .rejected = true,
     .problem = "Flaschen-Nr. ungültig, Datensatz abgewiesen: 123456789 "},
    {.name = "negative bottle rejects", .fields = {mscField("#F0/", "55"), mscField("#F3/", "-4")},
     .rejected = true,
     .problem = "Flaschen-Nr. ungültig, Datensatz abgewiesen: -4 "},
    {.name = "bottle with leading zeros fits", .fields = {mscField("#F3/", "0000099999")},
     .columns = {{"FLNR", "99999"}}},
    {.name = "blank bottle rejects", .fields = {mscField("#F0/", "55"), mscField("#F3/", "")}, .rejected = true},
    {.name = "non-numeric bottle rejects", .fields = {mscField("#F0/", "55"), mscField("#F3/", "x1")},
     .rejected = true,
     .problem = "Flaschen-Nr. ungültig, Datensatz abgewiesen: x1 "},
    {.name = "neither identity code: mapped columns, no LIMS",
     .fields = {mscField("#01/", "3.99"), mscField("#04/", "88")},
     .columns = {{"FLNR", ""}, {"FP", "399"}, {"ZZ", "88"}}},
    {.name = "bottle 0: fixed columns only",
     .fields = {mscField("#F0/", "55"), mscField("#F3/", "0"), mscField("#01/", "4.12")},
     .fixedOnly = true,
     .lims = 55,
     .columns = {{"FP", ""}, {"FLNR", ""}, {"Barcode", ""}}},
    {.name = "bottle before LIMS ends the scan",
     .fields = {mscField("#F3/", "5"), mscField("#F0/", "999"), mscField("#01/", "4.00")},
     .columns = {{"FLNR", "5"}, {"Barcode", "999"}, {"FP", "400"}}},
    {.name = "urea with separators kept only for #09/", .fields = {mscField("#F3/", "1"), mscField("#09/", "0.031")},
     .columns = {{"HST", "310"}}},
    {.name = "urea without separator stays as written", .fields = {mscField("#F3/", "1"), mscField("#09/", "27")},
     .columns = {{"HST", "27"}}},
    {.name = "unreadable urea is empty", .fields = {mscField("#F3/", "1"), mscField("#09/", "a,b")},
     .columns = {{"HST", ""}}},
    {.name = "comment keeps its whole long value", .fields = {mscField("#F3/", "1"), mscField("#K1/", "Probe alt")},
     .columns = {{"Kommentar", "Probe alt"}}},
    {.name = "characteristic only when shown", .fields = {mscField("#F3/", "1"), mscField("#M1/", "K3")},
     .columns = {{"Merkmal1", ""}}},
    {.name = "characteristic when shown", .fields = {mscField("#F3/", "1"), mscField("#M1/", "K3")},
     .merkmale = true,
     .columns = {{"Merkmal1", "K3"}}},
    {.name = "extra field scaled by its decimals", .fields = {mscField("#F3/", "4"), mscField("#Z1/", "0000012345")},
     .extras = {{1, "123.45", 2, 11}}},
    {.name = "extra field without kind: 0 and 0, undivided", .fields = {mscField("#F3/", "4"), mscField("#Z2/", "42")},
     .extras = {{2, "42", 0, 0}}},
    {.name = "extra field n.a. gives no line", .fields = {mscField("#F3/", "4"), mscField("#Z1/", "n.a.")}},
    {.name = "extra field without number gives no line", .fields = {mscField("#F3/", "4"), mscField("#Z9/", "17")}},
    {.name = "negative extra value", .fields = {mscField("#F3/", "4"), mscField("#Z1/", "-0.52")},
     .extras = {{1, "-0.52", 2, 11}}},
};

class MscRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MscRecordTest, Record) {
    const RecordCase& c = GetParam();
    const auto file = parseRecords({c.fields}, c.merkmale);
    // Every case is one record.
    ASSERT_TRUE(file.valid);
    ASSERT_EQ(file.records.size(), 1u);
    const MscRecord& r = file.records[0];
    EXPECT_EQ(r.rejected, c.rejected);
    EXPECT_EQ(r.problem, c.problem);
    // A rejected record carries nothing else to check.
    if (c.rejected) return;
    EXPECT_EQ(r.fixedOnly, c.fixedOnly);
    EXPECT_EQ(r.limsNumber, c.lims);
    for (const auto& [name, value] : c.columns) EXPECT_EQ(column(r, name), value) << name;
    // Extras are compared in order, field by field.
    ASSERT_EQ(r.extras.size(), c.extras.size());
    for (std::size_t i = 0; i < c.extras.size(); ++i) {
        EXPECT_EQ(r.extras[i].folge, std::get<0>(c.extras[i]));
        EXPECT_EQ(r.extras[i].wert, std::get<1>(c.extras[i]));
        EXPECT_EQ(r.extras[i].nachkomma, std::get<2>(c.extras[i]));
        EXPECT_EQ(r.extras[i].uartCode, std::get<3>(c.extras[i]));
    }
}

// Parameter names may hold only letters, digits and underscores, so any other character becomes
// "_": "n.a. leaves the column empty" becomes n_a__leaves_the_column_empty.
INSTANTIATE_TEST_SUITE_P(Cases, MscRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

struct FileCase {
    const char* name = "";
    // Built on demand, so a case can alter the line after it is built.
    std::function<std::string()> line = {};
    bool valid = false;
    std::string batch = {};
    std::string date = {};
};

// The given header replaces the default entirely, so a case can leave out #63/ or #66/.
std::string lineWith(std::vector<std::pair<std::string, std::string>> header) {
    MscLineSpec s;
    s.codes = {"#F3/", "#01/"};
    s.header = std::move(header);
    s.records = {{mscField("#F3/", "1"), mscField("#01/", "4.00")}};
    return mscLine(s);
}

const FileCase kFileCases[] = {
    {"blank at 385 is invalid",
     [] {
         std::string l = lineWith({{"#63/", "12"}});
         // Index 384 is position 385, where the records begin.
         l[384] = ' ';
         return l;
     },
     false},
    {"line ending before 385 is invalid", [] { return lineWith({{"#63/", "12"}}).substr(0, 380); }, false},
    {"batch not a number is invalid", [] { return lineWith({{"#63/", "47A1"}}); }, false},
    {"missing batch is invalid", [] { return lineWith({{"#66/", "07.03.24"}}); }, false},
    {"batch loses blanks and leading zeros", [] { return lineWith({{"#63/", "00 4711"}, {"#66/", "07.03.24"}}); },
     true, "4711", "20240307"},
    {"four-digit year", [] { return lineWith({{"#63/", "815"}, {"#66/", "01.12.2023"}}); }, true, "815",
     "20231201"},
    {"unreadable date stays empty", [] { return lineWith({{"#63/", "815"}, {"#66/", "gestern"}}); }, true, "815",
     ""},
};

class MscFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(MscFileTest, Header) {
    const FileCase& c = GetParam();
    const auto file = parseMscLine(c.line(), mapping(), kKinds, false);
    EXPECT_EQ(file.valid, c.valid);
    // Invalid files are checked only for validity.
    if (!c.valid) return;
    EXPECT_EQ(file.batch, c.batch);
    EXPECT_EQ(file.analysisDate, c.date);
}

INSTANTIATE_TEST_SUITE_P(Cases, MscFileTest, ::testing::ValuesIn(kFileCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(MscParse, HeaderFieldsAndPh) {
    MscLineSpec s;
    s.codes = {"#F3/", "#07/"};
    // No #62/ is given, so the second ID stays empty.
    s.header = {{"#63/", "12"}, {"#66/", "07.03.24"}, {"#60/", "CS83-A"}, {"#61/", "ID-1"}};
    s.records = {{mscField("#F3/", "1"), mscField("#07/", "6.70")}};
    auto file = parseMscLine(mscLine(s), mapping(), kKinds, false);
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.analyserName, "CS83-A");
    EXPECT_EQ(file.mscId[0], "ID-1");
    EXPECT_EQ(file.mscId[1], "");
    EXPECT_TRUE(file.hasPh);

    // Without #07/ in the code list, the file reports no pH.
    s.codes = {"#F3/", "#01/"};
    s.records = {{mscField("#F3/", "1"), mscField("#01/", "4.00")}};
    file = parseMscLine(mscLine(s), mapping(), kKinds, false);
    EXPECT_FALSE(file.hasPh);
}

TEST(MscParse, CodeListAndRecordLengthSplitAlike) {
    MscLineSpec s;
    s.codes = {"#F3/", "#01/", "#02/"};
    // Three records of three fields each.
    for (int b = 1; b <= 3; ++b)
        s.records.push_back({mscField("#F3/", std::to_string(b)), mscField("#01/", "4.0" + std::to_string(b)),
                             mscField("#02/", "3.30")});
    for (bool list : {true, false}) {
        // Without the code list, the spec writes the record length, 3 × 14 = 42, as "0042".
        s.withCodeList = list;
        const auto file = parseMscLine(mscLine(s), mapping(), kKinds, false);
        ASSERT_TRUE(file.valid);
        EXPECT_EQ(file.fieldsPerRecord, 3u);
        ASSERT_EQ(file.records.size(), 3u);
        EXPECT_EQ(column(file.records[2], "FLNR"), "3");
        EXPECT_EQ(column(file.records[2], "FP"), "403");
    }
}

TEST(MscParse, RecordsWiderThanTwentyFiveFieldsAreRead) {
    MscLineSpec s;
    // 26 codes take 104 characters, so the code list still fits between positions 21 and 128.
    s.codes.assign(26, "#55/");
    s.codes[0] = "#F3/";
    s.codes[25] = "#01/";
    // The filler code #55/ is unmapped; only the first and last fields are checked.
    std::vector<std::string> rec(26, mscField("#55/", "1"));
    rec[0] = mscField("#F3/", "9");
    rec[25] = mscField("#01/", "4.44");
    s.records = {rec, rec};
    const auto file = parseMscLine(mscLine(s), mapping(), kKinds, false);
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(column(file.records[1], "FP"), "444");
}

TEST(MscParse, AsteriskBecomesBlank) {
    // The asterisks are read as blanks, so "****4.12" gives 412 just as "4.12" does.
    const auto file = parseRecords({{mscField("#F3/", "2"), mscField("#01/", "****4.12")}});
    EXPECT_EQ(column(file.records.at(0), "FP"), "412");
}

TEST(MscRecordLengthCheck, Cases) {
    MscLineSpec s;
    s.codes = {"#F3/", "#01/"};
    s.records = {{mscField("#F3/", "1"), mscField("#01/", "4.00")}, {mscField("#F3/", "2"), mscField("#01/", "4.10")}};
    EXPECT_TRUE(mscRecordLengthsConsistent(mscLine(s)));

    // A three-field record among two-field ones makes the record lengths differ.
    s.records.push_back({mscField("#F3/", "3"), mscField("#01/", "4.10"), mscField("#02/", "3.00")});
    s.records.push_back({mscField("#F3/", "4"), mscField("#01/", "4.10")});
    EXPECT_FALSE(mscRecordLengthsConsistent(mscLine(s)));

    s.records = {{mscField("#F3/", "1"), mscField("#01/", "4.00")}};
    EXPECT_TRUE(mscRecordLengthsConsistent(mscLine(s))) << "a single record passes";
}

}  // namespace
}  // namespace palvorin::import
