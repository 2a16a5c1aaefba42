#pragma once
// "MKG-Flaschen aufrücken" and "MSC-Flaschen aufrücken": from a first bottle
// on, every bottle of one side of the chosen crate moves by the same offset
// and the lines are paired anew. Only the operator's own display lines
// change; the shift keeps its scratch rows per user, apart from the checks'.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/context.h"
#include "review/review.h"

namespace palvorin::review {

inline constexpr std::string_view kNoBottleHereText = "Flasche nicht vorhanden, kein Aufrücken an dieser Position möglich.";
inline constexpr std::string_view kSampleCrateViewText = "Aufrückengeht nur innerhalb eines Kastens. Bitte Kasten auswählen.";
inline constexpr std::string_view kAnalysisCrateViewText = "Aufrücken geht nur innerhalb eines Kastens. Bitte Kasten auswählen.";
inline constexpr std::string_view kNotGreaterText = "Neuer Wert muss grösser sein !";

enum class ShiftSide { Sample, Analysis };
// Where the cursor goes after a refusal.
enum class ShiftFocus { None, ViewSelector, Grid, NewNumber, Apply };

class BottleShift {
public:
    BottleShift(foundation::Context& ctx, Review& review) : ctx_(ctx), review_(review) {}

    // Opening for the grid's current line. False when refused (told).
    bool open(ShiftSide side, std::optional<std::int64_t> currentLine, bool onBatchTab);
    bool isOpen() const { return open_; }
    ShiftSide side() const { return side_; }
    std::string title() const;
    long long firstBottle() const { return first_; }
    ShiftFocus focus() const { return focus_; }

    // Enter in the new number, or leaving it: false keeps the cursor there.
    bool checkNewNumber(std::string_view text);
    // "Übernehmen": the shift; false leaves the panel open.
    bool apply(std::string_view text);
    // "Abbrechen".
    void cancel() { open_ = false; }

private:
    bool refuse(std::string_view text, ShiftFocus focus);
    void shift(const std::string& crate, long long offset);

    foundation::Context& ctx_;
    Review& review_;
    bool open_ = false;
    ShiftSide side_ = ShiftSide::Sample;
    long long first_ = 0;
    ShiftFocus focus_ = ShiftFocus::None;
};

}  // namespace palvorin::review
