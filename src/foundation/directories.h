#pragma once
// The configured directories (table verzeichnisse), the working folders
// under the data path, the input-file rule of the source directories and
// the directory and free-space tests of the login.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::foundation {

// DatenID of verzeichnisse.
namespace kind {
constexpr int Samples = 1;          // animal-sample ADIS files
constexpr int Analyses = 2;         // analyser result files
constexpr int NotTested = 3;        // skipped by the login's directory test
constexpr int StableBook = 4;
constexpr int Addresses = 7;
constexpr int StableBookMore = 8;   // listed together with kind 4
constexpr int Program = 13;         // first row by folge, kept with a closing "\"
constexpr int DataPath = 14;        // root of the working folders
constexpr int ExportRoot = 15;
}  // namespace kind

// Working folders under the data path, in the order they are created.
namespace folder {
constexpr std::string_view Work = "\\work";
constexpr std::string_view Archive = "\\archiv";
constexpr std::string_view Buffer = "\\puffer";
constexpr std::string_view Load = "\\load";
constexpr std::string_view Rejected = "\\fehler";
}  // namespace folder
constexpr std::array<std::string_view, 5> kWorkingFolders = {folder::Work, folder::Archive, folder::Buffer,
                                                             folder::Load, folder::Rejected};

constexpr std::string_view kTestFileName = "tarva_t.txt";
constexpr std::string_view kUserFileName = "tarvask_user.ini";

struct DirectoryRow {
    int zaehler = 0;
    std::string bezeichnung;
    std::string pfad;
    int folge = 0;
    std::string datenformat;
    std::string dateiExt;
    std::string alias;
    int datenId = 0;
    std::string mitVerz;

    bool withSubfolders() const { return mitVerz == "J"; }
};

// The rows of one kind by folge: where one row is needed, the first wins.
std::vector<DirectoryRow> readDirectories(db::Connection& conn, int datenId);
// Every row (for the login's tests).
std::vector<DirectoryRow> readAllDirectories(db::Connection& conn);

// Creates the missing working folders under the data path (one level only:
// a data path on a drive that is not mounted must fail, not be created on
// the root file system). Returns "Verzeichnis {path} kann nicht erstellt
// werden" for the first folder that cannot be made.
std::optional<std::string> ensureWorkingFolders(std::string_view dataPath);

// An entry of a source folder that is not taken although it might be input.
struct SkippedEntry {
    std::filesystem::path path;
    std::string reason;
};
namespace skipped_reason {
constexpr std::string_view Unreadable = "Eintrag nicht lesbar, übersprungen";
constexpr std::string_view Link = "symbolischer Link, nicht übernommen";
}  // namespace skipped_reason

// Input files of a source directory. The filter is DateiEXT upper-cased
// without "*"; a regular file is taken when its upper-cased name contains the
// filter anywhere (or, for a list like "*.mkg;*.ads", one of its parts). With subfolders, files of the folders directly below are
// taken too (one level: deeper trees, like a data path's own archive below a
// source folder, are never read twice). Sorted by path. Symbolic links are
// never taken; those matching the filter, and entries (or subfolders) whose
// status cannot be read, are added to `skipped` and the rest is listed. Throws
// std::filesystem::filesystem_error when the folder itself cannot be read.
std::string sourceFilter(std::string_view dateiExt);
bool matchesSourceFilter(std::string_view fileName, std::string_view filter);
std::vector<std::filesystem::path> sourceFiles(const std::filesystem::path& dir, std::string_view dateiExt,
                                               bool withSubfolders, std::vector<SkippedEntry>* skipped = nullptr);
std::vector<std::filesystem::path> sourceFiles(const DirectoryRow& row, std::vector<SkippedEntry>* skipped = nullptr);

// File-system calls of the directory test; replaced in tests.
class DirectoryTestOps {
public:
    DirectoryTestOps() = default;
    DirectoryTestOps(const DirectoryTestOps&) = delete;
    DirectoryTestOps& operator=(const DirectoryTestOps&) = delete;
    virtual ~DirectoryTestOps();
    virtual std::error_code createDirectory(const std::filesystem::path& dir);
    virtual std::error_code removeDirectory(const std::filesystem::path& dir);
    // Creates (truncates) the file and keeps it open until closeFile.
    virtual std::error_code createFile(const std::filesystem::path& file);
    virtual std::error_code closeFile();
    virtual std::error_code removeFile(const std::filesystem::path& file);

private:
    int fd_ = -1;
};

struct DirectoryTestResult {
    int error = 0;  // 0 = usable
    std::string message;
    bool ok() const { return error == 0; }
};

// "Datei : {file} --> Fehler-Nr {n}\r --> {reason}": a file that cannot be used.
std::string fileErrorMessage(std::string_view file, int n, std::string_view reason);

// Tests that a directory is usable: for kind "14" a folder "TestDir" is
// created and removed, then the test file is created, closed and deleted.
DirectoryTestResult testDirectory(std::string_view storedPath, std::string_view kind,
                                  std::string_view testFile);
DirectoryTestResult testDirectory(std::string_view storedPath, std::string_view kind,
                                  std::string_view testFile, DirectoryTestOps& ops);

// Free megabytes of the drive of a stored path; nullopt: drive does not exist.
using FreeSpaceFn = std::function<std::optional<std::uint64_t>(std::string_view storedPath)>;

struct SpaceCheckResult {
    int error = 0;                      // 999: login refused
    std::string errorMessage;
    std::vector<std::string> warnings;  // to show in this order
    bool switchToReadOnly = false;
};

// The drive and free-space check of the login over the rows of kinds 13,
// 14 and 15. The limits (PlattenPlatz1, PlattenPlatz2, megabytes) apply only
// while the user is not read-only; after a switch to read-only the later
// rows are checked for their drive only.
SpaceCheckResult checkFreeSpace(const std::vector<DirectoryRow>& rows, std::int64_t plattenPlatz1,
                                std::int64_t plattenPlatz2, bool readOnly);
SpaceCheckResult checkFreeSpace(const std::vector<DirectoryRow>& rows, std::int64_t plattenPlatz1,
                                std::int64_t plattenPlatz2, bool readOnly, const FreeSpaceFn& freeSpace);

}  // namespace palvorin::foundation
