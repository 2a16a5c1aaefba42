/*
 * These tests check the load-file format. appendLoadValue escapes a value and ends it with ";",
 * and parseLoadLine reverses that. Text is stored in a single-byte encoding, not UTF-8.
 * LoadFileWriter appends CR LF lines to an existing file, reports its position and can cut the
 * file back to an earlier offset after a failed write. A last test loads a written file into the
 * server with loadDataLocalInfile and checks that every value comes back unchanged.
 */
#include "import/loadfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "db_fixture.h"
#include "platform/codec.h"
#include "temp_dir.h"

namespace palvorin::import {
namespace {

using test::TempDirTest;

struct EscapeCase {
    const char* name;
    std::string value;  // UTF-8
    std::string bytes;  // what the file holds for it, ";" included
};

class LoadValueTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(LoadValueTest, EscapesAndRoundTrips) {
    const auto& c = GetParam();
    std::string out;
    appendLoadValue(out, c.value);
    EXPECT_EQ(out, c.bytes);
    // The line ends in a bare CR. Exactly one field must come back, so the trailing ";" adds no
    // empty field.
    const auto back = parseLoadLine(out + "\r");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LoadValueTest,
    ::testing::Values(EscapeCase{"plain", "27600091", "27600091;"}, EscapeCase{"empty", "", ";"},
                      EscapeCase{"separator", "a;b", "a\\;b;"}, EscapeCase{"backslash", "C:\\x", "C:\\\\x;"},
                      EscapeCase{"crlf", "a\r\nb", "a\\r\\nb;"}, EscapeCase{"nul", std::string("a\0b", 3), "a\\0b;"},
                      EscapeCase{"nullMarker", "\\N", "\\\\N;"}, EscapeCase{"quote", "Hof \"Am See\"", "Hof \"Am See\";"},
                      EscapeCase{"umlaut", "Müller", "M\xFCller;"}, EscapeCase{"euro", "5 €", "5 \x80;"}),
    [](const auto& info) { return std::string(info.param.name); });

class LoadFileWriterTest : public TempDirTest {};

TEST_F(LoadFileWriterTest, AppendsLinesWithCrLf) {
    const auto file = dir() / "MKG.CSV";
    {
        LoadFileWriter w(file);
        w.line({"1", "a;b"});
        w.close();
    }
    {
        // A second writer on the same file appends rather than truncating. lines() counts only
        // what this writer wrote.
        LoadFileWriter w(file);
        w.value(std::int64_t{42});
        w.value("x");
        w.endLine();
        EXPECT_EQ(w.lines(), 1u);
        w.close();
    }
    EXPECT_EQ(platform::readFileBytes(file), "1;a\\;b;\r\n42;x;\r\n");
}

// Opening a file in a missing folder throws a filesystem_error that carries the OS error code.
TEST_F(LoadFileWriterTest, OpenFailureCarriesTheOsError) {
    try {
        LoadFileWriter w(dir() / "missing" / "MKG.CSV");
        FAIL() << "opened a file in a missing folder";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

// A write that fails half-way (here: the file-size limit) closes the file; the
// rollback of the import must still cut off the part that landed.
TEST_F(LoadFileWriterTest, TruncateAfterAFailedWriteRemovesWhatLanded) {
    const auto file = dir() / "MSC.CSV";
    LoadFileWriter w(file);
    w.line({"kept"});
    w.flush();
    const std::uint64_t start = w.position();

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit low = old;
    // Allows only 10 bytes past the flushed position, so the 100-byte line lands only in part.
    low.rlim_cur = rlim_t(start + 10);
    // With SIGXFSZ ignored, exceeding the limit makes the write fail with an error instead of
    // killing the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    w.line({std::string(100, 'x')});
    EXPECT_THROW(w.flush(), std::filesystem::filesystem_error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(w.isOpen());
    ASSERT_GT(std::filesystem::file_size(file), start);

    // truncate still works on the writer after the failed write closed the file.
    w.truncate(start);
    EXPECT_EQ(platform::readFileBytes(file), "kept;\r\n");
}

// The server must read back exactly what was written, whatever the values hold.
class LoadFileDbTest : public test::DbTest {};

TEST_F(LoadFileDbTest, ServerReadsEveryValueBack) {
    const auto dir = test::makeTempDir();
    const auto file = dir / "T.CSV";
    // The values include the separator, backslashes, a line break, the NULL marker, SQL text and
    // an empty string.
    const std::vector<std::string> nasty = {"a;b", "C:\\daten\\", "line\r\nbreak", "Hof \"Am See\"", "\\N",
                                            "Müller ß €", "'; drop table t; --", ""};
    {
        LoadFileWriter w(file);
        for (std::size_t i = 0; i < nasty.size(); ++i) w.line({std::to_string(i + 1), nasty[i], "end"});
        w.close();
    }
    conn().execute("create table lf_probe (id int, v varchar(100), tail varchar(10))");
    const auto loaded = conn().loadDataLocalInfile(file, dir, "lf_probe", {"id", "v", "tail"});
    EXPECT_EQ(loaded, nasty.size());
    const auto rs = conn().query("select id, v, tail from lf_probe order by id");
    ASSERT_EQ(rs.rowCount(), nasty.size());
    for (std::size_t i = 0; i < nasty.size(); ++i) {
        EXPECT_EQ(rs.at(i, 1).str(), nasty[i]) << "row " << i;
        // Every row's tail reads "end", which shows that no separator inside a value shifted the
        // columns.
        EXPECT_EQ(rs.at(i, 2).str(), "end") << "row " << i;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace palvorin::import
