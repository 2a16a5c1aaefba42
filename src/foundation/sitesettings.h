#pragma once
// Settings of the workstation outside the database, in "palvorin.ini" beside
// the control file (cp1252, "KEY=value" lines, unknown keys ignored):
//   HILFE=        base address of the help pages, e.g. https://hilfe.example.org
//   LIVESUPPORT=  absolute path of the remote-support program
// Other subsystems keep their keys in the same file (readSettingsFile).
#include <filesystem>
#include <map>
#include <string>

namespace palvorin::foundation {

constexpr const char* kSiteSettingsFile = "palvorin.ini";
constexpr const char* kHelpStatusPage = "/mero/hilfe/status.htm";
constexpr const char* kHelpTopicsPage = "/mero/hilfe/inh_verarb.html";

struct SiteSettings {
    std::string helpBase;
    std::filesystem::path liveSupport;

    // Help page address: the base without closing "/" followed by the page;
    // empty when no base is set.
    std::string helpAddress(const char* page) const;
    // Only an absolute path to an executable file is started.
    bool liveSupportUsable() const;
};

// Missing file or keys give empty settings.
SiteSettings readSiteSettings(const std::filesystem::path& programDir);

// Every "KEY=value" line of programDir/palvorin.ini (UTF-8; the last line of
// a key wins); empty when the file is missing or unreadable.
std::map<std::string, std::string> readSettingsFile(const std::filesystem::path& programDir);

}  // namespace palvorin::foundation
