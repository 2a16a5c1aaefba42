/*
 * Builds and runs the main window: a menu bar, a tool strip, the three tabs Betriebe, Batch and
 * Stamm, and a status bar with four panels, a hint panel and a gauge. Every menu item and command
 * button is recorded in bound_ under its handler name. Clicks, menu triggers and ALT keys all go
 * through runCommand, which checks the command against the page and the access right and then
 * calls the function registered with setHandler. updateControls recomputes what is enabled and
 * what is visible whenever a handler or the login changes. The startup sequence runs on activation
 * or first showing, and a failed start or a Terminate thrown by a command emits finished with an
 * exit code.
 */
#include "gui/mainwindow/hauptform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "db/error.h"
#include "foundation/terminate.h"
#include "gui/mainwindow/about_box.h"
#include "gui/mainwindow/password_dialog.h"
#include "gui/mainwindow/qt_operator.h"
#include "gui/review/batch_page.h"
#include "platform/shell.h"

namespace palvorin::gui {

namespace {

using foundation::Page;

// Describes one tool strip button. An empty caption makes the button picture-only, and picture
// then selects its icon in pictureIcon.
struct ToolEntry {
    const char* caption;  // "" = picture only
    const char* hint;
    const char* handler;
    const char* picture;  // for buttons without caption
};

// The tool strip of "Betriebe": caption, hint, handler.
const ToolEntry kToolStrip[] = {
    {"&Q", "Beenden (ALT+Q)", "ExitBtnClick", nullptr},
    {"&U", "Batch umbenennen (ALT+U)", "UmbennenBtnClick", nullptr},
    {"&L", "Batch löschen (ALT+L)", "LoeschBtnClick", nullptr},
    {"&I", "Import (ALT+I)", "ImportBtnClick", nullptr},
    {"&M", "Mini/Maximieren (ALT+M)", "SpeedButton24Click", nullptr},
    {"&B", "Betrieb ändern (ALT+B)", "AenderBtnClick", nullptr},
    {"", "Alle Batches anzeigen", "SpeedButton26Click", "all"},
    {"&A", "Aktualisieren (ALT+A)", "Label41Click", nullptr},
    {"", "Status rot anzeigen", "SpeedButton28Click", "red"},
    {"", "Status grün anzeigen", "SpeedButton31Click", "green"},
    {"", "Status gelb anzeigen", "SpeedButton32Click", "yellow"},
    {"&O", "Adress - Info (ALT+O)", "SuchBtnClick", nullptr},
    {"&X", "Export (ALT+X)", "ExpBtnClick", nullptr},
    {"&P", "Drucken (ALT+P)", "DrkBtnClick", nullptr},
    {"&V", "Spalten aus/einblenden (ALT+V)", "SpeedButton1Click", nullptr},
    {"&Z", "Rückgängig (ALT+Z)", "SpeedButton2Click", nullptr},
    {"F&1", "Filter Nr 1 anwenden (ALT+1)", "SpeedButton3Click", nullptr},
    {"F&2", "Filter Nr 2 anwenden (ALT+2)", "SpeedButton5Click", nullptr},
    {"F&3", "Filter Nr 3 anwenden (ALT+3)", "SpeedButton6Click", nullptr},
    {"F&4", "Filter Nr 4 anwenden (ALT+4)", "SpeedButton7Click", nullptr},
    {"&0", "Filter aufheben (ALT+0)", "SpeedButton8Click", nullptr},
    {"&F", "Zusammenführen (ALT+F)", "ZusammenBtnClick", nullptr},
    {"", "Livesupport", "SpeedButton35Click", "support"},
    {"&D", "Download Update (ALT+D)", "SpeedButton38Click", nullptr},
};

// The quick-filter buttons F1..F4 and the reset button, in hint order.
const char* const kQuickFilterHandlers[5] = {"SpeedButton3Click", "SpeedButton5Click", "SpeedButton6Click",
                                             "SpeedButton7Click", "SpeedButton8Click"};

// "all" and "support" use style icons. Any other name draws a 16×16 circle: red for "red", green
// for "green", and yellow for anything else.
QIcon pictureIcon(const char* picture, QStyle* style) {
    const QString p = QString::fromLatin1(picture);
    if (p == "all") return style->standardIcon(QStyle::SP_FileDialogListView);
    if (p == "support") return style->standardIcon(QStyle::SP_ComputerIcon);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::darkGray);
    painter.setBrush(p == "red" ? QColor(210, 40, 40) : p == "green" ? QColor(40, 160, 60) : QColor(235, 200, 30));
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(pm);
}

// A grey, centred label that fills the space until setOverviewWidget, setSampleWidget or
// setMasterDataWidget replaces it.
QWidget* placeholder(const char* name, const QString& text, QWidget* parent) {
    auto* w = new QLabel(text, parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAlignment(Qt::AlignCenter);
    w->setFrameShape(QFrame::StyledPanel);
    w->setMinimumSize(400, 200);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    w->setStyleSheet("color: gray;");
    return w;
}

}  // namespace

// Menus and tool strip are built before the pages, and all of them fill bound_. The final
// updateControls disables every control that has no handler yet.
THauptForm::THauptForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("HauptForm");
    setWindowTitle(QStringLiteral("Laborverarbeitung"));
    // The window keeps an operator of its own; setOperator(nullptr) falls back to it.
    ownOperator_ = std::make_unique<QtOperator>(this);
    op_ = ownOperator_.get();

