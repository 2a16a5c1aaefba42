/*
 * Reads the start-up arguments into a CommandLine. commandLineSwitches sets the flags, and
 * parseCommandLine adds the user directory: the second argument when the first is not a switch,
 * else a default. A directory that does not exist is turned into an operator message instead of a
 * user directory. defaultUserDir supplies the default from HOME, then the password database, then
 * "/".
 */
#include "foundation/cmdline.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"

namespace palvorin::foundation {

std::string defaultUserDir() {
    // An empty HOME counts as unset and falls through.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/";
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args) {
    return parseCommandLine(args, defaultUserDir());
}

CommandLine commandLineSwitches(const std::vector<std::string>& args) {
    CommandLine cl;
    const std::size_t count = std::min<std::size_t>(args.size(), 10);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& a = args[i];
        // Non-switches and a lone "-" are skipped. "-Import" counts as "-i", and unknown letters
        // are ignored.
        if (!a.starts_with('-') || a.size() < 2) continue;
        switch (std::tolower(static_cast<unsigned char>(a[1]))) {
        case 'a': cl.visibleScripts = true; break;
        case 'e': cl.exportMode = true; break;
        case 'i': cl.importMode = true; break;
        case 't': cl.timings = true; break;
        case 'v': cl.importExport = true; break;
        default: break;
        }
    }
    return cl;
}

CommandLineResult parseCommandLine(const std::vector<std::string>& args, const std::string& defaultDir) {
    CommandLineResult result;
    CommandLine& cl = result.line;
    cl = commandLineSwitches(args);
    std::string dir = defaultDir;
    // {"x", "/data"} gives "/data", while {"-i", "/data"} keeps the default; a third argument is
    // never read.
    if (args.size() > 1 && !args[0].starts_with('-')) dir = args[1];
    std::error_code ec;
    // With the error_code overload a failed check reads as missing instead of throwing.
    if (!std::filesystem::is_directory(platform::localPath(dir), ec)) {
        result.error = "Angegebenes Verzeichnis " + dir + " existiert nicht";
        return result;
    }
    cl.userDir = platform::withClosingSeparator(dir);
    return result;
}

}  // namespace palvorin::foundation
