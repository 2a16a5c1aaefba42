// Shifting the test dates of a block's samples.
#include "review/date_shift.h"

#include <algorithm>
#include <charconv>

#include "db/literal.h"
#include "db/transaction.h"
#include "review/sql_lines.h"

namespace palvorin::review {

using db::q;

namespace {

// Accepts digits with an optional minus, or with a leading plus followed by more text, and nothing
// else. "+7" gives 7 and "-5" gives -5, while "", "+" and "7a" give nullopt.
std::optional<int> wholeNumber(const std::string& s) {
    int v = 0;
    const char* b = s.data() + (s.size() > 1 && s[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

// Each pair of block and old date yields one move, so later lines with the same pair are passed
// over.
std::vector<DateMove> shiftPlan(const std::vector<std::pair<std::string, std::string>>& datedLines, int offset) {
    std::vector<DateMove> plan;
    for (const auto& [block, prd] : datedLines) {
        const auto d = parseScreenDate(prd);
        if (!d) continue;
        const bool seen = std::any_of(plan.begin(), plan.end(), [&](const DateMove& m) { return m.block == block && m.from == *d; });
        if (!seen) plan.push_back({block, *d, addDays(*d, offset)});
    }
    // Later dates first when moving forward, earlier first when moving back:
    // a moved date never meets a date still to be moved.
    std::stable_sort(plan.begin(), plan.end(), [offset](const DateMove& a, const DateMove& b) {
        // Take an offset of +2 with dates D and D+2. Moving D first would make it D+2, and the
        // update for D+2 would then carry those rows on to D+4. stable_sort keeps the display
        // order among equal dates.
        return offset > 0 ? std::chrono::sys_days(a.from) > std::chrono::sys_days(b.from)
                          : std::chrono::sys_days(a.from) < std::chrono::sys_days(b.from);
    });
    return plan;
}

// Without a display the call returns false without a message. The default offset of 2 days goes
// through setOffset, so the new date is worked out at once.
bool DateShift::open(const std::string& currentPrd) {
    if (!ctx_.canWrite()) {
        ctx_.op.message("Funktion nicht erlaubt", foundation::MessageKind::Warning);
        return false;
    }
    if (!display_.isOpen()) return false;
    ctx_.op.message(kSaveFirstText, foundation::MessageKind::Info);
    open_ = true;
    current_ = currentPrd;
    newDate_ = current_;
    setOffset("2");
    return true;
}

void DateShift::setOffset(std::string text) {
    // The text is cut to three characters, which is enough for "-99" or "+99". A lone "-" is kept
    // as typed, and the new date stays as it was.
    if (text.size() > 3) text.resize(3);
    offset_ = text;
    if (text == "-") return;
    if (text.empty()) {
        newDate_ = current_;
        return;
    }
    const auto days = wholeNumber(text);
    if (!days || *days < -99 || *days > 99) {
        ctx_.op.message(kBadOffsetText, foundation::MessageKind::Warning);
        offset_.clear();
        newDate_ = current_;
        return;
    }
    const auto current = parseScreenDate(current_);
    // Without a parsable current date or a block, the new date keeps its earlier value. It also
    // keeps that value when no finding 405 of the block carries the current date.
    if (!current || !display_.block()) return;
    // The new date is shown when the current date is the block's earliest.
    const db::ResultSet findings =
        ctx_.db.query("select * from work_update where pruef_id=405 and block=" + db::n(*display_.block()));
    for (std::size_t r = 0; r < findings.rowCount(); ++r)
        if (findings.at(r, "checkdata").str() == compactDate(*current)) {
            newDate_ = screenDate(addDays(*current, *days));
            break;
        }
}

void DateShift::take() {
    // The panel closes first, so an empty, "-" or zero offset ends it without any update.
    open_ = false;
    const auto days = wholeNumber(offset_);
    if (!days || *days == 0 || !display_.block()) return;
    const db::ResultSet rs = ctx_.db.query("select block, prd from work_anzeige_neu where user_id=" +
                                           q(std::int64_t(display_.user())) + " and block=" + q(*display_.block()) +
                                           " and prd is not null order by sort_fl, Zaehler");
    std::vector<std::pair<std::string, std::string>> dated;
    for (const auto& row : rs.rows()) dated.emplace_back(row[0].str(), row[1].str());
    const std::vector<DateMove> plan = shiftPlan(dated, *days);
    {
        db::Transaction tx(ctx_.db);
        for (const DateMove& m : plan)
            ctx_.db.execute("update work_mkg set pdatum=" + q(compactDate(m.to)) + " where block=" + q(m.block) +
                            " and pdatum=" + q(compactDate(m.from)));
        tx.commit();
    }
    // A full build is needed because prd and sort_date are derived from work_mkg.PDatum while the
    // lines are built.
    display_.build();
}

}  // namespace palvorin::review