    buildMenus();
    buildToolStrip();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    startPanel_ = new QLabel(central);
    startPanel_->setObjectName("StartPanel");
    startPanel_->setFrameShape(QFrame::StyledPanel);
    startPanel_->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(startPanel_);
    pages_ = new QTabWidget(central);
    pages_->setObjectName("PageControl1");
    pages_->addTab(buildBetriebePage(), QStringLiteral("Betriebe"));
    pages_->addTab(buildBatchPage(), QStringLiteral("Batch"));
    pages_->addTab(buildStammPage(), QStringLiteral("Stamm"));
    layout->addWidget(pages_, 1);
    setCentralWidget(central);
    // Connected only after the tabs exist, so adding them does not run the page-change check.
    connect(pages_, &QTabWidget::currentChanged, this, &THauptForm::onPageChanged);

    buildStatusBar();

    // Built-in commands of the frame.
    setHandler("ExitBtnClick", [this] { close(); });
    setHandler("FileExit1Execute", [this] { close(); });
    setHandler("HelpAbout1Execute", [this] {
        TAboutBox box(this);
        box.exec();
    });
    setHandler("SpeedButton24Click", [this] { toggleSize(); });

    updateStartPanel();
    updateControls();
    // Filtering the whole application lets ALT keys be caught before any child widget takes them.
    qApp->installEventFilter(this);
    // Fills the screen's available area, placed at the top left.
    if (QScreen* s = screen()) resize(s->availableGeometry().size());
    move(0, 0);
}

THauptForm::~THauptForm() { qApp->removeEventFilter(this); }

// A null operator restores the window's own, so op() never dereferences null.
void THauptForm::setOperator(foundation::Operator* op) { op_ = op ? op : ownOperator_.get(); }

foundation::Operator& THauptForm::op() { return *op_; }

void THauptForm::setStartup(foundation::Startup* startup) {
    startup_ = startup;
    updateStartPanel();
}

// The help and live-support handlers are registered only when the settings allow them. Otherwise
// those commands have no handler and updateControls keeps them disabled.
void THauptForm::setSiteSettings(const foundation::SiteSettings& settings) {
    site_ = settings;
    if (!site_.helpBase.empty()) {
        setHandler("Status1Click", [this] { openHelp(foundation::kHelpStatusPage); });
        setHandler("Hilfethemen1Click", [this] { openHelp(foundation::kHelpTopicsPage); });
    }
    if (site_.liveSupportUsable()) setHandler("SpeedButton35Click", [this] { startLiveSupport(); });
}

// A second registration for the same name replaces the first. Every call refreshes all controls.
void THauptForm::setHandler(const QString& handler, std::function<void()> fn) {
    handlers_[handler] = std::move(fn);
    updateControls();
}

// ---------------------------------------------------------------- building

