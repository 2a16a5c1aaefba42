#pragma once
// Password helpers: the reversible two-character encoding (hides a text from
// casual reading only, it is no cipher) and real password hashes.
#include <optional>
#include <string>
#include <string_view>

namespace palvorin::foundation {

// Starts libsodium (any number of calls); throws std::runtime_error when it
// cannot start.
void initSodium();

// Every character becomes two letters computed from its cp1252 code and its
// 1-based position. nullopt for an empty text or a character outside cp1252.
std::optional<std::string> encodePassword(std::string_view text);
// The inverse; the input is trimmed first. nullopt for anything encode
// cannot have produced.
std::optional<std::string> decodePassword(std::string_view encoded);

// Logins compare passwords case-insensitively, so hashes are made and
// checked over the lower-cased password (ASCII and German umlauts).
std::string foldPasswordCase(std::string_view password);

// An Argon2id hash string (libsodium crypto_pwhash_str); throws
// std::runtime_error when hashing fails (out of memory).
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view hash, std::string_view password);

// A random password for set-up: 16 characters from lower-case letters and
// digits without the easily confused ones (80 bits).
std::string generatePassword();

}  // namespace palvorin::foundation
