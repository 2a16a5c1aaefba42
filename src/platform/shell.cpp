/*
 * Starts child processes with posix_spawn from argument vectors and turns their wait status into
 * one exit code. The internal spawn helper serves the simpler starters, while startProgramIn and
 * runCaptured build their own spawn with file actions for a working directory, a process group or
 * redirected streams. startProgram, startProgramIn and startScript return the pid, and the caller
 * then waits through waitExit or tryWaitExit. openWithDefault, startProgramDetached and
 * stopProgramGroup hand the pid to a detached thread that waits for it. runCaptured waits itself
 * after reading the child's output to end of file.
 */
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

// Passed to every spawn, so each child inherits the parent's current environment.
extern char** environ;

namespace palvorin::platform {
namespace {

// The const_cast only satisfies posix_spawn's char* const[] parameter. The pointers stay valid
// because argv outlives the call, and the array ends with the null entry that exec requires.
pid_t spawn(const std::string& file, const std::vector<std::string>& argv, bool searchPath) {
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int rc = searchPath ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, raw.data(), environ)
                              : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, raw.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so rc itself becomes the
    // error code.
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + file);
    return pid;
}

// A normal exit gives its code (exit 2 gives 2); a signal gives 128 plus its number (SIGTERM 15
// gives 143); any other status gives -1.
int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The thread blocks in waitExit until the child ends, so the child does not stay a zombie. From
// here on the thread owns the wait for this pid, and the caller should not wait for it too.
void reapInBackground(pid_t pid) {
    std::thread([pid] { waitExit(pid); }).detach();
}

}  // namespace

void openWithDefault(std::string_view urlOrFile) {
    // With searchPath set, xdg-open is looked up through PATH. The URL or file is passed as a
    // single argument and is never split.
    reapInBackground(spawn("xdg-open", {"xdg-open", std::string(urlOrFile)}, true));
}

pid_t startProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // spawn does not search PATH here, so a relative path would resolve against the current
    // directory; it is rejected instead.
    if (!program.is_absolute()) throw std::invalid_argument("program path must be absolute: " + program.string());
    // argv[0] is the program path itself, followed by the caller's arguments.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(program.string(), argv, false);
}

void startProgramDetached(const std::filesystem::path& program, const std::vector<std::string>& args) {
    // If startProgram throws, no reaping thread is created.
    reapInBackground(startProgram(program, args));
}

pid_t startProgramIn(const std::filesystem::path& program, const std::filesystem::path& workingDir,
                     const std::vector<std::string>& args) {
    if (!program.is_absolute()) throw std::invalid_argument("program path must be absolute: " + program.string());
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The directory change happens only in the child before exec, so the parent's working
    // directory is untouched.
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // Process group 0 makes the child's own pid its group id, which is why stopProgramGroup can
    // address the whole group as -pid.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, raw.data(), environ);
    // Both objects are destroyed before the check, so the success path and the throwing path
    // release them alike.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start " + program.string());
    return pid;
}

void stopProgramGroup(pid_t pid) {
    // Without this guard, pid 0 would signal the caller's own process group and pid -1 would
    // become kill(1, ...).
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    // Only the leader is waited for here; the other members of the group are not reaped by this
    // call.
    reapInBackground(pid);
}

pid_t startScript(const std::filesystem::path& script, const std::vector<std::string>& args) {
    // The script is an argument to /bin/sh, so the script file needs no execute bit, and argv[0]
    // is "/bin/sh".
    std::vector<std::string> argv{"/bin/sh", script.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn("/bin/sh", argv, false);
}

CapturedRun runCaptured(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& stdinFile, std::size_t maxOutput) {
    if (!program.is_absolute()) throw std::invalid_argument("program path must be absolute: " + program.string());
    // O_CLOEXEC keeps these descriptors out of any other child. The dup2 actions give the child
    // plain copies on 0, 1 and 2.
    const int in = ::open(stdinFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + stdinFile.string());
    int out[2];
    // The stdin file is already open, so it is closed before throwing; errno is saved first
    // because close may change it.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(in);
        throw std::system_error(err, std::generic_category(), "pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    // stdout and stderr share one write end, so both arrive in a single stream in the order the
    // child writes them.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, raw.data(), environ);
    // The parent must drop its copy of the write end; otherwise read would never see end of file
    // while the child runs or after it ends.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        throw std::system_error(rc, std::generic_category(), "cannot start " + program.string());
    }
    CapturedRun run;
    char buf[4096];
    // Reading continues after maxOutput so the child never blocks on a full pipe. With maxOutput
    // 10 and a first chunk of 4096 bytes, 10 bytes are kept and everything after is dropped.
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // An interrupted read is retried; any other error ends the loop like end of file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (run.output.size() < maxOutput)
            run.output.append(buf, std::min<std::size_t>(std::size_t(n), maxOutput - run.output.size()));
    }
    ::close(out[0]);
    // Waiting comes only after end of file, when the child has closed its output.
    run.status = waitExit(pid);
    return run;
}

int waitExit(pid_t pid) {
    int status = 0;
    // Interrupted waits are retried. Any other failure, for example a pid already reaped, gives
    // -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return exitStatus(status);
}

std::optional<int> tryWaitExit(pid_t pid) {
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Once a status has been returned the child is
    // reaped, and a later call gets -1.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return std::nullopt;
    if (r < 0) return -1;
    return exitStatus(status);
}

}  // namespace palvorin::platform
