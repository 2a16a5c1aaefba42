#pragma once
// Binds the corrections of "Batch" to the window: the panels "Probedaten
// ändern", the two panels of the analysis values, the shift panels, the
// additional results and the commands of the sample list, with the function
// keys of the buttons below the grid.
#include <QObject>
#include <functional>
#include <optional>

#include "foundation/context.h"
#include "review/additional_results.h"
#include "review/bottle_shift.h"
#include "review/review.h"

namespace palvorin::gui {

class THauptForm;
class SampleView;
class SampleChangePanel;
class NewBottlePanel;
class AnalysisChangePanel;
class BottleShiftPanel;
class AdditionalResultsPanel;

class CorrectionFaces : public QObject {
    Q_OBJECT
public:
    CorrectionFaces(THauptForm& window, review::Review& review, SampleView& view,
                    std::function<foundation::Context*()> context);

    // How a panel is shown: modal by default; tests answer it themselves.
    std::function<void(SampleChangePanel&)> showSampleChangePanel;
    std::function<void(NewBottlePanel&)> showNewBottlePanel;
    std::function<void(AnalysisChangePanel&)> showAnalysisChangePanel;
    std::function<void(BottleShiftPanel&)> showShiftPanel;

    AdditionalResultsPanel* additionalResultsPanel() const { return additional_; }

private:
    void changeSample();
    void newBottle();
    void changeAnalysis();
    void shift(review::ShiftSide side);
    void showAdditionalResults();
    void followLine();
    std::optional<std::int64_t> currentLine() const;
    bool onBatchTab() const;
    void bind(std::initializer_list<const char*> handlers, std::function<void()> fn);

    THauptForm& window_;
    review::Review& review_;
    SampleView& view_;
    std::function<foundation::Context*()> context_;
    review::AdditionalResults results_;
    AdditionalResultsPanel* additional_;
};

}  // namespace palvorin::gui
