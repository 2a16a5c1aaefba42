// Temporary files of an export run and their renaming into place.
#include "export/staging.h"

#include <algorithm>

namespace palvorin::exporting {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".exporttmp";
}

// After release() temps_ is empty, so the released files survive for the run journal. Before that,
// every created temporary file is removed here.
Staging::~Staging() {
    for (const auto& t : temps_) ops_.remove(t);
}

// Example: "out/a.ads" gives "out/.a.ads.exporttmp". It stays in the same folder, so publish only
// renames within a folder.
fs::path Staging::tempFor(const fs::path& target) {
    return target.parent_path() / ("." + target.filename().string() + std::string(kSuffix));
}

// At least one character must lie between the leading dot and the suffix, so ".exporttmp" alone is
// not treated as temporary.
bool Staging::isTemp(const fs::path& file) {
    const std::string n = file.filename().string();
    return n.size() > kSuffix.size() + 1 && n.front() == '.' && n.ends_with(kSuffix);
}

// Re-opening takes the target out of the finished list until done() is called again, so a
// half-rewritten file is never handed to publish.
std::unique_ptr<OutFile> Staging::open(const fs::path& target) {
    const fs::path temp = tempFor(target);
    std::erase_if(files_, [&](const StagedFile& f) { return f.target == target; });
    temps_.insert(temp);
    return ops_.create(temp);
}

// A target finished again moves to the end of the order.
void Staging::done(const fs::path& target) {
    std::erase_if(files_, [&](const StagedFile& f) { return f.target == target; });
    files_.push_back({tempFor(target), target});
}

// The source must already be closed and finished; its whole content is read into memory and staged
// as a new target.
void Staging::copy(const fs::path& stagedTarget, const fs::path& target) {
    const std::string bytes = ops_.read(tempFor(stagedTarget));
    auto out = open(target);
    out->write(bytes);
    out->close();
    done(target);
}

void Staging::drop(const fs::path& target) {
    const fs::path temp = tempFor(target);
    std::erase_if(files_, [&](const StagedFile& f) { return f.target == target; });
    ops_.remove(temp);
    temps_.erase(temp);
}

bool Staging::staged(const fs::path& target) const {
    return std::any_of(files_.begin(), files_.end(), [&](const StagedFile& f) { return f.target == target; });
}

std::vector<StagedFile> Staging::release() {
    temps_.clear();
    return files_;
}

// A missing temporary file counts as already renamed, so publish can be repeated after an
// interruption. afterEach runs for every file, including skipped ones, and each folder is synced
// once, after all renames.
void Staging::publish(FileOps& ops, const std::vector<StagedFile>& files, const std::function<void()>& afterEach) {
    std::set<fs::path> dirs;
    for (const auto& f : files) {
        if (ops.exists(f.temp)) ops.rename(f.temp, f.target);
        dirs.insert(f.target.parent_path());
        if (afterEach) afterEach();
    }
    for (const auto& d : dirs) ops.syncFolder(d);
}

// A folder that cannot be read is skipped via ec. Only names matching isTemp are removed.
void Staging::removeLeftovers(FileOps& ops, const std::vector<fs::path>& dirs) {
    for (const auto& d : dirs) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(d, ec))
            if (isTemp(e.path())) ops.remove(e.path());
    }
}

}  // namespace palvorin::exporting
