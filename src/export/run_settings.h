#pragma once
// What an export run reads once at its start: the run settings of
// paramverarb and the folders it writes into.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace palvorin::exporting {

struct RunSettings {
    bool internalOutput = false;    // ausgabe "J": internal collective file, query file
    bool separateFollowUp = false;  // NachKgetrennt "J": follow-up files
    std::string kdnr;               // customer number as stored

    static RunSettings read(db::Connection& conn);
};

// The export root's subfolders, in the order the export command creates them.
inline constexpr std::string_view kExportFolders[] = {"\\qob", "\\archiv\\qob", "\\betriebe", "\\nachkontrolle",
                                                      "\\archiv\\nachkontrolle", "\\intern"};

struct ExportFolders {
    std::string rootStored;    // verzeichnisse kind 15 as stored ("" = none)
    std::string dataStored;    // kind 14 as stored
    std::filesystem::path root, qob, archiveQob, farms, followUp, archiveFollowUp, internal;
    std::filesystem::path buffer;  // data path + "\puffer\"; empty without a data path

    static ExportFolders read(db::Connection& conn);
    // Every folder a run writes into (for leftovers of a stopped run).
    std::vector<std::filesystem::path> all() const;
    // A file in the export root's folder as the log writes it ("/" for "\").
    std::string logName(std::string_view folder, std::string_view file) const;
    std::string bufferLogName(std::string_view file) const;
};

// A value from the database as part of a file name: letters, digits, "-"
// and "_" are kept, anything else (a separator, "..") becomes "_".
std::string fileNamePart(std::string_view value);

}  // namespace palvorin::exporting
