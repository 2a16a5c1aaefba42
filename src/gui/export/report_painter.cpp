// Reports on paper: page layout of tables and sheets, preview, PDF.
#include "gui/export/report_painter.h"

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScreen>
#include <algorithm>
#include <variant>

namespace palvorin::gui {

namespace report = exporting::report;

namespace {

// Page margins in millimetres. The page layout itself has none, so Pager applies these when it
// places every line.
constexpr double kMarginLeft = 12, kMarginRight = 12, kMarginTop = 10, kMarginBottom = 12;  // mm
constexpr double kPadding = 0.8;                                                         // mm inside a cell
// Example: a text 100 units wide in 80 units of room gives 100 × 0.75 = 75 ≤ 80, so it is narrowed
// by 0.8; with 70 units of room, 75 > 70, so it is elided instead.
constexpr double kMinSqueeze = 0.75;  // a cell's text is narrowed down to this share of its width before it is cut

QPageLayout layoutFor(report::Orientation o) {
    // A4 with zero margins in full-page mode, so painter coordinates start at the paper edge.
    QPageLayout l(QPageSize(QPageSize::A4), o == report::Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    l.setMode(QPageLayout::FullPageMode);
    return l;
}

report::Orientation orientationOf(const report::Part& part) {
    return std::visit([](const auto& p) { return p.orientation; }, part);
}

Qt::Alignment alignOf(report::Align a) {
    switch (a) {
    case report::Align::Center: return Qt::AlignHCenter;
    case report::Align::Right: return Qt::AlignRight;
    case report::Align::Left: break;
    }
    return Qt::AlignLeft;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Paints the parts of one document page by page.
class Pager {
public:
    // The painter begins on the first newPage() and ends when the Pager is destroyed, which
    // finishes the document on the device.
    Pager(QPagedPaintDevice& device, const std::function<void(int)>& progress) : device_(device), progress_(progress) {}
    ~Pager() {
        if (painter_.isActive()) painter_.end();
    }

    void sheet(const report::Sheet& s);
    void table(const report::Table& t);

private:
    // A new page in the part's orientation.
    void newPage(report::Orientation o);
    // Converts millimetres to device units using the vertical logical DPI for both axes; at 600
    // dpi, 1 mm is about 23.6 units.
    double mm(double v) const { return v * device_.logicalDpiY() / 25.4; }
    double pageWidth() const { return device_.width(); }
    double pageHeight() const { return device_.height(); }

    const QFont& fontFor(const report::Style& s);
    double lineHeight(const report::Style& s) { return QFontMetricsF(fontFor(s), &device_).height(); }
    void setStyle(const report::Style& s) {
        painter_.setFont(fontFor(s));
        painter_.setPen(QColor::fromRgb(QRgb(s.rgb)));
    }
    // One line across the body; returns its height.
    double drawLine(const report::Line& l, double y);
    double drawRow(const report::Row& r, const report::Style& fallback, double y);
    double rowHeight(const report::Row& r, const report::Style& fallback) {
        // A row with its own style (points > 0) uses it, otherwise the table's fallback, and 0.6
        // mm is added for spacing.
        return lineHeight(r.style.points > 0 ? r.style : fallback) + mm(0.6);
    }

    // ---- the table being painted ----
    void beginTablePage(const report::Section* section);
    void endTablePage();
    void ensureSpace(double height);
    double footerHeight(const report::Section* s);
    double drawCaptions();

    QPagedPaintDevice& device_;
    std::function<void(int)> progress_;
    QPainter painter_;
    bool started_ = false;
    int page_ = 0;  // pages of the document so far
    // Fonts built so far, keyed by size, bold and italic; colour is not part of the key.
    std::vector<std::pair<report::Style, QFont>> fonts_;

    const report::Table* table_ = nullptr;
    std::vector<double> colX_, colW_;
    const report::Section* section_ = nullptr;
    bool pageOpen_ = false;
    int tablePage_ = 0;  // page number within the table
    double y_ = 0;
};

const QFont& Pager::fontFor(const report::Style& s) {
    for (const auto& [style, font] : fonts_)
        if (style.points == s.points && style.bold == s.bold && style.italic == s.italic) return font;
    // A new font is DejaVu Sans with a sans-serif fallback hint, at 9 pt when the style gives no
    // size.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(s.points > 0 ? s.points : 9.0);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    fonts_.emplace_back(s, f);
    return fonts_.back().second;
}

void Pager::newPage(report::Orientation o) {
    // The layout is set before the page begins, so each page takes its part's orientation. The
    // first call begins the painter; later calls report the number of finished pages and then
    // start a page, so a 3-page document reports 1 and 2 but not 3.
    device_.setPageLayout(layoutFor(o));
    if (!started_) {
        painter_.begin(&device_);
        started_ = true;
    } else {
        if (progress_) progress_(page_);
        device_.newPage();
    }
    ++page_;
}

double Pager::drawLine(const report::Line& l, double y) {
    setStyle(l.style);
    const double h = lineHeight(l.style);
    const QRectF r(mm(kMarginLeft), y, pageWidth() - mm(kMarginLeft + kMarginRight), h);
    painter_.drawText(r, int(alignOf(l.align) | Qt::AlignVCenter | Qt::TextSingleLine), qs(l.text));
    return h;
}

double Pager::drawRow(const report::Row& row, const report::Style& fallback, double y) {
    const report::Style& style = row.style.points > 0 ? row.style : fallback;
    setStyle(style);
    const QFontMetricsF fm(fontFor(style), &device_);
    const double h = rowHeight(row, fallback);
    const double pad = mm(kPadding);
    // Cells beyond the table's columns, and columns beyond the row's cells, are skipped.
    const std::size_t n = std::min(row.cells.size(), colW_.size());
    for (std::size_t c = 0; c < n; ++c) {
        const std::string& cell = row.cells[c];
        if (cell.empty()) continue;
        const QString text = qs(cell);
        const report::Align align = table_->columns[c].align;
        double width = colW_[c];
        // A left-aligned text that is too wide claims the following columns while they are empty
        // and it still overflows. With columns 30 units wide, padding 2 and a 50-unit text: 50 >
        // 26, so the next empty column joins to give 60, and 50 ≤ 56 stops the loop.
        if (align == report::Align::Left) {
            // A left-aligned text runs on over the empty cells to its right.
            for (std::size_t next = c + 1; next < n && row.cells[next].empty() && fm.horizontalAdvance(text) > width - 2 * pad;
                 ++next)
                width += colW_[next];
        }
        const double room = width - 2 * pad;
        const double advance = fm.horizontalAdvance(text);
        // The squeezed text is drawn at its natural width from the cell's left edge and scaled
        // horizontally by room/advance, so it ends exactly at the room's edge; this path always
        // draws left-aligned.
        if (advance > room && advance * kMinSqueeze <= room) {
            // A little too wide: narrowed to fit rather than cut.
            painter_.save();
            painter_.translate(colX_[c] + pad, y);
            painter_.scale(room / advance, 1.0);
            painter_.drawText(QRectF(0, 0, advance, h), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), text);
            painter_.restore();
            continue;
        }
        // Wider than even the squeeze allows, the text is cut with an ellipsis at the right.
        const QString shown = advance > room ? fm.elidedText(text, Qt::ElideRight, room) : text;
        painter_.drawText(QRectF(colX_[c] + pad, y, room, h), int(alignOf(align) | Qt::AlignVCenter | Qt::TextSingleLine),
                          shown);
    }
    return h;
}

double Pager::drawCaptions() {
    const report::Table& t = *table_;
    double y = y_;
    const double pad = mm(kPadding);
    for (const auto& g : t.groups) {
        // A group whose column range is out of bounds or reversed is skipped, and the band's
        // height comes from the first group's style only.
        if (g.first >= colX_.size() || g.last >= colX_.size() || g.last < g.first) continue;
        setStyle(g.style);
        const double h = lineHeight(g.style);
        const QRectF r(colX_[g.first], y, colX_[g.last] + colW_[g.last] - colX_[g.first], h);
        painter_.drawText(r, int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine), qs(g.caption));
    }
    if (!t.groups.empty()) y += lineHeight(t.groups.front().style);
    std::size_t lines = 0;
    // Captions are lists of lines, and the block is as high as the column with the most lines;
    // one-line and two-line captions take 2 line heights.
    for (const auto& c : t.columns) lines = std::max(lines, c.caption.size());
    setStyle(t.captionStyle);
    const double lh = lineHeight(t.captionStyle);
    for (std::size_t c = 0; c < t.columns.size(); ++c)
        for (std::size_t i = 0; i < t.columns[c].caption.size(); ++i)
            painter_.drawText(QRectF(colX_[c] + pad, y + double(i) * lh, colW_[c] - 2 * pad, lh),
                              int(alignOf(t.columns[c].align) | Qt::AlignVCenter | Qt::TextSingleLine),
                              qs(t.columns[c].caption[i]));
    // Then come 0.8 mm of gap, a 0.2 mm rule across the body and 1 mm below it; without columns
    // there is no rule.
    y += double(lines) * lh + mm(0.8);
    if (!t.columns.empty()) {
        painter_.setPen(QPen(Qt::black, mm(0.2)));
        painter_.drawLine(QPointF(mm(kMarginLeft), y), QPointF(pageWidth() - mm(kMarginRight), y));
        y += mm(1.0);
    }
    return y;
}

double Pager::footerHeight(const report::Section* s) {
    double h = 0;
    if (!s) return h;
    for (const auto& r : s->pageFooter) h += rowHeight(r, table_->body);
    // Footer rows plus 1.5 mm of gap above them; 0 when the section is null or has no footer rows.
    return h > 0 ? h + mm(1.5) : 0;
}

void Pager::beginTablePage(const report::Section* section) {
    const report::Table& t = *table_;
    newPage(t.orientation);
    ++tablePage_;
    pageOpen_ = true;
    section_ = section;
    double y = mm(kMarginTop);
    if (!t.pageNumber.empty()) {
        // The table's prefix followed by tablePage_, the page count within this table, drawn
        // right-aligned at the top margin without advancing y, so it shares the top line with the
        // first title or header line.
        const report::Line number{t.pageNumber + std::to_string(tablePage_), report::bodyStyle(), report::Align::Right};
        drawLine(number, y);
    }
    // The title band appears only on a table's first page; table and section page headers repeat
    // on every page.
    if (tablePage_ == 1)
        for (const auto& l : t.titleBand) y += drawLine(l, y);
    for (const auto& l : t.pageHeader) y += drawLine(l, y);
    if (section)
        for (const auto& l : section->pageHeader) y += drawLine(l, y);
    y_ = y + mm(1.5);
    // The captions are drawn 1.5 mm below the headers, and y_ ends where the first body line goes.
    y_ = drawCaptions();
}

void Pager::endTablePage() {
    if (!pageOpen_) return;
    if (section_ && !section_->pageFooter.empty()) {
        // footerHeight() includes the 1.5 mm gap, so adding it back puts the first row at
        // pageHeight − bottom margin − sum of row heights, and the last row ends on the bottom
        // margin; the rule sits 0.8 mm above.
        double y = pageHeight() - mm(kMarginBottom) - footerHeight(section_) + mm(1.5);
        painter_.setPen(QPen(Qt::black, mm(0.2)));
        painter_.drawLine(QPointF(mm(kMarginLeft), y - mm(0.8)), QPointF(pageWidth() - mm(kMarginRight), y - mm(0.8)));
        for (const auto& r : section_->pageFooter) y += drawRow(r, table_->body, y);
    }
    pageOpen_ = false;
}

void Pager::ensureSpace(double height) {
    // An item fits while it ends above the bottom margin less the current section's footer;
    // otherwise the page is closed and a new one is opened for the same section. No second check
    // follows, so an item taller than a page is drawn on the fresh page anyway.
    if (pageOpen_ && y_ + height <= pageHeight() - mm(kMarginBottom) - footerHeight(section_)) return;
    endTablePage();
    beginTablePage(section_);
}

void Pager::table(const report::Table& t) {
    table_ = &t;
    tablePage_ = 0;
    pageOpen_ = false;
    section_ = nullptr;
    // Column places: the shares of the width between the margins.
    const double width = (t.orientation == report::Orientation::Landscape ? 297.0 : 210.0) - kMarginLeft - kMarginRight;
    // Portrait gives 210 − 24 = 186 mm, so columns weighted 1, 2 and 3 (total 6) get 31, 62 and 93
    // mm. Negative weights count as 0, and if all are 0 every column is 0 wide.
    double total = 0;
    for (const auto& c : t.columns) total += std::max(0.0, c.width);
    colX_.clear();
    colW_.clear();
    double x = mm(kMarginLeft);
    for (const auto& c : t.columns) {
        const double w = total > 0 ? mm(width * std::max(0.0, c.width) / total) : 0;
        colX_.push_back(x);
        colW_.push_back(w);
        x += w;
    }

    for (const auto& s : t.sections) {
        // A section marked newPage closes the current page, and the else branch below then opens
        // one for it.
        if (pageOpen_ && s.newPage) endTablePage();
        if (pageOpen_) {
            // A section that begins within a page: its page header stands above it.
            section_ = &s;
            for (const auto& l : s.pageHeader) {
                ensureSpace(lineHeight(l.style));
                y_ += drawLine(l, y_);
            }
        } else {
            beginTablePage(&s);
        }
        for (const auto& l : s.header) {
            ensureSpace(lineHeight(l.style));
            y_ += drawLine(l, y_);
        }
        for (const auto& r : s.rows) {
            ensureSpace(rowHeight(r, t.body));
            y_ += drawRow(r, t.body, y_);
        }
        for (const auto& r : s.footer) {
            ensureSpace(rowHeight(r, t.body));
            y_ += drawRow(r, t.body, y_);
        }
    }
    // A table with no sections still gets one page, without a section, to carry the summary.
    if (!pageOpen_) beginTablePage(section_);
    if (!t.summaryRows.empty() || !t.summary.empty()) y_ += mm(1.5);
    for (const auto& r : t.summaryRows) {
        ensureSpace(rowHeight(r, t.body));
        y_ += drawRow(r, t.body, y_);
    }
    for (const auto& l : t.summary) {
        ensureSpace(lineHeight(l.style));
        y_ += drawLine(l, y_);
    }
    endTablePage();
    table_ = nullptr;
}

void Pager::sheet(const report::Sheet& s) {
    // One page per sheet, with no page breaks; each item is placed at absolute millimetre
    // positions.
    newPage(s.orientation);
    for (const auto& item : s.items) {
        setStyle(item.style);
        const QFontMetricsF fm(fontFor(item.style), &device_);
        // A width or height of 0 is measured from the text instead, with 1 unit added to the
        // measured width.
        const double w = item.width > 0 ? mm(item.width) : fm.horizontalAdvance(qs(item.text)) + 1;
        const double h = item.height > 0 ? mm(item.height) : fm.height();
        const QRectF r(mm(item.x), mm(item.y), w, h);
        if (item.frame) {
            // The frame uses the item's colour with a 0.2 mm pen, and that pen stays for the text,
            // which has the same colour.
            painter_.setPen(QPen(QColor::fromRgb(QRgb(item.style.rgb)), mm(0.2)));
            painter_.drawRect(r);
        }
        painter_.drawText(r, int(alignOf(item.align) | Qt::AlignVCenter | Qt::TextSingleLine), qs(item.text));
    }
}

}  // namespace

void ReportPainter::render(const report::Document& doc, QPagedPaintDevice& device, const std::function<void(int)>& progress) {
    if (doc.parts.empty()) return;
    device.setPageLayout(layoutFor(orientationOf(doc.parts.front())));
    Pager pager(device, progress);
    for (const auto& part : doc.parts) {
        // Parts are drawn in order, and any part that is not a Table is read as a Sheet.
        if (const auto* t = std::get_if<report::Table>(&part))
            pager.table(*t);
        else
            pager.sheet(std::get<report::Sheet>(part));
    }
}

bool QtReportOutput::print(const report::Document& doc, const std::string& printerName, exporting::PrintMode mode) {
    if (doc.empty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    // An empty name keeps QPrinter's default printer. Full-page mode matches the zero-margin
    // layout, so Pager's margins are the only ones.
    if (!printerName.empty()) printer.setPrinterName(qs(printerName));
    printer.setDocName(qs(doc.name));
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(orientationOf(doc.parts.front())));
    if (mode == exporting::PrintMode::Direct) {
        // With a null cancel text and a 0..0 range, the dialog has no cancel button and shows a
        // busy indicator, and it appears only if printing takes over 500 ms.
        QProgressDialog progress(QStringLiteral("Druck läuft ..."), QString(), 0, 0, parent_);
        progress.setWindowTitle(qs(doc.name));
        progress.setMinimumDuration(500);
        ReportPainter::render(doc, printer, [&](int page) {
            progress.setLabelText(QStringLiteral("Seite %1 gedruckt").arg(page));
            // Lets the progress dialog repaint while excluding user input, so no clicks reach the
            // window in the middle of printing.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
    }
    QPrintPreviewDialog dialog(&printer, parent_);
    dialog.setWindowTitle(QStringLiteral("Druckvorschau - ") + qs(doc.name));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&doc](QPrinter* p) { ReportPainter::render(doc, *p); });
    // When the showPreview hook is set, it decides the result instead of the modal dialog.
    if (showPreview) return showPreview(dialog);
    // Large also where no window manager maximizes it.
    if (const QScreen* screen = parent_ ? parent_->screen() : QGuiApplication::primaryScreen())
        dialog.resize(screen->availableGeometry().size() * 0.9);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    return dialog.exec() == QDialog::Accepted;
}

std::string QtReportOutput::pdf(const report::Document& doc) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in its own scope, so its destructor completes the PDF before the buffer
        // is read; at 600 dpi, mm() gives about 23.6 units per millimetre.
        QPdfWriter writer(&buffer);
        writer.setTitle(qs(doc.name));
        writer.setCreator(QStringLiteral("Palvorin"));
        writer.setResolution(600);
        // An empty document returns an empty string without painting.
        if (doc.empty()) return {};
        ReportPainter::render(doc, writer);
    }
    return buffer.data().toStdString();
}

std::vector<std::string> QtPrinterList::names() {
    std::vector<std::string> out;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
    return out;
}

std::string QtPrinterList::defaultName() { return QPrinterInfo::defaultPrinterName().toStdString(); }

}  // namespace palvorin::gui
