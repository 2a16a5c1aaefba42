/*
 * Works on the configured directory rows and on the folders they name. Rows are read from the
 * verzeichnisse table into DirectoryRow values, which the other functions take as input.
 * sourceFiles lists input files by an upper-cased substring filter, at most one folder level deep,
 * and reports entries it leaves out instead of failing on them. testDirectory proves a directory
 * writable through a replaceable DirectoryTestOps. checkFreeSpace measures the drives of the
 * program, data and export rows against two limits. ensureWorkingFolders creates the fixed working
 * folders under the data path.
 */
#include "foundation/directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "db/connection.h"
#include "foundation/text.h"
#include "platform/ioerror.h"
#include "platform/paths.h"

namespace palvorin::foundation {
namespace {

namespace fs = std::filesystem;

std::error_code lastError() { return {errno, std::generic_category()}; }

// Column names are looked up with their exact spelling, including the mixed case of "Datenformat",
// "DateiEXT", "Alias", "DatenID" and "MitVerz".
std::vector<DirectoryRow> toRows(const db::ResultSet& rs) {
    std::vector<DirectoryRow> rows;
    rows.reserve(rs.rowCount());
    for (std::size_t i = 0; i < rs.rowCount(); ++i) {
        const auto r = rs[i];
        rows.push_back(DirectoryRow{
            .zaehler = int(r["zaehler"].toInt()),
            .bezeichnung = r["bezeichnung"].str(),
            .pfad = r["pfad"].str(),
            .folge = int(r["folge"].toInt()),
            .datenformat = r["Datenformat"].str(),
            .dateiExt = r["DateiEXT"].str(),
            .alias = r["Alias"].str(),
            .datenId = int(r["DatenID"].toInt()),
            .mitVerz = r["MitVerz"].str(),
        });
    }
    return rows;
}

// One entry that cannot be judged must not cost the others: it is reported
// and left where it is. Only regular files are input; a symbolic link that
// looks like input is reported too (moving the link would leave a dangling
// one in "\work").
void addMatches(const fs::path& dir, std::string_view filter, bool descend, std::vector<fs::path>& out,
                std::vector<SkippedEntry>* skipped, bool top) {
    auto skip = [&](const fs::path& p, std::string_view reason) {
        if (skipped) skipped->push_back({p, std::string(reason)});
    };
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        // Only the folder the caller asked for is fatal. A subfolder that cannot be opened is
        // reported and its siblings are still listed.
        if (top) throw fs::filesystem_error("cannot read folder", dir, ec);
        skip(dir, skipped_reason::Unreadable);
        return;
    }
    // A failure while advancing is not reported per entry. It leaves ec set and is reported once
    // for the whole folder after the loop.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code sec;
        const fs::file_status st = entry.symlink_status(sec);
        // The filter is applied to the file name only, never to the folder path. Directories are
        // not filtered, so every subfolder is entered when descend is set.
        const bool matches = matchesSourceFilter(entry.path().filename().string(), filter);
        if (sec) {
            skip(entry.path(), skipped_reason::Unreadable);
        } else if (fs::is_symlink(st)) {
            // A link that does not match the filter is passed over silently. Links to folders are
            // never followed either.
            if (matches) skip(entry.path(), skipped_reason::Link);
        } else if (fs::is_directory(st)) {
            // Recursion passes descend as false, so at most one level below the source folder is
            // read.
            if (descend) addMatches(entry.path(), filter, false, out, skipped, false);
        } else if (fs::is_regular_file(st) && matches) {
            out.push_back(entry.path());
        }
    }
    if (ec) skip(dir, skipped_reason::Unreadable);
}

// Both the path and the number appear twice, because the text carries a display part and an
// "iores" part.
std::string folderMessage(const std::string& path, int n, std::string_view reason) {
    const std::string num = std::to_string(n);
    return "Directory : " + path + "Testdir --> Fehler-Nr " + num + "\r --> " + std::string(reason) +
           "Fehler iores = " + num + " , pfad =" + path;
}

// Maps the number that platform::ioResult gives for a failed create to its reason text. Any
// unlisted number gets "Grund nicht definiert".
std::string_view creationReason(int n) {
    switch (n) {
    case platform::ioresult::FileNotFound: return "Das System kann die angegebene Datei nicht finden ";
    case platform::ioresult::PathNotFound: return "Das System kann den angegebenen Pfad nicht finden ";
    case platform::ioresult::TooManyOpenFiles: return "Das System kann die Datei nicht öffnen ";
    case platform::ioresult::AccessDenied: return "Zugriff verweigert ";
    default: return "Grund nicht definiert ";
    }
}

