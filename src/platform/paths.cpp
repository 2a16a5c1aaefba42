/*
 * Maps stored paths onto local ones: driveLetter spots an "X:" prefix, driveRoot finds its mount
 * point, and appendComponents adds the remaining names; the free-space queries build on localPath
 * and driveRoot.
 */
#include "platform/paths.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace palvorin::platform {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// Appends the components of a stored path (no drive) to a local path.
void appendComponents(std::filesystem::path& out, std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isSep(rest[i])) ++i;
        std::size_t j = i;
        while (j < rest.size() && !isSep(rest[j])) ++j;
        // Runs of separators yield no empty component, so doubled separators collapse.
        if (j > i) out /= std::string(rest.substr(i, j - i));
        i = j;
    }
}

}  // namespace

std::filesystem::path driveRoot(char letter) {
    const char up = char(std::toupper(static_cast<unsigned char>(letter)));
    const std::string var = std::string("PALVORIN_DRIVE_") + up;
    // An empty variable counts as unset: for 'd' with PALVORIN_DRIVE_D empty, the root is
    // "/mnt/d".
    if (const char* env = std::getenv(var.c_str()); env && *env) return env;
    if (up == 'C') return "/";
    return std::string("/mnt/") + char(std::tolower(static_cast<unsigned char>(up)));
}

bool driveExists(char letter) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) return false;
    std::error_code ec;
    return std::filesystem::is_directory(driveRoot(letter), ec);
}

char driveLetter(std::string_view stored) {
    if (stored.size() >= 2 && stored[1] == ':' && std::isalpha(static_cast<unsigned char>(stored[0])))
        return char(std::toupper(static_cast<unsigned char>(stored[0])));
    return '\0';
}

std::filesystem::path localPath(std::string_view stored) {
    std::filesystem::path out;
    if (const char letter = driveLetter(stored)) {
        out = driveRoot(letter);
        // Only the two characters "X:" are dropped, so "D:daten" also becomes the mount point of D
        // followed by "daten".
        stored.remove_prefix(2);
    } else if (!stored.empty() && isSep(stored.front())) {
        out = "/";
    }
    appendComponents(out, stored);
    return out;
}

std::filesystem::path joinPath(std::string_view base, std::string_view rest) {
    std::string joined(base);
    joined += '\\';
    joined += rest;
    return localPath(joined);
}

std::string withClosingSeparator(std::string_view stored) {
    std::string out(stored);
    if (out.empty() || isSep(out.back())) return out;
    // Mixed or backslash-only paths get "\"; "/srv/daten" gets "/".
    const bool slashesOnly = out.find('/') != std::string::npos && out.find('\\') == std::string::npos;
    out += slashesOnly ? '/' : '\\';
    return out;
}

std::optional<std::uint64_t> freeMegabytes(const std::filesystem::path& local) {
    std::error_code ec;
    // An empty path measures the current directory.
    std::filesystem::path p = std::filesystem::absolute(local.empty() ? "." : local, ec);
    if (ec) return std::nullopt;
    for (;;) {
        struct statvfs st {};
        if (::statvfs(p.c_str(), &st) == 0)
            return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize) / 1048576u;
        // The climb stops at the root, whose parent is itself.
        if (!p.has_parent_path() || p.parent_path() == p) break;
        p = p.parent_path();
    }
    return std::nullopt;
}

std::optional<std::uint64_t> freeMegabytesOfStored(std::string_view stored) {
    // A path without a drive letter is measured without any drive check.
    if (const char letter = driveLetter(stored); letter && !driveExists(letter)) return std::nullopt;
    return freeMegabytes(localPath(stored));
}

std::optional<std::uint64_t> freeMegabytesOfDrive(int driveNumber) {
    if (driveNumber == 0) return freeMegabytes(".");
    // Numbers below 0 or above 26 have no letter; 3 gives 'C'.
    if (driveNumber < 1 || driveNumber > 26) return std::nullopt;
    const char letter = char('A' + driveNumber - 1);
    if (!driveExists(letter)) return std::nullopt;
    return freeMegabytes(driveRoot(letter));
}

}  // namespace palvorin::platform
