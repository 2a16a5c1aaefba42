#pragma once
// "Zusatzfeld(er) anzeigen je Flasche": the additional analysis results
// (work_msc_zusatzfelder) of the displayed crate or farm, shown beside the
// sample grid for the bottle of the grid's current line.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/result.h"
#include "foundation/context.h"
#include "review/review.h"

namespace palvorin::review {

struct AdditionalResult {
    std::string bottle, value, text;  // "Fln", "Wert", "Text"
};

class AdditionalResults {
public:
    explicit AdditionalResults(Review& review) : review_(review) {}

    // The command (and every change of the view selector): the results of
    // the selected crate, of the displayed farm, or of the overview line's
    // batch are read again; the panel is shown when there are some and it
    // was hidden, else hidden.
    void run(foundation::Context& ctx);
    bool visible() const { return visible_; }
    // Showing "Batch" for a farm hides the panel.
    void hide() { visible_ = false; }

    // The results of the current line's analysis (its lfdnr_msc).
    std::vector<AdditionalResult> resultsFor(const db::Value& lfdnrMsc) const;

private:
    Review& review_;
    db::ResultSet rows_;
    std::map<std::string, std::string> texts_;  // Beschreibung by examination code
    bool visible_ = false;
};

}  // namespace palvorin::review
