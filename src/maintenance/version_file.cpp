/*
 * Turns the lines of "version.ini" into the three offered files: each raw line is decoded from
 * cp1252 and trimmed, the current section header routes it to valueOf, and programVersion or
 * scriptVersion cuts the version out of the named file.
 */
#include "maintenance/version_file.h"

#include <algorithm>

#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::maintenance {

namespace {

std::string dotted(std::string_view v) {
    std::string s(v);
    std::replace(s.begin(), s.end(), '-', '.');
    return s;
}

// "exe=name": the key is the first three characters, the name starts at the fifth.
std::optional<std::string> valueOf(const std::string& line, std::string_view key) {
    // The key is compared case-insensitively, so "EXE=" matches too, and the length check keeps
    // the value non-empty.
    if (line.size() < 5 || foundation::lowerCase(line.substr(0, 3)) != key || line[3] != '=') return std::nullopt;
    return line.substr(4);
}

}  // namespace

std::string programVersion(std::string_view fileName, std::string_view programName) {
    // For "palvorin_1-09-026.exe" from is 9, and the eight characters "1-09-026" give "1.09.026";
    // the separator may be any character, and a name no longer than the prefix gives "".
    const std::size_t from = programName.size() + 1;
    if (fileName.size() <= from) return {};
    return dotted(fileName.substr(from, 8));
}

std::string scriptVersion(std::string_view fileName, std::string_view programName) {
    const std::size_t from = programName.size() + 1;
    if (fileName.size() <= from) return {};
    // Without ".sql" after the prefix, the whole rest of the name is taken.
    const std::size_t end = fileName.find(".sql", from);
    return dotted(fileName.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

VersionFile parseVersionFile(const std::vector<std::string>& lines) {
    VersionFile vf;
    enum class Section { None, Program, Capture } section = Section::None;
    for (const auto& raw : lines) {
        std::string line = platform::cp1252ToUtf8(raw);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "\x1a") break;
        // The whole header is lower-cased, so "[Palvorin]" also selects the program section; an
        // unknown header makes the following lines ignored until the next known one.
        if (line.starts_with('[')) {
            const std::string name = foundation::lowerCase(line);
            section = name == std::string("[") + kProgramName + "]"          ? Section::Program
                      : name == std::string("[") + kCaptureProgramName + "]" ? Section::Capture
                                                                             : Section::None;
            continue;
        }
        if (section == Section::Program) {
            // A repeated key overwrites the earlier one, so the last "exe=" of a section wins.
            if (auto v = valueOf(line, "exe")) vf.exe = OfferedFile{*v, programVersion(*v, kProgramName)};
            else if (auto s = valueOf(line, "sql")) vf.sql = OfferedFile{*s, scriptVersion(*s, kProgramName)};
        } else if (section == Section::Capture) {
            if (auto v = valueOf(line, "exe")) vf.captureExe = OfferedFile{*v, programVersion(*v, kCaptureProgramName)};
        }
    }
    return vf;
}

}  // namespace palvorin::maintenance
