#pragma once
// Timing messages of the "-t" switch.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace palvorin::foundation {

class Operator;
struct CommandLine;

class Stopwatch {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Shows its times only with "-t" and none of "-i", "-e", "-v".
    Stopwatch(Operator& op, const CommandLine& cl, Clock clock = std::chrono::steady_clock::now);
    Stopwatch(Operator& op, bool enabled, Clock clock = std::chrono::steady_clock::now);

    void start();
    // Shows "Benötigte Zeit : {label} {ms} ms" (two decimals) since start().
    void stop(std::string_view label);
    bool enabled() const { return enabled_; }

    // The message text, for a duration.
    static std::string text(std::string_view label, std::chrono::nanoseconds elapsed);

private:
    Operator& op_;
    bool enabled_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace palvorin::foundation
