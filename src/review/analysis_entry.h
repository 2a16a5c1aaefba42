#pragma once
// Analysis values typed by hand on "Batch": the panel "Erfassen einer neuen
// Flasche für" gives a sample bottle of the chosen crate the values the
// analyser did not deliver, the panel "Ändern der Inhaltstoffe einer
// Flasche" changes the values of the current line. Both change only the
// operator's display (codes "I" and "A"); the write-back stores them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/context.h"
#include "review/review.h"
#include "review/typed_values.h"

namespace palvorin::review {

inline constexpr std::string_view kChooseCrateText = "Es muss ein Batch ausgwählt werden";
inline constexpr std::string_view kNumberMissingText = "Nummer fehlt, bitte eingeben oder Vorgang Abbrechen";
inline constexpr std::string_view kNoSampleBottleText = "Flaschen-Nummer auf Gegenseite nicht vorhanden";
inline constexpr std::string_view kLineGoneText = "Flaschen-Nummer konnte nicht gefunden werden";
inline constexpr std::string_view kPhLimitsText = "PH-Wert ausserhalb der zulässigen Grenzen, bitte ändern";
inline constexpr std::string_view kUnsavedBottleQuestion =
    "Letzte Flasche ist noch nicht gespeichert.\rMöchten Sie zur Eingabe zurückkehren (J/N) ?";

enum class AnalysisField { None, Bottle, Fat, Protein, Lactose, Cells, Urea, Ph, Comment, Apply, Close };

// The fields as typed: percentages and pH with or without their comma.
struct AnalysisFields {
    std::string bottle, fat, protein, lactose, cells, urea, ph, comment;
};

// The values to store: the display's texts ("4.12"), the pH only when typed.
struct AnalysisValues {
    std::string fat, protein, lactose, cells, urea;
    std::optional<std::string> ph;
};

// Checks in the panels' order; the message and its field when one fails.
struct FieldFailure {
    std::string text;
    AnalysisField field;
};
std::optional<FieldFailure> checkAnalysisFields(const AnalysisFields& f, const EntryLimits& limits, bool withBottle);
// The values of fields that passed the checks.
AnalysisValues analysisValues(const AnalysisFields& f);

// "Erfassen einer neuen Flasche für".
class NewBottleEntry {
public:
    NewBottleEntry(foundation::Context& ctx, Review& review) : ctx_(ctx), review_(review) {}

    // "MSC-Flasche einfügen": only with a crate chosen in the view selector.
    bool open(bool onBatchTab);
    bool isOpen() const { return open_; }
    // The crate in the panel's title.
    const std::string& crate() const { return crate_; }
    // Characters the bottle field takes: the digits of the crate size.
    int bottleWidth() const;

    AnalysisFields& fields() { return fields_; }
    AnalysisField focus() const { return focus_; }

    // The bottle field on Enter or when full: false keeps the cursor there.
    bool checkBottle();
    // "Übernehmen": stores one bottle and stays open for the next. False
    // when a check failed (the cursor goes to focus()).
    bool store();
    // "Schliessen": false when the operator returns to an unsaved bottle.
    bool close();

private:
    bool refuse(std::string_view text, AnalysisField field);
    // True (told) when the bottle has analysis values in the display already.
    bool measured(long long bottle);

    foundation::Context& ctx_;
    Review& review_;
    EntryLimits limits_;
    bool open_ = false;
    std::string crate_;
    AnalysisFields fields_;
    AnalysisField focus_ = AnalysisField::None;
};

// "Ändern der Inhaltstoffe einer Flasche".
class AnalysisChange {
public:
    AnalysisChange(foundation::Context& ctx, Review& review) : ctx_(ctx), review_(review) {}

    // "MSC-Flasche ändern" on the grid's current line.
    bool open(std::optional<std::int64_t> zaehler, bool onBatchTab);
    bool isOpen() const { return open_; }
    const std::string& crate() const { return crate_; }

    AnalysisFields& fields() { return fields_; }
    AnalysisField focus() const { return focus_; }

    // "Übernehmen": false when a check failed or the line is gone.
    bool store();
    // "Abbrechen".
    void cancel();

private:
    foundation::Context& ctx_;
    Review& review_;
    EntryLimits limits_;
    bool open_ = false;
    std::int64_t zaehler_ = 0;
    std::string crate_;
    AnalysisFields fields_;
    AnalysisField focus_ = AnalysisField::None;
};

}  // namespace palvorin::review
