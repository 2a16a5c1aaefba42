#pragma once
// Starting other programs. Always posix_spawn with an argument vector:
// no text is ever handed to a shell for parsing.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::platform {

// Opens a URL or file with the desktop's default handler (xdg-open). Does
// not wait; the child is reaped in the background. Throws std::system_error
// when xdg-open cannot be started.
void openWithDefault(std::string_view urlOrFile);

// Starts a program given by absolute path; returns its pid. Throws
// std::invalid_argument for a relative path, std::system_error when the
// program cannot be started. The caller reaps it (waitExit/tryWaitExit).
pid_t startProgram(const std::filesystem::path& program, const std::vector<std::string>& args = {});

// The same for a program nobody waits for: its end is reaped in the background.
void startProgramDetached(const std::filesystem::path& program, const std::vector<std::string>& args = {});

// Starts a program given by absolute path in a working directory, as the
// leader of a process group of its own (so that it can be stopped with
// everything it started). Throws like startProgram.
pid_t startProgramIn(const std::filesystem::path& program, const std::filesystem::path& workingDir,
                     const std::vector<std::string>& args = {});
// Ends a process group started by startProgramIn (SIGTERM) and reaps its
// leader in the background.
void stopProgramGroup(pid_t pid);

// Runs a shell script file with /bin/sh (so it needs no execute bit); the
// script path and arguments are passed as separate arguments, not parsed.
pid_t startScript(const std::filesystem::path& script, const std::vector<std::string>& args = {});

// Runs a program to its end with stdin read from a file and stdout and
// stderr collected (up to maxOutput bytes; the rest is read and dropped).
// Throws like startProgram, and std::system_error when stdin cannot be opened.
struct CapturedRun {
    int status = -1;  // as waitExit
    std::string output;
};
CapturedRun runCaptured(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& stdinFile, std::size_t maxOutput = 65536);

// Exit status of a child (128 + signal when killed); blocks until it ends.
int waitExit(pid_t pid);
// Same without blocking: nullopt while the child runs.
std::optional<int> tryWaitExit(pid_t pid);

}  // namespace palvorin::platform
