#pragma once
// TDatenExp, the export window (caption "Datenexport"): the panel with the
// label "Anzahl Datensätze exportiert" and the green progress bar of the
// run, and the main window as the export command sees it.
#include <QPointer>
#include <QWidget>

#include "export/command.h"

class QLabel;
class QProgressBar;

namespace palvorin::gui {

class THauptForm;
class ScriptPanel;

class TDatenExp : public QWidget, public exporting::ExportView {
    Q_OBJECT
public:
    explicit TDatenExp(THauptForm* mainWindow);

    void opened() override;
    void closed() override;
    void progress(int percent) override;

    int progressValue() const;
    QString labelText() const;

private:
    QPointer<THauptForm> main_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

class ExportHostWindow : public exporting::ExportHost {
public:
    explicit ExportHostWindow(THauptForm* mainWindow) : main_(mainWindow) {}
    ~ExportHostWindow() override;
    bool onFarmsTab() override;
    bool overviewVisible() override;
    exporting::ExportView* exportView() override;
    exporting::ScriptView* scriptView() override;
    void showWorkingPanel(bool visible) override;
    void clearManualFinishMark() override;

    // The overview's visibility as the core keeps it.
    std::function<bool()> overviewShown;
    std::function<void()> clearMark;

private:
    QPointer<THauptForm> main_;
    QPointer<TDatenExp> window_;
    QPointer<ScriptPanel> panel_;
};

}  // namespace palvorin::gui
