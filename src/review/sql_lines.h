#pragma once
// Statements of this subsystem are composed line by line, as the logs keep them.
#include <initializer_list>
#include <string>
#include <string_view>

namespace palvorin::review {

inline std::string stmt(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (auto l : parts) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

}  // namespace palvorin::review
