// Analysis values typed by hand: the new-bottle and the change panel.
#include "review/analysis_entry.h"

#include "db/literal.h"
#include "review/sample_change.h"
#include "review/staging.h"

namespace palvorin::review {

using db::n;
using db::q;
using foundation::MessageKind;

namespace {

// Only blanks are removed; tabs and other whitespace stay.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The next free running number of konst for a new analysis line, taken at
// once so that no other session can hand it out again.
std::int64_t reserveRunningNumber(db::Connection& db) {
    // MySQL's LAST_INSERT_ID(expr) keeps the incremented value per connection, so the select reads
    // this session's number even when other sessions update konst meanwhile. The number before the
    // increment is returned: LfdInsert 500 becomes 501 and 500 is handed out.
    db.execute("update konst set LfdInsert=LAST_INSERT_ID(LfdInsert+1)");
    return std::stoll(db.scalar("select LAST_INSERT_ID()")) - 1;
}

// "{bottle}/{fat}/…/{pH};" of a line or of the values typed.
std::string valueList(std::initializer_list<std::string_view> values) {
    std::string s;
    // Values are joined with "/" and closed by ";": {"3", "4.12"} gives "3/4.12;", and an empty
    // list gives just ";".
    for (auto v : values) s += (s.empty() ? "" : "/") + std::string(v);
    return s + ";";
}

}  // namespace

// The first failing field wins, in the order bottle, fat, protein, lactose, cells, urea, pH. A
// field whose text the parsers reject counts as not entered. The bottle is only checked for the
// new-bottle panel, because the change panel does not type it anew.
std::optional<FieldFailure> checkAnalysisFields(const AnalysisFields& f, const EntryLimits& limits, bool withBottle) {
    if (withBottle && !wholeNumber(f.bottle)) return FieldFailure{"Flaschen-Nummer nicht eingegeben", AnalysisField::Bottle};
    if (!typedHundredths(f.fat)) return FieldFailure{"Fett-% nicht eingegeben", AnalysisField::Fat};
    if (!typedHundredths(f.protein)) return FieldFailure{"Eiweiss-% nicht eingegeben", AnalysisField::Protein};
    if (!typedHundredths(f.lactose)) return FieldFailure{"Lactose-% nicht eingegeben", AnalysisField::Lactose};
    if (!wholeNumber(f.cells)) return FieldFailure{"Zellzahl nicht eingegeben", AnalysisField::Cells};
    if (!wholeNumber(f.urea)) return FieldFailure{"Harnstoff nicht eingegeben", AnalysisField::Urea};
    // pH is checked only when the limits require it; the parsed value is compared with phMin and
    // phMax as they are returned, and both bounds are allowed.
    if (limits.phRequired) {
        const auto ph = typedHundredths(f.ph);
        if (!ph) return FieldFailure{"PH-Wert nicht eingegeben", AnalysisField::Ph};
        if (double(*ph) < limits.phMin || double(*ph) > limits.phMax)
            return FieldFailure{std::string(kPhLimitsText), AnalysisField::Ph};
    }
    return std::nullopt;
}

AnalysisValues analysisValues(const AnalysisFields& f) {
    AnalysisValues v;
    // Fields that do not parse become 0. The pH stays unset when not typed, and that later decides
    // whether "fourier" is written.
    v.fat = hundredthsColumn(typedHundredths(f.fat).value_or(0));
    v.protein = hundredthsColumn(typedHundredths(f.protein).value_or(0));
    v.lactose = hundredthsColumn(typedHundredths(f.lactose).value_or(0));
    v.cells = std::to_string(wholeNumber(f.cells).value_or(0));
    v.urea = std::to_string(wholeNumber(f.urea).value_or(0));
    if (const auto ph = typedHundredths(f.ph)) v.ph = hundredthsColumn(*ph);
    return v;
}

// ---- "Erfassen einer neuen Flasche für" ----

bool NewBottleEntry::open(bool onBatchTab) {
    if (!onBatchTab || !ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    SampleDisplay& display = review_.display();
    crate_ = display.chosenCrate();
    // A crate must be chosen in the view selector of an open display; the crate is kept for the
    // panel's whole life, because the checks and the stored line use it.
    if (!display.isOpen() || crate_.empty()) {
        ctx_.op.message(kChooseCrateText, MessageKind::Warning);
        return false;
    }
    processing::Rebuild& rebuild = review_.rebuild();
    // A pending ReopenOnly rebuild is raised to Full; any other mode becomes Partial.
    rebuild.setMode(rebuild.mode() == processing::mode::ReopenOnly ? processing::mode::Full : processing::mode::Partial);
    // The limits are read anew on each opening, so a changed crate size or changed pH bounds apply
    // from the next panel.
    limits_ = readEntryLimits(ctx_.db);
    fields_ = {};
    open_ = true;
    focus_ = AnalysisField::Bottle;
    return true;
}

// Digits of the crate size: 9 gives 1, 48 gives 2 and 120 gives 3; sizes above 999 still give 3.
int NewBottleEntry::bottleWidth() const { return limits_.crateSize <= 9 ? 1 : limits_.crateSize <= 99 ? 2 : 3; }

// Returns false so that a check can end with return refuse(...); the cursor moves to the failing
// field.
bool NewBottleEntry::refuse(std::string_view text, AnalysisField field) {
    ctx_.op.message(text, MessageKind::Warning);
    focus_ = field;
    return false;
}

bool NewBottleEntry::checkBottle() {
    const std::string typed = trimmed(fields_.bottle);
    if (typed.empty()) return refuse(kNumberMissingText, AnalysisField::Bottle);
    const auto bottle = wholeNumber(typed);
    if (!bottle) return refuse(kNumberMissingText, AnalysisField::Bottle);
    // Example: with crate size 48, a typed "50" is refused with both numbers in the text.
    if (*bottle > limits_.crateSize) return refuse(bottleTooLargeText(typed, limits_.crateSize), AnalysisField::Bottle);
    const std::string user = q(std::int64_t(ctx_.userNr));
    const std::string block = q(review_.display().block().value_or(0));
    // The bottle must exist as a sample bottle (flnr_mkg) of this crate among the operator's own
    // display lines.
    if (ctx_.db.query("select 1 from work_anzeige_neu where block=" + block + " and user_id=" + user + " and kasten=" +
                      q(crate_) + " and flnr_mkg=" + n(*bottle) + " limit 1")
            .empty())
        return refuse(kNoSampleBottleText, AnalysisField::Bottle);
    if (measured(*bottle)) return false;
    // The field is rewritten from the parsed number, and the cursor moves on to fat.
    fields_.bottle = std::to_string(*bottle);
    focus_ = AnalysisField::Fat;
    return true;
}

bool NewBottleEntry::measured(long long bottle) {
    // An analysis of this bottle, on a sample line or on a line of its own.
    const db::ResultSet rs = ctx_.db.query("select kasten, batch from work_anzeige_neu where user_id=" +
                                           q(std::int64_t(ctx_.userNr)) + " and (kasten=" + q(crate_) + " or batch=" +
                                           q(crate_) + ") and flnr_msc=" + n(bottle) + " order by Zaehler limit 1");
    if (rs.empty()) return false;
    // The message names the chosen crate when the hit is a line of that crate, otherwise the batch
    // of the line that carries the analysis.
    const std::string where = rs.at(0, "kasten").str() == crate_ ? crate_ : rs.at(0, "batch").str();
    refuse("Flaschen-Nummer in Batch " + where + " bereits vorhanden !!\rBitte neue Nummer eingeben oder Vorgang Abbrechen",
           AnalysisField::Bottle);
    return true;
}

bool NewBottleEntry::store() {
    if (!open_) return false;
    // All fields, the bottle included, must parse before anything is read or written.
    if (const auto failure = checkAnalysisFields(fields_, limits_, true)) return refuse(failure->text, failure->field);
    const long long bottle = *wholeNumber(fields_.bottle);
    // Values typed for a bottle that has some already would replace them unseen.
    if (measured(bottle)) return false;
    const AnalysisValues v = analysisValues(fields_);
    const std::string user = q(std::int64_t(ctx_.userNr));
    const std::int64_t block = review_.display().block().value_or(0);
    // The running number is taken whether or not the bottle is still there.
    const std::int64_t lfdnr = reserveRunningNumber(ctx_.db);
    // The first sample line of the bottle by Zaehler receives the values; they are staged on that
    // existing line, not on a new one.
    const db::ResultSet line = ctx_.db.query("select Zaehler from work_anzeige_neu where block=" + q(block) + " and user_id=" +
                                             user + " and kasten=" + q(crate_) + " and flnr_mkg=" + n(bottle) +
                                             " order by Zaehler limit 1");
    bool stored = false;
    if (line.empty()) {
        ctx_.op.message(kNoSampleBottleText, MessageKind::Warning);
    } else {
        LineValues values = {{"batch", crate_},
                             {"lfdnr_msc", std::to_string(lfdnr)},
                             {"flnr_msc", std::to_string(bottle)},
                             {"fp", v.fat},
                             {"ep", v.protein},
                             {"lp", v.lactose},
                             {"zz", v.cells},
                             {"hst", v.urea},
                             {"ph", v.ph},
                             {"Versteckt", "0"},
                             {"kzaehl_msc", "1"},
                             {"Kommentar", trimmed(fields_.comment)}};
        // fourier is set to "T" only when a pH was typed.
        if (v.ph) values.emplace_back("fourier", "T");
        Staging staging(ctx_);
        // Staging writes the analysis side with code "I"; the log entry and the view reload follow
        // only when it succeeded.
        stored = staging.stage(line.at(0, 0).toInt(), Side::Analysis, msc_action::Inserted, values);
        if (stored) {
            // Log action 780 records the block, crate, bottle and the five values. The pH is not
            // part of this text; a fixed 0 stands last.
            staging.logPending(780, block, crate_, std::to_string(bottle),
                               v.fat + "/" + v.protein + "/" + v.lactose + "/" + v.cells + "/" + v.urea + "/0;", " ");
            review_.display().reloadView();
        }
    }
    // This is set even when nothing was stored. The fields are then cleared and the cursor returns
    // to the bottle, so the panel is ready for the next one.
    review_.lastAnalysisEntry = std::make_pair(block, crate_);
    fields_ = {};
    focus_ = AnalysisField::Bottle;
    return stored;
}

bool NewBottleEntry::close() {
    // Yes to the question returns to the unsaved bottle with the cursor on fat and the panel still
    // open. No, or an empty bottle field, discards the fields and closes the panel.
    if (!trimmed(fields_.bottle).empty() && ctx_.op.askYesNo(kUnsavedBottleQuestion)) {
        focus_ = AnalysisField::Fat;
        return false;
    }
    fields_ = {};
    open_ = false;
    focus_ = AnalysisField::None;
    return true;
}

// ---- "Ändern der Inhaltstoffe einer Flasche" ----

bool AnalysisChange::open(std::optional<std::int64_t> zaehler, bool onBatchTab) {
    if (!onBatchTab || !ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    // Without a Zaehler no line is read, and the empty result gives the same message as a vanished
    // line.
    const db::ResultSet line = zaehler ? readLine(ctx_.db, ctx_.userNr, *zaehler) : db::ResultSet();
    // Only a line with an analysis bottle has values to change.
    if (line.empty() || line.at(0, "flnr_msc").toInt() <= 0) {
        ctx_.op.message(kLineGoneText, MessageKind::Warning);
        return false;
    }
    limits_ = readEntryLimits(ctx_.db);
    zaehler_ = *zaehler;
    // The crate chosen in the view selector is preferred; without one, the line's batch names the
    // panel.
    crate_ = review_.display().chosenCrate();
    if (crate_.empty()) crate_ = line.at(0, "batch").str();
    // The fields start from the stored line: percentages and pH go through percentScreenText,
    // while cells and urea are taken as stored.
    fields_.bottle = line.at(0, "flnr_msc").str();
    fields_.fat = percentScreenText(line.at(0, "fp"));
    fields_.protein = percentScreenText(line.at(0, "ep"));
    fields_.lactose = percentScreenText(line.at(0, "lp"));
    fields_.cells = line.at(0, "zz").str();
    fields_.urea = line.at(0, "hst").str();
    fields_.ph = percentScreenText(line.at(0, "ph"));
    fields_.comment = line.at(0, "Kommentar").str();
    open_ = true;
    focus_ = AnalysisField::Fat;
    return true;
}

bool AnalysisChange::store() {
    if (!open_) return false;
    // withBottle is false, because the bottle shown is the line's own.
    if (const auto failure = checkAnalysisFields(fields_, limits_, false)) {
        ctx_.op.message(failure->text, MessageKind::Warning);
        focus_ = failure->field;
        return false;
    }
    // The line is read again because it may have gone since the panel opened; the before text of
    // the log comes from this read.
    const db::ResultSet line = readLine(ctx_.db, ctx_.userNr, zaehler_);
    if (line.empty()) {
        ctx_.op.message(kLineGoneText, MessageKind::Warning);
        return false;
    }
    const AnalysisValues v = analysisValues(fields_);
    const auto col = [&](const char* c) { return line.at(0, c).str(); };
    const std::string before = valueList({col("flnr_msc"), col("fp"), col("ep"), col("lp"), col("zz"), col("hst"), col("ph")});
    LineValues values = {{"fp", v.fat},         {"ep", v.protein},   {"lp", v.lactose}, {"zz", v.cells},
                         {"hst", v.urea},       {"ph", v.ph},        {"Versteckt", "0"}, {"kzaehl_msc", "1"},
                         {"Kommentar", trimmed(fields_.comment)}};
    if (v.ph) values.emplace_back("fourier", "T");
    Staging staging(ctx_);
    // A failed stage leaves the panel open with the typed fields.
    if (!staging.stage(zaehler_, Side::Analysis, msc_action::Changed, values)) return false;
    const std::int64_t block = line.at(0, "block").toInt();
    // Log action 790 holds the line before and after. The after text keeps the stored bottle and
    // shows an empty pH when none was typed.
    staging.logPending(790, block, crate_, before,
                       valueList({col("flnr_msc"), v.fat, v.protein, v.lactose, v.cells, v.urea, v.ph.value_or("")}), " ");
    review_.lastAnalysisEntry = std::make_pair(block, crate_);
    // Unlike the new-bottle panel, a successful change closes the panel.
    cancel();
    review_.display().reloadView();
    return true;
}

void AnalysisChange::cancel() {
    fields_ = {};
    open_ = false;
    focus_ = AnalysisField::None;
}

}  // namespace palvorin::review
