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

SiteSettings readSiteSettings(const std::filesystem::path& programDir) {
    SiteSettings s;
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(programDir / kSiteSettingsFile);
    } catch (const std::filesystem::filesystem_error&) {
        return s;
    }
    for (const auto& raw : lines) {
        const std::string line = platform::cp1252ToUtf8(raw);
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "HILFE") s.helpBase = value;
        else if (key == "LIVESUPPORT") s.liveSupport = value;
    }
    return s;
}

}  // namespace palvorin::foundation
