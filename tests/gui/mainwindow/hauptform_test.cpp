/*
 * Exercises the main form THauptForm through its public lookups. Buttons and actions are found by
 * the handler name stored in their handler property, or by other keys such as a caption. Commands
 * are wired with setHandler and counted by the tests. The tables kTools and kMenu hold the
 * expected tool strip and menu, and findItem walks a menu path. Login states from login() decide
 * which buttons are visible or enabled, and a ScriptedOperator set with setOperator receives
 * messages such as "Funktion nicht erlaubt". Tests that press keys first show the form and wait
 * until it is exposed.
 */
#include "gui/mainwindow/hauptform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <map>

#include "scripted_operator.h"

namespace palvorin::gui {
namespace {

using foundation::Page;

// One tool-strip button: caption is its text with & before the mnemonic letter (empty for buttons
// without a key), hint is its tool tip, and handler is the name in its handler property. kTools
// must list the buttons in strip order.
struct Tool {
    const char* caption;
    const char* hint;
    const char* handler;
};

// The tool strip of "Betriebe" as the operator knows it.
const Tool kTools[] = {
    {"&Q", "Beenden (ALT+Q)", "ExitBtnClick"},
    {"&U", "Batch umbenennen (ALT+U)", "UmbennenBtnClick"},
    {"&L", "Batch löschen (ALT+L)", "LoeschBtnClick"},
    {"&I", "Import (ALT+I)", "ImportBtnClick"},
    {"&M", "Mini/Maximieren (ALT+M)", "SpeedButton24Click"},
    {"&B", "Betrieb ändern (ALT+B)", "AenderBtnClick"},
    {"", "Alle Batches anzeigen", "SpeedButton26Click"},
    {"&A", "Aktualisieren (ALT+A)", "Label41Click"},
    {"", "Status rot anzeigen", "SpeedButton28Click"},
    {"", "Status grün anzeigen", "SpeedButton31Click"},
    {"", "Status gelb anzeigen", "SpeedButton32Click"},
    {"&O", "Adress - Info (ALT+O)", "SuchBtnClick"},
    {"&X", "Export (ALT+X)", "ExpBtnClick"},
    {"&P", "Drucken (ALT+P)", "DrkBtnClick"},
    {"&V", "Spalten aus/einblenden (ALT+V)", "SpeedButton1Click"},
    {"&Z", "Rückgängig (ALT+Z)", "SpeedButton2Click"},
    {"F&1", "Filter Nr 1 anwenden (ALT+1)", "SpeedButton3Click"},
    {"F&2", "Filter Nr 2 anwenden (ALT+2)", "SpeedButton5Click"},
    {"F&3", "Filter Nr 3 anwenden (ALT+3)", "SpeedButton6Click"},
    {"F&4", "Filter Nr 4 anwenden (ALT+4)", "SpeedButton7Click"},
    {"&0", "Filter aufheben (ALT+0)", "SpeedButton8Click"},
    {"&F", "Zusammenführen (ALT+F)", "ZusammenBtnClick"},
    {"", "Livesupport", "SpeedButton35Click"},
    {"&D", "Download Update (ALT+D)", "SpeedButton38Click"},
};

// Menu, item path, handler.
struct MenuItem {
    // menu is the exact top-level title including its &, item is a path that findItem splits, and
    // handler is the name in the action's handler property.
    const char* menu;
    const char* item;
    const char* handler;
};
const MenuItem kMenu[] = {
    {"&Datei", "Löschen von Gruppen", "LschenvonGrupppen1Click"},
    {"&Datei", "Import/Tierdaten einlesen", "TiereClick"},
    {"&Datei", "Import/MSC einlesen", "MSCeinlesenClick"},
    {"&Datei", "Import/Stallbuchseite einlesen", "StallbucheinlesenClick"},
    {"&Datei", "Import/Stammdaten einlesen", "StammdateneinlesenClick"},
    {"&Datei", "Import/Stammdaten ADIS-Format einlesen", "StammdatenADISFormateinlesenClick"},
    {"&Datei", "Import/Parameter/Optionen einlesen", "ImportParameterOptionen1Click"},
    {"&Datei", "Adress-Info", "SuchBtnClick"},
    {"&Datei", "Datenreorganisation", "DatenreorgClick"},
    {"&Datei", "Beenden", "FileExit1Execute"},
    {"&Nachkontrolle", "Anmelden", "Anmelden1Click"},
    {"&Nachkontrolle", "Übersicht", "bersicht1Click"},
    {"BHV", "Anmelden", "Anmelden2Click"},
    {"BHV", "Übersicht", "bersicht2Click"},
    {"&Einstellungen", "Verzeichnisse", "VerzeichnisClickMain"},
    {"&Einstellungen", "Parameter Verarbeitung", "OptionenClickMain"},
    {"&Einstellungen", "Parameter Erfassung", "ParameterErfassung1Click"},
    {"&Einstellungen", "&Benutzer", "UserClickMain"},
    {"&Einstellungen", "Filter-Regeln", "FilterRegeln1Click"},
    {"&Hilfe", "&Info...", "HelpAbout1Execute"},
    {"&Hilfe", "Status", "Status1Click"},
    {"&Hilfe", "Hilfethemen", "Hilfethemen1Click"},
};

// The menu item at "a/b/c" below a top-level menu title.
QAction* findItem(QMenuBar* bar, const QString& menu, const QString& path) {
    // Picks the top-level menu whose text equals menu exactly; if several match, the last one
    // wins, and no match returns null.
    QMenu* m = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == menu) m = a->menu();
    if (!m) return nullptr;
    QStringList parts;
    // "Parameter/Optionen einlesen" contains the separator itself.
    if (path.startsWith("Import/")) parts = {"Import", path.mid(7)};
    else parts = {path};
    // Each part is matched against the current menu's actions, again keeping the last match. For
    // example, "Import/Tierdaten einlesen" finds Import, descends into its submenu, then returns
    // "Tierdaten einlesen". A missing part, or an intermediate item without a submenu, gives null.
    for (int i = 0; i < parts.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : m->actions())
            if (a->text() == parts[i]) found = a;
        if (!found) return nullptr;
        if (i + 1 == parts.size()) return found;
        m = found->menu();
        if (!m) return nullptr;
    }
    return nullptr;
}