// The drive as the messages name it: the letter of "X:", else the first character.
std::string driveName(std::string_view pfad) {
    // For a path without a drive, the first character is shown upper-cased, so a network path
    // "\\srv\x" yields "\".
    if (const char letter = platform::driveLetter(pfad)) return std::string(1, letter);
    return upperCase(firstChars(pfad, 1));
}

}  // namespace

std::vector<DirectoryRow> readDirectories(db::Connection& conn, int datenId) {
    // The ascending folge order is what lets callers take the first row when one is needed.
    return toRows(conn.query("select * from verzeichnisse where (DatenId = " + db::n(datenId) + ") order by folge"));
}

std::vector<DirectoryRow> readAllDirectories(db::Connection& conn) {
    return toRows(conn.query("select * from verzeichnisse"));
}

std::optional<std::string> ensureWorkingFolders(std::string_view dataPath) {
    std::string_view base = dataPath;
    // The trimmed base is used only to build the message; the folder itself is joined to the
    // untrimmed path. For "D:\daten\", a failing work folder reads "Verzeichnis D:\daten\work kann
    // nicht erstellt werden".
    if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.remove_suffix(1);
    for (const auto name : kWorkingFolders) {
        std::error_code ec;
        const fs::path dir = platform::joinPath(dataPath, name);
        if (fs::is_directory(dir, ec)) continue;
        // create_directory makes a single level, so a missing data path makes the first folder
        // fail here rather than being created.
        if (!fs::create_directory(dir, ec) || ec)
            return "Verzeichnis " + std::string(base) + std::string(name) + " kann nicht erstellt werden";
    }
    return std::nullopt;
}

// For example, "*.mkg" becomes ".MKG" and "*.mkg;*.ads" becomes ".MKG;.ADS".
std::string sourceFilter(std::string_view dateiExt) { return upperCase(removeChar(dateiExt, "*")); }

bool matchesSourceFilter(std::string_view fileName, std::string_view filter) {
    const std::string name = upperCase(fileName);
    // Several filters separated by ";" ("*.mkg;*.ads"): a name that holds any of them.
    bool any = false;
    // The loop runs to from == size so that the last part after the final ";" is also taken. With
    // ".MKG;.ADS", the name "A.ADS" fails the first part and matches the second.
    for (std::size_t from = 0; from <= filter.size();) {
        const std::size_t to = std::min(filter.find(';', from), filter.size());
        const std::string_view part = filter.substr(from, to - from);
        from = to + 1;
        // Empty parts, as in ".MKG;" or ";;", are ignored rather than matching everything.
        if (part.empty()) continue;
        any = true;
        if (name.find(part) != std::string::npos) return true;
    }
    // A filter with no non-empty part at all, such as an empty DateiEXT, takes every regular file.
    // Note that a part only has to occur somewhere in the name, so "X.MKG.BAK" matches ".MKG".
    return !any;
}

std::vector<fs::path> sourceFiles(const fs::path& dir, std::string_view dateiExt, bool withSubfolders,
                                  std::vector<SkippedEntry>* skipped) {
    std::vector<fs::path> out;
    addMatches(dir, sourceFilter(dateiExt), withSubfolders, out, skipped, true);
    // Entries come in directory order, which the file system does not fix, so they are sorted to
    // give callers a stable order by full path.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> sourceFiles(const DirectoryRow& row, std::vector<SkippedEntry>* skipped) {
    return sourceFiles(platform::localPath(row.pfad), row.dateiExt, row.withSubfolders(), skipped);
}

std::string fileErrorMessage(std::string_view file, int n, std::string_view reason) {
    return "Datei : " + std::string(file) + " --> Fehler-Nr " + std::to_string(n) + "\r --> " + std::string(reason);
}

// The qualified call closes a file left open by a test that ended early.
DirectoryTestOps::~DirectoryTestOps() { DirectoryTestOps::closeFile(); }

std::error_code DirectoryTestOps::createDirectory(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0777) == 0) return {};
    const auto ec = lastError();
    // A folder left behind by an interrupted test is no reason to refuse the login.
    std::error_code ignored;
    if (ec.value() == EEXIST && fs::is_directory(dir, ignored)) return {};
    return ec;
}

std::error_code DirectoryTestOps::removeDirectory(const fs::path& dir) {
    return ::rmdir(dir.c_str()) == 0 ? std::error_code{} : lastError();
}

std::error_code DirectoryTestOps::createFile(const fs::path& file) {
    // At most one descriptor is held: a file still open from an earlier call is closed first, and
    // that close's result is not reported.
    closeFile();
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0 ? std::error_code{} : lastError();
}

std::error_code DirectoryTestOps::closeFile() {
    if (fd_ < 0) return {};
    // fd_ is cleared before close, so a second closeFile, or the destructor, never closes the same
    // descriptor again, even when close fails.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : lastError();
}

