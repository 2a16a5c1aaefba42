// Columns, values and colours of the sample grid.
#include "gui/review/sample_model.h"

#include <QDate>
#include <QFont>

namespace palvorin::gui {

// The position in this table is the model column. A width of 0 hides the column in SampleView. The
// field names are also the result-set column names that text reads.
const std::vector<SampleColumn>& SampleModel::columns() {
    static const std::vector<SampleColumn> cols = {
        {"MyCheck", "Aus-\nwahl", 4},  {"ohr", "Ohrmarke", 15},       {"stnr", "Stallnr", 10},
        {"mka", "Mkg", 10},            {"kasten", "Kasten", 10},      {"flnr_mkg", "Fla-\nsche", 5},
        {"prd", "Prüf-\nDatum", 10},   {"mtime", "Zeit", 8},          {"block", "", 0},
        {"flnr_msc", "Fla-\nsche", 5}, {"fp", "F%", 5},               {"ep", "E%", 5},
        {"lp", "L%", 5},               {"zz", "ZZ", 5},               {"hst", "HST", 5},
        {"ph", "PH", 5},               {"Kommentar", "  Kommentar", 14}, {"status_mkg", "", 0},
        {"prkz", "", 0},               {"MFR", "", 0},
    };
    return cols;
}

// Searches without regard to case and gives -1 when nothing matches; for example, "KASTEN" gives
// 4.
int SampleModel::columnOf(const char* field) {
    const auto& cols = columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (qstricmp(cols[i].field, field) == 0) return int(i);
    return -1;
}

// Black, and any value not listed, fall through to plain black.
QColor SampleModel::colour(review::LineColour c) {
    using review::LineColour;
    switch (c) {
    case LineColour::Green: return QColor(0, 128, 0);
    case LineColour::Olive: return QColor(128, 128, 0);
    case LineColour::Blue: return QColor(0, 0, 255);
    case LineColour::Red: return QColor(255, 0, 0);
    case LineColour::Maroon: return QColor(128, 0, 0);
    case LineColour::Navy: return QColor(0, 0, 128);
    case LineColour::Fuchsia: return QColor(255, 0, 255);
    case LineColour::Teal: return QColor(0, 128, 128);
    case LineColour::Purple: return QColor(128, 0, 128);
    case LineColour::Grey: return QColor(128, 128, 128);
    case LineColour::Black: break;
    }
    return QColor(Qt::black);
}

SampleModel::SampleModel(review::SampleDisplay& display, QObject* parent) : QAbstractTableModel(parent), display_(display) {}

// An empty reset pair makes attached views query everything again from the display's current
// lines.
void SampleModel::reload() {
    beginResetModel();
    endResetModel();
}

int SampleModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(display_.lines().rowCount());
}

int SampleModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns().size()); }

// Gives an empty text when the result set lacks the column or the row is out of range.
QString SampleModel::text(int row, const char* field) const {
    const db::ResultSet& rs = display_.lines();
    const int c = rs.columnIndex(field);
    if (c < 0 || row < 0 || std::size_t(row) >= rs.rowCount()) return {};
    return QString::fromStdString(rs.at(std::size_t(row), std::size_t(c)).str());
}

QVariant SampleModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SampleColumn& col = columns()[std::size_t(index.column())];
    const QByteArray field(col.field);
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: {
        // The check column shows no text; its state comes from CheckStateRole, which is checked
        // when MyCheck holds "1".
        if (field == "MyCheck") return {};
        QString t = text(row, col.field);
        // Samples without a date of their own (the farm's test date holds)
        // come out of the build as ".." and midnight.
        if ((field == "prd" || field == "mtime") && !QDate::fromString(text(row, "prd"), "dd.MM.yyyy").isValid())
            return QString();
        // Decimals with the comma, as the lab reads them.
        if (field == "mka" || field == "fp" || field == "ep" || field == "lp" || field == "ph") t.replace('.', ',');
        return t;
    }
    case Qt::CheckStateRole:
        if (field == "MyCheck") return text(row, "MyCheck") == "1" ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole: {
        const db::ResultSet& rs = display_.lines();
        // Every cell of a line gets the same colour, taken from the line's status_mkg and flnr_mkg
        // whatever the column.
        return colour(review::lineColour(rs.at(std::size_t(row), "status_mkg"), rs.at(std::size_t(row), "flnr_mkg")));
    }
    case Qt::BackgroundRole:
        if (field == "block") return QColor(128, 128, 128);
        return {};
    case Qt::UserRole:
        // The raw text, without the comma swap or the date blanking; SampleView builds its line
        // key from it.
        return text(row, col.field);
    default:
        return {};
    }
}

Qt::ItemFlags SampleModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The check column is checkable, but the model has no setData; clicks on it go through
    // SampleView to the display.
    if (index.isValid() && QByteArray(columns()[std::size_t(index.column())].field) == "MyCheck")
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant SampleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const SampleColumn& col = columns()[std::size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return QString::fromUtf8(col.title);
    case Qt::ToolTipRole:
        return QStringLiteral("Linke Maus-Taste=Ursprügliche Sortierung ( nach MKG-Batch )  Rechte Maus-Taste=alle "
                              "Markierungen aufheben Mittlere Maus-Taste=alles markieren");
    case Qt::FontRole: {
        QFont f;
        // The title is bold when its lower-cased field name equals the display's sort column.
        f.setBold(display_.sortColumn() == QString::fromLatin1(col.field).toLower().toStdString());
        return f;
    }
    default: return {};
    }
}

}  // namespace palvorin::gui
