// The file transfer over libcurl (FTP, explicit TLS).
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "maintenance/settings.h"
#include "maintenance/transfer.h"

namespace palvorin::maintenance {

namespace {

void globalInit() {
    static std::once_flag once;
    // call_once makes the global init run once per process, even if transfers are created on
    // several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlTransfer : public FileTransfer {
public:
    explicit CurlTransfer(const UpdateSettings& s) : settings_(s) { globalInit(); }
    ~CurlTransfer() override { closeHandle(); }

    // A null listener is replaced by the built-in none_, so listener_ is never null in the calls
    // below.
    void setListener(TransferListener* l) override { listener_ = l ? l : &none_; }

    // The handle is kept across connect calls. A failed probe closes it, so the next connect
    // starts with a new one.
    bool connect() override {
        if (!handle_) handle_ = curl_easy_init();
        if (!handle_) {
            listener_->error("libcurl cannot start");
            listener_->connectionFailed();
            return false;
        }
        // Clearing the folder makes the probe and later URLs start at the server root.
        folder_.clear();
        if (!perform(baseUrl() + "/", Kind::Probe)) {
            closeHandle();
            listener_->connectionFailed();
            return false;
        }
        connected_ = true;
        listener_->connected();
        return true;
    }

    bool isConnected() const override { return connected_; }

    // The folder is set first because folderUrl reads it. If not connected or the probe fails, it
    // is put back and the failure is reported.
    bool changeDir(const std::string& folder) override {
        const std::string before = folder_;
        folder_ = folder;
        if (connected_ && perform(folderUrl(), Kind::Probe)) return true;
        folder_ = before;
        listener_->operationFailed("ChangeDir");
        return false;
    }

    std::optional<std::vector<std::string>> list() override {
        std::string text;
        // The sink lives only for this call. Afterwards onWrite finds no sink and aborts any body
        // data.
        sink_ = [&text](const char* data, std::size_t n) {
            text.append(data, n);
            return true;
        };
        const bool ok = connected_ && perform(folderUrl(), Kind::List);
        sink_ = nullptr;
        if (!ok) {
            listener_->operationFailed("List");
            return std::nullopt;
        }
        std::vector<std::string> names;
        std::size_t pos = 0;
        // Lines are split on '\n' with a trailing '\r' removed, and only the part after the last
        // '/' is kept. For example, "dir/a.zip\r\nb.zip\n" gives {"a.zip","b.zip"}.
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            if (nl == std::string::npos) nl = text.size();
            std::string name = text.substr(pos, nl - pos);
            pos = nl + 1;
            if (!name.empty() && name.back() == '\r') name.pop_back();
            // Some servers answer NLST with paths.
            if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
            if (!name.empty()) names.push_back(name);
        }
        return names;
    }

    bool download(const std::string& remote, const std::filesystem::path& local) override {
        // An existing file is truncated. A new one gets mode 0600, and O_NOFOLLOW makes the open
        // fail when the last path component is a symlink.
        const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            listener_->error(local.string() + ": " + std::strerror(errno));
            listener_->operationFailed("Download");
            return false;
        }
        int writeError = 0;
        // Partial writes are continued and EINTR is retried. A zero-byte write counts as ENOSPC.
        // Returning false makes onWrite return 0, and libcurl then ends the transfer with an
        // error.
        sink_ = [fd, &writeError](const char* data, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, data, n);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    writeError = w < 0 ? errno : ENOSPC;
                    return false;
                }
                data += w;
                n -= std::size_t(w);
            }
            return true;
        };
        received_ = 0;
        listener_->transferStarted();
        // The remote name is escaped as a single segment, so a '/' inside it is escaped too.
        bool ok = connected_ && perform(folderUrl() + escape(remote), Kind::Download);
        sink_ = nullptr;
        listener_->transferStopped();
        // fsync runs only after a good transfer. The descriptor is always closed, and a failure of
        // either makes the download fail.
        if (ok && ::fsync(fd) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        if (writeError) listener_->error(local.string() + ": " + std::strerror(writeError));
        if (!ok) listener_->operationFailed("Download");
        return ok;
    }

    void disconnect() override {
        const bool was = connected_;
        // The event goes out only if a connection was open.
        closeHandle();  // sends QUIT on the open connection
        if (was) listener_->disconnected();
    }

