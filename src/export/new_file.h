#pragma once
// Files the printing commands leave for others (the error list's CSV file,
// the fax documents): written under a temporary name, synced, and then
// given the first free name of "{stem}.{ext}", "{stem}_2.{ext}", … so that
// nothing already there is replaced, even by another workstation writing
// into the same folder at the same moment.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace palvorin::exporting {

struct NewFile {
    std::filesystem::path path;  // the name the file got
    std::error_code error;       // what failed; the folder holds nothing new then
};

NewFile writeNewFile(const std::filesystem::path& dir, std::string_view stem, std::string_view ext,
                     std::string_view bytes);

}  // namespace palvorin::exporting
