/*
 * Reads the first row of paramverarb into a CheckParams. Each rule switch stays on unless its
 * column holds exactly "N". An empty result or a missing column keeps the defaults: every rule on
 * and an empty crate size.
 */
#include "processing/check_params.h"

namespace palvorin::processing {

CheckParams readCheckParams(db::Connection& db) {
    CheckParams p;
    const db::ResultSet rs = db.query("select * from paramverarb ");
    if (rs.empty()) return p;
    // An unknown column yields "", which switchOn counts as on.
    auto text = [&](const char* column) {
        const int c = rs.columnIndex(column);
        return c < 0 ? std::string() : rs.at(0, static_cast<std::size_t>(c)).str();
    };
    p.checkDigit = switchOn(text("PruefIt"));
    p.duplicateEarTags = switchOn(text("PruefOhr"));
    p.yieldRange = switchOn(text("MilchPruef"));
    p.cellCount = switchOn(text("ZZPruef"));
    p.valuesWithoutYield = switchOn(text("InhaltoMKG"));
    p.yieldWithoutValues = switchOn(text("MKGoInhalt"));
    p.bottleWithoutValues = switchOn(text("FlOhneWert"));
    p.phRule = switchOn(text("PHLoesch"));
    p.crateSize = text("KastenGr");
    return p;
}

}  // namespace palvorin::processing
