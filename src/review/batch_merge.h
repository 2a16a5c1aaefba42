#pragma once
// "Zusammenführen": the blocks of a farm whose samples came in several
// deliveries become one block.
#include <optional>

#include "foundation/context.h"
#include "processing/rebuild.h"
#include "review/overview_line.h"

namespace palvorin::review {

// The merge of the selected farm line's blocks after its checks and the
// question. True when the blocks were merged (or only the "D" mark went).
bool mergeBlocks(foundation::Context& ctx, processing::Rebuild& rebuild, const std::optional<OverviewLine>& line,
                 bool overviewShown);

}  // namespace palvorin::review
