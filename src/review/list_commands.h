#pragma once
// The commands of the sample list of "Batch" that act on the marked lines or
// on the crate of the current line: remove bottles or whole lines, empty the
// analysis values, give a crate's samples empty analysis bottles, accept the
// information findings. Like every correction they change only the
// operator's own display lines and give them action codes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "foundation/context.h"
#include "review/review.h"

namespace palvorin::review {

inline constexpr std::string_view kUnassignedSamplesText =
    "Es gibt noch Proben, die nicht zugeordnet sind. Diese Proben bitte erst korrigieren";

class ListCommands {
public:
    ListCommands(foundation::Context& ctx, Review& review) : ctx_(ctx), review_(review) {}

    // "Flasche löschen": the marked lines lose their sample bottle; the
    // animal stays without crate, an analysis lives on as a line of its own.
    void deleteBottles(bool onBatchTab);
    // "Zeile löschen": the marked lines go, with their sample and analysis rows.
    void deleteLines(bool onBatchTab);
    // "MSC-Flaschen leeren": the marked lines' analysis values are emptied.
    void emptyAnalyses(bool onBatchTab);
    // "Leerflaschen erzeugen": every sample bottle of the current line's crate
    // without analysis gets an empty one.
    void createEmptyBottles(std::optional<std::int64_t> currentLine);
    // "Grenzwerte bestätigen": the information findings of the current line's
    // block are accepted. False when refused (the grid gets the cursor).
    bool confirmLimits(std::optional<std::int64_t> currentLine, bool onBatchTab);

private:
    bool allowed(bool onBatchTab);
    // The rebuild mode after a command: 0 when it was 8, else 1.
    void modeStep();

    foundation::Context& ctx_;
    Review& review_;
};

}  // namespace palvorin::review
