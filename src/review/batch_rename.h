#pragma once
// "Batch umbenennen": gives the crate (MKG batch) or the analysis batch
// (MSC batch) of the selected overview line a new number, with the panel
// "Umbenennen eines Batches" whose two fields allow one change per command.
#include <optional>
#include <string>

#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/batch_common.h"
#include "review/overview_line.h"

namespace palvorin::review {

// What a panel's button leaves: the panel closed, or shown again.
enum class PanelResult { Closed, KeepOpen };

class BatchRename {
public:
    BatchRename(foundation::Context& ctx, processing::Rebuild& rebuild) : ctx_(ctx), rebuild_(rebuild) {}

    // The panel for the selected line; false when refused or nothing to do.
    bool open(const std::optional<OverviewLine>& line, bool overviewShown);
    bool isOpen() const { return open_; }
    // The panel's title line: farm number, two blanks, AE.
    std::string title() const { return line_.betrieb + "  " + line_.ae; }

    const std::string& crate() const { return crate_; }
    const std::string& batch() const { return batch_; }
    bool crateEnabled() const { return crateEnabled_; }
    bool batchEnabled() const { return batchEnabled_; }
    // Where the focus goes when the panel opens.
    bool focusOnCrate() const { return aboveZero(line_.kasten); }

    // Typing in one field leaves the other one unchanged and disabled.
    void typeCrate(std::string text);
    void typeBatch(std::string text);

    // "Übernehmen".
    PanelResult apply();
    // "Abbrechen".
    void cancel() { open_ = false; }

    // The case the last "Übernehmen" worked out (0..7).
    int renameCase() const { return case_; }

private:
    class Run;
    PanelResult refuse(std::string_view text);

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
    bool open_ = false;
    OverviewLine line_;
    std::string crate_, batch_;
    bool crateEnabled_ = false, batchEnabled_ = false;
    bool crateTyped_ = false, batchTyped_ = false;
    int case_ = 0;
};

}  // namespace palvorin::review
