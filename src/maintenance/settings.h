#pragma once
// Settings of the live update, in the site settings file "palvorin.ini"
// beside the control file:
//   UPDATE_HOST=        download server (empty: the site takes no updates)
//   UPDATE_PORT=        its port, default 21
//   UPDATE_USER=        FTP user (default "anonymous")
//   UPDATE_PASSWORT=    FTP password (the file must then be mode 0600)
//   UPDATE_ORDNER=      folder on the server, default "software"
//   UPDATE_OHNE_TLS=J   allow plain FTP; otherwise explicit TLS is required
//   UPDATE_CA=          CA certificate file for the server's certificate
//   UPDATE_PASSIV=J     passive data connections (default: active)
//   UPDATE_SCHLUESSEL=  the site's public update key (64 hex digits); no key,
//                       no update
#include <filesystem>
#include <string>

namespace palvorin::maintenance {

struct UpdateSettings {
    std::string host;
    unsigned port = 21;
    std::string user = "anonymous";
    std::string password;
    std::string folder = "software";
    bool requireTls = true;
    std::filesystem::path caFile;
    bool activeMode = true;
    std::string publicKey;  // as written in the file

    bool configured() const { return !host.empty(); }
};

struct UpdateSettingsResult {
    UpdateSettings settings;
    std::string error;  // a setting that forbids any update; empty when usable
};

// Reads the keys above from programDir/palvorin.ini. A password in a file
// that others may read, or a port that is no port, is an error.
UpdateSettingsResult readUpdateSettings(const std::filesystem::path& programDir);

}  // namespace palvorin::maintenance
