#pragma once
// Binds the review faces to the window: the sample grid and the selectors of
// "Batch", the farm assignment and date shift panels, and the tab-change
// rules of the core.
#include <QObject>
#include <functional>

#include "foundation/context.h"
#include "review/review.h"

namespace palvorin::gui {

class THauptForm;
class SampleView;
class FarmPanel;
class DateShiftPanel;

class ReviewFaces : public QObject {
    Q_OBJECT
public:
    // context: the logged-in station's context, null before the login.
    ReviewFaces(THauptForm& window, review::Review& review, std::function<foundation::Context*()> context);
    ~ReviewFaces() override;

    SampleView* sampleView() const { return view_; }

    // How a panel is shown: modal by default; tests answer it themselves.
    std::function<void(FarmPanel&)> showFarmPanel;
    std::function<void(DateShiftPanel&)> showDateShiftPanel;

    // "Betrieb ändern" and "Prüfdatum MKG-Seite ändern".
    void changeFarm();
    void shiftDate();

private:
    void refreshSelectors();
    void refreshViews();
    void refreshCounters();
    template <class Fn>
    auto guarded(Fn fn) -> decltype(fn());

    THauptForm& window_;
    review::Review& review_;
    std::function<foundation::Context*()> context_;
    SampleView* view_;
};

}  // namespace palvorin::gui
