#pragma once
// The sample grid's model: the display lines of the core with the grid's
// columns, the check box of the marks and the colours by sample status.
#include <QAbstractTableModel>
#include <QColor>
#include <vector>

#include "review/display.h"
#include "review/values.h"

namespace palvorin::gui {

struct SampleColumn {
    const char* field;  // column of work_anzeige_neu
    const char* title;  // "\n" breaks the title into its two lines
    int widthChars;     // 0: not shown
};

class SampleModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SampleModel(review::SampleDisplay& display, QObject* parent = nullptr);

    static const std::vector<SampleColumn>& columns();
    static int columnOf(const char* field);
    static QColor colour(review::LineColour c);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void reload();

private:
    QString text(int row, const char* field) const;
    review::SampleDisplay& display_;
};

}  // namespace palvorin::gui
