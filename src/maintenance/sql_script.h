#pragma once
// Runs a downloaded database script with the MariaDB/MySQL command-line
// client. The connection reaches the client only through an option file of
// mode 0600 (--defaults-extra-file), removed afterwards: no password is ever
// on a command line or in a script file.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace palvorin::maintenance {

// "mariadb", then "mysql": first in the program directory, then in the
// folders of searchPath (default: $PATH). Only executable regular files count.
std::optional<std::filesystem::path> findClient(const std::filesystem::path& programDir,
                                                const std::vector<std::filesystem::path>& searchPath);
std::vector<std::filesystem::path> pathFolders();

// The "[client]" group of the option file. A password only when one is set,
// a port only when one is set; a socket instead of host and port when the
// station reaches its server by socket.
std::string clientOptions(const db::ConnectParams& params);

struct ScriptResult {
    int status = -1;     // the client's exit status
    std::string output;  // what it wrote (stdout and stderr)
};

// Runs client with the script as its input against params.database. Throws
// std::system_error when the option file cannot be written or the client
// cannot be started.
ScriptResult runScript(const std::filesystem::path& client, const db::ConnectParams& params,
                       const std::filesystem::path& script);

}  // namespace palvorin::maintenance
