#pragma once
// The operator of the window: message boxes, questions, the file dialog,
// the busy cursor, and the status bar of the main window.
#include <QPointer>
#include <QWidget>

#include "foundation/operator.h"

namespace palvorin::gui {

class THauptForm;

class QtOperator : public foundation::Operator {
public:
    explicit QtOperator(THauptForm* window = nullptr) : window_(window) {}
    void setWindow(THauptForm* window) { window_ = window; }

    void message(std::string_view text, foundation::MessageKind kind) override;
    bool askYesNo(std::string_view text) override;
    foundation::Answer askYesNoCancel(std::string_view text) override;
    void progress(int position, int max, std::string_view text) override;
    void progressText(std::string_view text) override;
    void busy(bool on) override;
    std::optional<std::filesystem::path> chooseFile(std::string_view caption, const std::filesystem::path& startDir,
                                                    std::string_view filter) override;
    void statusPanel(int index, std::string_view text) override;

    // "\r" and "\r\n" of the core's messages as line breaks.
    static QString displayText(std::string_view text);

private:
    QWidget* parent() const;
    QPointer<THauptForm> window_;
};

}  // namespace palvorin::gui
