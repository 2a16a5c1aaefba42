#pragma once
// Files of a run written under temporary names beside their targets and
// renamed into place only once the run is committed: until then nothing is
// under a final name, and a stopped run leaves only temporary files, which
// the next run removes.
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "export/file_ops.h"

namespace palvorin::exporting {

struct StagedFile {
    std::filesystem::path temp;
    std::filesystem::path target;
};

class Staging {
public:
    explicit Staging(FileOps& ops) : ops_(ops) {}
    // Removes every temporary file not handed over with release().
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // ".{name}.exporttmp" in the target's folder.
    static std::filesystem::path tempFor(const std::filesystem::path& target);
    static bool isTemp(const std::filesystem::path& file);

    // Creates the temporary file of a target (again, when it was staged
    // before). Close it, then call done().
    std::unique_ptr<OutFile> open(const std::filesystem::path& target);
    void done(const std::filesystem::path& target);
    // Stages a copy of a finished staged file under another target.
    void copy(const std::filesystem::path& stagedTarget, const std::filesystem::path& target);
    // Drops a target (its temporary file is removed).
    void drop(const std::filesystem::path& target);
    bool staged(const std::filesystem::path& target) const;

    // The finished files in the order they were staged.
    const std::vector<StagedFile>& files() const { return files_; }
    // The temporary files now belong to the caller (the run journal).
    std::vector<StagedFile> release();

    // Renames each temporary file that still exists into place (a missing one
    // was renamed before), then syncs the folders.
    static void publish(FileOps& ops, const std::vector<StagedFile>& files,
                        const std::function<void()>& afterEach = {});
    // Removes temporary files left in these folders by a stopped run.
    static void removeLeftovers(FileOps& ops, const std::vector<std::filesystem::path>& dirs);

private:
    FileOps& ops_;
    std::vector<StagedFile> files_;
    std::set<std::filesystem::path> temps_;  // created and not released
};

}  // namespace palvorin::exporting
