#pragma once
// Working-table rows of a busy delivery day for the pipeline benchmark:
// farms with crates of up to 50 bottles, their analyses, master data, and a
// realistic sprinkling of findings. Deterministic for a given seed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/connection.h"

namespace palvorin::bench {

struct GeneratedRows {
    std::filesystem::path mkgFile, mscFile;     // load files (Windows-1252, ";" separated)
    std::vector<std::string> mkgColumns, mscColumns;
    std::vector<std::string> statements;        // work_betriebe and stamm_adr inserts
    std::size_t samples = 0, analyses = 0, farms = 0, crates = 0;
};

// Writes about `samples` sample rows (and their analyses) into dir.
GeneratedRows generateRows(std::size_t samples, const std::filesystem::path& dir, unsigned seed = 4711);

}  // namespace palvorin::bench
