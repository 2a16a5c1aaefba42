// "Probedaten ändern": the panel's checks and the change of the display.
#include "review/sample_change.h"

#include <cstdio>

#include "db/literal.h"
#include "db/transaction.h"
#include "foundation/text.h"
#include "review/staging.h"

namespace palvorin::review {

using db::n;
using db::q;
using foundation::MessageKind;

namespace {

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string s = buf;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::string bottleTooLargeText(std::string_view bottle, long long crateSize) {
    return "Die Flaschennummer " + std::string(bottle) + " ist größer als die Vorgabe der Kastengrösse " +
           std::to_string(crateSize);
}

// ---- opening and the fields ----

bool SampleChange::open(std::optional<std::int64_t> zaehler, bool onBatchTab) {
    // Refused with a warning outside the batch tab or for a user who may not write; nothing is
    // read from the display then.
    if (!onBatchTab || !ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", MessageKind::Warning);
        return false;
    }
    // The rebuild mode stays ReopenOnly while the panel is open; a successful apply switches it to
    // SampleChanged.
    review_.rebuild().setMode(processing::mode::ReopenOnly);
    limits_ = readEntryLimits(ctx_.db);
    // Without a Zaehler no query runs and the empty result leads into the refusal below, so
    // zaehler_ is only dereferenced when one was given.
    const db::ResultSet line = zaehler ? readLine(ctx_.db, ctx_.userNr, *zaehler) : db::ResultSet();
    if (line.empty() || line.at(0, "flnr_mkg").isNull()) {
        // An analysis-only line has no sample to change.
        ctx_.op.message(kNoBottleText, MessageKind::Warning);
        // close() leaves mark 0 behind, so a later open starts with the sample fields enabled.
        close();
        return false;
    }
    zaehler_ = *zaehler;
    old_.bottle = line.at(0, "flnr_mkg").str();
    old_.earTag = line.at(0, "ohr").str();
    old_.stall = line.at(0, "stnr").str();
    old_.yield = yieldScreenText(line.at(0, "mka"));
    old_.crate = line.at(0, "kasten").str();
    old_.frequency = line.at(0, "MFR").str();
    reloadMarks();
    // The stored mark serves as a position in the list; a value wholeNumber cannot read, or one
    // not below the list's size, falls back to 0, e.g. "7" with five entries gives 0.
    const auto mark = wholeNumber(line.at(0, "prkz").str());
    old_.mark = mark && *mark < long(marks_.size()) ? int(*mark) : 0;
    // new_ starts as a copy, so the panel shows the current values and cancel can restore them
    // from old_.
    new_ = old_;
    // A sample without bottle shows an analysis-only crate in parentheses.
    if (old_.bottle == "0" && !new_.crate.empty() && new_.crate.front() == '(') {
        // Every parenthesis is dropped, not only the outer ones, e.g. "(A12)" becomes "A12";
        // old_.crate keeps the brackets.
        std::string c;
        for (char ch : new_.crate)
            if (ch != '(' && ch != ')') c += ch;
        new_.crate = c;
    }
    chooseMark(old_.mark);
    // Forces apply to run the yield check at least once, even if the operator never confirmed the
    // yield field.
    yieldChecked_ = false;
    open_ = true;
    // With a mark above 0 the bottle field is disabled, so the cursor starts on the ear tag.
    focus_ = sampleFieldsEnabled() ? SampleField::Bottle : SampleField::EarTag;
    return true;
}

// Fills the list with "Nr Text" for the marks 0 to 4 in number order; the position in this list is
// what new_.mark stores, and its first character later becomes prkz.
void SampleChange::reloadMarks() {
    marks_.clear();
    const db::ResultSet rs = ctx_.db.query("select Nr, Text from schl_prkz_adis where Nr between \"0\" and \"4\" order by Nr");
    for (const auto& row : rs.rows()) marks_.push_back(row[0].str() + " " + row[1].str());
}

void SampleChange::chooseMark(int mark) {
    // Negative marks and marks beyond the list are ignored, but 0 is always accepted, even with an
    // empty list.
    if (mark < 0 || (std::size_t(mark) >= marks_.size() && mark != 0)) return;
    new_.mark = mark;
}

// Down, and Enter since only Up counts as up, walks Bottle, EarTag, Stall, Yield, Crate, Mark,
// Frequency, Apply, Cancel; Up walks back, with Bottle wrapping to Apply and Mark staying put.
// With the sample fields disabled, Stall down skips to Mark and EarTag up stays on EarTag. None
// and Cancel return themselves.
SampleField SampleChange::navigate(SampleField from, NavKey key, bool sampleFieldsEnabled) {
    const bool up = key == NavKey::Up;
    switch (from) {
    case SampleField::Bottle: return up ? SampleField::Apply : SampleField::EarTag;
    case SampleField::EarTag: return up ? (sampleFieldsEnabled ? SampleField::Bottle : SampleField::EarTag) : SampleField::Stall;
    case SampleField::Stall:
        return up ? SampleField::EarTag : (sampleFieldsEnabled ? SampleField::Yield : SampleField::Mark);
    case SampleField::Yield: return up ? SampleField::Stall : SampleField::Crate;
    case SampleField::Crate: return up ? SampleField::Yield : SampleField::Mark;
    case SampleField::Mark: return up ? SampleField::Mark : SampleField::Frequency;
    case SampleField::Frequency: return up ? SampleField::Mark : SampleField::Apply;
    case SampleField::Apply: return up ? SampleField::Frequency : SampleField::Cancel;
    default: return from;
    }
}

// Always returns false, so a check can end with return refuse(...), leaving the warning shown and
// the cursor on the field to correct.
bool SampleChange::refuse(std::string_view text, SampleField field) {
    ctx_.op.message(text, MessageKind::Warning);
    focus_ = field;
    return false;
}

bool SampleChange::checkBottle() {
    std::string t = trimmed(new_.bottle);
    // An empty entry, one sorting below "000" as text, or a value of 0 removes the bottle and is
    // accepted.
    if (t < "000" || wholeNumber(t) == 0LL) {
        new_.bottle.clear();
        focus_ = SampleField::EarTag;
        return true;
    }
    // A non-numeric entry keeps the cursor on the bottle field.
    if (foundation::notANumber(t, &ctx_.op)) {
        focus_ = SampleField::Bottle;
        return false;
    }
    // Stores the number without blanks or leading zeros, e.g. " 007" becomes "7"; the normalised
    // value stays in the field even when the size check refuses it.
    new_.bottle = std::to_string(*wholeNumber(t));
    // Bottle numbers up to the crate size pass, e.g. with a crate size of 40 the bottle 40 is
    // accepted and 41 refused.
    if (*wholeNumber(t) > limits_.crateSize) return refuse(bottleTooLargeText(t, limits_.crateSize), SampleField::Bottle);
    focus_ = SampleField::EarTag;
    return true;
}

void SampleChange::checkYield() {
    // Rewrites the entry in the field's form before its kilograms are read; an unreadable value
    // counts as 0 kg.
    new_.yield = yieldFieldText(new_.yield);
    const double kg = yieldKilograms(new_.yield).value_or(0);
    // Range questions come only when the limits ask for them; a "no" replaces the entry with
    // "0,0".
    if (limits_.yieldCheck) {
        if (kg > limits_.yieldMax) {
            if (!ctx_.op.askYesNo("Wert ist zu gross, maximal " + number(limits_.yieldMax) +
                                  " Kg, trotzdem übernehmen ? (Nein/Ok) ?"))
                new_.yield = "0,0";
        } else if (kg > 0 && kg < limits_.yieldMin) {
            // A zero yield is never asked about; only a positive value below the minimum is, e.g.
            // 0,3 kg with a minimum of 0,5.
            if (!ctx_.op.askYesNo("Wert ist zu klein, minimal " + number(limits_.yieldMin) +
                                  " Kg, trotzdem übernehmen ? (Nein/Ok) ?"))
                new_.yield = "0,0";
        }
    }
    // Marks the yield as checked even after a "no", so apply does not ask again while the field
    // keeps a comma.
    yieldChecked_ = true;
    focus_ = SampleField::Crate;
}

// ---- applying ----

bool SampleChange::checks() {
    // A mark above 0 skips every sample check: mark 1 clears bottle, yield and crate, any other
    // mark only needs an ear tag.
    if (new_.mark > 0) {
        if (new_.mark == 1) {
            new_.bottle.clear();
            new_.yield.clear();
            new_.crate.clear();
        } else if (trimmed(new_.earTag).empty()) {
            return refuse(kEarTagMissingText, SampleField::EarTag);
        }
        return true;
    }
    // From here the mark is 0: a sample needs a bottle or a yield, and the checks run in this
    // order so the cursor lands on the first faulty field, e.g. bottle 12 without yield and a bad
    // stall number goes to the stall first.
    const bool bottle = wholeNumber(new_.bottle).value_or(0) > 0;
    const bool yield = yieldKilograms(new_.yield).value_or(0) > 0;
    if (!bottle && !yield) return refuse(kMarkWrongText, SampleField::Mark);
    if (foundation::notANumber(trimmed(new_.stall))) return refuse(kStallText, SampleField::Stall);
    if (trimmed(new_.earTag).empty()) return refuse(kEarTagMissingText, SampleField::EarTag);
    // A yield without a bottle passes, but a bottle without a yield is refused.
    if (bottle && !yield) return refuse(kYieldMissingText, SampleField::Yield);
    if (trimmed(new_.crate).empty()) return refuse(kCrateMissingText, SampleField::Crate);
    return true;
}

// Runs the field checks when the sample fields are enabled, then the panel checks, a fresh read of
// the line, the change in one transaction, the pending log entry and the reload; a false return at
// any step leaves the panel open.
bool SampleChange::apply() {
    if (!open_) return false;
    if (sampleFieldsEnabled()) {
        if (!checkBottle()) return false;
        // The yield check runs again when it never ran or the entry has no decimal comma, e.g.
        // "12" typed after the check.
        if (!yieldChecked_ || new_.yield.find(',') == std::string::npos) checkYield();
    }
    if (!checks()) return false;
    // The line is read again rather than reusing the one read on opening, since the display may
    // have been rebuilt since.
    const db::ResultSet line = readLine(ctx_.db, ctx_.userNr, zaehler_);
    if (line.empty()) {
        // The display was built again meanwhile: nothing left to change.
        close();
        review_.display().reloadView();
        return true;
    }
    {
        // The commit is reached only when changeDisplay succeeds; a refusal returns before it.
        db::Transaction tx(ctx_.db);
        if (!changeDisplay(line)) return false;
        tx.commit();
    }
    // Logs action 740 with the line's block and crate as read before the change, the old bottle
    // and the new one, or a blank when the bottle was removed.
    Staging(ctx_).logPending(740, line.at(0, "block").toInt(), line.at(0, "kasten").str(), old_.bottle,
                             new_.bottle.empty() ? " " : new_.bottle, " ");
    // Keeps the block and crate read before the change, i.e. the old crate when the sample moved.
    review_.lastAnalysisEntry = std::make_pair(line.at(0, "block").toInt(), line.at(0, "kasten").str());
    review_.rebuild().setMode(processing::mode::SampleChanged);
    close();
    review_.display().reloadView();
    return true;
}

void SampleChange::cancel() {
    // Drops every edit by restoring the copy taken on opening; nothing was staged.
    new_ = old_;
    close();
    review_.display().reloadView();
}

void SampleChange::close() {
    open_ = false;
    new_.mark = 0;  // the three sample fields are enabled again
}

// Collects the values all paths share, then takes one of three: an emptied bottle turns the line
// into a bottle-less copy, a new bottle or crate moves the sample, otherwise the line is staged in
// place.
bool SampleChange::changeDisplay(const db::ResultSet& line) {
    Staging staging(ctx_);
    const std::string stall = trimmed(new_.stall);
    // Only a changed stall sets kzstnr to "T"; otherwise the line's own value, NULL included, is
    // kept.
    const bool stallChanged = stall != trimmed(old_.stall);
    const auto kg = yieldKilograms(new_.yield);
    // A yield that cannot be read writes NULL into mka.
    const std::optional<std::string> mka = kg ? std::optional<std::string>(n(*kg)) : std::nullopt;
    const auto sortStall = wholeNumber(stall);
    // Sort_Stnr is the stall as a number, e.g. "0012" gives "12"; a non-numeric stall gives NULL.
    const std::optional<std::string> sortStnr = sortStall ? std::optional<std::string>(std::to_string(*sortStall)) : std::nullopt;
    const std::optional<std::string> kzstnr = stallChanged ? std::optional<std::string>("T") : line.at(0, "kzstnr").raw();
    // prkz is the first character of the chosen list entry, e.g. an entry "2 ..." gives "2"; only
    // with an empty list is the mark number itself written.
    const std::string prkz = marks_.empty() ? std::to_string(new_.mark) : marks_[std::size_t(new_.mark)].substr(0, 1);

    if (trimmed(new_.bottle).empty()) {
        // The bottle is removed: the animal stays without bottle and crate.
        staging.copyLine(zaehler_, {{"tname", std::nullopt},
                                    {"flnr_mkg", std::nullopt},
                                    {"prd", std::nullopt},
                                    {"mtime", std::nullopt},
                                    {"sort_date", std::nullopt},
                                    {"fourier", std::nullopt},
                                    {"kasten", ""},
                                    {"ohr", trimmed(new_.earTag)},
                                    {"stnr", stall},
                                    {"Sort_Stnr", sortStnr},
                                    {"kzstnr", kzstnr},
                                    {"mka", mka},
                                    {"MFR", new_.frequency},
                                    {"status_mkg", "99"},
                                    {"kzaehl_mkg", "0"},
                                    {"AktionMSC", "A"},
                                    {"AktionMKG", "A"},
                                    {"prkz", "1"},
                                    {"MyCheck", "0"}});
        // The copy gets a new Zaehler, so the original is removed after it; the other order would
        // leave nothing to copy from.
        staging.removeLine(zaehler_);
        return true;
    }

    const long long bottle = *wholeNumber(new_.bottle);
    // An old bottle that is not a whole number counts as 0, so any new bottle then counts as a
    // change.
    const long long oldBottle = wholeNumber(old_.bottle).value_or(0);
    const std::string crate = trimmed(new_.crate), oldCrate = line.at(0, "kasten").str();
    const std::string user = q(std::int64_t(ctx_.userNr)), block = q(line.at(0, "block").str());
    if (bottle != oldBottle || crate != oldCrate) {
        // Another sample at the new place: never two samples on one bottle.
        const db::ResultSet there = ctx_.db.query(
            "select kasten from work_anzeige_neu where block=" + block + "\n and user_id=" + user + " and flnr_mkg=" +
            n(bottle) + "\n and kasten=" + q(crate) + " and Zaehler<>" + n(zaehler_));
        // The query finds other lines of this user and block with the new bottle in the new crate;
        // a row whose crate text matches exactly refuses and puts the old bottle back into the
        // field.
        for (const auto& row : there.rows())
            if (row[0].str() == crate) {
                new_.bottle = old_.bottle;
                return refuse(kBottleTakenText, SampleField::Bottle);
            }
        // A new crate must already appear on one of this user's lines of the same block.
        if (crate != oldCrate) {
            if (ctx_.db.query("select 1 from work_anzeige_neu where user_id=" + user + " and block=" + block +
                              " and kasten=" + q(crate) + " limit 1")
                    .empty())
                return refuse(kCrateUnknownText, SampleField::Crate);
        }
        // Rows left here matched in SQL but not as exact text, and they refuse the move as well.
        if (!there.empty()) return refuse(kBottleElsewhereText, SampleField::Bottle);
        // All checks passed: the sample leaves its line for the new bottle and crate.
        return move(line, bottle);
    }
    // Same place: the line is corrected where it is.
    return staging.stage(zaehler_, Side::Sample, mkg_action::Changed,
                         {{"ohr", trimmed(new_.earTag)},
                          {"stnr", stall},
                          {"Sort_Stnr", sortStnr},
                          {"mka", mka},
                          {"MFR", new_.frequency},
                          {"kzstnr", kzstnr},
                          {"prkz", prkz},
                          {"MyCheck", "0"},
                          {"AktionMSC", std::string(msc_action::Changed)}});
}

// Moves the sample by copying its line with new values, pairing it with the waiting analysis: the
// lowest-Zaehler analysis-only line of this user with the new crate as batch and the new bottle,
// searched without regard to block. An analysis the sample carried stays on a line of its own,
// then the old lines are removed.
bool SampleChange::move(const db::ResultSet& line, long long bottle) {
    Staging staging(ctx_);
    const std::string crate = trimmed(new_.crate), oldCrate = line.at(0, "kasten").str();
    const bool crateChanged = crate != oldCrate;
    const long long oldBottle = wholeNumber(old_.bottle).value_or(0);
    const std::string user = q(std::int64_t(ctx_.userNr));
    const std::string stall = trimmed(new_.stall);
    const auto kg = yieldKilograms(new_.yield);
    const auto sortStall = wholeNumber(stall);
    const std::string prkz = marks_.empty() ? std::to_string(new_.mark) : marks_[std::size_t(new_.mark)].substr(0, 1);

    // The analysis waiting at the new place (an analysis-only line).
    const db::ResultSet target = ctx_.db.query(
        "select * from work_anzeige_neu where user_id=" + user + " and batch=" + q(crate) + " and flnr_msc=" + n(bottle) +
        " and flnr_mkg is null and Zaehler<>" + n(zaehler_) + " order by Zaehler limit 1");

    // The analysis the sample leaves stays behind on a line of its own.
    const bool paired = !line.at(0, "lfdnr_msc").isNull() || line.at(0, "flnr_msc").toInt() > 0;
    // A line counts as paired when it has an analysis number or a positive analysis bottle; the
    // copy keeps that analysis, clears the sample side and shows the old crate in the bracketed
    // form open() strips.
    if (paired)
        staging.copyLine(zaehler_, {{"lfdnr_mkg", std::nullopt},
                                    {"ohr", std::nullopt},
                                    {"stnr", std::nullopt},
                                    {"tname", std::nullopt},
                                    {"kasten", "(" + oldCrate + ")"},
                                    {"flnr_mkg", std::nullopt},
                                    {"prd", std::nullopt},
                                    {"mtime", std::nullopt},
                                    {"mka", std::nullopt},
                                    {"sort_date", "0000-00-00 00:00:00"},
                                    {"status_mkg", "22"},
                                    {"kzaehl_mkg", "0"},
                                    {"prkz", std::nullopt},
                                    {"MFR", "2"},
                                    {"Sort_Stnr", std::nullopt},
                                    {"kzstnr", std::nullopt},
                                    {"MyCheck", "0"},
                                    {"AktionMKG", std::nullopt},
                                    {"AktionMSC", std::string(msc_action::Changed)},
                                    {"Bestaetigt", std::nullopt}});

    // The moved sample keeps the line's status, gets "30" when it had no bottle and "17" when the
    // crate changed; the crate rule wins, e.g. old bottle 0 into a new crate gives "17".
    std::string status = line.at(0, "status_mkg").str();
    if (oldBottle == 0) status = "30";
    if (crateChanged) status = "17";
    // sort_fl comes from sortKey, e.g. crate "A12" with bottle 7 gives "A120007".
    LineValues moved = {{"kasten", crate},
                        {"flnr_mkg", std::to_string(bottle)},
                        {"sort_fl", sortKey(crate, bottle)},
                        {"ohr", trimmed(new_.earTag)},
                        {"stnr", stall},
                        {"Sort_Stnr", sortStall ? std::optional<std::string>(std::to_string(*sortStall)) : std::nullopt},
                        {"mka", kg ? std::optional<std::string>(n(*kg)) : std::nullopt},
                        {"MFR", new_.frequency},
                        {"kzstnr", stall != trimmed(old_.stall) ? std::optional<std::string>("T") : line.at(0, "kzstnr").raw()},
                        {"prkz", prkz},
                        {"status_mkg", status},
                        {"kzaehl_mkg", "1"},
                        {"MyCheck", "0"},
                        {"AktionMKG", std::string(crateChanged ? mkg_action::CrateChanged : mkg_action::Changed)}};
    // These analysis columns come from the waiting analysis line, or are NULL when none was found,
    // so an unpaired sample arrives without analysis.
    constexpr const char* kAnalysisSide[] = {"lfdnr_msc", "batch", "flnr_msc", "fp",      "ep",
                                             "lp",        "zz",    "hst",      "ph",      "kzaehl_msc",
                                             "Kommentar", "fourier"};
    for (const char* c : kAnalysisSide)
        moved.emplace_back(c, target.empty() ? std::nullopt : target.at(0, c).raw());
    // Without a target the analysis status is "0" and no analysis action is set; with one its
    // status is kept, or "17" on a crate change, and it is marked changed.
    if (target.empty()) {
        moved.emplace_back("status_msc", "0");
        moved.emplace_back("AktionMSC", std::nullopt);
    } else {
        moved.emplace_back("status_msc", crateChanged ? std::string("17") : target.at(0, "status_msc").str());
        moved.emplace_back("AktionMSC", std::string(msc_action::Changed));
    }
    // The copy is made before any removal, since copyLine reads the original line; the target's
    // values were already taken into moved.
    staging.copyLine(zaehler_, moved);
    if (!target.empty()) staging.removeLine(target.at(0, "Zaehler").toInt());
    // After this the copy is the only line with the sample; the reset of status 25 below runs
    // after the removal, so the moved line is not touched by it.
    staging.removeLine(zaehler_);
    // Samples that shared the old bottle are no longer duplicates.
    if (oldBottle > 0)
        ctx_.db.execute("update work_anzeige_neu set status_mkg=0 where block=" + q(line.at(0, "block").str()) +
                        "\n and user_id=" + user + " and kasten=" + q(oldCrate) + " \n and flnr_mkg=" + n(oldBottle) +
                        " and status_mkg=25");
    return true;
}

}  // namespace palvorin::review
