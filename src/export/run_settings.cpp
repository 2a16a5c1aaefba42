// Run settings and export folders.
#include "export/run_settings.h"

#include "foundation/directories.h"
#include "foundation/text.h"
#include "platform/paths.h"

namespace palvorin::exporting {

namespace fs = std::filesystem;

// Only the first row of paramverarb is read. Without a row every setting keeps its default: both
// flags false and kdnr empty. A flag is on only for exactly "J", so "j" or "J " read as off.
RunSettings RunSettings::read(db::Connection& conn) {
    const auto rs = conn.query("select * from paramverarb ");
    RunSettings s;
    if (rs.empty()) return s;
    s.internalOutput = rs.at(0, "ausgabe").str() == "J";
    s.separateFollowUp = rs.at(0, "NachKgetrennt").str() == "J";
    s.kdnr = rs.at(0, "KdNr").str();
    return s;
}

// Only the first stored directory of each kind is used. Without an export root, every export
// folder stays empty and all() returns nothing. The buffer folder depends on the data path alone,
// so either one can exist without the other.
ExportFolders ExportFolders::read(db::Connection& conn) {
    ExportFolders f;
    const auto root = foundation::readDirectories(conn, foundation::kind::ExportRoot);
    const auto data = foundation::readDirectories(conn, foundation::kind::DataPath);
    f.rootStored = root.empty() ? std::string() : root.front().pfad;
    f.dataStored = data.empty() ? std::string() : data.front().pfad;
    if (!f.rootStored.empty()) {
        f.root = platform::localPath(f.rootStored);
        f.qob = platform::joinPath(f.rootStored, "\\qob");
        f.archiveQob = platform::joinPath(f.rootStored, "\\archiv\\qob");
        f.farms = platform::joinPath(f.rootStored, "\\betriebe");
        f.followUp = platform::joinPath(f.rootStored, "\\nachkontrolle");
        f.archiveFollowUp = platform::joinPath(f.rootStored, "\\archiv\\nachkontrolle");
        f.internal = platform::joinPath(f.rootStored, "\\intern");
    }
    if (!f.dataStored.empty()) f.buffer = platform::joinPath(f.dataStored, "\\puffer");
    return f;
}

// The buffer folder is not in this list; the other folders follow the root in kExportFolders
// order.
std::vector<fs::path> ExportFolders::all() const {
    if (rootStored.empty()) return {};
    return {root, qob, archiveQob, farms, followUp, archiveFollowUp, internal};
}

// The folder is inserted as given between the root's closing separator and a backslash, so it is
// expected without a leading separator, e.g. "qob" rather than "\qob".
std::string ExportFolders::logName(std::string_view folder, std::string_view file) const {
    return foundation::logPath(platform::withClosingSeparator(rootStored) + std::string(folder) + "\\" +
                               std::string(file));
}

std::string ExportFolders::bufferLogName(std::string_view file) const {
    return foundation::logPath(platform::withClosingSeparator(dataStored) + "puffer\\" + std::string(file));
}

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own "_" ("ä" gives
// "__") and the length never changes. Example: "../a b" becomes "___a_b".
std::string fileNamePart(std::string_view value) {
    std::string out;
    for (char c : value) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        out += ok ? c : '_';
    }
    return out;
}

}  // namespace palvorin::exporting
