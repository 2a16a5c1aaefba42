// Reading the selected overview line.
#include "review/overview_line.h"

#include <cstdlib>

namespace palvorin::review {

// An empty block text gives no number; otherwise strtoll reads the leading decimal digits, so
// "12a" gives 12 and text without a leading number gives 0.
std::optional<std::int64_t> OverviewLine::blockNumber() const {
    if (block.empty()) return std::nullopt;
    return std::strtoll(block.c_str(), nullptr, 10);
}

OverviewLine lineAt(const db::ResultSet& rows, std::size_t r) {
    // A column that the result set lacks reads as an empty string instead of failing, so overview
    // results with fewer columns still give a full line.
    auto text = [&](const char* c) { return rows.columnIndex(c) < 0 ? std::string() : rows.at(r, c).str(); };
    OverviewLine l;
    l.id = text("ID");
    l.block = text("block");
    l.blockMsc = text("BlockMsc");
    l.edvnr = text("edvnr");
    l.betrieb = text("betrieb");
    l.ae = text("ae");
    l.kurzname = text("kurzname");
    l.prd = text("prd");
    l.prm = text("prm");
    l.prs = text("prs");
    l.pri = text("pri");
    l.mfr = text("mfr");
    l.prkna = text("prkna");
    l.kasten = text("kasten");
    l.batch = text("batch");
    l.zeile1 = text("zeile1");
    l.schonUpd = text("SchonUPD");
    // statusBetr stays unset when the column is missing or its value is null.
    if (rows.columnIndex("status_betr") >= 0 && !rows.at(r, "status_betr").isNull())
        l.statusBetr = int(rows.at(r, "status_betr").toInt());
    return l;
}

std::optional<OverviewLine> selectedLine(const processing::Overview& overview) {
    const db::ResultSet& rows = overview.rows();
    if (rows.empty()) return std::nullopt;
    // Without a remembered block, or when it can no longer be located, row 0 is taken, which is
    // the first line.
    const std::size_t r = overview.rememberedBlock() ? overview.locateRemembered().value_or(0) : 0;
    return lineAt(rows, r);
}

}  // namespace palvorin::review
