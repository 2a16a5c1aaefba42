#pragma once
// The main window THauptForm: menu bar, the tool strip of "Betriebe", the
// tabs "Betriebe", "Batch" and "Stamm", the status bar with its clock. It only
// binds controls to the core: every command passes the core's gate (tab and
// access right) and then runs the handler registered for its name.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "foundation/commands.h"
#include "foundation/login.h"
#include "foundation/sitesettings.h"
#include "foundation/startup.h"

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QVBoxLayout;

namespace palvorin::gui {

class BatchPage;
class QtOperator;

class THauptForm : public QMainWindow, public foundation::StartupView {
    Q_OBJECT
public:
    explicit THauptForm(QWidget* parent = nullptr);
    ~THauptForm() override;

    // The operator the window's commands talk through (default: dialogs).
    void setOperator(foundation::Operator* op);
    foundation::Operator& op();
    // The start-up the window drives at its first activation (may stay unset).
    void setStartup(foundation::Startup* startup);
    void setSiteSettings(const foundation::SiteSettings& settings);

    // Binds a handler name (e.g. "ImportBtnClick") to its command; every
    // control of that name becomes usable. Unbound controls stay disabled.
    void setHandler(const QString& handler, std::function<void()> fn);
    bool hasHandler(const QString& handler) const { return handlers_.count(handler) > 0; }
    // The gate of the core, then the handler.
    void runCommand(const QString& handler);

    // The overview grid of "Betriebe" (placeholder "BetriebeAnzeigeGrid"),
    // the sample grid of "Batch" ("BatchAnzeigeGrid") and the record view of
    // "Stamm" ("StammRecordView"); the window takes ownership.
    void setOverviewWidget(QWidget* w);
    void setSampleWidget(QWidget* w);
    void setMasterDataWidget(QWidget* w);
    QWidget* overviewWidget() const { return overview_; }
    // The tabs' area, over which panels of later steps lie (the print panel).
    QWidget* tabArea() const;
    BatchPage* batchPage() const { return batchPage_; }

    // Tab protocol of later steps: changing may refuse, changed follows.
    std::function<bool(foundation::Page from, foundation::Page to)> pageChanging;
    std::function<void(foundation::Page)> pageChanged;
    // The first page after the login is shown (start-up).
    std::function<void()> initialPageShown;
    // The BHV buttons of "Batch" (farms with BHV mark "B") and the hint of their printer button.
    void setBhvButtons(bool visible, const QString& printerHint);
    foundation::Page activePage() const;
    void setActivePage(foundation::Page page);

    foundation::AccessRight right() const { return right_; }

    void setStatusPanel(int index, const QString& text);
    QString statusPanel(int index) const;
    // The hint of the control under the pointer: a panel of its own beside
    // the four, which stay visible.
    QString hintText() const;
    void showProgress(int position, int max, const QString& text);

    // Controls by handler name (tests, wiring).
    QList<QAbstractButton*> buttonsFor(const QString& handler) const;
    QList<QAction*> actionsFor(const QString& handler) const;
    QList<QAbstractButton*> toolStripButtons() const;
    QToolBar* toolStrip() const { return toolStrip_; }

    // StartupView
    std::optional<foundation::Credentials> askLogin() override;
    void applyLogin(const foundation::LoginState& login) override;
    void setQuickFilterHints(const std::array<std::string, 5>& hints) override;
    void layoutWindow() override;
    void showInitialPage() override;
    void focusOverview() override;

    // A child window of a later step is open (the activation then waits).
    void setChildWindowOpen(bool open);

signals:
    // The start-up ended the program (automatic mode done, cancelled login,
    // fatal start-up error); the exit status for the process.
    void finished(int exitCode);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Bound {
        QString handler;
        QPointer<QAbstractButton> button;
        QPointer<QAction> action;
        QPointer<QAction> toolAction;  // the tool strip's action of a button
        bool editing = false;  // editing control of "Batch": hidden from readers
    };

    void buildMenus();
    void buildToolStrip();
    QWidget* buildBetriebePage();
    QWidget* buildBatchPage();
    QWidget* buildStammPage();
    void buildStatusBar();
    QAction* addMenuItem(QMenu* menu, const QString& caption, const QString& handler);
    QAbstractButton* bindButton(QAbstractButton* b, const QString& handler, bool editing = false);
    void replacePlaceholder(QWidget*& current, QWidget* w, const char* name);
    void updateControls();
    void runActivation();
    void onPageChanged(int index);
    void tick();
    void openHelp(const char* page);
    void startLiveSupport();
    void toggleSize();
    // The tool-strip button, or the hidden button ("&Ge"), whose ALT key this is.
    QAbstractButton* buttonForAltKey(int key) const;
    void showHint(const QString& hint);
    bool belongsHere(QObject* watched) const;
    void updateStartPanel();

    foundation::Operator* op_ = nullptr;
    std::unique_ptr<QtOperator> ownOperator_;
    foundation::Startup* startup_ = nullptr;
    foundation::SiteSettings site_;
    std::map<QString, std::function<void()>> handlers_;
    std::vector<Bound> bound_;

    foundation::AccessRight right_ = foundation::AccessRight::Write;
    bool restrictedMenus_ = false;
    bool userMaintenance_ = false;
    bool started_ = false;
    bool activating_ = false;
    bool childWindowOpen_ = false;
    bool maximised_ = false;
    bool finished_ = false;
    int lastPage_ = 0;

    QTabWidget* pages_ = nullptr;
    QToolBar* toolStrip_ = nullptr;
    QWidget* overview_ = nullptr;
    QWidget* sampleGrid_ = nullptr;
    BatchPage* batchPage_ = nullptr;
    QWidget* masterData_ = nullptr;
    QLabel* startPanel_ = nullptr;
    std::array<QLabel*, 4> panels_{};
    QLabel* hint_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QTimer* clock_ = nullptr;
    QPointer<QAction> bhvButtons_[3];  // visible only for farms with BHV mark "B"
    QAbstractButton* stammSave_ = nullptr;
};

}  // namespace palvorin::gui
