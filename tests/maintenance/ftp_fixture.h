/*
 * Runs the Python FTP script as a child process on a root folder, passing it a port-file path and
 * the chosen options as flags. The constructor blocks until the script writes that file and then
 * reads the port from it. It throws runtime_error if the process exits first or 30 seconds pass,
 * and in the timeout case it terminates and reaps the child. The destructor sends SIGTERM to a
 * still-owned process and waits for it. Copying is deleted, so a single object owns each pid.
 */
#pragma once
// A loopback FTP server (tests/maintenance/ftp_server.py) started by a test
// on a free port and stopped with it.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "platform/shell.h"

namespace palvorin::test {

// Each set field becomes flags for the script. Every failAfter entry is passed as its own
// --fail-after.
struct FtpOptions {
    std::string user{};  // empty: anonymous
    std::string password{};
    std::filesystem::path tlsDir{};  // set: TLS required, certificate written there
    std::vector<std::string> failAfter{};  // "NAME=BYTES"
};

class LocalFtpServer {
public:
    LocalFtpServer(const std::filesystem::path& root, const std::filesystem::path& workDir, const FtpOptions& o = {}) {
        const auto portFile = workDir / "ftp.port";
        // A port file left over from an earlier run would end the wait at once, so it is removed
        // first.
        std::filesystem::remove(portFile);
        std::vector<std::string> args{(sourceDir() / "tests" / "maintenance" / "ftp_server.py").string(),
                                      root.string(), portFile.string()};
        if (!o.user.empty()) args.insert(args.end(), {"--user", o.user, "--password", o.password});
        if (!o.tlsDir.empty()) args.insert(args.end(), {"--tls-dir", o.tlsDir.string()});
        for (const auto& f : o.failAfter) args.insert(args.end(), {"--fail-after", f});
        pid_ = platform::startProgram("/usr/bin/python3", args);
        // The server writes its port once it listens.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(portFile)) {
            // The child exited before listening. pid_ is reset so the destructor does not signal a
            // pid that no longer belongs to it.
            if (platform::tryWaitExit(pid_)) {
                pid_ = -1;
                throw std::runtime_error("test FTP server did not start");
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGTERM);
                platform::waitExit(pid_);
                pid_ = -1;
                throw std::runtime_error("test FTP server too slow");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream(portFile) >> port_;
    }
    ~LocalFtpServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            platform::waitExit(pid_);
        }
    }
    LocalFtpServer(const LocalFtpServer&) = delete;
    LocalFtpServer& operator=(const LocalFtpServer&) = delete;

    unsigned port() const { return port_; }

private:
    // -1 means no process to stop.
    pid_t pid_ = -1;
    unsigned port_ = 0;
};

}  // namespace palvorin::test
