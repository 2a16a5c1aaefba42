#pragma once
// The BHV1 form as a printed document: one sheet per form page, every
// character at its box of the pre-printed form (portrait).
#include <vector>

#include "export/report.h"
#include "followup/bhv_form.h"

namespace palvorin::followup {

// Places in millimetres from the paper's top left corner.
struct BhvFormGeometry {
    double left = 20, boxWidth = 7, boxHeight = 8;
    double headerTop = 25;
    double rowsTop = 60, rowHeight = 12;
    double tagLeft = 48;     // first box of the ear tag
    double wideWidth = 80;   // the field of a foreign ear tag
};

exporting::report::Document bhvFormDocument(const std::vector<BhvFormPage>& pages, const BhvFormGeometry& g = {});

}  // namespace palvorin::followup
