#pragma once
// The grid "BetriebeAnzeigeGrid" of the tab "Betriebe" with its message
// label. It shows what the core's overview holds and hands title clicks and
// the current line back to it.
#include <QWidget>

#include "foundation/operator.h"
#include "gui/mainwindow/overview_model.h"
#include "processing/overview.h"

class QLabel;
class QTableView;

namespace palvorin::gui {

class OverviewView : public QWidget, public processing::OverviewListener {
    Q_OBJECT
public:
    // op shows database errors of a title sort (may be null).
    OverviewView(processing::Overview& overview, foundation::Operator* op, QWidget* parent = nullptr);
    ~OverviewView() override;

    QTableView* grid() const { return grid_; }
    QLabel* messageLabel() const { return label_; }
    OverviewModel* model() const { return model_; }

    // A click on a column title (what the header does).
    void titleClicked(int section);
    // Puts the remembered line back on its visible row, else the first line.
    void restoreLine();
    // "&V": hides "Sendername" and four more columns, or shows them again.
    void switchColumns();
    bool switchedColumnsShown() const { return switchedShown_; }

    // processing::OverviewListener
    void overviewRowsChanged() override;
    void overviewVisibleChanged(bool visible) override;
    void overviewLabelChanged(std::string_view text) override;

private:
    void applyWidths();
    void currentChanged(const QModelIndex& current);

    processing::Overview& overview_;
    foundation::Operator* op_;
    OverviewModel* model_;
    QTableView* grid_;
    QLabel* label_;
    bool restoring_ = false;
    bool switchedShown_ = true;
};

}  // namespace palvorin::gui
