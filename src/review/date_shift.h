#pragma once
// "Prüfdatum MKG-Seite ändern": shifts the test dates of the displayed
// block's samples by a whole number of days.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/context.h"
#include "review/dates.h"
#include "review/display.h"

namespace palvorin::review {

inline constexpr std::string_view kSaveFirstText =
    "Wenn Sie vorher bereits Änderungen vorgenommen haben, diese bitte erst speichern.";
inline constexpr std::string_view kBadOffsetText = "Ungültiger Zahlenwert, nur von -99 bis (+)99 erlaubt";

// One update of the shift: the samples of a block carrying a date move to another.
struct DateMove {
    std::string block;
    Date from, to;
};

// The updates for the dated display lines (block, DD.MM.YYYY) in display
// order: each date once, moved by the offset, ordered so that no row is
// moved twice; lines without a valid date are passed over.
std::vector<DateMove> shiftPlan(const std::vector<std::pair<std::string, std::string>>& datedLines, int offset);

class DateShift {
public:
    DateShift(foundation::Context& ctx, SampleDisplay& display) : ctx_(ctx), display_(display) {}

    // Opening for the grid's current line; false (told) for a reader or without a display.
    bool open(const std::string& currentPrd);
    bool isOpen() const { return open_; }
    const std::string& currentDate() const { return current_; }
    const std::string& offset() const { return offset_; }
    const std::string& newDate() const { return newDate_; }

    // Every change of the offset field (at most three characters).
    void setOffset(std::string text);
    // "Übernehme Tage": shifts, then builds the display again.
    void take();
    // "Abbrechen".
    void cancel() { open_ = false; }

private:
    foundation::Context& ctx_;
    SampleDisplay& display_;
    bool open_ = false;
    std::string current_, offset_, newDate_;
};

}  // namespace palvorin::review
