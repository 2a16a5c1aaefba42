#pragma once
#include <exception>

namespace palvorin::foundation {

// Thrown when the program must end. The operator has been told already
// (or, for a silent end, nothing is to be said).
class Terminate : public std::exception {
public:
    explicit Terminate(int exitCode = 1) : code_(exitCode) {}
    int exitCode() const noexcept { return code_; }
    const char* what() const noexcept override { return "terminate"; }

private:
    int code_;
};

}  // namespace palvorin::foundation
