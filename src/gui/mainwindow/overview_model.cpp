/*
 * A flat table model over the rows the core holds in processing::Overview, with the static column
 * list giving the section order. Display values come from the row set by field name; dates are
 * reformatted, icon fields are decoded from their raw bytes into cached pixmaps, and colours
 * follow row flags. reload only resets the model, so views query it again, and setTitle lets a
 * caption set at run time take the place of a column's own title.
 */
#include "gui/mainwindow/overview_model.h"

#include <QDate>
#include <QDateTime>
#include <QFont>

namespace palvorin::gui {

// VCL colours of the grid: clGray, clSilver, clBlue, clSkyBlue.
const QColor OverviewModel::kGrey(128, 128, 128);
const QColor OverviewModel::kSilver(192, 192, 192);
const QColor OverviewModel::kBlue(0, 0, 255);
const QColor OverviewModel::kSkyBlue(166, 202, 240);

const std::vector<OverviewColumn>& OverviewModel::columns() {
    // The index in this list is the section number. The first eleven entries are farm columns, and
    // a width of 0 makes the view hide the column.
    static const std::vector<OverviewColumn> cols = {
        {"icon_betr", "", 3, true},
        {"sn", "Sendername", 24, true},
        {"kurzname", "Betrieb-Name", 25, true},
        {"betrieb", "Betrieb", 15, true},
        {"ae", "BST", 4, true},
        {"prd", "Prüfdatum", 10, true},
        {"prm", "M", 2, true},
        {"prs", "S", 2, true},
        {"pri", "I", 2, true},
        {"mfr", "F", 2, true},
        {"prkna", "N", 2, true},
        {"kasten", "MKG-Batch", 10, false},
        {"mkg_fla", "Fl-Az", 5, false},
        {"block", "Block", 0, false},
        {"batch", "MSC-Batch", 10, false},
        {"msc_fla", "Fl-Az", 5, false},
        {"icon_batch", "", 3, false},
        {"udat", "U-Datum", 10, false},
        {"gname", "Gerät", 10, false},
        {"ausg", "A", 1, false},
        {"mscid1", "MSC-ID 1", 10, false},
        {"mscid2", "MSC-ID 2", 10, false},
        {"mscid3", "MSC-ID 3", 10, false},
        {"idat", "Import", 18, false},
        {"blockmsc", "", 0, false},
        {"zeile1", "", 0, false},
        {"edvnr", "", 0, false},
    };
    return cols;
}

// A linear search by field name, giving -1 for an unknown field; for example "betrieb" gives 3.
int OverviewModel::columnOf(const char* field) {
    const auto& cols = columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (qstrcmp(cols[i].field, field) == 0) return static_cast<int>(i);
    return -1;
}

OverviewModel::OverviewModel(processing::Overview& overview, QObject* parent)
    : QAbstractTableModel(parent), overview_(overview) {
    reload();
}

void OverviewModel::reload() {
    // Nothing but icons is cached, and icons are keyed by their bytes, so a reset alone is enough
    // after the core reopens the rows.
    beginResetModel();
    endResetModel();
}

void OverviewModel::setTitle(const char* field, const QString& title) {
    // "MSC~Batch" becomes a two-line title. Titles of fields outside the column list are stored,
    // but they never show.
    titles_[QByteArray(field)] = QString(title).replace(QLatin1Char('~'), QLatin1Char('\n'));
    const int c = columnOf(field);
    if (c >= 0) emit headerDataChanged(Qt::Horizontal, c, c);
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(overview_.rows().rowCount());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QString OverviewModel::text(int row, const char* field) const {
    // The row set's column is looked up by name on its own, so its column order need not match the
    // model's, and a field it lacks reads as an empty string.
    const int c = overview_.rows().columnIndex(field);
    if (c < 0) return {};
    return QString::fromStdString(overview_.rows().at(static_cast<std::size_t>(row), static_cast<std::size_t>(c)).str());
}

QPixmap OverviewModel::icon(int row, const char* field) const {
    const int c = overview_.rows().columnIndex(field);
    if (c < 0) return {};
    const auto& v = overview_.rows().at(static_cast<std::size_t>(row), static_cast<std::size_t>(c));
    // A null or empty value shows no icon.
    if (v.isNull() || v.str().empty()) return {};
    // The key is the whole image, so an image used in many rows is decoded once. An image that
    // fails to load is cached as a null pixmap and then shows nothing.
    const QByteArray bytes = QByteArray::fromStdString(v.str());
    auto it = icons_.find(bytes);
    if (it == icons_.end()) {
        QPixmap p;
        p.loadFromData(bytes);
        it = icons_.insert(bytes, p);
    }
    return *it;
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    // Guards against a view asking for rows past the current row count.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const OverviewColumn& col = columns()[static_cast<std::size_t>(index.column())];
    const int row = index.row();
    const QByteArray field(col.field);
    // The two icon columns are told apart by this prefix alone and show no text.
    const bool isIcon = field.startsWith("icon_");
    switch (role) {
    case Qt::DisplayRole: {
        if (isIcon) return {};
        const QString t = text(row, col.field);
        // ISO dates show as dd.MM.yyyy, and text that does not parse is shown unchanged.
        if (field == "prd" || field == "udat") {
            const QDate d = QDate::fromString(t, "yyyy-MM-dd");
            return d.isValid() ? d.toString("dd.MM.yyyy") : t;
        }
        if (field == "idat") {
            const QDateTime d = QDateTime::fromString(t, "yyyy-MM-dd HH:mm:ss");
            return d.isValid() ? d.toString("dd.MM.yyyy HH:mm:ss") : t;
        }
        return t;
    }
    case Qt::DecorationRole:
        if (isIcon) {
            const QPixmap p = icon(row, col.field);
            if (!p.isNull()) return p;
        }
        return {};
    case Qt::ForegroundRole:
        // SchonUPD is not a grid column; it is read straight from the row set. Blue in every
        // column wins over the silver of the farm columns.
        if (text(row, "SchonUPD") == "1") return kBlue;
        // Farm columns of rows whose zeile1 is not "1" are drawn in silver.
        if (col.farm && text(row, "zeile1") != "1") return kSilver;
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        if (field == "block") return kGrey;
        return {};
    case Qt::TextAlignmentRole:
        if (isIcon) return int(Qt::AlignCenter);
        return {};
    // The raw text, without the date formatting of the display role.
    case Qt::UserRole:  // the raw value, for tests and the window
        return text(row, col.field);
    default:
        return {};
    }
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections out of range get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const OverviewColumn& col = columns()[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        // A title from setTitle wins over the column's own.
        if (const auto t = titles_.find(QByteArray(col.field)); t != titles_.end()) return *t;
        return QString::fromUtf8(col.title);
    case Qt::FontRole: {
        QFont f;
        // Only the column the core names as its bold title column gets a bold header.
        f.setBold(overview_.boldTitleColumn() == col.field);
        return f;
    }
    case Qt::ToolTipRole:
        // Section 0 is the icon_betr column.
        if (section == 0) return QStringLiteral("Ursprüglichr Sortierung, Betriebsstatus absteigend");
        return {};
    default:
        return {};
    }
}

}  // namespace palvorin::gui