// A login for user MAYER with the given right; restrictedMenus is set only for the Read right.
foundation::LoginState login(foundation::AccessRight right) {
    foundation::LoginState st;
    st.userName = "MAYER";
    st.userNr = 2;
    st.right = right;
    st.code = 0;
    st.restrictedMenus = right == foundation::AccessRight::Read;
    return st;
}

TEST(HauptForm, FrameHasCaptionTabsAndStatusBar) {
    THauptForm w;
    EXPECT_EQ(w.windowTitle(), "Laborverarbeitung");
    auto* tabs = w.findChild<QTabWidget*>("PageControl1");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Betriebe");
    EXPECT_EQ(tabs->tabText(1), "Batch");
    EXPECT_EQ(tabs->tabText(2), "Stamm");
    EXPECT_TRUE(w.findChild<QWidget*>("BetriebeAnzeigeGrid"));
    EXPECT_TRUE(w.findChild<QWidget*>("BatchAnzeigeGrid"));
    EXPECT_EQ(w.statusPanel(0), "Benutzer");
    EXPECT_EQ(w.statusPanel(1), "Status");
    EXPECT_EQ(w.statusPanel(2), "Fertig/Warten/Fehler/Ohne = ");
    // The clock writes panel 4 every second.
    QTRY_VERIFY_WITH_TIMEOUT(w.statusPanel(3).startsWith("Datum  "), 2500);
    // Only the length is compared with a sample stamp, so the clock text must have the fixed width
    // of "Datum  dd.MM.yyyy hh:mm:ss" whatever the current time is.
    EXPECT_EQ(w.statusPanel(3).size(), QString("Datum  01.02.2024 10:11:12").size());
}

