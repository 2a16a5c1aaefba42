#pragma once
// Paths as the database stores them ("D:\daten\work", "\\server\share",
// "/srv/daten") turned into local paths.
//
// Drive letters: a stored "X:\rest" lies below the mount point of drive X.
// The mount point is the environment variable PALVORIN_DRIVE_X (upper-case
// letter) when set; otherwise drive C is "/" and every other drive is
// "/mnt/x" (lower-case letter). A drive exists when its mount point is an
// existing directory. A path beginning with "/" lies on the root drive.
// A network path "\\server\share\dir" becomes "/server/share/dir": shares
// are expected to be mounted (or linked) under their server's name at "/".
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::platform {

// Mount point of drive letter A..Z (either case).
std::filesystem::path driveRoot(char letter);
bool driveExists(char letter);

// The drive letter of a stored "X:..." path (upper-cased), or '\0'.
char driveLetter(std::string_view stored);

// Stored path -> local path: "\" and "/" both separate, runs of separators
// collapse, a drive letter is replaced by its mount point. A path without
// drive and without leading separator stays relative.
std::filesystem::path localPath(std::string_view stored);

// Joins two stored parts with exactly one separator between them, then
// makes the result local: joinPath("D:\\daten\\", "\\work") is
// localPath("D:\\daten\\work").
std::filesystem::path joinPath(std::string_view base, std::string_view rest);

// The stored path with a closing separator: "\" unless it already ends with
// "\" or "/"; a path written with "/" only gets "/". "" stays "".
std::string withClosingSeparator(std::string_view stored);

// Free megabytes (available bytes / 1048576, rounded down) of the file system
// holding a local path; the nearest existing ancestor is measured when the
// path itself does not exist. nullopt when nothing can be measured.
std::optional<std::uint64_t> freeMegabytes(const std::filesystem::path& local);

// Free megabytes of the drive a stored path lies on; nullopt when the path
// names a drive letter that does not exist.
std::optional<std::uint64_t> freeMegabytesOfStored(std::string_view stored);

// Drive number as the settings window counts: 0 = the current directory's
// file system, 1 = A, 2 = B, 3 = C ...; nullopt when the drive does not exist.
std::optional<std::uint64_t> freeMegabytesOfDrive(int driveNumber);

}  // namespace palvorin::platform
