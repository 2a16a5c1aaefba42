#pragma once
// Sample files (ADIS) and master data for a generated delivery.
#include <filesystem>
#include <string>
#include <vector>

#include "gendata/model.h"

namespace palvorin::gendata {

// The definition lines the files use (also for tests that build lines by hand).
std::string headerDefinition();
std::string farmDefinition();
std::string sampleDefinition();
std::string datedDefinition();

// The lines of one file, UTF-8 (the file itself is Windows-1252).
std::vector<std::string> adisLines(const Delivery& delivery, const DeliveryFile& file);
// The file's bytes: Windows-1252, CR LF.
std::string adisBytes(const Delivery& delivery, const DeliveryFile& file);

// Writes every file of the delivery into dir; returns the paths in file order.
std::vector<std::filesystem::path> writeSampleFiles(const Delivery& delivery, const std::filesystem::path& dir);

// insert statements of the master data (stamm_adr), values quoted with db::q.
std::vector<std::string> masterDataStatements(const Delivery& delivery);

}  // namespace palvorin::gendata