private:
    enum class Kind { Probe, List, Download };

    void closeHandle() {
        if (handle_) curl_easy_cleanup(handle_);
        handle_ = nullptr;
        connected_ = false;
    }

    std::string escape(const std::string& s) const {
        // Returns an empty string when libcurl cannot escape the text.
        char* e = curl_easy_escape(handle_, s.c_str(), int(s.size()));
        std::string out = e ? e : "";
        curl_free(e);
        return out;
    }

    std::string baseUrl() const {
        const bool v6 = settings_.host.find(':') != std::string::npos;
        return "ftp://" + (v6 ? "[" + settings_.host + "]" : settings_.host) + ":" + std::to_string(settings_.port);
    }

    std::string folderUrl() const {
        // Empty segments are skipped and each one is escaped. For example, folder "/a b//c" gives
        // base + "/a%20b/c/", and an empty folder gives base + "/". The trailing slash makes
        // libcurl treat the URL as a directory.
        std::string url = baseUrl() + "/";
        std::size_t pos = 0;
        while (pos <= folder_.size()) {
            std::size_t slash = folder_.find('/', pos);
            if (slash == std::string::npos) slash = folder_.size();
            if (slash > pos) url += escape(folder_.substr(pos, slash - pos)) + "/";
            pos = slash + 1;
        }
        return url;
    }

    static std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* self) {
        auto* t = static_cast<CurlTransfer*>(self);
        const std::size_t n = size * count;
        // Returning anything other than n makes libcurl stop the transfer with a write error.
        if (!t->sink_ || !t->sink_(data, n)) return 0;
        return n;
    }

    static int onProgress(void* self, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* t = static_cast<CurlTransfer*>(self);
        // Only downloads report progress, and only when the count has changed. A total of 0 means
        // it is unknown. Returning 0 lets the transfer go on.
        if (t->kind_ == Kind::Download && now > 0 && std::uint64_t(now) != t->received_) {
            t->received_ = std::uint64_t(now);
            t->listener_->packetReceived(t->received_, total > 0 ? std::uint64_t(total) : 0);
        }
        return 0;
    }

    bool perform(const std::string& url, Kind kind) {
        // One handle serves probe, list and download, so every option a kind depends on is set on
        // each call, both ways. A probe requests no body and a list asks for names only.
        CURL* h = handle_;
        kind_ = kind;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, settings_.password.c_str());
        // With requireTls the transfer fails without TLS. Otherwise TLS is tried and plain FTP is
        // accepted.
        curl_easy_setopt(h, CURLOPT_USE_SSL, settings_.requireTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
        if (!settings_.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings_.caFile.c_str());
        // "-" selects active mode on the default address. nullptr selects passive mode.
        curl_easy_setopt(h, CURLOPT_FTPPORT, settings_.activeMode ? "-" : nullptr);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, 20000L);
        curl_easy_setopt(h, CURLOPT_FTP_RESPONSE_TIMEOUT, 60L);
        // A stalled transfer ends after a minute below one byte per second.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
        curl_easy_setopt(h, CURLOPT_NOBODY, kind == Kind::Probe ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, kind == Kind::List ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlTransfer::onWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        // The error buffer is on the stack, so it is unset after the call to keep the handle from
        // holding a pointer to it.
        char errbuf[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
        const CURLcode rc = curl_easy_perform(h);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        if (rc == CURLE_OK) return true;
        // The detailed libcurl text is preferred. The generic code text is used only when the
        // buffer is empty.
        listener_->error(*errbuf ? errbuf : curl_easy_strerror(rc));
        return false;
    }

    UpdateSettings settings_;
    TransferListener none_;
    TransferListener* listener_ = &none_;
    CURL* handle_ = nullptr;
    bool connected_ = false;
    std::string folder_;
    Kind kind_ = Kind::Probe;
    std::uint64_t received_ = 0;
    // Set only during list and download. Any other body data is rejected by onWrite.
    std::function<bool(const char*, std::size_t)> sink_;
};

}  // namespace

std::unique_ptr<FileTransfer> makeCurlTransfer(const UpdateSettings& settings) {
    return std::make_unique<CurlTransfer>(settings);
}

}  // namespace palvorin::maintenance
