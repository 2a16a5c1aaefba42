#pragma once
// The script panel over the main window: "Script wird ausgeführt" with the
// running script's name, alternating lime and red while the export waits
// for the script, and a button to stop waiting. It is the only window that
// takes input meanwhile.
#include <QFrame>

#include "export/site_scripts.h"

class QLabel;
class QPushButton;

namespace palvorin::gui {

class ScriptPanel : public QFrame, public exporting::ScriptView {
    Q_OBJECT
public:
    explicit ScriptPanel(QWidget* mainWindow);

    void scriptStarted(std::string_view name) override;
    bool scriptWaiting(std::string_view name, long passes) override;
    void scriptEnded() override;

    QString captionText() const;
    QString nameText() const;
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* caption_ = nullptr;
    QLabel* name_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace palvorin::gui