QAction* THauptForm::addMenuItem(QMenu* menu, const QString& caption, const QString& handler) {
    // The action's object name equals its handler, and it is recorded without a button so that
    // updateControls can enable it.
    QAction* a = menu->addAction(caption);
    a->setObjectName(handler);
    a->setProperty("handler", handler);
    connect(a, &QAction::triggered, this, [this, handler] { runCommand(handler); });
    bound_.push_back({handler, nullptr, a, nullptr, false});
    return a;
}

// Menu items whose handlers are registered elsewhere stay disabled until then.
void THauptForm::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* datei = bar->addMenu(QStringLiteral("&Datei"));
    addMenuItem(datei, QStringLiteral("Löschen von Gruppen"), "LschenvonGrupppen1Click");
    QMenu* import = datei->addMenu(QStringLiteral("Import"));
    addMenuItem(import, QStringLiteral("Tierdaten einlesen"), "TiereClick");
    addMenuItem(import, QStringLiteral("MSC einlesen"), "MSCeinlesenClick");
    addMenuItem(import, QStringLiteral("Stallbuchseite einlesen"), "StallbucheinlesenClick");
    addMenuItem(import, QStringLiteral("Stammdaten einlesen"), "StammdateneinlesenClick");
    addMenuItem(import, QStringLiteral("Stammdaten ADIS-Format einlesen"), "StammdatenADISFormateinlesenClick");
    addMenuItem(import, QStringLiteral("Parameter/Optionen einlesen"), "ImportParameterOptionen1Click");
    addMenuItem(datei, QStringLiteral("Adress-Info"), "SuchBtnClick");
    addMenuItem(datei, QStringLiteral("Datenreorganisation"), "DatenreorgClick");
    datei->addSeparator();
    addMenuItem(datei, QStringLiteral("Beenden"), "FileExit1Execute");

    QMenu* nachk = bar->addMenu(QStringLiteral("&Nachkontrolle"));
    addMenuItem(nachk, QStringLiteral("Anmelden"), "Anmelden1Click");
    addMenuItem(nachk, QStringLiteral("Übersicht"), "bersicht1Click");
    QMenu* bhv = bar->addMenu(QStringLiteral("BHV"));
    addMenuItem(bhv, QStringLiteral("Anmelden"), "Anmelden2Click");
    addMenuItem(bhv, QStringLiteral("Übersicht"), "bersicht2Click");
    QMenu* settings = bar->addMenu(QStringLiteral("&Einstellungen"));
    addMenuItem(settings, QStringLiteral("Verzeichnisse"), "VerzeichnisClickMain");
    addMenuItem(settings, QStringLiteral("Parameter Verarbeitung"), "OptionenClickMain");
    addMenuItem(settings, QStringLiteral("Parameter Erfassung"), "ParameterErfassung1Click");
    addMenuItem(settings, QStringLiteral("&Benutzer"), "UserClickMain");
    addMenuItem(settings, QStringLiteral("Filter-Regeln"), "FilterRegeln1Click");
    QMenu* help = bar->addMenu(QStringLiteral("&Hilfe"));
    addMenuItem(help, QStringLiteral("&Info..."), "HelpAbout1Execute");
    addMenuItem(help, QStringLiteral("Status"), "Status1Click");
    addMenuItem(help, QStringLiteral("Hilfethemen"), "Hilfethemen1Click");
}

// editing marks a button as changing data, so updateControls hides it from readers even when the
// command rule doesn't say so.
QAbstractButton* THauptForm::bindButton(QAbstractButton* b, const QString& handler, bool editing) {
    b->setProperty("handler", handler);
    connect(b, &QAbstractButton::clicked, this, [this, handler] { runCommand(handler); });
    bound_.push_back({handler, b, nullptr, nullptr, editing});
    return b;
}

