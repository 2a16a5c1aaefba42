#pragma once
// Analyser result files for a generated delivery: one file per crate (the
// analyser's batch number is the crate number the station stores), one
// record per bottle with the codes of the site's default analyser mapping.
// Most bottles come back as measured; a few are missing, duplicated, have
// "n.a." results, lack their LIMS number, or carry a pH out of range.
#include <filesystem>
#include <string>
#include <vector>

#include "gendata/model.h"

namespace palvorin::gendata {

struct MscOptions {
    std::uint64_t seed = 1;
    std::string analysisDate;   // YYYYMMDD; empty: the delivery's "today"
    int missingPerMille = 5;    // bottle not in the analyser file
    int duplicatePerMille = 3;  // bottle reported twice
    int notAvailablePerMille = 5;  // fat and protein "n.a."
    int noLimsPerMille = 2;     // LIMS number 0: the analyser file's record is rejected
    int phOutPerMille = 3;      // pH outside the site's limits
    int extraFieldsPerMille = 300;  // records with freezing point and BHB
};

struct MscRecordModel {
    int bottle = 0;
    int lims = 0;                 // 0: rejected by the import
    bool notAvailable = false;    // fat and protein "n.a."
    bool extraFields = false;
    Analysis analysis;
    int freezingPoint = 0;        // thousandths of a degree (negative)
    int bhb = 0;                  // hundredths of mmol/l
};

struct MscBatchModel {
    std::string batch;            // crate number as the station stores it
    std::string fileName;         // "MSC_{batch}.TXT"
    std::vector<MscRecordModel> records;
};

// The analyser batches of a delivery, in crate order.
std::vector<MscBatchModel> analyserBatches(const Delivery& delivery, const MscOptions& options);

// The single line of an analyser file (cp1252 bytes, without line end).
std::string analyserLine(const MscBatchModel& batch, const std::string& analysisDate);

// Writes every batch file into dir; returns the paths.
std::vector<std::filesystem::path> writeAnalyserFiles(const Delivery& delivery, const MscOptions& options,
                                                      const std::filesystem::path& dir);

}  // namespace palvorin::gendata
