/*
 * Finds the MariaDB/MySQL client, writes the connection into a short-lived option file and runs a
 * script through the client with its output captured. runScript ties these together: clientOptions
 * builds the [client] text, and OptionFile writes it to a private temporary file that is unlinked
 * when runScript returns. The client is pointed at that file with --defaults-extra-file.
 */
#include "maintenance/sql_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/shell.h"

namespace palvorin::maintenance {

namespace fs = std::filesystem;

namespace {

// Both checks are needed: access alone would accept a directory that has search permission.
bool executable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Option-file value: quoted, with the escapes the client's reader knows.
std::string quoted(const std::string& v) {
    // Example: the password a"b is written as "a\"b". Only backslash, quote, newline, carriage
    // return and tab are escaped.
    std::string out = "\"";
    for (const char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// The option file lives only while the client runs.
class OptionFile {
public:
    explicit OptionFile(const std::string& content) {
        std::string tmpl = (fs::temp_directory_path() / "palvorin-client-XXXXXX").string();
        // mkstemp fills in the XXXXXX in place and creates the file. The fchmod below sets 0600
        // explicitly, independent of the umask.
        const int fd = ::mkstemp(tmpl.data());  // mode 0600
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "option file");
        path_ = tmpl;
        const bool ok = ::fchmod(fd, 0600) == 0 &&
                        ::write(fd, content.data(), content.size()) == ssize_t(content.size());
        // errno is saved before close, which may change it, so the thrown error reports the failed
        // fchmod or write. A short write also counts as a failure and removes the file.
        const int err = errno;
        ::close(fd);
        if (!ok) {
            ::unlink(path_.c_str());
            throw std::system_error(err, std::generic_category(), "option file");
        }
    }
    ~OptionFile() { ::unlink(path_.c_str()); }
    OptionFile(const OptionFile&) = delete;
    OptionFile& operator=(const OptionFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::vector<fs::path> pathFolders() {
    std::vector<fs::path> out;
    const char* path = std::getenv("PATH");
    // Without PATH, a fixed list of three system folders is searched.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        // Empty entries, for example from "a::b" or a trailing colon, are dropped along with
        // relative ones.
        const std::string_view part = rest.substr(0, colon);
        if (!part.empty() && part.front() == '/') out.emplace_back(part);  // never relative to the cwd
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

std::optional<fs::path> findClient(const fs::path& programDir, const std::vector<fs::path>& searchPath) {
    std::vector<fs::path> folders{programDir};
    folders.insert(folders.end(), searchPath.begin(), searchPath.end());
    // The name loop is the outer one, so a mariadb anywhere on the path wins over a mysql in the
    // program directory.
    for (const char* name : {"mariadb", "mysql"})
        for (const auto& dir : folders)
            if (executable(dir / name)) return fs::absolute(dir / name);
    return std::nullopt;
}

std::string clientOptions(const db::ConnectParams& p) {
    std::string out = "[client]\n";
    // When unixSocket is set, host and port are not written at all.
    if (!p.unixSocket.empty()) {
        out += "protocol=SOCKET\nsocket=" + quoted(p.unixSocket) + "\n";
    } else {
        out += "protocol=TCP\nhost=" + quoted(p.host) + "\n";
        if (p.port != 0) out += "port=" + std::to_string(p.port) + "\n";
    }
    out += "user=" + quoted(p.user) + "\n";
    if (!p.password.empty()) out += "password=" + quoted(p.password) + "\n";
    return out;
}

ScriptResult runScript(const fs::path& client, const db::ConnectParams& params, const fs::path& script) {
    const OptionFile options(clientOptions(params));
    std::vector<std::string> args{"--defaults-extra-file=" + options.path().string(), "--batch"};
    if (!params.database.empty()) args.push_back("--database=" + params.database);
    // options must stay alive until the client has finished, because its destructor removes the
    // file the client reads.
    const platform::CapturedRun run = platform::runCaptured(client, args, script);
    return {run.status, run.output};
}

}  // namespace palvorin::maintenance