void THauptForm::buildToolStrip() {
    toolStrip_ = new QToolBar(QStringLiteral("Betriebe"), this);
    toolStrip_->setObjectName("ToolStripBetriebe");
    toolStrip_->setMovable(false);
    toolStrip_->setFloatable(false);
    toolStrip_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, toolStrip_);
    for (const auto& e : kToolStrip) {
        auto* b = new QToolButton(toolStrip_);
        const QString handler = QString::fromLatin1(e.handler);
        b->setObjectName("Tool_" + handler);
        b->setText(QString::fromUtf8(e.caption));
        // The window dispatches the strip's ALT keys itself (they must also
        // reach the command on the wrong tab, which then refuses).
        b->setShortcut(QKeySequence());
        b->setToolTip(QString::fromUtf8(e.hint));
        b->setStatusTip(QString::fromUtf8(e.hint));
        if (e.picture) {
            b->setIcon(pictureIcon(e.picture, style()));
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        } else {
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        b->setMinimumWidth(28);
        // This property puts the button into toolStripButtons and into ALT key dispatch.
        b->setProperty("toolStrip", true);
        bindButton(b, handler);
        // bound_.back() is the entry bindButton just added. A widget inside a QToolBar is hidden
        // through its action, so the action is stored for updateControls.
        bound_.back().toolAction = toolStrip_->addWidget(b);
    }
}

QWidget* THauptForm::buildBetriebePage() {
    auto* page = new QWidget;
    page->setObjectName("TabBetriebe");
    auto* row = new QHBoxLayout(page);

    // One push button bound to its command; the panels of the page are flat.
    struct Btn {
        const char* caption;
        const char* handler;
        const char* name;
    };
    auto commandButton = [this](const Btn& b, QWidget* parent, bool flat) {
        auto* pb = new QPushButton(QString::fromUtf8(b.caption), parent);
        pb->setObjectName(QString::fromLatin1(b.name));
        pb->setFlat(flat);
        pb->setAutoDefault(false);
        bindButton(pb, QString::fromLatin1(b.handler));
        return pb;
    };

    auto* buttons = new QVBoxLayout;
    // Some handlers have more than one button, such as "&Batch umbennen" and "&Um"; buttonsFor
    // returns all of them.
    const Btn btns[] = {
        {"&Import", "ImportBtnClick", "ImportBtn"},
        {"E&xport", "ExpBtnClick", "ExpBtn"},
        {"&Rearchivieren", "ReBtnClick", "ReBtn"},
        {"&Batch umbennen", "UmbennenBtnClick", "UmbennenBtn"},
        {"&Um", "UmbennenBtnClick", "BitBtnUm"},
        {"&Zu", "ZusammenBtnClick", "ZusammenBtn"},
        {"&Loe", "LoeschBtnClick", "LoeschBtn"},
        {"&Be", "AenderBtnClick", "AenderBtn"},
        {"&Adress - Info", "SuchBtnClick", "SuchBtn"},
        {"Druc&ken", "DrkBtnClick", "DrkBtn"},
        {"&Ge", "BitBtn28Click", "BitBtn28"},
    };
    for (const auto& b : btns) buttons->addWidget(commandButton(b, page, false));
    // "&Ge" is never seen: it only carries ALT+G, the quick refresh, which the
    // window hands to it (the label "Anzei&ge " shows the letter but does not
    // take the key).
    for (QAbstractButton* ge : buttonsFor("BitBtn28Click")) {
        ge->setHidden(true);
        ge->setProperty("hiddenKey", true);
    }
    buttons->addStretch(1);
    row->addLayout(buttons);

    auto* right = new QVBoxLayout;
    auto* panels = new QHBoxLayout;
    const Btn ps[] = {
        {"Batch\n&löschen", "LoeschBtnClick", "PanelLoeschen"},
        {"&Betrieb\nändern", "AenderBtnClick", "PanelAendern"},
        {"&Zusammen-\nführen", "ZusammenBtnClick", "PanelZusammen"},
        {"&umbenennen\nBatch", "UmbennenBtnClick", "PanelUmbenennen"},
    };
    for (const auto& p : ps) {
        auto* pb = commandButton(p, page, true);
        pb->setMinimumHeight(40);
        panels->addWidget(pb);
    }
    // The refresh panel has two labels: the upper one asks partial or full,
    // the lower one refreshes at once.
    auto* refresh = new QWidget(page);
    refresh->setObjectName("Panel5");
    auto* refreshLayout = new QVBoxLayout(refresh);
    refreshLayout->setContentsMargins(0, 0, 0, 0);
    refreshLayout->setSpacing(0);
    const Btn labels[] = {
        {"Anzei&ge ", "Label41Click", "Label41"},
        {"aktualisieren", "Label42Click", "Label42"},
    };
    for (const auto& l : labels) refreshLayout->addWidget(commandButton(l, refresh, true));
    panels->addWidget(refresh);
    panels->addStretch(1);
    right->addLayout(panels);
    overview_ = placeholder("BetriebeAnzeigeGrid", QStringLiteral("Noch keine Daten importiert."), page);
    right->addWidget(overview_, 1);
    row->addLayout(right, 1);
    return page;
}

