#pragma once
// TDatenImp, the import window (caption "Datenimport"): the counters, status
// texts and gauges of the import that runs in it. It only shows what the
// core reports; the import itself is import::ImportCommands.
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>

#include "import/commands.h"

class QLabel;
class QListWidget;
class QProgressBar;

namespace palvorin::gui {

class THauptForm;

class TDatenImp : public QWidget, public import::ImportView {
    Q_OBJECT
public:
    explicit TDatenImp(THauptForm* mainWindow);

    void opened() override;
    void closed() override;
    void counters(const import::ImportCounters& c) override;
    void status(std::string_view text) override;
    void gauge(int which, int percent) override;

    // What the window shows (tests).
    QString counterText(int index) const;
    QString statusText() const;
    int gaugeValue(int which) const;

    static constexpr std::array<const char*, 4> kCounterCaptions = {
        "Anzahl Datensätze gelesen", "Anzahl ADIS-Batches übernommen", "Anzahl Analysen übernommen", "Anzahl"};

private:
    // The import runs on the window's thread: let the window paint now and then.
    void repaintSoon(bool force = false);

    QPointer<THauptForm> main_;
    std::array<QLabel*, 4> counters_{};
    QLabel* status_ = nullptr;
    std::array<QProgressBar*, 2> gauges_{};
    QListWidget* steps_ = nullptr;
    std::chrono::steady_clock::time_point lastPaint_{};
};

// The main window as the import commands see it: the import windows, the
// info panel, and the farms tab.
class ImportHostWindow : public import::ImportHost {
public:
    explicit ImportHostWindow(THauptForm* mainWindow) : main_(mainWindow) {}
    import::ImportView* importView() override;
    // A new window per command (TStammImp, TStammAdisImp, TSTBImp); freed when closed.
    import::MasterDataView* masterDataView(import::MasterDataWindow kind) override;
    void showInfoPanel(bool visible) override;
    bool onFarmsTab() override;

private:
    QPointer<THauptForm> main_;
    QPointer<TDatenImp> window_;
};

}  // namespace palvorin::gui
