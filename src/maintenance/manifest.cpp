/*
 * Builds, signs and checks the update manifest with libsodium. Files are hashed with SHA-256 in 64
 * KiB chunks. The manifest is a header line followed by one "hash  name" line per file, and an
 * Ed25519 detached signature covers its exact bytes. Keys and signatures travel as lower-case hex.
 * signUpdateDirectory drives the set-up side: it hashes the directory's regular files, checks that
 * the version file and every file it names are among them, then writes the manifest and the
 * signature through writeFileAtomically.
 */
#include "maintenance/manifest.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "maintenance/files.h"
#include "maintenance/version_file.h"
#include "platform/codec.h"

namespace palvorin::maintenance {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "palvorin-update-manifest 1";

void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

// Lower-case only, matching what toHex writes, so an upper-case hash line is rejected.
bool isHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Trims surrounding white space, then demands exactly 2N hex characters decoding to exactly N
// bytes. For a public key, N is 32, so 64 characters are needed.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> fromHex(std::string_view hex) {
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.back()))) hex.remove_suffix(1);
    while (!hex.empty() && std::isspace(static_cast<unsigned char>(hex.front()))) hex.remove_prefix(1);
    std::array<unsigned char, N> out{};
    std::size_t len = 0;
    if (hex.size() != 2 * N ||
        sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &len, nullptr) != 0 || len != N)
        return std::nullopt;
    return out;
}

}  // namespace

std::string toHex(const unsigned char* data, std::size_t size) {
    // One extra byte for the terminating NUL that sodium_bin2hex writes, removed again afterwards.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::string sha256File(const fs::path& file) {
    initSodium();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("cannot read", file, std::error_code(errno, std::generic_category()));
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    // A fixed 64 KiB buffer hashes files of any size without loading them whole.
    std::array<unsigned char, 65536> buf;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which could overwrite it.
            const int err = errno;
            ::close(fd);
            throw fs::filesystem_error("cannot read", file, std::error_code(err, std::generic_category()));
        }
        if (n == 0) break;
        crypto_hash_sha256_update(&st, buf.data(), std::size_t(n));
    }
    ::close(fd);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, digest);
    return toHex(digest, sizeof digest);
}

std::string formatManifest(const Manifest& m) {
    std::string out(kHeader);
    out += '\n';
    // The map yields names in sorted order. Two spaces separate hash and name, as sha256sum writes
    // them.
    for (const auto& [name, hash] : m.hashes) out += hash + "  " + name + "\n";
    return out;
}

std::optional<Manifest> parseManifest(std::string_view text) {
    Manifest m;
    bool header = false;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        // Text whose last line lacks its LF is rejected, so a truncated manifest never parses.
        if (nl == std::string_view::npos) return std::nullopt;  // every line ends with LF
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl + 1);
        if (!header) {
            if (line != kHeader) return std::nullopt;
            header = true;
            continue;
        }
        // 64 hash characters plus two spaces plus at least one name character make 67.
        if (line.size() < 67 || line.substr(64, 2) != "  ") return std::nullopt;
        const std::string_view hash = line.substr(0, 64), name = line.substr(66);
        if (!isHex(hash) || !isPlainFileName(name)) return std::nullopt;
        // A name listed twice makes the whole manifest invalid.
        if (!m.hashes.emplace(std::string(name), std::string(hash)).second) return std::nullopt;
    }
    // Empty text has no header and is rejected.
    if (!header) return std::nullopt;
    return m;
}

std::optional<PublicKey> parsePublicKey(std::string_view hex) { return fromHex<32>(hex); }
// 32 and 64 bytes are the public and secret key sizes crypto_sign_keypair fills.
std::optional<SecretKey> parseSecretKey(std::string_view hex) { return fromHex<64>(hex); }

KeyPair generateKeyPair() {
    initSodium();
    KeyPair kp;
    crypto_sign_keypair(kp.publicKey.data(), kp.secretKey.data());
    return kp;
}

std::string signManifest(std::string_view manifest, const SecretKey& key) {
    initSodium();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()), manifest.size(),
                         key.data());
    // The trailing LF is dropped again by the white-space trimming in fromHex during verification.
    return toHex(sig, sizeof sig) + "\n";
}

bool verifyManifest(std::string_view manifest, std::string_view signature, const PublicKey& key) {
    initSodium();
    const auto sig = fromHex<crypto_sign_BYTES>(signature);
    if (!sig) return false;
    return crypto_sign_verify_detached(sig->data(), reinterpret_cast<const unsigned char*>(manifest.data()),
                                       manifest.size(), key.data()) == 0;
}

bool isPlainFileName(std::string_view name) {
    // Names over 255 bytes are refused.
    if (name.empty() || name.front() == '.' || name.size() > 255) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7f;
    });
}

SignResult signUpdateDirectory(const fs::path& dir, const SecretKey& key) {
    SignResult r;
    Manifest m;
    std::error_code ec;
    // The error_code overload keeps a directory that cannot be opened from throwing; ec is checked
    // after the loop.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The manifest and signature files never hash themselves, and non-regular entries are
        // skipped.
        if (name == kManifestFile || name == kSignatureFile || !entry.is_regular_file()) continue;
        if (!isPlainFileName(name)) {
            r.error = "Dateiname kann nicht signiert werden: " + name;
            return r;
        }
        m.hashes[name] = sha256File(entry.path());
    }
    if (ec) {
        r.error = dir.string() + ": " + ec.message();
        return r;
    }
    if (!m.hashes.count(kVersionFile)) {
        r.error = std::string(kVersionFile) + " fehlt in " + dir.string();
        return r;
    }
    const VersionFile vf = parseVersionFile(platform::readLines(dir / kVersionFile));
    // Each of the exe, sql and capture files the version file offers must be among the hashed
    // files.
    for (const auto* offered : {&vf.exe, &vf.sql, &vf.captureExe}) {
        if (*offered && !m.hashes.count((*offered)->fileName)) {
            r.error = std::string(kVersionFile) + " nennt " + (*offered)->fileName + ", die Datei fehlt in " +
                      dir.string();
            return r;
        }
    }
    const std::string manifest = formatManifest(m);
    // The manifest is written before its signature. Failures here throw filesystem_error instead
    // of filling r.error.
    writeFileAtomically(dir / kManifestFile, manifest);
    writeFileAtomically(dir / kSignatureFile, signManifest(manifest, key));
    // Names come out in map order, sorted.
    for (const auto& [name, hash] : m.hashes) r.files.push_back(name);
    return r;
}

}  // namespace palvorin::maintenance
