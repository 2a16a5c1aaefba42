#pragma once
// Another workstation of the same database: a connection, a user directory
// and a login of its own, for tests of the one-writer rule.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "db/connection.h"
#include "foundation/login.h"
#include "scripted_operator.h"
#include "temp_dir.h"

namespace palvorin::test {

class Workstation {
public:
    explicit Workstation(const db::ConnectParams& params) : dir_(makeTempDir()) {
        conn_.open(params);
        foundation::LoginEnv env;
        env.userDir = userDir();
        env.freeSpace = [](std::string_view) { return std::optional<std::uint64_t>(100000); };
        login_ = std::make_unique<foundation::Login>(conn_, op_, env);
    }
    ~Workstation() {
        end();
        std::filesystem::remove_all(dir_);
    }
    Workstation(const Workstation&) = delete;
    Workstation& operator=(const Workstation&) = delete;

    std::string userDir() const { return dir_.string() + "/"; }
    int logIn(const std::string& user, const std::string& password) { return login_->attempt(state, user, password); }
    int logInUnattended() { return login_->attemptImportUser(state); }
    void logOut() { login_->release(state); }
    // The session ends without logging out, as a killed program's does: its
    // connections go, its mark and lock file stay.
    void end() {
        login_.reset();
        conn_.close();
    }

    foundation::LoginState state;

private:
    std::filesystem::path dir_;
    db::Connection conn_;
    ScriptedOperator op_;
    std::unique_ptr<foundation::Login> login_;
};

}  // namespace palvorin::test
