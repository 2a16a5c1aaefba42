/*
 * Measures a span on an injected clock between start() and stop() and, when enabled, reports it to
 * the operator as an info message built by text(). The constructor already takes a start time, so
 * stop() without start() measures from construction.
 */
#include "foundation/stopwatch.h"

#include <cstdio>

#include "foundation/cmdline.h"
#include "foundation/operator.h"

namespace palvorin::foundation {

Stopwatch::Stopwatch(Operator& op, const CommandLine& cl, Clock clock)
    : Stopwatch(op, cl.timings && !cl.unattended(), std::move(clock)) {}

Stopwatch::Stopwatch(Operator& op, bool enabled, Clock clock)
    : op_(op), enabled_(enabled), clock_(std::move(clock)), started_(clock_()) {}

void Stopwatch::start() { started_ = clock_(); }

void Stopwatch::stop(std::string_view label) {
    if (enabled_) op_.message(text(label, clock_() - started_), MessageKind::Info);
}

std::string Stopwatch::text(std::string_view label, std::chrono::nanoseconds elapsed) {
    // For example, 1 234 567 ns gives 1.234567 ms, which is printed as "1.23" and then shown as
    // "1,23".
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    char num[64];
    std::snprintf(num, sizeof num, "%.2f", ms);
    // German decimal comma, as the workstation shows numbers.
    for (char* p = num; *p; ++p)
        if (*p == '.') *p = ',';
    return "Benötigte Zeit : " + std::string(label) + " " + num + " ms";
}

}  // namespace palvorin::foundation
