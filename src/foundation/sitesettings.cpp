/*
 * Reads the workstation's settings file into a key/value map and picks the help base and the
 * remote-support path out of it. SiteSettings then builds help page addresses and decides whether
 * the support program may be started. A missing file yields empty settings.
 */
#include "foundation/sitesettings.h"

#include <unistd.h>

#include "platform/codec.h"

namespace palvorin::foundation {

std::string SiteSettings::helpAddress(const char* page) const {
    if (helpBase.empty()) return {};
    std::string base = helpBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + page;
}

bool SiteSettings::liveSupportUsable() const {
    std::error_code ec;
    return liveSupport.is_absolute() && std::filesystem::is_regular_file(liveSupport, ec) &&
           ::access(liveSupport.c_str(), X_OK) == 0;
}

std::map<std::string, std::string> readSettingsFile(const std::filesystem::path& programDir) {
    std::map<std::string, std::string> values;
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(programDir / kSiteSettingsFile);
    } catch (const std::filesystem::filesystem_error&) {
        // Only filesystem errors from reading count as a missing file; they give an empty map.
        return values;
    }
    for (const auto& raw : lines) {
        const std::string line = platform::cp1252ToUtf8(raw);
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The key is everything before the first '=', untrimmed and case-sensitive. A later line
        // with the same key overwrites the earlier one.
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

SiteSettings readSiteSettings(const std::filesystem::path& programDir) {
    SiteSettings s;
    const auto values = readSettingsFile(programDir);
    if (const auto it = values.find("HILFE"); it != values.end()) s.helpBase = it->second;
    if (const auto it = values.find("LIVESUPPORT"); it != values.end()) s.liveSupport = it->second;
    return s;
}

}  // namespace palvorin::foundation
