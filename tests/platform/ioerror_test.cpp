/*
 * Pins how error numbers and std::error_code values become the program's small result codes. It
 * checks both a fixed errno table and the errors that real std::filesystem calls raise in a
 * temporary directory.
 */
#include "platform/ioerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "temp_dir.h"

namespace palvorin::platform {
namespace {

// Several permission-style errors share 5 and both descriptor limits share 4. Numbers the table
// doesn't list, such as ENOSPC and EEXIST, come back as 1000 plus the errno.
TEST(IoError, ErrnoTable) {
    const struct {
        int err, n;
    } cases[] = {
        {0, 0},       {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4},   {ENFILE, 4},
        {EACCES, 5},  {EPERM, 5},  {EROFS, 5},   {EISDIR, 5},   {EBADF, 103},
        {ENOSPC, 1000 + ENOSPC},   {EEXIST, 1000 + EEXIST},
    };
    for (const auto& c : cases) EXPECT_EQ(ioResultOfErrno(c.err), c.n) << c.err;
}

class IoErrorFs : public test::TempDirTest {};

TEST_F(IoErrorFs, MissingFileOrMissingDirectory) {
    const auto enoent = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(ioResult(enoent, dir() / "missing.txt"), 2);
    // The same ENOENT gives 3 instead of 2 when the parent directory is missing too, so ioResult
    // inspects the path and not only the code. An empty error code gives 0.
    EXPECT_EQ(ioResult(enoent, dir() / "nodir" / "missing.txt"), 3);
    EXPECT_EQ(ioResult({}, dir() / "x"), 0);
}

TEST_F(IoErrorFs, RealErrorsOfFileOperations) {
    std::ofstream(dir() / "plain") << "x";
    std::error_code ec;
    // A path below a regular file: ENOTDIR.
    std::filesystem::create_directory(dir() / "plain" / "sub", ec);
    // plain is a regular file, so creating a directory below it fails with ENOTDIR, which maps to
    // 3.
    EXPECT_EQ(ioResult(ec, dir() / "plain" / "sub"), 3);
    std::filesystem::remove(dir() / "gone" / "x", ec);  // removing a missing file is no error
    std::filesystem::resize_file(dir() / "gone.txt", 1, ec);
    EXPECT_EQ(ioResult(ec, dir() / "gone.txt"), 2);
    // The system category (as std::filesystem reports) maps like the generic one.
    EXPECT_EQ(ioResult(std::error_code(EACCES, std::system_category()), dir() / "x"), 5);
}

}  // namespace
}  // namespace palvorin::platform
