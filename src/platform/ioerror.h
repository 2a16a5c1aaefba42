#pragma once
// Error numbers in the style the operator messages show (the numbers of the
// Windows file functions the messages were written for).
//
//   2   file not found          ENOENT and the file's directory exists
//   3   path not found          ENOENT and the directory is missing, ENOTDIR
//   4   too many open files     EMFILE, ENFILE
//   5   access denied           EACCES, EPERM, EROFS, EISDIR
//   103 file not open           EBADF
//   any other error             1000 + errno (stable, never one of the above)
#include <filesystem>
#include <system_error>

namespace palvorin::platform {

namespace ioresult {
constexpr int Ok = 0;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int FileNotOpen = 103;
constexpr int OtherBase = 1000;
}  // namespace ioresult

// Number for an error of an operation on `file` (ENOENT is told apart by
// whether the file's directory exists). An empty code gives 0.
int ioResult(const std::error_code& ec, const std::filesystem::path& file);

// Number for an errno value; ENOENT counts as "file not found".
int ioResultOfErrno(int err);

}  // namespace palvorin::platform
