#pragma once
// What makes a download trustworthy: a manifest with the SHA-256 of every
// file the server offers, signed with the site's Ed25519 update key. The
// station holds only the public key; the site signs with the secret key
// (palvorin-admin sign-update).
//
// Manifest "update.manifest": the line "palvorin-update-manifest 1", then
// one line per file "{sha256 hex}  {name}" (as sha256sum writes them),
// sorted by name, LF line ends. Signature "update.manifest.sig": the 64-byte
// detached signature of the manifest's bytes in hex.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::maintenance {

constexpr const char* kManifestFile = "update.manifest";
constexpr const char* kSignatureFile = "update.manifest.sig";

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;

// Lower-case hex SHA-256 of a file; throws std::filesystem::filesystem_error.
std::string sha256File(const std::filesystem::path& file);

struct Manifest {
    std::map<std::string, std::string> hashes;  // file name -> sha256 hex
};

std::string formatManifest(const Manifest& m);
// nullopt for anything that is not a well-formed manifest.
std::optional<Manifest> parseManifest(std::string_view text);

std::string toHex(const unsigned char* data, std::size_t size);
std::optional<PublicKey> parsePublicKey(std::string_view hex);
std::optional<SecretKey> parseSecretKey(std::string_view hex);

struct KeyPair {
    PublicKey publicKey;
    SecretKey secretKey;
};
KeyPair generateKeyPair();

// The signature file's text (hex, with a closing LF).
std::string signManifest(std::string_view manifest, const SecretKey& key);
// Surrounding white space of the signature file is ignored.
bool verifyManifest(std::string_view manifest, std::string_view signature, const PublicKey& key);

// A name the station may write into its program directory: a plain file
// name (no path, no leading "."), no control characters.
bool isPlainFileName(std::string_view name);

// The set-up side: writes update.manifest and update.manifest.sig over
// every regular file of dir (except those two). version.ini must be there
// and every file it names too. Returns the signed names, or an error.
struct SignResult {
    std::vector<std::string> files;
    std::string error;
};
SignResult signUpdateDirectory(const std::filesystem::path& dir, const SecretKey& key);

}  // namespace palvorin::maintenance
