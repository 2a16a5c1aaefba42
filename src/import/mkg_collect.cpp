// Collection of the sample import: settled source files move into "\work"
// under a reserved stem, each recorded in the journal before it moves.
#include "db/connection.h"
#include "foundation/directories.h"
#include "foundation/text.h"
#include "import/collect.h"
#include "import/files.h"
#include "import/mkg_run.h"

namespace palvorin::import {

// Returns true only when at least one file reached "\work" in this call; run() also checks for
// files an earlier run left there, so false alone does not end the import.
bool MkgRun::collect(int kind) {
    const auto rows = foundation::readDirectories(ctx_.db, kind);
    // Without a directory row for the kind, nothing is listed or moved and the failure is logged
    // under the kind number.
    if (rows.empty()) {
        ctx_.log.write(0, 110, 0, "", std::to_string(kind), mkg_text::NoDirectory, "");
        return false;
    }
    const auto candidates = listSourceFiles(
        ctx_, rows, [](const foundation::DirectoryRow& r, std::vector<foundation::SkippedEntry>* skipped) {
            return foundation::sourceFiles(r, skipped);
        });
    const auto files = settledFiles(ctx_, candidates, settleSeconds(ctx_.db));
    const std::string date = foundation::localTimeText(ctx_.now(), "%Y%m%d");
    int collected = 0;
    for (const auto& file : files) {
        // The stem is the eight-digit date plus the reserved block number padded to six digits,
        // e.g. block 42 gives "…000042", 14 characters, the length stemOf later cuts back from the
        // work name.
        const std::string stem = date + foundation::zeroPad(6, std::to_string(reserveBlockNumber(ctx_.db)));
        const std::string workName = stem + ".mkg";
        const std::string name = file.path.filename().string();
        // The journal row exists before the move, so a run killed mid-move leaves a row that
        // recover() can settle; a failed move removes it again.
        journal_.add(workName, journal_kind::Samples, file.path);
        if (moveFile(file.path, work_ / workName) == MoveOutcome::Moved) {
            journal_.setStage(workName, FileStage::InWork);
            ctx_.log.write(1, 110, 0, stem + ".mkg ", foundation::logPath(file.directory), name, "");
            ++collected;
            // One checkpoint per moved file, after its journal stage is InWork.
            checkpoint("mkg:collected");
        } else {
            journal_.remove(workName);
            ctx_.log.write(0, 110, 0, stem + ".mkg ", foundation::logPath(file.directory), name, mkg_text::MoveFailed);
        }
    }
    result_.counters.files = collected;
    counters();
    return collected > 0;
}

}  // namespace palvorin::import
