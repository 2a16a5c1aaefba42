#pragma once
// Program replacement after the program has ended. The update check leaves
// the verified new files under their server names in the program directory
// and writes the helper "ExeAusfuehren.sh"; at process end the program
// starts it. The helper waits for the old process, checks each file's hash
// once more, keeps the previous file as "{name}.bak", renames the new one
// into place and starts the program again with the old arguments.
//
// The versions of replaced programs are recorded only once the new file is
// in place: a note "palvorin-update.offen" lists what was staged, and the
// next update check records what it finds installed with the right hash.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace palvorin::db {
class Connection;
}

namespace palvorin::maintenance {

constexpr const char* kHelperFile = "ExeAusfuehren.sh";
constexpr const char* kPendingFile = "palvorin-update.offen";

struct Replacement {
    std::string table;    // where its version is recorded: "paramverarb" or "paramerfass"
    std::string version;
    std::string sha256;
    std::string target;   // file names in the program directory
    std::string staged;
};

// The helper's text (POSIX sh). Arguments:
//   PID COUNT {TARGET STAGED SHA256}... PROGRAM [ARG...]
std::string helperScript();
std::vector<std::string> helperArguments(pid_t pid, const std::filesystem::path& dir,
                                         const std::vector<Replacement>& files, const std::filesystem::path& program,
                                         const std::vector<std::string>& programArgs);

void writePending(const std::filesystem::path& dir, const std::vector<Replacement>& files);
// Missing or unreadable note: nothing pending.
std::vector<Replacement> readPending(const std::filesystem::path& dir);

// The update-on-exit flag: set when the helper is ready; the program starts
// it at its very end.
class UpdateOnExit {
public:
    void set(std::filesystem::path helper, std::vector<std::string> args);
    bool isSet() const { return !helper_.empty(); }
    const std::filesystem::path& helper() const { return helper_; }
    const std::vector<std::string>& args() const { return args_; }
    // Starts the helper (not waited for); returns its pid, -1 when not set.
    pid_t launch() const;

private:
    std::filesystem::path helper_;
    std::vector<std::string> args_;
};

}  // namespace palvorin::maintenance
