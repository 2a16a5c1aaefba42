/*
 * Turns a delivery into analyser result files. analyserBatches groups every analysable bottle by
 * its stored crate number, orders crates by length and then text and bottles by number, and uses
 * the seeded generator to drop, duplicate or alter records. analyserLine renders one batch as a
 * single fixed-width line, and writeAnalyserFiles runs both and writes one file per batch. The
 * random draws come in a fixed order per bottle, so the same delivery and seed give the same
 * files.
 */
#include "gendata/msc_writer.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "platform/codec.h"

namespace palvorin::gendata {

namespace {

// One record's codes, in file order (the site's default mapping).
const std::vector<std::string> kCodes = {"#F0/", "#F3/", "#01/", "#02/", "#03/", "#04/",
                                         "#09/", "#07/", "#K1/", "#Z1/", "#Z2/"};

// The code is followed by the value cut to ten characters and right-aligned with blanks: "#F3/"
// with "17" gives "#F3/", eight blanks, "17".
std::string field(const std::string& code, const std::string& value) {
    std::string v = value.substr(0, 10);
    return code + std::string(10 - v.size(), ' ') + v;
}

// Fixed-point text with the given number of decimals, sign kept: decimal(412, 2) gives "4.12",
// decimal(-512, 3) gives "-0.512".
std::string decimal(int value, int places) {
    const bool negative = value < 0;
    int v = negative ? -value : value;
    int scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d.%0*d", negative ? "-" : "", v / scale, places, v % scale);
    return buf;
}

// Numeric order for digit strings without leading zeros: "999" sorts before "10000" because it is
// shorter.
bool crateLess(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

std::vector<MscBatchModel> analyserBatches(const Delivery& delivery, const MscOptions& options) {
    std::map<std::string, std::vector<const Sample*>, bool (*)(const std::string&, const std::string&)> crates(
        crateLess);
    for (const Farm& farm : delivery.farms)
        for (const Sample& s : farm.samples)
            // The analyser's batch field holds ten characters: longer crate numbers are never analysed.
            if (!s.labCrate.empty() && s.labCrate.size() <= 10 && s.bottle > 0 && !s.buffered)
                crates[s.labCrate].push_back(&s);

    // The generator depends only on MscOptions::seed, not on the delivery's own seed.
    Rng rng(options.seed * 0x9E3779B97F4A7C15ull + 0x4D5343);
    std::vector<MscBatchModel> out;
    int lims = 0;
    for (auto& [crate, samples] : crates) {
        std::stable_sort(samples.begin(), samples.end(),
                         [](const Sample* a, const Sample* b) { return a->bottle < b->bottle; });
        MscBatchModel b;
        b.batch = crate;
        b.fileName = "MSC_" + crate + ".TXT";
        for (const Sample* s : samples) {
            // A dropped bottle uses up only this one draw, so the draws for all later bottles
            // shift.
            if (rng.chance(options.missingPerMille)) continue;
            MscRecordModel r;
            r.bottle = s->bottle;
            // LIMS numbers count 1 to 99999 across all crates in crate order and then wrap to 1; a
            // record drawn as LIMS-less still uses up its number.
            lims = lims % 99999 + 1;
            r.lims = rng.chance(options.noLimsPerMille) ? 0 : lims;
            r.analysis = s->analysis;
            r.notAvailable = rng.chance(options.notAvailablePerMille);
            // Half of the out-of-range values are 5.20, the other half 8.10.
            if (rng.chance(options.phOutPerMille)) r.analysis.ph = rng.chance(500) ? 520 : 810;
            r.extraFields = rng.chance(options.extraFieldsPerMille);
            r.freezingPoint = -rng.uniform(505, 545);
            r.bhb = rng.uniform(2, 25);
            b.records.push_back(r);
            // The duplicate is an exact copy, LIMS number included.
            if (rng.chance(options.duplicatePerMille)) b.records.push_back(r);
        }
        // A crate whose bottles were all dropped gets no file.
        if (!b.records.empty()) out.push_back(std::move(b));
    }
    return out;
}

std::string analyserLine(const MscBatchModel& batch, const std::string& analysisDate) {
    if (analysisDate.size() != 8) throw std::invalid_argument("analysis date must be YYYYMMDD");
    std::string line = "CS83 ERGEBNISDATEI  ";
    for (const auto& c : kCodes) line += c;
    // The header block fills 128 characters and the batch block fills up to 384; each record then
    // adds eleven fields of fourteen characters.
    line.resize(128, ' ');
    // DD.MM.YY: "20240311" gives "11.03.24".
    const std::string date = analysisDate.substr(6, 2) + "." + analysisDate.substr(4, 2) + "." +
                             analysisDate.substr(2, 2);
    line += field("#63/", batch.batch);
    line += field("#66/", date);
    line += field("#60/", "CS83-A");
    line += field("#61/", "MSC1");
    line += field("#62/", "");
    line += field("#64/", "");
    line.resize(384, ' ');
    for (const MscRecordModel& r : batch.records) {
        const Analysis& a = r.analysis;
        line += field("#F0/", std::to_string(r.lims));
        line += field("#F3/", std::to_string(r.bottle));
        line += field("#01/", r.notAvailable ? "n.a." : decimal(a.fat, 2));
        line += field("#02/", r.notAvailable ? "n.a." : decimal(a.protein, 2));
        line += field("#03/", decimal(a.lactose, 2));
        line += field("#04/", std::to_string(a.cells));
        // Integer division drops the last digit: 257 mg/l gives 25, written as "0.025".
        line += field("#09/", decimal(a.urea / 10, 3));  // mg/l as a percentage
        line += field("#07/", decimal(a.ph, 2));
        line += field("#K1/", "");
        line += field("#Z1/", r.extraFields ? decimal(r.freezingPoint, 3) : "");
        line += field("#Z2/", r.extraFields ? decimal(r.bhb, 2) : "");
    }
    return line;
}

std::vector<std::filesystem::path> writeAnalyserFiles(const Delivery& delivery, const MscOptions& options,
                                                      const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // An analysis date that is not eight characters makes analyserLine throw, after any earlier
    // batch files have been written.
    const std::string date = options.analysisDate.empty() ? delivery.options.today : options.analysisDate;
    std::vector<std::filesystem::path> paths;
    for (const auto& b : analyserBatches(delivery, options)) {
        const auto p = dir / b.fileName;
        platform::writeTextFile(p, {analyserLine(b, date)});
        paths.push_back(p);
    }
    return paths;
}

}  // namespace palvorin::gendata
