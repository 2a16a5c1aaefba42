#pragma once
// The one channel through which the core talks to the operator. The window
// answers with dialogs, the unattended modes by rule, the tests by script.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvorin::foundation {

enum class Answer { Yes, No, Cancel };

enum class MessageKind {
    Info,      // a finished operation or a notice
    Warning,
    Error,     // a failure the operator must see
};

class Operator {
public:
    virtual ~Operator() = default;

    // A modal message box. In the unattended modes messages of finished
    // operations (Info) are suppressed; the rest go to the log and stderr.
    virtual void message(std::string_view text, MessageKind kind = MessageKind::Info) = 0;
    // Yes/No question.
    virtual bool askYesNo(std::string_view text) = 0;
    // Yes/No/Cancel question.
    virtual Answer askYesNoCancel(std::string_view text) = 0;

    // Progress of a long operation: gauge position out of max, and a status text.
    virtual void progress(int position, int max, std::string_view text) = 0;
    virtual void progressText(std::string_view text) = 0;
    virtual void busy(bool on) = 0;

    // Choose a file to open; empty when the operator cancels.
    virtual std::optional<std::filesystem::path> chooseFile(std::string_view caption,
                                                            const std::filesystem::path& startDir,
                                                            std::string_view filter) = 0;

    // Status-bar panels 0..3 (user, right, overview counts, hints).
    virtual void statusPanel(int index, std::string_view text) = 0;
};

// Keeps the busy cursor for the lifetime of a scope.
class BusyScope {
public:
    explicit BusyScope(Operator& op) : op_(op) { op_.busy(true); }
    ~BusyScope() { op_.busy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Operator& op_;
};

}  // namespace palvorin::foundation