TEST(HauptForm, EveryToolButtonWithCaptionHintAndShortcut) {
    THauptForm w;
    const auto strip = w.toolStripButtons();
    // The strip must match kTools one to one and in order, and this size check keeps kTools[i] in
    // range.
    ASSERT_EQ(strip.size(), int(std::size(kTools)));
    for (int i = 0; i < strip.size(); ++i) {
        const Tool& t = kTools[i];
        QAbstractButton* b = strip[i];
        EXPECT_EQ(b->text(), QString::fromUtf8(t.caption)) << t.handler;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(t.hint)) << t.handler;
        EXPECT_EQ(b->property("handler").toString(), t.handler);
        const QString caption = QString::fromUtf8(t.caption);
        // Buttons without a caption have no mnemonic and are skipped. For "F&1" the letter is "1",
        // so the key must be Alt+1 and the hint must end in "(ALT+1)".
        if (!caption.isEmpty()) {
            const QString letter = caption.mid(caption.indexOf('&') + 1, 1);
            EXPECT_EQ(QKeySequence::mnemonic(caption), QKeySequence("Alt+" + letter)) << t.handler;
            EXPECT_TRUE(QString::fromUtf8(t.hint).endsWith("(ALT+" + letter + ")")) << t.handler;
        }
    }
}

TEST(HauptForm, EveryMenuItem) {
    THauptForm w;
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    // Titles keep their & and must appear in exactly this order.
    EXPECT_EQ(titles, (QStringList{"&Datei", "&Nachkontrolle", "BHV", "&Einstellungen", "&Hilfe"}));
    for (const auto& m : kMenu) {
        QAction* a = findItem(w.menuBar(), QString::fromUtf8(m.menu), QString::fromUtf8(m.item));
        // Stops at the first missing item, since a null action cannot be checked further.
        ASSERT_TRUE(a) << m.menu << " > " << m.item;
        EXPECT_EQ(a->property("handler").toString(), m.handler);
    }
    // Commands of later steps are there but cannot be used yet; the frame's own can.
    EXPECT_FALSE(findItem(w.menuBar(), "&Datei", "Datenreorganisation")->isEnabled());
    EXPECT_TRUE(findItem(w.menuBar(), "&Datei", "Beenden")->isEnabled());
    EXPECT_TRUE(findItem(w.menuBar(), "&Hilfe", "&Info...")->isEnabled());
    EXPECT_FALSE(findItem(w.menuBar(), "&Einstellungen", "&Benutzer")->isEnabled());
}

TEST(HauptForm, PageButtonsAndPanelsOfBetriebe) {
    THauptForm w;
    struct Btn {
        const char* caption;
        const char* handler;
    } btns[] = {
        {"&Import", "ImportBtnClick"},      {"E&xport", "ExpBtnClick"},         {"&Rearchivieren", "ReBtnClick"},
        {"&Batch umbennen", "UmbennenBtnClick"}, {"&Um", "UmbennenBtnClick"},   {"&Zu", "ZusammenBtnClick"},
        {"&Loe", "LoeschBtnClick"},         {"&Be", "AenderBtnClick"},          {"&Adress - Info", "SuchBtnClick"},
        {"Druc&ken", "DrkBtnClick"},        {"&Ge", "BitBtn28Click"},           {"Batch\n&löschen", "LoeschBtnClick"},
        {"&Betrieb\nändern", "AenderBtnClick"}, {"&Zusammen-\nführen", "ZusammenBtnClick"},
        {"&umbenennen\nBatch", "UmbennenBtnClick"}, {"Anzei&ge ", "Label41Click"},
        {"aktualisieren", "Label42Click"},
    };
    // Several buttons can share a handler; UmbennenBtnClick has four captions here. An entry
    // passes if any button with its handler has exactly that caption, line breaks included.
    for (const auto& b : btns) {
        bool found = false;
        for (QAbstractButton* pb : w.buttonsFor(b.handler))
            if (pb->text() == QString::fromUtf8(b.caption)) found = true;
        EXPECT_TRUE(found) << b.caption;
    }
}