// Binds the batch page's controls. The first three BHV tool actions are kept in bhvButtons_ and
// stay hidden until setBhvButtons.
QWidget* THauptForm::buildBatchPage() {
    // The tab's contents are the review faces'; the frame binds their controls.
    auto* page = new BatchPage;
    int bhv = 0;
    for (const auto& c : page->controls()) {
        bindButton(c.button, c.handler, c.editing);
        // Replaces the entry's tool action with the batch page's own action, which hides the
        // button in its strip.
        bound_.back().toolAction = c.toolAction;
        if (c.bhv && bhv < 3) {
            bhvButtons_[bhv++] = c.toolAction;
            c.toolAction->setVisible(false);
        }
    }
    sampleGrid_ = page->gridPlaceholder();
    batchPage_ = page;
    return page;
}

QWidget* THauptForm::buildStammPage() {
    auto* page = new QWidget;
    page->setObjectName("TabStamm");
    auto* col = new QVBoxLayout(page);
    masterData_ = placeholder("StammRecordView", QStringLiteral("Stammdaten des gewählten Betriebs"), page);
    col->addWidget(masterData_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("Speichern"), page);
    save->setObjectName("StammSpeichern");
    save->setAutoDefault(false);
    stammSave_ = bindButton(save, "Stamm:Speichern");
    row->addWidget(save);
    col->addLayout(row);
    return page;
}

void THauptForm::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    const int widths[4] = {300, 90, 350, 500};
    const char* texts[4] = {"Benutzer", "Status", "Fertig/Warten/Fehler/Ohne = ", ""};
    for (int i = 0; i < 4; ++i) {
        panels_[std::size_t(i)] = new QLabel(QString::fromUtf8(texts[i]), bar);
        panels_[std::size_t(i)]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        panels_[std::size_t(i)]->setMinimumWidth(widths[i]);
        panels_[std::size_t(i)]->setFrameShape(QFrame::Panel);
        panels_[std::size_t(i)]->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panels_[std::size_t(i)], i == 3 ? 1 : 0);
    }
    hint_ = new QLabel(bar);
    hint_->setObjectName("StatusHint");
    hint_->setMinimumWidth(200);
    hint_->setFrameShape(QFrame::Panel);
    hint_->setFrameShadow(QFrame::Sunken);
    bar->addWidget(hint_, 1);
    // A message of the status bar itself would hide the panels: it goes to
    // the hint panel instead.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) return;
        showHint(text);
        statusBar()->clearMessage();
    });
    gauge_ = new QProgressBar(bar);
    gauge_->setObjectName("Gauge");
    gauge_->setMaximumWidth(200);
    gauge_->hide();
    bar->addPermanentWidget(gauge_);
    clock_ = new QTimer(this);
    clock_->setObjectName("Timer1");
    connect(clock_, &QTimer::timeout, this, &THauptForm::tick);
    clock_->start(1000);
}

// Puts w in the place of the current widget, searching nested layouts of the parent. w takes the
// parent and is shown, the old widget is deleted, and the reference then points to w. A null w, or
// the widget already in place, changes nothing. If no layout holds the old widget, w only gets the
// parent.
void THauptForm::replacePlaceholder(QWidget*& current, QWidget* w, const char* name) {
    if (!w || w == current) return;
    if (w->objectName().isEmpty()) w->setObjectName(QString::fromLatin1(name));
    QWidget* parent = current->parentWidget();
    if (auto* layout = parent ? parent->layout() : nullptr) {
        // The placeholder may sit in a nested layout of the page.
        std::function<bool(QLayout*)> swap = [&](QLayout* l) -> bool {
            // replaceWidget returns the old item when it found it, so a non-null result ends the
            // search.
            if (l->replaceWidget(current, w, Qt::FindDirectChildrenOnly)) return true;
            for (int i = 0; i < l->count(); ++i)
                if (QLayout* sub = l->itemAt(i)->layout(); sub && swap(sub)) return true;
            return false;
        };
        swap(layout);
    }
    w->setParent(parent);
    w->show();
    delete current;
    current = w;
}

