#pragma once
// The grid "BatchAnzeigeGrid" of the tab "Batch". It shows the core's
// display lines, hands title clicks and marks back to it and keeps its
// current line across every rebuild of the display.
#include <QWidget>
#include <functional>

#include "foundation/operator.h"
#include "gui/review/sample_model.h"
#include "review/display.h"

class QTableView;

namespace palvorin::gui {

class SampleView : public QWidget, public review::DisplayListener {
    Q_OBJECT
public:
    SampleView(review::SampleDisplay& display, foundation::Operator* op, QWidget* parent = nullptr);
    ~SampleView() override;

    QTableView* grid() const { return grid_; }
    SampleModel* model() const { return model_; }

    // The left button on the first title: the original order.
    std::function<void()> originalOrder;
    // Called whenever the lines or the views change (counters, selector).
    std::function<void()> changed;

    // The display line of the grid's cursor (row of the model), -1 without lines.
    int currentRow() const;

    // What the mouse does on a line and on a title (also for tests).
    void lineClicked(int row, int column, Qt::MouseButton button);
    void titleClicked(int section, Qt::MouseButton button);

    // review::DisplayListener
    void displayLinesChanged() override;
    void displayViewsChanged() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remember();
    void restore();
    void guarded(const std::function<void()>& fn);

    review::SampleDisplay& display_;
    foundation::Operator* op_;
    SampleModel* model_;
    QTableView* grid_;
    // The remembered line: its sort key and running numbers, and its row.
    QString lineKey_;
    int lineRow_ = 0;
    bool restoring_ = false;
};

}  // namespace palvorin::gui
