#pragma once
// The progress list of the live update: a text list on the main window,
// shown while downloads are pending.
#include <string_view>

namespace palvorin::maintenance {

class ProgressList {
public:
    virtual ~ProgressList() = default;
    virtual void clear() = 0;
    virtual void add(std::string_view line) = 0;
    virtual void setListVisible(bool visible) = 0;
};

// Where nobody watches (the unattended run).
class NoProgressList : public ProgressList {
public:
    void clear() override {}
    void add(std::string_view) override {}
    void setListVisible(bool) override {}
};

}  // namespace palvorin::maintenance