TEST(HauptForm, ReaderSeesNoneOfTheChangingButtons) {
    test::ScriptedOperator op;
    THauptForm w;
    w.setOperator(&op);
    for (const char* h : {"ImportBtnClick", "ExpBtnClick", "UmbennenBtnClick", "LoeschBtnClick", "AenderBtnClick",
                          "ZusammenBtnClick", "Label41Click"})
        w.setHandler(h, [] {});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.applyLogin(login(foundation::AccessRight::Read));
    const QStringList changing{"UmbennenBtnClick", "LoeschBtnClick", "ImportBtnClick",
                               "AenderBtnClick",   "ExpBtnClick",    "ZusammenBtnClick"};
    for (const QString& h : changing) {
        // Asserting that buttons exist keeps the visibility check from passing over an empty list.
        ASSERT_FALSE(w.buttonsFor(h).isEmpty());
        for (QAbstractButton* b : w.buttonsFor(h)) EXPECT_FALSE(b->isVisible()) << h.toStdString() << " " << b->text().toStdString();
    }
    // The editing buttons of "Batch" are gone too; "Stamm" cannot save.
    w.setActivePage(Page::Batch);
    // These Batch buttons are looked up by their caption rather than by a handler name.
    for (const char* h : {"Probedaten ändern", "Flasche löschen", "Grenzwerte bestätigen", "Leerflaschen erzeugen"})
        for (QAbstractButton* b : w.buttonsFor(QString::fromUtf8(h))) EXPECT_FALSE(b->isVisible()) << h;
    w.setActivePage(Page::Stamm);
    // The Speichern button of Stamm stays present but disabled for a reader, unlike the hidden
    // buttons above.
    ASSERT_EQ(w.buttonsFor("Stamm:Speichern").size(), 1);
    EXPECT_FALSE(w.buttonsFor("Stamm:Speichern")[0]->isEnabled());
    // Reading commands stay.
    w.setActivePage(Page::Betriebe);
    EXPECT_TRUE(w.buttonsFor("Label41Click")[0]->isVisible());
    EXPECT_TRUE(w.buttonsFor("ExitBtnClick")[0]->isVisible());
    // Settings and import menus are closed to readers.
    EXPECT_FALSE(w.actionsFor("TiereClick")[0]->isEnabled());

    // ALT+I of a reader does nothing: there is no button.
    QTest::keyClick(&w, Qt::Key_I, Qt::AltModifier);

    // Applying a Write login afterwards must bring every hidden changing button back, so the login
    // can change without rebuilding the form.
    w.applyLogin(login(foundation::AccessRight::Write));
    for (const QString& h : changing)
        for (QAbstractButton* b : w.buttonsFor(h)) EXPECT_TRUE(b->isVisible()) << h.toStdString();
}

