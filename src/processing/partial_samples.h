#pragma once
// The order-dependent walks of the partial-sample rule. They work on rows
// already read in the order of their queries and return what to change, so
// that the pipeline can apply the result with a few statements.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace palvorin::processing {

// A pairing finding (520 or 530) of work_update.
struct PairingFinding {
    std::int64_t farm = 0;   // block column: the farm's edvnr
    std::string code;        // kasten column: "RE", "RB", "RC", "O", "N", "T"
    std::int64_t block = 0;  // checkdata column (530: the overview block)
    std::int64_t id = 0;     // id column (520: the overview line)
};

// An overview line as the test-date walk needs it.
struct OverviewLine {
    std::int64_t id = 0;
    std::int64_t block = 0;
    std::int64_t edvnr = 0;
    std::string prd;  // test date as the server sends it; "" for NULL
};

// Test dates of pairs: 530 findings ordered by block (farm), kasten desc,
// against the overview ordered by betrieb, status_betr desc, kasten, block.
// Returns the ids of the lines that get overview status 28.
// RE/RB parts must share one test date; O and its N/T partner must differ.
// Every O pair is checked, not only the first one the findings offer.
std::set<std::int64_t> pairDateConflicts(const std::vector<PairingFinding>& findings530,
                                         const std::vector<OverviewLine>& lines);

// Incomplete sets: 520 findings ordered by block (farm), kasten desc,
// flasche. Returns the findings to flag with a 540 row, in walk order.
std::vector<PairingFinding> incompleteSets(const std::vector<PairingFinding>& findings520);

// A line of the propagation walk, ordered by block, status_betr desc.
struct StatusLine {
    std::int64_t id = 0;
    std::int64_t block = 0;
    std::int64_t status = 0;  // status_betr; NULL reads as -1
};

// Every line at 0 of a block that has a line at 10 gets 10: the ids to change.
std::vector<std::int64_t> propagateWaiting(const std::vector<StatusLine>& lines);

}  // namespace palvorin::processing
