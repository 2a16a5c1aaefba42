#pragma once
// The panel "Probedaten ändern": corrects the sample side of one display
// line (bottle, ear tag, stall number, yield, crate, sample mark, milking
// code). A new bottle or crate moves the sample there and pairs it with the
// analysis found at its new place; the analysis it leaves stays behind as an
// analysis-only line. Only the operator's display changes; the write-back
// carries it into work_mkg.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/context.h"
#include "review/review.h"
#include "review/typed_values.h"

namespace palvorin::review {

inline constexpr std::string_view kNoBottleText = "Flasche kann nicht erzeugt werden !";
inline constexpr std::string_view kMarkWrongText = "Prüfkennzeichen falsch";
inline constexpr std::string_view kStallText = "Stallnr nicht korrekt, bitte nur Ziffern eingeben";
inline constexpr std::string_view kEarTagMissingText = "Ohrmarke fehlt";
inline constexpr std::string_view kYieldMissingText = "Milchmenge fehlt, aber Flasche vorhanden";
inline constexpr std::string_view kCrateMissingText = "Kasten fehlt";
inline constexpr std::string_view kBottleTakenText = "Flasche bereits vorhanden !";
inline constexpr std::string_view kCrateUnknownText = "Kasten in diesem Betrieb nicht vorhanden";
inline constexpr std::string_view kBottleElsewhereText = "Flasche in anderem Kasten bereits vorhanden !!";

// "Die Flaschennummer {number} ist größer als die Vorgabe der Kastengrösse {crate size}".
std::string bottleTooLargeText(std::string_view bottle, long long crateSize);

// The fields of the panel; Apply and Cancel are its two buttons.
enum class SampleField { None, Bottle, EarTag, Stall, Yield, Crate, Mark, Frequency, Apply, Cancel };
enum class NavKey { Up, Down, Enter };

struct SampleFields {
    std::string bottle, earTag, stall, yield, crate, frequency;
    int mark = 0;  // position in the list of sample marks
};

class SampleChange {
public:
    SampleChange(foundation::Context& ctx, Review& review) : ctx_(ctx), review_(review) {}

    // Opening for the grid's current line. False when refused (told).
    bool open(std::optional<std::int64_t> zaehler, bool onBatchTab);
    bool isOpen() const { return open_; }

    const SampleFields& old() const { return old_; }
    SampleFields& fields() { return new_; }
    const SampleFields& fields() const { return new_; }

    // The list of sample marks: "{Nr} {Text}" for the marks 0 to 4.
    const std::vector<std::string>& marks() const { return marks_; }
    // "Prüf-Kz ändern": the list read again.
    void reloadMarks();
    // A mark chosen in the list; above 0 the bottle, yield and crate fields are disabled.
    void chooseMark(int mark);
    bool sampleFieldsEnabled() const { return new_.mark == 0; }

    // Where the cursor goes (after a step or a refused apply).
    SampleField focus() const { return focus_; }

    // The bottle field on Enter, when full or emptied: false keeps the cursor there.
    bool checkBottle();
    // The yield field on Enter or when full: tenths, range questions.
    void checkYield();

    // "Übernehmen": the checks, the change, the display reloaded. False
    // leaves the panel open with the cursor on the field named by focus().
    bool apply();
    // "Abbrechen": closes and reloads the display.
    void cancel();

    // The field the cursor moves to from a field by a key (panel navigation).
    static SampleField navigate(SampleField from, NavKey key, bool sampleFieldsEnabled);

private:
    bool refuse(std::string_view text, SampleField field);
    bool checks();
    bool changeDisplay(const db::ResultSet& line);
    bool move(const db::ResultSet& line, long long bottle);
    void close();

    foundation::Context& ctx_;
    Review& review_;
    EntryLimits limits_;
    bool open_ = false;
    std::int64_t zaehler_ = 0;
    SampleFields old_, new_;
    std::vector<std::string> marks_;
    SampleField focus_ = SampleField::None;
    bool yieldChecked_ = false;
};

}  // namespace palvorin::review
