#pragma once
// The file transfer of the live update: connect, change folder, list,
// download, disconnect. Each operation returns its outcome; what happens on
// the way is reported to a listener (the progress list and the messages).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::maintenance {

struct UpdateSettings;

class TransferListener {
public:
    virtual ~TransferListener() = default;
    virtual void connected() {}
    virtual void disconnected() {}
    virtual void transferStarted() {}
    virtual void transferStopped() {}
    virtual void packetReceived(std::uint64_t /*received*/, std::uint64_t /*total*/) {}
    // An operation ("ChangeDir", "List", "Download") failed.
    virtual void operationFailed(std::string_view /*operation*/) {}
    virtual void connectionFailed() {}
    // The transfer's own error text (the server's or the library's).
    virtual void error(std::string_view /*text*/) {}
};

class FileTransfer {
public:
    virtual ~FileTransfer() = default;
    virtual void setListener(TransferListener* listener) = 0;
    virtual bool connect() = 0;
    virtual bool isConnected() const = 0;
    virtual bool changeDir(const std::string& folder) = 0;
    // The entry names of the current folder; nullopt when listing failed.
    virtual std::optional<std::vector<std::string>> list() = 0;
    // Writes the remote file of the current folder to local (created or
    // truncated). On failure local may hold a part of it.
    virtual bool download(const std::string& remote, const std::filesystem::path& local) = 0;
    virtual void disconnect() = 0;
};

using TransferFactory = std::function<std::unique_ptr<FileTransfer>(const UpdateSettings&)>;

// FTP through libcurl: explicit TLS required unless the settings allow plain
// FTP; active data connections unless they ask for passive ones.
std::unique_ptr<FileTransfer> makeCurlTransfer(const UpdateSettings& settings);

}  // namespace palvorin::maintenance
