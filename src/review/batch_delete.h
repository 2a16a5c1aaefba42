#pragma once
// "Batch löschen": the panel "Löschen Batches" with its three boxes "MKG",
// "MSC" and "Alle Batches des Betriebes", and the six choices they make:
// a crate, a batch, both, or every crate and/or batch of the line's block.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/batch_rename.h"
#include "review/overview_line.h"

namespace palvorin::review {

struct CheckBox {
    bool checked = false;
    bool enabled = true;
};

class BatchDelete {
public:
    BatchDelete(foundation::Context& ctx, processing::Rebuild& rebuild) : ctx_(ctx), rebuild_(rebuild) {}

    // The panel for the selected line; false when refused.
    bool open(const std::optional<OverviewLine>& line, bool overviewShown);
    bool isOpen() const { return open_; }
    std::string title() const { return line_.betrieb + "  " + line_.ae; }

    const CheckBox& mkg() const { return mkg_; }
    const CheckBox& msc() const { return msc_; }
    const CheckBox& all() const { return all_; }
    void clickMkg(bool checked);
    void clickMsc(bool checked);
    void clickAll(bool checked);

    // 1 MKG, 2 MSC, 3 both, 4 MKG and all, 5 MSC and all, 6 all three; 0 invalid.
    int choice() const;

    // "OK": asks, deletes, keeps the overview's order and line.
    PanelResult ok();
    // "Abbrechen".
    void cancel();

private:
    struct Deferred;
    void allByLines();
    bool question(int choice);
    void run(int choice, Deferred& later);
    bool deleteCrate(const std::string& block, const std::string& kasten, Deferred& later);
    void deleteAllCrates(const std::string& block);
    void farmRowCheck(const std::string& block, Deferred& later);
    void blockRemoval(const std::string& block, Deferred& later);
    void crateCheck(const std::string& block, Deferred& later);
    void followUpMark(const std::string& block, Deferred& later);
    void deleteBatchesOfCrates(const std::string& block, bool fallback, Deferred& later);
    void markBlock(const std::string& block);
    void finish();

    foundation::Context& ctx_;
    processing::Rebuild& rebuild_;
    bool open_ = false;
    OverviewLine line_;
    CheckBox mkg_, msc_, all_;
};

}  // namespace palvorin::review
