// palvorin-admin as a site uses it to make its update key and sign a release.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "maintenance/manifest.h"
#include "platform/codec.h"
#include "temp_dir.h"

namespace palvorin {
namespace {

namespace fs = std::filesystem;

// The admin binary runs through the shell with stdout and stderr both going to `out`. The result
// is the exit status, or -1 when the process did not exit normally.
int admin(const std::string& args, const fs::path& out) {
    const std::string cmd = std::string("'") + PALVORIN_ADMIN_BIN + "' " + args + " >'" + out.string() + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

class AdminUpdateTest : public test::TempDirTest {};

TEST_F(AdminUpdateTest, KeyOnceThenSignAReleaseTheStationAccepts) {
    const fs::path secret = dir() / "update-key.secret", rel = dir() / "release", out = dir() / "out.txt";
    ASSERT_EQ(admin("update-keygen --secret-key '" + secret.string() + "'", out), 0);
    struct stat st {};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    // Only the owner may read and write the secret key file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string line = platform::readFileBytes(out);
    ASSERT_TRUE(line.starts_with("UPDATE_SCHLUESSEL=")) << line;
    // The 18 characters skipped are the prefix "UPDATE_SCHLUESSEL=", and the rest must parse as a
    // public key.
    const auto key = maintenance::parsePublicKey(line.substr(18));
    ASSERT_TRUE(key);
    // A second key never overwrites the first.
    EXPECT_EQ(admin("update-keygen --secret-key '" + secret.string() + "'", out), 1);

    fs::create_directory(rel);
    // The release folder holds a version.ini with CR LF lines that names the SQL file written next
    // to it.
    std::ofstream(rel / "version.ini", std::ios::binary) << "[palvorin]\r\nsql=palvorin_1-09-026.sql\r\n";
    std::ofstream(rel / "palvorin_1-09-026.sql", std::ios::binary) << "select 1;\n";
    // Signing writes the manifest and the signature file into the release folder, and both must
    // verify against the printed public key.
    ASSERT_EQ(admin("sign-update '" + rel.string() + "' --secret-key '" + secret.string() + "'", out), 0);
    EXPECT_TRUE(maintenance::verifyManifest(platform::readFileBytes(rel / maintenance::kManifestFile),
                                            platform::readFileBytes(rel / maintenance::kSignatureFile), *key));

    // The secret key inside the folder that gets uploaded is refused.
    fs::copy_file(secret, rel / "k.secret");
    // Signing fails with status 1 when the secret key lies inside the release folder.
    EXPECT_EQ(admin("sign-update '" + rel.string() + "' --secret-key '" + (rel / "k.secret").string() + "'", out), 1);
}

}  // namespace
}  // namespace palvorin