void THauptForm::setOverviewWidget(QWidget* w) { replacePlaceholder(overview_, w, "BetriebeAnzeigeGrid"); }
void THauptForm::setSampleWidget(QWidget* w) { replacePlaceholder(sampleGrid_, w, "BatchAnzeigeGrid"); }
void THauptForm::setMasterDataWidget(QWidget* w) { replacePlaceholder(masterData_, w, "StammRecordView"); }

// ---------------------------------------------------------------- state

void THauptForm::updateControls() {
    // Anyone without Write counts as a reader. A control is enabled only when it has a handler and
    // the menu rules allow it. Buttons of changing or editing commands are hidden from readers,
    // tool strip slots through their action. The Stamm save button is also disabled for readers.
    // Menu actions are only enabled or disabled, never hidden.
    const bool reader = right_ != foundation::AccessRight::Write;
    for (const auto& b : bound_) {
        const std::string h = b.handler.toStdString();
        const bool enabled = hasHandler(b.handler) && foundation::menuAllowed(h, restrictedMenus_, userMaintenance_);
        if (b.action) b.action->setEnabled(enabled);
        if (!b.button) continue;
        const auto rule = foundation::commandRule(h);
        if ((rule && rule->changing) || b.editing) {
            // Readers do not see the changing commands at all.
            if (b.toolAction) b.toolAction->setVisible(!reader);
            b.button->setHidden(reader);
        }
        b.button->setEnabled(enabled && !(b.button == stammSave_ && reader));
    }
}

// The login's right and menu restrictions are copied before the refresh, because updateControls
// reads them.
void THauptForm::applyLogin(const foundation::LoginState& login) {
    const QString barHint = QString::fromStdString(foundation::statusBarHint(login));
    statusBar()->setToolTip(barHint);
    panels_[0]->setToolTip(barHint);
    right_ = login.right;
    restrictedMenus_ = login.restrictedMenus;
    userMaintenance_ = login.userMaintenance;
    updateControls();
    updateStartPanel();
}

// Entry i belongs to kQuickFilterHandlers[i]: 0 to 3 are F1 to F4, 4 is the reset button.
void THauptForm::setQuickFilterHints(const std::array<std::string, 5>& hints) {
    for (std::size_t i = 0; i < hints.size(); ++i) {
        for (QAbstractButton* b : buttonsFor(QString::fromLatin1(kQuickFilterHandlers[i]))) {
            b->setToolTip(QString::fromStdString(hints[i]));
            b->setStatusTip(QString::fromStdString(hints[i]));
        }
    }
}

// A window taller than 800 caps the tab area at its height minus 100; for a height of 1000 the cap
// is 900.
void THauptForm::layoutWindow() {
    move(0, 0);
    if (height() > 800) pages_->setMaximumHeight(height() - 100);
}

void THauptForm::showInitialPage() {
    pages_->setCurrentIndex(int(Page::Betriebe));
    // Set here as well, because setCurrentIndex emits no change when Betriebe is already current.
    lastPage_ = int(Page::Betriebe);
    if (initialPageShown) initialPageShown();
}

void THauptForm::focusOverview() {
    if (pages_->currentIndex() == int(Page::Betriebe) && overview_ && overview_->isVisible()) overview_->setFocus();
}

// The start panel is hidden while a child window is open, and changeEvent starts no activation
// then.
void THauptForm::setChildWindowOpen(bool open) {
    childWindowOpen_ = open;
    startPanel_->setVisible(!open);
}

// Gives "Version …   <comment>", followed by "   Server : <host>" only when a startup is set and
// its host is not empty.
void THauptForm::updateStartPanel() {
    QString text = TAboutBox::versionLine() + "   " + TAboutBox::comment();
    if (startup_ && !startup_->server().host.empty())
        text += "   " + QStringLiteral("Server : ") + QString::fromStdString(startup_->server().host);
    startPanel_->setText(text);
}

