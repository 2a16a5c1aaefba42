/*
 * Covers the update manifest: formatting, signing and verifying it, strict parsing, the file-name
 * rule and hex key parsing. It also checks signUpdateDirectory, which hashes the files that
 * version.ini names and writes the manifest and signature beside them. The signature tests change
 * one input at a time against a text that verifies, so each refusal is due to that single change.
 */
#include "maintenance/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "maintenance/files.h"
#include "temp_dir.h"

namespace palvorin::maintenance {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

TEST(Manifest, SignatureAcceptsOnlyTheSignedTextAndKey) {
    Manifest m;
    // Two fake 64-character hex hashes; the content does not matter, only that they are
    // well-formed.
    m.hashes["version.ini"] = std::string(64, 'a');
    m.hashes["palvorin_1-09-026.sql"] = std::string(64, 'b');
    const std::string text = formatManifest(m);
    const KeyPair site = generateKeyPair(), other = generateKeyPair();
    const std::string sig = signManifest(text, site.secretKey);
    ASSERT_TRUE(verifyManifest(text, sig, site.publicKey));

    std::string changed = text;
    // Changes one hex digit of the 'b' hash, leaving the length and format valid.
    changed[text.find('b')] = 'c';
    struct Case {
        const char* what;
        std::string manifest, signature;
        PublicKey key;
    } cases[] = {
        {"one hash digit changed", changed, sig, site.publicKey},
        {"signed by another key", text, signManifest(text, other.secretKey), site.publicKey},
        {"verified with another key", text, sig, other.publicKey},
        {"signature cut short", text, sig.substr(0, 100), site.publicKey},
        {"signature not hex", text, std::string(128, 'z'), site.publicKey},
        {"empty signature", text, "", site.publicKey},
        {"line appended", text + std::string(64, 'd') + "  x.exe\n", sig, site.publicKey},
    };
    for (const auto& c : cases) EXPECT_FALSE(verifyManifest(c.manifest, c.signature, c.key)) << c.what;
}

// Only the exact form is accepted: the header line, 64 lower-case hex digits, two spaces, a plain
// file name, and a closing LF on every line, with no name repeated. Each bad text breaks exactly
// one of these.
TEST(Manifest, ParseRefusesWhatSignUpdateNeverWrites) {
    const std::string h(64, 'a');
    const std::string head = "palvorin-update-manifest 1\n";
    ASSERT_TRUE(parseManifest(head + h + "  version.ini\n"));
    EXPECT_EQ(parseManifest(head + h + "  version.ini\n")->hashes.at("version.ini"), h);
    const std::string bad[] = {
        "",
        h + "  version.ini\n",                             // no header
        head + h + " version.ini\n",                       // one blank
        head + h + "  version.ini",                        // no closing LF
        head + std::string(64, 'A') + "  version.ini\n",   // upper-case hex
        head + h + "  ../mysqllab.ini\n",                  // a path
        head + h + "  .hidden\n",
        head + h + "  a.ini\n" + head,                     // junk line
        head + h + "  a.ini\n" + h + "  a.ini\n",          // same name twice
    };
    for (const auto& text : bad) EXPECT_FALSE(parseManifest(text)) << text;
}

TEST(Manifest, PlainFileNames) {
    // Spaces and a leading dash are allowed. The refused names are empty, dot names, names with
    // either path separator, names with a leading dot, and names with control characters.
    for (const char* ok : {"palvorin_1-09-026.exe", "version.ini", "a b.sql", "-x"}) EXPECT_TRUE(isPlainFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", ".profile", "a\nb", "a\tb"})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

TEST(Manifest, KeysAreExactlyTheirHexLength) {
    const KeyPair kp = generateKeyPair();
    const std::string pub = toHex(kp.publicKey.data(), kp.publicKey.size());
    EXPECT_EQ(parsePublicKey(pub), kp.publicKey);
    // Surrounding whitespace is trimmed, but the hex length must match exactly, and 'g' is not a
    // hex digit.
    EXPECT_EQ(parsePublicKey(" " + pub + "\n"), kp.publicKey);
    EXPECT_FALSE(parsePublicKey(pub.substr(2)));
    EXPECT_FALSE(parsePublicKey(pub + "00"));
    EXPECT_FALSE(parsePublicKey(std::string(64, 'g')));
    EXPECT_EQ(parseSecretKey(toHex(kp.secretKey.data(), kp.secretKey.size())), kp.secretKey);
}

class SignUpdateTest : public test::TempDirTest {};

TEST_F(SignUpdateTest, SignsEveryFileAndTheStationVerifiesIt) {
    // version.ini uses CRLF lines and names the exe and sql files, which are then created beside
    // it.
    put(dir() / "version.ini", "[palvorin]\r\nexe=palvorin_1-09-026.exe\r\nsql=palvorin_1-09-026.sql\r\n");
    put(dir() / "palvorin_1-09-026.exe", std::string("\x7f" "ELF binary\0data", 16));
    put(dir() / "palvorin_1-09-026.sql", "select 1;\n");
    const KeyPair kp = generateKeyPair();
    const SignResult r = signUpdateDirectory(dir(), kp.secretKey);
    ASSERT_EQ(r.error, "");
    // The signed list holds the three files in sorted order; the manifest and signature files are
    // not in it.
    EXPECT_EQ(r.files, (std::vector<std::string>{"palvorin_1-09-026.exe", "palvorin_1-09-026.sql", "version.ini"}));

    const std::string text = readWholeFile(dir() / kManifestFile);
    ASSERT_TRUE(verifyManifest(text, readWholeFile(dir() / kSignatureFile), kp.publicKey));
    const auto m = parseManifest(text);
    ASSERT_TRUE(m);
    // The manifest entry must equal the file's SHA-256 in lower-case hex.
    EXPECT_EQ(m->hashes.at("palvorin_1-09-026.sql"), sha256File(dir() / "palvorin_1-09-026.sql"));
    // The digest sha256sum gives for the same bytes.
    EXPECT_EQ(sha256File(dir() / "palvorin_1-09-026.sql"),
              "4a45092ccf992ea92250053a80b931b787924ba61648f420555511b84f10ab6c");
}

TEST_F(SignUpdateTest, RefusesAFolderThatDoesNotHoldWhatVersionIniNames) {
    const KeyPair kp = generateKeyPair();
    // With no version.ini, and then with a version.ini naming a file that is absent, signing fails
    // and names the folder. No manifest is left behind.
    EXPECT_EQ(signUpdateDirectory(dir(), kp.secretKey).error, "version.ini fehlt in " + dir().string());
    put(dir() / "version.ini", "[kestrelmantika]\r\nexe=kestrelmantika_2-01-003.exe\r\n");
    EXPECT_EQ(signUpdateDirectory(dir(), kp.secretKey).error,
              "version.ini nennt kestrelmantika_2-01-003.exe, die Datei fehlt in " + dir().string());
    EXPECT_FALSE(fs::exists(dir() / kManifestFile));
}

}  // namespace
}  // namespace palvorin::maintenance
