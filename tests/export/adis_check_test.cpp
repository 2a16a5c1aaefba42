// The ADIS check: a clean file passes, every kind of fault is found at its
// line and column, and the program reports in "file:line:column: problem"
// form with exit status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "export/adis_check.h"
#include "temp_dir.h"

namespace palvorin::exporting {
namespace {

// Definition of a small entity: farm number (800004, 9), name (900045, 5).
const std::string kDef = "DN880033" "00800004090" "00900045050";

// Ends every line, the last one included, with CR LF, which is the ending every case expects
// except the ones that test line-end faults.
std::string file(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// One expected problem: its line and column, both counted from 1, and the prefix its text must
// start with.
struct Found {
    int line, column;
    std::string starts;  // beginning of the problem text
};

struct Case {
    const char* what;
    std::string bytes;
    std::vector<Found> expected;
};

TEST(AdisCheck, FindsEveryFaultAtItsPlace) {
    // Positions follow kDef. A value line has 8 bytes of kind, status and entity, then 9 for the
    // farm number and 5 for the name, 22 in all. "Bert" gives 21 bytes and is flagged at column
    // 22, just past its end. "Berta!" is flagged at column 23, its first extra byte. A letter in
    // the farm number is flagged at column 9, where that item starts. The bad byte after "Ber"
    // sits at column 8 + 9 + 3 + 1 = 21.
    const std::vector<Case> cases = {
        {"clean file", file({"C Kommentar", kDef, "VN880033000012345K\xe4the", "ZN"}), {}},
        {"unknown line kind", file({kDef, "XN880033000012345Berta", "ZN"}), {{2, 1, "unbekannte Zeilenart"}}},
        {"unknown status letter", file({kDef, "VX880033000012345Berta", "ZN"}), {{2, 2, "unbekannte Zeilenart"}}},
        {"value line too short", file({kDef, "VN880033000012345Bert", "ZN"}), {{2, 22, "Länge 21 statt 22"}}},
        {"value line too long", file({kDef, "VN880033000012345Berta!", "ZN"}), {{2, 23, "Länge 23 statt 22"}}},
        {"letters in a numeric item", file({kDef, "VN88003300001234XBerta", "ZN"}), {{2, 9, "Item 800004"}}},
        {"unknown numeric value is no fault", file({kDef, "VN880033?????????Berta", "ZN"}), {}},
        {"blank-padded number is no fault", file({kDef, "VN880033    12345Berta", "ZN"}), {}},
        {"missing ZN", file({kDef, "VN880033000012345Berta"}), {{3, 1, "ZN fehlt"}}},
        {"line after ZN", file({kDef, "VN880033000012345Berta", "ZN", "TN"}), {{4, 1, "Zeile nach ZN"}}},
        {"LF without CR", kDef + "\r\nVN880033000012345Berta\nZN\r\n", {{2, 23, "Zeile nicht mit CR LF"}}},
        {"no line end at the end", kDef + "\r\nVN880033000012345Berta\r\nZN", {{3, 3, "Zeile nicht mit CR LF"}}},
        {"byte outside Windows-1252", file({kDef, "VN880033000012345Ber\x81" "a", "ZN"}), {{2, 21, "Byte 0x81"}}},
        {"control character", file({kDef, std::string("VN880033000012345Ber\x01") + "a", "ZN"}),
         {{2, 21, "Steuerzeichen 0x01"}}},
        {"value line without definition", file({"VN880033000012345Berta", "ZN"}), {{1, 1, "Wertzeile ohne Definition"}}},
        {"broken definition", file({"DN88003300800004X90", "ZN"}), {{1, 9, "ungültige Definition"}}},
        {"empty line", file({kDef, "", "ZN"}), {{2, 1, "leere Zeile"}}},
        {"query line", file({"QN00000000888810070HL-MERO00800004090000012345"}), {}},
        {"query line with letters in a number", file({"QN00000000800004090ABCDEFGHI"}), {{1, 20, "Item 800004"}}},
    };
    // All cases run inside one test, so every failure message carries c.what to name its case.
    for (const auto& c : cases) {
        const auto problems = checkAdis(c.bytes);
        // The count is asserted before the loop, so expected is never indexed past its end.
        // Because an ASSERT ends the whole test, later cases go unchecked after a count mismatch;
        // the first reported text is printed to help spot the cause.
        ASSERT_EQ(problems.size(), c.expected.size()) << c.what << ": " << (problems.empty() ? "" : problems[0].text);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].line, c.expected[i].line) << c.what;
            EXPECT_EQ(problems[i].column, c.expected[i].column) << c.what;
            // rfind starting at position 0 can only match at the start, so this checks that the
            // text begins with the expected prefix.
            EXPECT_EQ(problems[i].text.rfind(c.expected[i].starts, 0), 0u) << c.what << ": " << problems[i].text;
        }
    }
}

// Runs the built checker, whose path comes from PALVORIN_ADIS_BIN, on files written into the
// fixture's temporary directory.
class AdisProgramTest : public test::TempDirTest {
protected:
    // Runs "palvorin-adis check" on the files; its exit status and output.
    std::pair<int, std::string> check(const std::vector<std::filesystem::path>& files) {
        std::string cmd = std::string(PALVORIN_ADIS_BIN) + " check";
        // Each path is put in single quotes, so spaces in the temporary directory reach the
        // program as part of one argument.
        for (const auto& f : files) cmd += " '" + f.string() + "'";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        const int status = ::pclose(p);
        // Only stdout is captured. A program that ends by a signal reports -1 instead of an exit
        // status.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }
    std::filesystem::path put(const std::string& name, const std::string& bytes) {
        const auto p = dir() / name;
        // Binary mode writes the CR LF bytes exactly as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(AdisProgramTest, ReportsFileLineAndColumnAndFailsOnAnyFault) {
    const auto good = put("good.ads", file({kDef, "VN880033000012345Wilma", "ZN"}));
    const auto bad = put("bad.ads", file({kDef, "VN880033000012345Wilm"}));
    // A clean file gives status 0 and no output at all.
    EXPECT_EQ(check({good}), std::make_pair(0, std::string()));
    const auto [status, out] = check({good, bad});
    EXPECT_EQ(status, 1);
    // Only the bad file is reported, each problem on its own line. The short line is flagged at
    // 2:22, and the missing ZN at 3:1, the line after the last one in the file.
    EXPECT_EQ(out, bad.string() + ":2:22: Länge 21 statt 22 laut Definition\n" + bad.string() +
                       ":3:1: ZN fehlt am Ende der Datei\n");
    // A file that does not exist also makes the program exit with status 1.
    EXPECT_EQ(check({dir() / "missing.ads"}).first, 1);
}

}  // namespace
}  // namespace palvorin::exporting
