// Set-up tool of a site.
//   palvorin-admin create-writer --control-file PATH --user NAME [--password-file FILE]
// creates the first writer account with a generated password; the password
// goes only into FILE (new, mode 0600; default beside the control file).
//   palvorin-admin update-keygen --secret-key FILE
// makes the site's update key: the secret key only into FILE (new, 0600),
// the public key's settings line for palvorin.ini on stdout.
//   palvorin-admin sign-update DIR --secret-key FILE
// writes update.manifest and update.manifest.sig over the files of DIR.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "db/connection.h"
#include "foundation/controlfile.h"
#include "foundation/password.h"
#include "foundation/startup.h"
#include "foundation/useradmin.h"
#include "maintenance/manifest.h"
#include "platform/codec.h"

namespace {

using namespace palvorin;

int usage() {
    std::cerr << "Aufruf: palvorin-admin create-writer --control-file PFAD --user NAME [--password-file DATEI]\n"
                 "                      [--database NAME]\n"
                 "       palvorin-admin update-keygen --secret-key DATEI\n"
                 "       palvorin-admin sign-update VERZEICHNIS --secret-key DATEI\n";
    return 2;
}

// Opens the file exclusively: O_EXCL fails if the file already exists, and O_NOFOLLOW fails if the
// path's last part is a symbolic link. So no existing file is overwritten, and mode 0600 applies
// from creation.
bool writeSecretFile(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::cerr << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // A short write counts as failure, and close still runs in that case, so the descriptor is not
    // leaked.
    bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok) std::cerr << path << ": " << std::strerror(errno) << "\n";
    return ok;
}

// The secret key is saved before anything is printed, so the public settings line appears only
// once its secret is on disk; both keys are hex-encoded.
int updateKeygen(const std::string& secretFile) {
    const maintenance::KeyPair kp = maintenance::generateKeyPair();
    if (!writeSecretFile(secretFile, maintenance::toHex(kp.secretKey.data(), kp.secretKey.size()) + "\n")) return 1;
    std::cout << "UPDATE_SCHLUESSEL=" << maintenance::toHex(kp.publicKey.data(), kp.publicKey.size()) << "\n";
    return 0;
}

int signUpdate(const std::string& dir, const std::string& secretFile) {
    try {
        // The release folder is uploaded as a whole: the secret key must not be in it.
        if (std::filesystem::weakly_canonical(secretFile).parent_path() == std::filesystem::weakly_canonical(dir)) {
            std::cerr << secretFile << ": der geheime Schlüssel darf nicht im Release-Verzeichnis liegen\n";
            return 1;
        }
        // An empty result means the file holds no usable key. Read and filesystem errors arrive as
        // exceptions and give status 1.
        const auto key = maintenance::parseSecretKey(platform::readFileBytes(secretFile));
        if (!key) {
            std::cerr << secretFile << ": kein geheimer Update-Schlüssel\n";
            return 1;
        }
        const auto r = maintenance::signUpdateDirectory(dir, *key);
        if (!r.error.empty()) {
            std::cerr << r.error << "\n";
            return 1;
        }
        for (const auto& f : r.files) std::cout << "signiert: " << f << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    // The two key commands need exact argument counts and positions; anything else is treated as
    // create-writer or leads to usage.
    if (command == "update-keygen" && argc == 4 && std::string(argv[2]) == "--secret-key")
        return updateKeygen(argv[3]);
    if (command == "sign-update" && argc == 5 && std::string(argv[3]) == "--secret-key")
        return signUpdate(argv[2], argv[4]);
    if (command != "create-writer") return usage();
    std::map<std::string, std::string> opt;
    // Options come as --name value pairs. A missing value or a word without -- prints usage, and a
    // repeated option keeps its last value.
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (!key.starts_with("--") || i + 1 >= argc) return usage();
        opt[key.substr(2)] = argv[++i];
    }
    if (!opt.count("control-file") || !opt.count("user")) return usage();
    // Only the four known options are accepted.
    for (const auto& [k, v] : opt)
        if (k != "control-file" && k != "user" && k != "password-file" && k != "database") return usage();

    const std::filesystem::path control = opt["control-file"];
    const auto cf = foundation::readControlFileAt(control);
    if (!cf.ok()) {
        std::cerr << cf.error << "\n";
        return 1;
    }
    const std::string user = opt["user"];
    // The default password file sits beside the control file: DIR/x.ctl with user USER gives
    // DIR/USER-passwort.txt.
    const std::string file = opt.count("password-file")
                                 ? opt["password-file"]
                                 : (control.parent_path() / (user + "-passwort.txt")).string();

    const db::ConnectParams p =
        foundation::serverConnectParams(cf.config, opt.count("database") ? opt["database"] : foundation::kDatabaseName);
    try {
        db::Connection conn;
        conn.open(p);
        // An existing user stops the command before any password is generated or file written.
        if (conn.scalar("select count(*) from user_db where User=" + db::q(user)) != "0") {
            std::cerr << "Benutzer " << user << " existiert bereits\n";
            return 1;
        }
        const std::string password = foundation::generatePassword();
        // The password file is written before the account is created, so an account never exists
        // without its saved password. If the write fails, no account is created.
        if (!writeSecretFile(file, "Benutzer: " + user + "\nPasswort: " + password + "\n")) return 1;
        try {
            // If creating the account throws, the password file is removed and the error passes to
            // the outer handler, which prints it and returns 1.
            const int nr = foundation::createWriterAccount(conn, user, password);
            std::cout << "Benutzer " << user << " (Nr " << nr << ") angelegt, Passwort in " << file << "\n";
        } catch (...) {
            ::unlink(file.c_str());
            throw;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
