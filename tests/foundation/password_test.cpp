/*
 * Checks three password helpers. The first is a reversible encoding into printable ASCII pairs
 * that depend on position. The second is an argon2id hash checked case-insensitively and salted
 * per call. The third generates random passwords.
 */
#include "foundation/password.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/text.h"

namespace palvorin::foundation {
namespace {

TEST(Password, EncodeDecodeRoundTrip) {
    for (const char* text : {"a", "geheim", "Müller-ÄÖÜß", "aaaa", "~!\"$%&/()=?{}[]\\", " x ", "€uro"}) {
        const auto enc = encodePassword(text);
        ASSERT_TRUE(enc) << text;
        // `charCount` counts characters, not UTF-8 bytes, so "Müller-ÄÖÜß" yields one pair per
        // letter.
        EXPECT_EQ(enc->size(), 2 * charCount(text)) << "two characters per character";
        for (char c : *enc) EXPECT_TRUE(c > ' ' && c < 127) << text;
        EXPECT_EQ(decodePassword(*enc), std::optional<std::string>(text));
        // Leading spaces and a trailing CRLF are ignored when decoding.
        EXPECT_EQ(decodePassword("  " + *enc + "\r\n"), std::optional<std::string>(text));
    }
}

TEST(Password, EqualCharactersAtDifferentPositionsDiffer) {
    const auto enc = encodePassword("aaaa");
    ASSERT_TRUE(enc);
    std::set<std::string> pairs;
    for (std::size_t i = 0; i < enc->size(); i += 2) pairs.insert(enc->substr(i, 2));
    // Four equal letters give four different pairs, so the encoding depends on position.
    EXPECT_EQ(pairs.size(), 4u);
}

TEST(Password, Failures) {
    EXPECT_FALSE(encodePassword(""));
    // A character with no cp1252 code cannot be encoded.
    EXPECT_FALSE(encodePassword("\u4E2D"));  // no cp1252 code
    EXPECT_FALSE(decodePassword(""));
    EXPECT_FALSE(decodePassword("   "));
    EXPECT_FALSE(decodePassword("Abc"));   // odd length
    EXPECT_FALSE(decodePassword("zzzz"));  // not produced by encode
}

TEST(Password, HashVerifiesCaseInsensitively) {
    const std::string hash = hashPassword("Geheim-Öl");
    EXPECT_TRUE(hash.starts_with("$argon2id$"));
    EXPECT_EQ(hash.find("Geheim"), std::string::npos);
    EXPECT_TRUE(verifyPassword(hash, "Geheim-Öl"));
    EXPECT_TRUE(verifyPassword(hash, "GEHEIM-ÖL"));
    EXPECT_TRUE(verifyPassword(hash, "geheim-öl"));
    // Case folding covers umlauts, but "o" does not match "ö".
    EXPECT_FALSE(verifyPassword(hash, "geheim-ol"));
    EXPECT_FALSE(verifyPassword(hash, "Geheim"));
    EXPECT_FALSE(verifyPassword("not a hash", "Geheim-Öl"));
    EXPECT_NE(hashPassword("Geheim-Öl"), hash) << "salted";
}

TEST(Password, GeneratedPasswordsAreRandom) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string p = generatePassword();
        EXPECT_EQ(p.size(), 16u);
        // Sixteen characters drawn from lowercase letters and the digits 2 to 9.
        for (char c : p) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '2' && c <= '9')) << p;
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace palvorin::foundation
