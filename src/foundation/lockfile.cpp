/*
 * Issues and checks the login token kept in the user's lock file. newLoginToken makes a random
 * token, and loginTokenHash gives the hex BLAKE2b hash that is stored elsewhere. LockFile writes
 * and reads three cp1252 lines: user name, user number and the plain token. matches rereads the
 * file and compares name, number and the hash of its token with a stored hash, so a session is
 * accepted only when file and stored hash agree.
 */
#include "foundation/lockfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/directories.h"
#include "foundation/password.h"
#include "foundation/text.h"
#include "platform/codec.h"
#include "platform/paths.h"

namespace palvorin::foundation {

namespace {

std::string hex(const unsigned char* data, std::size_t n) {
    // sodium_bin2hex writes two characters per byte plus a terminating NUL, so one extra byte is
    // allocated and then dropped.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.pop_back();
    return out;
}

}  // namespace

std::string newLoginToken() {
    initSodium();
    unsigned char buf[32];
    // 32 random bytes give a 64-character lower-case hex token.
    randombytes_buf(buf, sizeof buf);
    return hex(buf, sizeof buf);
}

std::string loginTokenHash(std::string_view token) {
    initSodium();
    unsigned char out[32];
    // An unkeyed 32-byte generic hash, again as 64 hex characters. The same token always gives the
    // same hash, which is what matches relies on.
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(out, sizeof out);
}

LockFile::LockFile(std::string_view userDir) : path_(platform::joinPath(userDir, kUserFileName)) {}

bool LockFile::exists() const {
    std::error_code ec;
    return std::filesystem::exists(path_, ec);
}

std::optional<LockFileContent> LockFile::read() const {
    std::vector<std::string> lines;
    try {
        lines = platform::readLines(path_);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
    // A file with fewer than three lines is treated like a missing file. Lines after the third are
    // ignored.
    if (lines.size() < 3) return std::nullopt;
    LockFileContent c;
    c.userName = platform::cp1252ToUtf8(lines[0]);
    const std::string nr = platform::cp1252ToUtf8(lines[1]);
    if (nr.empty() || notANumber(nr)) return std::nullopt;
    // std::stoi still throws for a value outside the int range, which is caught and treated as an
    // unreadable file.
    try {
        c.userNr = std::stoi(nr);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    c.token = platform::cp1252ToUtf8(lines[2]);
    return c;
}

std::error_code LockFile::write(const LockFileContent& content) const {
    const std::string bytes = platform::utf8ToCp1252(content.userName) + "\r\n" + std::to_string(content.userNr) +
                              "\r\n" + content.token + "\r\n";
    // The token must not be readable by other users of the machine.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {errno, std::generic_category()};
    std::error_code ec;
    // The mode given to open only applies to a newly created file, so an existing file is narrowed
    // to 0600 here.
    if (::fchmod(fd, 0600) != 0) ec = {errno, std::generic_category()};
    std::size_t done = 0;
    // write may store fewer bytes than asked. The loop continues from the offset reached and
    // retries a call interrupted by a signal.
    while (!ec && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec = {errno, std::generic_category()};
        } else {
            done += std::size_t(n);
        }
    }
    // A close error is reported only when no earlier error is being returned.
    if (::close(fd) != 0 && !ec) ec = {errno, std::generic_category()};
    return ec;
}

std::error_code LockFile::remove() const {
    std::error_code ec;
    // Removing a file that is not there is not an error: ec stays empty.
    std::filesystem::remove(path_, ec);
    return ec;
}

bool LockFile::matches(std::string_view userName, int userNr, std::string_view storedHash) const {
    const auto c = read();
    if (!c || storedHash.empty()) return false;
    // The user name is compared case-insensitively; the number must be equal.
    if (upperCase(c->userName) != upperCase(userName) || c->userNr != userNr) return false;
    const std::string h = loginTokenHash(c->token);
    // The lengths are compared first because sodium_memcmp needs equal sizes. The comparison
    // itself takes the same time wherever the hashes differ.
    return h.size() == storedHash.size() && sodium_memcmp(h.data(), storedHash.data(), h.size()) == 0;
}

}  // namespace palvorin::foundation
