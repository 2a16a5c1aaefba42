/*
 * Fills UpdateSettings from the key/value map of the site settings file. The struct's defaults for
 * user, folder and port stay when those keys are empty or absent. A non-empty error in the result
 * means no update may run.
 */
#include "maintenance/settings.h"

#include <sys/stat.h>

#include <charconv>

#include "foundation/sitesettings.h"

namespace palvorin::maintenance {

namespace {

// Only J or j switches an option on; any other value, including an empty one, leaves the default.
bool yes(const std::string& v) { return v == "J" || v == "j"; }

}  // namespace

UpdateSettingsResult readUpdateSettings(const std::filesystem::path& programDir) {
    UpdateSettingsResult r;
    UpdateSettings& s = r.settings;
    const auto values = foundation::readSettingsFile(programDir);
    auto get = [&](const char* key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    s.host = get("UPDATE_HOST");
    if (const std::string user = get("UPDATE_USER"); !user.empty()) s.user = user;
    s.password = get("UPDATE_PASSWORT");
    if (const std::string folder = get("UPDATE_ORDNER"); !folder.empty()) s.folder = folder;
    s.requireTls = !yes(get("UPDATE_OHNE_TLS"));
    s.caFile = get("UPDATE_CA");
    s.activeMode = !yes(get("UPDATE_PASSIV"));
    s.publicKey = get("UPDATE_SCHLUESSEL");

    if (const std::string port = get("UPDATE_PORT"); !port.empty()) {
        unsigned p = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
        // The whole text must be digits in 1..65535, so "21x", "0" or "70000" are refused with an
        // error.
        if (ec != std::errc() || end != port.data() + port.size() || p == 0 || p > 65535) {
            r.error = "Live-Update abgelehnt: UPDATE_PORT in palvorin.ini ist keine Portnummer";
            return r;
        }
        s.port = p;
    }
    if (!s.password.empty()) {
        // A secret in a file others can read is no secret.
        struct stat st {};
        const auto file = programDir / foundation::kSiteSettingsFile;
        // Any group or other permission bit counts, so mode 0640 is refused. A file that stat
        // cannot read raises no error.
        if (::stat(file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            r.error = "Live-Update abgelehnt: palvorin.ini enthält das FTP-Passwort und ist für andere lesbar "
                      "(Modus 0600 nötig)";
    }
    return r;
}

}  // namespace palvorin::maintenance