TEST(HauptForm, AltIOnBatchAnswersFunktionNichtErlaubt) {
    test::ScriptedOperator op;
    THauptForm w;
    w.setOperator(&op);
    int imports = 0;
    w.setHandler("ImportBtnClick", [&] { ++imports; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.applyLogin(login(foundation::AccessRight::Write));

    // On Batch the key answers with a message instead of running the command; the expectation is
    // set before the key and verified after it.
    w.setActivePage(Page::Batch);
    op.expectMessage("Funktion nicht erlaubt");
    QTest::keyClick(&w, Qt::Key_I, Qt::AltModifier);
    op.verify();
    EXPECT_EQ(imports, 0);

    w.setActivePage(Page::Betriebe);
    QTest::keyClick(&w, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(imports, 1);
    // The page button "&Import" runs the same command.
    for (QAbstractButton* b : w.buttonsFor("ImportBtnClick"))
        if (b->text() == "&Import") b->click();
    EXPECT_EQ(imports, 2);
}

TEST(HauptForm, EveryToolStripKeyReachesItsCommand) {
    test::ScriptedOperator op;
    THauptForm w;
    w.setOperator(&op);
    std::map<std::string, int> calls;
    // Every tool handler except ExitBtnClick counts its calls under its own name; ExitBtnClick is
    // neither wired nor pressed below.
    for (const auto& t : kTools)
        if (std::string(t.handler) != "ExitBtnClick") w.setHandler(t.handler, [&calls, h = t.handler] { ++calls[h]; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const auto& t : kTools) {
        const QString caption = QString::fromUtf8(t.caption);
        if (caption.isEmpty() || std::string(t.handler) == "ExitBtnClick") continue;
        // The mnemonic letter follows the &, so "F&3" gives '3', which is sent to the form
        // together with Alt.
        const QChar letter = caption.at(caption.indexOf('&') + 1);
        QTest::keyClick(&w, letter.toLatin1(), Qt::AltModifier);
        // The handlers in kTools are all distinct and each key is pressed once, so the count must
        // be exactly 1 when checked: 0 if the key missed, more if an earlier key also reached this
        // handler.
        EXPECT_EQ(calls[t.handler], 1) << t.handler;
    }
}

TEST(HauptForm, ToolStripKeyWinsOverTheMenuTitle) {
    test::ScriptedOperator op;
    THauptForm w;
    w.setOperator(&op);
    int downloads = 0;
    w.setHandler("SpeedButton38Click", [&] { ++downloads; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Alt+D is also the mnemonic of the &Datei menu title; the download button must take the key.
    QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(downloads, 1);
}

TEST(HauptForm, QuickFilterHintsAndPlaceholders) {
    THauptForm w;
    // The hints are given in filter order; the first must reach SpeedButton3Click and the fourth
    // SpeedButton7Click.
    w.setQuickFilterHints({"Betrieb (ALT+1)", "Name (ALT+2)", "Warten (ALT+3)", "Kasten (ALT+4)",
                           "Filter aufheben (ALT+0)"});
    EXPECT_EQ(w.buttonsFor("SpeedButton3Click")[0]->toolTip(), "Betrieb (ALT+1)");
    EXPECT_EQ(w.buttonsFor("SpeedButton7Click")[0]->toolTip(), "Kasten (ALT+4)");

    auto* grid = new QLabel("Übersicht");
    // The new widget takes the grid's object name, and only one widget of that name may be found,
    // so the earlier BetriebeAnzeigeGrid must no longer be found.
    w.setOverviewWidget(grid);
    EXPECT_EQ(w.overviewWidget(), grid);
    EXPECT_EQ(grid->objectName(), "BetriebeAnzeigeGrid");
    EXPECT_EQ(w.findChildren<QWidget*>("BetriebeAnzeigeGrid").size(), 1);
}

// However a hint arrives, it has a panel of its own: user, right, counts and
// clock stay where they are, and no hint stays behind.
TEST(HauptForm, HintsGoToTheirOwnPanelAndTheFourPanelsStay) {
    THauptForm w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Panels 1 and 3 get known texts so that each case can check they survive a hint.
    w.setStatusPanel(0, "Benutzer = MAYER");
    w.setStatusPanel(1, "Status schreiben");
    w.setStatusPanel(2, "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0");
    QAbstractButton* import = w.buttonsFor("ImportBtnClick")[0];
    // The print button belongs to another page, so its status tip is sent straight to it.
    QAbstractButton* print = w.buttonsFor("Drucken")[0];
    struct Case {
        const char* name;
        std::function<void()> show;
        std::function<void()> hide;
        QString hint;
    };
    // A point just inside the button's top-left corner, used as the local and scene position of
    // the enter event and, mapped, as its global one.
    const QPointF at(2, 2);
    const Case cases[] = {
        {"pointer on a tool button",
         [&] {
             QEnterEvent enter(at, at, import->mapToGlobal(at));
             QApplication::sendEvent(import, &enter);
         },
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(import, &leave);
         },
         "Import (ALT+I)"},
        {"status tip of a button of another page",
         [&] {
             QStatusTipEvent tip("Drucken");
             QApplication::sendEvent(print, &tip);
         },
         [&] {
             // An empty status tip ends the hint.
             QStatusTipEvent tip("");
             QApplication::sendEvent(print, &tip);
         },
         "Drucken"},
        {"a message of the status bar", [&] { w.statusBar()->showMessage("Bitte warten"); },
         [&] {
             // A Leave event on the form itself clears a hint that came as a status-bar message.
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(&w, &leave);
         },
         "Bitte warten"},
    };
    for (const Case& c : cases) {
        c.show();
        EXPECT_EQ(w.hintText(), c.hint) << c.name;
        for (int i = 0; i < 4; ++i) {
            // The panels' object names count from 1, StatusPanel1 to StatusPanel4.
            auto* panel = w.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i + 1));
            ASSERT_TRUE(panel);
            EXPECT_TRUE(panel->isVisible()) << c.name << ": panel " << i + 1;
        }
        EXPECT_EQ(w.statusPanel(0), "Benutzer = MAYER") << c.name;
        EXPECT_EQ(w.statusPanel(2), "Betrieb  Fertig = 1 / Warten = 0 / Fehler = 0 / MSC Ohne = 0") << c.name;
        // QStatusBar hides its normally added widgets while a message shows, so the message must
        // not stay in the status bar but move to the hint panel.
        EXPECT_EQ(w.statusBar()->currentMessage(), "") << c.name;
        c.hide();
        EXPECT_EQ(w.hintText(), "") << c.name;
    }
}

TEST(HauptForm, MainUserTextIsAlsoTheStatusBarsHint) {
    THauptForm w;
    auto reader = login(foundation::AccessRight::Read);
    // Main-user mode with a Read right puts both names and the read-only note into the status
    // bar's tool tip; the expected text ends in a space.
    reader.mainUserMode = true;
    reader.mainUserName = "CHEF";
    w.applyLogin(reader);
    EXPECT_EQ(w.statusBar()->toolTip(), "Haupt-Benutzer = CHEF // MAYER --> NUR LESEN ");
    // A later Write login without main-user mode clears the tool tip.
    w.applyLogin(login(foundation::AccessRight::Write));
    EXPECT_EQ(w.statusBar()->toolTip(), "");
}

// "&Ge" is hidden and carries ALT+G, the quick refresh; the label "Anzei&ge "
// shares the letter but not the key.
TEST(HauptForm, AltGRunsTheQuickRefreshOfTheHiddenButton) {
    test::ScriptedOperator op;
    THauptForm w;
    w.setOperator(&op);
    int quick = 0, refresh = 0;
    w.setHandler("Label41Click", [&] { ++refresh; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.applyLogin(login(foundation::AccessRight::Write));
    ASSERT_EQ(w.buttonsFor("BitBtn28Click").size(), 1);
    EXPECT_FALSE(w.buttonsFor("BitBtn28Click")[0]->isVisible());

    // Before the quick refresh is wired, the key runs nothing else either.
    QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
    // Alt+G must not fall through to the visible "Anzei&ge " label, which has the same letter.
    EXPECT_EQ(refresh, 0);

    w.setHandler("BitBtn28Click", [&] { ++quick; });
    // Wiring the handler does not reveal the button, and its key still works while the button is
    // hidden.
    EXPECT_FALSE(w.buttonsFor("BitBtn28Click")[0]->isVisible());
    QTest::keyClick(&w, Qt::Key_G, Qt::AltModifier);
    EXPECT_EQ(quick, 1);
    EXPECT_EQ(refresh, 0);
    // The label still refreshes when clicked.
    for (QAbstractButton* b : w.buttonsFor("Label41Click"))
        if (b->text() == "Anzei&ge ") b->click();
    EXPECT_EQ(refresh, 1);
    EXPECT_EQ(quick, 1);
}

TEST(HauptForm, PageChangeCanBeRefused) {
    THauptForm w;
    // Only the move from Betriebe to Stamm is refused, and the form starts on Betriebe.
    w.pageChanging = [](Page from, Page to) { return !(from == Page::Betriebe && to == Page::Stamm); };
    std::vector<Page> changed;
    w.pageChanged = [&](Page p) { changed.push_back(p); };
    w.setActivePage(Page::Stamm);
    EXPECT_EQ(w.activePage(), Page::Betriebe);
    w.setActivePage(Page::Batch);
    EXPECT_EQ(w.activePage(), Page::Batch);
    // pageChanged fires only for the accepted change, so the refused one leaves no entry.
    EXPECT_EQ(changed, std::vector<Page>{Page::Batch});
}

}  // namespace
}  // namespace palvorin::gui
