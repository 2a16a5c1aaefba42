// The BHV1 form's pages as sheets of the print layer.
#include "followup/bhv_report.h"

namespace palvorin::followup {

namespace report = exporting::report;

namespace {

report::Sheet sheetOf(const BhvFormPage& page, const BhvFormGeometry& g);

// Every box has the geometry's box size, size-10 text and centred alignment, so one character sits
// in the middle of its pre-printed box.
report::Placed box(double x, double y, const std::string& text, const BhvFormGeometry& g, bool bold = false) {
    report::Placed p(x, y, text, report::Style(10.0, bold));
    p.width = g.boxWidth;
    p.height = g.boxHeight;
    p.align = report::Align::Center;
    return p;
}

report::Sheet sheetOf(const BhvFormPage& page, const BhvFormGeometry& g) {
    report::Sheet sheet;
    sheet.orientation = report::Orientation::Portrait;
    // Box i starts at left + i·boxWidth. By default entry 3 starts at 20 + 21 = 41 mm. The empty
    // entries 0 to 2 place nothing.
    for (std::size_t i = 0; i < page.header.size(); ++i)
        if (!page.header[i].empty()) sheet.items.push_back(box(g.left + double(i) * g.boxWidth, g.headerTop, page.header[i], g));
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        const auto& row = page.rows[r];
        // Rows step down by rowHeight: with the defaults the fifteenth row (r = 14) is at 60 + 168
        // = 228 mm.
        const double y = g.rowsTop + double(r) * g.rowHeight;
        // The bottle boxes share the header's left edge.
        for (std::size_t i = 0; i < row.bottle.size(); ++i)
            sheet.items.push_back(box(g.left + double(i) * g.boxWidth, y, row.bottle[i], g));
        if (row.foreign) {
            sheet.items.push_back(box(g.tagLeft, y, "X", g, true));
            sheet.items.push_back(box(g.tagLeft + g.boxWidth, y, "X", g, true));
            // The wide field begins 2 mm after the two X boxes, at 48 + 14 + 2 = 64 mm by default.
            // It is not set to centred like the boxes.
            report::Placed wide(g.tagLeft + 2 * g.boxWidth + 2, y, row.foreignTag, report::Style(10.0, true));
            wide.width = g.wideWidth;
            wide.height = g.boxHeight;
            sheet.items.push_back(wide);
        } else {
            // Empty tag boxes, those beyond a short tag's end, place nothing.
            for (std::size_t i = 0; i < row.tagBoxes.size(); ++i)
                if (!row.tagBoxes[i].empty()) sheet.items.push_back(box(g.tagLeft + double(i) * g.boxWidth, y, row.tagBoxes[i], g));
        }
    }
    return sheet;
}

}  // namespace

report::Document bhvFormDocument(const std::vector<BhvFormPage>& pages, const BhvFormGeometry& g) {
    report::Document doc;
    doc.name = "BHV1-Formular";
    // One sheet per page, in page order.
    for (const auto& page : pages) doc.parts.emplace_back(sheetOf(page, g));
    return doc;
}

}  // namespace palvorin::followup
