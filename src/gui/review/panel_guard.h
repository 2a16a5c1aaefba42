#pragma once
// A step of a correction panel: a database error is told to the operator and
// ends the step, the panel stays (no exception crosses the dialog's loop).
#include <exception>

#include "foundation/operator.h"

namespace palvorin::gui {

template <class Fn>
auto guardedStep(foundation::Operator& op, Fn fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const std::exception& e) {
        op.message(e.what(), foundation::MessageKind::Error);
    }
    return decltype(fn())();
}

}  // namespace palvorin::gui
