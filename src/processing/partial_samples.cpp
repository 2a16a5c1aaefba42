#include "processing/partial_samples.h"

#include <optional>

namespace palvorin::processing {

namespace {

// Index of the first line of a block in the overview's order, or npos.
std::size_t firstLineOf(const std::vector<OverviewLine>& lines, std::int64_t block) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].block == block) return i;
    return std::string::npos;
}

void markBlock(const std::vector<OverviewLine>& lines, std::int64_t block, std::set<std::int64_t>& out) {
    for (const auto& l : lines)
        if (l.block == block) out.insert(l.id);
}

}  // namespace

std::set<std::int64_t> pairDateConflicts(const std::vector<PairingFinding>& f,
                                         const std::vector<OverviewLine>& lines) {
    std::set<std::int64_t> out;
    if (f.size() <= 1) return out;

    // First pass: RE directly followed by RB of the same farm share one date.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        if (f[i].code != "RE" || f[i + 1].code != "RB" || f[i + 1].farm != f[i].farm) continue;
        const std::size_t re = firstLineOf(lines, f[i].block);
        const std::size_t rb = firstLineOf(lines, f[i + 1].block);
        if (re == std::string::npos || rb == std::string::npos) continue;
        const std::string date = lines[re].prd;
        std::optional<std::string> differing;
        for (std::size_t j = rb; j < lines.size(); ++j) {
            if (lines[j].edvnr != f[i].farm) continue;
            if (lines[j].prd != date) {
                out.insert(lines[j].id);
                differing = lines[j].prd;
            }
        }
        if (differing) markBlock(lines, f[i].block, out);
    }

    // Second pass: O directly followed by N or T of the same farm must differ.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        const auto& partner = f[i + 1];
        if (f[i].code != "O" || (partner.code != "N" && partner.code != "T") || partner.farm != f[i].farm) continue;
        const std::size_t o = firstLineOf(lines, f[i].block);
        const std::size_t p = firstLineOf(lines, partner.block);
        if (o == std::string::npos || p == std::string::npos) continue;
        const std::string date = lines[o].prd;
        bool same = false;
        for (std::size_t j = p; j < lines.size(); ++j) {
            if (lines[j].block != partner.block) continue;
            if (lines[j].prd == date) {
                out.insert(lines[j].id);
                same = true;
            }
        }
        if (same) markBlock(lines, f[i].block, out);
    }
    return out;
}

std::vector<PairingFinding> incompleteSets(const std::vector<PairingFinding>& f) {
    std::vector<PairingFinding> flagged;
    std::optional<std::int64_t> remembered;  // farm of the last RE, T or O examined
    std::size_t i = 0;
    while (i < f.size()) {
        const PairingFinding& cur = f[i];
        const PairingFinding* next = i + 1 < f.size() ? &f[i + 1] : nullptr;
        const std::string& code = cur.code;
        std::size_t step = 1;
        if (code == "RE") {
            remembered = cur.farm;
            if (!next || next->code != "RB") flagged.push_back(cur);
        } else if (code == "RB" || code == "N") {
            if (remembered != cur.farm) flagged.push_back(cur);
        } else if (code == "RC") {
            flagged.push_back(cur);
        } else if (code == "T") {
            remembered = cur.farm;
            if (next && next->code == "T") {
                if (next->farm != cur.farm) flagged.push_back(*next);
                remembered = next->farm;
                step = 2;
            } else {
                flagged.push_back(cur);
                if (next && next->code == "N") {
                    // The partner N is flagged with its T and needs no second look.
                    flagged.push_back(*next);
                    step = 2;
                }
            }
        } else if (code == "O") {
            // Also after a "T": the walk goes on, so later farms are examined too.
            remembered = cur.farm;
            if (!next || (next->code != "N" && next->code != "T")) flagged.push_back(cur);
        }
        i += step;
    }
    return flagged;
}

std::vector<std::int64_t> propagateWaiting(const std::vector<StatusLine>& lines) {
    std::vector<std::int64_t> ids;
    std::optional<std::int64_t> blockWithTen;
    for (const auto& l : lines) {
        if (l.status == 10) blockWithTen = l.block;
        else if (l.status == 0 && blockWithTen == l.block) ids.push_back(l.id);
    }
    return ids;
}

}  // namespace palvorin::processing
