#pragma once
// The control file "mysqllab.ini" in the program directory: it names the
// database server. Four lines: "HOST=", "USER=", "PASSWORT=", optional "PORT=".
#include <filesystem>
#include <optional>
#include <string>

#include "db/connection.h"

namespace palvorin::foundation {

constexpr const char* kControlFileName = "mysqllab.ini";
constexpr unsigned kDefaultPort = 3306;

struct ServerConfig {
    std::string host;
    std::string user;
    std::string password;
    unsigned port = kDefaultPort;
};

struct ControlFileResult {
    ServerConfig config;
    std::string error;  // the start-up message; empty on success
    bool ok() const { return error.empty(); }
};

// Connection values for one database of the server the control file names.
// "localhost" would mean the local socket to the client library; the station
// always speaks TCP to the host the control file names.
db::ConnectParams serverConnectParams(const ServerConfig& server, const std::string& database);

// Reads programDir/mysqllab.ini (cp1252, CR LF or LF). programDir is shown
// in the missing-file message as given.
ControlFileResult readControlFile(const std::filesystem::path& programDir);
// The same for a control file given by its full path (set-up tools).
ControlFileResult readControlFileAt(const std::filesystem::path& file);

// The port of a fourth line: its value when the line holds "PORT=" and the
// value sorts above "0000", else 3306. nullopt for a value that is no port.
std::optional<unsigned> portOfLine(const std::string& line);

// The program directory: PALVORIN_HOME when set, else the executable's folder.
std::filesystem::path programDirectory(const std::filesystem::path& executable);

}  // namespace palvorin::foundation
