#pragma once
// The additional results of the current line's bottle: a small read-only
// grid ("Fln", "Wert", "Text") beside the sample grid that follows the
// operator through the lines while it is shown.
#include <QWidget>

#include "review/additional_results.h"

class QTableWidget;

namespace palvorin::gui {

class AdditionalResultsPanel : public QWidget {
    Q_OBJECT
public:
    AdditionalResultsPanel(review::AdditionalResults& results, QWidget* parent = nullptr);
    QTableWidget* grid() const { return grid_; }
    // The results of this analysis (lfdnr_msc of the current line).
    void showFor(const db::Value& lfdnrMsc);

private:
    review::AdditionalResults& r_;
    QTableWidget* grid_;
};

}  // namespace palvorin::gui
