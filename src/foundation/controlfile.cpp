/*
 * Reads the database control file and turns it into server connection settings, or into the German
 * start-up message that stops the program. readControlFile only adds the file name to the program
 * directory, and readControlFileAt does the work. The file is read as lines and converted from
 * cp1252 to UTF-8. The first three lines must hold the host, user and password keys in that order.
 * An optional fourth line is handed to portOfLine. serverConnectParams then copies a ServerConfig
 * into the client library's parameters for a chosen database.
 */
#include "foundation/controlfile.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "platform/codec.h"
#include "platform/ioerror.h"

namespace palvorin::foundation {

namespace {

const char* const kAbort = " !!, -->  Abbruch";

// Everything after the key, or nullopt when the line does not hold it.
std::optional<std::string> valueAfter(const std::string& line, std::string_view key) {
    // The key may stand anywhere in the line, and the value is the rest of the line after its
    // first occurrence, so "HOST=db1" gives "db1".
    const auto pos = line.find(key);
    if (pos == std::string::npos) return std::nullopt;
    return line.substr(pos + key.size());
}

// Used only in the missing-file message. An empty parent (a bare file name) stays empty instead of
// becoming "/".
std::string withSlash(const std::filesystem::path& dir) {
    std::string s = dir.string();
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

}  // namespace

std::optional<unsigned> portOfLine(const std::string& line) {
    const auto value = valueAfter(line, "PORT=");
    // The value is compared as a string. "3307" sorts above "0000" and is parsed as 3307. An empty
    // value, "0" or "000" sort below it and give 3306. "abc" sorts above it, so it is not
    // defaulted and fails on its first non-digit.
    if (!value || !(*value > std::string("0000"))) return kDefaultPort;
    if (value->empty() || value->size() > 5) return std::nullopt;
    unsigned port = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + unsigned(c - '0');
    }
    // Reached, for example, with "00000", which sorts above "0000" but parses to 0, and with
    // "70000".
    if (port == 0 || port > 65535) return std::nullopt;
    return port;
}

db::ConnectParams serverConnectParams(const ServerConfig& server, const std::string& database) {
    db::ConnectParams p;
    // Only the exact lower-case spelling is mapped; any other host string is passed through
    // unchanged.
    p.host = server.host == "localhost" ? "127.0.0.1" : server.host;
    p.port = server.port;
    p.user = server.user;
    p.password = server.password;
    p.database = database;
    return p;
}

ControlFileResult readControlFile(const std::filesystem::path& programDir) {
    return readControlFileAt(programDir / kControlFileName);
}

ControlFileResult readControlFileAt(const std::filesystem::path& file) {
    ControlFileResult r;
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(file);
    } catch (const std::filesystem::filesystem_error& e) {
        const int n = platform::ioResult(e.code(), file);
        // An error that ioResult maps to 0 or to FileNotOpen gets the short message without a
        // number. Any other number is shown with the file's path.
        if (n != 0 && n != platform::ioresult::FileNotOpen) {
            r.error = withSlash(file.parent_path()) + file.filename().string() + "////" + std::to_string(n) +
                      "////   Steuerungsdatei für die Datenbank fehlt" + kAbort;
        } else {
            r.error = std::string("Fehler beim öffnen der Steuerungsdatei für die Datenbank") + kAbort;
        }
        return r;
    }
    for (auto& l : lines) l = platform::cp1252ToUtf8(l);

    struct Key {
        const char* key;
        const char* missing;
        std::string ServerConfig::*field;
    };
    const Key keys[] = {
        {"HOST=", "Fehler beim lesen des Servers", &ServerConfig::host},
        {"USER=", "Fehler beim lesen des User", &ServerConfig::user},
        {"PASSWORT=", "Fehler beim lesen des Passwortes", &ServerConfig::password},
    };
    // The keys are bound to fixed lines: the first line must hold "HOST=", the second "USER=", the
    // third "PASSWORT=". A key found on a different line counts as missing, and the first missing
    // key ends the read with its own message.
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= lines.size()) {
            r.error = std::string("Fehler beim lesen der Steuerungsdatei für die Datenbank") + kAbort;
            return r;
        }
        const auto value = valueAfter(lines[i], keys[i].key);
        if (!value) {
            r.error = std::string(keys[i].missing) + kAbort;
            return r;
        }
        r.config.*keys[i].field = *value;
    }
    // A fourth line without "PORT=" still yields the default port. Only a malformed value fails
    // the whole file. Lines after the fourth are never looked at.
    if (lines.size() > 3) {
        const auto port = portOfLine(lines[3]);
        if (!port) {
            r.error = std::string("Fehler beim lesen der Steuerungsdatei für die Datenbank") + kAbort;
            return r;
        }
        r.config.port = *port;
    }
    return r;
}

std::filesystem::path programDirectory(const std::filesystem::path& executable) {
    // An empty PALVORIN_HOME counts as unset. If it cannot be made absolute, it is returned
    // exactly as given.
    if (const char* home = std::getenv("PALVORIN_HOME"); home && *home) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(home, ec);
        return ec ? std::filesystem::path(home) : abs;
    }
    return executable.parent_path();
}

}  // namespace palvorin::foundation
