#pragma once
// The operator of the unattended modes "-i", "-e", "-v".
//
// Messages: Info (finished operations, notices) is suppressed; warnings and
// errors go to stderr and to the run log, one line each, line breaks of the
// message turned into " / ".
// Questions are answered by rule, and the question with its answer is logged:
//   - a Yes/No question is answered "No", a Yes/No/Cancel question "Cancel",
//     a file choice is cancelled: nobody is there to confirm, so nothing
//     optional or destructive happens on a question;
//   - a command that needs another answer registers it for its exact text
//     (answer()), so the unattended behaviour is stated where it is decided.
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/operator.h"

namespace palvorin::foundation {

class UnattendedOperator : public Operator {
public:
    // sink receives each logged line (without line end); may be empty.
    explicit UnattendedOperator(std::ostream& err, std::function<void(const std::string&)> sink = {});

    // The answer to one exact question text instead of the rule.
    void answer(std::string question, Answer a) { answers_[std::move(question)] = a; }
    void setSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    void message(std::string_view text, MessageKind kind = MessageKind::Info) override;
    bool askYesNo(std::string_view text) override;
    Answer askYesNoCancel(std::string_view text) override;
    void progress(int, int, std::string_view) override {}
    void progressText(std::string_view) override {}
    void busy(bool) override {}
    std::optional<std::filesystem::path> chooseFile(std::string_view caption, const std::filesystem::path&,
                                                    std::string_view) override;
    void statusPanel(int, std::string_view) override {}

    // The errors told so far (the last one is the run's failure reason).
    const std::vector<std::string>& errors() const { return errors_; }

    // Message text on one line.
    static std::string oneLine(std::string_view text);

private:
    void emit(std::string_view prefix, std::string_view text);
    std::ostream& err_;
    std::function<void(const std::string&)> sink_;
    std::map<std::string, Answer, std::less<>> answers_;
    std::vector<std::string> errors_;
};

// Appends lines to a run log file (cp1252, CR LF), each with date and time.
std::function<void(const std::string&)> runLogSink(const std::filesystem::path& file);

}  // namespace palvorin::foundation
