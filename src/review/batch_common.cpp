// Line marks, line summaries, the check-digit rule and deferred log entries.
#include "review/batch_common.h"

#include <cctype>
#include <cstdlib>

#include "db/literal.h"

namespace palvorin::review {

// Only the line with this ID is marked; markBlock in the delete panel marks a whole block.
void markLine(db::Connection& db, std::string_view id) {
    db.execute("update work_batch_neu set geloescht=\"1\", SchonUPD=\"1\" where ID=" + db::q(id));
}

std::string lineSummary(const OverviewLine& l) {
    std::string s;
    // Twelve fields are each followed by "/", then ";" closes the text: twelve empty fields give
    // "////////////;".
    for (const std::string* v : {&l.kurzname, &l.betrieb, &l.ae, &l.prd, &l.prm, &l.prs, &l.pri, &l.mfr, &l.prkna,
                                 &l.kasten, &l.block, &l.batch})
        s += *v + "/";
    return s + ";";
}

OverviewLine storedLine(db::Connection& db, const OverviewLine& line) {
    // A line without an ID, or one that is no longer stored, comes back as the grid had it.
    if (line.id.empty()) return line;
    const db::ResultSet rs = db.query("select * from work_batch_neu where ID=" + db::q(line.id));
    return rs.empty() ? line : lineAt(rs, 0);
}

bool checkDigitValid(std::string_view number) {
    if (number.empty()) return true;
    const std::string padded = "00000" + std::string(number);
    // Only the last five characters count, so "100005" is checked like "00005": 5 × 2 = 10, and 10
    // % 11 = 10, so it is valid. "12345" sums 32+32+24+16+10 = 114, and 114 % 11 = 4, so it is
    // invalid.
    const std::string last = padded.substr(padded.size() - 5);
    static constexpr int kWeights[5] = {32, 16, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        // The server reads a character that is no digit as 0.
        const char c = last[std::size_t(i)];
        sum += (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0) * kWeights[i];
    }
    return sum % 11 == 10;
}

void PendingLog::add(int action, std::string_view block, std::string_view text1, std::string_view text2,
                     std::string_view text3) {
    foundation::LogEntry e;
    e.kind = 6;
    e.action = action;
    // Text that does not start with digits gives block 0.
    e.block = std::strtoll(std::string(block).c_str(), nullptr, 10);
    e.text1 = std::string(text1);
    e.text2 = std::string(text2);
    e.text3 = std::string(text3);
    e.text4 = " ";
    entries_.push_back(std::move(e));
}

void PendingLog::writeTo(foundation::EventLog& log) {
    for (const auto& e : entries_) log.write(e);
    // Entries go out in the order they were added and are then dropped, so a second call writes
    // nothing.
    entries_.clear();
}

}  // namespace palvorin::review
