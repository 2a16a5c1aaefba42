#pragma once
// A printed report as plain data: the core says what stands on the paper,
// one painter of the window (gui/export/report_painter.h) lays it out on
// pages, to a printer or to PDF. No sizes of fonts on screen, no widgets.
//
// A document is a sequence of parts, each beginning on a new page:
// - a Table flows its rows over as many pages as it needs, with the page
//   header, the column captions and the page number on every page, sections
//   (groups) with their own header and footer lines, and a summary at the end;
// - a Sheet puts texts and boxes where it says, in millimetres from the
//   top left corner of the paper (address sheets, forms with one character
//   per box).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace palvorin::exporting::report {

enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };

struct Style {
    constexpr Style(double points = 9.0, bool bold = false, bool italic = false, std::uint32_t rgb = 0)
        : points(points), bold(bold), italic(italic), rgb(rgb) {}
    double points;
    bool bold;
    bool italic;
    std::uint32_t rgb;
};

inline constexpr std::uint32_t kRed = 0xff0000;

inline Style bodyStyle() { return {}; }
inline Style boldStyle(double points = 9.0) { return {points, true, false, 0}; }
inline Style titleStyle() { return {14.0, true, false, 0}; }

// One line of text across the width of the page.
struct Line {
    Line() = default;
    Line(std::string text, Style style = {}, Align align = Align::Left)
        : text(std::move(text)), style(style), align(align) {}
    std::string text;
    Style style;
    Align align = Align::Left;
};

struct Column {
    Column() = default;
    Column(std::vector<std::string> caption, double width, Align align = Align::Left)
        : caption(std::move(caption)), width(width), align(align) {}
    std::vector<std::string> caption;  // one entry per caption line
    double width = 10;                 // share of the page width
    Align align = Align::Left;
};

// A caption over a run of columns (" M K G " over the sample columns).
struct ColumnGroup {
    ColumnGroup() = default;
    ColumnGroup(std::size_t first, std::size_t last, std::string caption, Style style = titleStyle())
        : first(first), last(last), caption(std::move(caption)), style(style) {}
    std::size_t first = 0, last = 0;  // column indexes, inclusive
    std::string caption;
    Style style = titleStyle();
};

// One line under the columns, a text per column. A left-aligned text wider
// than its column runs on over the empty cells to its right, as in a
// spreadsheet; a text still too wide is narrowed (to 3/4 at most) and only
// then cut at its column with "…".
struct Row {
    std::vector<std::string> cells;
    Style style{0};  // points 0: the table's body style
};

// A group of rows: a crate of a farm list, or simply all rows of a list.
struct Section {
    bool newPage = false;             // begins on a page of its own
    std::vector<Line> header;         // once, before the first row
    std::vector<Line> pageHeader;     // at the top of every page the section is on
    std::vector<Row> rows;
    std::vector<Row> footer;          // once, after the last row
    std::vector<Row> pageFooter;      // at the bottom of every page the section is on
};

struct Table {
    Orientation orientation = Orientation::Landscape;
    std::vector<Line> titleBand;      // on the first page only
    std::vector<Line> pageHeader;     // on every page
    std::string pageNumber = "Seite : ";  // prefix of the page number on every page; "" for none
    std::vector<ColumnGroup> groups;
    std::vector<Column> columns;
    Style captionStyle = boldStyle();
    Style body;                       // detail rows without a style of their own
    std::vector<Section> sections;
    std::vector<Row> summaryRows;     // after the last section
    std::vector<Line> summary;        // after those (the comment line)

    std::size_t rowCount() const {
        std::size_t n = 0;
        for (const auto& s : sections) n += s.rows.size();
        return n;
    }
};

// A text (or an empty box) at a place on the paper.
struct Placed {
    Placed() = default;
    Placed(double x, double y, std::string text, Style style = {}) : x(x), y(y), text(std::move(text)), style(style) {}
    double x = 0, y = 0;           // mm from the paper's top left corner to the text's top left
    double width = 0, height = 0;  // mm; 0: as the text needs
    std::string text;
    Style style;
    Align align = Align::Left;
    bool frame = false;            // a box around the place (then width and height count)
};

struct Sheet {
    Orientation orientation = Orientation::Portrait;
    std::vector<Placed> items;
};

using Part = std::variant<Table, Sheet>;

struct Document {
    std::string name;          // the print job's name
    std::vector<Part> parts;   // each begins on a new page
    bool empty() const { return parts.empty(); }
};

}  // namespace palvorin::exporting::report
