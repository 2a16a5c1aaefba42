#pragma once
// The command line: switches and the user directory (home of the local
// lock file "tarvask_user.ini").
#include <string>
#include <vector>

namespace palvorin::foundation {

struct CommandLine {
    bool importMode = false;      // -i
    bool exportMode = false;      // -e
    bool importExport = false;    // -v
    bool timings = false;         // -t
    bool visibleScripts = false;  // -a
    // Stored-style path with a closing separator.
    std::string userDir;

    bool unattended() const { return importMode || exportMode || importExport; }
};

struct CommandLineResult {
    CommandLine line;
    std::string error;  // message for the operator; empty on success
    bool ok() const { return error.empty(); }
};

// args without the program name; only the first ten are read. A switch is
// named by its second character, lower-cased. When the first parameter is
// not a switch and a second follows, the second is the user directory.
// Without one the user directory is defaultUserDir() (the home directory
// here, where the workstation build used "C:\").
CommandLineResult parseCommandLine(const std::vector<std::string>& args);
CommandLineResult parseCommandLine(const std::vector<std::string>& args, const std::string& defaultDir);

// The switches alone, without the user directory and its check (the
// program decides with them before the start-up runs).
CommandLine commandLineSwitches(const std::vector<std::string>& args);

// $HOME, else the password database's home of this user, else "/".
std::string defaultUserDir();

}  // namespace palvorin::foundation
