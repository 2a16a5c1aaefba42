/*
 * Turns passwords into a reversible two-letter text and back, and makes and checks libsodium
 * password hash strings. encodePassword and decodePassword invert each other byte for byte over
 * cp1252 codes. hashPassword and verifyPassword both run the password through foldPasswordCase
 * first, so a hash verifies only when both sides were folded the same way. Every function that
 * calls libsodium starts it itself through initSodium.
 */
#include "foundation/password.h"

#include <sodium.h>

#include <stdexcept>

#include "foundation/text.h"
#include "platform/codec.h"

namespace palvorin::foundation {
namespace {

// The step per position makes equal characters at different places differ.
constexpr int kStep = 31;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

std::optional<std::string> encodePassword(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::string bytes = platform::utf8ToCp1252(text);
    // A character without a cp1252 code would come back as "?".
    if (platform::cp1252ToUtf8(bytes) != text) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Example: "aa" gives 97+31=128 (0x80) at position 1 and 97+62=159 (0x9F) at position 2,
        // so "IaJp"; the & 0xFF wraps sums above 255.
        const int v = (static_cast<unsigned char>(bytes[i]) + kStep * int(i + 1)) & 0xFF;
        out += char('A' + (v >> 4));
        out += char('a' + (v & 0x0F));
    }
    return out;
}

std::optional<std::string> decodePassword(std::string_view encoded) {
    while (!encoded.empty() && isBlank(encoded.front())) encoded.remove_prefix(1);
    while (!encoded.empty() && isBlank(encoded.back())) encoded.remove_suffix(1);
    // Each byte takes exactly two letters, so an odd length cannot come from encodePassword.
    if (encoded.empty() || encoded.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < encoded.size() / 2; ++i) {
        const int hi = encoded[2 * i] - 'A';
        const int lo = encoded[2 * i + 1] - 'a';
        if (hi < 0 || hi > 15 || lo < 0 || lo > 15) return std::nullopt;
        // Example: "Ia" at position 1 gives 128-31=97; a negative difference wraps back through &
        // 0xFF, so 30-31 gives 255.
        bytes += char(((hi << 4 | lo) - kStep * int(i + 1)) & 0xFF);
    }
    return platform::cp1252ToUtf8(bytes);
}

std::string foldPasswordCase(std::string_view password) { return lowerCase(password); }

std::string hashPassword(std::string_view password) {
    initSodium();
    const std::string folded = foldPasswordCase(password);
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated string into out, which the return then copies into
    // a std::string.
    if (crypto_pwhash_str(out, folded.data(), folded.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing failed");
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    initSodium();
    const std::string h(hash);  // must be NUL-terminated
    const std::string folded = foldPasswordCase(password);
    return crypto_pwhash_str_verify(h.c_str(), folded.data(), folded.size()) == 0;
}

std::string generatePassword() {
    initSodium();
    constexpr std::string_view alphabet = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    // randombytes_uniform picks each of the 32 characters with equal chance; sixteen picks of 5
    // bits each give the 80 bits.
    for (int i = 0; i < 16; ++i) out += alphabet[randombytes_uniform(std::uint32_t(alphabet.size()))];
    return out;
}

}  // namespace palvorin::foundation
