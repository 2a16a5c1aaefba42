/*
 * Stands in for the operator during tests by replaying a queue of expected dialogs. expect* calls
 * append steps, and each message, question or file choice the code under test raises takes the
 * next step. A kind or text that differs from that step, an extra dialog, or a step still left at
 * verify() or destruction is reported as a non-fatal gtest failure. Progress, busy and
 * status-panel calls are only recorded in public fields for the test to inspect.
 */
#include "scripted_operator.h"

namespace palvorin::test {

namespace {
const char* name(int k) {
    // The entries follow the order of Kind, because the index is the enum's numeric value.
    static const char* names[] = {"message", "Yes/No question", "Yes/No/Cancel question", "file choice"};
    return names[k];
}
}  // namespace

ScriptedOperator::~ScriptedOperator() {
    if (!verified_) verify();
}

ScriptedOperator& ScriptedOperator::expectMessage(std::string text) {
    script_.push_back({Kind::Message, std::move(text), foundation::Answer::Yes, std::nullopt});
    return *this;
}
ScriptedOperator& ScriptedOperator::expectYesNo(std::string text, bool answer) {
    script_.push_back({Kind::YesNo, std::move(text), answer ? foundation::Answer::Yes : foundation::Answer::No, std::nullopt});
    return *this;
}
ScriptedOperator& ScriptedOperator::expectYesNoCancel(std::string text, foundation::Answer answer) {
    script_.push_back({Kind::YesNoCancel, std::move(text), answer, std::nullopt});
    return *this;
}
ScriptedOperator& ScriptedOperator::expectFile(std::optional<std::filesystem::path> answer) {
    // A file step has no text, because next() does not compare the caption of file choices.
    script_.push_back({Kind::File, {}, foundation::Answer::Yes, std::move(answer)});
    return *this;
}

void ScriptedOperator::verify() {
    verified_ = true;
    for (const auto& s : script_) {
        ADD_FAILURE() << "expected " << name(static_cast<int>(s.kind)) << " did not come: \"" << s.text << "\"";
    }
    // Clearing the queue makes a later verify(), including the one in the destructor, report
    // nothing more.
    script_.clear();
}

ScriptedOperator::Step ScriptedOperator::next(Kind kind, std::string_view text) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << name(static_cast<int>(kind)) << ": \"" << text << "\"";
        // An unexpected dialog gets Cancel and no file, so askYesNo returns false and chooseFile
        // returns no path.
        return {kind, std::string(text), foundation::Answer::Cancel, std::nullopt};
    }
    Step s = script_.front();
    // The step is used up even if its kind or text does not match, so one mismatch does not shift
    // all later expectations.
    script_.pop_front();
    EXPECT_EQ(static_cast<int>(s.kind), static_cast<int>(kind))
        << "expected " << name(static_cast<int>(s.kind)) << " \"" << s.text << "\", got "
        << name(static_cast<int>(kind)) << " \"" << text << "\"";
    if (kind != Kind::File) {
        EXPECT_EQ(s.text, text);
    }
    return s;
}

void ScriptedOperator::message(std::string_view text, foundation::MessageKind) {
    messages.emplace_back(text);
    // In tolerant mode a message uses up a step only when the next step is a message with exactly
    // that text. All other messages are just recorded.
    if (tolerateMessages_ && (script_.empty() || script_.front().kind != Kind::Message ||
                              script_.front().text != text))
        return;
    next(Kind::Message, text);
}

bool ScriptedOperator::askYesNo(std::string_view text) {
    return next(Kind::YesNo, text).answer == foundation::Answer::Yes;
}

foundation::Answer ScriptedOperator::askYesNoCancel(std::string_view text) {
    return next(Kind::YesNoCancel, text).answer;
}

void ScriptedOperator::progress(int position, int max, std::string_view text) {
    lastPosition = position;
    lastMax = max;
    // Calls with an empty text update the position and maximum but add nothing to progressTexts.
    if (!text.empty()) progressTexts.emplace_back(text);
}

void ScriptedOperator::progressText(std::string_view text) { progressTexts.emplace_back(text); }

std::optional<std::filesystem::path> ScriptedOperator::chooseFile(std::string_view caption,
                                                                  const std::filesystem::path&, std::string_view) {
    return next(Kind::File, caption).file;
}

void ScriptedOperator::statusPanel(int index, std::string_view text) {
    // Indices outside 0 to 3 are ignored.
    if (index >= 0 && index < 4) panels[static_cast<std::size_t>(index)] = std::string(text);
}

}  // namespace palvorin::test