QWidget* THauptForm::tabArea() const { return pages_; }

// The tab index is read as a Page, so the tab order must follow the Page numbering.
foundation::Page THauptForm::activePage() const { return Page(pages_->currentIndex()); }

void THauptForm::setActivePage(Page page) { pages_->setCurrentIndex(int(page)); }

// pageChanging may refuse the change; the old tab is then restored with signals blocked, so this
// handler does not run again. Each accepted change hides the BHV buttons before pageChanged is
// told.
void THauptForm::onPageChanged(int index) {
    const Page from = Page(lastPage_), to = Page(index);
    if (pageChanging && !pageChanging(from, to)) {
        const QSignalBlocker block(pages_);
        pages_->setCurrentIndex(lastPage_);
        return;
    }
    lastPage_ = index;
    for (auto& b : bhvButtons_)
        if (b) b->setVisible(false);
    if (pageChanged) pageChanged(to);
}

void THauptForm::setBhvButtons(bool visible, const QString& printerHint) {
    for (auto& b : bhvButtons_)
        if (b) b->setVisible(visible);
    // Targets the buttons bound under this text as their handler name.
    for (QAbstractButton* b : buttonsFor(QStringLiteral("bestimmten Drucker für den Formulardruck auswählen")))
        b->setToolTip(printerHint);
}

// Indexes 0 to 3 only; any other index is ignored.
void THauptForm::setStatusPanel(int index, const QString& text) {
    if (index >= 0 && index < 4) panels_[std::size_t(index)]->setText(text);
}

QString THauptForm::statusPanel(int index) const {
    return index >= 0 && index < 4 ? panels_[std::size_t(index)]->text() : QString();
}

QString THauptForm::hintText() const { return hint_->text(); }

void THauptForm::showHint(const QString& hint) { hint_->setText(hint); }

// The gauge shows only while max > 0 and position < max; 5 of 10 shows it, 10 of 10 hides it. The
// range is at least 0 to 1, so a max of 0 still gives a valid range. An empty text leaves panel 4
// as it is.
void THauptForm::showProgress(int position, int max, const QString& text) {
    gauge_->setVisible(max > 0 && position < max);
    gauge_->setRange(0, std::max(1, max));
    gauge_->setValue(position);
    if (!text.isEmpty()) setStatusPanel(3, text);
}

