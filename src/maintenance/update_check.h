#pragma once
// The live update: the check at a writer's login and behind "&D". It reads
// the recorded versions, fetches "version.ini" from the download server,
// downloads what differs, runs a new database script and prepares the
// replacement of program files after the program ends. Nothing is run or
// installed that the site's update key did not sign.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "foundation/context.h"
#include "maintenance/manifest.h"
#include "maintenance/progress.h"
#include "maintenance/replacement.h"
#include "maintenance/settings.h"
#include "maintenance/sql_script.h"
#include "maintenance/transfer.h"
#include "maintenance/version_file.h"

namespace palvorin::maintenance {

struct UpdateEnv {
    std::filesystem::path programFile;      // the running program; its folder takes the downloads
    std::filesystem::path controlDir;       // holds mysqllab.ini
    db::ConnectParams database;             // the station's server, for the script client
    std::vector<std::string> restartArgs;   // arguments of the program started after a replacement
    std::vector<std::filesystem::path> clientSearchPath = pathFolders();
    pid_t pid = ::getpid();                 // the process the helper waits for

    std::filesystem::path programDir() const { return programFile.parent_path(); }
};

class UpdateCheck : private TransferListener {
public:
    enum class Trigger { Login, Button };

    UpdateCheck(UpdateEnv env, UpdateSettingsResult settings, ProgressList& list, UpdateOnExit& onExit,
                TransferFactory factory = makeCurlTransfer);
    ~UpdateCheck() override;
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Runs the check. When program files were prepared it sets the
    // update-on-exit flag and throws foundation::Terminate to end the program.
    void run(foundation::Context& ctx, Trigger trigger);

private:
    enum class Kind { Capture, Program, Script };
    struct Pending {
        Kind kind;
        OfferedFile file;
    };
    enum class Fetch { Ok, Failed, Refused };

    void check(foundation::Context& ctx, Trigger trigger);
    bool settingsUsable(foundation::Context& ctx, Trigger trigger);
    void finishReplacement(foundation::Context& ctx);
    bool fetchManifest(foundation::Context& ctx);
    Fetch fetch(foundation::Context& ctx, const std::string& name);
    std::optional<std::string> downloadText(const std::string& name);
    bool runDatabaseScript(foundation::Context& ctx, const OfferedFile& script);
    void prepareReplacement(foundation::Context& ctx, const std::vector<Pending>& programs);
    void discard(const std::vector<Pending>& pending);
    std::filesystem::path partName(const std::string& name) const;
    void removeStaleParts();
    bool reservedName(const std::string& name) const;
    void endSession();

    // TransferListener
    void connected() override;
    void disconnected() override;
    void transferStarted() override;
    void transferStopped() override;
    void packetReceived(std::uint64_t received, std::uint64_t total) override;
    void operationFailed(std::string_view operation) override;
    void connectionFailed() override;
    void error(std::string_view text) override;

    UpdateEnv env_;
    UpdateSettingsResult settings_;
    ProgressList& list_;
    UpdateOnExit& onExit_;
    TransferFactory factory_;
    std::unique_ptr<FileTransfer> transfer_;
    foundation::Operator* op_ = nullptr;  // of the running check
    bool running_ = false;
    PublicKey key_{};
    Manifest manifest_;
};

}  // namespace palvorin::maintenance