std::error_code DirectoryTestOps::removeFile(const fs::path& file) {
    return ::unlink(file.c_str()) == 0 ? std::error_code{} : lastError();
}

DirectoryTestResult testDirectory(std::string_view storedPath, std::string_view kind, std::string_view testFile) {
    DirectoryTestOps ops;
    return testDirectory(storedPath, kind, testFile, ops);
}

DirectoryTestResult testDirectory(std::string_view storedPath, std::string_view kind, std::string_view testFile,
                                  DirectoryTestOps& ops) {
    // The stored path is used with a closing separator, both for joining and for the messages.
    const std::string path = platform::withClosingSeparator(storedPath);
    // This program is the station's own executable, so the data path always
    // gets the folder test.
    if (kind == "14") {
        // A failure to create returns 4711 and a failure to remove returns 4712. These are the
        // test's own numbers, not results of ioResult.
        const fs::path dir = platform::joinPath(path, "TestDir");
        if (ops.createDirectory(dir))
            return {4711, folderMessage(path, 4711, "Das System kann das Verzeichnis nicht erstellen ")};
        if (ops.removeDirectory(dir))
            return {4712, folderMessage(path, 4712, "Das System kann das Verzeichnis nicht löschen ")};
    }
    // file keeps the stored spelling for the message, while local is the path handed to the
    // operating system.
    const std::string file = path + std::string(testFile);
    const fs::path local = platform::joinPath(path, testFile);
    // Each step stops the test at its first failure. A file whose close or removal failed is left
    // behind, and ops' destructor closes any descriptor still open.
    if (const auto ec = ops.createFile(local)) {
        const int n = platform::ioResult(ec, local);
        return {n, fileErrorMessage(file, n, creationReason(n))};
    }
    if (const auto ec = ops.closeFile()) {
        const int n = platform::ioResult(ec, local);
        return {n, fileErrorMessage(file, n, "Fehler beim schliessen ")};
    }
    if (const auto ec = ops.removeFile(local)) {
        const int n = platform::ioResult(ec, local);
        return {n, fileErrorMessage(file, n, "Fehler beim löschen ")};
    }
    return {};
}

SpaceCheckResult checkFreeSpace(const std::vector<DirectoryRow>& rows, std::int64_t plattenPlatz1,
                                std::int64_t plattenPlatz2, bool readOnly) {
    return checkFreeSpace(rows, plattenPlatz1, plattenPlatz2, readOnly, platform::freeMegabytesOfStored);
}

SpaceCheckResult checkFreeSpace(const std::vector<DirectoryRow>& rows, std::int64_t plattenPlatz1,
                                std::int64_t plattenPlatz2, bool readOnly, const FreeSpaceFn& freeSpace) {
    SpaceCheckResult result;
    for (const auto& row : rows) {
        // All other kinds are skipped, so source and analysis folders never refuse the login or
        // switch it to read-only.
        if (row.datenId != kind::Program && row.datenId != kind::DataPath && row.datenId != kind::ExportRoot)
            continue;
        const std::string drive = driveName(row.pfad);
        // A network path has no drive to measure; refused like a missing drive.
        const bool network = row.pfad.starts_with('\\');
        // An empty path or a path starting with "\" is never measured. Like a drive the callback
        // reports as absent, it returns 999 at once, keeping any warnings gathered from earlier
        // rows.
        const auto freeMb = network || row.pfad.empty() ? std::nullopt : freeSpace(row.pfad);
        if (!freeMb) {
            result.error = 999;
            result.errorMessage = "Laufwerk --> " + drive + " <-- existiert nicht\rVerzeichnis \"" +
                                  row.bezeichnung + "\" : --> " + row.pfad + " <--";
            return result;
        }
        // Once the user is read-only, or a row has switched them, later rows only have their drive
        // checked.
        if (readOnly || result.switchToReadOnly) continue;
        // Clamped so that a huge unsigned free count cannot turn negative when compared with the
        // signed limits.
        const auto mb = std::int64_t(std::min<std::uint64_t>(*freeMb, INT64_MAX));
        // With limits 500 and 100, a drive with 300 MB free gets only the info warning. With 80 MB
        // free it also gets the second warning and the switch. With 600 MB free it gets nothing.
        if (mb < plattenPlatz1) {
            result.warnings.push_back("WARNUNG : Verzeichnis " + row.pfad + " hat den Info-Grenzwert unterschritten.");
            if (mb < plattenPlatz2) {
                result.switchToReadOnly = true;
                result.warnings.push_back("Ihre Festplatte Laufwerk " + drive +
                                          ": hat den Grenzwert\rfür die Mindestgrösse unterschritten, nur noch "
                                          "\"Lese-Modus\"");
            }
        }
    }
    return result;
}

}  // namespace palvorin::foundation
