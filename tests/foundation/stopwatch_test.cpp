/*
 * Checks that Stopwatch times with an injected clock and reports through the operator only when
 * timings are on and no unattended mode is set.
 */
#include "foundation/stopwatch.h"

#include <gtest/gtest.h>

#include "foundation/cmdline.h"
#include "scripted_operator.h"

namespace palvorin::foundation {
namespace {

using namespace std::chrono_literals;

// fn returns a lambda that captures this, so the FakeClock must outlive the stopwatch, and
// advancing now moves the time it reads.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    Stopwatch::Clock fn() {
        return [this] { return now; };
    }
};

TEST(Stopwatch, ShowsTimeWithTwoDecimalsWhenTimingIsOn) {
    test::ScriptedOperator op;
    op.expectMessage("Benötigte Zeit : Aktierung 1234,57 ms");
    FakeClock clock;
    CommandLine cl;
    cl.timings = true;
    Stopwatch sw(op, cl, clock.fn());
    sw.start();
    // 1234567 µs is 1234.567 ms, shown rounded to two places with a comma as 1234,57.
    clock.now += 1234567us;
    sw.stop("Aktierung");
}

TEST(Stopwatch, SilentWithoutTimingOrInUnattendedModes) {
    test::ScriptedOperator op;  // expects nothing
    FakeClock clock;
    const auto run = [&](CommandLine cl) {
        Stopwatch sw(op, cl, clock.fn());
        sw.start();
        clock.now += 5ms;
        sw.stop("x");
    };
    run(CommandLine{});
    // Pointers to members set each of the three unattended flags in turn, alongside timings, and
    // each run must stay silent.
    for (auto mode : {&CommandLine::importMode, &CommandLine::exportMode, &CommandLine::importExport}) {
        CommandLine cl;
        cl.timings = true;
        cl.*mode = true;
        run(cl);
    }
}

TEST(Stopwatch, Text) {
    EXPECT_EQ(Stopwatch::text("Import", 0ns), "Benötigte Zeit : Import 0,00 ms");
    EXPECT_EQ(Stopwatch::text("Import", 20ms), "Benötigte Zeit : Import 20,00 ms");
}

}  // namespace
}  // namespace palvorin::foundation
