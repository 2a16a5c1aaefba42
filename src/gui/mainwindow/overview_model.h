#pragma once
// The overview grid's model: the rows the core opened from work_batch_neu,
// shown with the grid's columns, icons and colours.
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPixmap>

#include "processing/overview.h"

namespace palvorin::gui {

struct OverviewColumn {
    const char* field;   // column of work_batch_neu
    const char* title;   // "" for none
    int widthChars;      // 0: not shown
    bool farm;           // drawn in silver on continuation lines
};

class OverviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit OverviewModel(processing::Overview& overview, QObject* parent = nullptr);

    static const std::vector<OverviewColumn>& columns();
    static int columnOf(const char* field);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The core reopened the rows.
    void reload();
    // A title that replaces the column's own ("~" breaks the line).
    void setTitle(const char* field, const QString& title);

    static const QColor kGrey, kSilver, kBlue, kSkyBlue;

private:
    QString text(int row, const char* field) const;
    QPixmap icon(int row, const char* field) const;

    processing::Overview& overview_;
    mutable QHash<QByteArray, QPixmap> icons_;
    QHash<QByteArray, QString> titles_;
};

}  // namespace palvorin::gui
