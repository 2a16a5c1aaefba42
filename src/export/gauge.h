#pragma once
// The progress of an export run: 37 steps, then 100.
#include "foundation/operator.h"

namespace palvorin::exporting {

// Where the export window shows the run's progress (0 to 100).
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void progress(int percent) = 0;
};

class Gauge {
public:
    static constexpr int kSteps = 37;
    Gauge(foundation::Operator& op, ExportProgress* view) : op_(op), view_(view) { show(0); }
    void step() {
        if (step_ < kSteps) ++step_;
        show(step_ * 100 / kSteps);
    }
    void done() {
        step_ = kSteps;
        show(100);
    }
    int position() const { return step_; }

private:
    void show(int percent) {
        op_.progress(percent, 100, {});
        if (view_) view_->progress(percent);
    }
    foundation::Operator& op_;
    ExportProgress* view_;
    int step_ = 0;
};

}  // namespace palvorin::exporting
