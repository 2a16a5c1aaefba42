#pragma once
// The windows of the address and stable-book imports: TStammImp
// ("Stammdaten Import"), TStammAdisImp ("Adis-Stammdaten-Import") and TSTBImp
// ("STBImp"). Each shows the counters, status and gauge of its import while
// a command runs in it, opens maximised and is freed when closed.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <vector>

#include "import/masterdata_view.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace palvorin::gui {

class THauptForm;

class MasterDataImportWindow : public QWidget, public import::MasterDataView {
    Q_OBJECT
public:
    // The window of an import: caption, button and counter captions by kind.
    static MasterDataImportWindow* create(import::MasterDataWindow kind, THauptForm* mainWindow);

    void opened() override;
    void closed() override;
    void counters(const std::vector<int>& values) override;
    void status(std::string_view text) override;
    void gauge(int percent) override;

    // What the window shows (tests).
    int counterCount() const { return int(counters_.size()); }
    QString counterCaption(int index) const;
    QString counterText(int index) const;
    QString statusText() const;
    int gaugeValue() const;
    QString buttonText() const;

protected:
    MasterDataImportWindow(THauptForm* mainWindow, const char* objectName, const QString& caption,
                           const QString& button, const std::vector<const char*>& counterCaptions);

private:
    void repaintSoon(bool force = false);

    QPointer<THauptForm> main_;
    std::vector<QLabel*> captions_, counters_;
    QLabel* status_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QPushButton* button_ = nullptr;
    std::chrono::steady_clock::time_point lastPaint_{};
};

// "Stammdaten Import", button "Stamm-Daten".
class TStammImp : public MasterDataImportWindow {
    Q_OBJECT
public:
    explicit TStammImp(THauptForm* mainWindow);
};

// "Adis-Stammdaten-Import", button "Adis-Stamm-Daten".
class TStammAdisImp : public MasterDataImportWindow {
    Q_OBJECT
public:
    explicit TStammAdisImp(THauptForm* mainWindow);
};

// "STBImp", button "STB-Daten".
class TSTBImp : public MasterDataImportWindow {
    Q_OBJECT
public:
    explicit TSTBImp(THauptForm* mainWindow);
};

}  // namespace palvorin::gui
