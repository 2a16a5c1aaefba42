#pragma once
// File steps of the live update: whole files written under a temporary
// name, synced and renamed into place.
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace palvorin::maintenance {

// Throws std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& file, std::string_view content, mode_t mode = 0644);
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace palvorin::maintenance
