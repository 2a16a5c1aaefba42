#pragma once
// "version.ini" of the download server: which program file, database script
// and capture-program file are current. Sections "[palvorin]" (lines "exe="
// and "sql=") and "[kestrelmantika]" (line "exe="); a line holding only the
// character 26 ends the file. The version is part of each file name: the
// program's name, one separator, then the version with "-" for ".".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::maintenance {

constexpr const char* kVersionFile = "version.ini";
constexpr const char* kProgramName = "palvorin";
constexpr const char* kCaptureProgramName = "kestrelmantika";

struct OfferedFile {
    std::string fileName;
    std::string version;  // "1.09.026"
};

struct VersionFile {
    std::optional<OfferedFile> exe;         // this program
    std::optional<OfferedFile> sql;         // its database script
    std::optional<OfferedFile> captureExe;  // the capture program
};

// Lines as read from the file (raw bytes, cp1252).
VersionFile parseVersionFile(const std::vector<std::string>& lines);

// The version in a file name: after the program name and one separator,
// 8 characters for a program file, up to ".sql" for a script; "-" becomes ".".
std::string programVersion(std::string_view fileName, std::string_view programName);
std::string scriptVersion(std::string_view fileName, std::string_view programName);

}  // namespace palvorin::maintenance
