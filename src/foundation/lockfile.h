#pragma once
// The local lock file "tarvask_user.ini" in the user directory. Three lines:
// user name, user number, and a random login token. The token is no password
// and no encoding of one: user_db keeps only its hash (LoginToken), so a
// crashed login can be reclaimed only from the workstation that holds it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace palvorin::foundation {

struct LockFileContent {
    std::string userName;
    int userNr = 0;
    std::string token;
};

// A new random token (64 hex digits) and the hash user_db stores for it.
std::string newLoginToken();
std::string loginTokenHash(std::string_view token);

class LockFile {
public:
    // userDir: stored-style user directory (with or without closing separator).
    explicit LockFile(std::string_view userDir);

    const std::filesystem::path& path() const { return path_; }
    bool exists() const;
    // nullopt when missing or not of the three-line form.
    std::optional<LockFileContent> read() const;
    // Written with mode 0600 (cp1252, CR LF); the error of the write, if any.
    std::error_code write(const LockFileContent& content) const;
    std::error_code remove() const;

    // True when the file names this user and number (name case-insensitive)
    // and its token hashes to storedHash.
    bool matches(std::string_view userName, int userNr, std::string_view storedHash) const;

private:
    std::filesystem::path path_;
};

}  // namespace palvorin::foundation
