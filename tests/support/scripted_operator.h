#pragma once
// The operator of the tests: every message and question must be expected,
// in order and with its exact text; anything else fails the test.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/operator.h"

namespace palvorin::test {

class ScriptedOperator : public foundation::Operator {
public:
    ~ScriptedOperator() override;

    ScriptedOperator& expectMessage(std::string text);
    ScriptedOperator& expectYesNo(std::string text, bool answer);
    ScriptedOperator& expectYesNoCancel(std::string text, foundation::Answer answer);
    ScriptedOperator& expectFile(std::optional<std::filesystem::path> answer);
    // Record messages without expecting them (questions stay strict).
    ScriptedOperator& tolerateMessages() { tolerateMessages_ = true; return *this; }

    // Everything expected has happened (also checked on destruction).
    void verify();

    void message(std::string_view text, foundation::MessageKind kind) override;
    bool askYesNo(std::string_view text) override;
    foundation::Answer askYesNoCancel(std::string_view text) override;
    void progress(int position, int max, std::string_view text) override;
    void progressText(std::string_view text) override;
    void busy(bool on) override { busyDepth += on ? 1 : -1; }
    std::optional<std::filesystem::path> chooseFile(std::string_view caption, const std::filesystem::path& startDir,
                                                    std::string_view filter) override;
    void statusPanel(int index, std::string_view text) override;

    std::vector<std::string> messages;       // every message shown, in order
    std::vector<std::string> progressTexts;  // every status text
    int lastPosition = 0, lastMax = 0;
    int busyDepth = 0;
    std::array<std::string, 4> panels;

private:
    enum class Kind { Message, YesNo, YesNoCancel, File };
    struct Step {
        Kind kind;
        std::string text;
        foundation::Answer answer = foundation::Answer::Yes;
        std::optional<std::filesystem::path> file;
    };
    Step next(Kind kind, std::string_view text);
    std::deque<Step> script_;
    bool tolerateMessages_ = false;
    bool verified_ = false;
};

}  // namespace palvorin::test
