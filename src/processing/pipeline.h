#pragma once
// The check pipeline: pairs samples with analyses, gives every record, crate,
// batch and farm its status and rebuilds the overview table work_batch_neu.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"
#include "foundation/operator.h"
#include "processing/check_params.h"

namespace palvorin::processing {

// The modes callers set before they request a rebuild.
namespace mode {
constexpr int Full = 0;
constexpr int Partial = 1;
constexpr int FarmAssigned = 5;
constexpr int Export = 6;
constexpr int FarmAssignLeft = 7;
constexpr int ReopenOnly = 8;
constexpr int ReopenForBatchTab = 9;
constexpr int SampleChanged = 99;
constexpr int ImportAborted = 1000;
}  // namespace mode

// Whether a mode runs the pipeline at all.
constexpr bool runsPipeline(int m) {
    return m == mode::Full || m == mode::Partial || m == mode::FarmAssigned || m == mode::Export ||
           m == mode::FarmAssignLeft;
}

// What one run works with; level and crate size are changed by the run.
struct RunState {
    int mode = mode::Full;
    std::string level = "0";  // "0" or "1"
    std::string crateSize;    // "" or "0": taken from KastenGr
    // Block of the sample display that is open, none for the marker "XXX".
    std::optional<std::int64_t> displayBlock;
};

// The gauge has 37 steps; skipped parts jump to these.
constexpr int kGaugeSteps = 37;
constexpr int kGaugeAfterPartA = 20;
constexpr int kGaugeAfterPartB = 31;
// Gauge position in percent after a step.
constexpr int gaugePercent(int step) { return (step * 200 + kGaugeSteps) / (2 * kGaugeSteps); }

class Pipeline {
public:
    Pipeline(db::Connection& db, foundation::Operator& op) : db_(db), op_(op) {}

    // Steps 1 to 36; the caller reopens the overview (step 37).
    void run(RunState& state);

private:
    void preparation(const RunState& state);
    void partA(RunState& state);
    void partB(RunState& state);
    void partC();
    void completion(const RunState& state);

    // Part A
    void farmCodes();
    void testDateWindow();
    void yieldAndCounts();
    void crateInSeveralBlocks();
    void checkDigits();
    void phRule();
    void clearMarks();
    // Part B
    void matching(const std::string& level);
    void duplicateBottles();
    void mixedBatches();
    void mixedCrates(const std::string& level);
    void yieldRange(const std::string& level);
    void unmatchedAndCrateSize();
    void yieldAgainstValues(const std::string& level);
    void cellCount(const std::string& level);
    void crateSummaries();
    void batchSummaries();
    // Part C
    void overviewRows();
    void farmDateOutsideSamples();
    void crateError();
    void duplicateEarTags();
    void partialSamples();
    void farmIcons();

    void gauge(int step);
    std::uint64_t exec(const std::string& sql) { return db_.execute(sql); }
    // head, then the items comma-separated, then tail; several statements for many items.
    void execChunked(const std::string& head, const std::vector<std::string>& items, std::string_view tail);
    void updateIds(const std::string& set, const std::vector<std::int64_t>& ids);

    db::Connection& db_;
    foundation::Operator& op_;
    CheckParams params_;
};

}  // namespace palvorin::processing
