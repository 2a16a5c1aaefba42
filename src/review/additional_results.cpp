// The additional analysis results of the displayed crate or farm.
#include "review/additional_results.h"

#include <cstdio>
#include <map>

#include "db/literal.h"
#include "review/overview_line.h"

namespace palvorin::review {

using db::q;

void AdditionalResults::run(foundation::Context& ctx) {
    SampleDisplay& display = review_.display();
    // A view index that is negative or past the entries gives an empty selector, which leaves the
    // query on the overview line's batch (an empty batch when no line is selected).
    const std::string selector =
        display.viewIndex() >= 0 && std::size_t(display.viewIndex()) < display.viewEntries().size()
            ? display.viewEntries()[std::size_t(display.viewIndex())]
            : std::string();
    const auto line = selectedLine(review_.overview());
    std::string sql = "select * from work_msc_zusatzfelder where batch_msc=" + q(line ? line->batch : std::string());
    // A selector naming "Batch" reads that crate's results, and any other non-empty selector reads
    // the farm query below. Both clear visible_ first, so the last line of run then shows the
    // panel whenever rows came back.
    if (selector.find("Batch") != std::string::npos) {
        sql = "select * from work_msc_zusatzfelder where batch_msc=" + q(SampleDisplay::entryCrate(selector));
        visible_ = false;
    } else if (!selector.empty()) {
        // The samples of the farm this operator displays.
        sql = "select distinct work_msc_zusatzfelder.* from work_msc_zusatzfelder, work_mkg"
              " where work_mkg.block in (select block from work_anzeige_neu where user_id=" +
              q(std::int64_t(ctx.userNr)) +
              ") and work_mkg.kasten=work_msc_zusatzfelder.batch_msc"
              " and work_mkg.ohr=work_msc_zusatzfelder.ohrmarke and work_mkg.flnr=work_msc_zusatzfelder.flasche"
              " order by batch_msc, flasche,folge";
        visible_ = false;
    }
    rows_ = ctx.db.query(sql);
    // The examination kinds name the results.
    const db::ResultSet kinds = ctx.db.query("select Code, Beschreibung from schl_untersuchungsart");
    texts_.clear();
    // A code listed twice keeps the description read last.
    for (const auto& k : kinds.rows()) texts_[k[0].str()] = k[1].str();
    // Without a selector this toggles the panel: shown before and rows found gives !(false ||
    // true), so it is hidden.
    visible_ = !(rows_.empty() || visible_);
}

std::vector<AdditionalResult> AdditionalResults::resultsFor(const db::Value& lfdnrMsc) const {
    std::vector<AdditionalResult> out;
    // Numbers are matched as text, and a null number returns nothing before the loop.
    if (lfdnrMsc.isNull()) return out;
    for (std::size_t r = 0; r < rows_.rowCount(); ++r) {
        if (rows_.at(r, "lfdnr_msc").str() != lfdnrMsc.str()) continue;
        std::string value = rows_.at(r, "wert").str();
        // With both wert and nachkomma set, the value gets that many decimals and a decimal comma:
        // wert 3.14159 with nachkomma 2 gives "3,14". Otherwise wert's text stands as stored.
        if (!rows_.at(r, "wert").isNull() && !rows_.at(r, "nachkomma").isNull()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", int(rows_.at(r, "nachkomma").toInt()), rows_.at(r, "wert").toDouble());
            value = buf;
            for (char& c : value)
                if (c == '.') c = ',';
        }
        // A code missing from schl_untersuchungsart leaves the text empty.
        const auto text = texts_.find(rows_.at(r, "UartCode").str());
        out.push_back({rows_.at(r, "Flasche").str(), value, text == texts_.end() ? std::string() : text->second});
    }
    return out;
}

}  // namespace palvorin::review
