#pragma once
// The selected line of the farm/batch overview, as the commands of "Batch"
// and the farm assignment read it.
#include <cstdint>
#include <optional>
#include <string>

#include "processing/overview.h"

namespace palvorin::review {

struct OverviewLine {
    std::string id, block, blockMsc, edvnr, betrieb, ae, kurzname, prd;
    std::string prm, prs, pri, mfr, prkna, kasten, batch, zeile1, schonUpd;
    std::optional<int> statusBetr;

    // An EDVNR is assigned when its text sorts above "0".
    bool farmAssigned() const { return edvnr > "0"; }
    std::optional<std::int64_t> blockNumber() const;
};

// The line the grid's cursor is on: the remembered line, else the first
// line (where the grid puts its cursor); none when the overview is empty.
std::optional<OverviewLine> selectedLine(const processing::Overview& overview);

// The line of one row of an overview result.
OverviewLine lineAt(const db::ResultSet& rows, std::size_t row);

}  // namespace palvorin::review
