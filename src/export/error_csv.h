#pragma once
// The error list as a ";"-separated file in the export root's folder
// "\fehler", named after the moment it is written ("YYYYMMDD_hhmmss.csv").
// Every value is quoted, quotes inside a value doubled (RFC 4180 with ";"),
// each line ends with ";" and CR LF; Windows-1252 like the station's other
// files. A second file of the same second gets "_2" and so on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "foundation/context.h"

namespace palvorin::exporting {

// One value: "value" with each " doubled, followed by ";".
std::string csvField(std::string_view value);
// The values of one line (UTF-8, no line end).
std::string csvLine(const std::vector<std::string>& values);

// "\fehler" of the export root cannot be made.
std::string csvFolderMessage(std::string_view folder);

// Writes the lines of the error list (the grid's columns) with a header
// line of their captions; an empty list gives an empty file. Problems are
// told to the operator; the path of the file written, nullopt on failure.
std::optional<std::filesystem::path> writeErrorCsv(foundation::Context& ctx, const db::ResultSet& lines);

}  // namespace palvorin::exporting