// Runs every second and overwrites panel 4, so a text set there by showProgress stays at most
// until the next tick.
void THauptForm::tick() {
    setStatusPanel(3, QStringLiteral("Datum  ") + QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss"));
}

// Returns buttons in binding order; menu actions are left out.
QList<QAbstractButton*> THauptForm::buttonsFor(const QString& handler) const {
    QList<QAbstractButton*> out;
    for (const auto& b : bound_)
        if (b.handler == handler && b.button) out << b.button;
    return out;
}

QList<QAction*> THauptForm::actionsFor(const QString& handler) const {
    QList<QAction*> out;
    for (const auto& b : bound_)
        if (b.handler == handler && b.action) out << b.action;
    return out;
}

QList<QAbstractButton*> THauptForm::toolStripButtons() const {
    QList<QAbstractButton*> out;
    for (const auto& b : bound_)
        if (b.button && b.button->property("toolStrip").toBool()) out << b.button;
    return out;
}

// ---------------------------------------------------------------- commands

void THauptForm::runCommand(const QString& handler) {
    // A refused or unregistered command does nothing. Terminate marks the window finished and
    // emits the exit code; other exceptions become error messages, so none leave the Qt slot.
    if (!foundation::commandAllowed(op(), handler.toStdString(), activePage(), right_)) return;
    const auto it = handlers_.find(handler);
    if (it == handlers_.end()) return;
    try {
        it->second();
    } catch (const foundation::Terminate& t) {
        finished_ = true;
        emit finished(t.exitCode());
    } catch (const db::DbError& e) {
        op().message(e.what(), foundation::MessageKind::Error);
    } catch (const std::exception& e) {
        op().message(e.what(), foundation::MessageKind::Error);
    }
}

void THauptForm::openHelp(const char* page) {
    const std::string address = site_.helpAddress(page);
    // An empty help address opens nothing.
    if (address.empty()) return;
    platform::openWithDefault(address);
}

void THauptForm::startLiveSupport() { platform::startProgramDetached(site_.liveSupport); }

// Alternates between maximised and normal on each call, starting from the window's own flag.
void THauptForm::toggleSize() {
    maximised_ = !maximised_;
    if (maximised_)
        showMaximized();
    else
        showNormal();
}

// Only tool strip buttons and hidden-key buttons are searched. The key comes from the caption's
// mnemonic, so "F&1" answers Alt+1. The first match in binding order wins.
QAbstractButton* THauptForm::buttonForAltKey(int key) const {
    const QKeyCombination wanted(Qt::AltModifier, Qt::Key(key));
    for (const auto& b : bound_) {
        if (!b.button || !(b.button->property("toolStrip").toBool() || b.button->property("hiddenKey").toBool())) continue;
        const QKeySequence m = QKeySequence::mnemonic(b.button->text());
        if (!m.isEmpty() && m[0] == wanted) return b.button;
    }
    return nullptr;
}

bool THauptForm::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::StatusTip:
        // Hints go to their own panel; the status bar keeps its four panels.
        showHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    case QEvent::Leave:
        showHint({});  // no hint stays behind when the pointer leaves the window
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

// A widget counts when its top-level window is this one, a QWindow when it is this window's
// handle; keys in other windows pass through.
bool THauptForm::belongsHere(QObject* watched) const {
    if (auto* w = qobject_cast<QWidget*>(watched)) return w->window() == this;
    if (auto* win = qobject_cast<QWindow*>(watched)) return win == windowHandle();
    return false;
}

// Handles plain Alt (keypad flag ignored) only while no other modal widget is active. Accepting
// ShortcutOverride keeps Qt's own mnemonics from taking the key. The command runs only on a
// KeyPress that isn't an auto-repeat, so holding the key runs it once. A disabled visible button,
// or a changing command for a reader, lets the key pass.
bool THauptForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || !belongsHere(watched)) return false;
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != this) return false;
    QAbstractButton* b = buttonForAltKey(key->key());
    if (!b) return false;
    if (!b->isEnabled()) {
        // The hidden button's key belongs to it even when it cannot run yet.
        if (!b->property("hiddenKey").toBool()) return false;
        event->accept();
        return true;
    }
    const auto rule = foundation::commandRule(b->property("handler").toString().toStdString());
    if (right_ != foundation::AccessRight::Write && rule && rule->changing) return false;  // hidden button
    event->accept();
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) runCommand(b->property("handler").toString());
    return true;
}

// ---------------------------------------------------------------- life cycle

std::optional<foundation::Credentials> THauptForm::askLogin() {
    // Cancelling the password dialog gives no credentials.
    TPasswordDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return foundation::Credentials{dlg.user().toStdString(), dlg.password().toStdString()};
}

// Each activation after setStartup schedules runActivation, unless it is already running, a child
// window is open or the window has finished.
void THauptForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !startup_) return;
    if (activating_ || childWindowOpen_ || finished_) return;
    // A zero timer runs the activation after this event is handled, so the dialogs it may open are
    // not shown inside changeEvent.
    QTimer::singleShot(0, this, &THauptForm::runActivation);
}

void THauptForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Without a window manager the window may never become active: the
    // first showing starts the sequence as well.
    if (!started_ && startup_) QTimer::singleShot(0, this, &THauptForm::runActivation);
}

// activating_ blocks re-entry while activate runs, since its dialogs change activation. After the
// first run, only an active window continues. Any state but Ready ends the window with the
// returned exit code.
void THauptForm::runActivation() {
    if (activating_ || finished_ || !startup_) return;
    if (started_ && !isActiveWindow()) return;
    activating_ = true;
    const foundation::StartResult r = startup_->activate(*this);
    activating_ = false;
    started_ = true;
    if (r.state != foundation::StartState::Ready) {
        finished_ = true;
        emit finished(r.exitCode);
    }
}

// The startup is shut down first, and the close is always accepted.
void THauptForm::closeEvent(QCloseEvent* event) {
    if (startup_) startup_->shutdown();
    event->accept();
}

}  // namespace palvorin::gui
